/*
 * Checks two things: the text a dialog puts on the clipboard, and that PlanDialog builds a whole
 * dialog in one call. The copy cases compare DialogCopyText with the exact dashed shape.
 * FakeMeasures gives PlanDialog fixed metrics and records every measuring request it receives. The
 * planning tests then rebuild the expected layout through LayOutDialog and compare bounds,
 * centring, focus, cues and copy text against it.
 */
#include "core/dialog_plan.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/text.h"

namespace tavora {
namespace {

// The platform's message boxes copy in this shape; Ctrl+C in ours gives the same.
TEST(DialogCopy, TheTextOfEachKindOfDialog) {
  // Each section of the copied text (title, message, buttons) is closed by this line, CR LF
  // included, and the text also opens with it.
  const std::u16string dashes = u"---------------------------\r\n";
  struct Case {
    const char* name;
    std::u16string title;
    std::u16string message;
    DialogButtons buttons;
    std::u16string expected;
  };
  const Case cases[] = {
      {"error with the server's text", u"エラー",
       u"処理に失敗しました。：ERROR: relation \"tmp_user_file_data\" does not exist", mbOK,
       dashes + u"エラー\r\n" + dashes +
           u"処理に失敗しました。：ERROR: relation \"tmp_user_file_data\" does not exist\r\n" +
           dashes + u"OK   \r\n" + dashes},
      {"information on two lines", u"情報",
       u"エラー復旧が正常に完了しました。\r\nこの画面を閉じてTavoraで年次更新を進めてください。",
       mbOK,
       dashes + u"情報\r\n" + dashes +
           u"エラー復旧が正常に完了しました。\r\nこの画面を閉じてTavoraで年次更新を進めてください。"
           u"\r\n" +
           dashes + u"OK   \r\n" + dashes},
      {"confirmation: captions without the access mark", u"確認", u"よろしいですか？", mbYesNo,
       dashes + u"確認\r\n" + dashes + u"よろしいですか？\r\n" + dashes +
           u"はい(Y)   いいえ(N)   \r\n" + dashes},
      // A server's text may break its lines with LF alone, or CR alone.
      {"every line break becomes CR LF", u"エラー", u"a\nb\rc\r\n\nd\t&e", mbOK,
       dashes + u"エラー\r\n" + dashes + u"a\r\nb\r\nc\r\n\r\nd\t&e\r\n" + dashes + u"OK   \r\n" +
           dashes},
      {"every button, in their order", u"Tavorarepair", u"", 0x0FFF,
       dashes + u"Tavorarepair\r\n" + dashes + u"\r\n" + dashes +
           u"はい(Y)   いいえ(N)   OK   キャンセル   中止(A)   再試行(R)   無視(I)   すべて(A)   "
           u"すべていいえ(O)   すべてはい(A)   ヘルプ(H)   閉じる(C)   \r\n" +
           dashes},
  };
  for (const auto& c : cases) {
    // Both sides go through ToUtf8 before comparing, so a failure is shown as UTF-8 text with the
    // case name.
    EXPECT_EQ(ToUtf8(DialogCopyText(c.title, c.message, c.buttons)), ToUtf8(c.expected)) << c.name;
  }
}

// Measures a caption as 7 pixels a character and a message as one line of 8 pixels a character
// and 13 pixels high, and records what it was asked.
struct FakeMeasures {
  std::vector<std::u16string> captions;
  std::vector<int> wrapWidths;

  DialogMeasures Get() {
    // Font units of 6x13, a 1024x768 screen, and a frame that adds 8 pixels of width and 30 of
    // height; the expected window in the plan test is derived from exactly these numbers.
    return {{6, 13},
            {1024, 768},
            {8, 30},
            [this](std::u16string_view message, int wrapWidth) {
              wrapWidths.push_back(wrapWidth);
              // The wrap width is recorded but ignored, so any message measures as one line
              // however long it is.
              return PixelSize{8 * static_cast<int>(message.size()), 13};
            },
            [this](std::u16string_view caption) {
              captions.emplace_back(caption);
              return 7 * static_cast<int>(caption.size());
            }};
  }
};

TEST(DialogPlanning, OneCallPlansTheWholeDialog) {
  FakeMeasures fake;
  const std::u16string message = u"進級処理画面のエラー復旧を行います。よろしいですか？";
  const auto plan =
      PlanDialog(message, DialogKind::Confirmation, mbYesNo, u"NO", u"Tavorarepair", fake.Get());

  EXPECT_EQ(plan.title, u"確認");
  EXPECT_EQ(plan.icon, DialogIcon::Question);
  EXPECT_EQ(plan.message, message);
  // 1024 / 2 = 512, the same rule MessageWrapWidth applies.
  EXPECT_EQ(fake.wrapWidths, std::vector<int>{512}) << "wrapped at half the screen's width";
  EXPECT_EQ(fake.captions, (std::vector<std::u16string>{u"はい(&Y)", u"いいえ(&N)"}))
      << "each requested caption measured as drawn, in order";
  // Widest caption 7 * 7 = 49: "いいえ(&N)" is 7 code units at 7 pixels each, the longer of the two
  // measured captions.
  const auto layout = LayOutDialog({8 * static_cast<int>(message.size()), 13, true, 2, 7 * 7},
                                   DialogFontUnits{6, 13});
  EXPECT_EQ(plan.messageBounds, layout.text);
  EXPECT_EQ(plan.iconBounds, layout.icon);
  ASSERT_EQ(plan.buttons.size(), 2u);
  EXPECT_EQ(plan.buttons[0], (PlannedButton{DialogButton::Yes, u"はい(&Y)", layout.buttons[0]}));
  EXPECT_EQ(plan.buttons[1], (PlannedButton{DialogButton::No, u"いいえ(&N)", layout.buttons[1]}));
  // Centred on the screen with its frame.
  const int width = layout.clientWidth + 8;
  const int height = layout.clientHeight + 30;
  // With the integer halves, a width of 301 would give a left of 512 - 150 = 362.
  EXPECT_EQ(plan.window, (PixelRect{512 - width / 2, 384 - height / 2, width, height}));

  // The requested focus "NO" matches the No button regardless of ASCII case.
  EXPECT_EQ(plan.initialFocus, DialogButton::No);
  EXPECT_EQ(plan.copyText, DialogCopyText(u"確認", message, mbYesNo));
  // The access keys underlined and the focus rectangle shown before any key is pressed.
  EXPECT_EQ(plan.cues, (KeyboardCues{true, true}));
}

TEST(DialogPlanning, ACustomDialogHasTheProgramsTitleAndNoIcon) {
  FakeMeasures fake;
  const auto plan = PlanDialog(u"x", DialogKind::Custom, mbOK, u"", u"Tavorarepair", fake.Get());
  EXPECT_EQ(plan.title, u"Tavorarepair");
  EXPECT_EQ(plan.icon, DialogIcon::None);
  EXPECT_EQ(plan.iconBounds, PixelRect{});
  // An empty focus name falls back to the default button, which for mbOK is OK.
  EXPECT_EQ(plan.initialFocus, DialogButton::OK);
  EXPECT_TRUE(plan.copyText.starts_with(u"---------------------------\r\nTavorarepair\r\n"));
}

}  // namespace
}  // namespace tavora
