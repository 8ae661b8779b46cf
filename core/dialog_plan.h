#pragma once
// Everything a message dialog shows when it opens, decided in one call from what the window code
// measures: title, icon, texts, where each part stands, which button has the focus, and the text
// that Ctrl+C puts on the clipboard. The window code only creates the windows from it; what a key
// does while the dialog is open is ActionForKey's to say.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/dialog_layout.h"
#include "core/dialog_rules.h"

namespace tavora {

struct PixelSize {
  int width = 0;
  int height = 0;
  friend bool operator==(const PixelSize&, const PixelSize&) = default;
};

// What only the window code can measure, in pixels of the primary screen.
struct DialogMeasures {
  DialogFontUnits font;  // the message font
  PixelSize screen;      // the primary screen
  PixelSize frame;       // what the frame and the title bar add to the client area
  // The message as drawn in the message font, wrapped at the given width.
  std::function<PixelSize(std::u16string_view message, int wrapWidth)> message;
  // A caption as drawn on a button ("&" underlines the next letter and is not drawn).
  std::function<int(std::u16string_view caption)> caption;
};

struct PlannedButton {
  DialogButton button;
  std::u16string_view caption;  // "&" marks the access key
  PixelRect bounds;
  friend bool operator==(const PlannedButton&, const PlannedButton&) = default;
};

// Every bound is in the dialog's client coordinates, except the window's, which is on the screen.
struct DialogPlan {
  std::u16string title;
  DialogIcon icon = DialogIcon::None;
  PixelRect iconBounds;  // empty without an icon
  std::u16string message;
  PixelRect messageBounds;
  std::vector<PlannedButton> buttons;            // left to right
  PixelRect window;                              // frame included
  DialogButton initialFocus = DialogButton::OK;  // also carries the emphasis at first
  std::u16string copyText;                       // what Ctrl+C and Ctrl+Insert copy
  KeyboardCues cues;                             // shown from the start
};

DialogPlan PlanDialog(std::u16string_view message, DialogKind kind, DialogButtons buttons,
                      std::u16string_view focusName, std::u16string_view programTitle,
                      const DialogMeasures& measures);

// The dialog as text, in the layout of the platform's message boxes: dashes, title, dashes,
// message, dashes, the captions without "&" each followed by three blanks, dashes; every line
// ends with CR LF, and so does every line break of the message, whatever it was.
std::u16string DialogCopyText(std::u16string_view title, std::u16string_view message,
                              DialogButtons buttons);

}  // namespace tavora
