// How the server's own words reach the user: a server that answers in Japanese, and a refusal
// longer than the first buffer that the diagnostics are read into.
#include <gtest/gtest.h>

#include "core/exception.h"
#include "core/text.h"
#include "db/connection_string.h"
#include "db/odbc_data_source.h"
#include "tests/db/db_fixture.h"
#include "tests/db/server_words.h"

namespace tavora {
namespace {

using namespace tavora::testing;

const char kReplacementCharacter[] = "\xEF\xBF\xBD";

// The refusal of a missing table, on a database as it was and after a partial repair, where the
// server sends notices ("... already exists, skipping") for the columns that exist before it
// refuses the batch: the dialog carries the refusal, never a notice.
TEST(JapaneseServer, ARefusalReachesTheDialogWhole) {
  struct Case {
    const char* what;
    const char* partialRepair;
  } cases[] = {
      {"before any repair", ""},
      {"after a partial repair",
       "ALTER TABLE tmp_user_file_select ADD select_44 int2, ADD width_44 int2, ADD select_45 "
       "int2, ADD width_45 int2, ADD select_46 int2, ADD width_46 int2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ResetSchema();
    if (*c.partialRepair) AdminSession().Exec(c.partialRepair);
    AdminSession().Exec("DROP TABLE tmp_user_file_data");
    const auto words =
        JapaneseRefusalOf("ALTER TABLE tmp_user_file_data ADD IF NOT EXISTS value_44 varchar(255)");
    ASSERT_NE(words.find("存在しません"), std::string::npos) << "not Japanese: " << words;
    const auto outRows = RowsDigest("tmp_user_file_select_out", "client_key, select_1");

    const JapaneseServerMessages japanese;
    const ServerLog serverLog;
    const auto log = ConfirmedRepair();

    ASSERT_EQ(log.size(), 4u);
    const auto& dialog = log[2];
    EXPECT_EQ(dialog.rfind("dialog Error 4 OK 処理に失敗しました。：", 0), 0u) << dialog;
    EXPECT_NE(dialog.find(words), std::string::npos) << dialog;
    // Whole, from its first character to its last: the words the server logged for the session,
    // in the driver's frame.
    EXPECT_EQ(dialog, "dialog Error 4 OK 処理に失敗しました。：" +
                          DriverTextOfTheRefusal(serverLog, kQueryFailed));
    EXPECT_EQ(dialog.find("select_4"), std::string::npos) << "a notice: " << dialog;
    EXPECT_EQ(dialog.find(kReplacementCharacter), std::string::npos) << dialog;
    EXPECT_EQ(ColumnsOf("tmp_user_file_select").size(), *c.partialRepair ? 93u : 87u);
    EXPECT_EQ(ColumnsOf("tmp_user_file_select_out").size(), 44u);
    EXPECT_EQ(RowsDigest("tmp_user_file_select_out", "client_key, select_1"), outRows);
  }
}

TEST(LongRefusal, ArrivesWhole) {
  ResetSchema();
  // A thousand characters, three bytes each in the driver's UTF-8: past any first buffer of
  // 1,024. Varied, so that a piece lost or read twice shows.
  const std::u16string sentence = u"進級処理画面のエラーを復旧します。";
  std::u16string words;
  while (words.size() < 999) words += sentence;
  words.resize(999);
  words += u"終";
  OdbcConnection conTavora;
  OdbcQuery qry{conTavora};
  ConnectTavora(conTavora);
  qry.SQL = {u" DO $$ BEGIN RAISE EXCEPTION '" + words + u"'; END $$;  "};
  const ServerLog log;
  std::u16string message;
  try {
    qry.ExecSQL();
    ADD_FAILURE() << "no failure";
  } catch (const Exception& e) {
    message = e.Message();
  }
  EXPECT_NE(message.find(words), std::u16string::npos)
      << message.size() << " characters: " << ToUtf8(message);
  EXPECT_EQ(ToUtf8(message), DriverTextOfTheRefusal(log, kQueryFailed));
}

}  // namespace
}  // namespace tavora
