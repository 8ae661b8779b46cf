/*
 * Drives a running Windows program from outside for the UI tests: it starts the program as a
 * Process, finds its windows, reads their text and styles, types and clicks through SendInput, and
 * saves screenshots. TheSettings holds the state the parts share: the program and harness paths,
 * the desktop that new processes start on, the call check and the screenshot folder. When calls
 * are logged, a Process starts the program suspended, CallLog::Attach maps a shared block named
 * from its process id and hooks ui_probe.dll into its first thread, and only then does that thread
 * run. Inject and Calls then write failures into that block and read records out of it, while
 * Probe reaches the same DLL through a message hook to read what only a window's own thread can
 * see.
 */
#include "tests/ui/ui_driver.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cwchar>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "tests/ui/ui_probe.h"

namespace tavora::ui {

namespace {

// Reads GetLastError when it throws, so it must be called straight after the failing call, before
// any other Win32 call can overwrite the error.
[[noreturn]] void Fail(const std::string& what) {
  throw std::runtime_error(what + " failed, error " + std::to_string(GetLastError()));
}

std::wstring DirectoryOfThisProgram() {
  std::wstring path(MAX_PATH, L'\0');
  const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
  path.resize(length);
  return path.substr(0, path.find_last_of(L"\\/") + 1);
}

// EnumWindows callback: the LPARAM carries the vector to fill, and returning TRUE keeps the
// enumeration going through every top-level window.
BOOL CALLBACK CollectWindow(HWND window, LPARAM list) noexcept {
  reinterpret_cast<std::vector<HWND>*>(list)->push_back(window);
  return TRUE;
}

// Deleters that let unique_ptr own hooks, mapped views, GDI objects and memory DCs, so each one is
// released exactly once on every path, throws included.
struct HookRemover {
  void operator()(HHOOK hook) const noexcept { UnhookWindowsHookEx(hook); }
};
using UniqueHook = std::unique_ptr<std::remove_pointer_t<HHOOK>, HookRemover>;

struct ViewUnmapper {
  void operator()(void* view) const noexcept { UnmapViewOfFile(view); }
};
using UniqueView = std::unique_ptr<void, ViewUnmapper>;

struct GdiDeleter {
  void operator()(HGDIOBJ object) const noexcept { DeleteObject(object); }
};
struct DcDeleter {
  void operator()(HDC dc) const noexcept { DeleteDC(dc); }
};

// Owns the screen's DC for one scope: the constructor throws if GetDC fails, and copying is
// deleted so ReleaseDC runs only once.
class ScreenDc {
 public:
  ScreenDc() : dc_(GetDC(nullptr)) {
    if (dc_ == nullptr) Fail("GetDC");
  }
  ~ScreenDc() { ReleaseDC(nullptr, dc_); }
  ScreenDc(const ScreenDc&) = delete;
  ScreenDc& operator=(const ScreenDc&) = delete;
  HDC Get() const { return dc_; }

 private:
  HDC dc_;
};

// One keystroke: the virtual key, plus the modifiers that are held down, in this order, around it.
struct KeyStroke {
  WORD key = 0;
  std::vector<WORD> modifiers;
};

// Parses names such as "Ctrl+Shift+Tab" or "a". Modifier prefixes are stripped in any order, then
// the rest must be a listed name (case-sensitive) or one letter. "Ctrl+a" gives [VK_CONTROL] with
// key 'A'; "A" gives [VK_SHIFT] with key 'A'.
KeyStroke ParseKey(std::string_view text) {
  static constexpr std::pair<std::string_view, WORD> kModifiers[] = {
      {"Ctrl+", VK_CONTROL}, {"Alt+", VK_MENU}, {"Shift+", VK_SHIFT}};
  static constexpr std::pair<std::string_view, WORD> kKeys[] = {
      {"Enter", VK_RETURN}, {"Esc", VK_ESCAPE},    {"Space", VK_SPACE}, {"Tab", VK_TAB},
      {"F4", VK_F4},        {"Insert", VK_INSERT}, {"Left", VK_LEFT},   {"Right", VK_RIGHT},
      {"Up", VK_UP},        {"Down", VK_DOWN}};
  // Kept whole because text loses its prefixes below, and the error message must show what the
  // caller wrote.
  const std::string whole(text);
  KeyStroke stroke;
  // Repeats until a whole pass strips nothing, so "Shift+Ctrl+x" is read even though Ctrl+ is
  // checked before Shift+ in each pass.
  for (bool more = true; more;) {
    more = false;
    for (const auto& [prefix, modifier] : kModifiers) {
      if (text.starts_with(prefix)) {
        stroke.modifiers.push_back(modifier);
        text.remove_prefix(prefix.size());
        more = true;
      }
    }
  }
  for (const auto& [name, key] : kKeys) {
    if (text == name) stroke.key = key;
  }
  if (text.size() == 1 && std::isalpha(static_cast<unsigned char>(text[0]))) {
    // Virtual keys are the upper-case letters; Shift makes the letter typed upper-case.
    if (std::isupper(static_cast<unsigned char>(text[0]))) stroke.modifiers.push_back(VK_SHIFT);
    stroke.key = static_cast<WORD>(std::toupper(static_cast<unsigned char>(text[0])));
  }
  // None of the listed virtual keys is 0, so a key still at 0 means the name matched nothing.
  if (stroke.key == 0) throw std::invalid_argument("unknown key " + whole);
  return stroke;
}

// Sends both the virtual key and its scan code from MapVirtualKeyW, so the input carries both
// forms of the key.
INPUT KeyInput(WORD key, bool up) {
  INPUT input{};
  input.type = INPUT_KEYBOARD;
  input.ki.wVk = key;
  input.ki.wScan = static_cast<WORD>(MapVirtualKeyW(key, MAPVK_VK_TO_VSC));
  input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
  // Insert and the arrows of the navigation block, not the keypad's 0, 4, 6, 8 and 2.
  if (key == VK_INSERT || (key >= VK_LEFT && key <= VK_DOWN)) {
    input.ki.dwFlags |= KEYEVENTF_EXTENDEDKEY;
  }
  return input;
}

}  // namespace

// The one Settings instance, made on first use; ShellDesktop changes its desktop, and every
// Process started after that change reads the new value.
Settings& TheSettings() {
  static Settings settings;
  return settings;
}

// Converts in two passes: the first call only measures the UTF-16 length, the second fills a
// string of that size. An empty input gives length 0 and an empty string.
std::wstring Widen(std::string_view text) {
  const int length =
      MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), length);
  return wide;
}

// A path that starts with '/' is rewritten under drive Z: with backslashes, so "/opt/app/run.exe"
// becomes "Z:\opt\app\run.exe"; any other path only changes encoding.
std::wstring WindowsPath(std::string_view path) {
  std::wstring wide = Widen(path);
  if (!wide.empty() && wide.front() == L'/') {
    std::replace(wide.begin(), wide.end(), L'/', L'\\');
    wide.insert(0, L"Z:");
  }
  return wide;
}

std::wstring QuoteArgument(std::wstring_view argument) {
  std::wstring quoted = L"\"";
  std::size_t backslashes = 0;
  for (const wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    // Backslashes count only in front of a quote, where each one is doubled.
    quoted.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
    backslashes = 0;
    quoted += c;
  }
  // Backslashes at the end stand in front of the closing quote, so they are doubled too.
  quoted.append(2 * backslashes, L'\\');
  quoted += L'"';
  return quoted;
}

// The inverse of Widen, with the same two-pass measure and fill.
std::string Narrow(std::wstring_view text) {
  const int length = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                         nullptr, 0, nullptr, nullptr);
  std::string narrow(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), narrow.data(), length,
                      nullptr, nullptr);
  return narrow;
}

namespace {

// Whether the program file is built for the machine that this driver is built for.
bool ForThisMachine(const std::wstring& path) {
  // Reads the DOS header, then skips e_lfanew plus the 4-byte PE signature to reach
  // IMAGE_FILE_HEADER. A file that cannot be read, or lacks the MZ signature, counts as not for
  // this machine.
  std::ifstream file(std::filesystem::path(path), std::ios::binary);
  IMAGE_DOS_HEADER dos{};
  if (!file.read(reinterpret_cast<char*>(&dos), sizeof dos) || dos.e_magic != IMAGE_DOS_SIGNATURE) {
    return false;
  }
  IMAGE_FILE_HEADER header{};
  file.seekg(dos.e_lfanew + static_cast<LONG>(sizeof(DWORD)));
  if (!file.read(reinterpret_cast<char*>(&header), sizeof header)) return false;
#ifdef _WIN64
  return header.Machine == IMAGE_FILE_MACHINE_AMD64;
#else
  return header.Machine == IMAGE_FILE_MACHINE_I386;
#endif
}

// Whether the command line starts the program under test or the harness, and the probe can enter
// it.
bool WatchedProgram(const std::wstring& commandLine) {
  // All of these must hold: a call check is set, ui_probe.dll sits beside this driver, the line
  // starts with the quoted program or harness path, and that file has the driver's own bitness,
  // because a hook DLL can only be loaded into a process of the same bitness.
  const Settings& settings = TheSettings();
  if (!settings.checkCalls) return false;
  if (GetFileAttributesW((DirectoryOfThisProgram() + L"ui_probe.dll").c_str()) ==
      INVALID_FILE_ATTRIBUTES) {
    return false;
  }
  for (const std::wstring& program : {settings.program, settings.harness}) {
    if (!program.empty() && commandLine.starts_with(QuoteArgument(program)) &&
        ForThisMachine(program)) {
      return true;
    }
  }
  return false;
}

std::wstring FileNameOf(const std::wstring& commandLine) {
  // Expects the line to start with a path quoted as QuoteArgument makes it.
  // "\"C:\t\TavoraRepair.exe\" /x" is cut at the second quote, then after the last separator,
  // which gives TavoraRepair.exe.
  const std::wstring first = commandLine.substr(0, commandLine.find(L'"', 1));
  return first.substr(first.find_last_of(L"\\/\"") + 1);
}

}  // namespace

Process::Process(const std::wstring& commandLine, bool captureOutput, CallLog* log) {
  // A caller's own log wins; without one, a log is made only for a program the probe can enter.
  if (log == nullptr) {
    if (WatchedProgram(commandLine)) {
      ownLog_ = std::make_unique<CallLog>();
      log = ownLog_.get();
    }
  }
  name_ = FileNameOf(commandLine);
  // Without a call check nothing reads the log at the end, but a given log still has the program
  // started suspended and attached below.
  log_ = TheSettings().checkCalls ? log : nullptr;
  ParkPointer();
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  std::wstring desktop = TheSettings().desktop;
  // CreateProcessW takes a non-const desktop name, hence the local copy.
  if (!desktop.empty()) startup.lpDesktop = desktop.data();
  UniqueHandle outputWrite;
  if (captureOutput) {
    SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
    HANDLE read = nullptr;
    HANDLE write = nullptr;
    if (!CreatePipe(&read, &write, &inheritable, 0)) Fail("CreatePipe");
    output_.reset(read);
    outputWrite.reset(write);
    // Only the write end is inherited. The child therefore holds the sole other write handle once
    // outputWrite closes at the end of this constructor, and Output's reads end when the child
    // exits.
    SetHandleInformation(read, HANDLE_FLAG_INHERIT, 0);
    startup.dwFlags |= STARTF_USESTDHANDLES;
    startup.hStdOutput = write;
    startup.hStdError = write;
  }
  PROCESS_INFORMATION info{};
  const auto start = [&] {
    // CreateProcessW may write into the command line it is given, so each attempt gets a fresh
    // copy.
    std::wstring mutableLine = commandLine;
    // With a call log, the probe is hooked into the first thread before that thread runs.
    return CreateProcessW(nullptr, mutableLine.data(), nullptr, nullptr,
                          captureOutput ? TRUE : FALSE, log != nullptr ? CREATE_SUSPENDED : 0,
                          nullptr, nullptr, &startup, &info);
  };
  // Now and then (about once in a thousand starts) Wine fails to make the process at all, with
  // ERROR_INTERNAL_ERROR, before any of the program has run; so one more attempt hides nothing.
  BOOL started = start();
  if (!started && GetLastError() == ERROR_INTERNAL_ERROR) {
    std::this_thread::sleep_for(500ms);
    started = start();
  }
  if (!started) Fail("CreateProcessW " + Narrow(commandLine));
  process_.reset(info.hProcess);
  // The thread handle is needed only until the thread is resumed; it closes when the constructor
  // returns.
  const UniqueHandle thread(info.hThread);
  id_ = info.dwProcessId;
  // The order matters: the log's mapping and hook must exist before the first thread runs any of
  // the program's code.
  if (log != nullptr) {
    log->Attach(info.dwProcessId, info.dwThreadId);
    if (ResumeThread(info.hThread) == static_cast<DWORD>(-1)) Fail("ResumeThread");
  }
}

// A program still running is killed with code 255 and given up to 5 s to go, so its call log is
// complete before it is checked.
Process::~Process() {
  if (!process_) return;  // moved from
  if (Running()) {
    TerminateProcess(process_.get(), 255);
    WaitForSingleObject(process_.get(), 5000);
  }
  CheckCalls();
}

// Runs the check at most once, whichever of WaitForExit and the destructor gets here first.
void Process::CheckCalls() {
  if (checked_ || log_ == nullptr) return;
  checked_ = true;
  TheSettings().checkCalls(Narrow(name_), *log_);
}

// A zero timeout only samples the process state; it never blocks.
bool Process::Running() const { return WaitForSingleObject(process_.get(), 0) == WAIT_TIMEOUT; }

// Gives nullopt if the wait ends without the process exiting, so an EXPECT_EQ against 0u fails on
// a timeout. The calls are checked only once the process has exited.
std::optional<DWORD> Process::WaitForExit(std::chrono::milliseconds timeout) {
  if (WaitForSingleObject(process_.get(), static_cast<DWORD>(timeout.count())) != WAIT_OBJECT_0) {
    return std::nullopt;
  }
  DWORD code = 0;
  if (!GetExitCodeProcess(process_.get(), &code)) Fail("GetExitCodeProcess");
  CheckCalls();
  return code;
}

// Reads until ReadFile fails or returns 0 bytes, which happens once every write end is closed. It
// therefore blocks until the child exits, and without captured output it returns empty.
std::string Process::Output() {
  std::string text;
  if (!output_) return text;
  char buffer[4096];
  DWORD read = 0;
  while (ReadFile(output_.get(), buffer, sizeof buffer, &read, nullptr) && read > 0) {
    text.append(buffer, read);
  }
  return text;
}

namespace {

// Under HKEY_CURRENT_USER; each named desktop has a subkey here, which Wine's explorer reads.
constexpr wchar_t kWineDesktopsKey[] = L"Software\\Wine\\Explorer\\Desktops";

}  // namespace

// The name carries this process id, so concurrent runs get separate desktops. If the registry
// write fails, nothing else is set up and the destructor only removes what might exist.
ShellDesktop::ShellDesktop() {
  wchar_t name[64];
  wsprintfW(name, L"TavoraUiTests.Shell.%lu", GetCurrentProcessId());
  name_ = name;
  // Wine's explorer puts its shell on a desktop whose key says so.
  const std::wstring key = std::wstring(kWineDesktopsKey) + L"\\" + name_;
  const DWORD enable = 1;
  if (RegSetKeyValueW(HKEY_CURRENT_USER, key.c_str(), L"EnableShell", REG_DWORD, &enable,
                      sizeof enable) != ERROR_SUCCESS) {
    return;
  }
  wchar_t command[128];
  wsprintfW(command, L"explorer.exe /desktop=%s,%dx%d", name, GetSystemMetrics(SM_CXSCREEN),
            GetSystemMetrics(SM_CYSCREEN));
  explorer_.emplace(command, false);
  // Explorer makes the desktop asynchronously, so opening it is retried until it succeeds or
  // WaitUntil gives up.
  WaitUntil([this] {
    desktop_.reset(OpenDesktopW(name_.c_str(), 0, FALSE, GENERIC_ALL));
    return desktop_ != nullptr;
  });
  previous_ = GetThreadDesktop(GetCurrentThreadId());
  // previous_ stays set only when the switch succeeded; the destructor uses it to decide whether
  // to switch back.
  if (!desktop_ || !SetThreadDesktop(desktop_.get())) {
    previous_ = nullptr;
    return;
  }
  previousName_ = TheSettings().desktop;
  // From here on every Process starts on this desktop, because the constructor passes
  // Settings::desktop in STARTUPINFOW.
  TheSettings().desktop = name_;
  // Ready once the taskbar has taken its strip off the work area.
  const bool shrunk = WaitUntil([this] {
    taskbar_ = FindWindowW(L"Shell_TrayWnd", nullptr);
    return taskbar_ != nullptr && Height(WorkArea()) < GetSystemMetrics(SM_CYSCREEN);
  });
  // A taskbar that never shrank the work area is dropped, so WorkArea falls back to the whole
  // screen.
  if (!shrunk) taskbar_ = nullptr;
}

// Restores the thread's desktop and the Settings name before explorer is killed through its
// Process, then removes the registry value and its key.
ShellDesktop::~ShellDesktop() {
  if (previous_ != nullptr) {
    SetThreadDesktop(previous_);
    TheSettings().desktop = previousName_;
  }
  desktop_.reset();
  explorer_.reset();
  RegDeleteKeyValueW(HKEY_CURRENT_USER, (std::wstring(kWineDesktopsKey) + L"\\" + name_).c_str(),
                     L"EnableShell");
  RegDeleteKeyW(HKEY_CURRENT_USER, (std::wstring(kWineDesktopsKey) + L"\\" + name_).c_str());
}

RECT ShellDesktop::WorkArea() const {
  // The screen less the taskbar's strip along its bottom edge. Not SPI_GETWORKAREA: Wine answers
  // it (and GetMonitorInfo), in each process, with what it was when that process first asked.
  RECT work{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  RECT bar{};
  if (taskbar_ != nullptr && IsWindowVisible(taskbar_) && GetWindowRect(taskbar_, &bar) &&
      bar.top > work.top && bar.top < work.bottom) {
    work.bottom = bar.top;
  }
  return work;
}

std::vector<HWND> ShellDesktop::TaskbarWindows() const {
  // Wine's taskbar is a row of buttons, each with the window it stands for as its control id.
  std::vector<HWND> windows;
  for (HWND button : Children(taskbar_)) {
    // GetDlgCtrlID returns an int; going through INT_PTR sign-extends it back to a pointer-sized
    // handle.
    const auto window = reinterpret_cast<HWND>(static_cast<INT_PTR>(GetDlgCtrlID(button)));
    if (window != nullptr && IsWindowVisible(button)) windows.push_back(window);
  }
  return windows;
}

// Always checks the condition at least once and then polls every 50 ms. It returns true on the
// first success, and false on the first failed check after the deadline.
bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(50ms);
  }
  return true;
}

// EnumWindows lists every top-level window of the calling thread's desktop in z-order; only those
// owned by the process are kept.
std::vector<HWND> TopLevelWindows(DWORD processId) {
  std::vector<HWND> all;
  EnumWindows(CollectWindow, reinterpret_cast<LPARAM>(&all));
  std::erase_if(all, [processId](HWND window) {
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    return owner != processId;
  });
  return all;
}

// The first match in z-order, so of several visible windows of one class, the topmost is returned;
// class names compare case-insensitively.
HWND VisibleWindow(DWORD processId, std::wstring_view className) {
  for (HWND window : TopLevelWindows(processId)) {
    if (IsWindowVisible(window) && HasClass(window, className)) return window;
  }
  return nullptr;
}

// Direct children only, in z-order; grandchildren are not listed.
std::vector<HWND> Children(HWND parent) {
  std::vector<HWND> children;
  for (HWND child = GetWindow(parent, GW_CHILD); child != nullptr;
       child = GetWindow(child, GW_HWNDNEXT)) {
    children.push_back(child);
  }
  return children;
}

// 256 characters is the longest a window class name can be; on failure the name stays empty.
std::wstring ClassName(HWND window) {
  wchar_t name[256] = {};
  GetClassNameW(window, name, 256);
  return name;
}

std::string Text(HWND window) {
  // WM_GETTEXT reaches into the other process; GetWindowTextW would not ask its controls.
  const auto length = static_cast<std::size_t>(SendMessageW(window, WM_GETTEXTLENGTH, 0, 0));
  // One extra character for the terminator, which WM_GETTEXT counts in its buffer size.
  std::wstring text(length + 1, L'\0');
  const auto copied = static_cast<std::size_t>(
      SendMessageW(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data())));
  // The text may change between the two messages. Taking the smaller count keeps the string within
  // what was both measured and copied; with 5 measured and 8 now present, 5 are copied and kept.
  text.resize(std::min(copied, length));
  return Narrow(text);
}

// Ordinal and case-insensitive, so "button" matches a window of class "Button".
bool HasClass(HWND window, std::wstring_view className) {
  const std::wstring name = ClassName(window);
  return CompareStringOrdinal(name.data(), static_cast<int>(name.size()), className.data(),
                              static_cast<int>(className.size()), TRUE) == CSTR_EQUAL;
}

DWORD Style(HWND window) { return static_cast<DWORD>(GetWindowLongPtrW(window, GWL_STYLE)); }
DWORD ExStyle(HWND window) { return static_cast<DWORD>(GetWindowLongPtrW(window, GWL_EXSTYLE)); }

RECT ClientRect(HWND window) {
  RECT rect{};
  GetClientRect(window, &rect);
  return rect;
}

// MapWindowPoints treats the RECT as its two corner POINTs and turns screen coordinates into the
// parent's client coordinates.
RECT BoundsInParent(HWND child) {
  RECT rect{};
  GetWindowRect(child, &rect);
  MapWindowPoints(HWND_DESKTOP, GetParent(child), reinterpret_cast<POINT*>(&rect), 2);
  return rect;
}

namespace {

// Asks about the thread that owns the window; on failure every field is zero, so FocusOf and
// ActiveWindowOf return null.
GUITHREADINFO GuiThreadInfoOf(HWND window) {
  GUITHREADINFO info{};
  info.cbSize = sizeof info;
  if (!GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &info)) return {};
  return info;
}

}  // namespace

HWND FocusOf(HWND window) { return GuiThreadInfoOf(window).hwndFocus; }

HWND ActiveWindowOf(HWND window) { return GuiThreadInfoOf(window).hwndActive; }

namespace {

// Loaded once into the driver, because SetWindowsHookExW needs the module and procedure to inject
// into other processes. If loading fails, the static stays null and every call throws.
HMODULE ProbeModule() {
  static const HMODULE probe = LoadLibraryW((DirectoryOfThisProgram() + L"ui_probe.dll").c_str());
  if (probe == nullptr) Fail("LoadLibraryW ui_probe.dll");
  return probe;
}

HOOKPROC ProbeHook(const char* name) {
  const auto hook =
      reinterpret_cast<HOOKPROC>(reinterpret_cast<void*>(GetProcAddress(ProbeModule(), name)));
  if (hook == nullptr) Fail(std::string("GetProcAddress ") + name);
  return hook;
}

// Asks ui_probe.dll, hooked into the window's thread, what only that thread can see.
ProbeReply Probe(HWND window) {
  const HMODULE probe = ProbeModule();
  const HOOKPROC hook = ProbeHook(kProbeHookName);

  wchar_t mappingName[64];
  wchar_t doneName[64];
  ProbeReplyNames(GetCurrentProcessId(), mappingName, doneName);
  const UniqueHandle mapping(CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                                sizeof(ProbeReply), mappingName));
  const UniqueHandle done(CreateEventW(nullptr, FALSE, FALSE, doneName));
  if (!mapping || !done) Fail("CreateFileMappingW/CreateEventW");
  const UniqueHook installed(
      SetWindowsHookExW(WH_GETMESSAGE, hook, probe, GetWindowThreadProcessId(window, nullptr)));
  if (!installed) Fail("SetWindowsHookExW");
  if (!PostMessageW(window, RegisterWindowMessageW(kProbeRequestMessage),
                    reinterpret_cast<WPARAM>(window), GetCurrentProcessId())) {
    Fail("PostMessageW probe request");
  }
  // A thread that does not pump messages never answers; after 10 s this throws instead of hanging
  // the test.
  if (WaitForSingleObject(done.get(), 10000) != WAIT_OBJECT_0) Fail("waiting for the probe");
  const UniqueView view(MapViewOfFile(mapping.get(), FILE_MAP_READ, 0, 0, sizeof(ProbeReply)));
  if (!view) Fail("MapViewOfFile");
  return *static_cast<const ProbeReply*>(view.get());
}

}  // namespace

// The mapped view is the CallLogShared block that the program's probe fills with call records and
// reads injected failures from. The hook stays installed for as long as the log lives.
struct CallLog::State {
  UniqueHandle mapping;
  UniqueView view;
  UniqueHook hook;
  CallLogShared* Shared() const { return static_cast<CallLogShared*>(view.get()); }
};

CallLog::CallLog() : state_(std::make_unique<State>()) {}
CallLog::~CallLog() = default;

// Called by Process while the program's first thread is still suspended. The mapping is created
// under the name taken from the program's process id before the WH_CBT hook can bring the probe
// into that thread.
void CallLog::Attach(DWORD processId, DWORD threadId) {
  wchar_t name[64];
  CallLogName(processId, name);
  state_->mapping.reset(CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                           sizeof(CallLogShared), name));
  if (!state_->mapping) Fail("CreateFileMappingW call log");
  state_->view.reset(
      MapViewOfFile(state_->mapping.get(), FILE_MAP_WRITE, 0, 0, sizeof(CallLogShared)));
  if (!state_->view) Fail("MapViewOfFile call log");
  state_->hook.reset(SetWindowsHookExW(WH_CBT, ProbeHook(kStartHookName), ProbeModule(), threadId));
  if (!state_->hook) Fail("SetWindowsHookExW WH_CBT");
}

std::vector<CallRecord> CallLog::Calls() const {
  std::vector<CallRecord> calls;
  const CallLogShared* shared = state_->Shared();
  if (shared == nullptr) return calls;
  // The count can run past the array's capacity once the log is full, so reading is capped at
  // kMaxCalls.
  const LONG count = std::min<LONG>(LONG{shared->count}, kMaxCalls);
  for (LONG i = 0; i < count; ++i) {
    // A record still being written is the last one, of a call that is still going on.
    if (!shared->records[i].complete) break;
    // A snapshot: records added later show up only in a later call, which is why tests slice from
    // a size taken before an action.
    calls.push_back(shared->records[i]);
  }
  return calls;
}

bool CallLog::Full() const {
  const CallLogShared* shared = state_->Shared();
  // Strictly greater: a count equal to kMaxCalls is exactly full, and only a count beyond it means
  // records were dropped.
  return shared != nullptr && shared->count > kMaxCalls;
}

// Replaces the whole list each time, so Inject({}) ends all injected failures. It throws before
// Attach, and for more failures than the shared block holds.
void CallLog::Inject(const std::vector<InjectedFailure>& failures) {
  CallLogShared* shared = state_->Shared();
  if (shared == nullptr) throw std::logic_error("CallLog::Inject before the program started");
  if (failures.size() > static_cast<std::size_t>(kMaxInjectedFailures)) {
    throw std::invalid_argument("too many injected failures");
  }
  // The count goes last, so the probe never reads a failure half written.
  InterlockedExchange(&shared->failureCount, 0);
  std::copy(failures.begin(), failures.end(), shared->failures);
  InterlockedExchange(&shared->failureCount, static_cast<LONG>(failures.size()));
}

InjectedFailure Failing(Call call, std::wstring_view match, LONG error, UINT64 access,
                        bool dataOnly) {
  InjectedFailure failure{};
  failure.call = call;
  failure.access = access;
  failure.withBuffer = dataOnly ? TRUE : FALSE;
  failure.error = error;
  // At most one character less than the array holds; the value-initialised last element stays
  // zero, so the match is always terminated.
  const std::size_t length = std::min(match.size(), std::size(failure.match) - 1);
  std::copy_n(match.begin(), length, failure.match);
  return failure;
}

// The names are indexed by the Call value, so their order must follow the enum; any value past the
// table prints as "?". Example: "RegCloseKey( 0x80 0 0 0 0 0) = 0", since %#llx writes zero
// without 0x.
std::string TextOf(const CallRecord& record) {
  static constexpr const char* kNames[] = {
      "WindowCreated",       "WindowDestroyed",  "MessageBeep",      "MessageBoxW",
      "RegOpenKeyExW",       "RegQueryValueExW", "RegCloseKey",      "CoInitialize",
      "CoInitializeEx",      "OleInitialize",    "CoUninitialize",   "OleUninitialize",
      "CreateWindowExW",     "OpenClipboard",    "DestroyWindow",    "GetDC",
      "ReleaseDC",           "SelectObject",     "DeleteObject",     "CreateFontW",
      "CreateFontIndirectW", "GlobalAlloc",      "GlobalFree",       "GlobalLock",
      "GlobalUnlock",        "EmptyClipboard",   "SetClipboardData", "CloseClipboard",
      "ProcessEnd"};
  const auto index = static_cast<std::size_t>(record.call);
  char numbers[200];
  std::snprintf(numbers, sizeof numbers, " %#llx %#llx %#llx %#llx %#llx %#llx) = %#llx",
                record.args[0], record.args[1], record.args[2], record.args[3], record.args[4],
                record.args[5], static_cast<unsigned long long>(record.result));
  std::ostringstream text;
  text << (index < std::size(kNames) ? kNames[index] : "?") << '(' << Narrow(record.text)
       << numbers;
  return text.str();
}

std::string ListCalls(const std::vector<CallRecord>& calls) {
  std::string list;
  for (const auto& call : calls) list += TextOf(call) + "\n";
  return list;
}

// The index from itself is skipped, so passing an earlier find's result continues after it, and -1
// searches from the start. Empty text matches any record; otherwise the whole text must be equal.
// It returns -1 when nothing matches.
int FindCall(const std::vector<CallRecord>& calls, Call call, std::wstring_view text, int from) {
  for (int i = from + 1; i < static_cast<int>(calls.size()); ++i) {
    if (calls[i].call == call && (text.empty() || text == calls[i].text)) return i;
  }
  return -1;
}

int CountCalls(const std::vector<CallRecord>& calls, Call call) {
  return static_cast<int>(std::count_if(calls.begin(), calls.end(),
                                        [call](const CallRecord& r) { return r.call == call; }));
}

std::optional<LOGFONTW> FontOf(HWND control) {
  const ProbeReply reply = Probe(control);
  if (!reply.hasFont) return std::nullopt;
  return reply.font;
}

// The handles are those of the window's own process, as the probe read them there, ready to
// compare with what the system shows.
StockPictures StockPicturesOf(HWND window) {
  const ProbeReply reply = Probe(window);
  StockPictures stock{reply.arrowCursor, reply.waitCursor, {}, reply.whiteBrush, reply.programIcon};
  std::copy(std::begin(reply.icons), std::end(reply.icons), std::begin(stock.icons));
  return stock;
}

UINT64 IconAnswerOf(HWND window, WPARAM which) {
  // which indexes iconAnswers directly: ICON_SMALL, ICON_BIG and ICON_SMALL2 are 0, 1 and 2, and
  // anything higher throws before any probe is made.
  if (which > ICON_SMALL2) throw std::invalid_argument("no such icon");
  return Probe(window).iconAnswers[which];
}

ClassFacts ClassOf(HWND window) {
  const ProbeReply reply = Probe(window);
  return {reply.classStyle, reply.classIcon, reply.classSmallIcon, reply.classCursor,
          reply.classBackground};
}

std::string Describe(const ClassFacts& facts) {
  char text[200];
  std::snprintf(text, sizeof text,
                "{style %#llx, icon %#llx, small icon %#llx, cursor %#llx, "
                "background %#llx}",
                facts.style, facts.icon, facts.smallIcon, facts.cursor, facts.background);
  return text;
}

Pointer ShownPointer(const StockPictures& stock) {
  CURSORINFO info{};
  info.cbSize = sizeof info;
  // A hidden cursor counts as Other, so a wait for the arrow keeps going until it is shown again.
  if (!GetCursorInfo(&info) || !(info.flags & CURSOR_SHOWING)) return Pointer::Other;
  const auto shown = static_cast<UINT64>(reinterpret_cast<UINT_PTR>(info.hCursor));
  if (shown == stock.arrowCursor) return Pointer::Arrow;
  if (shown == stock.waitCursor) return Pointer::Wait;
  return Pointer::Other;
}

UINT64 IconOf(HWND iconControl) {
  return static_cast<UINT64>(SendMessageW(iconControl, STM_GETICON, 0, 0));
}

// SetForegroundWindow can be refused, so it is retried every 50 ms for up to 10 s. It returns true
// only once the window is seen in front, and a window already there is left alone.
bool BringToFront(HWND window) {
  return WaitUntil(
      [window] {
        if (GetForegroundWindow() == window) return true;
        SetForegroundWindow(window);
        return false;
      },
      10s);
}

void Type(std::initializer_list<std::string_view> keys) {
  Type(std::vector<std::string_view>(keys));
}

// Each stroke goes in one SendInput call, which inserts its events together: modifiers down in
// order, the key down and up, then modifiers up in reverse. "Ctrl+Shift+Tab" gives Ctrl↓ Shift↓
// Tab↓ Tab↑ Shift↑ Ctrl↑. A bad name throws after the earlier keys were already sent.
void Type(const std::vector<std::string_view>& keys) {
  for (const auto text : keys) {
    const KeyStroke stroke = ParseKey(text);
    std::vector<INPUT> inputs;
    for (const WORD modifier : stroke.modifiers) inputs.push_back(KeyInput(modifier, false));
    inputs.push_back(KeyInput(stroke.key, false));
    inputs.push_back(KeyInput(stroke.key, true));
    for (auto m = stroke.modifiers.rbegin(); m != stroke.modifiers.rend(); ++m) {
      inputs.push_back(KeyInput(*m, true));
    }
    const auto count = static_cast<UINT>(inputs.size());
    if (SendInput(count, inputs.data(), sizeof(INPUT)) != count) Fail("SendInput");
  }
}

std::optional<std::wstring> ClipboardText() {
  const HeldClipboard clipboard;
  if (!clipboard.Held()) return std::nullopt;
  HANDLE data = GetClipboardData(CF_UNICODETEXT);
  if (data == nullptr) return std::nullopt;
  const auto* locked = static_cast<const wchar_t*>(GlobalLock(data));
  if (locked == nullptr) return std::nullopt;
  // Bounded by the block's size, so text without a terminator cannot be read past its memory.
  std::wstring text(locked, wcsnlen(locked, GlobalSize(data) / sizeof(wchar_t)));
  GlobalUnlock(data);
  return text;
}

// Another process may still hold the clipboard open after the text appears, so opening it is
// retried. Each of the two waits can use the whole timeout.
std::optional<std::wstring> WaitForClipboardText(std::chrono::milliseconds timeout) {
  if (!WaitUntil([] { return IsClipboardFormatAvailable(CF_UNICODETEXT) != FALSE; }, timeout)) {
    return std::nullopt;
  }
  std::optional<std::wstring> text;
  WaitUntil([&] { return (text = ClipboardText()).has_value(); }, timeout);
  return text;
}

bool ClearClipboard() {
  const HeldClipboard clipboard;
  return clipboard.Held() && EmptyClipboard();
}

// Remembers whether the open succeeded, so the destructor closes only a clipboard this object
// holds.
HeldClipboard::HeldClipboard() : held_(OpenClipboard(nullptr) != FALSE) {}

HeldClipboard::~HeldClipboard() {
  if (held_) CloseClipboard();
}

namespace {

void SendMouse(DWORD flags, POINT point = {}) {
  INPUT input{};
  input.type = INPUT_MOUSE;
  // Pixels are scaled to the 0–65535 range that absolute moves use: on a 1024-wide screen, x 512
  // gives MulDiv(512, 65535, 1023) = 32800. Button events without MOUSEEVENTF_MOVE ignore dx and
  // dy.
  input.mi.dx = MulDiv(point.x, 65535, GetSystemMetrics(SM_CXSCREEN) - 1);
  input.mi.dy = MulDiv(point.y, 65535, GetSystemMetrics(SM_CYSCREEN) - 1);
  input.mi.dwFlags = flags;
  if (SendInput(1, &input, sizeof input) != 1) Fail("SendInput");
}

// Each move of the pointer comes back from the X server as a motion event, which Wine may apply
// after a later move. So a move counts as done once the pointer has stayed where it was sent.
bool RestsAt(POINT point) {
  // Six looks in a row at the same point, 50 ms apart; after 2 s it gives false, which the callers
  // here do not check.
  int steady = 0;
  return WaitUntil(
      [&] {
        POINT now{};
        GetCursorPos(&now);
        steady = now.x == point.x && now.y == point.y ? steady + 1 : 0;
        return steady >= 6;
      },
      2s);
}

bool Pushed(HWND button) { return (SendMessageW(button, BM_GETSTATE, 0, 0) & BST_PUSHED) != 0; }

}  // namespace

void ParkPointer() {
  // The corner of the screen, away from where a new window would open, and the wait ensures no
  // late move from here lands afterwards.
  SetCursorPos(0, 0);
  RestsAt({0, 0});
}

void Click(POINT screenPoint) {
  // Without a move inside the click: a move that came back late would take the click with it.
  SetCursorPos(screenPoint.x, screenPoint.y);
  RestsAt(screenPoint);
  // No move flag on the button events, so they happen wherever the pointer rests.
  SendMouse(MOUSEEVENTF_LEFTDOWN);
  SendMouse(MOUSEEVENTF_LEFTUP);
}

// Press at the button's centre and wait until it shows pushed, so the button has the press before
// the pointer moves. Then release away from it, which must not count as a click.
void PressAndSlide(HWND button, POINT release) {
  const POINT press = CentreOf(button);
  SetCursorPos(press.x, press.y);
  RestsAt(press);
  SendMouse(MOUSEEVENTF_LEFTDOWN);
  WaitUntil([&] { return Pushed(button); }, 10s);
  // Released only once the button has seen the pointer leave and the pointer stays away: a press
  // point coming back late would turn the slide into a click.
  WaitUntil(
      [&] {
        SendMouse(MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE, release);
        return RestsAt(release) && !Pushed(button);
      },
      10s);
  SendMouse(MOUSEEVENTF_LEFTUP);
}

// Screen coordinates, rounded down: left 10 and right 21 give x 15.
POINT CentreOf(HWND window) {
  RECT bounds{};
  GetWindowRect(window, &bounds);
  return {(bounds.left + bounds.right) / 2, (bounds.top + bounds.bottom) / 2};
}

COLORREF ScreenPixel(POINT point) {
  const ScreenDc screen;
  return GetPixel(screen.Get(), point.x, point.y);
}

namespace {

// A window's thread paints when it has nothing else to do, and what still waits to be painted is
// the window's update region: the window is drawn when, after a round trip through its thread,
// neither it nor one of its controls has one.
bool Drawn(HWND window) {
  // WM_NULL with a timeout is a round trip: it returns only after the thread has handled what was
  // queued before it, and it fails if the thread is hung or takes more than 1 s.
  DWORD_PTR ignored = 0;
  if (!SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 1000, &ignored)) return false;
  if (GetUpdateRect(window, nullptr, FALSE)) return false;
  const auto children = Children(window);
  return std::none_of(children.begin(), children.end(),
                      [](HWND child) { return GetUpdateRect(child, nullptr, FALSE) != FALSE; });
}

}  // namespace

void SaveScreenshot(HWND window, std::wstring_view name) {
  BringToFront(window);
  RECT bounds{};
  GetWindowRect(window, &bounds);
  const int width = Width(bounds);
  const int height = Height(bounds);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = height;  // bottom-up, as BMP files store rows
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  info.bmiHeader.biCompression = BI_RGB;
  const ScreenDc screen;
  void* bits = nullptr;
  const std::unique_ptr<std::remove_pointer_t<HBITMAP>, GdiDeleter> bitmap(
      CreateDIBSection(screen.Get(), &info, DIB_RGB_COLORS, &bits, nullptr, 0));
  const std::unique_ptr<std::remove_pointer_t<HDC>, DcDeleter> memory(
      CreateCompatibleDC(screen.Get()));
  if (!bitmap || !memory) Fail("CreateDIBSection");
  // BMP rows are padded to 4 bytes: a width of 101 needs 303 bytes, rounded up to 304.
  const auto stride = static_cast<std::uint32_t>((width * 3 + 3) & ~3);
  const std::uint32_t imageSize = stride * static_cast<std::uint32_t>(height);
  // The window paints itself when its thread is idle, and Wine hands the drawing to the X server
  // a moment later: the picture is taken once the window is drawn and what the screen shows of it
  // has stayed the same for a few looks. Sameness alone proves nothing: a thread kept from running
  // shows the same unpainted area look after look.
  std::vector<char> last;
  int unchanged = 0;
  WaitUntil(
      [&] {
        // An undrawn window restarts the count, so the four unchanged captures must all follow a
        // drawn state.
        if (!Drawn(window)) {
          unchanged = 0;
          last.clear();
          return false;
        }
        const HGDIOBJ previous = SelectObject(memory.get(), bitmap.get());
        BitBlt(memory.get(), 0, 0, width, height, screen.Get(), bounds.left, bounds.top, SRCCOPY);
        // The bitmap is selected out again before GdiFlush, so it is never still selected when it
        // is deleted, and the bits are read only after GDI has finished writing them.
        SelectObject(memory.get(), previous);
        GdiFlush();
        const auto* data = static_cast<const char*>(bits);
        const bool same = !last.empty() && std::equal(last.begin(), last.end(), data);
        unchanged = same ? unchanged + 1 : 0;
        last.assign(data, data + imageSize);
        // If 10 s pass first, the last capture is saved anyway.
        return unchanged >= 4;
      },
      10s);

  BITMAPFILEHEADER file{};
  file.bfType = 0x4D42;  // "BM"
  // 14 bytes of file header plus 40 of BITMAPINFOHEADER: the pixels start at offset 54.
  file.bfOffBits = sizeof file + sizeof info.bmiHeader;
  file.bfSize = file.bfOffBits + imageSize;
  info.bmiHeader.biSizeImage = imageSize;

  // Its failure is ignored, because a folder that already exists also fails; a real problem shows
  // when the file is written.
  CreateDirectoryW(TheSettings().screenshots.c_str(), nullptr);
  const std::wstring path = TheSettings().screenshots + L"\\" + std::wstring(name) + L".bmp";
  std::ofstream out(std::filesystem::path(path), std::ios::binary);
  out.write(reinterpret_cast<const char*>(&file), sizeof file);
  out.write(reinterpret_cast<const char*>(&info.bmiHeader), sizeof info.bmiHeader);
  out.write(static_cast<const char*>(bits), imageSize);
  if (!out) throw std::runtime_error("writing " + Narrow(path) + " failed");
}

}  // namespace tavora::ui
