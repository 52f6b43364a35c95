#include <gtest/gtest.h>

#include "UiTestSupport.h"
#include "kit/ui/ActionSheet.h"
#include "kit/ui/AlertView.h"
#include "kit/ui/ProgressOverlay.h"
#include "kit/ui/Toast.h"

using kit::Rect;

namespace {

class AlertLog : public kit::AlertViewDelegate, public kit::ActionSheetDelegate {
 public:
  std::vector<std::string> events;
  void alertViewClickedButton(kit::AlertView&, int i) override {
    events.push_back("clicked " + std::to_string(i));
  }
  void alertViewWillDismiss(kit::AlertView&, int i) override {
    events.push_back("will-dismiss " + std::to_string(i));
  }
  void alertViewDidDismiss(kit::AlertView&, int i) override {
    events.push_back("did-dismiss " + std::to_string(i));
  }
  void actionSheetClickedButton(kit::ActionSheet&, int i) override {
    events.push_back("sheet " + std::to_string(i));
  }
};

using OverlayTest = UiTest;

}  // namespace

TEST_F(OverlayTest, AnAlertReportsTheTappedButtonAndGoesAway) {
  auto log = std::make_shared<AlertLog>();
  int handled = -1;
  {
    auto alert = std::make_shared<kit::AlertView>("提示", "确定要退出登录吗？", log, "取消",
                                                  std::vector<std::string>{"确定"});
    alert->setHandler([&](kit::AlertView&, int i) { handled = i; });
    alert->show();
  }  // the window keeps it while it shows
  EXPECT_TRUE(tester.isShown("确定要退出登录吗？"));
  ASSERT_TRUE(tester.tap("确定"));
  EXPECT_EQ(handled, 1);
  EXPECT_EQ(log->events, (std::vector<std::string>{"clicked 1", "will-dismiss 1"}));
  tester.pump(kit::AlertView::kDismissDuration);
  EXPECT_EQ(log->events.back(), "did-dismiss 1");
  EXPECT_FALSE(tester.isShown("提示"));
}

TEST_F(OverlayTest, AnAlertStaysAboveScreensAndCanBeClosedFromCode) {
  auto alert =
      std::make_shared<kit::AlertView>("提示", "", std::weak_ptr<kit::AlertViewDelegate>(), "我知道了");
  alert->addButton("去看看");
  alert->show();
  auto screen = std::make_shared<kit::View>(window->bounds());
  screen->setBackgroundColor(kit::Color::white());
  window->insertContentView(screen);
  EXPECT_EQ(window->subviews().back(), alert);
  EXPECT_EQ(alert->cancelButtonIndex(), 0);
  EXPECT_EQ(alert->firstOtherButtonIndex(), 1);
  alert->dismissWithClickedButtonIndex(0, false);
  EXPECT_FALSE(alert->isVisible());
  EXPECT_FALSE(tester.isShown("我知道了"));
}

TEST_F(OverlayTest, AnActionSheetOrdersItsButtonsAndCancelsOnATapOutside) {
  auto log = std::make_shared<AlertLog>();
  auto sheet =
      std::make_shared<kit::ActionSheet>("", log, "取消", "删除", std::vector<std::string>{"拍照", "相册"});
  EXPECT_EQ(sheet->destructiveButtonIndex(), 0);
  EXPECT_EQ(sheet->cancelButtonIndex(), 3);
  EXPECT_EQ(sheet->buttonTitle(1), "拍照");
  sheet->showInView(*window);
  ASSERT_TRUE(tester.tap("相册"));
  tester.pump(1);
  sheet->showInView(*window);
  tester.tapAt({160, 50});
  EXPECT_EQ(log->events, (std::vector<std::string>{"sheet 2", "sheet 3"}));
}

TEST_F(OverlayTest, AToastShowsForItsDurationOnTheClock) {
  kit::Toast::show("网络不给力", 3.0);
  auto shown = tester.shownTexts();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].text, "网络不给力");
  EXPECT_NEAR(shown[0].frame.midY(), 284, 1);  // centred
  tester.pump(2.9);
  EXPECT_TRUE(tester.isShown("网络不给力"));
  tester.pump(0.1 + kit::Toast::kFadeDuration);
  EXPECT_FALSE(tester.isShown("网络不给力"));
  EXPECT_TRUE(kit::Toast::toastsIn(*window).empty());

  // A new toast in the same place replaces the one showing.
  kit::Toast::show("一", 3.0, kit::ToastPosition::Bottom);
  kit::Toast::show("二", 3.0, kit::ToastPosition::Bottom);
  EXPECT_FALSE(tester.isShown("一"));
  EXPECT_TRUE(tester.isShown("二"));
}

TEST_F(OverlayTest, ProgressOverlaysShowTextAndAreHiddenTogether) {
  auto screen = std::make_shared<kit::View>(window->bounds());
  window->insertContentView(screen);
  auto first = kit::ProgressOverlay::showOn(*screen);
  first->setLabelText("请稍后");
  auto second = kit::ProgressOverlay::showOn(*screen);
  second->setMode(kit::ProgressOverlayMode::Text);
  second->setLabelText("已复制");
  second->hide(true, 1.0);
  EXPECT_TRUE(tester.isShown("请稍后"));
  EXPECT_TRUE(tester.isShown("已复制"));
  tester.pump(1.0 + kit::ProgressOverlay::kFadeDuration);
  EXPECT_FALSE(tester.isShown("已复制"));
  EXPECT_EQ(kit::ProgressOverlay::overlaysOn(*screen).size(), 1u);

  bool completed = false;
  first->setCompletion([&] { completed = true; });
  kit::ProgressOverlay::showOn(*screen);
  EXPECT_EQ(kit::ProgressOverlay::hideAllOn(*screen, false), 2u);
  EXPECT_TRUE(completed);
  EXPECT_TRUE(kit::ProgressOverlay::overlaysOn(*screen).empty());
}
