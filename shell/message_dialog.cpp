/*
 * Shows a modal message dialog laid out by a DialogPlan. The constructor creates the message font,
 * measures with it, plans the layout, and then creates the frame, icon, text and buttons at the
 * planned places. ShowModal disables the program's other visible windows and runs its own message
 * loop until modalResult_ is set. It then gives activation back to the previously active window
 * and hides the form. Keys aimed at the form go through HandleDialogKey, which asks ActionForKey
 * or ActionForCharacter and then presses a button, moves the focus or copies. Clicks and focus
 * changes arrive as WM_COMMAND, and focused_ tracks the button that carries the default-button
 * emphasis.
 */
#include "shell/message_dialog.h"

#include <windows.h>

#include <algorithm>
#include <optional>
#include <vector>

#include "core/dialog_plan.h"
#include "shell/application.h"
#include "shell/clipboard.h"
#include "shell/win32_handles.h"

namespace tavora {

namespace {

constexpr wchar_t kMessageFormClass[] = L"TMessageForm";
constexpr DWORD kFormStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPSIBLINGS;
// The dialog frame also keeps the icon out of the title bar.
constexpr DWORD kFormExStyle = WS_EX_DLGMODALFRAME;

HINSTANCE ProgramInstance() { return GetModuleHandleW(nullptr); }

class TMessageForm;

// Runs for every form, since CreateFormWindow calls it each time.
void RegisterMessageFormClass() {
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = ObjectWindowProc<TMessageForm>;
  windowClass.hInstance = ProgramInstance();
  windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  // A system colour index plus one is how a class names a system-colour brush.
  windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  windowClass.lpszClassName = kMessageFormClass;
  RegisterWindowClass(windowClass);
}

// The font of the platform's message boxes.
UniqueFont CreateMessageFont() {
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof metrics;
  // A failure throws instead of falling back to some other font.
  if (!SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0)) {
    ThrowLastError(u"SystemParametersInfoW");
  }
  HFONT font = CreateFontIndirectW(&metrics.lfMessageFont);
  if (font == nullptr) ThrowLastError(u"CreateFontIndirectW");
  return UniqueFont(font);
}

DialogFontUnits MeasureFontUnits(HDC dc) {
  constexpr wchar_t kAlphabet[] = L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  TEXTMETRICW metrics{};
  GetTextMetricsW(dc, &metrics);
  SIZE alphabet{};
  GetTextExtentPoint32W(dc, kAlphabet, 52, &alphabet);
  // The average width of the 52 letters, halved and rounded: if alphabet.cx is 364, then 364 / 26
  // = 14 and (14 + 1) / 2 = 7; the height is the font's full tmHeight.
  return {(alphabet.cx / 26 + 1) / 2, metrics.tmHeight};
}

PixelSize MeasureMessage(HDC dc, std::u16string_view message, int wrapWidth) {
  // The copy gives DrawTextW the NUL-terminated text that its -1 length needs, which a string_view
  // does not promise.
  const std::u16string text(message);
  RECT bounds{0, 0, wrapWidth, 0};
  // With DT_CALCRECT nothing is drawn: the bottom grows to fit the wrapped lines, and the right
  // edge can shrink when the longest line is narrower than wrapWidth.
  DrawTextW(dc, Wide(text), -1, &bounds, DT_CALCRECT | DT_WORDBREAK | DT_EXPANDTABS | DT_NOPREFIX);
  return {bounds.right - bounds.left, bounds.bottom - bounds.top};
}

int MeasureCaption(HDC dc, std::u16string_view caption) {
  const std::u16string text(caption);
  RECT bounds{};
  // One line with no wrapping, so only the width counts.
  DrawTextW(dc, Wide(text), -1, &bounds, DT_CALCRECT | DT_SINGLELINE);
  return bounds.right - bounds.left;
}

// What the frame and title bar of the dialog add to its client area.
PixelSize FrameExtent() {
  RECT frame{0, 0, 0, 0};
  // Starting from an empty client rectangle, the result is exactly what the frame and caption add.
  AdjustWindowRectEx(&frame, kFormStyle, FALSE, kFormExStyle);
  return {frame.right - frame.left, frame.bottom - frame.top};
}

DialogPlan PlanMessageForm(HFONT font, const std::u16string& message, DialogKind kind,
                           DialogButtons buttons, const std::u16string& focusName) {
  // The DC, with the font selected, must outlive PlanDialog, because the measuring lambdas capture
  // it by reference.
  const ScreenDC dc;
  const SelectedFont selected(dc.Get(), font);
  const DialogMeasures measures{
      MeasureFontUnits(dc.Get()),
      {GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)},
      FrameExtent(),
      [&dc](std::u16string_view text, int wrapWidth) {
        return MeasureMessage(dc.Get(), text, wrapWidth);
      },
      [&dc](std::u16string_view caption) { return MeasureCaption(dc.Get(), caption); }};
  return PlanDialog(message, kind, buttons, focusName, TheProgramTitle(), measures);
}

// None yields null, and the constructor then creates no icon control at all.
HICON StockIcon(DialogIcon icon) {
  switch (icon) {
    case DialogIcon::Warning:
      return LoadIconW(nullptr, IDI_WARNING);
    case DialogIcon::Error:
      return LoadIconW(nullptr, IDI_ERROR);
    case DialogIcon::Information:
      return LoadIconW(nullptr, IDI_INFORMATION);
    case DialogIcon::Question:
      return LoadIconW(nullptr, IDI_QUESTION);
    case DialogIcon::None:
      break;
  }
  return nullptr;
}

// Keys not listed yield nullopt, so HandleDialogKey leaves them to normal translation and
// dispatch.
std::optional<DialogKey> DialogKeyOf(WPARAM virtualKey) {
  switch (virtualKey) {
    case VK_RETURN:
      return DialogKey::Enter;
    case VK_ESCAPE:
      return DialogKey::Escape;
    case VK_TAB:
      return DialogKey::Tab;
    case VK_LEFT:
      return DialogKey::Left;
    case VK_RIGHT:
      return DialogKey::Right;
    case VK_UP:
      return DialogKey::Up;
    case VK_DOWN:
      return DialogKey::Down;
    case 'C':
      return DialogKey::C;
    case VK_INSERT:
      return DialogKey::Insert;
    default:
      return std::nullopt;
  }
}

// The high bit of GetKeyState is set while the key is down.
bool IsKeyDown(int virtualKey) { return (GetKeyState(virtualKey) & 0x8000) != 0; }

KeyModifiers CurrentModifiers() {
  return {IsKeyDown(VK_SHIFT), IsKeyDown(VK_CONTROL), IsKeyDown(VK_MENU)};
}

// Disables the program's other visible top-level windows while a modal dialog is open.
class DisabledWindows {
 public:
  // Collects every top-level window of this thread, but disables only the visible, enabled ones
  // other than the dialog, and remembers exactly those for the destructor.
  explicit DisabledWindows(HWND dialog) {
    std::vector<HWND> all;
    EnumThreadWindows(GetCurrentThreadId(), CollectWindow, reinterpret_cast<LPARAM>(&all));
    for (HWND window : all) {
      if (window != dialog && IsWindowVisible(window) && IsWindowEnabled(window)) {
        disabled_.push_back(window);
        EnableWindow(window, FALSE);
      }
    }
  }
  ~DisabledWindows() {
    for (HWND window : disabled_) {
      // A remembered window may have been destroyed while the dialog ran.
      if (IsWindow(window)) EnableWindow(window, TRUE);
    }
  }
  DisabledWindows(const DisabledWindows&) = delete;
  DisabledWindows& operator=(const DisabledWindows&) = delete;

 private:
  // No exception may cross this callback; FALSE stops the enumeration and keeps the windows
  // collected so far.
  static BOOL CALLBACK CollectWindow(HWND window, LPARAM list) noexcept {
    try {
      reinterpret_cast<std::vector<HWND>*>(list)->push_back(window);
      return TRUE;
    } catch (...) {
      return FALSE;
    }
  }

  std::vector<HWND> disabled_;
};

class TMessageForm {
 public:
  TMessageForm(const std::u16string& message, DialogKind kind, DialogButtons buttons,
               const std::u16string& focusName);
  TMessageForm(const TMessageForm&) = delete;
  TMessageForm& operator=(const TMessageForm&) = delete;

  ModalResult ShowModal();

  LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);
  void Attach(HWND window) { window_.reset(window); }

 private:
  void CreateFormWindow();
  void CreateIcon(HICON icon, const PixelRect& bounds);
  void CreateMessageText(const std::u16string& message, const PixelRect& bounds);
  void CreateButtons();
  void ShowKeyboardCues(const KeyboardCues& cues);
  HWND CreateChild(const wchar_t* className, const wchar_t* text, DWORD style,
                   const PixelRect& bounds, int id);

  void RunModalLoop();
  bool HandleDialogKey(const MSG& message);
  void CarryOut(DialogKeyAction action);
  void Press(DialogButton button);
  void CopyToClipboard() const;
  void MoveFocusTo(DialogButton button);
  void ShowEmphasisOn(DialogButton focused);
  void HandleCommand(int id, int code);
  bool BelongsToForm(HWND window) const;
  HWND ButtonWindow(DialogButton button) const;

  DialogButtons buttons_;
  // mrNone keeps RunModalLoop going; any other value ends it.
  ModalResult modalResult_ = mrNone;
  UniqueFont font_;
  DialogPlan plan_;  // measured in the font
  // Starts at plan_.initialFocus and follows every focus change, from keys and from BN_SETFOCUS.
  DialogButton focused_;
  UniqueWindow window_;  // after the font: the controls go before the font they use
};

// The initializers depend on the declaration order: font_ must exist for the plan, and plan_ for
// focused_.
TMessageForm::TMessageForm(const std::u16string& message, DialogKind kind, DialogButtons buttons,
                           const std::u16string& focusName)
    : buttons_(buttons),
      font_(CreateMessageFont()),
      plan_(PlanMessageForm(font_.get(), message, kind, buttons, focusName)),
      focused_(plan_.initialFocus) {
  CreateFormWindow();
  if (const HICON icon = StockIcon(plan_.icon)) CreateIcon(icon, plan_.iconBounds);
  CreateMessageText(plan_.message, plan_.messageBounds);
  CreateButtons();
  // Comes last, once every control exists, so that the cue state reaches all of them.
  ShowKeyboardCues(plan_.cues);
}

// On the dialog and every control in it, whatever state each was created with.
void TMessageForm::ShowKeyboardCues(const KeyboardCues& cues) {
  const WORD accel = UISF_HIDEACCEL;
  const WORD focus = UISF_HIDEFOCUS;
  // Example: accessKeys true and focusRectangle false give shown = UISF_HIDEACCEL and hidden =
  // UISF_HIDEFOCUS, so underlines are cleared to show and focus rectangles are set to hide.
  const WORD shown =
      static_cast<WORD>((cues.accessKeys ? accel : 0) | (cues.focusRectangle ? focus : 0));
  const WORD hidden = static_cast<WORD>((accel | focus) & ~shown);
  if (shown != 0) SendMessageW(window_.get(), WM_UPDATEUISTATE, MAKEWPARAM(UIS_CLEAR, shown), 0);
  if (hidden != 0) SendMessageW(window_.get(), WM_UPDATEUISTATE, MAKEWPARAM(UIS_SET, hidden), 0);
}

void TMessageForm::CreateFormWindow() {
  RegisterMessageFormClass();
  const PixelRect& frame = plan_.window;
  // WM_NCCREATE hands the window to this object, which owns it from then on.
  CheckedWindow(CreateWindowExW(kFormExStyle, kMessageFormClass, Wide(plan_.title), kFormStyle,
                                frame.left, frame.top, frame.width, frame.height, DialogOwner(),
                                nullptr, ProgramInstance(), this),
                u"CreateWindowExW TMessageForm");
}

HWND TMessageForm::CreateChild(const wchar_t* className, const wchar_t* text, DWORD style,
                               const PixelRect& bounds, int id) {
  HWND child =
      CheckedWindow(CreateWindowExW(0, className, text, WS_CHILD | WS_VISIBLE | style, bounds.left,
                                    bounds.top, bounds.width, bounds.height, window_.get(),
                                    reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                                    ProgramInstance(), nullptr),
                    u"CreateWindowExW");
  SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(font_.get()), FALSE);
  return child;
}

void TMessageForm::CreateIcon(HICON icon, const PixelRect& bounds) {
  // Created without text; the shared system icon is attached afterwards with STM_SETICON.
  HWND image = CreateChild(L"STATIC", nullptr, SS_ICON, bounds, kDialogIconId);
  SendMessageW(image, STM_SETICON, reinterpret_cast<WPARAM>(icon), 0);
}

void TMessageForm::CreateMessageText(const std::u16string& message, const PixelRect& bounds) {
  // SS_LEFT wraps words and expands tabs as the measurement did.
  CreateChild(L"STATIC", Wide(message), SS_LEFT | SS_NOPREFIX, bounds, kDialogMessageId);
}

void TMessageForm::CreateButtons() {
  for (const auto& planned : plan_.buttons) {
    const std::u16string caption(planned.caption);
    // BS_NOTIFY makes the buttons send BN_SETFOCUS, which HandleCommand uses to follow the focus.
    CreateChild(L"BUTTON", Wide(caption), WS_TABSTOP | BS_NOTIFY | BS_PUSHBUTTON, planned.bounds,
                ControlIdOf(planned.button));
  }
  // Before the dialog is shown, so that it never shows the emphasis anywhere else.
  ShowEmphasisOn(focused_);
}

ModalResult TMessageForm::ShowModal() {
  HWND window = window_.get();
  // Activation goes back to the window that was active before, or, when another program was in
  // front, to the owner: the main window, which the user returns to.
  HWND previous = GetActiveWindow();
  // Also covers the case where the dialog itself is already reported as active.
  if (previous == nullptr || previous == window) previous = GetWindow(window, GW_OWNER);
  // Keeps the arrow up for the whole function, including the reactivation and the hiding.
  const ModalPointer arrow;
  {
    // This scope ends before SetActiveWindow, so the windows are enabled again by then.
    const DisabledWindows others(window);
    ShowWindow(window, SW_SHOWNORMAL);
    SetForegroundWindow(window);
    RunModalLoop();
  }
  // The others are enabled again before the dialog goes, so activation returns to them.
  if (previous != nullptr && IsWindow(previous) && IsWindowVisible(previous)) {
    SetActiveWindow(previous);
  }
  ShowWindow(window, SW_HIDE);
  return modalResult_;
}

void TMessageForm::RunModalLoop() {
  MSG message;
  // Ends once a press, WM_CLOSE or a quit request has set modalResult_.
  while (modalResult_ == mrNone) {
    const BOOL got = GetMessageW(&message, nullptr, 0, 0);
    // A result of -1 (an error) also ends the loop as a cancel, but only a real WM_QUIT is posted
    // again.
    if (got <= 0) {
      // A quit request ends the dialog as if its frame were closed; the loop outside still
      // needs to see it.
      if (got == 0) PostQuitMessage(static_cast<int>(message.wParam));
      modalResult_ = mrCancel;
      return;
    }
    // Dialog keys are consumed before TranslateMessage, so they never produce a WM_CHAR of their
    // own.
    if (HandleDialogKey(message)) continue;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

bool TMessageForm::HandleDialogKey(const MSG& message) {
  // Messages for windows outside the form are dispatched as usual.
  if (!BelongsToForm(message.hwnd)) return false;
  switch (message.message) {
    case WM_KEYDOWN: {
      const auto key = DialogKeyOf(message.wParam);
      if (!key) return false;
      // Bit 30: the key was down before, so this is the keyboard's auto-repeat.
      const bool repeated = (message.lParam & (1 << 30)) != 0;
      const auto action = ActionForKey(buttons_, focused_, *key, CurrentModifiers(), repeated);
      if (!action) return false;
      CarryOut(*action);
      return true;
    }
    case WM_CHAR:
    case WM_SYSCHAR: {
      // Alt+letter comes as WM_SYSCHAR; unanswered, it would go on to the system menu and beep.
      const auto action =
          ActionForCharacter(buttons_, static_cast<char16_t>(message.wParam), CurrentModifiers());
      if (!action) return false;
      CarryOut(*action);
      return true;
    }
    default:
      return false;
  }
}

void TMessageForm::CarryOut(DialogKeyAction action) {
  switch (action.kind) {
    case DialogKeyAction::Kind::Press:
      Press(action.button);
      break;
    case DialogKeyAction::Kind::Focus:
      MoveFocusTo(action.button);
      break;
    case DialogKeyAction::Kind::Copy:
      CopyToClipboard();
      break;
    case DialogKeyAction::Kind::Nothing:
      break;
  }
}

// The button's result, once set, ends the modal loop.
void TMessageForm::Press(DialogButton button) { modalResult_ = InfoOf(button).result; }

void TMessageForm::CopyToClipboard() const {
  // CopyOrBeep gets four callbacks: the clipboard write, a pause that keeps answering sent
  // messages, a beep, and a test of whether the dialog already has its result.
  CopyOrBeep({[this] { return PutTextOnClipboard(window_.get(), plan_.copyText); },
              PauseAnsweringSentMessages, [] { MessageBeep(MB_OK); },
              [this] { return modalResult_ != mrNone; }});
}

void TMessageForm::MoveFocusTo(DialogButton button) {
  // focused_ is set before SetFocus, so the BN_SETFOCUS that follows only repeats the same
  // emphasis.
  focused_ = button;
  ShowEmphasisOn(button);
  SetFocus(ButtonWindow(button));
}

void TMessageForm::ShowEmphasisOn(DialogButton focused) {
  for (const auto& planned : plan_.buttons) {
    // BS_DEFPUSHBUTTON draws the default-button border; TRUE asks for a redraw.
    const WPARAM style = planned.button == focused ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON;
    SendMessageW(ButtonWindow(planned.button), BM_SETSTYLE, style, TRUE);
  }
}

void TMessageForm::HandleCommand(int id, int code) {
  const auto button = ButtonOfControlId(id);
  // Ids of controls that are not buttons of this dialog are ignored.
  if (!button || !Has(buttons_, *button)) return;
  if (code == BN_CLICKED) {
    Press(*button);
  } else if (code == BN_SETFOCUS) {
    focused_ = *button;
    ShowEmphasisOn(*button);
  }
}

bool TMessageForm::BelongsToForm(HWND window) const {
  return window == window_.get() || IsChild(window_.get(), window);
}

HWND TMessageForm::ButtonWindow(DialogButton button) const {
  return GetDlgItem(window_.get(), ControlIdOf(button));
}

LRESULT TMessageForm::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  HWND window = window_.get();
  switch (message) {
    case WM_ACTIVATE:
      // Coming back to the dialog puts the focus back on its button, not on the frame.
      if (LOWORD(wParam) != WA_INACTIVE) SetFocus(ButtonWindow(focused_));
      // Returning here keeps DefWindowProcW from moving the focus to the frame itself.
      return 0;
    case WM_COMMAND:
      HandleCommand(LOWORD(wParam), HIWORD(wParam));
      return 0;
    case WM_CLOSE:
      // Not passed on, since DefWindowProcW would destroy the window; the loop sees mrCancel
      // instead.
      modalResult_ = mrCancel;
      return 0;
    case WM_CTLCOLORSTATIC:
      // The static fills its background once; lines drawn transparently then keep the parts
      // of glyphs, such as "_", that reach below their line.
      SetBkMode(reinterpret_cast<HDC>(wParam), TRANSPARENT);
      // The brush gives the static its one background fill, in the dialog's face colour.
      return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(font_.get());
    case WM_NCDESTROY:
      window_.release();  // gone already; nothing left to destroy
      break;
    case WM_SETCURSOR:
      if (ShowAppPointer()) return TRUE;
      break;
    default:
      break;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

ModalResult ShowMessageDialog(const std::u16string& message, DialogKind kind, DialogButtons buttons,
                              const std::u16string& focusName) {
  // The beep sounds before the form is built and shown.
  MessageBeep(MB_OK);
  // The form, together with its font and window, lives only for this call.
  TMessageForm form(message, kind, buttons, focusName);
  return form.ShowModal();
}

}  // namespace tavora
