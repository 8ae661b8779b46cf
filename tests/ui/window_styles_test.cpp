// Each window of the program held whole: its style and extended style compared with their exact
// values, so that a bit added anywhere (one that keeps a window above every other program, one
// that lets it be resized) fails; and each window class the program registers, with its icons,
// pointer, background and class styles. What these mean for the user is checked where it shows:
// the pointer after each press (PressPromisesTest), the white background (MainWindowTest), the
// icon on the taskbar (WindowPromisesTest).
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "tests/ui/ui_driver.h"

namespace tavora::ui {
namespace {

std::string Hex(DWORD value) {
  char text[16];
  std::snprintf(text, sizeof text, "%#lx", static_cast<unsigned long>(value));
  return text;
}

// The window's style and extended style, each exactly.
void ExpectStyles(HWND window, DWORD style, DWORD exStyle) {
  EXPECT_EQ(Hex(Style(window)), Hex(style)) << "style";
  EXPECT_EQ(Hex(ExStyle(window)), Hex(exStyle)) << "extended style";
}

// Every window of the program's message dialog, of whatever kind, has the same frame: a title and
// a close box, not resizable, no icon in the title bar, no taskbar button, above nothing.
constexpr DWORD kDialogStyle = WS_VISIBLE | WS_POPUP | WS_CLIPSIBLINGS | WS_CAPTION | WS_SYSMENU;
constexpr DWORD kDialogExStyle = WS_EX_DLGMODALFRAME | WS_EX_WINDOWEDGE;

// A dialog of the harness, once it is shown with a focused button; ended by its close box.
HWND HarnessWindow(const Process& harness, std::wstring_view className) {
  HWND window = nullptr;
  WaitUntil([&] {
    window = VisibleWindow(harness.Id(), className);
    return window != nullptr && (className != L"TMessageForm" || IsChild(window, FocusOf(window)));
  });
  return window;
}

TEST(WindowPromisesStylesTest, EachDialogKindAndTheErrorBoxHaveTheirExactStyles) {
  const struct {
    const char* name;
    const wchar_t* arguments;
  } kinds[] = {
      {"Warning", L" 0 4 OK 警告"},     {"Error", L" 1 4 OK エラー"},
      {"Information", L" 2 4 OK 情報"}, {"Confirmation", L" 3 3 NO 確認"},
      {"Custom", L" 4 4 OK カスタム"},
  };
  for (const auto& kind : kinds) {
    SCOPED_TRACE(kind.name);
    Process harness(QuoteArgument(TheSettings().harness) + kind.arguments, false);
    HWND dialog = HarnessWindow(harness, L"TMessageForm");
    ASSERT_NE(dialog, nullptr) << "no dialog appeared";
    ExpectStyles(dialog, kDialogStyle, kDialogExStyle);
    // Before a main window exists, the hidden application window owns it.
    HWND owner = GetWindow(dialog, GW_OWNER);
    ASSERT_NE(owner, nullptr);
    SCOPED_TRACE("the hidden application window");
    ExpectStyles(owner, WS_POPUP | WS_CLIPSIBLINGS, WS_EX_TOOLWINDOW);
    // The class: the arrow, the face colour of buttons behind the text, no icon of its own.
    const StockPictures stock = StockPicturesOf(dialog);
    const ClassFacts facts = ClassOf(dialog);
    const ClassFacts expected{0, 0, 0, stock.arrowCursor, COLOR_BTNFACE + 1};
    EXPECT_EQ(Describe(facts), Describe(expected));
    PostMessageW(dialog, WM_SYSCOMMAND, SC_CLOSE, 0);
    EXPECT_TRUE(harness.WaitForExit().has_value());
  }

  // The default error box is the platform's own: a dialog frame, modal to its owner, neither
  // above every other program (MB_TOPMOST) nor kept in front of the whole system (MB_SYSTEMMODAL).
  Process harness(QuoteArgument(TheSettings().harness) +
                      L" 1 4 OK \"'Servername' のデータ型が不正です\" --inactive-owner --error-box",
                  true);
  HWND box = HarnessWindow(harness, L"#32770");
  ASSERT_NE(box, nullptr) << "no error box appeared";
  SCOPED_TRACE("the default error box");
  ExpectStyles(box,
               WS_VISIBLE | WS_POPUP | WS_CLIPSIBLINGS | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME |
                   DS_3DLOOK | DS_NOIDLEMSG | DS_SETFONT,
               WS_EX_DLGMODALFRAME | WS_EX_WINDOWEDGE | WS_EX_CONTROLPARENT);
  PostMessageW(box, WM_COMMAND, IDOK, 0);
  EXPECT_EQ(harness.WaitForExit(), 0u);
}

TEST(WindowPromisesStylesTest, TheMainWindowItsControlsAndItsClassesHaveTheirExactValues) {
  Process program(QuoteArgument(TheSettings().program), false);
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
  HWND application = nullptr;
  for (HWND window : TopLevelWindows(program.Id())) {
    if (HasClass(window, L"TApplication")) application = window;
  }
  ASSERT_NE(application, nullptr);
  HWND label = nullptr;
  HWND button = nullptr;
  for (HWND child : Children(main)) {
    if (HasClass(child, L"Static")) label = child;
    if (HasClass(child, L"Button")) button = child;
  }
  ASSERT_NE(label, nullptr);
  ASSERT_NE(button, nullptr);
  ASSERT_TRUE(WaitUntil([&] { return GetForegroundWindow() == main; }, 10s));

  // A dialog frame with only a close box, no owner, the taskbar button; never above the others.
  constexpr DWORD kMainStyle = WS_VISIBLE | WS_CLIPSIBLINGS | WS_CAPTION | WS_SYSMENU;
  constexpr DWORD kMainExStyle = WS_EX_DLGMODALFRAME | WS_EX_WINDOWEDGE | WS_EX_APPWINDOW;
  {
    SCOPED_TRACE("the main window");
    ExpectStyles(main, kMainStyle, kMainExStyle);
  }
  {
    SCOPED_TRACE("the hidden application window");
    ExpectStyles(application, WS_POPUP | WS_CLIPSIBLINGS, WS_EX_TOOLWINDOW);
  }
  {
    SCOPED_TRACE("Label2");
    ExpectStyles(label, WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX, 0);
  }
  {
    SCOPED_TRACE("btnInstall");
    ExpectStyles(button, WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 0);
  }

  // The classes: the arrow over both; the main window's white background; no icon in either class
  // (the title bar would show it; the taskbar asks the window itself, see WindowPromisesTest).
  const StockPictures stock = StockPicturesOf(main);
  EXPECT_EQ(Describe(ClassOf(main)), Describe({0, 0, 0, stock.arrowCursor, stock.whiteBrush}))
      << "TfMain";
  EXPECT_EQ(Describe(ClassOf(application)), Describe({0, 0, 0, stock.arrowCursor, 0}))
      << "TApplication";

  // With the confirmation open: the same dialog frame as every kind, its owner disabled and
  // nothing else changed.
  ASSERT_TRUE(WaitUntil([&] { return WindowFromPoint(CentreOf(button)) == button; }));
  Click(CentreOf(button));
  ASSERT_TRUE(WaitUntil([&] { return (dialog = VisibleWindow(program.Id(), L"TMessageForm")); }))
      << "a click on 実行 opened no dialog";
  ASSERT_TRUE(WaitUntil([&] { return IsChild(dialog, FocusOf(dialog)); }));
  {
    SCOPED_TRACE("the confirmation");
    ExpectStyles(dialog, kDialogStyle, kDialogExStyle);
    EXPECT_EQ(Describe(ClassOf(dialog)), Describe({0, 0, 0, stock.arrowCursor, COLOR_BTNFACE + 1}));
  }
  {
    SCOPED_TRACE("the main window under the dialog");
    ExpectStyles(main, kMainStyle | WS_DISABLED, kMainExStyle);
  }
  ASSERT_TRUE(BringToFront(dialog));
  Type({"Esc"});
  ASSERT_TRUE(WaitUntil([&] { return !IsWindowVisible(dialog) && IsWindowEnabled(main); }));
  {
    SCOPED_TRACE("the main window after the dialog");
    ExpectStyles(main, kMainStyle, kMainExStyle);
  }
  PostMessageW(main, WM_SYSCOMMAND, SC_CLOSE, 0);
  EXPECT_EQ(program.WaitForExit(), 0u);
}

}  // namespace
}  // namespace tavora::ui
