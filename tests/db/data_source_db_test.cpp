// The data-source component against the fixture server through the real ODBC stack.
#include <gtest/gtest.h>

#include "core/exception.h"
#include "core/text.h"
#include "db/connection_string.h"
#include "db/odbc_data_source.h"
#include "tests/db/db_fixture.h"

namespace tavora {
namespace {

using namespace tavora::testing;

// Every test shares this one connection and the query bound to it. The schema is reset once for
// the whole suite, not per test, so each test sees what the earlier ones left on the server.
class DataSource : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ResetSchema(); }

  // ASSERT_TRUE inside a helper returns only from the helper. A failed connect is recorded, but
  // the calling test goes on.
  void Connect() {
    ConnectTavora(conTavora);
    ASSERT_TRUE(conTavora.Connected());
  }

  // Returns the message of the Exception that the action throws; exceptions of other types
  // propagate. An action that throws nothing is recorded as a failure and yields an empty string,
  // so the caller's own checks on the text fail too.
  std::u16string FailureOf(const std::function<void()>& action) {
    try {
      action();
    } catch (const Exception& e) {
      return e.Message();
    }
    ADD_FAILURE() << "no failure";
    return {};
  }

  // Closing first lets the same query be reopened with new text. The result is the named field
  // after Open, which the cases below show is the first row's value, and empty for both NULL and
  // no rows.
  std::u16string OpenAndRead(const std::u16string& sql, const std::u16string& column) {
    qry.Close();
    qry.SQL = {sql};
    qry.Open();
    return qry.FieldByName(column).AsString();
  }

  OdbcConnection conTavora;
  OdbcQuery qry{conTavora};
};

// Seen where it counts, on the server: a connection is one session there, and disconnecting ends
// it, so that no session of the program holds one of the server's connection slots.
TEST_F(DataSource, DisconnectEndsTheSessionOnTheServerAndDoesNothingWhenClosed) {
  // No tavora_user session may exist beforehand, so each count below belongs to this connection
  // alone.
  ASSERT_EQ(TavoraSessionsSettledAt(0).size(), 0u);
  // Disconnecting a connection that never opened must not throw, and it leaves the connection
  // closed.
  conTavora.SetConnected(false);
  EXPECT_FALSE(conTavora.Connected());
  Connect();
  EXPECT_EQ(TavoraSessionsSettledAt(1).size(), 1u);
  conTavora.SetConnected(false);
  EXPECT_EQ(TavoraSessionsSettledAt(0).size(), 0u);
  // A second disconnect in a row is likewise harmless.
  conTavora.SetConnected(false);
  EXPECT_FALSE(conTavora.Connected());
  // A connection can reopen after it was closed, and closing it again ends that new session too.
  Connect();
  conTavora.SetConnected(false);
  EXPECT_EQ(TavoraSessionsSettledAt(0).size(), 0u);
}

TEST_F(DataSource, OpenReadsTheFirstRowAsText) {
  Connect();
  // A leading blank and a trailing semicolon with blanks are accepted as they are.
  EXPECT_EQ(OpenAndRead(u" SELECT ver_kaku FROM env;  ", u"ver_kaku"), u"2025");
  // The lookup ignores case ("NAME" finds "Name"), and non-ASCII text comes back unchanged.
  EXPECT_EQ(OpenAndRead(u"SELECT '進級' AS Name, 2 AS n", u"NAME"), u"進級");
  EXPECT_EQ(OpenAndRead(u"SELECT NULL::text AS v", u"v"), u"");
  EXPECT_EQ(OpenAndRead(u"SELECT ver_kaku FROM env WHERE false", u"ver_kaku"), u"");
  // A value of 3000 characters comes back whole.
  EXPECT_EQ(OpenAndRead(u"SELECT repeat('x', 3000) AS long", u"long"), std::u16string(3000, u'x'));
  EXPECT_EQ(OpenAndRead(u"SELECT v FROM (VALUES ('first'), ('second')) t(v)", u"v"), u"first");
}

TEST_F(DataSource, AMissingColumnIsTheStatementObjectsOwnFailure) {
  Connect();
  qry.SQL = {u"SELECT ver_kaku FROM env"};
  qry.Open();
  EXPECT_EQ(FailureOf([&] { qry.FieldByName(u"version"); }),
            u"qry: フィールド 'version' が見つかりません");
}

TEST_F(DataSource, TheCommandTextReachesTheServerUnchanged) {
  Connect();
  // A question mark and an escape-like brace stay as they are: nothing scans for parameters.
  qry.SQL = {u"SELECT '?' || ' {fn x} :p' AS v,", u"  length(E'a\\r\\nb') AS n  "};
  qry.Open();
  EXPECT_EQ(qry.FieldByName(u"v").AsString(), u"? {fn x} :p");
  // Each line is followed by CRLF, the last line included, and the blanks around each line are
  // kept.
  EXPECT_EQ(qry.CommandText(),
            u"SELECT '?' || ' {fn x} :p' AS v,\r\n  length(E'a\\r\\nb') AS n  \r\n");
}

TEST_F(DataSource, ExecSqlRunsEveryStatementOfOneCommand) {
  Connect();
  // Three statements sent as one command; the sum 2 + 3 = 5 shows that both the insert and the
  // update ran.
  qry.SQL = {u" CREATE TEMP TABLE t1 (n int);  ", u" INSERT INTO t1 VALUES (1), (2);  ",
             u" UPDATE t1 SET n = n + 1;  "};
  qry.ExecSQL();
  EXPECT_EQ(OpenAndRead(u"SELECT sum(n)::text AS s FROM t1", u"s"), u"5");
}

TEST_F(DataSource, AFailingStatementFailsTheWholeCommandWithTheServersText) {
  const std::u16string bad = u" INSERT INTO no_such_table VALUES (1);  ";
  const std::u16string good1 = u" UPDATE env SET ver_kaku = 'X1';  ";
  const std::u16string good2 = u" ALTER TABLE tmp_user_file_data ADD IF NOT EXISTS extra int2;  ";
  // The refused statement is placed first, in the middle and last, to show the outcome does not
  // depend on its position.
  const std::vector<std::vector<std::u16string>> commands = {
      {bad, good1, good2}, {good1, bad, good2}, {good1, good2, bad}};
  for (const auto& command : commands) {
    Connect();
    qry.SQL = command;
    // Made just before the run, so its window holds only this command's refusal.
    const ServerLog log;
    const auto message = FailureOf([&] { qry.ExecSQL(); });
    EXPECT_NE(message.find(u"no_such_table"), std::u16string::npos) << ToUtf8(message);
    ASSERT_FALSE(message.empty());
    // The text ends on a visible character, with no closing period and no trailing whitespace.
    EXPECT_NE(message.back(), u'.');
    EXPECT_GT(message.back(), u' ');
    // Whole, from its first character to its last: the server's words in the driver's frame.
    EXPECT_EQ(ToUtf8(message), DriverTextOfTheRefusal(log, kQueryFailed));
    // After disconnecting, the superuser checks that nothing applied: ver_kaku is still 2025 and
    // no column named extra exists. So the good statements before or after the bad one were not
    // kept.
    conTavora.SetConnected(false);

    AdminSession admin;
    EXPECT_EQ(admin.Scalar("SELECT ver_kaku FROM env"), "2025");
    EXPECT_EQ(admin.Scalar("SELECT count(*) FROM information_schema.columns WHERE column_name = "
                           "'extra'"),
              "0");
  }
}

TEST_F(DataSource, ConnectFailuresCarryTheProvidersTextAndLeaveItClosed) {
  // The real password, used only to check that it never appears in a failure message.
  const auto password = Descramble(StoredScrambledPassword());
  struct Case {
    const char* what;
    std::u16string connectionString;
  } cases[] = {
      {"wrong password",
       u"Provider=MSDASQL.1;Password=wrong" + password +
           u";Persist Security Info=True;User ID=tavora_user;Data Source=tavoratosho;"},
      {"unknown data source",
       u"Provider=MSDASQL.1;Password=" + password +
           u";Persist Security Info=True;User ID=tavora_user;Data Source=no_such_dsn;"},
      {"other provider",
       u"Provider=SQLOLEDB.1;Password=" + password +
           u";Persist Security Info=True;User ID=tavora_user;Data Source=tavoratosho;"},
  };
  for (const auto& c : cases) {
    conTavora.SetConnectionString(c.connectionString);
    const auto message = FailureOf([&] { conTavora.SetConnected(true); });
    EXPECT_FALSE(message.empty()) << c.what;
    EXPECT_EQ(message.find(password), std::u16string::npos) << c.what;
    EXPECT_FALSE(conTavora.Connected()) << c.what;
    // Printed so that each provider's text shows in the test run's output.
    std::printf("%s: %s\n", c.what, ToUtf8(message).c_str());
  }
}

}  // namespace
}  // namespace tavora
