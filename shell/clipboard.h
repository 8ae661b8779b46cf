#pragma once
// The clipboard, written as the platform's message boxes write it: Unicode text only.
#include <windows.h>

#include <string>

namespace tavora {

// Replaces the clipboard's content with the text, the window being its owner. While another
// program holds the clipboard open, or when memory runs out, nothing changes and nothing fails.
void PutTextOnClipboard(HWND owner, const std::u16string& text) noexcept;

}  // namespace tavora
