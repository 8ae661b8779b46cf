#pragma once
// The clipboard, written as the platform's message boxes write it: Unicode text only.
#include <windows.h>

#include <string>

namespace tavora {

// Replaces the clipboard's content with the text, the window being its owner; true once the text
// is there. False while another program holds the clipboard open (nothing changes then), or when
// memory runs out.
bool PutTextOnClipboard(HWND owner, const std::u16string& text) noexcept;

// Waits, still answering the messages that other threads send to this one (the program that holds
// the clipboard may be waiting for an answer), while posted input stays in the queue.
void PauseAnsweringSentMessages(int milliseconds) noexcept;

}  // namespace tavora
