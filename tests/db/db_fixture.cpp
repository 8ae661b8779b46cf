/*
 * Gives the database tests their own access to the fixture server, apart from the component under
 * test. AdminSession opens a superuser ODBC connection from PGHOST and PGPORT and returns each row
 * as optional UTF-8 strings. The helpers built on it reset the schema, read the columns, owners
 * and row contents of tables, count tavora_user sessions and switch statement logging. ServerLog
 * remembers how large the server log named by TAVORA_PGLOG was when it was made, and parses only
 * what was appended later, to build the exact text the driver should report for a refusal. Session
 * ends, log writes and configuration reloads reach the server with a delay, so the helpers poll
 * for them.
 */
#include "tests/db/db_fixture.h"

#ifdef _WIN32
#include <windows.h>
#endif
#include <sql.h>
#include <sqlext.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <thread>

#include "core/text.h"
#include "db/odbc_data_source.h"
#include "repair/repair_procedure.h"
#include "tests/db/schema_sql.h"
#include "tests/unit/fake_registry.h"
#include "tests/unit/recording_ui.h"

namespace tavora::testing {

namespace {

// Reads only the first diagnostic record. The reported length counts the whole message even when
// it was cut to fit the buffer, so it is clipped to 1023 to stay inside the buffer.
std::string DiagnosticOf(SQLSMALLINT type, SQLHANDLE handle) {
  SQLWCHAR state[6], message[1024];
  SQLINTEGER native = 0;
  SQLSMALLINT length = 0;
  if (SQLGetDiagRecW(type, handle, 1, state, &native, message, 1024, &length) != SQL_SUCCESS) {
    return "(no diagnostic)";
  }
  return ToUtf8(std::u16string(reinterpret_cast<char16_t*>(message),
                               std::min<std::size_t>(1023, static_cast<std::size_t>(length))));
}

// SQL_NO_DATA counts as success, so an UPDATE or DELETE that matches no rows does not throw.
void Check(SQLRETURN rc, SQLSMALLINT type, SQLHANDLE handle, const std::string& what) {
  if (rc != SQL_SUCCESS && rc != SQL_SUCCESS_WITH_INFO && rc != SQL_NO_DATA) {
    throw std::runtime_error(what + ": " + DiagnosticOf(type, handle));
  }
}

// ODBC passes integer attribute values in the pointer argument itself.
SQLPOINTER IntAttr(std::uintptr_t value) { return reinterpret_cast<SQLPOINTER>(value); }

}  // namespace

// An empty variable counts as unset.
std::string Getenv(const char* name) {
  const char* value = std::getenv(name);
  if (!value || !*value)
    throw std::runtime_error(std::string(name) + " is not set: start the fixtures");
  return value;
}

// The connection is closed only if it was opened, and its handle is freed before the environment
// handle it was allocated from.
struct AdminSession::Handles {
  SQLHANDLE env = SQL_NULL_HANDLE, dbc = SQL_NULL_HANDLE;
  bool connected = false;
  ~Handles() {
    if (connected) SQLDisconnect(dbc);
    if (dbc) SQLFreeHandle(SQL_HANDLE_DBC, dbc);
    if (env) SQLFreeHandle(SQL_HANDLE_ENV, env);
  }
};

// h_ exists before any call, so a throwing connect still frees the handles when the member is
// destroyed. The allocation and attribute calls are unchecked; only the connect and the autocommit
// switch throw.
AdminSession::AdminSession(bool autocommit) : h_(std::make_unique<Handles>()) {
  SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &h_->env);
  // ODBC 3 behaviour must be declared on the environment before a connection handle can be
  // allocated from it.
  SQLSetEnvAttr(h_->env, SQL_ATTR_ODBC_VERSION, IntAttr(SQL_OV_ODBC3), 0);
  SQLAllocHandle(SQL_HANDLE_DBC, h_->env, &h_->dbc);
  // The superuser over the server's own socket: the fixture trusts local connections.
  auto connect = ToU16("Driver={PostgreSQL Unicode};Servername=" + Getenv("PGHOST") +
                       ";Port=" + Getenv("PGPORT") + ";Database=tavora;UID=postgres;PWD=;");
  Check(SQLDriverConnectW(h_->dbc, nullptr, reinterpret_cast<SQLWCHAR*>(connect.data()),
                          static_cast<SQLSMALLINT>(connect.size()), nullptr, 0, nullptr,
                          SQL_DRIVER_NOPROMPT),
        SQL_HANDLE_DBC, h_->dbc, "admin connect");
  // Set only after the connect succeeded, so the destructor never disconnects a connection that
  // never opened.
  h_->connected = true;
  if (!autocommit) {
    Check(SQLSetConnectAttr(h_->dbc, SQL_ATTR_AUTOCOMMIT, IntAttr(SQL_AUTOCOMMIT_OFF), 0),
          SQL_HANDLE_DBC, h_->dbc, "autocommit off");
  }
}

AdminSession::~AdminSession() = default;

// Reuses Rows and discards whatever result set there is.
void AdminSession::Exec(const std::string& sql) { Rows(sql); }

std::vector<Row> AdminSession::Rows(const std::string& sql) {
  SQLHANDLE stmt = SQL_NULL_HANDLE;
  SQLAllocHandle(SQL_HANDLE_STMT, h_->dbc, &stmt);
  // Frees the statement handle even when Check throws.
  struct Free {
    SQLHANDLE s;
    ~Free() { SQLFreeHandle(SQL_HANDLE_STMT, s); }
  } free{stmt};
  auto text = ToU16(sql);
  Check(SQLExecDirectW(stmt, reinterpret_cast<SQLWCHAR*>(text.data()),
                       static_cast<SQLINTEGER>(text.size())),
        SQL_HANDLE_STMT, stmt, sql);
  std::vector<Row> rows;
  SQLSMALLINT columns = 0;
  // A statement without a result set reports zero columns, so the fetch loop is skipped.
  SQLNumResultCols(stmt, &columns);
  while (columns > 0 && SQLFetch(stmt) == SQL_SUCCESS) {
    Row row;
    for (SQLUSMALLINT c = 1; c <= static_cast<SQLUSMALLINT>(columns); ++c) {
      char16_t buffer[2048];
      SQLLEN indicator = 0;
      // The buffer size and the indicator are both in bytes, so the indicator is halved to get
      // characters: "2025" gives 8 bytes, which is 4 characters.
      SQLGetData(stmt, c, SQL_C_WCHAR, buffer, sizeof buffer, &indicator);
      if (indicator == SQL_NULL_DATA) {
        row.emplace_back();
      } else {
        row.emplace_back(ToUtf8(std::u16string(buffer, static_cast<std::size_t>(indicator) / 2)));
      }
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

std::string AdminSession::Scalar(const std::string& sql) {
  const auto rows = Rows(sql);
  // Returns "" for no rows, no columns and NULL alike.
  return rows.empty() || rows[0].empty() ? "" : rows[0][0].value_or("");
}

// Has an effect only on a session opened with autocommit off.
void AdminSession::Rollback() {
  Check(SQLEndTran(SQL_HANDLE_DBC, h_->dbc, SQL_ROLLBACK), SQL_HANDLE_DBC, h_->dbc, "rollback");
}

// Uses a fresh superuser session, so any failure throws out of the constructor, and the role keeps
// its login.
LoginRefused::LoginRefused() { AdminSession().Exec("ALTER ROLE tavora_user NOLOGIN"); }

LoginRefused::~LoginRefused() {
  try {
    AdminSession().Exec("ALTER ROLE tavora_user LOGIN");
  } catch (...) {
    // A server that went away: the fixture's reset gives the role its login back.
  }
}

// The DROP runs as the superuser. SET ROLE makes the tables that the schema creates owned by
// tavora_user, and RESET ROLE hands the session back before it closes.
void ResetSchema() {
  AdminSession admin;
  admin.Exec(
      "DROP TABLE IF EXISTS env, tmp_user_file_select, tmp_user_file_data, "
      "tmp_user_file_select_out; SET ROLE tavora_user;" +
      std::string(kSchemaSql) + "RESET ROLE;");
}

namespace {

// Numbers run from `from` to `to` inclusive, and each column is nullable with the given default.
std::vector<ColumnShape> NumberedColumns(const std::string& prefix, const std::string& type,
                                         int from, int to, const std::string& defaultValue = "") {
  std::vector<ColumnShape> columns;
  for (int n = from; n <= to; ++n) {
    columns.push_back({prefix + std::to_string(n), type, true, defaultValue});
  }
  return columns;
}

std::vector<ColumnShape> Concat(std::initializer_list<std::vector<ColumnShape>> parts) {
  std::vector<ColumnShape> all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

const ColumnShape kClientKey{"client_key", "varchar(255)", false, ""};

}  // namespace

// 47 columns in all: the key, select_1 to select_43 with default 0, then select_44 to select_46
// with no default.
std::vector<ColumnShape> RepairedSelectOut() {
  return Concat({{kClientKey},
                 NumberedColumns("select_", "int2", 1, 43, "0"),
                 NumberedColumns("select_", "int2", 44, 46)});
}

std::vector<ColumnShape> RepairedSelect() {
  // The fixture's pairs select_n, width_n for 1 to 43, then the ones the repair adds, in the
  // same order.
  std::vector<ColumnShape> columns{kClientKey};
  // The pairs interleave: the key, then select_1, width_1, select_2 and so on, 93 columns in all.
  for (int n = 1; n <= 46; ++n) {
    columns.push_back({"select_" + std::to_string(n), "int2", true, ""});
    columns.push_back({"width_" + std::to_string(n), "int2", true, ""});
  }
  return columns;
}

// 47 columns: the key, then value_1 to value_46.
std::vector<ColumnShape> RepairedData() {
  return Concat({{kClientKey}, NumberedColumns("value_", "varchar(255)", 1, 46)});
}

namespace {

// Reads from the byte offset to the end of the file; an offset at the end gives an empty string.
std::string ReadFrom(const std::string& path, long offset) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) throw std::runtime_error("cannot read " + path);
  std::fseek(f, offset, SEEK_SET);
  std::string text;
  char buffer[4096];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
  std::fclose(f);
  return text;
}

}  // namespace

// start_ is the log's size in bytes at construction, so Since returns only what was appended
// afterwards.
ServerLog::ServerLog() : start_(static_cast<long>(ReadFrom(Getenv("TAVORA_PGLOG"), 0).size())) {}

std::string ServerLog::Since() const { return ReadFrom(Getenv("TAVORA_PGLOG"), start_); }

namespace {

// One record of the log: "<time> [<pid>] <user>@<database> <SEVERITY>:  <text>", the fixture's
// log_line_prefix, each further line of the text indented by a tab.
struct LogRecord {
  std::string pid, user, severity, text;
};

// A line that starts with a tab continues the previous record after a newline. Each marker is
// searched from the one before it, so "T [42] tavora_user@tavora ERROR:  boom" gives pid "42",
// user "tavora_user", severity "ERROR" and text "boom".
std::vector<LogRecord> RecordsOf(const std::string& log) {
  std::vector<LogRecord> records;
  std::size_t pos = 0;
  while (pos < log.size()) {
    auto end = log.find('\n', pos);
    if (end == std::string::npos) end = log.size();
    const std::string line = log.substr(pos, end - pos);
    pos = end + 1;
    if (line.starts_with('\t')) {
      if (!records.empty()) records.back().text.append("\n").append(line, 1);
      continue;
    }
    const auto open = line.find(" [");
    const auto close = line.find("] ", open == std::string::npos ? 0 : open);
    const auto at = line.find('@', close == std::string::npos ? 0 : close);
    const auto blank = line.find(' ', at == std::string::npos ? 0 : at);
    const auto colon = line.find(":  ", blank == std::string::npos ? 0 : blank);
    if (open == std::string::npos || close == std::string::npos || at == std::string::npos ||
        blank == std::string::npos || colon == std::string::npos) {
      // The empty record takes the tab lines that follow, so they are not joined to an earlier
      // session's record. Its empty user keeps it out of TavoraErrors.
      records.push_back({});  // a line of no session: ends the record before it
      continue;
    }
    records.push_back({line.substr(open + 2, close - open - 2),
                       line.substr(close + 2, at - close - 2),
                       line.substr(blank + 1, colon - blank - 1), line.substr(colon + 3)});
  }
  return records;
}

// The log adds the position of the error in the statement, which the client receives apart.
std::string WithoutPosition(std::string text) {
  // Cuts the marker only when one or more digits follow it to the end, so "syntax error at
  // character 15" becomes "syntax error".
  const std::string marker = " at character ";
  const auto at = text.rfind(marker);
  if (at != std::string::npos && at + marker.size() < text.size() &&
      text.find_first_not_of("0123456789", at + marker.size()) == std::string::npos) {
    text.erase(at);
  }
  return text;
}

}  // namespace

std::vector<LoggedError> ServerLog::TavoraErrors() const {
  std::vector<LoggedError> errors;
  for (const auto& r : RecordsOf(Since())) {
    if (r.user == "tavora_user" &&
        (r.severity == "ERROR" || r.severity == "FATAL" || r.severity == "PANIC")) {
      // The pid is kept so that tests can match the refusal to the session still open on the
      // server.
      errors.push_back({r.pid, r.severity, WithoutPosition(r.text)});
    }
  }
  return errors;
}

std::string DriverText(const LoggedError& refusal, const char* sentence) {
  // For severity ERROR, words "boom" and kQueryFailed this gives "ERROR: boom;\nError while
  // executing the query".
  return refusal.severity + ": " + refusal.words + ";\n" + sentence;
}

std::string DriverTextOfTheRefusal(const ServerLog& log, const char* sentence) {
  // The server logs a refusal before it sends it; a log collector would write it a moment later.
  auto errors = log.TavoraErrors();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  // Polls every 50 ms for up to 5 s, and only while nothing is logged. Once one refusal appears it
  // does not wait for more, so a second one arriving later is not counted.
  while (errors.empty() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    errors = log.TavoraErrors();
  }
  if (errors.size() != 1) {
    throw std::runtime_error("the server logged " + std::to_string(errors.size()) +
                             " refusals of tavora_user, not one:\n" + log.Since());
  }
  return DriverText(errors[0], sentence);
}

std::vector<std::string> TavoraSessions() {
  std::vector<std::string> pids;
  for (const auto& row : AdminSession().Rows(
           "SELECT pid FROM pg_stat_activity WHERE usename = 'tavora_user' ORDER BY pid")) {
    pids.push_back(row[0].value_or(""));
  }
  return pids;
}

std::vector<std::string> TavoraSessionsSettledAt(std::size_t count) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  for (;;) {
    auto pids = TavoraSessions();
    // The deadline is checked after each query, so the last look comes after the 10 s have passed.
    if (pids.size() == count || std::chrono::steady_clock::now() > deadline) return pids;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

void LogStatements(bool on) {
  AdminSession admin;
  admin.Exec(std::string("ALTER SYSTEM SET log_statement = '") + (on ? "all" : "none") + "'");
  admin.Exec("SELECT pg_reload_conf()");
  // The reload is asynchronous: wait until a new session starts with the new setting.
  for (int i = 0; i < 200; ++i) {
    if (AdminSession().Scalar("SHOW log_statement") == (on ? "all" : "none")) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  throw std::runtime_error("the server did not take the new log setting");
}

// "A\nB" gives "statement: A\n\tB\n". The closing newline keeps the text from matching the start
// of a longer statement.
std::string LoggedStatement(const std::string& commandText) {
  std::string logged = "statement: ";
  for (const char c : commandText) {
    logged += c;
    if (c == '\n') logged += '\t';
  }
  return logged + '\n';
}

std::vector<ColumnShape> ColumnsOf(const std::string& table) {
  AdminSession admin;
  std::vector<ColumnShape> columns;
  // Varchar columns come back as varchar(n) and others by their udt_name, such as int2.
  // is_nullable holds YES or NO, and the default is coalesced to "". The table name is spliced
  // into the query text.
  for (const auto& row : admin.Rows(
           "SELECT column_name, CASE WHEN data_type = 'character varying' THEN 'varchar(' || "
           "character_maximum_length || ')' ELSE udt_name END, is_nullable, "
           "coalesce(column_default, '') FROM information_schema.columns WHERE table_name = '" +
           table + "' ORDER BY ordinal_position")) {
    columns.push_back({*row[0], *row[1], *row[2] == "YES", *row[3]});
  }
  return columns;
}

std::string RowsDigest(const std::string& table, const std::string& columns) {
  AdminSession admin;
  // Each row becomes ROW(...)::text, and the rows are joined with '|' in client_key order. An
  // empty table gives "", so two empty tables compare equal.
  return admin.Scalar("SELECT coalesce(string_agg(ROW(" + columns +
                      ")::text, '|' ORDER BY client_key), '') FROM " + table);
}

std::string OwnerOf(const std::string& table) {
  AdminSession admin;
  // "" when no such table exists.
  return admin.Scalar("SELECT tableowner FROM pg_tables WHERE tablename = '" + table + "'");
}

// Uses the same registry entries and answers as the Procedures suite, with a connection and query
// of its own on every call.
std::vector<std::string> ConfirmedRepair() {
  World world;
  RecordingUi ui{world};
  FakeRegistry registry;
  registry.Set(kEnvironmentPath, u"PROCESSOR_ARCHITECTURE", Sz(u"AMD64"));
  registry.Set(kAmd64DataSourcePath, u"Servername", Sz(u"127.0.0.1"));
  OdbcConnection conTavora;
  OdbcQuery qry{conTavora};
  ui.answers = {mrYes, mrOk};
  RunRepair(ui, registry, conTavora, qry);
  return world.log;
}

}  // namespace tavora::testing
