/*
 * Tests for alerts, action sheets, toasts and progress overlays, using the UiTest fixture's window
 * and tester. Each test shows an overlay and acts on it by tapping, by calling it from code or by
 * advancing time with tester.pump. It then checks what the screen shows and the order of delegate
 * calls. AlertLog turns delegate calls into strings so a whole sequence can be compared at once.
 * The Asker given to an overlay decides which screen it is asked for and whether it serves the
 * account.
 */
#include <gtest/gtest.h>

#include "UiTestSupport.h"
#include "kit/ui/ActionSheet.h"
#include "kit/ui/AlertView.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/ProgressOverlay.h"
#include "kit/ui/Toast.h"

using kit::Rect;

namespace {

// Serves as delegate for both alerts and sheets, appending one string per callback in arrival
// order, so a test compares the whole sequence with one EXPECT_EQ.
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
    auto alert = std::make_shared<kit::AlertView>(kit::Asker::app(false), "提示", "确定要退出登录吗？", log,
                                                  "取消", std::vector<std::string>{"确定"});
    alert->setHandler([&](kit::AlertView&, int i) { handled = i; });
    alert->show();
  }  // the window keeps it while it shows
  EXPECT_TRUE(tester.isShown("确定要退出登录吗？"));
  ASSERT_TRUE(tester.tap("确定"));
  // The cancel title "取消" takes index 0, so the first of the other titles, "确定", is index 1.
  EXPECT_EQ(handled, 1);
  // The dismiss is still running here, so "did-dismiss" is not yet logged; it arrives only once
  // kDismissDuration has been pumped.
  EXPECT_EQ(log->events, (std::vector<std::string>{"clicked 1", "will-dismiss 1"}));
  tester.pump(kit::AlertView::kDismissDuration);
  EXPECT_EQ(log->events.back(), "did-dismiss 1");
  EXPECT_FALSE(tester.isShown("提示"));
}

TEST_F(OverlayTest, AnAlertStaysAboveScreensAndCanBeClosedFromCode) {
  auto alert = std::make_shared<kit::AlertView>(kit::Asker::app(false), "提示", "",
                                                std::weak_ptr<kit::AlertViewDelegate>(), "我知道了");
  alert->addButton("去看看");
  alert->show();
  auto screen = std::make_shared<kit::View>(window->bounds());
  screen->setBackgroundColor(kit::Color::white());
  // The content screen is inserted after the alert was shown, yet the alert must remain the last
  // subview, that is the frontmost.
  window->insertContentView(screen);
  EXPECT_EQ(window->subviews().back(), alert);
  EXPECT_EQ(alert->cancelButtonIndex(), 0);
  EXPECT_EQ(alert->firstOtherButtonIndex(), 1);
  // With false as the second argument the alert is hidden at once, with no pump needed before the
  // checks below.
  alert->dismissWithClickedButtonIndex(0, false);
  EXPECT_FALSE(alert->isVisible());
  EXPECT_FALSE(tester.isShown("我知道了"));
}

TEST_F(OverlayTest, AnActionSheetOrdersItsButtonsAndCancelsOnATapOutside) {
  auto log = std::make_shared<AlertLog>();
  auto sheet = std::make_shared<kit::ActionSheet>(kit::Asker::app(false), "", log, "取消", "删除",
                                                  std::vector<std::string>{"拍照", "相册"});
  // The destructive title comes first at 0, the other titles follow at 1 and 2, and cancel is last
  // at 3.
  EXPECT_EQ(sheet->destructiveButtonIndex(), 0);
  EXPECT_EQ(sheet->cancelButtonIndex(), 3);
  EXPECT_EQ(sheet->buttonTitle(1), "拍照");
  sheet->showInView(*window);
  ASSERT_TRUE(tester.tap("相册"));
  // Gives the first dismissal time to run before the same sheet is shown again.
  tester.pump(1);
  sheet->showInView(*window);
  // A point away from the sheet's buttons reports the cancel index, 3, to the delegate.
  tester.tapAt({160, 50});
  EXPECT_EQ(log->events, (std::vector<std::string>{"sheet 2", "sheet 3"}));
}

TEST_F(OverlayTest, AToastShowsForItsDurationOnTheClock) {
  kit::Toast::show("网络不给力", 3.0);
  auto shown = tester.shownTexts();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].text, "网络不给力");
  // 284 is half of a 568-point-high window.
  EXPECT_NEAR(shown[0].frame.midY(), 284, 1);  // centred
  // 2.9 is just under the 3.0 duration; the next pump of 0.1 plus kFadeDuration takes it past the
  // end of the fade.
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
  // Both overlays go on the same screen, so overlaysOn and hideAllOn see them together.
  auto first = kit::ProgressOverlay::showOn(*screen);
  first->setLabelText("请稍后");
  auto second = kit::ProgressOverlay::showOn(*screen);
  second->setMode(kit::ProgressOverlayMode::Text);
  second->setLabelText("已复制");
  // The hide waits 1.0 and then fades, so right after this call both texts still show.
  second->hide(true, 1.0);
  EXPECT_TRUE(tester.isShown("请稍后"));
  EXPECT_TRUE(tester.isShown("已复制"));
  tester.pump(1.0 + kit::ProgressOverlay::kFadeDuration);
  EXPECT_FALSE(tester.isShown("已复制"));
  // Only the second overlay has gone; the first keeps showing "请稍后".
  EXPECT_EQ(kit::ProgressOverlay::overlaysOn(*screen).size(), 1u);

  bool completed = false;
  first->setCompletion([&] { completed = true; });
  kit::ProgressOverlay::showOn(*screen);
  // Counts the first overlay and the one just shown; with false, the first overlay's completion
  // has already run when the call returns, with no pump.
  EXPECT_EQ(kit::ProgressOverlay::hideAllOn(*screen, false), 2u);
  EXPECT_TRUE(completed);
  EXPECT_TRUE(kit::ProgressOverlay::overlaysOn(*screen).empty());
}

// The guide and launch picture are full-window and opaque, so if the alert fell behind them its
// title and button would not be shown or tappable.
TEST_F(OverlayTest, AnAlertStaysAboveViewsAddedToTheWindowLater) {
  auto log = std::make_shared<AlertLog>();
  auto alert = std::make_shared<kit::AlertView>(kit::Asker::app(false), "发现新版本", "", log, "取消",
                                                std::vector<std::string>{"更新"});
  alert->show();
  // A guide put straight on the window afterwards, a full-screen opaque picture.
  auto guide = std::make_shared<kit::View>(window->bounds());
  guide->setBackgroundColor(kit::Color::hex(0x3366cc));
  window->addSubview(guide);
  auto launchPicture = std::make_shared<kit::View>(window->bounds());
  launchPicture->setBackgroundColor(kit::Color::white());
  window->addSubview(launchPicture);
  EXPECT_EQ(window->subviews().back(), alert);
  EXPECT_TRUE(tester.isShown("发现新版本"));
  tester.tap("更新");
  EXPECT_EQ(log->events.front(), "clicked 1");
}

TEST_F(OverlayTest, StackedAlertsDimTheScreenOnce) {
  std::vector<std::shared_ptr<kit::AlertView>> alerts;
  for (int i = 0; i < 8; ++i) {
    alerts.push_back(std::make_shared<kit::AlertView>(kit::Asker::app(false), "通知 " + std::to_string(i), "",
                                                      std::weak_ptr<kit::AlertViewDelegate>(), "知道了"));
    alerts.back()->show();
  }
  const auto dimming = [&] {
    int count = 0;
    // An alert counts as dimming only while visible and with a background alpha above 0.
    for (auto& alert : alerts) count += alert->isVisible() && alert->backgroundColor().alpha > 0 ? 1 : 0;
    return count;
  };
  // Eight alerts are shown, but only the topmost one dims.
  EXPECT_EQ(dimming(), 1);
  EXPECT_GT(alerts.back()->backgroundColor().alpha, 0);
  // The one below takes the dimming over as the top one goes, and the last one fades it away.
  alerts.back()->dismissWithClickedButtonIndex(0, true);
  EXPECT_EQ(dimming(), 1);
  EXPECT_GT(alerts[6]->backgroundColor().alpha, 0);
  tester.pump(kit::AlertView::kDismissDuration);
  // Dismissed without animation from the top down: the count stays 1 until index 0 goes, then
  // drops to 0.
  for (int i = 6; i >= 0; --i) {
    alerts[static_cast<size_t>(i)]->dismissWithClickedButtonIndex(0, false);
    EXPECT_EQ(dimming(), i > 0 ? 1 : 0);
  }
  // Shown again, an alert dims as before.
  alerts[0]->show();
  EXPECT_EQ(dimming(), 1);
}

TEST_F(OverlayTest, AToastGoesWithTheScreenItWasShownOn) {
  auto nav = std::make_shared<kit::NavigationController>(std::make_shared<kit::ViewController>());
  show(nav);
  kit::Toast::show("已经是最新版本", 3.0);
  // Lets the toast appear before the push, so its disappearance can be attributed to the new
  // screen.
  tester.pump();
  EXPECT_TRUE(tester.isShown("已经是最新版本"));
  // Another screen pushed over it: the toast is gone at once.
  nav->pushViewController(std::make_shared<kit::ViewController>(), true);
  EXPECT_FALSE(tester.isShown("已经是最新版本"));
  tester.pump(kit::NavigationController::kTransitionDuration);
  // A toast on the new screen stays its time, and goes when the screen is popped.
  kit::Toast::show("该套餐已售罄", 3.0);
  tester.pump(1);
  EXPECT_TRUE(tester.isShown("该套餐已售罄"));
  nav->popViewController(true);
  EXPECT_FALSE(tester.isShown("该套餐已售罄"));
  // Popping leaves no toast in the window, not just none shown.
  EXPECT_TRUE(kit::Toast::toastsIn(*window).empty());
  tester.pump(kit::NavigationController::kTransitionDuration);

  // A toast shown as its screen closes belongs to the screen it uncovers: it stays its time there.
  nav->pushViewController(std::make_shared<kit::ViewController>(), false);
  tester.pump();
  kit::Toast::show("感谢您的反馈", 3.0);
  // The toast is shown before the animated pop starts and still counts 1 second later, so it
  // belongs to the uncovered screen.
  nav->popViewController(true);
  tester.pump(1);
  EXPECT_TRUE(tester.isShown("感谢您的反馈"));
  // A sheet or an alert coming over the screen takes its toast away.
  auto sheet = std::make_shared<kit::ActionSheet>(kit::Asker::app(false), "",
                                                  std::weak_ptr<kit::ActionSheetDelegate>(), "取消",
                                                  std::nullopt, std::vector<std::string>{"分享"});
  sheet->showInView(*window);
  EXPECT_FALSE(tester.isShown("感谢您的反馈"));
  // The sheet takes the toast out of the window itself, not just out of sight.
  EXPECT_TRUE(kit::Toast::toastsIn(*window).empty());
}

namespace {
// A screen that says it does not serve the account, unlike the plain ViewController used as
// accountScreen.
class PublicScreen : public kit::ViewController {
 public:
  bool servesAccount() const override { return false; }
};
}  // namespace

// Whose question an overlay asks decides whether it serves the account, whatever its delegate.
TEST_F(OverlayTest, AnOverlayServesTheAccountExactlyWhenItsAskerDoes) {
  auto accountScreen = std::make_shared<kit::ViewController>();
  auto publicScreen = std::make_shared<PublicScreen>();
  auto goneScreen = std::make_shared<PublicScreen>();
  const struct {
    const char* name;
    kit::Asker asker;
    bool servesAccount;
    kit::ViewController* screen;
  } rows[] = {
      {"an account screen", kit::Asker(*accountScreen), true, accountScreen.get()},
      {"a public screen", kit::Asker(publicScreen), false, publicScreen.get()},
      {"a public screen asking about the account", kit::Asker::aboutAccount(*publicScreen), true,
       publicScreen.get()},
      {"a screen that has gone", kit::Asker(goneScreen), true, nullptr},
      {"the app's notice", kit::Asker::app(false), false, nullptr},
      {"the app's account question", kit::Asker::app(true), true, nullptr},
  };
  // Reset only after the rows are built, so the "gone" row's Asker refers to a screen that no
  // longer exists; that row expects screenAskedFor to be null and the overlay still to serve the
  // account.
  goneScreen.reset();
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    auto alert = std::make_shared<kit::AlertView>(row.asker, "提示", "",
                                                  std::weak_ptr<kit::AlertViewDelegate>(), "我知道了");
    auto sheet = std::make_shared<kit::ActionSheet>(row.asker, "", std::weak_ptr<kit::ActionSheetDelegate>(),
                                                    "取消", std::nullopt);
    // Alert and sheet are both checked through the base View interface, so each row holds for
    // either overlay.
    for (const kit::View* overlay :
         {static_cast<const kit::View*>(alert.get()), static_cast<const kit::View*>(sheet.get())}) {
      EXPECT_EQ(overlay->servesAccount(), row.servesAccount);
      EXPECT_EQ(overlay->screenAskedFor().get(), row.screen);
    }
  }
}
