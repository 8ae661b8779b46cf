// ui_probe.dll: loaded into the program under test by a WH_GETMESSAGE hook; answers the requests
// of ui_probe.h from inside that process.
#include "tests/ui/ui_probe.h"

#include <windows.h>

#include <cstring>

namespace {

using tavora::ui::ProbeReply;

UINT64 AsNumber(HANDLE handle) { return reinterpret_cast<UINT_PTR>(handle); }

void Answer(HWND control, DWORD testProcessId) {
  ProbeReply reply{};
  if (const auto font = reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0))) {
    reply.hasFont = GetObjectW(font, sizeof reply.font, &reply.font) == sizeof reply.font;
  }
  reply.arrowCursor = AsNumber(LoadCursorW(nullptr, IDC_ARROW));
  reply.waitCursor = AsNumber(LoadCursorW(nullptr, IDC_WAIT));
  const LPCWSTR icons[] = {IDI_WARNING, IDI_ERROR, IDI_INFORMATION, IDI_QUESTION};
  for (int i = 0; i < tavora::ui::kStockIcons; ++i) {
    reply.icons[i] = AsNumber(LoadIconW(nullptr, icons[i]));
  }
  wchar_t mappingName[64];
  wchar_t doneName[64];
  tavora::ui::ProbeReplyNames(testProcessId, mappingName, doneName);
  if (HANDLE mapping = OpenFileMappingW(FILE_MAP_WRITE, FALSE, mappingName)) {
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

}  // namespace

extern "C" __declspec(dllexport) LRESULT CALLBACK
    ProbeRequestHook(int code, WPARAM removal, LPARAM message) {
  static const UINT request = RegisterWindowMessageW(tavora::ui::kProbeRequestMessage);
  auto* msg = reinterpret_cast<MSG*>(message);
  if (code == HC_ACTION && removal == PM_REMOVE && request != 0 && msg->message == request) {
    Answer(reinterpret_cast<HWND>(msg->wParam), static_cast<DWORD>(msg->lParam));
    msg->message = WM_NULL;  // the program never sees the request
  }
  return CallNextHookEx(nullptr, code, removal, message);
}

// Recording calls: the program's import table entries of the recorded functions are pointed at
// functions here that count, then call the real ones.
namespace {

using tavora::ui::RecordedCalls;

RecordedCalls* recorded = nullptr;  // the test's counters, mapped for the rest of the process
decltype(&OpenClipboard) realOpenClipboard = nullptr;
decltype(&MessageBeep) realMessageBeep = nullptr;

BOOL WINAPI RecordingOpenClipboard(HWND owner) {
  const BOOL opened = realOpenClipboard(owner);
  InterlockedIncrement(&recorded->openClipboard);
  if (!opened) InterlockedIncrement(&recorded->openClipboardFailed);
  return opened;
}

BOOL WINAPI RecordingMessageBeep(UINT type) {
  InterlockedExchange(reinterpret_cast<LONG*>(&recorded->lastBeepType), static_cast<LONG>(type));
  InterlockedIncrement(&recorded->messageBeep);
  return realMessageBeep(type);
}

// Points the main module's import of user32's function at the replacement; returns the real one,
// or null if the module does not import it.
void* Redirect(const char* name, void* replacement) {
  auto* base = reinterpret_cast<BYTE*>(GetModuleHandleW(nullptr));
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY& imports =
      nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  if (imports.VirtualAddress == 0) return nullptr;
  for (auto* module =
           reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress);
       module->Name != 0; ++module) {
    if (lstrcmpiA(reinterpret_cast<const char*>(base + module->Name), "user32.dll") != 0) continue;
    auto* names = reinterpret_cast<const IMAGE_THUNK_DATA*>(base + module->OriginalFirstThunk);
    auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + module->FirstThunk);
    for (; names->u1.AddressOfData != 0; ++names, ++slots) {
      if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
      const auto* byName =
          reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
      if (lstrcmpA(reinterpret_cast<const char*>(byName->Name), name) != 0) continue;
      DWORD protection = 0;
      if (!VirtualProtect(&slots->u1.Function, sizeof slots->u1.Function, PAGE_READWRITE,
                          &protection)) {
        return nullptr;
      }
      auto* real = reinterpret_cast<void*>(slots->u1.Function);
      slots->u1.Function = reinterpret_cast<ULONG_PTR>(replacement);
      VirtualProtect(&slots->u1.Function, sizeof slots->u1.Function, protection, &protection);
      return real;
    }
  }
  return nullptr;
}

void StartRecording(UINT number, DWORD testProcessId) {
  wchar_t mappingName[80];
  wchar_t readyName[80];
  tavora::ui::RecordedCallsNames(testProcessId, number, mappingName, readyName);
  HANDLE mapping = OpenFileMappingW(FILE_MAP_WRITE, FALSE, mappingName);
  if (mapping == nullptr) return;
  // The view, and with it the counters, stays for the rest of the process.
  recorded = static_cast<RecordedCalls*>(
      MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, sizeof(RecordedCalls)));
  CloseHandle(mapping);
  if (recorded == nullptr) return;
  // The redirected imports lead here after the hook is gone, so this DLL stays loaded.
  HMODULE self = nullptr;
  GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                     reinterpret_cast<LPCWSTR>(&RecordingOpenClipboard), &self);
  if (realOpenClipboard == nullptr) {
    realOpenClipboard = reinterpret_cast<decltype(&OpenClipboard)>(
        Redirect("OpenClipboard", reinterpret_cast<void*>(&RecordingOpenClipboard)));
  }
  if (realMessageBeep == nullptr) {
    realMessageBeep = reinterpret_cast<decltype(&MessageBeep)>(
        Redirect("MessageBeep", reinterpret_cast<void*>(&RecordingMessageBeep)));
  }
  if (realOpenClipboard == nullptr || realMessageBeep == nullptr) return;
  if (HANDLE ready = OpenEventW(EVENT_MODIFY_STATE, FALSE, readyName)) {
    SetEvent(ready);
    CloseHandle(ready);
  }
}

}  // namespace

extern "C" __declspec(dllexport) LRESULT CALLBACK
    RecordCallsHook(int code, WPARAM removal, LPARAM message) {
  static const UINT request = RegisterWindowMessageW(tavora::ui::kRecordCallsMessage);
  auto* msg = reinterpret_cast<MSG*>(message);
  if (code == HC_ACTION && removal == PM_REMOVE && request != 0 && msg->message == request) {
    StartRecording(static_cast<UINT>(msg->wParam), static_cast<DWORD>(msg->lParam));
    msg->message = WM_NULL;  // the program never sees the request
  }
  return CallNextHookEx(nullptr, code, removal, message);
}
