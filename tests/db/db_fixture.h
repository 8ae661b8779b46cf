#pragma once
// Access to the fixture server for the database tests: an administrator's session through the
// same ODBC driver (over the server's socket, as the superuser), and the Tavora-like schema.
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tavora::testing {

using Row = std::vector<std::optional<std::string>>;  // none: NULL

class AdminSession {
 public:
  // autocommit off keeps a transaction, and the locks it takes, open until Rollback().
  explicit AdminSession(bool autocommit = true);
  ~AdminSession();
  AdminSession(const AdminSession&) = delete;
  AdminSession& operator=(const AdminSession&) = delete;

  void Exec(const std::string& sql);
  std::vector<Row> Rows(const std::string& sql);
  std::string Scalar(const std::string& sql);  // first column of the first row; "" for none
  void Rollback();

 private:
  struct Handles;
  std::unique_ptr<Handles> h_;
};

// While it lives, the server refuses tavora_user at login; sessions already open stay.
class LoginRefused {
 public:
  LoginRefused();
  ~LoginRefused();
  LoginRefused(const LoginRefused&) = delete;
  LoginRefused& operator=(const LoginRefused&) = delete;
};

// Drops the Tavora tables and creates them in the shape before the repair (43 numbered columns),
// owned by tavora_user, with a few rows in each.
void ResetSchema();

struct ColumnShape {
  std::string name, type;
  bool nullable;
  std::string defaultValue;  // "" for none
  bool operator==(const ColumnShape&) const = default;
};
std::vector<ColumnShape> ColumnsOf(const std::string& table);
// The given columns of every row as one text, in key order.
std::string RowsDigest(const std::string& table, const std::string& columns);
std::string OwnerOf(const std::string& table);

// A refusal that the server logged for a session of tavora_user.
struct LoggedError {
  std::string pid;       // the session's server process
  std::string severity;  // ERROR, FATAL, PANIC, in the session's language
  std::string words;     // the message as the server sent it to the client
};

// The server's log from the moment this object was made.
class ServerLog {
 public:
  ServerLog();
  std::string Since() const;
  // The refusals logged since then for sessions of tavora_user, in their order.
  std::vector<LoggedError> TavoraErrors() const;

 private:
  long start_;
};

// What psqlODBC says after the server's words: of a statement that the server refused, and of a
// connection that ended while the statement ran.
inline constexpr char kQueryFailed[] = "Error while executing the query";
inline constexpr char kConnectionLost[] = "The connection has been lost";
// The provider's text for a refusal, as psqlODBC frames the server's words: its severity, ": ",
// its message, then ";" and on a line of its own the driver's sentence.
std::string DriverText(const LoggedError& refusal, const char* sentence);
// The driver's text for the one refusal of tavora_user logged since `log` began; fails (throws)
// when there was not exactly one.
std::string DriverTextOfTheRefusal(const ServerLog& log, const char* sentence);

// The sessions of tavora_user that the server holds open, by server process: the program's and
// the component's (the tests' own sessions are the superuser's).
std::vector<std::string> TavoraSessions();
// Waits until the server holds exactly `count` sessions of tavora_user and gives them; a session
// that its client closed takes a moment to leave pg_stat_activity. After a few seconds, gives the
// sessions as they are, more or fewer than asked.
std::vector<std::string> TavoraSessionsSettledAt(std::size_t count);
// Switches the logging of every statement on or off, for sessions started from now on.
void LogStatements(bool on);
// How the log shows a command: after "statement: ", each further line indented by a tab.
std::string LoggedStatement(const std::string& commandText);

// The columns that a successful repair leaves in each of the three tables.
std::vector<ColumnShape> RepairedSelectOut();
std::vector<ColumnShape> RepairedSelect();
std::vector<ColumnShape> RepairedData();

std::string Getenv(const char* name);

// A press of 実行 answered はい, run through the repair procedure against the fixture server with
// a server configured for the machine: what the user met, one entry a dialog, as the recording
// user interface writes them.
std::vector<std::string> ConfirmedRepair();

}  // namespace tavora::testing
