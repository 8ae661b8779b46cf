/*
 * Helpers that drive the real program under Wine and check what it leaves on the server. Registry
 * changes run through reg.exe, and the fixture script runs on the host through /bin/sh, which
 * reports back via a status file. ProgramTest resets the schema and the Servername value before
 * and after each test, and asks the program to close itself at the end. Press, WaitForDialog and
 * Answer combine into PressAndAnswer, which PressIntoARefusedBatch, ExpectSuccessAndEnd and
 * RepairThroughTheProgram build on.
 */
#include "tests/e2e/e2e_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <vector>

namespace tavora::ui {

using tavora::testing::AdminSession;
using tavora::testing::ColumnsOf;
using tavora::testing::Getenv;
using tavora::testing::TavoraSessionsSettledAt;

// A failed ASSERT here returns only from this helper, so the calling test goes on; reg.exe's
// output is shown with the arguments.
void Reg(const std::wstring& arguments) {
  Process reg(L"reg.exe " + arguments, true);
  ASSERT_EQ(reg.WaitForExit(), 0u) << Narrow(arguments) << ": " << reg.Output();
}

// /f lets reg.exe overwrite an existing value without asking; the data is quoted so values with
// spaces stay one argument.
void SetServer(const std::wstring& type, const std::wstring& data) {
  Reg(std::wstring(L"add ") + kDataSourceKey + L" /v Servername /t " + type + L" /d " +
      QuoteArgument(data) + L" /f");
}

void FixturePg(const std::string& arguments) {
  // Wine starts a Unix program directly but cannot wait for it: the command leaves its exit
  // status in a file, which this side waits for.
  const std::string marker = Getenv("TAVORA_FIXTURE_DIR") + "/host-command.status";
  // A status left by an earlier command would otherwise be read as this one's.
  std::remove(marker.c_str());
  const std::string command = Getenv("TAVORA_FIXTURE_PG") + " " + arguments;
  // The strings are widened one byte per character, so the command and the marker path must be
  // ASCII.
  std::wstring line =
      L"/bin/sh -c " + QuoteArgument(std::wstring(command.begin(), command.end()) +
                                     L"; echo $? > " + std::wstring(marker.begin(), marker.end()));
  Process host(line, false);
  std::string status;
  // getline fails while the file is missing or empty, so this polls for up to 120 s for the first
  // line.
  ASSERT_TRUE(WaitUntil(
      [&] {
        std::ifstream in(marker);
        return static_cast<bool>(std::getline(in, status));
      },
      120s))
      << command;
  // The exit status is compared as text: "1" or an empty line fails.
  ASSERT_EQ(status, "0") << command;
}

std::wstring DialogMessage(HWND dialog) {
  for (HWND child : Children(dialog)) {
    // The dialog's icon is also a Static, so its style is masked to skip it; with no text child
    // the result is empty.
    if (HasClass(child, L"Static") && (Style(child) & SS_TYPEMASK) != SS_ICON) return TextW(child);
  }
  return {};
}

void ExpectUntouched() {
  auto count = [](const char* table) { return ColumnsOf(table).size(); };
  EXPECT_EQ(count("tmp_user_file_select"), 87u);
  EXPECT_EQ(count("tmp_user_file_data"), 44u);
  EXPECT_EQ(count("tmp_user_file_select_out"), 44u);
}

void ExpectRepaired() {
  // Whole column lists are compared, not just counts, and the owner of the rebuilt out table too.
  EXPECT_EQ(ColumnsOf("tmp_user_file_select"), tavora::testing::RepairedSelect());
  EXPECT_EQ(ColumnsOf("tmp_user_file_data"), tavora::testing::RepairedData());
  EXPECT_EQ(ColumnsOf("tmp_user_file_select_out"), tavora::testing::RepairedSelectOut());
  EXPECT_EQ(tavora::testing::OwnerOf("tmp_user_file_select_out"), "tavora_user");
}

void ProgramTest::SetUp() {
  tavora::testing::ResetSchema();
  // Some tests delete the value or change its type, so TearDown writes it back as well.
  SetServer(L"REG_SZ", L"127.0.0.1");
}

void ProgramTest::TearDown() {
  // When no main window is visible, for example while a dialog is open, this only waits up to
  // patience_.
  if (program_ && program_->Running()) {
    if (HWND main = VisibleWindow(program_->Id(), L"TfMain")) {
      PostMessageW(main, WM_SYSCOMMAND, SC_CLOSE, 0);
    }
    program_->WaitForExit(patience_);
  }
  SetServer(L"REG_SZ", L"127.0.0.1");
}

void ProgramTest::Start() { program_.emplace(QuoteArgument(TheSettings().program), false); }

HWND ProgramTest::StartAndWaitForMainWindow() {
  Start();
  HWND main = nullptr;
  EXPECT_TRUE(
      WaitUntil([&] { return (main = VisibleWindow(program_->Id(), L"TfMain")); }, patience_));
  return main;
}

HWND ProgramTest::WaitForDialog(const wchar_t* className,
                                std::optional<std::chrono::milliseconds> timeout) {
  HWND dialog = nullptr;
  WaitUntil([&] { return (dialog = VisibleWindow(program_->Id(), className)) != nullptr; },
            timeout.value_or(patience_));
  return dialog;
}

void ProgramTest::Press(HWND main) {
  ASSERT_TRUE(BringToFront(main));
  HWND button = nullptr;
  for (HWND child : Children(main)) {
    // The last Button child wins, so the main window is taken to have one button.
    if (HasClass(child, L"Button")) button = child;
  }
  ASSERT_NE(button, nullptr);
  // The click must land on the button itself, not on a window still being drawn over it.
  const POINT centre = CentreOf(button);
  ASSERT_TRUE(WaitUntil([&] { return WindowFromPoint(centre) == button; }, patience_));
  Click(centre);
}

void ProgramTest::Answer(HWND dialog, std::initializer_list<std::string_view> keys) {
  ASSERT_TRUE(BringToFront(dialog));
  Type(keys);
  // A dialog counts as answered once it is destroyed or hidden.
  EXPECT_TRUE(WaitUntil([&] { return !IsWindow(dialog) || !IsWindowVisible(dialog); }, patience_));
}

std::wstring RefusalMessage(const tavora::testing::ServerLog& log, const char* sentence) {
  return kBatchFailedPrefix + Widen(tavora::testing::DriverTextOfTheRefusal(log, sentence));
}

void ProgramTest::PressIntoARefusedBatch(HWND main) {
  // Made before the press, so the log holds only this press's refusal.
  const tavora::testing::ServerLog log;
  PressAndAnswer(main, "Y");
  HWND failed = WaitForDialog();
  ASSERT_NE(failed, nullptr);
  const auto message = DialogMessage(failed);
  EXPECT_NE(message.find(L"tmp_user_file_data"), std::wstring::npos) << Narrow(message);
  EXPECT_EQ(message, RefusalMessage(log, tavora::testing::kQueryFailed));
  // The refused connection stays open until the next confirmed press: on the server, the one
  // session of the program is the one that the server refused.
  const auto refused = log.TavoraErrors();
  ASSERT_EQ(refused.size(), 1u);
  EXPECT_EQ(TavoraSessionsSettledAt(1), std::vector<std::string>{refused[0].pid});
  // The expected message ends in "：", so only the prefix is matched; Enter answers the dialog.
  ExpectOneDialog(L"エラー", kBatchFailedPrefix);
  EXPECT_TRUE(program_->Running());
  EXPECT_EQ(ColumnsOf("tmp_user_file_select").size(), 87u);
}

void ProgramTest::PressAndAnswer(HWND main, std::string_view key) {
  Press(main);
  HWND confirm = WaitForDialog();
  ASSERT_NE(confirm, nullptr) << "no confirmation";
  EXPECT_EQ(DialogMessage(confirm), kConfirm);
  Answer(confirm, {key});
}

void ProgramTest::ExpectSuccessAndEnd() {
  // The repair closed its connection before it said so: no session of the program is left on the
  // server while the message is open.
  ASSERT_NE(WaitForDialog(), nullptr) << "no dialog: expected " << Narrow(kDone);
  EXPECT_EQ(TavoraSessionsSettledAt(0), std::vector<std::string>{});
  ExpectOneDialog(L"情報", kDone);
  EXPECT_EQ(program_->WaitForExit(patience_), 0u);
  ExpectRepaired();
}

void ProgramTest::ExpectOneDialog(const std::wstring& title, const std::wstring& message,
                                  std::optional<std::chrono::milliseconds> timeout) {
  HWND dialog = WaitForDialog(L"TMessageForm", timeout);
  ASSERT_NE(dialog, nullptr) << "no dialog: expected " << Narrow(message);
  EXPECT_EQ(TextW(dialog), title);
  // A message ending in the full-width colon is a prefix, with the server's words following.
  if (message.ends_with(L"：")) {
    EXPECT_EQ(DialogMessage(dialog).rfind(message, 0), 0u) << Narrow(DialogMessage(dialog));
  } else {
    EXPECT_EQ(DialogMessage(dialog), message);
  }
  int open = 0;
  // Counts both the program's message dialogs and default error boxes: exactly one may be visible.
  for (HWND window : TopLevelWindows(program_->Id())) {
    if (IsWindowVisible(window) &&
        (HasClass(window, L"TMessageForm") || HasClass(window, L"#32770"))) {
      ++open;
    }
  }
  EXPECT_EQ(open, 1);
  Answer(dialog, {"Enter"});
}

void ProgramTest::RepairThroughTheProgram() {
  HWND main = StartAndWaitForMainWindow();
  ASSERT_NE(main, nullptr);
  PressAndAnswer(main, "Y");
  ExpectSuccessAndEnd();
}

}  // namespace tavora::ui
