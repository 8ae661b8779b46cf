// The program's message dialog, opened through DialogHarness.exe and driven like a user would:
// what it shows, where the focus and the emphasis are, and what each key answers.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tests/ui/ui_driver.h"

namespace tavora::ui {
namespace {

enum Kind { Warning, Error, Information, Confirmation, Custom };
enum Button { Yes, No, OK, Cancel, Abort, Retry, Ignore, All, NoToAll, YesToAll, Help, Close };

constexpr int Bit(Button b) { return 1 << b; }
constexpr int kOk = Bit(OK);
constexpr int kYesNo = Bit(Yes) | Bit(No);
constexpr int kEveryButton = (1 << 12) - 1;

const std::vector<std::string> kCaptions = {"はい(&Y)",       "いいえ(&N)", "OK",
                                            "キャンセル",     "中止(&A)",   "再試行(&R)",
                                            "無視(&I)",       "すべて(&A)", "すべていいえ(&O)",
                                            "すべてはい(&A)", "ヘルプ(&H)", "閉じる(&C)"};

// Results as the harness returns them: its exit code is the dialog's ModalResult.
constexpr DWORD mrOk = 1;
constexpr DWORD mrCancel = 2;  // also the frame's close
constexpr DWORD mrYes = 6;
constexpr DWORD mrAbort = 3;
constexpr DWORD mrRetry = 4;
constexpr DWORD mrIgnore = 5;
constexpr DWORD mrNo = 7;
constexpr DWORD mrClose = 8;

// How often Ctrl+C tries the clipboard before it gives up with a beep.
constexpr int kCopyTries = 5;

// A dialog opened by the harness: its process and its window once it is shown with a focused
// button. The harness ends when the dialog closes, with the dialog's result as its exit code.
class HarnessDialog {
 public:
  // With a call log, the harness's calls are recorded from its first window on (the log must
  // outlive the dialog).
  HarnessDialog(Kind kind, int buttons, std::wstring_view focusName, std::wstring_view message,
                std::wstring_view options = {}, CallLog* log = nullptr)
      : process_(CommandLine(kind, buttons, focusName, message, options), !options.empty(), log) {
    WaitUntil([this] {
      window_ = VisibleWindow(process_.Id(), L"TMessageForm");
      return window_ != nullptr && IsChild(window_, FocusOf(window_));
    });
  }

  // Null if the dialog did not appear.
  HWND Window() const { return window_; }
  // After this dialog has closed, the harness's next one (--next); false if none appeared.
  bool Next() {
    const HWND closed = window_;
    window_ = nullptr;
    if (!WaitUntil([closed] { return !IsWindow(closed); })) return false;
    return WaitUntil([this] {
      window_ = VisibleWindow(process_.Id(), L"TMessageForm");
      return window_ != nullptr && IsChild(window_, FocusOf(window_));
    });
  }
  Process& Harness() { return process_; }

  HWND Icon() const {
    for (HWND child : Children(window_)) {
      if (HasClass(child, L"Static") && (Style(child) & SS_TYPEMASK) == SS_ICON) return child;
    }
    return nullptr;
  }
  HWND MessageText() const {
    for (HWND child : Children(window_)) {
      if (HasClass(child, L"Static") && (Style(child) & SS_TYPEMASK) != SS_ICON) return child;
    }
    return nullptr;
  }
  // The buttons from left to right.
  std::vector<HWND> Buttons() const {
    std::vector<HWND> buttons;
    for (HWND child : Children(window_)) {
      if (HasClass(child, L"Button")) buttons.push_back(child);
    }
    std::sort(buttons.begin(), buttons.end(),
              [](HWND a, HWND b) { return BoundsInParent(a).left < BoundsInParent(b).left; });
    return buttons;
  }
  // The buttons drawn with the default-button emphasis.
  std::vector<HWND> Emphasized() const {
    auto buttons = Buttons();
    std::erase_if(buttons, [](HWND b) { return (Style(b) & BS_TYPEMASK) != BS_DEFPUSHBUTTON; });
    return buttons;
  }
  std::string FocusedCaption() const { return Text(FocusOf(window_)); }

  // Presses the keys one after the other; "CloseBox" stands for a click on the close box.
  void Press(const std::vector<std::string_view>& keys) const {
    for (const auto key : keys) {
      if (key == "CloseBox") {
        PostMessageW(window_, WM_SYSCOMMAND, SC_CLOSE, 0);
      } else {
        Type({key});
      }
    }
  }

 private:
  static std::wstring CommandLine(Kind kind, int buttons, std::wstring_view focusName,
                                  std::wstring_view message, std::wstring_view options) {
    return QuoteArgument(TheSettings().harness) + L" " + std::to_wstring(kind) + L" " +
           std::to_wstring(buttons) + L" " + QuoteArgument(focusName) + L" " +
           QuoteArgument(message) + L" " + std::wstring(options);
  }

  Process process_;
  HWND window_ = nullptr;
};

std::vector<std::string> Captions(const std::vector<HWND>& buttons) {
  std::vector<std::string> captions;
  for (HWND b : buttons) captions.push_back(Text(b));
  return captions;
}

// The dialog and each button keep the keyboard cues shown: the access keys underlined and the
// focus rectangle drawn (WM_QUERYUISTATE without UISF_HIDEACCEL and UISF_HIDEFOCUS), as the
// platform's message boxes have them for users who keep the underlines on.
void ExpectKeyboardCuesShown(const HarnessDialog& dialog) {
  std::vector<HWND> windows = dialog.Buttons();
  windows.insert(windows.begin(), dialog.Window());
  for (HWND window : windows) {
    DWORD_PTR state = 0;
    ASSERT_NE(SendMessageTimeoutW(window, WM_QUERYUISTATE, 0, 0, SMTO_ABORTIFHUNG, 5000, &state), 0)
        << Text(window) << " did not answer";
    EXPECT_EQ(state & (UISF_HIDEACCEL | UISF_HIDEFOCUS), 0u)
        << Text(window) << ": " << ((state & UISF_HIDEACCEL) ? "access keys hidden " : "")
        << ((state & UISF_HIDEFOCUS) ? "focus rectangle hidden" : "");
  }
}

// ---------------------------------------------------------------------------------------------
// The three combinations that the system shows, as the user sees them.

struct Combination {
  const char* name;
  Kind kind;
  int buttons;
  const wchar_t* focusName;
  const wchar_t* message;
  std::string title;
  std::vector<std::string> captions;  // left to right
  std::string focused;
  DWORD enterResult;
  friend void PrintTo(const Combination& c, std::ostream* out) { *out << c.name; }
};

class MessageDialogCombinationTest : public testing::TestWithParam<Combination> {};

TEST_P(MessageDialogCombinationTest, LooksAndStartsAsTheUserMeetsIt) {
  const Combination& c = GetParam();
  HarnessDialog dialog(c.kind, c.buttons, c.focusName, c.message);
  HWND window = dialog.Window();
  ASSERT_NE(window, nullptr) << "no dialog appeared";

  EXPECT_EQ(Text(window), c.title);
  EXPECT_NE(dialog.Icon(), nullptr) << "no icon";
  ASSERT_NE(dialog.MessageText(), nullptr);
  EXPECT_EQ(Captions(dialog.Buttons()), c.captions);
  EXPECT_EQ(dialog.FocusedCaption(), c.focused);
  EXPECT_EQ(Captions(dialog.Emphasized()), std::vector<std::string>{c.focused});
  ExpectKeyboardCuesShown(dialog);

  const DWORD style = Style(window);
  EXPECT_EQ(style & WS_CAPTION, static_cast<DWORD>(WS_CAPTION));
  EXPECT_TRUE(style & WS_SYSMENU) << "no close box";
  EXPECT_FALSE(style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX)) << "a minimise or maximise box";
  EXPECT_FALSE(style & WS_THICKFRAME) << "resizable";
  EXPECT_TRUE(ExStyle(window) & WS_EX_DLGMODALFRAME) << "an icon in the title bar";
  // Owned (before a main window exists, by the hidden application window), so no taskbar button.
  HWND owner = GetWindow(window, GW_OWNER);
  ASSERT_NE(owner, nullptr);
  EXPECT_EQ(ClassName(owner), L"TApplication");
  EXPECT_FALSE(ExStyle(window) & WS_EX_APPWINDOW);

  RECT frame{};
  GetWindowRect(window, &frame);
  EXPECT_NEAR(frame.left, GetSystemMetrics(SM_CXSCREEN) / 2 - Width(frame) / 2, 1);
  EXPECT_NEAR(frame.top, GetSystemMetrics(SM_CYSCREEN) / 2 - Height(frame) / 2, 1);

  SaveScreenshot(window, L"dialog_" + Widen(c.name));
  ASSERT_TRUE(BringToFront(window));
  dialog.Press({"Enter"});
  EXPECT_EQ(dialog.Harness().WaitForExit(), c.enterResult);
}

INSTANTIATE_TEST_SUITE_P(
    System, MessageDialogCombinationTest,
    testing::Values(Combination{"information",
                                Information,
                                kOk,
                                L"OK",
                                L"データベースの復旧が完了しました。\\r\\n"
                                L"復旧ツールを終了して、処理を続けてください。",
                                "情報",
                                {"OK"},
                                "OK",
                                mrOk},
                    Combination{"error",
                                Error,
                                kOk,
                                L"OK",
                                L"Tavoraデータベースの接続に失敗しました。",
                                "エラー",
                                {"OK"},
                                "OK",
                                mrOk},
                    Combination{"confirmation",
                                Confirmation,
                                kYesNo,
                                L"NO",
                                L"進級処理画面のエラーを復旧します。よろしいですか？",
                                "確認",
                                {"はい(&Y)", "いいえ(&N)"},
                                "いいえ(&N)",
                                mrNo}),
    CaseName());

// ---------------------------------------------------------------------------------------------
// Every kind: its title, and its icon at the top left with the text to its right.

struct KindCase {
  const char* name;
  Kind kind;
  std::string title;
  std::optional<StockIcon> icon;
  friend void PrintTo(const KindCase& c, std::ostream* out) { *out << c.name; }
};

class MessageDialogKindTest : public testing::TestWithParam<KindCase> {};

TEST_P(MessageDialogKindTest, HasItsTitleAndIcon) {
  const KindCase& c = GetParam();
  HarnessDialog dialog(c.kind, kOk, L"OK", L"メッセージ");
  ASSERT_NE(dialog.Window(), nullptr) << "no dialog appeared";
  EXPECT_EQ(Text(dialog.Window()), c.title);
  HWND text = dialog.MessageText();
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(Text(text), "メッセージ");
  HWND icon = dialog.Icon();
  ASSERT_EQ(icon != nullptr, c.icon.has_value()) << (c.icon ? "no icon" : "an icon");
  if (icon != nullptr) {
    EXPECT_EQ(IconOf(icon), StockPicturesOf(dialog.Window()).icons[*c.icon])
        << "not the stock icon of its kind";
    const RECT bounds = BoundsInParent(icon);
    EXPECT_EQ(Width(bounds), 32);
    EXPECT_EQ(Height(bounds), 32);
    EXPECT_GE(BoundsInParent(text).left, bounds.right) << "the text must begin right of the icon";
    EXPECT_GE(BoundsInParent(dialog.Buttons().at(0)).top, bounds.bottom)
        << "the buttons must stand below the icon";
  }
  dialog.Press({"CloseBox"});
  EXPECT_EQ(dialog.Harness().WaitForExit(), mrCancel);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, MessageDialogKindTest,
    testing::Values(KindCase{"Warning", Warning, "警告", WarningIcon},
                    KindCase{"Error", Error, "エラー", ErrorIcon},
                    KindCase{"Information", Information, "情報", InformationIcon},
                    KindCase{"Confirmation", Confirmation, "確認", QuestionIcon},
                    // The program's title, from DialogHarness.exe.
                    KindCase{"Custom", Custom, "Dialogharness", std::nullopt}),
    CaseName());

// ---------------------------------------------------------------------------------------------
// Buttons, focus and emphasis.

TEST(MessageDialogTest, ButtonsStandInTheirOrderInOneCentredRowOfEqualWidth) {
  HarnessDialog dialog(Information, kEveryButton, L"", L"ボタン");
  ASSERT_NE(dialog.Window(), nullptr) << "no dialog appeared";
  const auto buttons = dialog.Buttons();
  EXPECT_EQ(Captions(buttons), kCaptions);
  ASSERT_FALSE(buttons.empty());
  const RECT first = BoundsInParent(buttons.front());
  std::optional<LONG> gap;
  for (std::size_t i = 0; i < buttons.size(); ++i) {
    SCOPED_TRACE(Text(buttons[i]));
    const RECT bounds = BoundsInParent(buttons[i]);
    EXPECT_EQ(bounds.top, first.top);
    EXPECT_EQ(Width(bounds), Width(first));
    EXPECT_EQ(Height(bounds), Height(first));
    if (i > 0) {
      const LONG between = bounds.left - BoundsInParent(buttons[i - 1]).right;
      if (!gap) gap = between;
      EXPECT_EQ(between, *gap) << "unequal gap";
    }
  }
  const RECT last = BoundsInParent(buttons.back());
  EXPECT_NEAR(first.left, Width(ClientRect(dialog.Window())) - last.right, 1) << "not centred";
}

// The named button gets the focus, and the emphasis goes with the focus. One harness opens the
// dialogs of the table one after the other; each is closed through its frame.
TEST(MessageDialogTest, FocusAndEmphasisOnTheNamedOrTheDefaultButton) {
  struct FocusCase {
    int buttons;
    const wchar_t* focusName;
    Button focused;
  };
  const FocusCase cases[] = {
      // Names compare ASCII letters without regard to case, everything else exactly.
      {kYesNo, L"NO", No},
      {kYesNo, L"no", No},
      {kOk, L"ok", OK},
      {kYesNo, L"NO ", Yes},
      {kYesNo, L"Nö", Yes},
      {kYesNo, L"いいえ", Yes},
      {kYesNo, L"", Yes},
      {Bit(Yes) | Bit(No) | Bit(Cancel), L"CANCEL", Cancel},
      {Bit(Abort) | Bit(Retry) | Bit(Ignore), L"ignore", Ignore},
      // The default: OK before Yes, Yes before Retry.
      {Bit(Yes) | Bit(OK), L"", OK},
      {Bit(Abort) | Bit(Retry) | Bit(Ignore), L"", Retry},
  };
  std::wstring next;
  for (std::size_t i = 1; i < std::size(cases); ++i) {
    next +=
        L" --next " + std::to_wstring(cases[i].buttons) + L" " + QuoteArgument(cases[i].focusName);
  }
  HarnessDialog dialog(Confirmation, cases[0].buttons, cases[0].focusName, L"フォーカス", next);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    SCOPED_TRACE(testing::Message()
                 << "buttons " << c.buttons << ", focus name \"" << Narrow(c.focusName) << "\"");
    if (i > 0) {
      ASSERT_TRUE(dialog.Next()) << "the next dialog did not appear";
    }
    ASSERT_NE(dialog.Window(), nullptr) << "no dialog appeared";
    const std::string& expected = kCaptions[c.focused];
    EXPECT_EQ(dialog.FocusedCaption(), expected);
    EXPECT_EQ(Captions(dialog.Emphasized()), std::vector<std::string>{expected});
    dialog.Press({"CloseBox"});
  }
  EXPECT_EQ(dialog.Harness().WaitForExit(), mrCancel);
}

TEST(MessageDialogTest, TabMovesTheFocusAndTheEmphasisTogether) {
  HarnessDialog dialog(Confirmation, kYesNo, L"NO", L"よろしいですか？");
  ASSERT_NE(dialog.Window(), nullptr) << "no dialog appeared";
  ASSERT_TRUE(BringToFront(dialog.Window()));
  for (const Button expected : {Yes, No}) {
    const std::string& caption = kCaptions[expected];
    SCOPED_TRACE(caption);
    dialog.Press({"Tab"});
    EXPECT_TRUE(WaitUntil([&] { return dialog.FocusedCaption() == caption; }, 10s));
    EXPECT_EQ(Captions(dialog.Emphasized()), std::vector<std::string>{caption});
  }
  dialog.Press({"Esc"});
  EXPECT_EQ(dialog.Harness().WaitForExit(), mrNo);
}

// The keyboard cues as Windows keeps them: the dialog asks for its access keys underlined and its
// focus rectangle drawn before it is first shown, and nothing it does hides them again (a click,
// a key). Wine draws both whatever it is asked, so the harness works the state out from what the
// dialog asks of the platform by the documented rules.
TEST(MessageDialogTest, KeyboardCuesAreAskedForBeforeTheDialogIsFirstShown) {
  HarnessDialog dialog(Confirmation, kYesNo, L"NO", L"キーボード", L"--ui-state");
  ASSERT_NE(dialog.Window(), nullptr) << "no dialog appeared";
  ExpectKeyboardCuesShown(dialog);
  ASSERT_TRUE(BringToFront(dialog.Window()));
  const RECT bounds = BoundsInParent(dialog.Buttons().at(1));
  POINT off{bounds.left + Width(bounds) / 2, bounds.top - Height(bounds)};
  ClientToScreen(dialog.Window(), &off);
  PressAndSlide(dialog.Buttons().at(1), off);
  dialog.Press({"Tab", "Esc"});
  EXPECT_EQ(dialog.Harness().WaitForExit(), mrNo);
  std::string output = dialog.Harness().Output();
  std::erase(output, '\r');
  EXPECT_EQ(output, "ui-state shown=0\nui-state closed=0\n")
      << "2: access keys hidden, 1: focus rectangle hidden";
}

// The arrows do the same, each its way and round from one end to the other.
TEST(MessageDialogTest, ArrowsMoveTheFocusAndTheEmphasisTogether) {
  HarnessDialog dialog(Confirmation, Bit(Abort) | Bit(Retry) | Bit(Ignore), L"Retry", L"矢印");
  ASSERT_NE(dialog.Window(), nullptr) << "no dialog appeared";
  ASSERT_TRUE(BringToFront(dialog.Window()));
  const std::pair<std::string_view, Button> steps[] = {
      {"Left", Abort},  {"Left", Ignore},  {"Up", Retry},   {"Up", Abort},
      {"Right", Retry}, {"Right", Ignore}, {"Down", Abort}, {"Down", Retry}};
  for (const auto& [key, expected] : steps) {
    const std::string& caption = kCaptions[expected];
    SCOPED_TRACE(std::string(key) + " to " + caption);
    dialog.Press({key});
    EXPECT_TRUE(WaitUntil([&] { return dialog.FocusedCaption() == caption; }, 10s));
    EXPECT_EQ(Captions(dialog.Emphasized()), std::vector<std::string>{caption});
  }
  dialog.Press({"Enter"});
  EXPECT_EQ(dialog.Harness().WaitForExit(), mrRetry);
}

// The mouse moves the focus too: a button pressed and left without a click keeps the focus, and
// the emphasis and Enter go with it. In the confirmation, Enter must not answer はい then.
TEST(MessageDialogTest, AMousePressThatSlidesOffMovesTheFocusAndTheEnterTarget) {
  HarnessDialog dialog(Confirmation, kYesNo, L"NO", L"よろしいですか？");
  ASSERT_NE(dialog.Window(), nullptr) << "no dialog appeared";
  ASSERT_TRUE(BringToFront(dialog.Window()));
  dialog.Press({"Tab"});
  ASSERT_TRUE(WaitUntil([&] { return dialog.FocusedCaption() == kCaptions[Yes]; }, 10s));
  HWND no = dialog.Buttons().at(1);
  const RECT bounds = BoundsInParent(no);
  POINT off{bounds.left + Width(bounds) / 2, bounds.top - Height(bounds)};  // above it, inside
  ClientToScreen(dialog.Window(), &off);
  PressAndSlide(no, off);
  EXPECT_TRUE(WaitUntil([&] { return dialog.FocusedCaption() == kCaptions[No]; }, 10s));
  EXPECT_EQ(Captions(dialog.Emphasized()), std::vector<std::string>{kCaptions[No]});
  ASSERT_TRUE(dialog.Harness().Running()) << "the slide-off pressed a button";
  ExpectKeyboardCuesShown(dialog);  // the mouse does not hide them
  dialog.Press({"Enter"});
  EXPECT_EQ(dialog.Harness().WaitForExit(), mrNo);
}

// ---------------------------------------------------------------------------------------------
// Keys and their results.

struct KeyCase {
  std::string name;
  Kind kind;
  int buttons;
  const wchar_t* focusName;
  std::vector<std::string_view> keys;
  DWORD result;
  friend void PrintTo(const KeyCase& c, std::ostream* out) { *out << c.name; }
};

// The system's three combinations.
KeyCase InformationCase(const char* name, std::vector<std::string_view> keys, DWORD result) {
  return {std::string("Information_") + name, Information, kOk, L"OK", std::move(keys), result};
}
KeyCase ErrorCase(const char* name, std::vector<std::string_view> keys, DWORD result) {
  return {std::string("Error_") + name, Error, kOk, L"OK", std::move(keys), result};
}
KeyCase ConfirmationCase(const char* name, std::vector<std::string_view> keys, DWORD result) {
  return {
      std::string("Confirmation_") + name, Confirmation, kYesNo, L"NO", std::move(keys), result};
}

// Three buttons show which way a key moves the focus, which two cannot: 中止, 再試行 and 無視,
// with the focus first on the named one.
KeyCase AbortRetryIgnoreCase(const wchar_t* focusName, const char* name,
                             std::vector<std::string_view> keys, DWORD result) {
  return {"AbortRetryIgnore_" + Narrow(focusName) + "_" + name,
          Confirmation,
          Bit(Abort) | Bit(Retry) | Bit(Ignore),
          focusName,
          std::move(keys),
          result};
}

class MessageDialogKeyTest : public testing::TestWithParam<KeyCase> {};

TEST_P(MessageDialogKeyTest, AnswersWithTheResultOfThePressedButton) {
  const KeyCase& c = GetParam();
  HarnessDialog dialog(c.kind, c.buttons, c.focusName, L"キー操作");
  ASSERT_NE(dialog.Window(), nullptr) << "no dialog appeared";
  ASSERT_TRUE(BringToFront(dialog.Window()));
  dialog.Press(c.keys);
  const auto result = dialog.Harness().WaitForExit();
  ASSERT_TRUE(result.has_value()) << "the dialog is still open";
  EXPECT_EQ(*result, c.result);
}

// A key that must do nothing is followed by one whose answer differs from what it would give.
INSTANTIATE_TEST_SUITE_P(
    Keys, MessageDialogKeyTest,
    testing::Values(
        InformationCase("Enter", {"Enter"}, mrOk), InformationCase("Esc", {"Esc"}, mrOk),
        InformationCase("Space", {"Space"}, mrOk),
        InformationCase("CloseBox", {"CloseBox"}, mrCancel),
        InformationCase("AltF4", {"Alt+F4"}, mrCancel),
        InformationCase("CtrlEnterThenAltF4", {"Ctrl+Enter", "Alt+F4"}, mrCancel),
        ErrorCase("Enter", {"Enter"}, mrOk), ErrorCase("Esc", {"Esc"}, mrOk),
        ErrorCase("CloseBox", {"CloseBox"}, mrCancel), ConfirmationCase("Enter", {"Enter"}, mrNo),
        ConfirmationCase("Esc", {"Esc"}, mrNo), ConfirmationCase("Space", {"Space"}, mrNo),
        ConfirmationCase("UpperY", {"Y"}, mrYes), ConfirmationCase("LowerY", {"y"}, mrYes),
        ConfirmationCase("UpperN", {"N"}, mrNo), ConfirmationCase("LowerN", {"n"}, mrNo),
        ConfirmationCase("TabThenEnter", {"Tab", "Enter"}, mrYes),
        ConfirmationCase("TabThenSpace", {"Tab", "Space"}, mrYes),
        ConfirmationCase("CloseBox", {"CloseBox"}, mrCancel),
        ConfirmationCase("AltF4", {"Alt+F4"}, mrCancel),
        ConfirmationCase("TabCtrlEnterThenEsc", {"Tab", "Ctrl+Enter", "Esc"}, mrNo),
        ConfirmationCase("TabShiftEnterThenEsc", {"Tab", "Shift+Enter", "Esc"}, mrNo),
        ConfirmationCase("TabShiftEscThenEnter", {"Tab", "Shift+Esc", "Enter"}, mrYes),
        // Enter with a modifier presses nothing, whichever button has the focus.
        InformationCase("ShiftEnterThenAltF4", {"Shift+Enter", "Alt+F4"}, mrCancel),
        ErrorCase("CtrlEnterThenCloseBox", {"Ctrl+Enter", "CloseBox"}, mrCancel),
        ErrorCase("ShiftEnterThenCloseBox", {"Shift+Enter", "CloseBox"}, mrCancel),
        ConfirmationCase("CtrlEnterThenY", {"Ctrl+Enter", "Y"}, mrYes),
        ConfirmationCase("ShiftEnterThenY", {"Shift+Enter", "Y"}, mrYes),
        ConfirmationCase("CtrlShiftEnterThenY", {"Ctrl+Shift+Enter", "Y"}, mrYes),
        ConfirmationCase("AltEnterThenY", {"Alt+Enter", "Y"}, mrYes),
        // An access key with Alt, as in the platform's message boxes (Alt+Shift types it
        // upper-case); Alt with a letter that is no access key presses nothing.
        ConfirmationCase("AltY", {"Alt+y"}, mrYes), ConfirmationCase("AltN", {"Alt+n"}, mrNo),
        ConfirmationCase("AltShiftY", {"Alt+Y"}, mrYes),
        ConfirmationCase("AltShiftN", {"Alt+N"}, mrNo),
        ConfirmationCase("TabThenAltN", {"Tab", "Alt+n"}, mrNo),
        ConfirmationCase("AltXThenY", {"Alt+x", "Y"}, mrYes),
        InformationCase("AltOThenCloseBox", {"Alt+o", "CloseBox"}, mrCancel),
        ErrorCase("AltKThenCloseBox", {"Alt+k", "CloseBox"}, mrCancel),
        // Copying presses nothing and moves nothing; Ctrl with another letter does nothing.
        InformationCase("CtrlCThenCloseBox", {"Ctrl+c", "CloseBox"}, mrCancel),
        InformationCase("CtrlInsertThenCloseBox", {"Ctrl+Insert", "CloseBox"}, mrCancel),
        InformationCase("CThenCloseBox", {"c", "CloseBox"}, mrCancel),
        ConfirmationCase("TabCtrlCThenEnter", {"Tab", "Ctrl+c", "Enter"}, mrYes),
        ConfirmationCase("CtrlYThenEsc", {"Ctrl+y", "Esc"}, mrNo),
        ConfirmationCase("CtrlNThenY", {"Ctrl+n", "Y"}, mrYes),
        // C alone is still the access key of 閉じる(&C); with Ctrl it copies instead.
        KeyCase{"OkClose_C", Information, kOk | Bit(Close), L"", {"c"}, mrClose},
        KeyCase{
            "OkClose_CtrlCThenEsc", Information, kOk | Bit(Close), L"", {"Ctrl+c", "Esc"}, mrOk},
        // Esc presses Cancel when there is one, before No.
        KeyCase{"YesNoCancel_Esc",
                Confirmation,
                Bit(Yes) | Bit(No) | Bit(Cancel),
                L"",
                {"Esc"},
                mrCancel},
        // The arrows move the focus as in the platform's dialogs: left and up to the button on
        // the left, right and down to the one on the right, round from one end to the other; the
        // emphasis and Enter go with it, and Space presses the button that now has the focus.
        ConfirmationCase("LeftThenEnter", {"Left", "Enter"}, mrYes),
        ConfirmationCase("UpThenEnter", {"Up", "Enter"}, mrYes),
        ConfirmationCase("RightThenEnter", {"Right", "Enter"}, mrYes),
        ConfirmationCase("DownThenEnter", {"Down", "Enter"}, mrYes),
        ConfirmationCase("LeftLeftThenEnter", {"Left", "Left", "Enter"}, mrNo),
        ConfirmationCase("RightThenSpace", {"Right", "Space"}, mrYes),
        ConfirmationCase("ShiftTabThenEnter", {"Shift+Tab", "Enter"}, mrYes),
        AbortRetryIgnoreCase(L"Retry", "LeftThenEnter", {"Left", "Enter"}, mrAbort),
        AbortRetryIgnoreCase(L"Retry", "UpThenEnter", {"Up", "Enter"}, mrAbort),
        AbortRetryIgnoreCase(L"Retry", "RightThenEnter", {"Right", "Enter"}, mrIgnore),
        AbortRetryIgnoreCase(L"Retry", "DownThenEnter", {"Down", "Enter"}, mrIgnore),
        AbortRetryIgnoreCase(L"Retry", "LeftThenSpace", {"Left", "Space"}, mrAbort),
        AbortRetryIgnoreCase(L"Retry", "DownThenSpace", {"Down", "Space"}, mrIgnore),
        AbortRetryIgnoreCase(L"Abort", "LeftThenEnter", {"Left", "Enter"}, mrIgnore),
        AbortRetryIgnoreCase(L"Abort", "UpThenEnter", {"Up", "Enter"}, mrIgnore),
        AbortRetryIgnoreCase(L"Ignore", "RightThenEnter", {"Right", "Enter"}, mrAbort),
        AbortRetryIgnoreCase(L"Ignore", "DownThenEnter", {"Down", "Enter"}, mrAbort),
        AbortRetryIgnoreCase(L"Retry", "TabThenEnter", {"Tab", "Enter"}, mrIgnore),
        AbortRetryIgnoreCase(L"Retry", "ShiftTabThenEnter", {"Shift+Tab", "Enter"}, mrAbort),
        AbortRetryIgnoreCase(L"Ignore", "TabThenEnter", {"Tab", "Enter"}, mrAbort),
        AbortRetryIgnoreCase(L"Abort", "ShiftTabThenEnter", {"Shift+Tab", "Enter"}, mrIgnore)),
    CaseName());

// Every button's access key, in every kind: alone, with Shift and with Alt. Each button stands
// beside OK, which Enter, Esc and a key that presses nothing would answer. One harness per kind
// opens the dialogs one after the other and prints each result. (Help answers nothing and stays
// open, so it is left to the unit table.)
struct AccessKeyKind {
  const char* name;
  Kind kind;
  friend void PrintTo(const AccessKeyKind& c, std::ostream* out) { *out << c.name; }
};

class MessageDialogAccessKeyTest : public testing::TestWithParam<AccessKeyKind> {};

TEST_P(MessageDialogAccessKeyTest, EveryButtonAnswersItsAccessKeyAloneWithShiftAndWithAlt) {
  struct Step {
    Button button;
    std::string_view key;
    DWORD result;
  };
  const Step steps[] = {
      {Yes, "y", mrYes},       {Yes, "Y", mrYes},       {Yes, "Alt+y", mrYes},
      {No, "n", mrNo},         {No, "N", mrNo},         {No, "Alt+n", mrNo},
      {Abort, "a", mrAbort},   {Abort, "A", mrAbort},   {Abort, "Alt+a", mrAbort},
      {Retry, "r", mrRetry},   {Retry, "R", mrRetry},   {Retry, "Alt+r", mrRetry},
      {Ignore, "i", mrIgnore}, {Ignore, "I", mrIgnore}, {Ignore, "Alt+i", mrIgnore},
      {All, "a", 12},          {All, "A", 12},          {All, "Alt+a", 12},
      {NoToAll, "o", 13},      {NoToAll, "O", 13},      {NoToAll, "Alt+o", 13},
      {YesToAll, "a", 14},     {YesToAll, "A", 14},     {YesToAll, "Alt+a", 14},
      {Close, "c", mrClose},   {Close, "C", mrClose},   {Close, "Alt+c", mrClose},
      {Yes, "Alt+Y", mrYes},   {No, "Alt+N", mrNo},     {Close, "Alt+C", mrClose},
  };
  std::wstring next = L"--results";
  for (std::size_t i = 1; i < std::size(steps); ++i) {
    next += L" --next " + std::to_wstring(Bit(steps[i].button) | kOk) + L" \"\"";
  }
  HarnessDialog dialog(GetParam().kind, Bit(steps[0].button) | kOk, L"", L"アクセスキー", next);
  std::string expected;
  for (std::size_t i = 0; i < std::size(steps); ++i) {
    SCOPED_TRACE(std::string(steps[i].key) + " on " + kCaptions[steps[i].button]);
    if (i > 0) {
      ASSERT_TRUE(dialog.Next()) << "the next dialog did not appear; the key answered nothing";
    }
    ASSERT_NE(dialog.Window(), nullptr) << "no dialog appeared";
    ASSERT_TRUE(BringToFront(dialog.Window()));
    dialog.Press({steps[i].key});
    expected += "result=" + std::to_string(steps[i].result) + "\n";
  }
  EXPECT_EQ(dialog.Harness().WaitForExit(), steps[std::size(steps) - 1].result);
  std::string output = dialog.Harness().Output();
  std::erase(output, '\r');
  EXPECT_EQ(output, expected);
}

INSTANTIATE_TEST_SUITE_P(Kinds, MessageDialogAccessKeyTest,
                         testing::Values(AccessKeyKind{"Warning", Warning},
                                         AccessKeyKind{"Error", Error},
                                         AccessKeyKind{"Information", Information},
                                         AccessKeyKind{"Confirmation", Confirmation},
                                         AccessKeyKind{"Custom", Custom}),
                         CaseName());

// ---------------------------------------------------------------------------------------------
// Copying: Ctrl+C or Ctrl+Insert puts the dialog on the clipboard as the platform's message boxes
// do, and leaves the dialog as it was: open, with the focus and the Enter target where they were.

struct CopyCase {
  const char* name;
  Kind kind;
  int buttons;
  const wchar_t* focusName;
  const wchar_t* message;  // with the harness's escapes
  std::string_view key;
  std::wstring copied;
  DWORD enterResult;
  friend void PrintTo(const CopyCase& c, std::ostream* out) { *out << c.name; }
};

const std::wstring kDashes = L"---------------------------\r\n";

class MessageDialogCopyTest : public testing::TestWithParam<CopyCase> {};

TEST_P(MessageDialogCopyTest, CopiesTheDialogAndLeavesItAsItWas) {
  const CopyCase& c = GetParam();
  ASSERT_TRUE(ClearClipboard());
  HarnessDialog dialog(c.kind, c.buttons, c.focusName, c.message);
  ASSERT_NE(dialog.Window(), nullptr) << "no dialog appeared";
  const std::string focused = dialog.FocusedCaption();
  ASSERT_TRUE(BringToFront(dialog.Window()));
  dialog.Press({c.key});
  const auto copied = WaitForClipboardText();
  EXPECT_TRUE(copied.has_value()) << "nothing on the clipboard, or the clipboard was left open";
  EXPECT_EQ(Narrow(copied.value_or(L"")), Narrow(c.copied));
  // Windows refuses the text of a clipboard emptied without an owner; Wine takes it.
  EXPECT_EQ(GetClipboardOwner(), dialog.Window()) << "the dialog does not own the clipboard";
  EXPECT_TRUE(dialog.Harness().Running()) << "the dialog closed";
  EXPECT_EQ(dialog.FocusedCaption(), focused);
  EXPECT_EQ(Captions(dialog.Emphasized()), std::vector<std::string>{focused});
  dialog.Press({"Enter"});
  EXPECT_EQ(dialog.Harness().WaitForExit(), c.enterResult);
  // Staff paste after the dialog, and the program, have gone.
  EXPECT_EQ(Narrow(ClipboardText().value_or(L"")), Narrow(c.copied)) << "gone with the dialog";
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, MessageDialogCopyTest,
    testing::Values(
        CopyCase{"Error", Error, kOk, L"OK",
                 L"処理に失敗しました。：ERROR: relation \"tmp_user_file_data\" does not exist",
                 "Ctrl+c",
                 kDashes + L"エラー\r\n" + kDashes +
                     L"処理に失敗しました。：ERROR: relation \"tmp_user_file_data\" does not "
                     L"exist\r\n" +
                     kDashes + L"OK   \r\n" + kDashes,
                 mrOk},
        // Each line break of the message is copied as CR LF, a lone LF too.
        CopyCase{"Information", Information, kOk, L"OK", L"一行目\\r\\n二行目\\n三行目",
                 "Ctrl+Insert",
                 kDashes + L"情報\r\n" + kDashes + L"一行目\r\n二行目\r\n三行目\r\n" + kDashes +
                     L"OK   \r\n" + kDashes,
                 mrOk},
        CopyCase{"Confirmation", Confirmation, kYesNo, L"NO", L"よろしいですか？", "Ctrl+c",
                 kDashes + L"確認\r\n" + kDashes + L"よろしいですか？\r\n" + kDashes +
                     L"はい(Y)   いいえ(N)   \r\n" + kDashes,
                 mrNo},
        CopyCase{"Warning", Warning, Bit(Yes) | Bit(No) | Bit(Cancel), L"", L"警告です", "Ctrl+c",
                 kDashes + L"警告\r\n" + kDashes + L"警告です\r\n" + kDashes +
                     L"はい(Y)   いいえ(N)   キャンセル   \r\n" + kDashes,
                 mrYes},
        CopyCase{"Custom", Custom, Bit(Abort) | Bit(Retry) | Bit(Ignore), L"", L"x & y", "Ctrl+c",
                 kDashes + L"Dialogharness\r\n" + kDashes + L"x & y\r\n" + kDashes +
                     L"中止(A)   再試行(R)   無視(I)   \r\n" + kDashes,
                 mrRetry}),
    CaseName());

// What the harness called after the first `from` records of its log: how often it tried to open
// the clipboard, how often that failed, and the sound type of each beep.
struct CopyCalls {
  int opens = 0;
  int failedOpens = 0;
  std::vector<UINT64> beeps;
};

CopyCalls CopyCallsSince(const CallLog& log, std::size_t from) {
  const auto calls = log.Calls();
  CopyCalls made;
  for (std::size_t i = from; i < calls.size(); ++i) {
    if (calls[i].call == Call::OpenClipboard) {
      ++made.opens;
      if (calls[i].result == 0) ++made.failedOpens;
    } else if (calls[i].call == Call::MessageBeep) {
      made.beeps.push_back(calls[i].args[0]);
    }
  }
  return made;
}

// While another program holds the clipboard open, Ctrl+C changes nothing and the dialog goes on;
// the copy tries again for a moment, then sounds the default beep, since nothing was copied.
TEST(MessageDialogTest, CopyingWhileAnotherProgramHoldsTheClipboardChangesNothing) {
  ASSERT_TRUE(ClearClipboard());
  CallLog log;
  HarnessDialog dialog(Error, kOk, L"OK", L"クリップボード", {}, &log);
  ASSERT_NE(dialog.Window(), nullptr) << "no dialog appeared";
  ASSERT_TRUE(BringToFront(dialog.Window()));
  const std::size_t opened = log.Calls().size();
  {
    const HeldClipboard held;
    ASSERT_TRUE(held.Held());
    dialog.Press({"Ctrl+c"});
    Sleep(1000);
    EXPECT_TRUE(WaitUntil([&] { return !CopyCallsSince(log, opened).beeps.empty(); }, 10s))
        << "no beep\n"
        << ListCalls(log.Calls());
    const CopyCalls made = CopyCallsSince(log, opened);
    EXPECT_EQ(made.beeps, std::vector<UINT64>{MB_OK}) << "not one default beep";
    EXPECT_GT(made.opens, 1) << "it did not try again";
    EXPECT_EQ(made.failedOpens, made.opens);
    EXPECT_TRUE(dialog.Harness().Running()) << "the dialog closed";
    dialog.Press({"Enter"});
    EXPECT_EQ(dialog.Harness().WaitForExit(), mrOk);
  }
  EXPECT_EQ(ClipboardText(), std::nullopt);
}

// A clipboard manager or a remote-desktop helper holds the clipboard for a moment: Ctrl+C still
// copies once it is free again, without a beep. Also when the holder first asks the dialog
// something (here its title, as a clipboard manager shows where a copy came from) and lets go only
// once it has the answer: the dialog answers while it waits to try again.
TEST(MessageDialogTest, CopyingWhileAnotherProgramHoldsTheClipboardForAMomentCopiesAfterwards) {
  for (const bool asksFirst : {false, true}) {
    SCOPED_TRACE(asksFirst ? "the holder asks the dialog first" : "the holder lets go at once");
    ASSERT_TRUE(ClearClipboard());
    CallLog log;
    HarnessDialog dialog(Error, kOk, L"OK", L"クリップボード", {}, &log);
    ASSERT_NE(dialog.Window(), nullptr) << "no dialog appeared";
    ASSERT_TRUE(BringToFront(dialog.Window()));
    const std::size_t opened = log.Calls().size();
    {
      const HeldClipboard held;
      ASSERT_TRUE(held.Held());
      dialog.Press({"Ctrl+c"});
      // Let go as soon as the dialog has found it held, well within the moment it keeps trying.
      const auto deadline = std::chrono::steady_clock::now() + 10s;
      while (CopyCallsSince(log, opened).failedOpens == 0 &&
             std::chrono::steady_clock::now() < deadline) {
        Sleep(1);
      }
      ASSERT_GT(CopyCallsSince(log, opened).failedOpens, 0) << "the dialog did not try to copy";
      if (asksFirst) {
        EXPECT_EQ(Text(dialog.Window()), "エラー");
      }
    }
    const auto copied = WaitForClipboardText();
    EXPECT_EQ(Narrow(copied.value_or(L"")),
              Narrow(kDashes + L"エラー\r\n" + kDashes + L"クリップボード\r\n" + kDashes +
                     L"OK   \r\n" + kDashes));
    EXPECT_TRUE(CopyCallsSince(log, opened).beeps.empty())
        << "a beep, although the text was copied";
    EXPECT_TRUE(dialog.Harness().Running()) << "the dialog closed";
    dialog.Press({"Enter"});
    EXPECT_EQ(dialog.Harness().WaitForExit(), mrOk);
  }
}

// The dialog gets its answer while Ctrl+C waits for the clipboard: a close, or a click on a
// button, sent to it (as another program, or an accessibility tool, sends them; the wait answers
// sent messages). The copy stops trying at once and nothing beeps afterwards.
TEST(MessageDialogTest, AnAnswerWhileTheCopyWaitsStopsItWithoutABeep) {
  struct Case {
    const char* name;
    bool click;
    DWORD result;
  };
  for (const auto& c : {Case{"a sent close", false, mrCancel}, Case{"a sent click", true, mrYes}}) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(ClearClipboard());
    CallLog log;
    HarnessDialog dialog(Confirmation, kYesNo, L"NO", L"クリップボード", {}, &log);
    ASSERT_NE(dialog.Window(), nullptr) << "no dialog appeared";
    ASSERT_TRUE(BringToFront(dialog.Window()));
    const std::size_t opened = log.Calls().size();
    const HeldClipboard held;
    ASSERT_TRUE(held.Held());
    dialog.Press({"Ctrl+c"});
    ASSERT_TRUE(WaitUntil([&] { return CopyCallsSince(log, opened).failedOpens > 0; }, 10s))
        << "the dialog did not try to copy";
    // While the copy waits for its second try.
    const HWND target = c.click ? dialog.Buttons().at(0) : dialog.Window();
    DWORD_PTR answer = 0;
    EXPECT_NE(SendMessageTimeoutW(target, c.click ? BM_CLICK : WM_CLOSE, 0, 0, SMTO_NORMAL, 10000,
                                  &answer),
              0)
        << "the dialog did not take the message";
    EXPECT_EQ(dialog.Harness().WaitForExit(), c.result);
    const CopyCalls made = CopyCallsSince(log, opened);
    EXPECT_TRUE(made.beeps.empty()) << "a beep after the dialog had its answer\n"
                                    << ListCalls(log.Calls());
    EXPECT_LT(made.opens, kCopyTries) << "the copy went on trying after the answer";
  }
}

// A held Ctrl+C repeats with the keyboard's auto-repeat, each repeat a key-down without a key-up.
// While another program holds the clipboard, the dialog waits once and beeps once, not once per
// repeat (which, queued behind the wait, would keep it deaf for seconds).
TEST(MessageDialogTest, AHeldCtrlCWaitsAndBeepsOnceWhileTheClipboardIsHeld) {
  ASSERT_TRUE(ClearClipboard());
  CallLog log;
  HarnessDialog dialog(Error, kOk, L"OK", L"クリップボード", {}, &log);
  ASSERT_NE(dialog.Window(), nullptr) << "no dialog appeared";
  ASSERT_TRUE(BringToFront(dialog.Window()));
  const std::size_t opened = log.Calls().size();
  {
    const HeldClipboard held;
    ASSERT_TRUE(held.Held());
    const auto key = [](WORD virtualKey, bool up) {
      INPUT input{};
      input.type = INPUT_KEYBOARD;
      input.ki.wVk = virtualKey;
      input.ki.wScan = static_cast<WORD>(MapVirtualKeyW(virtualKey, MAPVK_VK_TO_VSC));
      input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
      return input;
    };
    std::vector<INPUT> strokes = {key(VK_CONTROL, false)};
    for (int i = 0; i < 8; ++i) strokes.push_back(key('C', false));
    strokes.push_back(key('C', true));
    strokes.push_back(key(VK_CONTROL, true));
    const auto count = static_cast<UINT>(strokes.size());
    ASSERT_EQ(SendInput(count, strokes.data(), sizeof(INPUT)), count);
    // Enter comes after every repeat, so the dialog has taken them all when it answers.
    dialog.Press({"Enter"});
    EXPECT_EQ(dialog.Harness().WaitForExit(), mrOk);
  }
  const CopyCalls made = CopyCallsSince(log, opened);
  EXPECT_EQ(made.opens, kCopyTries) << "not one copy of five tries\n" << ListCalls(log.Calls());
  EXPECT_EQ(made.beeps, std::vector<UINT64>{MB_OK}) << "not one default beep";
}

// ---------------------------------------------------------------------------------------------
// The message text.

TEST(MessageDialogTest, CrLfStartsASecondLineAndALongMessageWrapsAtHalfTheScreen) {
  struct Shown {
    RECT text;
    RECT client;
  };
  const auto show = [](std::wstring_view message,
                       std::wstring_view screenshot = {}) -> std::optional<Shown> {
    HarnessDialog dialog(Information, kOk, L"OK", message);
    if (dialog.Window() == nullptr || dialog.MessageText() == nullptr) return std::nullopt;
    Shown shown{BoundsInParent(dialog.MessageText()), ClientRect(dialog.Window())};
    if (!screenshot.empty()) SaveScreenshot(dialog.Window(), screenshot);
    dialog.Press({"CloseBox"});
    dialog.Harness().WaitForExit();
    return shown;
  };
  std::wstring longMessage;
  for (int i = 0; i < 12; ++i) longMessage += L"The repair tool adds the missing columns. ";

  const auto oneLine = show(L"一行目です。");
  const auto twoLines = show(L"一行目です。\\r\\n二行目です。");
  const auto wrapped = show(longMessage, L"dialog_wrapped");
  ASSERT_TRUE(oneLine && twoLines && wrapped) << "a dialog did not appear";

  const LONG lineHeight = Height(oneLine->text);
  EXPECT_GE(Height(twoLines->text), 2 * lineHeight - 1) << "CR LF did not start a new line";
  EXPECT_LT(Height(twoLines->text), 3 * lineHeight);

  const int half = GetSystemMetrics(SM_CXSCREEN) / 2;
  EXPECT_LE(Width(wrapped->text), half);
  EXPECT_GT(Width(wrapped->text), half * 3 / 4) << "wrapped narrower than it may";
  EXPECT_GE(Height(wrapped->text), 3 * lineHeight) << "the long message was not wrapped";
  // No wider than the wrapped text, with its margin on the right as wide as what is on its left.
  EXPECT_LE(wrapped->client.right, wrapped->text.right + wrapped->text.left);
}

// ---------------------------------------------------------------------------------------------
// Modality and the pointer.

// The dialog is owned by the main window, which it disables while open and which is enabled and
// active again afterwards. Also while another program is in front, when no window of the
// program's thread is active (--inactive-owner): a dialog owned by anything else would not stay
// in front of the main window.
TEST(MessageDialogTest, IsOwnedByTheMainWindowWhichItDisablesWhileOpen) {
  struct Case {
    const wchar_t* option;
    std::string_view key;
    DWORD result;
  };
  for (const auto& c :
       {Case{L"--owner", "Enter", mrNo}, Case{L"--inactive-owner", "CloseBox", mrCancel}}) {
    SCOPED_TRACE(Narrow(c.option));
    HarnessDialog dialog(Confirmation, kYesNo, L"NO", L"オーナー", c.option);
    ASSERT_NE(dialog.Window(), nullptr) << "no dialog appeared";
    HWND owner = VisibleWindow(dialog.Harness().Id(), L"THarnessOwner");
    ASSERT_NE(owner, nullptr) << "the harness showed no main window";
    EXPECT_EQ(GetWindow(dialog.Window(), GW_OWNER), owner);
    EXPECT_FALSE(IsWindowEnabled(owner));
    EXPECT_TRUE(IsWindowEnabled(dialog.Window()));
    if (c.key == "Enter") {
      ASSERT_TRUE(BringToFront(dialog.Window()));
    }
    dialog.Press({c.key});
    EXPECT_EQ(dialog.Harness().WaitForExit(), c.result);
    EXPECT_EQ(dialog.Harness().Output().substr(0, 20), "owner=enabled active");
  }
}

// The default error box: the program's title, the stock error icon, one OK button; and the same
// rule of ownership: owned by the main window, which it disables.
TEST(MessageDialogTest, TheDefaultErrorBoxIsOwnedByTheMainWindowAndDisablesIt) {
  Process harness(QuoteArgument(TheSettings().harness) +
                      L" 1 4 OK \"'Servername' のデータ型が不正です\" --inactive-owner --error-box",
                  true);
  HWND box = nullptr;
  ASSERT_TRUE(WaitUntil([&] { return (box = VisibleWindow(harness.Id(), L"#32770")) != nullptr; }))
      << "no error box appeared";
  HWND owner = VisibleWindow(harness.Id(), L"THarnessOwner");
  ASSERT_NE(owner, nullptr) << "the harness showed no main window";
  EXPECT_EQ(GetWindow(box, GW_OWNER), owner);
  EXPECT_FALSE(IsWindowEnabled(owner));
  EXPECT_EQ(Text(box), "Dialogharness");
  std::vector<std::string> buttons;
  UINT64 icon = 0;
  for (HWND child : Children(box)) {
    if (HasClass(child, L"Button")) buttons.push_back(Text(child));
    if (HasClass(child, L"Static") && (Style(child) & SS_TYPEMASK) == SS_ICON) icon = IconOf(child);
  }
  EXPECT_EQ(buttons, std::vector<std::string>{"OK"});
  EXPECT_EQ(icon, StockPicturesOf(box).icons[ErrorIcon]) << "not the stock error icon";
  SaveScreenshot(box, L"error_box");
  PostMessageW(box, WM_COMMAND, IDOK, 0);
  EXPECT_EQ(harness.WaitForExit(), 0u);
  EXPECT_EQ(harness.Output().substr(0, 13), "owner=enabled");
}

TEST(MessageDialogTest, ShowsTheArrowAndBringsTheWaitPointerBackAfterwards) {
  HarnessDialog dialog(Confirmation, kYesNo, L"NO", L"ポインター", L"--wait-pointer");
  ASSERT_NE(dialog.Window(), nullptr) << "no dialog appeared";
  ASSERT_TRUE(BringToFront(dialog.Window()));
  const POINT centre = CentreOf(dialog.Window());
  SetCursorPos(centre.x, centre.y);
  const StockPictures stock = StockPicturesOf(dialog.Window());
  EXPECT_TRUE(WaitUntil([&] { return ShownPointer(stock) == Pointer::Arrow; }, 10s))
      << "the pointer over the dialog is not the arrow";
  dialog.Press({"Enter"});
  EXPECT_EQ(dialog.Harness().WaitForExit(), mrNo);
  // The harness reports the pointer shape in force after the dialog has closed.
  EXPECT_EQ(dialog.Harness().Output().substr(0, 12), "pointer=wait");
}

}  // namespace
}  // namespace tavora::ui
