// The insurance product page (cards, tip, fact rows, the buy gates), the purchase notes, a
// holding's detail (the count-up, the ID-card states, buying again without a loaded product) and
// an order's detail with the online policy confirmation.
#include <gtest/gtest.h>

#include "app/insurance/InsuranceTestSupport.h"
#include "insurance/InsuranceDetailVC.h"
#include "insurance/KTInsuranceBuyVC.h"
#include "insurance/KTInsuranceDetailVC.h"
#include "insurance/KTProductDescriptionController.h"
#include "insurance/MyInsuranceDetailVC.h"
#include "kit/foundation/Localized.h"
#include "kit/net/Reachability.h"
#include "kit/ui/Label.h"
#include "kit/ui/TableView.h"
#include "kit/ui/TableViewCell.h"
#include "kit/ui/Text.h"
#include "support/Answers.h"

namespace {

using kestrova::InsuranceDetailVC;
using kestrova::ProductItem;

// Records every introduction the detail asks to open and counts buy requests; the other calls do
// nothing.
class DetailDelegate : public kestrova::KTFinanceDetailDelegate {
 public:
  void backAction() override {}
  void sevenRateAction() override {}
  void tenRateAction() override {}
  void hideHomeNavAction(bool) override {}
  void buyProductAction() override {}
  void insuranceIntroAction(const std::string& url, const std::string& title) override {
    intro.emplace_back(url, title);
  }
  void buyInsuranceAction() override { ++buys; }
  std::vector<std::pair<std::string, std::string>> intro;
  int buys = 0;
};

class InsuranceProductTest : public insurancetest::InsuranceTest {
 protected:
  // No screen is pushed: the detail's view goes inside home's view from a start frame. Half a
  // second lets the entrance animation end and the detail request go out. The helper then waits
  // until the first fact value is filled.
  std::shared_ptr<InsuranceDetailVC> open(const std::string& itemId) {
    auto product = std::make_shared<ProductItem>();
    product->itemId = itemId;
    product->productType = 3;
    auto detail = std::make_shared<InsuranceDetailVC>();
    detail->setProductItem(product);
    detail->setDelegate(delegate);
    detail->setStartFrame({0, 200, 320, 68});
    home->view()->addSubview(detail->view());
    tester.pump(0.5);  // the entrance animation ends and the detail is asked for
    EXPECT_TRUE(tester.pumpUntil([&] { return !detail->fundDetailVC()->valueArray()[0].empty(); }));
    tester.pump(0.5);
    return detail;
  }
  std::shared_ptr<DetailDelegate> delegate = std::make_shared<DetailDelegate>();
};

TEST_F(InsuranceProductTest, ARiskLevelGivesEightFactRowsAndTheTipLinksToTheIntroduction) {
  auto detail = open("1004");
  // With a risk level there are eight facts: minimum, risk, start, hold-until, arrival, company,
  // name and type.
  EXPECT_EQ(detail->fundDetailVC()->titleArray().size(), 8u);
  EXPECT_EQ(detail->fundDetailVC()->valueArray(),
            (std::vector<std::string>{"1000元", "低", "2015-03-05", "2018-03-05", "T+1", "瓦诺人寿保险有限公司", "安心意外险",
                                      "保险理财"}));
  EXPECT_EQ(detail->rateView()->detailLabel()->text(), "4.800");
  EXPECT_EQ(detail->durationView()->detailLabel()->text(), "365");
  EXPECT_EQ(detail->tipLabel()->text(), "提示：意外身故、伤残保障，最高赔付50万元查看保险条款");
  ASSERT_EQ(detail->tipLabel()->styleRuns().size(), 1u);
  // The one style run covers the six-character link text at the end of the tip.
  EXPECT_EQ(detail->tipLabel()->styleRuns()[0].range.length, 6u);  // the link text, in blue
  EXPECT_GT(detail->tipLabel()->frame().height(), 0);
  // The fact table starts 10 points below the tip header.
  EXPECT_EQ(detail->fundDetailVC()->view()->frame().minY(), detail->tipHeader()->frame().maxY() + 10);
  // The tip button hands the clause address and the link text to the delegate.
  detail->clickTipButton();
  ASSERT_EQ(delegate->intro.size(), 1u);
  EXPECT_EQ(delegate->intro[0], (std::pair<std::string, std::string>{"about:blank", "查看保险条款"}));
}

TEST_F(InsuranceProductTest, TheFactValuesKeepOneColumnClearOfTheLongestTitle) {
  auto detail = open("1004");
  auto& table = *detail->fundDetailVC()->tableView();
  table.layoutIfNeeded();
  std::optional<double> column;
  for (int row = 0; row < static_cast<int>(detail->fundDetailVC()->titleArray().size()); ++row) {
    auto cell = table.cellForRow({0, row});
    ASSERT_TRUE(cell) << row;
    cell->layoutIfNeeded();
    const auto& title = *cell->textLabel();
    const auto& value = *cell->detailTextLabel();
    SCOPED_TRACE(title.text());
    // The title's end is measured from its text width in its font, not from its frame.
    const double titleEnd = title.frame().x() + kit::textSize(title.text(), title.font()).width;
    // Every value sits at least 8 points right of its own title. All values share the first row's
    // x, so the one column clears the longest title.
    EXPECT_GE(value.frame().x(), titleEnd + 8);
    if (!column) column = value.frame().x();
    EXPECT_EQ(value.frame().x(), *column);
  }
}

TEST_F(InsuranceProductTest, WithoutARiskLevelTheFactTableHasSevenRowsAndNoTipWithoutIntroduction) {
  // This answer has an empty risk level, a zero rate, a duration that is not a number, and no
  // introduction.
  service.on("GET", "/app/mall/get_item_info",
             sampleservice::Answer::json(R"({"ret":"0","ret_info":{"item_id":"7001","item_name":"无风险险",
               "item_type":"3","min_purchase_amount":"500","e_annualized_rate_of_return":"0","item_duration":"abc",
               "risk_level":"","company_name":"公司","fund_name":"无风险险","item_type_name":"保险理财"}})"));
  auto detail = open("7001");
  // Dropping the risk row leaves seven titles.
  EXPECT_EQ(detail->fundDetailVC()->titleArray(),
            (std::vector<std::string>{"起买金额", "生效日期", "建议最低持有至", "到账时间", "保险公司", "产品名称", "产品类型"}));
  EXPECT_EQ(detail->fundDetailVC()->valueArray()[0], "500元");
  // A zero rate and an unreadable duration both show as "--".
  EXPECT_EQ(detail->rateView()->detailLabel()->text(), "--");
  EXPECT_EQ(detail->durationView()->detailLabel()->text(), "--");
  // With no introduction the tip takes no height and its button calls nothing.
  EXPECT_EQ(detail->tipLabel()->frame().height(), 0);
  detail->clickTipButton();
  EXPECT_TRUE(delegate->intro.empty());
}

TEST_F(InsuranceProductTest, TheBuyButtonPassesTheSaleGatesInOrder) {
  auto detail = open("1004");
  // downTime is checked before soldOut, so a positive time gives the not-open toast whatever the
  // sold-out flag says. Zero or empty with sold out gives the sold-out toast. A negative time that
  // is not sold out reaches buyInsuranceAction.
  struct Case {
    std::string downTime;
    bool soldOut;
    std::string toast;
  } cases[] = {
      {"5", false, "此产品暂未开放购买，请稍后再试"},
      {"5", true, "此产品暂未开放购买，请稍后再试"},
      {"0", true, "今日已售罄，请明日再来"},
      {"", true, "今日已售罄，请明日再来"},
      {"-3", false, ""},
  };
  for (const auto& c : cases) {
    detail->productItem()->productDownTime = c.downTime;
    detail->productItem()->daySoldOut = c.soldOut;
    // buys must rise by one only in the case that shows no toast.
    const int before = delegate->buys;
    detail->intoBuyVC();
    const auto shown = toasts();
    if (c.toast.empty()) {
      EXPECT_TRUE(shown.empty());
      EXPECT_EQ(delegate->buys, before + 1);
    } else {
      EXPECT_EQ(shown, std::vector<std::string>{c.toast});
      EXPECT_EQ(delegate->buys, before);
    }
  }
  // Zero reachability flags make the network look down, so the no-network toast comes instead of a
  // buy.
  kit::Reachability::forceFlags(std::optional<uint32_t>(0));
  detail->intoBuyVC();
  EXPECT_EQ(toasts(), std::vector<std::string>{kit::localizedString("no_network_string")});
}

TEST_F(InsuranceProductTest, AFailedDetailShowsTheRetryCover) {
  // The detail request fails with 500, and the cover with its retry must then show.
  service.on("GET", "/app/mall/get_item_info", sampleservice::Answer::json("{}", 500));
  auto product = std::make_shared<ProductItem>();
  product->itemId = "1004";
  auto detail = std::make_shared<InsuranceDetailVC>();
  detail->setProductItem(product);
  detail->setDelegate(delegate);
  home->view()->addSubview(detail->view());
  tester.pump(0.5);
  ASSERT_TRUE(tester.pumpUntil([&] { return !detail->coverView()->isHidden(); }));
}

class NotesTest : public insurancetest::InsuranceTest {
 protected:
  // Counts each confirm the notes hand to their presenter.
  class Presenter : public kestrova::ProductDescriptionControllerDelegate {
   public:
    void productDescriptionControllerDidClickConfirm(kestrova::KTProductDescriptionController&) override { ++confirms; }
    int confirms = 0;
  };
  // The notes are presented inside a navigation controller, and view() loads the view so the page
  // request starts.
  std::shared_ptr<kestrova::KTProductDescriptionController> open(const std::string& itemId) {
    notes = std::make_shared<kestrova::KTProductDescriptionController>();
    notes->itemId = itemId;
    notes->setDelegate(presenter);
    root->presentViewController(std::make_shared<kestrova::XJNavigationController>(notes), false);
    notes->view();
    return notes;
  }
  std::shared_ptr<Presenter> presenter = std::make_shared<Presenter>();
  std::shared_ptr<kestrova::KTProductDescriptionController> notes;
};

TEST_F(NotesTest, TheConfirmBarShowsOnlyOnceThePageHasLoaded) {
  const std::string clause = service.httpBase() + "/content/resource/mobile/crowdfund/clause_1004.html";
  service.on("GET", "/content/resource/mobile/crowdfund/notice_1004.html",
             sampleservice::Answer{200, {{"Content-Type", "text/html; charset=utf-8"}},
                                   "<h1>购买须知</h1><a href=\"" + clause + "\">查看保险条款</a>"});
  open("1004");
  EXPECT_TRUE(notes->pageAddress().ends_with("/content/resource/mobile/crowdfund/notice_1004.html"));
  // The confirm bar stays hidden until the page finishes.
  EXPECT_TRUE(notes->buttonView()->isHidden());  // while the page loads
  ASSERT_TRUE(tester.pumpUntil([&] { return !notes->buttonView()->isHidden(); }));
  tester.pump(1);
  EXPECT_TRUE(tester.isShown("购买须知"));
  // A link of the service opens as a page of its own; the notes stay where they were.
  tester.tap(kit::find::text("查看保险条款").within(notes->webview()));
  tester.pump(1);
  auto* flow = notes->navigationController();
  ASSERT_EQ(flow->viewControllers().size(), 2u);
  EXPECT_EQ(flow->topViewController()->title(), "购买须知和投保人声明");
  flow->popViewController(false);
  tester.pump(1);
  // Agreeing confirms once and dismisses the notes.
  tester.tap("我已阅读并同意");
  tester.pump(1);
  EXPECT_EQ(presenter->confirms, 1);
  EXPECT_FALSE(root->presentedViewController());
}

TEST_F(NotesTest, TheConfirmReachesThePresenterOnceHoweverOftenItIsPressed) {
  service.on("GET", "/content/resource/mobile/crowdfund/notice_1004.html",
             sampleservice::Answer{200, {{"Content-Type", "text/html; charset=utf-8"}}, "<h1>购买须知</h1>"});
  open("1004");
  ASSERT_TRUE(tester.pumpUntil([&] { return !notes->buttonView()->isHidden(); }));
  tester.pump(1);
  // Pressed twice before the notes have begun to close (the closing screen's own rule is not at work).
  notes->pressConfirm();
  notes->pressConfirm();
  tester.pump(1);
  EXPECT_EQ(presenter->confirms, 1);
  EXPECT_FALSE(root->presentedViewController());
}

TEST_F(NotesTest, AFailedLoadShowsTheCoverAndARetryLoadsAgain) {
  service.on("GET", "/content/resource/mobile/crowdfund/notice_77.html", sampleservice::Answer::json("x", 404));
  open("77");
  // An error page counts as loaded; a page that cannot be reached fails.
  ASSERT_TRUE(tester.pumpUntil([&] { return !notes->buttonView()->isHidden() || !notes->coverView()->isHidden(); }));
  // The load is stopped and a failure with code -1004 is passed in by hand, which must show the
  // cover.
  notes->webview()->stopLoading();
  notes->webViewDidFailLoad(*notes->webview(), kit::Error{kit::kWebViewErrorDomain, -1004, ""});
  EXPECT_FALSE(notes->coverView()->isHidden());
  service.on("GET", "/content/resource/mobile/crowdfund/notice_77.html",
             sampleservice::Answer{200, {{"Content-Type", "text/html; charset=utf-8"}}, "<p>须知</p>"});
  // Retry hides the cover and loads again; this time the page answers 200 and the bar shows.
  kestrova::RetryView retry(kit::Rect(0, 0, 320, 200));
  notes->didClickToResty(retry);
  EXPECT_TRUE(notes->coverView()->isHidden());
  ASSERT_TRUE(tester.pumpUntil([&] { return !notes->buttonView()->isHidden(); }));
  // The back button closes the notes without a confirm.
  tester.tap(*notes->leftBarButton());
  tester.pump(1);
  EXPECT_EQ(presenter->confirms, 0);
  EXPECT_FALSE(root->presentedViewController());
}

class HoldingTest : public insurancetest::InsuranceTest {
 protected:
  // fen is the holding's asset in fen, so 950 shows as 9.50. authStatus is the ID-card state the
  // account info answers with. The manager is reset so its info comes from this answer. The helper
  // then waits for the value label, plus three seconds for the count-up.
  std::shared_ptr<kestrova::MyInsuranceDetailVC> open(double fen, int authStatus) {
    auto info = std::make_shared<kestrova::AccountInfoModel>();
    info->identifyAuthStatus = authStatus;
    manager.resetForTesting();
    setInfo(info);
    auto holding = std::make_shared<kestrova::AccountItemAsset>();
    holding->itemId = "1004";
    holding->itemName = "安心意外险";
    holding->itemType = 3;
    holding->itemAsset = fen;
    holding->productRate = 0;
    holding->productDuration = "0";
    holding->productMinAmount = 1000;
    auto screen = std::make_shared<kestrova::MyInsuranceDetailVC>();
    screen->itemAsset = holding;
    push(screen);
    EXPECT_TRUE(tester.pumpUntil([&] { return screen->valueLabel() != nullptr; }));
    tester.pump(3);
    return screen;
  }
  void setInfo(std::shared_ptr<kestrova::AccountInfoModel> info);
};

// The account manager keeps the info it last received; the holding reads it from there.
void HoldingTest::setInfo(std::shared_ptr<kestrova::AccountInfoModel> info) {
  // The ID-card status goes into the answer as a string. The account is held first, then the
  // update runs, and the helper waits for its callback.
  service.on("GET", "/app/user/get_account_info/",
             sampleservice::Answer::json(R"({"ret":"0","idcard_audit_status":")" +
                                         std::to_string(info->identifyAuthStatus) + R"(","self_channel_card_no":"1"})"));
  bool done = false;
  holdCurrentAccount("880001", std::string("TICKET"));
  manager.updateAccountInfo([&](const std::optional<kit::Error>&, std::shared_ptr<kestrova::AccountInfoModel>) { done = true; });
  ASSERT_TRUE(tester.pumpUntil([&] { return done; }));
}

TEST_F(HoldingTest, TheAssetCountsUpAndFollowsTheRefresh) {
  auto screen = open(950, 3);
  // A rate of 0 shows "--", while a duration of "0" shows as 0.
  EXPECT_EQ(screen->valueLabel()->text(), "9.50");
  EXPECT_EQ(screen->rateView()->detailLabel()->text(), "--");
  EXPECT_EQ(screen->durationView()->detailLabel()->text(), "0");
  // The refresh brings 980 fen, which is 9.80, for the same item and type.
  service.on("GET", "/app/0/account/0/get_asset_info/0",
             sampleservice::Answer::json(R"({"ret":"0","item_asset":[{"item_id":"1004","item_type":"3","asset":"980"}]})"));
  manager.updateAccountAsset();
  // The count-up runs on the clock once the answer is in.
  bool counted = false;
  // Up to 100 rounds of a 100 ms wait plus half a second, since the count-up steps the label
  // toward the new value on the clock.
  for (int i = 0; i < 100 && !counted; ++i) {
    tester.pumpUntil([&] { return screen->valueLabel()->text() == "9.80"; }, std::chrono::milliseconds(100));
    tester.pump(0.5);
    counted = screen->valueLabel()->text() == "9.80";
  }
  EXPECT_TRUE(counted) << screen->valueLabel()->text();
  ASSERT_TRUE(testsupport::answersHandled(tester));
  size_t posts = count(kestrova::AccountAssetDidUpdate_Notification);
  // A refresh without the holding changes nothing.
  service.on("GET", "/app/0/account/0/get_asset_info/0",
             sampleservice::Answer::json(R"({"ret":"0","item_asset":[{"item_id":"1001","asset":"5"}]})"));
  // posts is counted again just before the refresh, so waitFor waits for this refresh's post.
  posts = count(kestrova::AccountAssetDidUpdate_Notification);
  // An asset list without item 1004 must leave the shown value at 9.80.
  manager.updateAccountAsset();
  ASSERT_TRUE(waitFor(kestrova::AccountAssetDidUpdate_Notification, posts + 1));
  tester.pump(3);
  EXPECT_EQ(screen->valueLabel()->text(), "9.80");
}

TEST_F(HoldingTest, TheIdCardStateDecidesTheStatusLineAndTheUploadButton) {
  // States 1 and 4 offer the upload. State 0 shows no line, and states 2 and 3 show review lines.
  struct Case {
    int status;
    std::string text;
    bool upload;
  } cases[] = {
      {0, "", false},
      {1, "请上传身份证保证能够正常收钱", true},
      {2, "身份证信息审核中", false},
      {3, "身份证信息审核成功", false},
      {4, "身份证信息未审核通过，请重新上传", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(kestrova::MyInsuranceDetailVC::uploadStatusText(c.status), c.text);
    EXPECT_EQ(kestrova::MyInsuranceDetailVC::offersUpload(c.status), c.upload);
  }
  // A screen opened with state 4 shows the rejected line and the upload button.
  auto screen = open(100, 4);
  EXPECT_EQ(screen->statusLabel()->text(), "身份证信息未审核通过，请重新上传");
  ASSERT_TRUE(screen->uploadButton());
  EXPECT_TRUE(tester.isShown("点击上传身份证"));
}

TEST_F(HoldingTest, AHoldingWhoseProductFailedToLoadStillBuysTheHoldingsProduct) {
  service.on("GET", "/app/mall/get_item_info", sampleservice::Answer::json("{}", 500));
  auto screen = open(100, 3);
  EXPECT_FALSE(screen->productLoaded());
  ASSERT_TRUE(screen->productItem());
  kestrova::KTProductDescriptionController notes;
  // Confirming the notes opens the buy screen with a product built from the holding's id, name and
  // minimum, though the product detail never loaded.
  screen->productDescriptionControllerDidClickConfirm(notes);
  tester.pump(1);
  auto* buy = dynamic_cast<kestrova::KTInsuranceBuyVC*>(root->topViewController());
  ASSERT_TRUE(buy);
  ASSERT_TRUE(buy->productItem);
  EXPECT_EQ(buy->productItem->itemId, "1004");
  EXPECT_EQ(buy->productItem->productName, "安心意外险");
  EXPECT_EQ(buy->productItem->productMinAmount, 1000);
}

class OrderDetailTest : public insurancetest::InsuranceTest {
 protected:
  std::shared_ptr<kestrova::KTInsuranceDetailVC> open(std::shared_ptr<kestrova::BuyDetailItem> item) {
    auto screen = std::make_shared<kestrova::KTInsuranceDetailVC>();
    screen->buyDetail = std::move(item);
    screen->itemName = "安心意外险";
    return push(screen);
  }
  // A purchase (type 1) of 1000000 fen that succeeded; canDownload decides whether the policy
  // confirmation runs.
  static std::shared_ptr<kestrova::BuyDetailItem> purchase(bool canDownload) {
    auto item = std::make_shared<kestrova::BuyDetailItem>();
    item->type = 1;
    item->status = "成功";
    item->amount = 1000000;
    item->channelName = "招商银行";
    item->date = "2015-12-14";
    item->effectStartDate = "2015-12-15";
    item->effectEndDate = "2016-12-14";
    item->itemId = "1004";
    item->canDownload = canDownload;
    return item;
  }
};

TEST_F(OrderDetailTest, PurchasesAndPayoutsFillTheirBlocks) {
  auto bought = open(purchase(false));
  // Amounts are fen shown with two decimals, so 1000000 reads 10000.00.
  EXPECT_EQ(bought->amountValueArray, std::vector<std::string>{"10000.00"});
  EXPECT_EQ(bought->orderValueArray, (std::vector<std::string>{"2015-12-15", "2016-12-14"}));
  EXPECT_EQ(bought->bankValueArray, (std::vector<std::string>{"招商银行", "2015-12-14"}));
  EXPECT_EQ(bought->stateImage(), "transation_status_success");
  // With canDownload false no dialog opens.
  EXPECT_FALSE(bought->dialog());

  // A purchase still processing shows no order rows and the waiting picture.
  auto pending = purchase(false);
  pending->status = "处理中";
  auto waiting = open(pending);
  EXPECT_TRUE(waiting->orderTitleArray.empty());
  EXPECT_EQ(waiting->stateImage(), "transation_detail_waiting");

  // A payout (type 2) lists its amount, its income and the start date. 50000 and 1234 fen read
  // 500.00 and 12.34, and the first two are highlighted.
  auto payout = std::make_shared<kestrova::BuyDetailItem>();
  payout->type = 2;
  payout->status = "成功";
  payout->amount = 50000;
  payout->incomeAmount = 1234;
  payout->startDateTitle = "到账日期";
  payout->startDate = "2016-12-16";
  payout->bankName = "招商银行";
  auto paid = open(payout);
  EXPECT_EQ(paid->amountValueArray, (std::vector<std::string>{"500.00", "12.34", "2016-12-16"}));
  EXPECT_EQ(paid->amountHilightIndexs, (std::vector<int>{0, 1}));
  EXPECT_EQ(paid->bankValueArray, std::vector<std::string>{"招商银行"});
  // A short page pins the phone row to the bottom.
  EXPECT_DOUBLE_EQ(paid->contentMaxY(), paid->contentView()->bounds().height());
}

TEST_F(OrderDetailTest, ThePolicyDialogSendsTheConfirmationOnlyWhenTicked) {
  // untick clears the box before the button is tapped. Only agreeing with the box ticked sends the
  // confirm_bill request.
  struct Case {
    bool untick;
    std::string button;
    size_t sent;
  } cases[] = {{false, "我知道了", 1}, {true, "我知道了", 0}, {false, "取消", 0}};
  for (const auto& c : cases) {
    // Requests are cleared at the start, and the stack is popped to root at the end, so the cases
    // share no screen and no counts.
    service.clearRequests();
    auto screen = open(purchase(true));
    ASSERT_TRUE(tester.pumpUntil([&] { return screen->dialog() != nullptr; }));
    tester.pump(1);
    EXPECT_TRUE(tester.isShown("在线保单确认"));
    EXPECT_TRUE(tester.isShown("您有以下投钱交易需要确认在线保单"));
    EXPECT_TRUE(tester.isShown("2015-12-14 10:05:00 招商银行 3000元"));
    EXPECT_TRUE(tester.isShown("安心意外险在线保单确认"));
    // The checkbox is reached through nested tags: the scroll view, then the agree row, then the
    // box.
    auto checkbox = std::dynamic_pointer_cast<kit::Button>(screen->dialog()
                                                               ->containerView()
                                                               ->viewWithTag(kestrova::KTInsuranceDetailVC::kScrollTag)
                                                               ->viewWithTag(kestrova::KTInsuranceDetailVC::kAgreeRowTag)
                                                               ->viewWithTag(kestrova::KTInsuranceDetailVC::kCheckboxTag));
    ASSERT_TRUE(checkbox);
    EXPECT_TRUE(checkbox->isSelected());  // agreed unless unticked
    // checkBill is called with the box to untick it.
    if (c.untick) screen->checkBill(*checkbox);
    tester.tap(c.button);
    tester.pump(1);
    // A sending case waits for the request before the count is checked.
    if (c.sent) {
      ASSERT_TRUE(tester.pumpUntil([&] { return !received("GET", "/app/account/confirm_bill").empty(); }));
    }
    tester.pump(1);
    EXPECT_EQ(received("GET", "/app/account/confirm_bill").size(), c.sent) << c.button << c.untick;
    EXPECT_FALSE(tester.isShown("在线保单确认"));
    root->popToRootViewController(false);
    tester.pump(1);
  }
}

// The dialog takes no tap while it closes: a second tap on "我知道了", or a tap where it was after
// "取消", lands on a dialog that already answered.
TEST_F(OrderDetailTest, ThePolicyDialogTakesNoTapWhileItCloses) {
  struct Case {
    std::string first;
    size_t sent;
  } cases[] = {{"我知道了", 1}, {"取消", 0}};
  for (const auto& c : cases) {
    service.clearRequests();
    auto screen = open(purchase(true));
    ASSERT_TRUE(tester.pumpUntil([&] { return screen->dialog() != nullptr; }));
    tester.pump(1);
    // The agree button's centre is kept in window coordinates, so the later tap lands where the
    // button was.
    auto agree = tester.findOne("我知道了");
    ASSERT_TRUE(agree);
    const kit::Rect frame = agree->convertRectTo(agree->bounds(), nullptr);
    const kit::Point agreePoint{frame.midX(), frame.midY()};
    tester.tap(c.first);
    // The 0.1 second pause puts the second tap inside the closing.
    tester.pump(0.1);
    tester.tapAt(agreePoint);
    tester.pump(1);
    if (c.sent) {
      ASSERT_TRUE(tester.pumpUntil([&] { return !received("GET", "/app/account/confirm_bill").empty(); }));
    }
    tester.pump(1);
    EXPECT_EQ(received("GET", "/app/account/confirm_bill").size(), c.sent) << c.first;
    EXPECT_FALSE(tester.isShown("在线保单确认"));
    root->popToRootViewController(false);
    tester.pump(1);
  }
}

TEST_F(OrderDetailTest, NoDialogWithoutPendingPurchasesOrPolicyText) {
  // An empty list of orders waiting for confirmation.
  service.on("GET", "/app/account/get_bill_confirm_info", sampleservice::Answer::json(R"({"ret":"0","order_info":[]})"));
  auto screen = open(purchase(true));
  // Waits until the policy text has been asked for, so the dialog has had its chance to open.
  ASSERT_TRUE(tester.pumpUntil([&] { return !received("GET", "/content/resource/mobile/insurance/insurance_policy_1004.cfg").empty(); }));
  tester.pump(1);
  EXPECT_FALSE(screen->dialog());
  // Instead the page shows the hint to download the policy from a computer.
  EXPECT_TRUE(tester.isShown("请使用电脑登录www.kestrova.example下载保单"));
}

}  // namespace
