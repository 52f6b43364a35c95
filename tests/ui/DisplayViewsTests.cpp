/*
 * Tests the display-only views: the transaction hint, the info table, the status view, the
 * footer's buy button, the phone line and the display cell. Each test builds its view directly,
 * sets content and checks frames, label texts, colours or recorded draw commands. Expected sizes
 * are worked out from the 12- and 14-point system line heights. The phone test reads the shared
 * application's list of opened URLs. That list outlives a single test, so the test compares counts
 * before and after.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "kit/render/Renderer.h"
#include "kit/ui/Application.h"
#include "support/TestSupport.h"
#include "ui/DisplayTableViewCell.h"
#include "ui/FormCellSupport.h"
#include "ui/InfoTableView.h"
#include "ui/KTDFooterView.h"
#include "ui/KTPhoneView.h"
#include "ui/KTTransationHintView.h"
#include "ui/TransationStatusView.h"

namespace kestrova {
namespace {

class DisplayViewsTest : public ::testing::Test {
 protected:
  // Metrics are installed before any view is built, because every expected height below is derived
  // from font line heights.
  DisplayViewsTest() { kit::installTextMetrics(); }
  testsupport::ManualTime time_;
};

TEST_F(DisplayViewsTest, HintViewHeights) {
  KTTransationHintView hint(kit::Rect(0, 0, 320, 0));
  const double line = kit::Font::system(12).lineHeight();
  hint.setTitleType(KTTransationHintView::kTitleNone);
  // With no title the value label is inset 15 points on each side: 320 - 2 x 15 = 290 wide.
  EXPECT_EQ(hint.valueLabel()->frame().x(), 15);
  EXPECT_EQ(hint.valueLabel()->frame().width(), 290);
  // One line of hint is 16 points of padding plus one 12-point line height.
  EXPECT_EQ(hint.heightWithHint("请在工作日15:00前操作"), 16 + line);
  EXPECT_TRUE(hint.titleImage()->isHidden());
  EXPECT_TRUE(hint.titleLabel()->isHidden());

  // 60 full-width characters at 12 points wrap in 290 points after 24 of them: three lines.
  std::string wide;
  for (int i = 0; i < 60; ++i) wide += "提";
  EXPECT_EQ(hint.heightWithHint(wide), 16 + 3 * line);
  // Each paragraph of a styled hint is measured on its own.
  EXPECT_EQ(hint.heightWithAttributeHint(StyledText{"第一行\n第二行", {}}), 16 + 2 * line);

  // An empty string and a missing hint both measure 0 and leave the value label's text empty.
  EXPECT_EQ(hint.heightWithHint(std::string()), 0);
  EXPECT_EQ(hint.heightWithHint(std::nullopt), 0);
  EXPECT_EQ(hint.valueLabel()->text(), "");
  EXPECT_EQ(hint.heightWithAttributeHint(std::nullopt), 0);
}

TEST_F(DisplayViewsTest, HintViewTitleTypes) {
  KTTransationHintView hint(kit::Rect(0, 0, 320, 0));
  hint.setTitleType(KTTransationHintView::kTitleWord);
  hint.heightWithHint("提示文字");
  EXPECT_TRUE(hint.titleImage()->isHidden());
  EXPECT_FALSE(hint.titleLabel()->isHidden());
  EXPECT_EQ(hint.titleLabel()->text(), "提示：");
  // In word mode the value label starts exactly where the "提示：" title ends.
  EXPECT_EQ(hint.valueLabel()->frame().x(), hint.titleLabel()->frame().maxX());

  hint.setTitleType(KTTransationHintView::kTitleIcon);
  hint.setHighlightTitle(true);
  EXPECT_FALSE(hint.titleImage()->isHidden());
  EXPECT_TRUE(hint.titleLabel()->isHidden());
  // Highlighting swaps the icon to its highlighted image.
  EXPECT_EQ(hint.titleImage()->currentImage(), hint.titleImage()->highlightedImage());

  const kit::Rect before = hint.valueLabel()->frame();
  // An unknown type 7 is stored as given but moves nothing: the value label keeps its frame.
  hint.setTitleType(7);
  EXPECT_EQ(hint.titleType(), 7u);
  EXPECT_EQ(hint.valueLabel()->frame(), before);
}

TEST_F(DisplayViewsTest, InfoTableHeightsAndRows) {
  const double l = kit::Font::system(14).lineHeight();  // 17
  InfoTableView plain(kit::Rect(0, 10, 320, 0));
  plain.setTitleArray({"金额", "备注"});
  plain.setValueArray({"100元", ""});
  // Height is 15 of top padding plus one line and 15 of spacing per row: 15 + 2 x (17 + 15) = 79,
  // with the y of 10 kept.
  EXPECT_EQ(plain.frame(), kit::Rect(0, 10, 320, 15 + 2 * (l + 15)));
  const auto rows = plain.drawCommands();
  // Two rows give four texts. In each row the right-column text, at x 105 and 200 wide in grey, is
  // recorded before the row's title.
  ASSERT_EQ(rows.texts.size(), 4u);
  EXPECT_EQ(rows.texts[0].rect, kit::Rect(105, 15, 200, l));
  EXPECT_EQ(rows.texts[0].style.color, rgb255(165, 165, 165));
  EXPECT_EQ(rows.texts[1].text, "金额");
  // The empty value advances only 15 while drawing.
  EXPECT_EQ(rows.texts[2].rect.y(), 15 + l + 15);
  ASSERT_EQ(rows.fills.size(), 1u);
  // Two rows give a single 0.5-high separator, ending where the third row would begin: y = 15 + 17
  // + 15 + 15 - 0.5 = 61.5.
  EXPECT_EQ(rows.fills[0].rect, kit::Rect(0, 15 + l + 15 + 15 - 0.5, 320, 0.5));

  InfoTableView headed(kit::Rect(0, 0, 320, 0));
  headed.setTitle("订单信息");
  headed.setTitleArray({"a", "b"});
  headed.setColorArray({rgb255(1, 2, 3), rgb255(4, 5, 6)});
  // 30 digits at 14 points wrap in 200 points: two lines.
  headed.setValueArray({"x", std::string(30, '8')});
  // The title line plus 30 comes first, then one line plus 15 for "x" and two lines plus 15 for
  // the wrapped digits: 17 + 30 + 32 + 49 = 128.
  EXPECT_EQ(headed.frame().height(), l + 30 + (l + 15) + (2 * l + 15));
  const auto drawn = headed.drawCommands();
  EXPECT_EQ(drawn.texts[0].text, "订单信息");
  // texts[0] is the title, so texts[1] and texts[3] are the two rows' right-column texts, and they
  // take the colours in row order.
  EXPECT_EQ(drawn.texts[1].rect.y(), l + 30);
  EXPECT_EQ(drawn.texts[1].style.color, rgb255(1, 2, 3));
  EXPECT_EQ(drawn.texts[3].style.color, rgb255(4, 5, 6));

  // Lists of unequal length and the empty list draw without a fault.
  InfoTableView empty(kit::Rect(0, 0, 320, 0));
  empty.setColorArray({rgb255(1, 2, 3)});
  empty.setValueArray({});
  // With no rows only the 15 points of top padding remain.
  EXPECT_EQ(empty.frame().height(), 15);
  empty.setValueArray({"1", "2"});
  // Two values with no titles and a single colour still record exactly two texts.
  EXPECT_EQ(empty.drawCommands().texts.size(), 2u);
  kit::GraphicsContext context(kit::Size{320, 100});
  empty.draw(context);
}

TEST_F(DisplayViewsTest, StatusViewLayoutAndStyledStatus) {
  TransationStatusView status(kit::Rect(0, 0, 320, TransationStatusView::viewHeight()));
  // The 40-point image is centred across 320, at (320 - 40) / 2 = 140, and sits 30 from the top.
  EXPECT_EQ(status.imageView()->frame(), kit::Rect(140, 30, 40, 40));
  status.setStatus("购买成功");
  EXPECT_EQ(status.statusLabel()->text(), "购买成功");
  EXPECT_EQ(status.statusLabel()->textColor(), rgb255(49, 49, 49));
  kit::TextStyleRun run;
  run.range = {0, 2};
  run.color = rgb255(255, 0, 0);
  // A styled status keeps its runs: here one red run over the first two characters.
  status.setStatus(StyledText{"失败原因", {run}});
  EXPECT_EQ(status.statusLabel()->styleRuns().size(), 1u);
  const double centre = status.statusDescLabel()->center().y;
  status.setStatusDesc("预计明日到账");
  // Setting a description re-centres its label at x 160, half of 320, and keeps its vertical
  // centre.
  EXPECT_EQ(status.statusDescLabel()->center(), (kit::Point{160, centre}));
}

TEST_F(DisplayViewsTest, FooterAndPhoneLine) {
  KTDFooterView footer(kit::Rect(0, 0, 320, 60));
  EXPECT_EQ(footer.buyButton()->frame(), kit::Rect(10, 10, 300, 40));
  footer.buyButton()->sendActions(kit::ControlEvent::TouchUpInside);  // no callback set: ignored
  int taps = 0;
  // The callback captures taps by reference, so each tap is counted in this scope.
  footer.setClickBuy([&] { ++taps; });
  footer.buyButton()->sendActions(kit::ControlEvent::TouchUpInside);
  EXPECT_EQ(taps, 1);

  KTPhoneView phone(kit::Rect(0, 0, 320, 50));
  EXPECT_EQ(phone.labelPhone()->text(), std::string("客服电话：") + KTPhoneView::kServicePhone);
  phone.setPhoneTitle("热线");
  ASSERT_EQ(phone.labelPhone()->styleRuns().size(), 1u);
  // The one blue run starts at location 2, the length of the two-character title just set.
  EXPECT_EQ(phone.labelPhone()->styleRuns()[0].range.location, 2u);
  EXPECT_EQ(phone.labelPhone()->styleRuns()[0].color, rgb255(58, 146, 255));
  // The opened-URL list is shared across tests, so the check is one more than before, not an
  // absolute size.
  const size_t opened = kit::Application::shared().openedURLs().size();
  phone.phoneButton()->sendActions(kit::ControlEvent::TouchUpInside);
  ASSERT_EQ(kit::Application::shared().openedURLs().size(), opened + 1);
  EXPECT_EQ(kit::Application::shared().openedURLs().back().rfind("tel://", 0), 0u);
}

TEST_F(DisplayViewsTest, DisplayCellQuestionRow) {
  DisplayTableViewCell cell;
  // Question mode fills the value label with a prompt straight away.
  cell.setMode(DisplayTableViewCell::kModeQuestion);
  const std::string prompt = cell.valueLabel()->text();
  EXPECT_FALSE(prompt.empty());
  cell.setTitleText("密保问题");
  // Two flag bits are set together; after updateView both the top and the bottom line show.
  cell.setSepratorState(2 | 8);
  cell.updateView();
  // Setting a title leaves the prompt in place.
  EXPECT_EQ(cell.valueLabel()->text(), prompt);
  EXPECT_FALSE(cell.topLineView()->isHidden());
  EXPECT_FALSE(cell.bottomLineView()->isHidden());
  cell.setAttributedString(StyledText{"我的小学", {}});
  cell.updateView();
  // In question mode a styled string replaces the prompt once the view is updated.
  EXPECT_EQ(cell.valueLabel()->text(), "我的小学");

  DisplayTableViewCell other;
  other.setAttributedString(StyledText{"忽略", {}});
  // A cell left in its starting mode ignores the styled string and keeps an empty label.
  EXPECT_EQ(other.valueLabel()->text(), "");
}

}  // namespace
}  // namespace kestrova
