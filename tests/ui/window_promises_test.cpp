// What the pictures of the main window cannot show, held in one start of the program on a desktop
// with a taskbar: how it starts (OLE before its first window, COM before the main window, the
// controls of common controls 6), where and how it is shown, the taskbar and the icon on it, that a
// second copy runs beside it, and how it ends.
#include <gtest/gtest.h>
#include <objbase.h>
#include <windows.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tests/ui/ui_driver.h"

namespace tavora::ui {
namespace {

// A single-threaded apartment: the main one or another.
bool InStaWithOle(const CallRecord& created) {
  const auto apartment = static_cast<INT64>(created.args[4]);
  const auto ole = static_cast<INT64>(created.args[5]);
  return (apartment == APTTYPE_MAINSTA || apartment == APTTYPE_STA) && ole == 1;
}

// The windows on the taskbar once it has caught up: Wine's taskbar follows the windows a moment
// later, and hides its buttons for a moment while the active window changes.
std::vector<HWND> SettledTaskbar(const ShellDesktop& desktop) {
  std::vector<HWND> last;
  int same = 0;
  WaitUntil(
      [&] {
        const auto now = desktop.TaskbarWindows();
        same = !now.empty() && now == last ? same + 1 : 0;
        last = now;
        return same >= 5;
      },
      10s);
  return last;
}

TEST(WindowPromisesTest, StartsShowsItselfAndEndsAsPromised) {
  ShellDesktop desktop;
  ASSERT_TRUE(desktop.Ready()) << "no desktop with a taskbar";
  CallLog log;
  {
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

    // Shown active by the program itself: nothing here brings it to the front.
    EXPECT_TRUE(WaitUntil([&] { return GetForegroundWindow() == main; }, 10s))
        << "the main window was not made active";

    // Centred in the work area, which the taskbar makes smaller than the screen.
    const RECT work = desktop.WorkArea();
    RECT frame{};
    GetWindowRect(main, &frame);
    EXPECT_NEAR(frame.left - work.left, work.right - frame.right, 1) << "not centred across";
    EXPECT_NEAR(frame.top - work.top, work.bottom - frame.bottom, 1)
        << "not centred down the work area (" << work.top << ".." << work.bottom << ")";

    // The one button of the program on the taskbar is the main window's, also while a dialog is
    // open: neither the hidden window nor a dialog has one.
    EXPECT_EQ(SettledTaskbar(desktop), std::vector<HWND>{main});
    // On that button and in Alt+Tab, the program's own icon, MAINICON (the large one, and the
    // small one that the shell would otherwise make up). None for the title bar: the window has
    // no small icon and its class none at all, so the title bar draws nothing.
    {
      const StockPictures stock = StockPicturesOf(main);
      ASSERT_NE(stock.programIcon, 0u) << "the program carries no MAINICON";
      EXPECT_EQ(IconAnswerOf(main, ICON_BIG), stock.programIcon) << "ICON_BIG";
      EXPECT_EQ(IconAnswerOf(main, ICON_SMALL2), stock.programIcon) << "ICON_SMALL2";
      EXPECT_EQ(IconAnswerOf(main, ICON_SMALL), 0u) << "a small icon, which the title bar shows";
      const ClassFacts facts = ClassOf(main);
      EXPECT_EQ(facts.icon, 0u) << "a class icon, which the title bar shows";
      EXPECT_EQ(facts.smallIcon, 0u) << "a small class icon, which the title bar shows";
    }
    HWND button = nullptr;
    HWND label = nullptr;
    for (HWND child : Children(main)) {
      if (HasClass(child, L"Button")) button = child;
      if (HasClass(child, L"Static")) label = child;
    }
    ASSERT_NE(button, nullptr);
    ASSERT_NE(label, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return WindowFromPoint(CentreOf(button)) == button; }));
    Click(CentreOf(button));
    ASSERT_TRUE(WaitUntil([&] { return (dialog = VisibleWindow(program.Id(), L"TMessageForm")); }))
        << "a click on 実行 opened no dialog";
    EXPECT_EQ(SettledTaskbar(desktop), std::vector<HWND>{main}) << "with a dialog open";
    // In front of its owner.
    bool below = false;
    for (HWND w = GetWindow(dialog, GW_HWNDNEXT); w != nullptr; w = GetWindow(w, GW_HWNDNEXT)) {
      below = below || w == main;
    }
    EXPECT_TRUE(below) << "the dialog is not in front of the main window";
    ASSERT_TRUE(BringToFront(dialog));
    Type({"Esc"});
    ASSERT_TRUE(WaitUntil([&] { return !IsWindowVisible(dialog); })) << "the dialog stayed open";

    // The fonts' character set, which the pictures cannot tell: the default one.
    for (HWND window : {main, label, button}) {
      SCOPED_TRACE(ClassName(window));
      const auto font = FontOf(window);
      ASSERT_TRUE(font.has_value());
      EXPECT_EQ(font->lfCharSet, DEFAULT_CHARSET);
    }

    // Nothing keeps a second copy from running beside the first.
    {
      Process second(QuoteArgument(TheSettings().program), false);
      HWND secondMain = nullptr;
      EXPECT_TRUE(WaitUntil([&] {
        return (secondMain = VisibleWindow(second.Id(), L"TfMain")) != nullptr;
      })) << "a second copy showed no main window";
      if (secondMain != nullptr) PostMessageW(secondMain, WM_SYSCOMMAND, SC_CLOSE, 0);
      EXPECT_EQ(second.WaitForExit(), 0u);
    }

    PostMessageW(main, WM_SYSCOMMAND, SC_CLOSE, 0);
    EXPECT_EQ(program.WaitForExit(), 0u);
  }

  const auto calls = log.Calls();
  SCOPED_TRACE("the calls:\n" + ListCalls(calls));
  const int application = FindCall(calls, Call::WindowCreated, L"TApplication");
  const int main = FindCall(calls, Call::WindowCreated, L"TfMain");
  ASSERT_GE(application, 0);
  ASSERT_GT(main, application);
  const DWORD thread = calls[main].thread;

  // OLE for the thread before the first window of the program; COM before the main window.
  for (const int created : {application, main}) {
    EXPECT_TRUE(InStaWithOle(calls[created]))
        << Narrow(calls[created].text) << " made outside an OLE single-threaded apartment";
  }
  int com = FindCall(calls, Call::CoInitialize, {}, application);
  if (com < 0) com = FindCall(calls, Call::CoInitializeEx, {}, application);
  ASSERT_GE(com, 0) << "COM not initialised";
  EXPECT_LT(com, main) << "COM initialised after the main window was made";
  EXPECT_EQ(calls[com].thread, thread);
  if (calls[com].call == Call::CoInitializeEx) {
    EXPECT_EQ(calls[com].args[0], static_cast<UINT64>(COINIT_APARTMENTTHREADED));
  }

  // The controls are those of common controls version 6, which only the manifest brings: their
  // classes carry the assembly's version in their names.
  std::vector<std::string> controls;
  for (const auto& call : calls) {
    if (call.call == Call::WindowCreated && (call.args[1] & WS_CHILD) != 0 &&
        call.args[3] == calls[main].args[0]) {
      controls.push_back(Narrow(call.text));
    }
  }
  ASSERT_EQ(controls.size(), 2u);
  for (const auto& control : controls) {
    EXPECT_TRUE(control.starts_with("6.")) << control << " is not of common controls 6";
  }

  // The end: the main window goes, then COM, then OLE, each undone once, on the same thread.
  const int destroyed = FindCall(calls, Call::WindowDestroyed, L"TfMain", main);
  const int comEnd = FindCall(calls, Call::CoUninitialize, {}, destroyed);
  const int oleEnd = FindCall(calls, Call::OleUninitialize, {}, comEnd);
  EXPECT_GE(destroyed, 0) << "the main window was not destroyed";
  EXPECT_GE(comEnd, 0) << "COM not uninitialised after the main window went";
  EXPECT_GE(oleEnd, 0) << "OLE not uninitialised after COM";
  EXPECT_EQ(CountCalls(calls, Call::CoUninitialize), 1);
  EXPECT_EQ(CountCalls(calls, Call::OleUninitialize), 1);
  for (const int end : {comEnd, oleEnd}) {
    if (end >= 0) {
      EXPECT_EQ(calls[end].thread, thread);
    }
  }
}

}  // namespace
}  // namespace tavora::ui
