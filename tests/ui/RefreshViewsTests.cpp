/*
 * Tests for the pull-to-refresh header and the load-more footer inside a kit::ScrollView. An Owner
 * acts as both scroll delegate and refresh delegate. It forwards scroll callbacks to the views,
 * counts triggers and clicks, and answers the "is loading" question from its busy flag. Tests move
 * the content offset directly or drag through a ScreenTester. They then check the state, status
 * text, spinner and the content insets the views set, with ManualTime driving the inset
 * animations.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "kit/render/Renderer.h"
#include "kit/ui/ScreenTester.h"
#include "kit/ui/ScrollView.h"
#include "kit/ui/Window.h"
#include "support/TestSupport.h"
#include "ui/TOVRefreshTableFooterView.h"
#include "ui/TOVRefreshTableHeaderView.h"

namespace kestrova {
namespace {

// A screen's side of the refresh views: forwards scroll events and answers the loading question.
class Owner : public kit::ScrollViewDelegate,
              public TOVRefreshTableHeaderDelegate,
              public TOVRefreshTableFooterDelegate {
 public:
  // Both views get every scroll event; only the header is told when dragging ends, since the
  // footer triggers during the drag.
  void scrollViewDidScroll(kit::ScrollView& scrollView) override {
    if (header) header->tovRefreshScrollViewDidScroll(scrollView);
    if (footer) footer->tovRefreshScrollViewDidScroll(scrollView);
  }
  void scrollViewDidEndDragging(kit::ScrollView& scrollView, bool) override {
    if (header) header->tovRefreshScrollViewDidEndDragging(scrollView);
  }
  void tovRefreshTableHeaderDidTriggerRefresh(TOVRefreshTableHeaderView&) override { ++headerTriggers; }
  // A busy owner stops both views from triggering again.
  bool tovRefreshTableHeaderDataSourceIsLoading(TOVRefreshTableHeaderView&) override { return busy; }
  void tovRefreshTableFooterDidTriggerRefresh(TOVRefreshTableFooterView&) override { ++footerTriggers; }
  bool tovRefreshTableFooterDataSourceIsLoading(TOVRefreshTableFooterView&) override { return busy; }
  void tovRefreshTableFooterClick(TOVRefreshTableFooterView&) override { ++clicks; }

  std::shared_ptr<TOVRefreshTableHeaderView> header;
  std::shared_ptr<TOVRefreshTableFooterView> footer;
  bool busy = false;
  int headerTriggers = 0, footerTriggers = 0, clicks = 0;
};

// A delegate that answers only what it must.
class MinimalHeaderDelegate : public TOVRefreshTableHeaderDelegate {
 public:
  // Does not answer the loading question, so the header triggers on every release past the
  // threshold.
  void tovRefreshTableHeaderDidTriggerRefresh(TOVRefreshTableHeaderView&) override { ++triggers; }
  int triggers = 0;
};

class RefreshViewsTest : public ::testing::Test {
 protected:
  RefreshViewsTest() {
    // Text metrics are installed before any label is created, so text sizes are fixed for the
    // tests.
    kit::installTextMetrics();
    window_ = std::make_shared<kit::Window>();
    window_->makeKeyAndVisible();
    scroll_ = std::make_shared<kit::ScrollView>(kit::Rect(0, 0, 320, 400));
    scroll_->setContentSize(kit::Size{320, 1000});
    // owner_ is already built here: member initialisers run before the constructor body.
    scroll_->setDelegate(owner_);
    window_->addSubview(scroll_);
  }
  void addHeader() {
    // The header sits 50 points above the content's top.
    owner_->header = std::make_shared<TOVRefreshTableHeaderView>(kit::Rect(0, -50, 320, 50));
    owner_->header->setDelegate(owner_);
    scroll_->addSubview(owner_->header);
  }
  void addFooter() {
    // The footer starts at the content's end, y = 1000.
    owner_->footer = std::make_shared<TOVRefreshTableFooterView>(kit::Rect(0, 1000, 320, 650));
    owner_->footer->setDelegate(owner_);
    scroll_->addSubview(owner_->footer);
  }
  // Sets the offset and then reports the end of dragging, without a real drag.
  void releaseAt(double y) {
    scroll_->setContentOffset(kit::Point{0, y});
    owner_->header->tovRefreshScrollViewDidEndDragging(*scroll_);
  }

  testsupport::ManualTime time_;
  std::shared_ptr<kit::Window> window_;
  std::shared_ptr<kit::ScrollView> scroll_;
  std::shared_ptr<Owner> owner_ = std::make_shared<Owner>();
};

TEST_F(RefreshViewsTest, HeaderTriggersOnReleaseAtTheThresholdInclusive) {
  addHeader();
  EXPECT_EQ(owner_->header->statusLabel()->text(), "下拉即可更新");
  // The threshold is an offset of −65, and it counts as reached: −64.9 does not trigger, −65 does.
  releaseAt(-64.9);
  EXPECT_EQ(owner_->headerTriggers, 0);
  EXPECT_EQ(owner_->header->state(), kTOVRefreshNormal);

  releaseAt(-65);
  EXPECT_EQ(owner_->headerTriggers, 1);
  EXPECT_EQ(owner_->header->state(), kTOVRefreshLoading);
  EXPECT_EQ(owner_->header->statusLabel()->text(), "正在刷新...");
  EXPECT_TRUE(owner_->header->activityView()->isAnimating());
  // While loading, the header holds a 60-point top inset.
  EXPECT_EQ(scroll_->contentInset().top, 60);

  // A loading owner stops a second trigger.
  owner_->busy = true;
  releaseAt(-80);
  EXPECT_EQ(owner_->headerTriggers, 1);

  owner_->header->tovRefreshScrollViewDataSourceDidFinishedLoading(*scroll_);
  // After loading finishes, the state and inset return to normal once the 0.3 s reset animation
  // has run.
  time_.fastForward(0.3);
  EXPECT_EQ(owner_->header->state(), kTOVRefreshNormal);
  EXPECT_EQ(scroll_->contentInset().top, 0);
}

TEST_F(RefreshViewsTest, HeaderWhileLoadingKeepsTheTopInset) {
  addHeader();
  owner_->header->setRecordInset(64);
  owner_->header->setState(kTOVRefreshLoading);
  scroll_->setContentOffset(kit::Point{0, -200});
  // With recordInset 64 the loading inset is 64 + 60 = 124 while pulled well down, and drops to 60
  // once the content has scrolled past the top.
  EXPECT_EQ(scroll_->contentInset().top, 124);
  scroll_->setContentOffset(kit::Point{0, 10});
  EXPECT_EQ(scroll_->contentInset().top, 60);
}

TEST_F(RefreshViewsTest, HeaderDelegateWithoutLoadingAnswerTriggersEveryRelease) {
  auto header = std::make_shared<TOVRefreshTableHeaderView>(kit::Rect(0, -50, 320, 50));
  auto minimal = std::make_shared<MinimalHeaderDelegate>();
  header->setDelegate(minimal);
  scroll_->setContentOffset(kit::Point{0, -70});
  header->tovRefreshScrollViewDidEndDragging(*scroll_);
  // Two releases both trigger, because no busy answer is given.
  header->tovRefreshScrollViewDidEndDragging(*scroll_);
  EXPECT_EQ(minimal->triggers, 2);
}

TEST_F(RefreshViewsTest, HeaderDraggedPastTheThresholdTriggersOnRelease) {
  addHeader();
  kit::ScreenTester tester(window_);
  // The pull beyond the top moves the content half the finger's distance.
  tester.drag(kit::Point{160, 100}, kit::Point{160, 240});
  EXPECT_EQ(owner_->headerTriggers, 1);
  EXPECT_EQ(owner_->header->state(), kTOVRefreshLoading);
}

TEST_F(RefreshViewsTest, FooterTriggersPastItsDistanceWhileDragging) {
  struct Case {
    int state;
    double pull;  // finger distance; the content moves half of it past its end
    bool triggers;
  } cases[] = {
      {kTOVRefreshNormal, 130, false},  // exactly 65
      {kTOVRefreshNormal, 131, true},   // 65.5
      {kTOVRefreshCustomMore, 131, true}, {kTOVRefreshCustom, 131, false}, {kTOVRefreshAllLoaded, 200, false},
  };
  for (const auto& c : cases) {
    // A new footer is added each case and removed at the end of the loop, so every case starts
    // from a fresh view.
    addFooter();
    owner_->footerTriggers = 0;
    owner_->footer->setState(c.state);
    scroll_->setContentInset(kit::EdgeInsets{});
    // Offset 600 with a 400-point view puts the scroll at the content's end (1000 − 400).
    scroll_->setContentOffset(kit::Point{0, 600});
    kit::ScreenTester tester(window_);
    tester.drag(kit::Point{160, 350}, kit::Point{160, 350 - c.pull});
    // Only the normal and custom-more states trigger past 65 points; custom and all-loaded never
    // do.
    EXPECT_EQ(owner_->footerTriggers, c.triggers ? 1 : 0) << c.state << " " << c.pull;
    if (c.triggers) {
      EXPECT_EQ(owner_->footer->state(), kTOVRefreshLoading);
      EXPECT_EQ(owner_->footer->statusLabel()->text(), "加载中...");
      tester.pump(0.6);
      // While loading, the footer holds a 65-point bottom inset.
      EXPECT_EQ(scroll_->contentInset().bottom, 65);
      // Finishing with the all-loaded state removes the inset after 0.3 s and shows that state's
      // text.
      owner_->footer->tovRefreshScrollViewDataSourceDidFinishedLoading(*scroll_, kTOVRefreshAllLoaded);
      tester.pump(0.3);
      EXPECT_EQ(scroll_->contentInset().bottom, 0);
      EXPECT_EQ(owner_->footer->statusLabel()->text(), "已全部加载");
    }
    owner_->footer->removeFromSuperview();
  }
}

TEST_F(RefreshViewsTest, FooterStatesAndClicks) {
  addFooter();
  auto& footer = *owner_->footer;
  EXPECT_EQ(footer.statusLabel()->text(), "上拉加载更多");
  // The blank state shows empty text and stops the spinner.
  footer.setState(kTOVRefreshBlank);
  EXPECT_EQ(footer.statusLabel()->text(), "");
  EXPECT_FALSE(footer.activityView()->isAnimating());
  footer.setState(kTOVRefreshCustom);
  EXPECT_EQ(footer.statusLabel()->text(), "");
  // The custom-more state shows the custom string; the custom state shows empty text.
  footer.setCustomString("没有更多了");
  footer.setState(kTOVRefreshCustomMore);
  EXPECT_EQ(footer.statusLabel()->text(), "没有更多了");
  footer.setState(kTOVRefreshLoading);
  // The spinner ends 5 points before the centred text (4 characters plus 3 dots at 13 points).
  const double textWidth = kit::textSize("加载中...", kit::Font::system(13)).width;
  // The spinner's x is derived from the measured width of the centred loading text, so it moves
  // with the text.
  EXPECT_EQ(footer.activityView()->frame().x(), (320 - textWidth) / 2 - 25);

  footer.button()->sendActions(kit::ControlEvent::TouchUpInside);
  // The footer button reports clicks only after setCanClickFooter(true).
  EXPECT_EQ(owner_->clicks, 0);
  footer.setCanClickFooter(true);
  footer.button()->sendActions(kit::ControlEvent::TouchUpInside);
  EXPECT_EQ(owner_->clicks, 1);

  // Finishing without the reset animation changes only the state.
  scroll_->setContentInset(kit::EdgeInsets{0, 0, 65, 0});
  // With the last argument false, the 65-point bottom inset is left in place.
  footer.tovRefreshScrollViewDataSourceDidFinishedLoading(*scroll_, kTOVRefreshNormal, false);
  EXPECT_EQ(scroll_->contentInset().bottom, 65);
  EXPECT_EQ(footer.state(), kTOVRefreshNormal);
}

}  // namespace
}  // namespace kestrova
