/*
 * Checks the app's alerts, action sheets and retry view. An alert or sheet that is on screen
 * closes when the lock notification is posted, and reports the index of its cancel button to a
 * delegate shared by the test. The retry view lays itself out from the main screen's width and its
 * padding, and forwards button taps to its delegate. The fixture gives each test a manual clock, a
 * key window and that shared delegate.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "kit/foundation/NotificationCenter.h"
#include "kit/render/Renderer.h"
#include "kit/ui/Window.h"
#include "support/TestSupport.h"
#include "ui/KTActionSheet.h"
#include "ui/KTAlertView.h"
#include "ui/KTAppComponentManager.h"
#include "ui/RetryView.h"

namespace kestrova {
namespace {

// Keeps the index each dismissal reports, with alerts and sheets in separate lists, so a test can
// check the order in which several of them closed.
class Dismissals : public kit::AlertViewDelegate, public kit::ActionSheetDelegate {
 public:
  void alertViewDidDismiss(kit::AlertView&, int index) override { alertIndexes.push_back(index); }
  void actionSheetDidDismiss(kit::ActionSheet&, int index) override { sheetIndexes.push_back(index); }
  std::vector<int> alertIndexes, sheetIndexes;
};

// Counts the retry taps that reach the delegate.
class Retrier : public RetryViewDelegate {
 public:
  void didClickToResty(RetryView&) override { ++taps; }
  int taps = 0;
};

class AlertsTest : public ::testing::Test {
 protected:
  AlertsTest() {
    kit::installTextMetrics();
    window_ = std::make_shared<kit::Window>();
    window_->makeKeyAndVisible();
  }
  // RetryViewLayoutAndAction changes the global main screen size for each case. Putting back 320 x
  // 568 here keeps that change from reaching the next test.
  ~AlertsTest() override { kit::setMainScreenSize(kit::Size{320, 568}); }
  // Runs the work that is due now after posting, so any handling the notification put on the main
  // queue is done before the test checks visibility.
  void postLock() {
    kit::NotificationCenter::defaultCenter().post(LockDidAppear_Notification);
    time_.fastForward(0);
  }

  // Declared first, so the manual clock and clean main loop are in place before window_ is built.
  // Members are built in declaration order.
  testsupport::ManualTime time_;
  std::shared_ptr<kit::Window> window_;
  std::shared_ptr<Dismissals> dismissals_ = std::make_shared<Dismissals>();
};

TEST_F(AlertsTest, OpenAlertsCloseWhenTheLockAppears) {
  auto first = std::make_shared<KTAlertView>(kit::Asker::app(false), "提示", "确定退出？", dismissals_,
                                             "取消", std::vector<std::string>{"确定", "稍后"});
  auto second = std::make_shared<KTAlertView>(kit::Asker::app(false), "提示", "网络错误", dismissals_, "好",
                                              std::vector<std::string>{});
  // The cancel button plus two other titles gives 3 buttons. The others take indexes 1 and 2,
  // which leaves the cancel button at 0.
  EXPECT_EQ(first->numberOfButtons(), 3);
  EXPECT_EQ(first->buttonTitle(2), "稍后");
  first->show();
  second->show();
  ASSERT_TRUE(first->isVisible());
  postLock();
  EXPECT_FALSE(first->isVisible());
  EXPECT_FALSE(second->isVisible());
  // Each alert reports 0, its cancel index, when the lock closes it.
  EXPECT_EQ(dismissals_->alertIndexes, (std::vector<int>{0, 0}));
  // The manager still holds the alert shown last after it closes.
  EXPECT_EQ(KTAppComponentManager::sharedManager().currentAlert(), second);

  // A destroyed alert no longer listens.
  const size_t listeners = kit::NotificationCenter::defaultCenter().observerCount(LockDidAppear_Notification);
  // Clears the manager's hold first, so second.reset() destroys the alert and its observer with
  // it.
  KTAppComponentManager::sharedManager().setCurrentAlert(nullptr);
  second.reset();
  EXPECT_EQ(kit::NotificationCenter::defaultCenter().observerCount(LockDidAppear_Notification),
            listeners - 1);
}

TEST_F(AlertsTest, ActionSheetPutsCancelLastAndClosesWithIt) {
  auto sheet = std::make_shared<KTActionSheet>(kit::Asker::app(false), "选择", dismissals_, "取消", "删除",
                                               std::vector<std::string>{"拍照", "相册"});
  // The destructive title comes first at 0, the two others at 1 and 2, and cancel last at 3,
  // giving 4 buttons.
  ASSERT_EQ(sheet->numberOfButtons(), 4);
  EXPECT_EQ(sheet->buttonTitle(0), "删除");
  EXPECT_EQ(sheet->buttonTitle(3), "取消");
  EXPECT_EQ(sheet->cancelButtonIndex(), 3);
  sheet->showInView(*window_);
  ASSERT_TRUE(sheet->isVisible());
  postLock();
  EXPECT_FALSE(sheet->isVisible());
  // The lock closes the sheet through its cancel index, 3.
  EXPECT_EQ(dismissals_->sheetIndexes, std::vector<int>{3});
  EXPECT_EQ(KTAppComponentManager::sharedManager().currentActionSheet(), sheet);
  // Clears the current sheet so it is not still held in the second part of the test.
  KTAppComponentManager::sharedManager().setCurrentActionSheet(nullptr);

  auto noCancel = std::make_shared<KTActionSheet>(kit::Asker::app(false), "选择", dismissals_, std::nullopt,
                                                  std::nullopt, std::vector<std::string>{"拍照"});
  EXPECT_EQ(noCancel->numberOfButtons(), 1);
  // With neither a cancel nor a destructive title there is one button, and the cancel index is -1.
  // The lock still closes the sheet.
  EXPECT_EQ(noCancel->cancelButtonIndex(), -1);
  noCancel->showInView(*window_);
  postLock();
  EXPECT_FALSE(noCancel->isVisible());
  KTAppComponentManager::sharedManager().setCurrentActionSheet(nullptr);
}

// The screen height is 736 in every case, so only width and padding vary. At width 320, a padding
// of 30 moves the image top from 100 to 30 and the button from y 256 to y 326. At width 414 the
// big image is used, with its top at 85. The button is always 128 wide at x 96, which centres it
// in the 320-wide view: (320 - 128) / 2 = 96.
TEST_F(AlertsTest, RetryViewLayoutAndAction) {
  struct Case {
    double screenWidth, padding, imageTop, buttonY;
    const char* image;
  } cases[] = {
      {320, 0, 100, 256, "retry_image_icon"},
      {320, 30, 30, 326, "retry_image_icon"},
      {414, 0, 85, 271, "retry_image_icon_big"},
  };
  for (const auto& c : cases) {
    kit::setMainScreenSize(kit::Size{c.screenWidth, 736});
    RetryView retry(kit::Rect(0, 0, 320, 400), c.padding);
    EXPECT_EQ(retry.imageView()->frame().y(), c.imageTop) << c.screenWidth << " " << c.padding;
    EXPECT_EQ(retry.retryButton()->frame(), kit::Rect(96, c.buttonY, 128, 44));
    EXPECT_EQ(retry.imageView()->image()->name(), c.image);
    EXPECT_EQ(retry.label()->text(), "网络错误");
    EXPECT_EQ(retry.retryButton()->titleForState(kit::controlstate::Normal), "请点击重试");
  }
  kit::setMainScreenSize(kit::Size{320, 568});
  RetryView retry(kit::Rect(0, 0, 320, 400));
  // With no delegate set, a tap must pass without fault.
  retry.retryButton()->sendActions(kit::ControlEvent::TouchUpInside);  // no delegate: nothing
  auto retrier = std::make_shared<Retrier>();
  retry.setDelegate(retrier);
  retry.retryButton()->sendActions(kit::ControlEvent::TouchUpInside);
  EXPECT_EQ(retrier->taps, 1);
  retrier.reset();
  // This tap comes after the delegate's only shared owner is gone. The test expects it to pass
  // without fault.
  retry.retryButton()->sendActions(kit::ControlEvent::TouchUpInside);
}

}  // namespace
}  // namespace kestrova
