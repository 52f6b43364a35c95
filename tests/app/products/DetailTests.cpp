// The product detail screen over the home screen: growing out of the row, the panels redrawn from
// the stored history, the fact table, the buy footer, the retry cover, closing; the yield panels
// on their own.
#include <gtest/gtest.h>

#include <cfloat>

#include "app/products/ProductsTestSupport.h"
#include "base/XJNavigationController.h"
#include "kit/net/Reachability.h"
#include "kit/ui/Toast.h"
#include "products/KTFinanceDetailViewController.h"
#include "products/KTHomeViewController.h"
#include "support/ScreenTest.h"

namespace {

using kestrova::KTDRateChartViewController;
using kestrova::KTFinanceDetailViewController;
using kestrova::ProductItem;

// What a detail screen told its delegate, in order.
class RecordingDelegate : public kestrova::KTFinanceDetailDelegate {
 public:
  // Each override appends one name to calls, so tests compare the exact sequence of delegate
  // calls.
  void backAction() override { calls.push_back("back"); }
  void sevenRateAction() override { calls.push_back("seven"); }
  void tenRateAction() override { calls.push_back("ten"); }
  // One call records two different names, depending on hide.
  void hideHomeNavAction(bool hide) override { calls.push_back(hide ? "hide" : "show"); }
  void buyProductAction() override { calls.push_back("buy"); }
  void insuranceIntroAction(const std::string&, const std::string&) override { calls.push_back("intro"); }
  void buyInsuranceAction() override { calls.push_back("buyInsurance"); }
  std::vector<std::string> calls;
};

// Defaults to id 1001 and type 1. The two yields are the texts the detail tests look for on
// screen.
std::shared_ptr<ProductItem> fund(std::string id = "1001", uint32_t type = 1) {
  auto p = std::make_shared<ProductItem>();
  p->itemId = std::move(id);
  p->productName = "瓦诺货币A";
  p->productDescription = "灵活申购";
  p->productType = type;
  p->rateSevenProfit = 4.512;
  p->rateTenProfit = 1.2034;
  p->fundCompany = "瓦诺基金管理有限公司";
  p->fundName = "瓦诺货币A";
  p->fundNumber = "001001";
  return p;
}

class DetailTest : public productstest::ProductsTest {
 protected:
  // A detail screen laid over a plain host view, as the home screen lays it.
  std::shared_ptr<KTFinanceDetailViewController> openDetail(std::shared_ptr<ProductItem> product,
                                                            kit::Rect start = {0, 200, 320, 140}) {
    // Each open makes a new host, sets it as the window's root and pumps once so it loads before
    // the detail's view is added.
    host = std::make_shared<kit::ViewController>();
    window->setRootViewController(host);
    tester.pump();
    auto detail = std::make_shared<KTFinanceDetailViewController>();
    detail->setProductItem(std::move(product));
    detail->setStartFrame(start);
    detail->setDelegate(delegate);
    // The detail is added as a subview of the host, not pushed, and grows from the start frame set
    // above.
    host->view()->addSubview(detail->view());
    return detail;
  }
  bool historyArrived(size_t posts = 1) {
    // Waits until historyPosts holds at least posts entries.
    return tester.pumpUntil([&] { return historyPosts.size() >= posts; });
  }

  std::shared_ptr<kit::ViewController> host;
  // One delegate for the whole test. Tests clear calls after the opening animation before checking
  // later calls.
  std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>();
};

TEST_F(DetailTest, GrowsOutOfTheRowAndAsksForAWeekOfHistory) {
  auto detail = openDetail(fund());
  EXPECT_EQ(detail->startFrame().size.height, 68);  // whatever the row's height
  // Before any pump, the header still sits at the start frame's y.
  EXPECT_EQ(detail->headerView()->frame().origin.y, 200);
  EXPECT_EQ(detail->navBarAlpha(), 1);  // the model value; it fades in over the animation
  EXPECT_TRUE(delegate->calls.empty());
  // After 0.3 s the header has reached the top, the scroll view fills the area below its 68
  // points, and the delegate has been told once to hide the home bar.
  tester.pump(0.3);
  EXPECT_EQ(detail->headerView()->frame().origin.y, 0);
  EXPECT_EQ(detail->scrollView()->frame(), kit::Rect(0, 68, 320, detail->contentView()->frame().size.height - 68));
  EXPECT_EQ(delegate->calls, (std::vector<std::string>{"hide"}));
  // The footer appears only after another 0.3 s.
  tester.pump(0.3);
  EXPECT_TRUE(detail->displayFooter());
  EXPECT_EQ(detail->footer()->frame().maxY(), detail->contentView()->frame().size.height);
  EXPECT_EQ(detail->scrollView()->contentSize().height, 1075);

  ASSERT_TRUE(historyArrived());
  // Exactly one history request, asking for 7 rows of this item.
  EXPECT_EQ(paramOf("/app/0/mall/0/get_history_yield/0", "ps"), (std::vector<std::string>{"7"}));
  EXPECT_EQ(paramOf("/app/0/mall/0/get_history_yield/0", "item_id"), (std::vector<std::string>{"1001"}));
  // Lets the panels' drawing finish before their contents are read.
  tester.pump(2);
  // Both panels show the week, oldest left; the bar panel selects the newest bar.
  const auto& line = detail->rateChartVC()->series();
  // Eight slots for a seven-day page. Labels run from slot 1 for the oldest day to slot 7 for the
  // newest.
  ASSERT_EQ(line.size(), 8u);
  EXPECT_EQ(line.labels[7], "03.04");
  EXPECT_EQ(line.labels[1], "02.26");
  EXPECT_TRUE(detail->rateChartVC()->chartView()->superview() != nullptr);
  EXPECT_TRUE(tester.isShown("02.26"));  // the line's first day under its axis
  EXPECT_EQ(detail->rateBarVC()->selectedIndex(), 6);
  EXPECT_TRUE(tester.isShown("4.512"));
  EXPECT_TRUE(tester.isShown("1.2034"));
  // Company, fund name, fund number, then the type text for type 1.
  EXPECT_EQ(detail->fundDetailVC()->valueArray(),
            (std::vector<std::string>{"瓦诺基金管理有限公司", "瓦诺货币A", "001001", "基金理财"}));
}

TEST_F(DetailTest, ClosingShrinksBackRemovesTheViewThenTellsTheDelegate) {
  auto detail = openDetail(fund());
  tester.pump(0.6);
  delegate->calls.clear();
  // Tapping the back button tells the delegate "show" at once. The view is removed and "back"
  // follows only after the 0.3 s shrink.
  tester.tap(*detail->leftBarButton());
  EXPECT_EQ(delegate->calls, (std::vector<std::string>{"show"}));
  EXPECT_TRUE(detail->view()->superview() != nullptr);
  tester.pump(0.3);
  EXPECT_EQ(delegate->calls, (std::vector<std::string>{"show", "back"}));
  EXPECT_EQ(detail->view()->superview(), nullptr);
  // The header returns to the start frame, at the forced height of 68.
  EXPECT_EQ(detail->headerView()->frame(), kit::Rect(0, 200, 320, 68));
}

TEST_F(DetailTest, PanelTapsAndBuyGoToTheDelegateAndBuyNeedsTheNetwork) {
  auto detail = openDetail(fund());
  tester.pump(0.6);
  delegate->calls.clear();
  detail->rateChartVC()->clickButton();
  detail->rateBarVC()->clickButton();
  tester.tap(*detail->footer()->buyButton());
  EXPECT_EQ(delegate->calls, (std::vector<std::string>{"seven", "ten", "buy"}));

  // Reachability flags of 0 mean no network. Buy then shows the network text and tells the
  // delegate nothing.
  kit::Reachability::forceFlags(std::optional<uint32_t>(0u));
  delegate->calls.clear();
  tester.tap(*detail->footer()->buyButton());
  EXPECT_TRUE(delegate->calls.empty());
  EXPECT_TRUE(tester.isShown("网络不可用，请检查网络设置"));
}

TEST_F(DetailTest, SoldOutProductsCannotBeBought) {
  auto product = fund();
  // productSold set to 1 disables the buy button and changes its title.
  product->productSold = 1;
  auto detail = openDetail(product);
  tester.pump(0.6);
  EXPECT_FALSE(detail->footer()->buyButton()->isEnabled());
  EXPECT_EQ(detail->footer()->buyButton()->currentTitle(), "已售罄");
}

TEST_F(DetailTest, WithoutNetworkTheCoverShowsAndARetryRebuildsOnceTheNetworkIsBack) {
  kit::Reachability::forceFlags(std::optional<uint32_t>(0u));
  auto detail = openDetail(fund());
  tester.pump(0.3);
  EXPECT_FALSE(detail->coverView()->isHidden());
  EXPECT_TRUE(tester.isShown("请点击重试"));
  const auto panel = detail->rateChartVC();
  detail->retryView()->pressRetryButton();
  EXPECT_FALSE(detail->coverView()->isHidden());
  // An offline retry keeps the cover and the same panel object.
  EXPECT_EQ(detail->rateChartVC(), panel);

  kit::Reachability::forceFlags(std::optional<uint32_t>(kit::Reachability::kReachable));
  detail->retryView()->pressRetryButton();
  EXPECT_TRUE(detail->coverView()->isHidden());
  // Once the network is back, a retry hides the cover and builds new panels, which reload and show
  // the yield.
  EXPECT_NE(detail->rateChartVC(), panel);
  EXPECT_EQ(detail->scrollView()->frame().origin.y, 68);
  tester.pump(2);
  EXPECT_TRUE(tester.isShown("4.512"));
}

TEST_F(DetailTest, ScrollingHidesTheFooterUntilTheScrollingStops) {
  auto detail = openDetail(fund());
  tester.pump(0.6);
  ASSERT_TRUE(detail->displayFooter());
  // The first scroll callback hides the footer, and later ones leave it hidden.
  detail->scrollViewDidScroll(*detail->scrollView());
  tester.pump(0.3);
  EXPECT_FALSE(detail->displayFooter());
  detail->scrollViewDidScroll(*detail->scrollView());  // stays hidden
  // Ending a drag with true keeps the footer hidden. Only an end with false brings it back.
  detail->scrollViewDidEndDragging(*detail->scrollView(), true);
  tester.pump(0.3);
  EXPECT_FALSE(detail->displayFooter());
  detail->scrollViewDidEndDragging(*detail->scrollView(), false);
  tester.pump(0.3);
  EXPECT_TRUE(detail->displayFooter());
}

TEST_F(DetailTest, FactTableTypeTexts) {
  // All bits set, the largest uint32_t. What this type shows depends on the item id.
  const uint32_t bank = static_cast<uint32_t>(-1);
  struct Case {
    std::string id;
    uint32_t type;
    std::string text;
  } cases[] = {{"9", 1, "基金理财"}, {"9", 3, "保险理财"}, {"9", 4, "团购产品"}, {"3", bank, "团购产品"},
               {"9", bank, "银行理财"}, {"9", 0, ""},        {"9", 2, ""}};
  for (const auto& c : cases) {
    ProductItem p;
    p.itemId = c.id;
    p.productType = c.type;
    EXPECT_EQ(kestrova::productTypeText(p), c.text) << c.id << " " << c.type;
  }
}

TEST_F(DetailTest, FactTableRowsFollowTheTitlesAndTheHeightTheValues) {
  // Created with four titles and two values.
  auto table = kestrova::KTDFundDetailViewController::create({0, 0, 320, 176}, {"a", "b", "c", "d"}, {"1", "2"});
  window->addSubview(table->view());
  table->view()->layoutIfNeeded();
  EXPECT_EQ(table->tableView()->numberOfRows(0), 4);
  table->updateWithValueArray({"1", "2", "3", "4", "5", "6"}, {"a", "b", "c", "d"});
  // The height follows the six values, while the rows stay at the four titles.
  EXPECT_EQ(table->view()->frame().size.height, 264);
  EXPECT_EQ(table->tableView()->numberOfRows(0), 4);
  EXPECT_FALSE(table->tableView()->isUserInteractionEnabled());
}

class RatePanelTest : public productstest::ProductsTest {
 protected:
  std::shared_ptr<KTDRateChartViewController> panel(uint32_t type, const ProductItem& product) {
    // The panel is placed straight in the window, with no detail screen around it.
    auto p = KTDRateChartViewController::create({0, 10, 320, 280}, type, product);
    window->addSubview(p->view());
    return p;
  }
  void post(const std::string& id) {
    // Posts the history notification with an item id as payload, as the finance service does.
    kit::NotificationCenter::defaultCenter().post(kestrova::RateHistoryDidUpdate_Notification, std::any(id));
  }
};

TEST_F(RatePanelTest, TheCompositeProductShowsAHeaderOnly) {
  auto product = fund("3");
  auto seven = panel(0, *product);
  auto ten = panel(1, *product);
  // For item "3" the type-0 panel shrinks to a 92-point header. The type-1 panel collapses to zero
  // height at y 1, and neither panel gets a chart.
  EXPECT_EQ(seven->view()->frame(), kit::Rect(0, 10, 320, 92));
  EXPECT_EQ(ten->view()->frame(), kit::Rect(0, 1, 320, 0));
  EXPECT_EQ(seven->titleLabel()->text(), "综合年化收益率（％）");
  EXPECT_EQ(seven->chartView(), nullptr);
  EXPECT_EQ(ten->barChartView(), nullptr);
}

TEST_F(RatePanelTest, TheArrowPointsOnToTheRightAsPackaged) {
  auto p = panel(0, *fund("1001"));
  ASSERT_TRUE(p->arrowView() && p->arrowView()->image());
  EXPECT_FALSE(p->arrowView()->isHidden());
  // The packaged chevron already points right: drawn as it is, not mirrored.
  EXPECT_TRUE(p->arrowView()->transform().isIdentity());
  // The arrow's right edge sits 14 points in from the content's right edge.
  EXPECT_EQ(p->arrowView()->frame().maxX(), p->contentView()->bounds().width() - 14);
}

TEST_F(RatePanelTest, OnlyFundsGetAChartAndNoYieldShowsDashes) {
  auto bank = fund("1003", static_cast<uint32_t>(-1));
  // -DBL_MAX marks "no value".
  bank->rateSevenProfit = -DBL_MAX;
  auto p = panel(0, *bank);
  EXPECT_EQ(p->chartView(), nullptr);
  EXPECT_EQ(p->valueLabel()->text(), "--");
  // A missing value shows dashes without the number animation.
  EXPECT_FALSE(p->valueLabel()->isJumping());
}

TEST_F(RatePanelTest, RedrawsOnlyForItsOwnProduct) {
  auto p = panel(1, *fund("1001"));
  ASSERT_NE(p->barChartView(), nullptr);
  // Before any history arrives, all eight labels are empty.
  EXPECT_EQ(p->series().labels, std::vector<std::string>(8, ""));
  // No callback is passed. The panel learns of the page only from the notification.
  finance.getHistoryRateArrayWithItemId("1002", 7, 0, nullptr);
  ASSERT_TRUE(tester.pumpUntil([&] { return historyPosts.size() == 1; }));
  EXPECT_EQ(p->series().labels[7], "");  // another product's page
  // Selects bar 2 so the test can see the next page reset the selection to the newest bar, 6.
  p->didSelectBarAtIndex(*p->barChartView(), 2);

  finance.getHistoryRateArrayWithItemId("1001", 7, 0, nullptr);
  ASSERT_TRUE(tester.pumpUntil([&] { return historyPosts.size() == 2; }));
  EXPECT_EQ(p->series().labels[7], "03.04");
  EXPECT_EQ(p->selectedIndex(), 6);
  // The newest bar's height is its value, and its label keeps all four decimals.
  EXPECT_DOUBLE_EQ(p->heightForBarViewAtAtIndex(*p->barChartView(), 6), 1.2034);
  EXPECT_EQ(p->barLabelStringWithValue(1.2034), "1.2034");
}

TEST_F(RatePanelTest, TheLineStartsWithTheLeadInPoint) {
  auto p = panel(0, *fund("1001"));
  std::vector<std::shared_ptr<kestrova::RateItem>> rows;
  for (double v : {2.7, 2.6, 2.5}) {
    auto row = std::make_shared<kestrova::RateItem>();
    row->itemDate = "2015-05-10";
    row->itemRateSevenDays = v;
    rows.push_back(row);
  }
  // Rows arrive newest first. Three rows fill slots 5–7 oldest to newest, and the slots before
  // them read 0.
  p->initFakeData(rows);
  EXPECT_EQ(p->valueForIndex(4), 0);
  EXPECT_FLOAT_EQ(p->valueForIndex(5), 2.5f);
  EXPECT_FLOAT_EQ(p->valueForIndex(7), 2.7f);
  EXPECT_EQ(p->valueForIndex(0), 0);  // the first slot is empty
  // Seven rows, newest first: the slots read …, 2.6, 2.5 from the left, and the line comes in at 2.4.
  std::vector<std::shared_ptr<kestrova::RateItem>> week;
  for (double v : {3.1, 3.0, 2.9, 2.8, 2.7, 2.6, 2.5}) {
    auto row = std::make_shared<kestrova::RateItem>();
    row->itemDate = "2015-05-10";
    row->itemRateSevenDays = v;
    week.push_back(row);
  }
  p->initFakeData(week);
  // Seven rows fill slots 1–7, so slot 0 holds the lead-in point and not 0.
  EXPECT_FLOAT_EQ(p->valueForIndex(1), 2.5f);
  EXPECT_FLOAT_EQ(p->valueForIndex(0), 2.4f);
}

// The calculator lifts the content while it is edited; when something laid over the screen ends the
// editing (the pattern lock on return), the content comes down and the box loses its highlight.
TEST_F(DetailTest, EditingEndedByAScreenLaidOverLowersTheContent) {
  auto detail = openDetail(fund());
  tester.pump(1);
  // Scrolls to the bottom so the calculator's money box can be focused.
  detail->scrollView()->setContentOffset(detail->scrollView()->maximumContentOffset());
  tester.pump();
  ASSERT_TRUE(tester.focus(kit::find::text("10000")));
  tester.pump(0.5);
  // Editing lifts the scroll view from its resting y of 68 to -87.
  EXPECT_EQ(detail->scrollView()->frame().origin.y, -87);
  EXPECT_TRUE(detail->calculateProfitVC()->moneyBoxHighlighted());

  auto over = std::make_shared<kit::ViewController>();
  // Presenting a screen over the host ends the editing, and dismissing it does not restore it.
  host->presentViewController(over, false);
  tester.pump(0.5);
  EXPECT_FALSE(detail->calculateProfitVC()->moneyTextField()->isFirstResponder());
  over->dismissViewController(false);
  tester.pump(0.5);
  EXPECT_EQ(detail->scrollView()->frame().origin.y, 68);
  EXPECT_FALSE(detail->calculateProfitVC()->moneyBoxHighlighted());
}

}  // namespace

namespace {

class CalculatorTest : public testsupport::ScreenTest {
 protected:
  // Each call shows a new host with a calculator at the given rate.
  std::shared_ptr<kestrova::KTDCalculateViewController> make(double rate) {
    auto host = std::make_shared<kit::ViewController>();
    show(host);
    auto calculator = kestrova::KTDCalculateViewController::create({0, 100, 320, 224}, rate);
    host->view()->addSubview(calculator->view());
    tester.pump();
    return calculator;
  }
  // Replaces the field's text key by key, as a user would.
  void retype(const std::shared_ptr<kit::TextField>& field, const std::string& text) {
    // Finds the field by its current text, then deletes key by key so each key runs the field's
    // checks.
    tester.focus(kit::find::text(field->text()));
    while (!field->text().empty()) tester.deleteBackward();
    tester.type(text);
  }
};

TEST_F(CalculatorTest, IncomesOfAmountsDaysAndRates) {
  struct Case {
    double rate;
    const char* money;
    const char* days;
    const char* fund;
    const char* bank;
  } cases[] = {
      {4.5, "10000", "365", "450.00", "35.00元"},  {3.65, "10000", "30", "30.00", "2.88元"},
      {4.5, "10000", "", "0.00", "0.00元"},        {4.5, "", "365", "0.00", "0.00元"},
      {4.512, "2500.5", "90", "27.82", "2.16元"},  {0, "10000", "365", "--", "35.00元"},
      {-1.5, "10000", "365", "--", "35.00元"},     {-DBL_MAX, "10000", "365", "--", "35.00元"},
  };
  for (const auto& c : cases) {
    auto calculator = make(c.rate);
    retype(calculator->moneyTextField(), c.money);
    retype(calculator->timeTextField(), c.days);
    SCOPED_TRACE(std::string(c.money) + " yuan, " + c.days + " days at " + std::to_string(c.rate));
    EXPECT_EQ(calculator->moneyTextField()->text(), c.money);
    EXPECT_EQ(calculator->fundValueLabel()->text(), c.fund);
    EXPECT_EQ(calculator->bankValueLabel()->text(), c.bank);
  }
}

TEST_F(CalculatorTest, TheDefaultsShowAYearAndTheNoValueMarkShowsNoNumber) {
  // The defaults are 10000 yuan for 365 days, so 4.5% shows 450.00.
  EXPECT_EQ(make(4.5)->fundValueLabel()->text(), "450.00");
  auto none = make(-DBL_MAX);
  EXPECT_EQ(none->fundValueLabel()->text(), "--");
  EXPECT_EQ(none->bankValueLabel()->text(), "35.00元");
}

TEST_F(CalculatorTest, EveryKeyRecomputesAndRefusedKeysChangeNothing) {
  auto calculator = make(3.65);
  retype(calculator->timeTextField(), "3");
  EXPECT_EQ(calculator->fundValueLabel()->text(), "3.00");
  tester.type("0");
  EXPECT_EQ(calculator->fundValueLabel()->text(), "30.00");
  // type() returns how many keys were accepted. Only three of five fit the five-character limit,
  // giving "30123".
  EXPECT_EQ(tester.type("12345"), 3u);  // five characters at most
  EXPECT_EQ(calculator->timeTextField()->text(), "30123");

  // Eight characters already, so a ninth digit and a letter are both refused, and the shown income
  // does not change.
  retype(calculator->moneyTextField(), "12345678");
  const auto shown = calculator->fundValueLabel()->text();
  EXPECT_EQ(tester.type("9"), 0u);  // a ninth character
  EXPECT_EQ(tester.type("a"), 0u);  // not an amount
  EXPECT_EQ(calculator->moneyTextField()->text(), "12345678");
  EXPECT_EQ(calculator->fundValueLabel()->text(), shown);

  retype(calculator->moneyTextField(), "1.5");
  // Only the first 5 fits after "1.5".
  EXPECT_EQ(tester.type("55"), 1u);  // two decimals at most
  EXPECT_EQ(calculator->moneyTextField()->text(), "1.55");
}

TEST_F(CalculatorTest, EditingHighlightsItsBoxAndTellsTheHost) {
  auto calculator = make(4.5);
  int began = 0;
  // The callback runs on every focus, including the move between boxes, so it counts 2.
  calculator->setTextFieldBeginEdit([&] { ++began; });
  tester.focus(kit::find::text("10000"));
  EXPECT_TRUE(calculator->moneyBoxHighlighted());
  EXPECT_FALSE(calculator->timeBoxHighlighted());
  tester.focus(kit::find::text("365"));
  EXPECT_TRUE(calculator->timeBoxHighlighted());
  EXPECT_FALSE(calculator->moneyBoxHighlighted());
  EXPECT_EQ(began, 2);
  // hideKeyBoard clears the highlight and resigns the field.
  calculator->hideKeyBoard();
  EXPECT_FALSE(calculator->timeBoxHighlighted());
  EXPECT_FALSE(calculator->timeTextField()->isFirstResponder());
}

// A move from one box to the other is still editing; an end however it comes is told once.
TEST_F(CalculatorTest, TheHostHearsOfTheEndOfEditingNotOfAMoveBetweenTheBoxes) {
  auto calculator = make(4.5);
  int ended = 0;
  calculator->setTextFieldEndEdit([&] { ++ended; });
  tester.focus(kit::find::text("10000"));
  tester.focus(kit::find::text("365"));
  tester.pump();
  // Moving focus from the money box to the time box does not call the end callback.
  EXPECT_EQ(ended, 0);
  EXPECT_TRUE(calculator->timeBoxHighlighted());
  calculator->timeTextField()->resignFirstResponder();
  tester.pump();
  // Resigning the time field ends the editing and calls the end callback once.
  EXPECT_EQ(ended, 1);
  EXPECT_FALSE(calculator->timeBoxHighlighted());
}

}  // namespace
