#include <gtest/gtest.h>

#include "UiTestSupport.h"
#include "kit/ui/Button.h"
#include "kit/ui/Label.h"
#include "kit/ui/TextField.h"

using kit::Rect;

namespace {

std::shared_ptr<kit::Label> label(const std::string& text, Rect frame) {
  auto l = std::make_shared<kit::Label>(frame);
  l->setText(text);
  return l;
}

class RetryButton : public kit::Button {
 public:
  using Button::Button;
};

using ScreenTesterTest = UiTest;

}  // namespace

TEST_F(ScreenTesterTest, DumpListsVisibleTextsInTreeOrderWithWindowFrames) {
  auto screen = std::make_shared<kit::View>(Rect(0, 0, 320, 568));
  window->addSubview(screen);
  auto header = std::make_shared<kit::View>(Rect(10, 20, 300, 100));
  screen->addSubview(header);
  header->addSubview(label("昨日收益(元)", Rect(5, 5, 100, 17.5)));
  header->addSubview(label("", Rect(5, 30, 100, 20)));  // empty: not listed
  auto retry = std::make_shared<RetryButton>(Rect(96, 300, 128, 44));
  retry->setTitle("请点击重试");
  screen->addSubview(retry);
  auto field = std::make_shared<kit::TextField>(Rect(15, 400, 290, 40));
  field->setPlaceholder("请输入手机号");
  screen->addSubview(field);
  auto multiline = label("第一行\n\"第二行\"", Rect(0, 500, 320, 40));
  multiline->setNumberOfLines(0);
  screen->addSubview(multiline);

  EXPECT_EQ(tester.dump(),
            "Label \"昨日收益(元)\" 15,25,100,17.5\n"
            "RetryButton \"请点击重试\" 96,300,128,44\n"
            "TextField \"请输入手机号\" 15,400,290,40\n"
            "Label \"第一行\\n\\\"第二行\\\"\" 0,500,320,40\n");
}

TEST_F(ScreenTesterTest, HiddenTransparentClippedAndOffscreenTextsAreNotShown) {
  auto clipper = std::make_shared<kit::View>(Rect(0, 0, 100, 100));
  clipper->setClipsToBounds(true);
  window->addSubview(clipper);
  clipper->addSubview(label("inside", Rect(10, 10, 50, 20)));
  clipper->addSubview(label("clipped", Rect(150, 10, 50, 20)));
  window->addSubview(label("offscreen", Rect(400, 10, 50, 20)));
  auto faded = label("faded", Rect(10, 200, 50, 20));
  faded->setAlpha(0);
  window->addSubview(faded);
  auto parent = std::make_shared<kit::View>(Rect(0, 300, 320, 100));
  parent->setHidden(true);
  parent->addSubview(label("in hidden parent", Rect(0, 0, 100, 20)));
  window->addSubview(parent);
  auto half = label("half", Rect(80, 10, 50, 20));
  clipper->addSubview(half);

  std::vector<std::string> texts;
  for (auto& s : tester.shownTexts()) texts.push_back(s.text);
  EXPECT_EQ(texts, (std::vector<std::string>{"inside", "half"}));
  kit::Rect visible;
  ASSERT_TRUE(tester.isVisible(*half, &visible));
  EXPECT_EQ(visible, Rect(80, 10, 20, 20));
  EXPECT_FALSE(tester.tap("clipped"));
}

TEST_F(ScreenTesterTest, TapGoesThroughHitTestingLikeAFinger) {
  auto button = std::make_shared<kit::Button>(Rect(10, 10, 100, 40));
  button->setTitle("登录");
  window->addSubview(button);
  int taps = 0;
  button->addAction(kit::ControlEvent::TouchUpInside, [&](kit::Control&) { ++taps; });
  ASSERT_TRUE(tester.tap("登录"));
  EXPECT_EQ(taps, 1);
  // Something laid over the button takes the finger instead.
  window->addSubview(std::make_shared<kit::View>(Rect(0, 0, 320, 100)));
  EXPECT_TRUE(tester.tap("登录"));
  EXPECT_EQ(taps, 1);
}

TEST(ScreenTesterFormat, NumbersAreWholeWhenWholeAndShortOtherwise) {
  EXPECT_EQ(kit::ScreenTester::formatNumber(12), "12");
  EXPECT_EQ(kit::ScreenTester::formatNumber(-0.0), "0");
  EXPECT_EQ(kit::ScreenTester::formatNumber(75.5), "75.5");
  EXPECT_EQ(kit::ScreenTester::formatNumber(1.0 / 3), "0.33");
  EXPECT_EQ(kit::ScreenTester::formatNumber(-44), "-44");
}
