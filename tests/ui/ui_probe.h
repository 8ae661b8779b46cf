#pragma once
// What the tests and ui_probe.dll share. Some of what a window shows lives only inside its own
// process: Wine passes no WM_GETFONT between processes, and a cursor or icon handle read from
// outside (GetCursorInfo, STM_GETICON) can be named only by the process that loaded it. So the
// probe is hooked into the thread of the window under test, looks there and hands the answer back
// through shared memory.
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
};

// Names of the file mapping that carries the reply and of the event that announces it.
inline void ProbeReplyNames(DWORD testProcessId, wchar_t (&mapping)[64], wchar_t (&done)[64]) {
  wsprintfW(mapping, L"Local\\TavoraUiTests.ProbeReply.%lu", testProcessId);
  wsprintfW(done, L"Local\\TavoraUiTests.ProbeDone.%lu", testProcessId);
}

}  // namespace tavora::ui

namespace tavora::ui {

// Calls that the program under test makes, counted inside it from the moment the test asks: the
// probe redirects the program's own imports of these functions to counters in shared memory, which
// the test reads at any time, also while the program's thread is busy and answers no request.
// Posted to a window of the thread under test: wParam is the test's number for the counters,
// lParam the process id of the test.
inline constexpr wchar_t kRecordCallsMessage[] = L"TavoraUiTests.RecordCalls";
inline constexpr char kRecordCallsHookName[] = "RecordCallsHook";

struct RecordedCalls {
  LONG openClipboard;        // OpenClipboard calls
  LONG openClipboardFailed;  // of them, those that did not open it
  LONG messageBeep;          // MessageBeep calls
  UINT lastBeepType;         // what the last one asked for (MB_OK: the default beep)
};

// Names of the file mapping that holds the counters and of the event that announces that they
// count.
inline void RecordedCallsNames(DWORD testProcessId, UINT number, wchar_t (&mapping)[80],
                               wchar_t (&ready)[80]) {
  wsprintfW(mapping, L"Local\\TavoraUiTests.RecordedCalls.%lu.%u", testProcessId, number);
  wsprintfW(ready, L"Local\\TavoraUiTests.RecordingCalls.%lu.%u", testProcessId, number);
}

}  // namespace tavora::ui
