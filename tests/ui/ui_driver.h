#pragma once
// Drives the programs under test from outside, as a user would: starts them on the test desktop,
// finds their windows, reads what they show and sends them real keyboard input.
#include <windows.h>

#include <chrono>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "tests/ui/ui_probe.h"

namespace tavora::ui {

using namespace std::chrono_literals;

// Generous: the first start of a program under Wine can take several seconds.
inline constexpr std::chrono::milliseconds kWindowTimeout = 30s;
inline constexpr std::chrono::milliseconds kExitTimeout = 15s;

class CallLog;

struct Settings {
  std::wstring program;      // TavoraRepair.exe
  std::wstring harness;      // DialogHarness.exe
  std::wstring screenshots;  // folder for the screenshots
  std::wstring desktop;      // desktop on which the programs run; empty: the process's own
  // When set, every start of the program or the harness is watched by a call log, which this is
  // given once the program has ended or been terminated (with the program's file name).
  std::function<void(const std::string& program, const CallLog& log)> checkCalls;
};
Settings& TheSettings();

// A path as a Windows program sees it: under Wine, the Unix path /x/y is Z:\x\y.
std::wstring WindowsPath(std::string_view path);
// One argument of a command line, quoted so that CommandLineToArgvW gives it back unchanged.
std::wstring QuoteArgument(std::wstring_view argument);

struct HandleCloser {
  void operator()(HANDLE handle) const noexcept { CloseHandle(handle); }
};
using UniqueHandle = std::unique_ptr<std::remove_pointer_t<HANDLE>, HandleCloser>;

// What a program calls, recorded by ui_probe.dll from its first window to its end (see
// ui_probe.h); given to a Process, which starts the program with the probe hooked in. The log
// stays readable after the program has ended. Declare it before the Process.
class CallLog {
 public:
  CallLog();
  ~CallLog();
  CallLog(const CallLog&) = delete;
  CallLog& operator=(const CallLog&) = delete;

  // The calls recorded so far, in the order they were made.
  std::vector<CallRecord> Calls() const;
  // More calls were made than the log holds.
  bool Full() const;
  // From now on the probe fails the calls that these describe instead of making them (replacing
  // what was injected before); an empty list lets every call through again.
  void Inject(const std::vector<InjectedFailure>& failures);

  // For Process: prepares the log of the started, still suspended program and hooks the probe
  // into its first thread.
  void Attach(DWORD processId, DWORD threadId);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// A failure for CallLog::Inject: the call (RegOpenKeyExW, RegQueryValueExW or CreateWindowExW) on
// a key, value or window class whose name contains `match` fails with `error`. For RegOpenKeyExW,
// only with the access `access` (0: any); for RegQueryValueExW, only the read of the data when
// `dataOnly`.
InjectedFailure Failing(Call call, std::wstring_view match, LONG error, UINT64 access = 0,
                        bool dataOnly = false);

// A record's text and arguments, for readable checks.
std::string TextOf(const CallRecord& record);
// One line per record, for the trace of a failed check.
std::string ListCalls(const std::vector<CallRecord>& calls);
// The index of the first record after `from` of the call (and, unless empty, with the text), or
// -1 when there is none.
int FindCall(const std::vector<CallRecord>& calls, Call call, std::wstring_view text = {},
             int from = -1);
int CountCalls(const std::vector<CallRecord>& calls, Call call);

// A started program. Starting it parks the mouse pointer first (see ParkPointer). If it is still
// running when the object goes, it is terminated, so that a failed test leaves nothing behind.
// The program under test and the harness are watched by a call log of their own when no log is
// given and Settings::checkCalls is set (not the shipped 32-bit program, which a 64-bit probe
// cannot enter); the rules they break are reported once they have ended, or are terminated.
class Process {
 public:
  // With a call log, the program runs with ui_probe.dll recording its calls from the start.
  Process(const std::wstring& commandLine, bool captureOutput, CallLog* log = nullptr);
  ~Process();
  Process(Process&&) noexcept = default;
  Process& operator=(Process&&) noexcept = default;

  DWORD Id() const { return id_; }
  bool Running() const;
  // The exit code, if the process ends within the timeout.
  std::optional<DWORD> WaitForExit(std::chrono::milliseconds timeout = kExitTimeout);
  // What the process wrote to its standard output; call after it has ended.
  std::string Output();

 private:
  void CheckCalls();

  UniqueHandle process_;
  UniqueHandle output_;
  DWORD id_ = 0;
  std::unique_ptr<CallLog> ownLog_;
  CallLog* log_ = nullptr;
  std::wstring name_;  // the program's file name, for the report
  bool checked_ = false;
};

// A desktop of its own with Wine's shell on it, for the scope of the object: a taskbar along its
// bottom edge, so that the work area is smaller than the screen, with a button for each window
// that the taskbar shows. The calling thread, and the programs started meanwhile, run on it; the
// desktop before comes back afterwards. The thread may hold no window and no hook when the object
// is made, nor when it goes: destroy every CallLog and window made meanwhile first.
class ShellDesktop {
 public:
  ShellDesktop();
  ~ShellDesktop();
  ShellDesktop(const ShellDesktop&) = delete;
  ShellDesktop& operator=(const ShellDesktop&) = delete;

  // False when the desktop or its taskbar could not be made, or the work area stayed the screen.
  bool Ready() const { return taskbar_ != nullptr; }
  RECT WorkArea() const;
  // The windows that have a visible button on the taskbar.
  std::vector<HWND> TaskbarWindows() const;

 private:
  struct DesktopCloser {
    void operator()(HDESK desktop) const noexcept { CloseDesktop(desktop); }
  };
  std::wstring name_;
  std::wstring previousName_;
  HDESK previous_ = nullptr;
  std::unique_ptr<std::remove_pointer_t<HDESK>, DesktopCloser> desktop_;
  std::optional<Process> explorer_;
  HWND taskbar_ = nullptr;
};

// Polls until the condition holds; false if the timeout passes first.
bool WaitUntil(const std::function<bool()>& condition,
               std::chrono::milliseconds timeout = kWindowTimeout);

// Top-level windows of the process, hidden ones too.
std::vector<HWND> TopLevelWindows(DWORD processId);
// The visible top-level window of the process with this class, or null.
HWND VisibleWindow(DWORD processId, std::wstring_view className);
// Direct children, in Z order.
std::vector<HWND> Children(HWND parent);

std::wstring ClassName(HWND window);
// The window's text in UTF-8, so that failures print it readably.
std::string Text(HWND window);
bool HasClass(HWND window, std::wstring_view className);  // ignoring case, as Windows does
DWORD Style(HWND window);
DWORD ExStyle(HWND window);
RECT ClientRect(HWND window);
// The window's rectangle in the client coordinates of its parent.
RECT BoundsInParent(HWND child);
inline LONG Width(const RECT& r) { return r.right - r.left; }
inline LONG Height(const RECT& r) { return r.bottom - r.top; }

// The window that has the keyboard focus in the thread of this window.
HWND FocusOf(HWND window);
// The active window of the thread that the window belongs to.
HWND ActiveWindowOf(HWND window);
// The font that a control of another process uses; nullopt for the system font.
std::optional<LOGFONTW> FontOf(HWND control);
// The stock pictures as the process of the window knows them (asked inside that process).
struct StockPictures {
  UINT64 arrowCursor = 0;
  UINT64 waitCursor = 0;
  UINT64 icons[kStockIcons] = {};
  UINT64 whiteBrush = 0;
  UINT64 programIcon = 0;  // the program's MAINICON at the large size, shared
};
// What the window answers to WM_GETICON with ICON_SMALL, ICON_BIG or ICON_SMALL2, asked inside
// its own process.
UINT64 IconAnswerOf(HWND window, WPARAM which);
StockPictures StockPicturesOf(HWND window);
// The window's class as its own process reads it (GetClassLongPtrW).
struct ClassFacts {
  UINT64 style = 0;
  UINT64 icon = 0;
  UINT64 smallIcon = 0;
  UINT64 cursor = 0;
  UINT64 background = 0;
  friend bool operator==(const ClassFacts&, const ClassFacts&) = default;
};
ClassFacts ClassOf(HWND window);
std::string Describe(const ClassFacts& facts);
// The pointer shown on the screen (GetCursorInfo), named by the process that set it.
Pointer ShownPointer(const StockPictures& stock);
// The icon that an icon control holds (STM_GETICON).
UINT64 IconOf(HWND iconControl);

// Makes the window the foreground window; false if it does not become one.
bool BringToFront(HWND window);
// Sends real keystrokes to the foreground window, one after the other. A key is written as
// "Enter", "Esc", "Space", "Tab", "F4", "Insert", "Left", "Right", "Up", "Down" or a letter,
// optionally after "Ctrl+", "Alt+", "Shift+"; an upper-case letter is typed with Shift.
void Type(std::initializer_list<std::string_view> keys);
void Type(const std::vector<std::string_view>& keys);

// Puts the mouse pointer in the top left corner of the screen, where no window under test opens.
// Wine tells a window that opens under the pointer where the pointer is, and that news can arrive
// after a later move of the pointer and undo it, so that a click lands where the pointer was.
void ParkPointer();
// Moves the mouse to the screen point and clicks the left button there.
void Click(POINT screenPoint);
// Presses the left button on the button, slides to a screen point beside it and releases it there.
void PressAndSlide(HWND button, POINT release);
// The centre of the window on the screen.
POINT CentreOf(HWND window);

// The colour of a screen pixel as shown.
COLORREF ScreenPixel(POINT point);
// Saves the window as it is shown, frame included, to <screenshots>/<name>.bmp.
void SaveScreenshot(HWND window, std::wstring_view name);

// The clipboard's Unicode text, read as another program reads it; nullopt while the clipboard is
// held open by someone else, or holds no text.
std::optional<std::wstring> ClipboardText();
// Waits until the clipboard holds text, without opening it meanwhile (which would keep the
// program under test from writing it), then reads it; nullopt if no text comes in time.
std::optional<std::wstring> WaitForClipboardText(std::chrono::milliseconds timeout = 10s);
// Empties the clipboard; false if it could not be opened.
bool ClearClipboard();
// The clipboard held open for one scope, as another program can hold it.
class HeldClipboard {
 public:
  HeldClipboard();
  ~HeldClipboard();
  HeldClipboard(const HeldClipboard&) = delete;
  HeldClipboard& operator=(const HeldClipboard&) = delete;
  bool Held() const { return held_; }

 private:
  bool held_;
};

std::string Narrow(std::wstring_view text);  // to UTF-8
std::wstring Widen(std::string_view text);   // from UTF-8

// Names the cases of a parameterised test after the name field of their parameter.
struct CaseName {
  template <class ParamInfo>
  std::string operator()(const ParamInfo& info) const {
    return info.param.name;
  }
};

}  // namespace tavora::ui
