// The home header against the sample service: the five-day income line and the gauge of a
// logged-in user, the once-per-day income bubble, the segment taps; and the home screen's notices
// button with its new-notice dot.
#include <gtest/gtest.h>

#include <cmath>

#include "app/products/ProductsTestSupport.h"
#include "base/XJNavigationController.h"
#include "kit/foundation/ApplicationNotifications.h"
#include "kit/foundation/Localized.h"
#include "kit/foundation/UserDefaults.h"
#include "kit/net/Reachability.h"
#include "kit/render/Renderer.h"
#include "products/GaugeView.h"
#include "products/KTHomeViewController.h"
#include "products/XHHeaderViewController.h"
#include "support/RecordingNavigator.h"
#include "support/TestSupport.h"
#include "ui/KLGSimpleLineGraphView.h"

namespace {

using kestrova::GaugeView;
using kestrova::KTHomeViewController;
using kestrova::XHHeaderViewController;

constexpr const char* kIncomePath = "/app/0/account/0/get_user_total_income_detail/0";
constexpr const char* kNoticePath = "/content/resource/mobile/noticecenter_version.cfg";

class Taps : public kestrova::HomeHeaderDelegate {
 public:
  void clickMyFinance() override { ++finance; }
  void clickMyCrowdfunding() override { ++projects; }
  int finance = 0, projects = 0;
};

class HomeHeaderTest : public productstest::ProductsTest {
 protected:
  void SetUp() override {
    productstest::ProductsTest::SetUp();
    kit::UserDefaults::standard().removeObjectForKey(kestrova::kHomeNewIncomeDateKey);
  }
  void TearDown() override {
    header.reset();
    kit::UserDefaults::standard().removeObjectForKey(kestrova::kHomeNewIncomeDateKey);
    productstest::ProductsTest::TearDown();
  }

  // A header as the home screen makes it, shown in the window.
  std::shared_ptr<XHHeaderViewController> make() {
    if (header) header->view()->removeFromSuperview();
    header = XHHeaderViewController::create({0, 0, 320, 64 + 150}, 3, 64);
    header->setDelegate(taps);
    window->addSubview(header->view());
    return header;
  }
  std::shared_ptr<kestrova::KLGSimpleLineGraphView> line() const {
    return std::dynamic_pointer_cast<kestrova::KLGSimpleLineGraphView>(header->chartViews().at(0));
  }
  std::shared_ptr<GaugeView> gauge() const { return std::dynamic_pointer_cast<GaugeView>(header->chartViews().at(1)); }
  bool chartsShown() const { return line()->superview() != nullptr && gauge()->superview() != nullptr; }
  const kit::View& bubble() const { return *header->bubbleViews().at(0); }
  std::string bubbleText() const { return header->bubbleLabels().at(0)->text(); }
  std::optional<std::string> seen() const {
    return kit::UserDefaults::standard().stringForKey(kestrova::kHomeNewIncomeDateKey);
  }
  // The series arrives as from the service, then the bubble's turn comes.
  void arrive(std::vector<double> values, std::vector<std::string> dates) {
    header->setChartData(std::move(values), std::move(dates));
    header->changeView();
    tester.pump(XHHeaderViewController::kBubbleDelay + 0.5);
  }

  std::shared_ptr<Taps> taps = std::make_shared<Taps>();
  std::shared_ptr<XHHeaderViewController> header;
};

TEST_F(HomeHeaderTest, AUsersFiveDaysOfIncomeDrawTheLineTheGaugeAndTheBubble) {
  holdCurrentAccount("880001", "ticket");
  make();
  EXPECT_FALSE(chartsShown());  // titles only until the answer
  ASSERT_TRUE(tester.pumpUntil([&] { return !header->chartDataArray().empty(); }));
  const auto asked = received("GET", kIncomePath);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_NE(asked[0].query.find("date_interval=5"), std::string::npos);
  // The sample rows end on 2015-03-04; the series ends today (03.05), which repeats that day.
  EXPECT_EQ(header->chartDataArray(), (std::vector<double>{3.40, 3.52, 3.49, 3.56, 3.56}));
  EXPECT_EQ(header->chartDateArray(), (std::vector<std::string>{"03.01", "03.02", "03.03", "03.04", "03.05"}));
  EXPECT_TRUE(chartsShown());
  EXPECT_FLOAT_EQ(header->valueForIndex(3), 3.56f);

  // The gauge runs up to half its scale; the bubble follows half a second after the charts.
  EXPECT_LT(gauge()->shownValue(), XHHeaderViewController::kGaugeValue);
  EXPECT_TRUE(bubble().isHidden());
  tester.pump(XHHeaderViewController::kBubbleDelay + 0.5);
  EXPECT_DOUBLE_EQ(gauge()->shownValue(), XHHeaderViewController::kGaugeValue);
  EXPECT_FALSE(bubble().isHidden());
  EXPECT_EQ(bubbleText(), "+3.56");
  EXPECT_DOUBLE_EQ(bubble().alpha(), 1);
  EXPECT_EQ(bubble().frame().size.height, 22);
  EXPECT_TRUE(header->bubbleViews().at(1)->isHidden());  // the projects bubble never shows

  // Back in the foreground the series is asked for again.
  kit::NotificationCenter::defaultCenter().post(kit::kApplicationDidBecomeActiveNotification);
  ASSERT_TRUE(tester.pumpUntil([&] { return received("GET", kIncomePath).size() == 2; }));
}

TEST_F(HomeHeaderTest, WithoutAUserOrWithAFailedAnswerTheHeaderStaysAsItWas) {
  make();
  tester.pump(1);
  EXPECT_TRUE(received("GET", kIncomePath).empty());
  EXPECT_FALSE(chartsShown());
  EXPECT_TRUE(bubble().isHidden());

  holdCurrentAccount("880001", "ticket");
  service.on("GET", kIncomePath, sampleservice::Answer::json(R"({"ret":"1","ret_msg":"busy"})"));
  header->loadData();
  ASSERT_TRUE(tester.pumpUntil([&] { return received("GET", kIncomePath).size() == 1; }));
  tester.pump(1);
  EXPECT_TRUE(header->chartDataArray().empty());
  EXPECT_FALSE(chartsShown());

  // An answer without its history object: no error, and still nothing to draw.
  service.on("GET", kIncomePath, sampleservice::Answer::json(R"({"ret":"0","ret_msg":""})"));
  header->loadData();
  ASSERT_TRUE(tester.pumpUntil([&] { return received("GET", kIncomePath).size() == 2; }));
  tester.pump(1);
  EXPECT_FALSE(chartsShown());

  // An empty list: five zero points, a +0.00 text and no bubble.
  service.on("GET", kIncomePath,
             sampleservice::Answer::json(R"({"ret":"0","total_income_info":{"total_income_list":[]}})"));
  header->loadData();
  ASSERT_TRUE(tester.pumpUntil([&] { return !header->chartDataArray().empty(); }));
  tester.pump(1);
  EXPECT_EQ(header->chartDataArray(), std::vector<double>(5, 0.0));
  EXPECT_TRUE(chartsShown());
  EXPECT_EQ(bubbleText(), "+0.00");
  EXPECT_TRUE(bubble().isHidden());
}

TEST_F(HomeHeaderTest, TheBubbleAnnouncesAPositiveNewestDayOnce) {
  struct Case {
    std::optional<std::string> seen;
    double last;
    bool shown;
    std::string text;
  };
  const std::vector<Case> cases = {
      {std::nullopt, 12.5, true, "+12.50"},
      {"", 12.5, true, "+12.50"},
      {"03.04", 12.5, true, "+12.50"},  // a later day than the one seen
      {"03.05", 12.5, false, ""},       // this day was seen: whatever the value
      {std::nullopt, 0, false, "+0.00"},
      {std::nullopt, -3, false, "+-3.00"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.seen.value_or("(none)") + " " + std::to_string(c.last));
    auto& defaults = kit::UserDefaults::standard();
    if (c.seen) {
      defaults.setString(kestrova::kHomeNewIncomeDateKey, *c.seen);
    } else {
      defaults.removeObjectForKey(kestrova::kHomeNewIncomeDateKey);
    }
    make();
    arrive({1, 2, c.last}, {"03.03", "03.04", "03.05"});
    EXPECT_EQ(!bubble().isHidden(), c.shown);
    EXPECT_EQ(bubbleText(), c.text);
    EXPECT_EQ(seen(), c.seen);  // showing or hiding never writes the key
    EXPECT_FLOAT_EQ(header->valueForIndex(4), 0.f);  // points after a short series are 0
  }
}

TEST_F(HomeHeaderTest, OpeningMyFinanceFromTheBubbleAcknowledgesTheDay) {
  make();
  // A tap while no bubble shows stores nothing.
  header->clickButton(1);
  EXPECT_EQ(taps->finance, 1);
  EXPECT_FALSE(seen().has_value());

  arrive({1, 2, 3, 4, 12.5}, {"03.01", "03.02", "03.03", "03.04", "03.05"});
  ASSERT_FALSE(bubble().isHidden());
  // My projects leaves the bubble and the key alone.
  header->clickButton(2);
  EXPECT_EQ(taps->projects, 1);
  EXPECT_FALSE(seen().has_value());
  EXPECT_FALSE(bubble().isHidden());

  ASSERT_TRUE(tester.tap(*header->buttons().at(0)));
  EXPECT_EQ(taps->finance, 2);
  EXPECT_EQ(seen(), "03.05");
  EXPECT_TRUE(bubble().isHidden());
  header->clickButton(4);  // no such segment
  EXPECT_EQ(taps->finance + taps->projects, 3);

  // The next load of the same day shows no bubble; the key belongs to the device, not to a user.
  make();
  arrive({1, 2, 3, 4, 12.5}, {"03.01", "03.02", "03.03", "03.04", "03.05"});
  EXPECT_TRUE(bubble().isHidden());
}

TEST(GaugeViewTest, TheArcFillsUpToTheValueWithinTheScale) {
  testsupport::ManualTime time;
  auto gauge = std::make_shared<GaugeView>(kit::Rect{0, 0, 60, 40});
  gauge->fillArcColor = kit::Color::rgba(1, 0, 0);
  gauge->backgroundArcColor = kit::Color::rgba(0, 0, 1);
  gauge->lineWidth = 6;
  const std::vector<std::pair<double, double>> cases = {{50, 50}, {150, 100}, {-3, 0}, {std::nan(""), 0}};
  for (const auto& [given, held] : cases) {
    gauge->setValue(given);
    EXPECT_DOUBLE_EQ(gauge->value(), held) << given;
    EXPECT_DOUBLE_EQ(gauge->shownValue(), held) << given;
  }
  // Half the scale: the left half of the arc in the fill, the right half in the track.
  gauge->setValue(50);
  const kit::Image image = kit::renderView(*gauge, 1);
  auto isRed = [](kit::Pixel p) { return p.alpha > 200 && p.red > 200 && p.blue < 60; };
  auto isBlue = [](kit::Pixel p) { return p.alpha > 200 && p.blue > 200 && p.red < 60; };
  int leftRed = 0, rightBlue = 0, rightRed = 0;
  for (int y = 0; y < image.pixelHeight(); ++y) {
    for (int x = 0; x < image.pixelWidth(); ++x) {
      const kit::Pixel p = image.pixelAt(x, y);
      if (x < 27) leftRed += isRed(p);
      if (x > 33) {
        rightBlue += isBlue(p);
        rightRed += isRed(p);
      }
    }
  }
  EXPECT_GT(leftRed, 50);
  EXPECT_GT(rightBlue, 50);
  EXPECT_EQ(rightRed, 0);

  // Animated, the arc runs from where it was to the new value in half a second.
  gauge->setValue(100, true);
  EXPECT_DOUBLE_EQ(gauge->shownValue(), 50);
  time.fastForward(0.2);
  EXPECT_GT(gauge->shownValue(), 50);
  EXPECT_LT(gauge->shownValue(), 100);
  time.fastForward(0.5);
  EXPECT_DOUBLE_EQ(gauge->shownValue(), 100);
}

// ---- The notices button on the home screen

class HomeNoticeTest : public productstest::ProductsTest {
 protected:
  void SetUp() override {
    productstest::ProductsTest::SetUp();
    navigator->on<kestrova::screens::NoticeCenter>([this](const kestrova::screens::NoticeCenter&) {
      ++opened;
      return std::make_shared<kit::ViewController>();
    });
    kit::UserDefaults::standard().removeObjectForKey(kestrova::kNoticeNewestIdKey);
  }
  void TearDown() override {
    kit::UserDefaults::standard().removeObjectForKey(kestrova::kNoticeNewestIdKey);
    productstest::ProductsTest::TearDown();
  }
  // The home screen once its first appearance's notice answer is in.
  std::shared_ptr<KTHomeViewController> open() {
    auto home = KTHomeViewController::create();
    nav = std::make_shared<kestrova::XJNavigationController>(home);
    window->setRootViewController(nav);
    EXPECT_TRUE(tester.pumpUntil([&] { return home->newestNotice() != nullptr; }));
    return home;
  }
  static std::string buttonImage(const KTHomeViewController& home) {
    auto image = home.rightBarButton()->imageForState(kit::controlstate::Normal);
    return image ? image->name() : std::string();
  }

  testsupport::ScopedNavigator navigator;
  std::shared_ptr<kestrova::XJNavigationController> nav;
  int opened = 0;
};

TEST_F(HomeNoticeTest, ANewerNoticeShowsTheDotUntilTheNoticesAreOpened) {
  auto home = open();
  ASSERT_NE(home->newestNotice(), nullptr);
  EXPECT_EQ(home->newestNotice()->noticeId, "15");
  EXPECT_EQ(buttonImage(*home), "icon_news_dot_default");

  ASSERT_TRUE(tester.tap(*home->rightBarButton()));
  EXPECT_EQ(opened, 1);
  EXPECT_EQ(kit::UserDefaults::standard().integerForKey(kestrova::kNoticeNewestIdKey), 15);
  EXPECT_EQ(home->newestNotice(), nullptr);
  EXPECT_EQ(buttonImage(*home), "icon_news_default");

  // Back on the home screen the list is asked again; nothing newer: no dot. A newer one brings it
  // back.
  const size_t asked = received("GET", kNoticePath).size();
  tester.pump(1);
  nav->popViewController(false);
  ASSERT_TRUE(tester.pumpUntil([&] { return received("GET", kNoticePath).size() == asked + 1; }));
  EXPECT_EQ(buttonImage(*home), "icon_news_default");
  service.on("GET", kNoticePath, sampleservice::Answer::json(R"({"item_list":[{"item_id":"16","item_name":"新",)"
                                                             R"("need_display":"1","is_native":"1"}]})"));
  home->viewWillAppear(false);
  ASSERT_TRUE(tester.pumpUntil([&] { return home->newestNotice() != nullptr; }));
  EXPECT_EQ(home->newestNotice()->noticeId, "16");
  EXPECT_EQ(buttonImage(*home), "icon_news_dot_default");
}

TEST_F(HomeNoticeTest, FailuresAndAnOfflineTapLeaveTheDotAsItIs) {
  auto home = open();
  ASSERT_EQ(buttonImage(*home), "icon_news_dot_default");

  // A failed answer, or one with nothing new, clears nothing.
  home->handleNewestNotice(nullptr, kit::Error{"busy", 1, "busy"});
  home->handleNewestNotice(nullptr, std::nullopt);
  EXPECT_EQ(buttonImage(*home), "icon_news_dot_default");
  ASSERT_NE(home->newestNotice(), nullptr);
  // The manager answers a failed fetch with an error that carries the request's code and message.
  service.on("GET", kNoticePath, sampleservice::Answer{503, {{"Content-Type", "text/plain"}}, "down"});
  std::optional<kit::Error> failure;
  kestrova::FinanceManager::sharedManager().getNewestNoticeWithBlock(
      [&](const std::optional<kit::Error>& error, std::shared_ptr<kestrova::NoticeItem> item) {
        failure = error.value_or(kit::Error{"none", 0, ""});
        EXPECT_EQ(item, nullptr);
      });
  ASSERT_TRUE(tester.pumpUntil([&] { return failure.has_value(); }));
  EXPECT_NE(failure->code, 0);
  EXPECT_FALSE(failure->domain.empty());

  // Offline, the button only says so: nothing opens, nothing is marked as seen.
  kit::Reachability::forceFlags(std::optional<uint32_t>(0u));
  ASSERT_TRUE(tester.tap(*home->rightBarButton()));
  EXPECT_EQ(opened, 0);
  EXPECT_TRUE(tester.isShown(kit::localizedString("no_network_string")));
  EXPECT_EQ(kit::UserDefaults::standard().integerForKey(kestrova::kNoticeNewestIdKey), 0);
  EXPECT_EQ(buttonImage(*home), "icon_news_dot_default");
}

TEST(NoticeIdTest, IdsReadAsIntegersTheWayTheStoredNewestIdIsCompared) {
  const std::vector<std::pair<std::string, int32_t>> cases = {
      {"15", 15}, {" 7", 7}, {"+3", 3}, {"-2", -2}, {"12abc", 12}, {"abc", 0}, {"", 0},
      {"99999999999", 2147483647}, {"-99999999999", -2147483647 - 1},
  };
  for (const auto& [text, value] : cases) {
    EXPECT_EQ(kestrova::FinanceManager::integerValueOf(text), value) << text;
  }
}

}  // namespace
