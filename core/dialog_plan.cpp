/*
 * Turns a message, its kind, its buttons and the window code's measurements into a DialogPlan, and
 * builds the text the dialog copies. PlanDialog takes the title, icon, button order and initial
 * focus from the dialog rules, passes the measured message and widest caption to LayOutDialog, and
 * then centres the framed window on the screen. DialogCopyText uses the same button order, with
 * access marks stripped and line breaks made uniform.
 */
#include "core/dialog_plan.h"

#include <algorithm>

namespace tavora {

namespace {

constexpr std::u16string_view kDashes = u"---------------------------";
constexpr std::u16string_view kCrLf = u"\r\n";
constexpr std::u16string_view kCaptionGap = u"   ";

// "&" marks the next character as the access key; "&&" stands for one "&".
std::u16string WithoutAccessMarks(std::u16string_view caption) {
  std::u16string shown;
  for (std::size_t i = 0; i < caption.size(); ++i) {
    if (caption[i] == u'&' && ++i == caption.size()) break;
    shown += caption[i];
  }
  return shown;
}

// CR LF, a lone CR and a lone LF each end a line.
std::u16string WithCrLfBreaks(std::u16string_view text) {
  std::u16string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == u'\r' || text[i] == u'\n') {
      // A CR directly followed by an LF is one break, because the LF is skipped: "a\r\nb" gives
      // one CR LF, while "a\n\rb" gives two.
      if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
      out += kCrLf;
    } else {
      out += text[i];
    }
  }
  return out;
}

}  // namespace

std::u16string DialogCopyText(std::u16string_view title, std::u16string_view message,
                              DialogButtons buttons) {
  std::u16string captions;
  for (const auto b : ButtonsOf(buttons)) {
    captions += WithoutAccessMarks(InfoOf(b).caption);
    captions += kCaptionGap;
  }
  std::u16string text;
  const auto line = [&text](std::u16string_view content) {
    text += content;
    text += kCrLf;
  };
  line(kDashes);
  line(title);
  line(kDashes);
  line(WithCrLfBreaks(message));
  line(kDashes);
  line(captions);
  line(kDashes);
  return text;
}

DialogPlan PlanDialog(std::u16string_view message, DialogKind kind, DialogButtons buttons,
                      std::u16string_view focusName, std::u16string_view programTitle,
                      const DialogMeasures& measures) {
  DialogPlan plan;
  plan.title = DialogTitle(kind, programTitle);
  plan.icon = IconOf(kind);
  plan.message = std::u16string(message);

  // layout.buttons is read below by the same index as this vector, so the plan's buttons keep this
  // left-to-right order.
  const auto order = ButtonsOf(buttons);
  int widestCaption = 0;
  for (const auto b : order)
    widestCaption = std::max(widestCaption, measures.caption(InfoOf(b).caption));
  const PixelSize text = measures.message(message, MessageWrapWidth(measures.screen.width));
  const auto layout = LayOutDialog({text.width, text.height, plan.icon != DialogIcon::None,
                                    static_cast<int>(order.size()), widestCaption},
                                   measures.font);
  plan.iconBounds = layout.icon;
  plan.messageBounds = layout.text;
  for (std::size_t i = 0; i < order.size(); ++i) {
    // The caption view points into the static button table, so it stays valid after the plan is
    // returned.
    plan.buttons.push_back({order[i], InfoOf(order[i]).caption, layout.buttons[i]});
  }

  // The layout measures only the client area, so the frame and title bar are added before
  // centring.
  const int width = layout.clientWidth + measures.frame.width;
  const int height = layout.clientHeight + measures.frame.height;
  plan.window = {CentredOffset(measures.screen.width, width),
                 CentredOffset(measures.screen.height, height), width, height};

  plan.initialFocus = InitialFocus(buttons, focusName);
  plan.copyText = DialogCopyText(plan.title, message, buttons);
  plan.cues = InitialKeyboardCues();
  return plan;
}

}  // namespace tavora
