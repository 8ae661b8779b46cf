#pragma once
// What the tests and ui_probe.dll share. Some of what a window shows lives only inside its own
// process: Wine passes no WM_GETFONT between processes, and a cursor or icon handle read from
// outside (GetCursorInfo, STM_GETICON) can be named only by the process that loaded it. So the
// probe is hooked into the thread of the window under test, looks there and hands the answer back
// through shared memory.
//
// The probe also keeps a log of what the program calls, for promises that leave no trace on the
// screen (a beep, the rights a registry key is opened with, OLE set up before the first window).
// A program started with a call log (see CallLog in ui_driver.h) has the probe hooked into its
// first thread before that thread runs: at its first window the probe redirects the program's own
// imports of the functions below to itself, and from then on records each call, and each window
// made or destroyed, in a log that the test reads. It can also make a registry call fail, as a
// registry would that the test cannot make fail under Wine.
#include <windows.h>

namespace tavora::ui {

// Posted to a window of the thread under test: wParam is the control whose font is wanted,
// lParam the process id of the test that waits for the reply.
inline constexpr wchar_t kProbeRequestMessage[] = L"TavoraUiTests.ProbeRequest";
inline constexpr char kProbeHookName[] = "ProbeRequestHook";

enum class Pointer : int { Other, Arrow, Wait };

// The stock icons of the message dialogs, in the order of the reply's handles.
enum StockIcon : int { WarningIcon, ErrorIcon, InformationIcon, QuestionIcon, kStockIcons };

struct ProbeReply {
  BOOL hasFont;  // FALSE when the control uses the system font (WM_GETFONT gave null)
  LOGFONTW font;
  // The process's own handles of the stock pictures (window handles are global, so a handle
  // read from outside compares with these).
  UINT64 arrowCursor;
  UINT64 waitCursor;
  UINT64 icons[kStockIcons];
  // The class of the window asked about, as its own process reads it (GetClassLongPtrW).
  UINT64 classStyle;
  UINT64 classIcon;
  UINT64 classSmallIcon;
  UINT64 classCursor;
  UINT64 classBackground;
  // The stock white brush, and the program's own icon MAINICON at the large icon size, shared
  // (LoadImageW with LR_SHARED gives every caller in the process the same handle).
  UINT64 whiteBrush;
  UINT64 programIcon;
  // What the window answers to WM_GETICON (ICON_SMALL, ICON_BIG, ICON_SMALL2), as the shell asks
  // it for its taskbar button and Alt+Tab. Asked from inside: Wine gives 0 to a process that asks
  // another one.
  UINT64 iconAnswers[3];
};

// Names of the file mapping that carries the reply and of the event that announces it.
inline void ProbeReplyNames(DWORD testProcessId, wchar_t (&mapping)[64], wchar_t (&done)[64]) {
  wsprintfW(mapping, L"Local\\TavoraUiTests.ProbeReply.%lu", testProcessId);
  wsprintfW(done, L"Local\\TavoraUiTests.ProbeDone.%lu", testProcessId);
}

// ---------------------------------------------------------------------------------------------
// The call log.

// The WH_CBT hook that the test sets on the first thread of a program it starts suspended.
inline constexpr char kStartHookName[] = "ProbeStartHook";

enum class Call : int {
  // From the window hook: text the class name as the program's thread made it, args[0] the
  // window, [1] its style, [2] its extended style, [3] its parent or owner, [4] the thread's COM
  // apartment (APTTYPE, -1 for none), [5] 1 when OLE is initialised on the thread, 0 when not,
  // -1 unknown (no apartment, or a window made by COM itself). The last two only for a top-level
  // window.
  WindowCreated,
  WindowDestroyed,  // text the class name, args[0] the window
  // The program's own calls, each recorded as it is made; result is what the call returned.
  MessageBeep,    // args[0] the sound type
  MessageBoxW,    // args[0] the owner, args[1] the type; text the title (recorded before it opens)
  RegOpenKeyExW,  // text the sub key; args[0] the root, [1] the options, [2] the access asked
                  // for, [3] the key opened (0 when none)
  RegQueryValueExW,  // text the value name; args[0] the key, [1] 1 when a buffer was given,
                     // [2] the value's type, [3] its size in bytes
  RegCloseKey,       // args[0] the key
  CoInitialize,
  CoInitializeEx,  // args[0] the concurrency model asked for
  OleInitialize,
  CoUninitialize,
  OleUninitialize,
  // text the class name; args[0] the extended style, [1] the style, [2] the parent or owner;
  // result the window made (0 when none). Recorded after the call.
  CreateWindowExW,
  OpenClipboard,  // args[0] the owner; result 1 when the clipboard was opened, 0 when not
  // The calls whose rules CheckCallRules (ui_driver.h) holds the program to; result what each
  // returned, args[0] the handle it was given unless said otherwise.
  DestroyWindow,
  GetDC,         // args[0] the window; result the device context
  ReleaseDC,     // args[0] the window, [1] the device context
  SelectObject,  // args[0] the device context, [1] the object; result the one selected before
  DeleteObject,
  CreateFontW,          // result the font; text the face name
  CreateFontIndirectW,  // result the font; text the face name
  GlobalAlloc,          // args[0] the flags, [1] the size; result the memory
  GlobalFree,
  GlobalLock,
  GlobalUnlock,
  EmptyClipboard,
  SetClipboardData,  // args[0] the format, [1] the memory
  CloseClipboard,
  ProcessEnd,  // the process is ending (ExitProcess): whatever is still held is left behind
};

struct CallRecord {
  Call call;
  DWORD thread;  // the id of the calling thread
  INT64 result;
  UINT64 args[6];
  wchar_t text[96];        // cut to fit, always ended by a NUL
  volatile LONG complete;  // set last: the record has been written whole
};

// A failure that the probe gives instead of making the call, which it still records.
struct InjectedFailure {
  Call call;  // RegOpenKeyExW, RegQueryValueExW, or CreateWindowExW (returns null, last error set)
  // RegOpenKeyExW: fails only an open with this access (0: whatever access it asks for).
  UINT64 access;
  // RegQueryValueExW: fails only the read of the data (a call with a buffer), when TRUE.
  BOOL withBuffer;
  // Fails only a sub key, value name or class name containing this, in any case ("": all).
  wchar_t match[64];
  LONG error;  // the status returned, such as ERROR_ACCESS_DENIED
};

inline constexpr int kMaxCalls = 8192;
inline constexpr int kMaxInjectedFailures = 8;

struct CallLogShared {
  volatile LONG count;  // records begun; those past kMaxCalls are lost
  volatile LONG failureCount;
  InjectedFailure failures[kMaxInjectedFailures];
  CallRecord records[kMaxCalls];
};

// The file mapping that holds the log of the program with this process id; made by the test
// before the program runs, so that the probe records nothing in a program that no test watches.
inline void CallLogName(DWORD programProcessId, wchar_t (&mapping)[64]) {
  wsprintfW(mapping, L"Local\\TavoraUiTests.CallLog.%lu", programProcessId);
}

}  // namespace tavora::ui
