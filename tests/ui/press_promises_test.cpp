// Each press of 実行 as the real program makes it, through its call log: the data-source lookup
// (the root, the rights and the absence of a registry view in each open, every key closed, the
// rights tried in their order when a registry refuses one, a value that vanishes while it is
// read), the beep before each message dialog, the default error box, and a dialog that cannot be
// built. One start of the program, one press of 実行 per case.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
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

using Open = std::pair<std::wstring, UINT64>;  // a key, and the rights asked for

struct PressCase {
  std::string name;
  std::vector<InjectedFailure> failures;
  std::vector<Open> opens;  // in order
  std::string dialogClass;  // "TMessageForm", or "#32770" for the default error box
  std::string message;      // empty: any text but none
};

std::vector<Open> Opening(const std::wstring& key, const std::vector<UINT64>& rights) {
  std::vector<Open> opens;
  for (const UINT64 access : rights) opens.emplace_back(key, access);
  return opens;
}

std::vector<Open> operator+(std::vector<Open> a, const std::vector<Open>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST(PressPromisesTest, EachPressReadsTheRegistryAsPromised) {
  const auto refusing = [](UINT64 access, std::wstring_view key = {}) {
    return Failing(Call::RegOpenKeyExW, key, ERROR_ACCESS_DENIED, access);
  };
  const std::vector<UINT64> allRights = {kKeyRead, kKeyReadNoNotify, kKeyQueryValue};
  const auto plain = Opening(kEnvironmentKey, {kKeyRead}) + Opening(kDataSourceKey, {kKeyRead});
  const std::string confirm = "進級処理画面のエラー復旧を行います。よろしいですか？";
  const PressCase cases[] = {
      {"nothing refused", {}, plain, "TMessageForm", confirm},
      // A key that grants only the right to query values is still read.
      {"only the right to query values granted",
       {refusing(kKeyRead), refusing(kKeyReadNoNotify)},
       Opening(kEnvironmentKey, allRights) + Opening(kDataSourceKey, allRights),
       "TMessageForm",
       confirm},
      {"every right refused at the data source",
       {refusing(0, L"tavoratosho")},
       Opening(kEnvironmentKey, {kKeyRead}) + Opening(kDataSourceKey, allRights),
       "TMessageForm",
       "Tavora ODBC設定がありません。"},
      // It changed or vanished between the query of its size and the read of its data.
      {"Servername gone before its data is read",
       {Failing(Call::RegQueryValueExW, L"Servername", ERROR_FILE_NOT_FOUND, 0, true)},
       plain,
       "#32770",
       "'Servername' の取得に失敗しました."},
      // The confirmation's buttons cannot be made: the failure passes on, after the dialog is gone
      // and the hourglass with it, to the default error box.
      {"the confirmation cannot be built",
       {Failing(Call::CreateWindowExW, L"BUTTON", ERROR_NOT_ENOUGH_MEMORY)},
       plain,
       "#32770",
       ""},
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
        << "no dialog of class " << c.dialogClass << "; the calls:\n"
        << ListCalls(log.Calls());
    if (c.message.empty()) {
      EXPECT_NE(MessageOf(dialog), "");
    } else {
      EXPECT_EQ(MessageOf(dialog), c.message);
    }
    ASSERT_TRUE(BringToFront(dialog));
    Type({c.dialogClass == "#32770" ? "Enter" : "Esc"});  // OK, or いいえ in the confirmation
    ASSERT_TRUE(WaitUntil([&] { return !IsWindowVisible(dialog) && IsWindowEnabled(main); }))
        << "the dialog stayed open";
    log.Inject({});
    // The arrow over the window again, whatever the press set on the way: a step of the pointer
    // within the button makes the window show its pointer anew. (A step off it could come back
    // late from the X server and take the next click with it.)
    const POINT step = {CentreOf(button).x + 2, CentreOf(button).y + 2};
    SetCursorPos(step.x, step.y);
    const StockPictures stock = StockPicturesOf(main);
    EXPECT_TRUE(WaitUntil([&] { return ShownPointer(stock) == Pointer::Arrow; }, 10s))
        << "not the arrow over the main window after the press";

    auto all = log.Calls();
    const std::vector<CallRecord> calls(all.begin() + static_cast<std::ptrdiff_t>(before),
                                        all.end());
    SCOPED_TRACE("the calls of the press:\n" + ListCalls(calls));

    // Below HKEY_LOCAL_MACHINE, read-only, in the default view: exactly one of the three rights,
    // never a view flag; the architecture's key first; each key opened is closed once.
    std::vector<Open> opens;
    std::map<UINT64, int> open;
    for (const CallRecord& call : calls) {
      if (call.call == Call::RegOpenKeyExW) {
        opens.emplace_back(call.text, call.args[2]);
        EXPECT_EQ(call.args[0], reinterpret_cast<UINT_PTR>(HKEY_LOCAL_MACHINE))
            << Narrow(call.text);
        EXPECT_EQ(call.args[1], 0u) << "options, " << Narrow(call.text);
        if (call.result == ERROR_SUCCESS) ++open[call.args[3]];
      } else if (call.call == Call::RegCloseKey) {
        EXPECT_EQ(open[call.args[0]]--, 1) << "a key closed that was not open";
      }
    }
    EXPECT_EQ(opens, c.opens);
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
    // The default error box: the main window's, with the error icon and OK alone; after the
    // message dialog, if one was begun, is gone.
    const int box = FindCall(calls, Call::MessageBoxW);
    EXPECT_EQ(box >= 0, c.dialogClass == "#32770");
    if (box >= 0) {
      EXPECT_EQ(calls[box].args[0], reinterpret_cast<UINT_PTR>(main)) << "not the main window's";
      EXPECT_EQ(calls[box].args[1], static_cast<UINT64>(MB_ICONERROR | MB_OK));
      if (made >= 0) {
        const int gone = FindCall(calls, Call::WindowDestroyed, L"TMessageForm", made);
        EXPECT_GE(gone, 0) << "the dialog that could not be built was not destroyed";
        EXPECT_LT(gone, box) << "the dialog was destroyed only after the error box";
      }
    }
  }

  EXPECT_TRUE(program.Running());
  PostMessageW(main, WM_SYSCOMMAND, SC_CLOSE, 0);
  EXPECT_EQ(program.WaitForExit(), 0u);
}

}  // namespace
}  // namespace tavora::ui
