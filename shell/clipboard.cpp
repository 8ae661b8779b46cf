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

void PutTextOnClipboard(HWND owner, const std::u16string& text) noexcept {
  const OpenedClipboard clipboard(owner);
  if (!clipboard.IsOpen()) return;
  auto memory = GlobalText(text);
  if (!memory || !EmptyClipboard()) return;
  // On success the clipboard owns the memory.
  if (SetClipboardData(CF_UNICODETEXT, memory.get()) != nullptr) memory.release();
}

}  // namespace tavora
