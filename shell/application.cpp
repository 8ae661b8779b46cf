/*
 * Holds the process-wide state behind every window: the hidden application window, the registered
 * main window and the application-wide pointer shape. DialogOwner prefers the main window while it
 * is registered and still a window, and otherwise falls back to the hidden window. SetAppPointer
 * and ModalPointer change the shared AppPointer and then show the result at once, while windows
 * ask ShowAppPointer on WM_SETCURSOR. OleSession and ComSession undo the initialization only when
 * it succeeded.
 */
#include "shell/application.h"

#include <ole2.h>

namespace tavora {

namespace {

constexpr wchar_t kApplicationClass[] = L"TApplication";

// Set by the constructors below and cleared by their destructors, so a null value means that
// window is not there.
HWND applicationWindow = nullptr;
HWND mainWindow = nullptr;
AppPointer appPointer;

void RegisterApplicationClass(HINSTANCE instance) {
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = DefWindowProcW;
  windowClass.hInstance = instance;
  windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  windowClass.lpszClassName = kApplicationClass;
  RegisterWindowClass(windowClass);
}

// Lets the window under the pointer, if it is one of ours, show its own cursor again.
bool RestoreClassCursorUnderPointer() {
  POINT point;
  if (!GetCursorPos(&point)) return false;
  HWND window = WindowFromPoint(point);
  // Only windows of this thread are asked; for any other window the caller falls back to the
  // arrow.
  if (window == nullptr || GetWindowThreadProcessId(window, nullptr) != GetCurrentThreadId()) {
    return false;
  }
  // The hit-test result goes into WM_SETCURSOR, as a real mouse move would send it, so the window
  // picks the cursor for that part of itself.
  const LRESULT hit = SendMessageW(window, WM_NCHITTEST, 0, MAKELPARAM(point.x, point.y));
  SendMessageW(window, WM_SETCURSOR, reinterpret_cast<WPARAM>(window),
               MAKELPARAM(hit, WM_MOUSEMOVE));
  return true;
}

void ShowPointerNow() {
  if (ShowAppPointer()) return;
  // Order of precedence: the wait pointer, then the own cursor of our window under the pointer,
  // and otherwise the arrow.
  if (!RestoreClassCursorUnderPointer()) SetCursor(LoadCursorW(nullptr, IDC_ARROW));
}

}  // namespace

// SUCCEEDED also counts S_FALSE (already initialized on this thread), which likewise needs its
// matching uninitialize.
OleSession::OleSession() : initialized_(SUCCEEDED(OleInitialize(nullptr))) {}
OleSession::~OleSession() {
  if (initialized_) OleUninitialize();
}

ComSession::ComSession() : initialized_(SUCCEEDED(CoInitialize(nullptr))) {}
ComSession::~ComSession() {
  if (initialized_) CoUninitialize();
}

ApplicationWindow::ApplicationWindow(HINSTANCE instance) {
  RegisterApplicationClass(instance);
  window_.reset(CheckedWindow(CreateWindowExW(WS_EX_TOOLWINDOW, kApplicationClass, L"", WS_POPUP, 0,
                                              0, 0, 0, nullptr, nullptr, instance, nullptr),
                              u"CreateWindowExW TApplication"));
  applicationWindow = window_.get();
}

ApplicationWindow::~ApplicationWindow() { applicationWindow = nullptr; }

MainWindowRegistration::MainWindowRegistration(HWND window) { mainWindow = window; }
MainWindowRegistration::~MainWindowRegistration() { mainWindow = nullptr; }

HWND DialogOwner() {
  return mainWindow != nullptr && IsWindow(mainWindow) ? mainWindow : applicationWindow;
}

AppPointer& TheAppPointer() { return appPointer; }

void SetAppPointer(PointerShape shape) {
  appPointer.Set(shape);
  ShowPointerNow();
}

bool ShowAppPointer() {
  if (appPointer.Shape() != PointerShape::Wait) return false;
  SetCursor(LoadCursorW(nullptr, IDC_WAIT));
  return true;
}

// The state saved by EnterModal goes back through LeaveModal in the destructor, and each side
// shows the shape at once.
ModalPointer::ModalPointer() : saved_(appPointer.EnterModal()) { ShowPointerNow(); }

ModalPointer::~ModalPointer() {
  appPointer.LeaveModal(saved_);
  ShowPointerNow();
}

}  // namespace tavora
