#include "shell/clipboard.h"

#include <cstring>
#include <memory>
#include <type_traits>

namespace tavora {

namespace {

// The clipboard, open for one scope.
class OpenedClipboard {
 public:
  explicit OpenedClipboard(HWND owner) : open_(OpenClipboard(owner) != FALSE) {}
  ~OpenedClipboard() {
    if (open_) CloseClipboard();
  }
  OpenedClipboard(const OpenedClipboard&) = delete;
  OpenedClipboard& operator=(const OpenedClipboard&) = delete;
  bool IsOpen() const { return open_; }

 private:
  bool open_;
};

struct GlobalMemoryFreer {
  void operator()(HGLOBAL memory) const noexcept { GlobalFree(memory); }
};
// Until the clipboard takes it over.
using UniqueGlobalMemory = std::unique_ptr<std::remove_pointer_t<HGLOBAL>, GlobalMemoryFreer>;

// The text with its terminating NUL in movable memory, as the clipboard wants it; null when
// memory runs out.
UniqueGlobalMemory GlobalText(const std::u16string& text) {
  const std::size_t bytes = (text.size() + 1) * sizeof(char16_t);
  UniqueGlobalMemory memory(GlobalAlloc(GMEM_MOVEABLE, bytes));
  if (!memory) return nullptr;
  void* locked = GlobalLock(memory.get());
  if (locked == nullptr) return nullptr;
  std::memcpy(locked, text.c_str(), bytes);
  GlobalUnlock(memory.get());
  return memory;
}

}  // namespace

bool PutTextOnClipboard(HWND owner, const std::u16string& text) noexcept {
  const OpenedClipboard clipboard(owner);
  if (!clipboard.IsOpen()) return false;
  auto memory = GlobalText(text);
  if (!memory || !EmptyClipboard()) return false;
  // On success the clipboard owns the memory.
  if (SetClipboardData(CF_UNICODETEXT, memory.get()) == nullptr) return false;
  memory.release();
  return true;
}

void PauseAnsweringSentMessages(int milliseconds) noexcept {
  const ULONGLONG end = GetTickCount64() + static_cast<ULONGLONG>(milliseconds);
  for (ULONGLONG now = GetTickCount64(); now < end; now = GetTickCount64()) {
    MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(end - now), QS_SENDMESSAGE);
    MSG message;
    PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
  }
}

}  // namespace tavora
