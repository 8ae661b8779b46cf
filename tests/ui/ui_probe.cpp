// ui_probe.dll: loaded into the program under test by a window hook. Answers the requests of
// ui_probe.h from inside that process, and keeps the program's call log.
#include "tests/ui/ui_probe.h"

#include <objbase.h>
#include <ole2.h>
#include <shlwapi.h>
#include <windows.h>

#include <cstring>
#include <initializer_list>
#include <type_traits>

namespace {

using tavora::ui::Call;
using tavora::ui::CallLogShared;
using tavora::ui::CallRecord;
using tavora::ui::InjectedFailure;
using tavora::ui::ProbeReply;

// Gives the bits of a handle or pointer as the integer that replies and records store; null
// becomes 0.
UINT64 AsNumber(const void* handle) { return reinterpret_cast<UINT_PTR>(handle); }

// ---------------------------------------------------------------------------------------------
// Requests.

void Answer(HWND control, DWORD testProcessId) {
  // Zero-initialised, so any field that a lookup below leaves unset (such as the font when
  // WM_GETFONT gives null) reaches the test as 0 or FALSE.
  ProbeReply reply{};
  if (const auto font = reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0))) {
    // GetObjectW returns the number of bytes it wrote, so hasFont is TRUE only when the whole
    // LOGFONTW was filled.
    reply.hasFont = GetObjectW(font, sizeof reply.font, &reply.font) == sizeof reply.font;
  }
  // With a null instance, LoadCursorW gives this process's handles of the stock cursors, which the
  // test compares with cursor handles it reads from outside.
  reply.arrowCursor = AsNumber(LoadCursorW(nullptr, IDC_ARROW));
  reply.waitCursor = AsNumber(LoadCursorW(nullptr, IDC_WAIT));
  // The order must match StockIcon (WarningIcon 0 through QuestionIcon 3), because icons[i] is
  // filled from icons here by index.
  const LPCWSTR icons[] = {IDI_WARNING, IDI_ERROR, IDI_INFORMATION, IDI_QUESTION};
  for (int i = 0; i < tavora::ui::kStockIcons; ++i) {
    reply.icons[i] = AsNumber(LoadIconW(nullptr, icons[i]));
  }
  // Read from inside the program, so these are the class values the program itself sees.
  reply.classStyle = GetClassLongPtrW(control, GCL_STYLE);
  reply.classIcon = GetClassLongPtrW(control, GCLP_HICON);
  reply.classSmallIcon = GetClassLongPtrW(control, GCLP_HICONSM);
  reply.classCursor = GetClassLongPtrW(control, GCLP_HCURSOR);
  reply.classBackground = GetClassLongPtrW(control, GCLP_HBRBACKGROUND);
  reply.whiteBrush = AsNumber(GetStockObject(WHITE_BRUSH));
  // ICON_SMALL is 0, ICON_BIG 1 and ICON_SMALL2 2, so each value indexes iconAnswers directly and
  // stays within its three entries.
  for (WPARAM which : {ICON_SMALL, ICON_BIG, ICON_SMALL2}) {
    reply.iconAnswers[which] = static_cast<UINT64>(SendMessageW(control, WM_GETICON, which, 0));
  }
  // Width and height 0 with LR_DEFAULTSIZE give the system's large icon size; LR_SHARED gives the
  // same handle that the program's own load of MAINICON gets. A missing MAINICON gives null, which
  // is sent as 0.
  reply.programIcon = AsNumber(LoadImageW(GetModuleHandleW(nullptr), L"MAINICON", IMAGE_ICON, 0, 0,
                                          LR_DEFAULTSIZE | LR_SHARED));
  wchar_t mappingName[64];
  wchar_t doneName[64];
  // Both names carry the waiting test's process id, so each test process has its own mapping and
  // event.
  tavora::ui::ProbeReplyNames(testProcessId, mappingName, doneName);
  if (HANDLE mapping = OpenFileMappingW(FILE_MAP_WRITE, FALSE, mappingName)) {
    // Only sizeof reply bytes are mapped and written, and the reply is copied before the event
    // below is set, so a test that wakes on the event finds the whole reply.
    if (void* view = MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, sizeof reply)) {
      std::memcpy(view, &reply, sizeof reply);
      UnmapViewOfFile(view);
    }
    CloseHandle(mapping);
  }
  if (HANDLE done = OpenEventW(EVENT_MODIFY_STATE, FALSE, doneName)) {
    SetEvent(done);
    CloseHandle(done);
  }
}

// ---------------------------------------------------------------------------------------------
// The call log.

// The log of this process, or null when no test watches it. Mapped once, for the process's life.
CallLogShared* TheLog() {
  // A function-local static is initialised once, even with several threads. A null result is kept
  // too, so a log mapping made after the first call is never seen. The mapping handle is not
  // closed: the view stays mapped for the process's life.
  static CallLogShared* const log = [] {
    wchar_t name[64];
    tavora::ui::CallLogName(GetCurrentProcessId(), name);
    HANDLE mapping = OpenFileMappingW(FILE_MAP_WRITE, FALSE, name);
    // No mapping by this name means no test watches this process, and nothing is recorded.
    if (mapping == nullptr) return static_cast<CallLogShared*>(nullptr);
    return static_cast<CallLogShared*>(
        MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, sizeof(CallLogShared)));
  }();
  return log;
}

void Record(Call call, INT64 result, std::initializer_list<UINT64> args,
            const wchar_t* text = nullptr) {
  CallLogShared* log = TheLog();
  if (log == nullptr) return;
  // InterlockedIncrement gives each caller its own slot, even across threads; the first call gets
  // index 0. count keeps rising past kMaxCalls, so the reader can tell how many records were lost.
  const LONG index = InterlockedIncrement(&log->count) - 1;
  // For example, the 8193rd call gets index 8192 and is dropped, while count becomes 8193.
  if (index >= tavora::ui::kMaxCalls) return;
  CallRecord& record = log->records[index];
  record.call = call;
  record.thread = GetCurrentThreadId();
  record.result = result;
  int i = 0;
  // Arguments fill args from index 0 in the order given; slots after the last one given are left
  // as they are. Callers here pass at most six.
  for (const UINT64 arg : args) record.args[i++] = arg;
  // A text pointer below 64K is an atom or a resource number, not a text.
  if (text != nullptr && !IS_INTRESOURCE(text)) lstrcpynW(record.text, text, 96);
  // Set last, with a full barrier, so a reader that sees complete == 1 also sees every field
  // written above.
  InterlockedExchange(&record.complete, 1);
}

// The failure injected for this call, if any.
const InjectedFailure* InjectedFor(Call call, const wchar_t* name, UINT64 access, bool withBuffer) {
  const CallLogShared* log = TheLog();
  if (log == nullptr) return nullptr;
  // failureCount is read once, and the loop also stops at kMaxInjectedFailures, so a larger count
  // never reads past the array.
  const LONG count = log->failureCount;
  for (LONG i = 0; i < count && i < tavora::ui::kMaxInjectedFailures; ++i) {
    const InjectedFailure& f = log->failures[i];
    if (f.call != call) continue;
    // An access of 0 in the failure matches an open with any access.
    if (call == Call::RegOpenKeyExW && f.access != 0 && f.access != access) continue;
    // A withBuffer failure lets size-only queries (no buffer) through, so the program can learn a
    // value's size and then fail on the read of its data.
    if (call == Call::RegQueryValueExW && f.withBuffer && !withBuffer) continue;
    // StrStrIW matches a substring in any case. An empty match fits every name, but a null name
    // (such as a class atom) never fits a non-empty match.
    if (f.match[0] != L'\0' && (name == nullptr || StrStrIW(name, f.match) == nullptr)) continue;
    // The first fitting entry wins, so the order of the failures matters when several fit one
    // call.
    return &f;
  }
  return nullptr;
}

// The program's imports as they were before the probe redirected them.
decltype(&MessageBeep) realMessageBeep;
// Each real pointer is written by RedirectImports just before it overwrites the same import slot,
// so a hook is only reachable once its real pointer is set.
decltype(&MessageBoxW) realMessageBoxW;
decltype(&RegOpenKeyExW) realRegOpenKeyExW;
decltype(&RegQueryValueExW) realRegQueryValueExW;
decltype(&RegCloseKey) realRegCloseKey;
decltype(&CoInitialize) realCoInitialize;
decltype(&CoInitializeEx) realCoInitializeEx;
decltype(&OleInitialize) realOleInitialize;
decltype(&CoUninitialize) realCoUninitialize;
decltype(&OleUninitialize) realOleUninitialize;
decltype(&CreateWindowExW) realCreateWindowExW;
decltype(&OpenClipboard) realOpenClipboard;
decltype(&DestroyWindow) realDestroyWindow;
decltype(&GetDC) realGetDC;
decltype(&ReleaseDC) realReleaseDC;
decltype(&SelectObject) realSelectObject;
decltype(&DeleteObject) realDeleteObject;
decltype(&CreateFontW) realCreateFontW;
decltype(&CreateFontIndirectW) realCreateFontIndirectW;
decltype(&GlobalAlloc) realGlobalAlloc;
decltype(&GlobalFree) realGlobalFree;
decltype(&GlobalLock) realGlobalLock;
decltype(&GlobalUnlock) realGlobalUnlock;
decltype(&EmptyClipboard) realEmptyClipboard;
decltype(&SetClipboardData) realSetClipboardData;
decltype(&CloseClipboard) realCloseClipboard;

// Each of these records the call after making it, keeping the caller's last error.
template <class Result>
Result Recorded(Call call, Result result, std::initializer_list<UINT64> args,
                const wchar_t* text = nullptr) {
  // The real call runs as an argument, before this body, so this is its last error; Record can
  // change it (for example while opening the mapping on first use).
  const DWORD error = GetLastError();
  // Pointer results go through AsNumber; integral results such as BOOL or LSTATUS are cast, so a
  // negative int stays negative in result.
  if constexpr (std::is_pointer_v<Result>) {
    Record(call, static_cast<INT64>(AsNumber(result)), args, text);
  } else {
    Record(call, static_cast<INT64>(result), args, text);
  }
  SetLastError(error);
  return result;
}

BOOL WINAPI HookDestroyWindow(HWND window) {
  // Recorded before: the window's own handlers may make further calls while it goes.
  Record(Call::DestroyWindow, 0, {AsNumber(window)});
  return realDestroyWindow(window);
}

HDC WINAPI HookGetDC(HWND window) {
  return Recorded(Call::GetDC, realGetDC(window), {AsNumber(window)});
}

int WINAPI HookReleaseDC(HWND window, HDC dc) {
  return Recorded(Call::ReleaseDC, realReleaseDC(window, dc), {AsNumber(window), AsNumber(dc)});
}

HGDIOBJ WINAPI HookSelectObject(HDC dc, HGDIOBJ object) {
  return Recorded(Call::SelectObject, realSelectObject(dc, object),
                  {AsNumber(dc), AsNumber(object)});
}

BOOL WINAPI HookDeleteObject(HGDIOBJ object) {
  return Recorded(Call::DeleteObject, realDeleteObject(object), {AsNumber(object)});
}

HFONT WINAPI HookCreateFontW(int height, int width, int escapement, int orientation, int weight,
                             DWORD italic, DWORD underline, DWORD strikeOut, DWORD charSet,
                             DWORD precision, DWORD clipPrecision, DWORD quality, DWORD pitch,
                             LPCWSTR face) {
  // No arguments are kept, only the face name; a null face leaves the record's text as it was.
  return Recorded(
      Call::CreateFontW,
      realCreateFontW(height, width, escapement, orientation, weight, italic, underline, strikeOut,
                      charSet, precision, clipPrecision, quality, pitch, face),
      {}, face);
}

HFONT WINAPI HookCreateFontIndirectW(const LOGFONTW* font) {
  // The face name is read from the caller's LOGFONTW after the call; a null font records no text.
  return Recorded(Call::CreateFontIndirectW, realCreateFontIndirectW(font), {},
                  font != nullptr ? font->lfFaceName : nullptr);
}

HGLOBAL WINAPI HookGlobalAlloc(UINT flags, SIZE_T bytes) {
  return Recorded(Call::GlobalAlloc, realGlobalAlloc(flags, bytes), {flags, bytes});
}

HGLOBAL WINAPI HookGlobalFree(HGLOBAL memory) {
  // Recorded before: once freed, the handle may be handed out again by another thread.
  Record(Call::GlobalFree, 0, {AsNumber(memory)});
  return realGlobalFree(memory);
}

LPVOID WINAPI HookGlobalLock(HGLOBAL memory) {
  return Recorded(Call::GlobalLock, realGlobalLock(memory), {AsNumber(memory)});
}

BOOL WINAPI HookGlobalUnlock(HGLOBAL memory) {
  return Recorded(Call::GlobalUnlock, realGlobalUnlock(memory), {AsNumber(memory)});
}

BOOL WINAPI HookEmptyClipboard() {
  return Recorded(Call::EmptyClipboard, realEmptyClipboard(), {});
}

HANDLE WINAPI HookSetClipboardData(UINT format, HANDLE memory) {
  return Recorded(Call::SetClipboardData, realSetClipboardData(format, memory),
                  {format, AsNumber(memory)});
}

BOOL WINAPI HookCloseClipboard() {
  return Recorded(Call::CloseClipboard, realCloseClipboard(), {});
}

BOOL WINAPI HookOpenClipboard(HWND owner) {
  // The result is recorded as exactly 1 or 0, the meaning the header gives it.
  const BOOL opened = realOpenClipboard(owner);
  Record(Call::OpenClipboard, opened ? 1 : 0, {AsNumber(owner)});
  return opened;
}

BOOL WINAPI HookMessageBeep(UINT type) {
  // Recorded before the real call.
  Record(Call::MessageBeep, 0, {type});
  return realMessageBeep(type);
}

int WINAPI HookMessageBoxW(HWND owner, LPCWSTR text, LPCWSTR title, UINT type) {
  // Recorded before the call, because the box blocks until it is closed; only the title is kept,
  // not the body text.
  Record(Call::MessageBoxW, 0, {AsNumber(owner), type}, title);
  return realMessageBoxW(owner, text, title, type);
}

LSTATUS WINAPI HookRegOpenKeyExW(HKEY root, LPCWSTR subKey, DWORD options, REGSAM access,
                                 PHKEY key) {
  // Access is passed so that a failure limited to one access right matches only opens that ask for
  // it.
  const InjectedFailure* failure = InjectedFor(Call::RegOpenKeyExW, subKey, access, false);
  // On an injected failure the real call is never made, so *key is not written and the key is not
  // opened.
  const LSTATUS status =
      failure != nullptr ? failure->error : realRegOpenKeyExW(root, subKey, options, access, key);
  // The key out-parameter is read only on success; otherwise 0 is recorded as "no key opened".
  const UINT64 opened = status == ERROR_SUCCESS && key != nullptr ? AsNumber(*key) : 0;
  Record(Call::RegOpenKeyExW, status, {AsNumber(root), options, access, opened}, subKey);
  return status;
}

LSTATUS WINAPI HookRegQueryValueExW(HKEY key, LPCWSTR name, LPDWORD reserved, LPDWORD type,
                                    LPBYTE data, LPDWORD size) {
  // A non-null data pointer is what counts as "a buffer was given" for withBuffer failures.
  const InjectedFailure* failure = InjectedFor(Call::RegQueryValueExW, name, 0, data != nullptr);
  const LSTATUS status = failure != nullptr
                             ? failure->error
                             : realRegQueryValueExW(key, name, reserved, type, data, size);
  // type and size are read after the call, so they hold what the call wrote back; on an injected
  // failure they hold whatever the caller passed in.
  Record(Call::RegQueryValueExW, status,
         {AsNumber(key), data != nullptr ? 1u : 0u, type != nullptr ? *type : 0u,
          size != nullptr ? *size : 0u},
         name);
  return status;
}

LSTATUS WINAPI HookRegCloseKey(HKEY key) {
  const LSTATUS status = realRegCloseKey(key);
  Record(Call::RegCloseKey, status, {AsNumber(key)});
  return status;
}

HRESULT WINAPI HookCoInitialize(LPVOID reserved) {
  // Recorded after the call with its HRESULT, so a repeated initialisation shows as S_FALSE.
  const HRESULT result = realCoInitialize(reserved);
  Record(Call::CoInitialize, result, {});
  return result;
}

HRESULT WINAPI HookCoInitializeEx(LPVOID reserved, DWORD model) {
  const HRESULT result = realCoInitializeEx(reserved, model);
  Record(Call::CoInitializeEx, result, {model});
  return result;
}

HRESULT WINAPI HookOleInitialize(LPVOID reserved) {
  const HRESULT result = realOleInitialize(reserved);
  Record(Call::OleInitialize, result, {});
  return result;
}

void WINAPI HookCoUninitialize() {
  // Recorded before the real call, like OleUninitialize below.
  Record(Call::CoUninitialize, 0, {});
  realCoUninitialize();
}

void WINAPI HookOleUninitialize() {
  Record(Call::OleUninitialize, 0, {});
  realOleUninitialize();
}

HWND WINAPI HookCreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR title, DWORD style, int x,
                                int y, int width, int height, HWND parent, HMENU menu,
                                HINSTANCE instance, LPVOID parameter) {
  // A class given as an atom has no text to match or record, so name is null and only failures
  // with an empty match can fail it.
  const wchar_t* name = IS_INTRESOURCE(className) ? nullptr : className;
  HWND window = nullptr;
  if (const InjectedFailure* failure = InjectedFor(Call::CreateWindowExW, name, 0, false)) {
    // Injected: no window is made, the call returns null, and the failure's status becomes the
    // last error.
    SetLastError(static_cast<DWORD>(failure->error));
  } else {
    window = realCreateWindowExW(exStyle, className, title, style, x, y, width, height, parent,
                                 menu, instance, parameter);
  }
  // Saved because Record may change the last error before it is handed back.
  const DWORD error = GetLastError();
  Record(Call::CreateWindowExW, static_cast<INT64>(AsNumber(window)),
         {exStyle, style, AsNumber(parent)}, name);
  SetLastError(error);  // the caller reads it
  return window;
}

// One import to redirect: the dll and function name to find, the hook to put in the slot, and
// where to keep the slot's former target.
struct Redirect {
  const char* dll;
  const char* function;
  void* hook;
  void** real;
};

// F must be deduced the same from both hook and real, so a hook whose signature differs from the
// imported function does not compile.
template <class F>
Redirect To(const char* dll, const char* function, F hook, F& real) {
  return {dll, function, reinterpret_cast<void*>(hook), reinterpret_cast<void**>(&real)};
}

// Points the module's import slots of the functions above at the probe.
void RedirectImports(HMODULE module) {
  const Redirect redirects[] = {
      To("user32.dll", "MessageBeep", &HookMessageBeep, realMessageBeep),
      To("user32.dll", "MessageBoxW", &HookMessageBoxW, realMessageBoxW),
      To("advapi32.dll", "RegOpenKeyExW", &HookRegOpenKeyExW, realRegOpenKeyExW),
      To("advapi32.dll", "RegQueryValueExW", &HookRegQueryValueExW, realRegQueryValueExW),
      To("advapi32.dll", "RegCloseKey", &HookRegCloseKey, realRegCloseKey),
      To("ole32.dll", "CoInitialize", &HookCoInitialize, realCoInitialize),
      To("ole32.dll", "CoInitializeEx", &HookCoInitializeEx, realCoInitializeEx),
      To("ole32.dll", "OleInitialize", &HookOleInitialize, realOleInitialize),
      To("ole32.dll", "CoUninitialize", &HookCoUninitialize, realCoUninitialize),
      To("ole32.dll", "OleUninitialize", &HookOleUninitialize, realOleUninitialize),
      To("user32.dll", "CreateWindowExW", &HookCreateWindowExW, realCreateWindowExW),
      To("user32.dll", "OpenClipboard", &HookOpenClipboard, realOpenClipboard),
      To("user32.dll", "DestroyWindow", &HookDestroyWindow, realDestroyWindow),
      To("user32.dll", "GetDC", &HookGetDC, realGetDC),
      To("user32.dll", "ReleaseDC", &HookReleaseDC, realReleaseDC),
      To("gdi32.dll", "SelectObject", &HookSelectObject, realSelectObject),
      To("gdi32.dll", "DeleteObject", &HookDeleteObject, realDeleteObject),
      To("gdi32.dll", "CreateFontW", &HookCreateFontW, realCreateFontW),
      To("gdi32.dll", "CreateFontIndirectW", &HookCreateFontIndirectW, realCreateFontIndirectW),
      To("kernel32.dll", "GlobalAlloc", &HookGlobalAlloc, realGlobalAlloc),
      To("kernel32.dll", "GlobalFree", &HookGlobalFree, realGlobalFree),
      To("kernel32.dll", "GlobalLock", &HookGlobalLock, realGlobalLock),
      To("kernel32.dll", "GlobalUnlock", &HookGlobalUnlock, realGlobalUnlock),
      To("user32.dll", "EmptyClipboard", &HookEmptyClipboard, realEmptyClipboard),
      To("user32.dll", "SetClipboardData", &HookSetClipboardData, realSetClipboardData),
      To("user32.dll", "CloseClipboard", &HookCloseClipboard, realCloseClipboard),
  };
  // A module handle is the image's base address, so the PE headers are read directly from it.
  auto* base = reinterpret_cast<BYTE*>(module);
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY& imports =
      nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  if (imports.VirtualAddress == 0) return;
  // The import descriptors run until one with a zero Name.
  for (auto* descriptor =
           reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress);
       descriptor->Name != 0; ++descriptor) {
    const auto* dll = reinterpret_cast<const char*>(base + descriptor->Name);
    // The names stay in the lookup table; the address table has been bound to the functions.
    if (descriptor->OriginalFirstThunk == 0) continue;
    const auto* names =
        reinterpret_cast<const IMAGE_THUNK_DATA*>(base + descriptor->OriginalFirstThunk);
    auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + descriptor->FirstThunk);
    // The lookup table and the address table run in step: the name at entry i belongs to slot i.
    // Both end at a zero entry.
    for (; names->u1.AddressOfData != 0; ++names, ++slots) {
      // An import by ordinal has no name to compare, so it is never redirected.
      if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
      const auto* byName =
          reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
      for (const Redirect& r : redirects) {
        // The dll name is compared without regard to case, as import names vary in case; the
        // function name must match exactly.
        if (lstrcmpiA(dll, r.dll) != 0 || std::strcmp(byName->Name, r.function) != 0) continue;
        DWORD protection = 0;
        // The slot's page may be read-only; it is made writable just for this slot. If that fails,
        // the slot and its real pointer are left untouched.
        if (!VirtualProtect(&slots->u1.Function, sizeof slots->u1.Function, PAGE_READWRITE,
                            &protection)) {
          continue;
        }
        *r.real = reinterpret_cast<void*>(slots->u1.Function);
        slots->u1.Function = reinterpret_cast<UINT_PTR>(r.hook);
        // The page's former protection is put back.
        VirtualProtect(&slots->u1.Function, sizeof slots->u1.Function, protection, &protection);
      }
    }
  }
}

// Read by DllMain at process end, so only a process whose imports were redirected records
// ProcessEnd.
bool recordingStarted = false;

bool RecordingStarted() { return recordingStarted; }

// Once per process, at the first window hook call: keeps the probe loaded for the process's life
// (its hooks now stand in the program's imports) and redirects them.
void StartRecording() {
  // GET_MODULE_HANDLE_EX_FLAG_PIN keeps this DLL loaded even after the hook is unhooked, since
  // redirected slots point into it; the address of TheLog identifies this module.
  static const bool started = [] {
    if (TheLog() == nullptr) return false;
    HMODULE self = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                       reinterpret_cast<LPCWSTR>(&TheLog), &self);
    // Only the executable's imports are redirected: calls made by other DLLs, this probe included,
    // are not recorded.
    RedirectImports(GetModuleHandleW(nullptr));
    return true;
  }();
  // Copied on every call, but the value is fixed after the first.
  recordingStarted = started;
}

// The thread's COM apartment and whether OLE is initialised on it. OleInitialize answers S_FALSE
// on a thread where OLE already is; the probe's own call is undone at once. Not asked while COM
// itself makes a window (no apartment yet), nor from within the probe's own call.
void ThreadFacts(INT64& apartment, INT64& ole) {
  // Per thread: OleInitialize below may make windows, which re-enter the CBT hook and come back
  // here; while asking is set, those nested calls answer -1 for both.
  static thread_local bool asking = false;
  apartment = -1;
  ole = -1;
  APTTYPE type{};
  APTTYPEQUALIFIER qualifier{};
  // CoGetApartmentType fails on a thread with no apartment, leaving both at -1.
  if (asking || FAILED(CoGetApartmentType(&type, &qualifier))) return;
  apartment = type;
  asking = true;
  // The probe's imports are not redirected, so this call and its undoing leave no record. S_FALSE
  // means OLE was already set up (1), S_OK that it was not (0); a failure leaves ole at -1.
  const HRESULT result = OleInitialize(nullptr);
  if (SUCCEEDED(result)) {
    ole = result == S_FALSE ? 1 : 0;
    OleUninitialize();
  }
  asking = false;
}

void RecordCreated(HWND handle, const CBT_CREATEWNDW& created) {
  const CREATESTRUCTW& window = *created.lpcs;
  INT64 apartment = -1;
  INT64 ole = -1;
  // Apartment and OLE are asked only for top-level windows; children record -1 for both.
  if ((window.style & WS_CHILD) == 0) ThreadFacts(apartment, ole);
  wchar_t atom[16];
  const wchar_t* className = window.lpszClass;
  if (IS_INTRESOURCE(className)) {
    // An atom is recorded as '#' and its number, for example atom 32770 as "#32770".
    wsprintfW(atom, L"#%u", static_cast<unsigned>(reinterpret_cast<UINT_PTR>(className)));
    className = atom;
  }
  Record(Call::WindowCreated, 0,
         {AsNumber(handle), static_cast<UINT64>(static_cast<DWORD>(window.style)), window.dwExStyle,
          AsNumber(window.hwndParent), static_cast<UINT64>(apartment), static_cast<UINT64>(ole)},
         className);
}

void RecordDestroyed(HWND window) {
  // Zero-initialised, so a failed GetClassNameW records an empty name.
  wchar_t className[96] = {};
  GetClassNameW(window, className, 96);
  Record(Call::WindowDestroyed, 0, {AsNumber(window)}, className);
}

}  // namespace

// The process ends through ExitProcess (not TerminateProcess, which calls no DLL): from here on
// nothing the program still holds will be given back.
extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID ending) {
  // On DLL_PROCESS_DETACH a non-null last argument means the process is ending rather than this
  // DLL being freed.
  if (reason == DLL_PROCESS_DETACH && ending != nullptr && RecordingStarted()) {
    Record(Call::ProcessEnd, 0, {});
  }
  return TRUE;
}

extern "C" __declspec(dllexport) LRESULT CALLBACK
    ProbeRequestHook(int code, WPARAM removal, LPARAM message) {
  // Registered once per process; the same name gives the same message id in the test and in the
  // program. 0 means registration failed, and no message is then taken for a request.
  static const UINT request = RegisterWindowMessageW(tavora::ui::kProbeRequestMessage);
  auto* msg = reinterpret_cast<MSG*>(message);
  // Only a message being removed is answered, so a request that is peeked without removal is not
  // answered twice.
  if (code == HC_ACTION && removal == PM_REMOVE && request != 0 && msg->message == request) {
    Answer(reinterpret_cast<HWND>(msg->wParam), static_cast<DWORD>(msg->lParam));
    msg->message = WM_NULL;  // the program never sees the request
  }
  // CallNextHookEx ignores its first argument, so null is passed on.
  return CallNextHookEx(nullptr, code, removal, message);
}

extern "C" __declspec(dllexport) LRESULT CALLBACK
    ProbeStartHook(int code, WPARAM wParam, LPARAM lParam) {
  // Runs on each CBT notification; after the first call it only copies the stored result.
  StartRecording();
  if (TheLog() != nullptr) {
    if (code == HCBT_CREATEWND) {
      // For HCBT_CREATEWND, wParam is the new window and lParam points to its CBT_CREATEWNDW.
      RecordCreated(reinterpret_cast<HWND>(wParam),
                    *reinterpret_cast<const CBT_CREATEWNDW*>(lParam));
    } else if (code == HCBT_DESTROYWND) {
      RecordDestroyed(reinterpret_cast<HWND>(wParam));
    }
  }
  return CallNextHookEx(nullptr, code, wParam, lParam);
}
