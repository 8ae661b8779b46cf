/*
 * Replays a recorded log of Win32 calls in order and returns one message for each resource rule
 * the program broke. Checker walks the calls once and keeps maps keyed by handle or thread for
 * windows, registry keys, fonts, device contexts, global memory, the clipboard, and COM and OLE
 * initialisation. Each call updates that state and reports a misuse at once; leftovers are
 * reported only when a ProcessEnd record is reached. BrokenCallRules builds a Checker for one log
 * and returns its messages.
 */
#include "tests/ui/call_rules.h"

#include <cstdio>
#include <map>
#include <string>

#include "tests/ui/ui_driver.h"

namespace tavora::ui {

namespace {

// One window seen in the log. made is set only by a successful CreateWindowExW record, and
// WindowCreated resets it to false, so Take relies on WindowCreated coming before the
// CreateWindowExW record of the same handle; windows not made by the program are never reported as
// leaked.
struct Window {
  DWORD thread = 0;
  bool child = false;
  UINT64 owner = 0;   // top-level windows only
  bool made = false;  // by the program's own CreateWindowExW
  bool alive = true;
};

// A block moves from Held to HandedOver on a successful SetClipboardData, or to Freed on
// GlobalFree; only Held blocks count as lost at the end.
enum class Memory { Held, HandedOver, Freed };
struct GlobalMemory {
  UINT64 flags = 0;
  Memory state = Memory::Held;
  // GlobalLock adds one and GlobalUnlock takes one away, with no floor; the count is checked only
  // at CloseClipboard, for handed-over blocks.
  int locks = 0;
};

struct Dc {
  DWORD thread = 0;
  // Only GetDC sets this; SelectObject on any other context adds an entry with it false, so a
  // ReleaseDC of that context is reported.
  bool fromGetDc = false;
  UINT64 selected = 0;  // a font of the program selected into it, if any
};

class Checker {
 public:
  explicit Checker(const std::vector<CallRecord>& calls) : calls_(calls) {}

  std::vector<std::string> Run() {
    // index_ is a member so that Broken and Named can say which call is being checked.
    for (index_ = 0; index_ < static_cast<int>(calls_.size()); ++index_) Take(calls_[index_]);
    return broken_;
  }

 private:
  void Broken(const std::string& rule) {
    char place[32];
    // For example, a rule broken at the twelfth call appends "<call text> [call 11]: <rule>".
    std::snprintf(place, sizeof place, " [call %d]", index_);
    broken_.push_back(TextOf(calls_[index_]) + place + ": " + rule);
  }

  // A call of the log, for a message that points back to it.
  std::string Named(int index) const {
    return TextOf(calls_[static_cast<std::size_t>(index)]) + " [call " + std::to_string(index) +
           "]";
  }

  // The predefined root keys live in this handle range; closing one is allowed and is not counted.
  static bool IsPredefinedKey(UINT64 key) { return key >= 0x80000000u && key <= 0x800000ffu; }

  void Take(const CallRecord& call) {
    const UINT64 a0 = call.args[0];
    switch (call.call) {
      case Call::WindowCreated: {
        const bool child = (call.args[1] & WS_CHILD) != 0;
        // args[1] is the style and args[3] the owner, which is kept only for top-level windows.
        windows_[a0] = {call.thread, child, child ? 0 : call.args[3], false, true};
        // OLE set up before the log began (it begins at the first window): the probe found it.
        if (!child && static_cast<INT64>(call.args[5]) == 1 && !ole_.contains(call.thread)) {
          // Seeding the count with 1 lets the program's matching OleUninitialize balance, and an
          // OleInitialize already counted on the thread is left as it is.
          ole_[call.thread] = 1;
        }
        break;
      }
      case Call::CreateWindowExW:
        if (call.result != 0) windows_[static_cast<UINT64>(call.result)].made = true;
        break;
      case Call::WindowDestroyed:
        for (const auto& [handle, owned] : windows_) {
          // Only a living top-level window made by the program and owned by the window being
          // destroyed counts; the loop stops at the first one, so each destruction reports once.
          if (owned.alive && owned.made && !owned.child && owned.owner == a0 && handle != a0) {
            Broken(
                "a window destroyed before a window it owns: the owned window must be destroyed "
                "first (DestroyWindow would destroy it behind the back of whoever holds it)");
            break;
          }
        }
        windows_[a0].alive = false;
        break;
      case Call::DestroyWindow: {
        const auto found = windows_.find(a0);
        // Handles the log never showed being created are not checked.
        if (found == windows_.end()) break;
        if (!found->second.alive) {
          Broken("DestroyWindow of a window already destroyed: each window is destroyed once");
        } else if (found->second.thread != call.thread) {
          Broken("DestroyWindow from another thread than the one that made the window");
        }
        break;
      }
      case Call::RegOpenKeyExW:
        // The count is per handle, so a handle opened twice must be closed twice.
        if (call.result == ERROR_SUCCESS) ++keys_[call.args[3]];
        break;
      case Call::RegCloseKey:
        if (IsPredefinedKey(a0)) break;
        // operator[] adds a zero entry for an unknown handle, which is then reported as not open.
        if (keys_[a0] <= 0) {
          Broken("RegCloseKey of a key that is not open: each key opened is closed once");
        } else {
          --keys_[a0];
        }
        break;
      case Call::CreateFontW:
      case Call::CreateFontIndirectW:
        // The index of the making call is stored so that the end report can point back to it
        // through Named.
        if (call.result != 0) fonts_[static_cast<UINT64>(call.result)] = index_;
        break;
      case Call::DeleteObject: {
        const auto font = fonts_.find(a0);
        if (font == fonts_.end()) break;  // a stock object, which may be deleted harmlessly
        if (font->second < 0) {
          Broken("DeleteObject of a font already deleted: each object is deleted once");
          break;
        }
        // Any context still holding this font counts, whichever thread selected it.
        for (const auto& [dc, state] : dcs_) {
          if (state.selected == a0) {
            Broken(
                "DeleteObject of a font still selected into a device context: select the "
                "original object back first");
            break;
          }
        }
        font->second = -1;
        break;
      }
      case Call::GetDC:
        if (call.result != 0) dcs_[static_cast<UINT64>(call.result)] = {call.thread, true, 0};
        break;
      case Call::SelectObject: {
        Dc& dc = dcs_[a0];
        const auto font = fonts_.find(call.args[1]);
        // Only a living font of the program is remembered; selecting anything else, such as the
        // original object, clears it, which is how ReleaseDC and DeleteObject know the font was
        // put back.
        dc.selected = font != fonts_.end() && font->second >= 0 ? call.args[1] : 0;
        break;
      }
      case Call::ReleaseDC: {
        // ReleaseDC takes the window first and the context second, hence args[1]; erasing the
        // entry makes a second release fail this lookup.
        const auto dc = dcs_.find(call.args[1]);
        if (dc == dcs_.end() || !dc->second.fromGetDc) {
          Broken(
              "ReleaseDC of a device context not got from GetDC, or released already: each is "
              "released once");
          break;
        }
        if (dc->second.thread != call.thread) {
          Broken("ReleaseDC from another thread than the one that called GetDC");
        }
        if (dc->second.selected != 0) {
          Broken(
              "ReleaseDC with a font of the program still selected into it: the original "
              "object is selected back when the drawing is done");
        }
        dcs_.erase(dc);
        break;
      }
      case Call::GlobalAlloc:
        // a0 is the uFlags of GlobalAlloc, later checked for GMEM_MOVEABLE.
        if (call.result != 0) memory_[static_cast<UINT64>(call.result)] = {a0, Memory::Held, 0};
        break;
      case Call::GlobalFree: {
        const auto found = memory_.find(a0);
        if (found == memory_.end()) break;
        if (found->second.state == Memory::HandedOver) {
          Broken(
              "GlobalFree of memory handed to the clipboard by SetClipboardData: the system "
              "owns it now, and the caller may not write to or free it");
        } else if (found->second.state == Memory::Freed) {
          Broken("GlobalFree of memory already freed: each block is freed once");
        }
        // The block is marked freed even when the free was reported, so later use is reported as
        // use after free.
        found->second.state = Memory::Freed;
        break;
      }
      case Call::GlobalLock:
      case Call::GlobalUnlock: {
        const auto found = memory_.find(a0);
        if (found == memory_.end()) break;
        GlobalMemory& block = found->second;
        if (block.state == Memory::Freed) {
          Broken("memory used after GlobalFree");
        } else if (block.state == Memory::HandedOver && !ClipboardOpenedBy(call.thread)) {
          Broken(
              "memory handed to the clipboard by SetClipboardData used after CloseClipboard: "
              "the system owns it; the caller may read it only until the clipboard is closed");
        }
        block.locks += call.call == Call::GlobalLock ? 1 : -1;
        break;
      }
      case Call::OpenClipboard:
        // A failed OpenClipboard leaves the clipboard state as it was.
        if (call.result == 0) break;
        if (clipboard_.open) Broken("OpenClipboard while the clipboard is open already");
        // a0 is the window passed to OpenClipboard; zero means opened with no window, which leaves
        // it without an owner.
        clipboard_ = {true, call.thread, a0, false};
        break;
      case Call::EmptyClipboard:
        if (!clipboard_.open)
          Broken("EmptyClipboard without the clipboard opened by OpenClipboard");
        clipboard_.emptied = true;
        break;
      case Call::SetClipboardData: {
        if (!clipboard_.open) {
          Broken("SetClipboardData without the clipboard opened by OpenClipboard");
        } else if (!clipboard_.emptied || clipboard_.owner == 0) {
          Broken(
              "SetClipboardData by a window that is not the clipboard's owner: the clipboard "
              "is opened with the window and emptied (EmptyClipboard) first; emptied while "
              "opened with no window, it has no owner, and Windows refuses the data");
        }
        const auto found = memory_.find(call.args[1]);
        // Memory not from GlobalAlloc skips the flag and state checks.
        if (found == memory_.end()) break;
        GlobalMemory& block = found->second;
        if ((block.flags & GMEM_MOVEABLE) == 0) {
          Broken("SetClipboardData of memory not allocated with GMEM_MOVEABLE");
        }
        if (block.state != Memory::Held) {
          Broken("SetClipboardData of memory that the program no longer holds");
        }
        // Only a successful hand-over gives the block to the system; after a failure the program
        // still holds it and must free it.
        if (call.result != 0) block.state = Memory::HandedOver;
        break;
      }
      case Call::CloseClipboard:
        if (!clipboard_.open) {
          Broken("CloseClipboard without the clipboard open");
          break;
        }
        for (const auto& [handle, block] : memory_) {
          if (block.state == Memory::HandedOver && block.locks > 0) {
            Broken(
                "CloseClipboard with the clipboard's memory still locked: it is unlocked "
                "before the clipboard is closed");
            break;
          }
        }
        clipboard_.open = false;
        break;
      case Call::CoInitialize:
      case Call::CoInitializeEx:
        if (call.result >= 0) ++com_[call.thread];  // S_FALSE too must be balanced
        break;
      case Call::OleInitialize:
        if (call.result >= 0) ++ole_[call.thread];
        break;
      case Call::CoUninitialize:
        // The count drops below zero even when reported, so a later CoInitialize only brings it
        // back to zero and is not reported at the end.
        if (com_[call.thread]-- <= 0) {
          Broken(
              "CoUninitialize without a CoInitialize of its own on this thread: each "
              "successful one is balanced by one CoUninitialize on the same thread");
        }
        break;
      case Call::OleUninitialize:
        if (ole_[call.thread]-- <= 0) {
          Broken(
              "OleUninitialize without an OleInitialize of its own on this thread: each "
              "successful one is balanced by one OleUninitialize on the same thread");
        }
        break;
      case Call::ProcessEnd:
        // Leftovers are checked at every ProcessEnd record; a log without one reports no leaks.
        AtTheEnd();
        break;
      default:
        break;
    }
  }

  bool ClipboardOpenedBy(DWORD thread) const {
    return clipboard_.open && clipboard_.thread == thread;
  }

  // What the program still holds when it ends, it has lost.
  void AtTheEnd() {
    for (const auto& [handle, window] : windows_) {
      // Child windows are skipped, as they go with their parent.
      if (window.alive && window.made && !window.child) {
        char text[64];
        // %#llx prints the handle in hex with a 0x prefix, for example 0x1a2b.
        std::snprintf(text, sizeof text, "%#llx", static_cast<unsigned long long>(handle));
        Broken(std::string("the window ") + text + " made by the program was never destroyed");
      }
    }
    for (const auto& [key, open] : keys_) {
      if (open > 0) Broken("a registry key left open: each key opened is closed with RegCloseKey");
    }
    for (const auto& [font, made] : fonts_) {
      if (made >= 0) {
        Broken("the font made by " + Named(made) +
               " never deleted: each one made is deleted with DeleteObject");
      }
    }
    for (const auto& [dc, state] : dcs_) {
      if (state.fromGetDc) Broken("a device context from GetDC never released with ReleaseDC");
    }
    for (const auto& [handle, block] : memory_) {
      if (block.state == Memory::Held) {
        Broken("memory from GlobalAlloc neither freed nor handed to the clipboard");
      }
    }
    if (clipboard_.open)
      Broken("the clipboard left open: OpenClipboard is followed by CloseClipboard");
    for (const auto& [thread, count] : com_) {
      if (count > 0) Broken("COM left initialised: CoInitialize without its CoUninitialize");
    }
    for (const auto& [thread, count] : ole_) {
      if (count > 0) Broken("OLE left initialised: OleInitialize without its OleUninitialize");
    }
  }

  struct Clipboard {
    bool open = false;
    DWORD thread = 0;
    // The window the clipboard was opened with; zero means none, and SetClipboardData is then
    // reported.
    UINT64 owner = 0;
    bool emptied = false;
  };

  const std::vector<CallRecord>& calls_;
  int index_ = 0;
  std::vector<std::string> broken_;
  std::map<UINT64, Window> windows_;
  std::map<UINT64, int> keys_;
  std::map<UINT64, int> fonts_;  // the call that made each, -1 once deleted
  std::map<UINT64, Dc> dcs_;
  std::map<UINT64, GlobalMemory> memory_;
  Clipboard clipboard_;
  std::map<DWORD, int> com_;
  std::map<DWORD, int> ole_;
};

}  // namespace

// An empty result, including for an empty log, means no rule was broken.
std::vector<std::string> BrokenCallRules(const std::vector<CallRecord>& calls) {
  return Checker(calls).Run();
}

}  // namespace tavora::ui
