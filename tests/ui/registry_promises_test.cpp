// The data-source lookup behind 実行 as the real program makes it, through its call log: the root,
// the rights and the absence of a registry view in each open, every key closed, the rights tried
// in their order when a registry refuses one, and a value that vanishes while it is read; and the
// beep before each message dialog. One start of the program, one press of 実行 per case.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "tests/ui/ui_driver.h"

namespace tavora::ui {
namespace {

constexpr UINT64 kKeyRead = KEY_READ;  // 0x20019
constexpr UINT64 kKeyReadNoNotify = STANDARD_RIGHTS_READ | KEY_QUERY_VALUE | KEY_ENUMERATE_SUB_KEYS;
constexpr UINT64 kKeyQueryValue = KEY_QUERY_VALUE;

const std::wstring kEnvironmentKey =
    L"SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment";
const std::wstring kDataSourceKey = L"SOFTWARE\\Wow6432Node\\ODBC\\ODBC.INI\\tavoratosho";

// The text of a dialog or of the default error box: its static control with text.
std::string MessageOf(HWND dialog) {
  for (HWND child : Children(dialog)) {
    if (HasClass(child, L"Static") && (Style(child) & SS_TYPEMASK) != SS_ICON &&
        !Text(child).empty()) {
      return Text(child);
    }
  }
  return {};
}

struct PressCase {
  std::string name;
  std::vector<InjectedFailure> failures;
  // The rights asked for, in order, at each key that the press opens.
  std::map<std::wstring, std::vector<UINT64>> attempts;
  std::string dialogClass;  // "TMessageForm", or "#32770" for the default error box
  std::string message;
};

TEST(RegistryPromisesTest, EachPressReadsTheRegistryAsPromised) {
  const auto refusing = [](UINT64 access, std::wstring_view key = {}) {
    return Failing(Call::RegOpenKeyExW, key, ERROR_ACCESS_DENIED, access);
  };
  const std::vector<UINT64> allRights = {kKeyRead, kKeyReadNoNotify, kKeyQueryValue};
  const PressCase cases[] = {
      {"nothing refused",
       {},
       {{kEnvironmentKey, {kKeyRead}}, {kDataSourceKey, {kKeyRead}}},
       "TMessageForm",
       "進級処理画面のエラー復旧を行います。よろしいですか？"},
      // A key that grants only the right to query values is still read.
      {"only the right to query values granted",
       {refusing(kKeyRead), refusing(kKeyReadNoNotify)},
       {{kEnvironmentKey, allRights}, {kDataSourceKey, allRights}},
       "TMessageForm",
       "進級処理画面のエラー復旧を行います。よろしいですか？"},
      {"every right refused at the data source",
       {refusing(0, L"tavoratosho")},
       {{kEnvironmentKey, {kKeyRead}}, {kDataSourceKey, allRights}},
       "TMessageForm",
       "Tavora ODBC設定がありません。"},
      // It changed or vanished between the query of its size and the read of its data.
      {"Servername gone before its data is read",
       {Failing(Call::RegQueryValueExW, L"Servername", ERROR_FILE_NOT_FOUND, 0, true)},
       {{kEnvironmentKey, {kKeyRead}}, {kDataSourceKey, {kKeyRead}}},
       "#32770",
       "'Servername' の取得に失敗しました."},
  };

  CallLog log;
  Process program(QuoteArgument(TheSettings().program), false, &log);
  HWND main = nullptr;
  HWND dialog = nullptr;
  ASSERT_TRUE(WaitUntil([&] {
    main = VisibleWindow(program.Id(), L"TfMain");
    dialog = VisibleWindow(program.Id(), L"TMessageForm");
    return main != nullptr || dialog != nullptr;
  })) << "TavoraRepair.exe showed neither its main window nor a dialog";
  if (dialog != nullptr) {
    PostMessageW(dialog, WM_SYSCOMMAND, SC_CLOSE, 0);
    EXPECT_EQ(program.WaitForExit(), 0u);
    if (std::getenv("ODBCINI") != nullptr) FAIL() << "the program refused to start";
    GTEST_SKIP() << "no database fixture (ODBCINI is not set): no main window";
  }
  HWND button = nullptr;
  for (HWND child : Children(main)) {
    if (HasClass(child, L"Button")) button = child;
  }
  ASSERT_NE(button, nullptr);

  for (const PressCase& c : cases) {
    SCOPED_TRACE(c.name);
    log.Inject(c.failures);
    const std::size_t before = log.Calls().size();
    ASSERT_TRUE(BringToFront(main));
    ASSERT_TRUE(WaitUntil([&] { return WindowFromPoint(CentreOf(button)) == button; }));
    Click(CentreOf(button));
    const std::wstring className = Widen(c.dialogClass);
    ASSERT_TRUE(WaitUntil([&] { return (dialog = VisibleWindow(program.Id(), className)); }))
        << "no dialog of class " << c.dialogClass;
    EXPECT_EQ(MessageOf(dialog), c.message);
    if (c.dialogClass == "#32770") {
      EXPECT_EQ(GetWindow(dialog, GW_OWNER), main) << "the box is not the main window's";
    }
    ASSERT_TRUE(BringToFront(dialog));
    Type({c.dialogClass == "#32770" ? "Enter" : "Esc"});  // OK, or いいえ in the confirmation
    ASSERT_TRUE(WaitUntil([&] { return !IsWindowVisible(dialog) && IsWindowEnabled(main); }))
        << "the dialog stayed open";
    log.Inject({});

    auto all = log.Calls();
    const std::vector<CallRecord> calls(all.begin() + static_cast<std::ptrdiff_t>(before),
                                        all.end());
    SCOPED_TRACE("the calls of the press:\n" + ListCalls(calls));

    // Below HKEY_LOCAL_MACHINE, read-only, in the default view: exactly one of the three rights,
    // never a view flag; each key opened is closed once.
    std::map<std::wstring, std::vector<UINT64>> attempts;
    std::map<UINT64, int> open;
    for (const CallRecord& call : calls) {
      if (call.call == Call::RegOpenKeyExW) {
        attempts[call.text].push_back(call.args[2]);
        EXPECT_EQ(call.args[0], reinterpret_cast<UINT_PTR>(HKEY_LOCAL_MACHINE))
            << Narrow(call.text);
        EXPECT_EQ(call.args[1], 0u) << "options, " << Narrow(call.text);
        if (call.result == ERROR_SUCCESS) ++open[call.args[3]];
      } else if (call.call == Call::RegCloseKey) {
        EXPECT_EQ(open[call.args[0]]--, 1) << "a key closed that was not open";
      }
    }
    EXPECT_EQ(attempts, c.attempts);
    for (const auto& [key, count] : open) EXPECT_EQ(count, 0) << "a key left open";

    // The beep before the message dialog is made (the error box sounds its own).
    const int made = FindCall(calls, Call::WindowCreated, L"TMessageForm");
    if (c.dialogClass == "TMessageForm") {
      ASSERT_GE(made, 0);
      const int beep = FindCall(calls, Call::MessageBeep);
      ASSERT_GE(beep, 0) << "no beep";
      EXPECT_LT(beep, made) << "the beep after the dialog was made";
      EXPECT_EQ(calls[beep].args[0], static_cast<UINT64>(MB_OK));
      EXPECT_EQ(CountCalls(calls, Call::MessageBeep), 1);
    }
  }

  EXPECT_TRUE(program.Running());
  PostMessageW(main, WM_SYSCOMMAND, SC_CLOSE, 0);
  EXPECT_EQ(program.WaitForExit(), 0u);
}

}  // namespace
}  // namespace tavora::ui
