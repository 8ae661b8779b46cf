// The real program against a server that answers in Japanese: after a partial repair the server
// sends notices for the columns that exist, then refuses the batch; the dialog shows the refusal
// in the server's words, read from the window through the Win32 API.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "tests/db/server_words.h"
#include "tests/e2e/e2e_support.h"

namespace tavora::ui {
namespace {

using tavora::testing::AdminSession;

using JapaneseServer = ProgramTest;

TEST_F(JapaneseServer, ARefusalAfterAPartialRepairShowsTheServersWords) {
  AdminSession().Exec(
      "ALTER TABLE tmp_user_file_select ADD select_44 int2, ADD width_44 int2, ADD select_45 "
      "int2, ADD width_45 int2, ADD select_46 int2, ADD width_46 int2;"
      "DROP TABLE tmp_user_file_data");
  const auto words = Widen(tavora::testing::JapaneseRefusalOf(
      "ALTER TABLE tmp_user_file_data ADD IF NOT EXISTS value_44 varchar(255)"));
  ASSERT_NE(words.find(L"存在しません"), std::wstring::npos) << "not Japanese: " << Narrow(words);
  const tavora::testing::JapaneseServerMessages japanese;

  HWND main = StartAndWaitForMainWindow();
  ASSERT_NE(main, nullptr);
  const tavora::testing::ServerLog log;
  PressAndAnswer(main, "Y");
  HWND failed = WaitForDialog();
  ASSERT_NE(failed, nullptr);
  const auto message = DialogMessage(failed);
  EXPECT_EQ(message.rfind(kBatchFailedPrefix, 0), 0u) << Narrow(message);
  EXPECT_NE(message.find(words), std::wstring::npos) << Narrow(message);
  // Whole, from its first character to its last: the words that the server logged for the
  // session, in the driver's frame.
  EXPECT_EQ(message, RefusalMessage(log, tavora::testing::kQueryFailed));
  EXPECT_EQ(message.find(L"select_4"), std::wstring::npos) << "a notice: " << Narrow(message);
  EXPECT_EQ(message.find(L'\uFFFD'), std::wstring::npos) << Narrow(message);
  ExpectOneDialog(L"エラー", kBatchFailedPrefix);
  EXPECT_TRUE(program_->Running());
  EXPECT_EQ(tavora::testing::ColumnsOf("tmp_user_file_select_out").size(), 44u);
}

}  // namespace
}  // namespace tavora::ui
