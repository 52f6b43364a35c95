// A careless user against the sample service: every control that sends something that changes
// state, tapped twice 0.1 s apart, sends it once; an order still settles and is counted after its
// screens are gone; a user who left sends nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "account/KTEvaluationResultViewController.h"
#include "account/KTEvaluationViewController.h"
#include "account/KTOpenAccountViewController.h"
#include "account/UploadCardViewController.h"
#include "addresses/AddContactsController.h"
#include "addresses/EditAddressController.h"
#include "addresses/EditContactsController.h"
#include "addresses/MyAddressViewController.h"
#include "api/ApiHosts.h"
#include "app/identity/IdentityTestSupport.h"
#include "app/insurance/InsuranceTestSupport.h"
#include "base/StatisticsRecorder.h"
#include "base/XJNavigationController.h"
#include "cards/AccountAndCardManager.h"
#include "cards/ChangeCardChannelVC.h"
#include "cards/KTBindCardViewController.h"
#include "cards/MyCardViewController.h"
#include "crowdfund/mine/MyCrowdFundController.h"
#include "crowdfund/order/KTCrowfundBuyVC.h"
#include "crowdfund/order/KTCrowfundConfirmBuyVC.h"
#include "crowdfund/order/KTCrowfundConfirmOrderVC.h"
#include "insurance/InsuranceScreens.h"
#include "insurance/KTInsuranceBuyVC.h"
#include "insurance/KTInsuranceConfirmOrderVC.h"
#include "kit/dispatch/Queue.h"
#include "kit/ui/Button.h"
#include "kit/ui/ProgressOverlay.h"
#include "kit/ui/WebView.h"
#include "products/KTHomeViewController.h"
#include "sample-service/OrderStates.h"
#include "trading/KTBuyViewController.h"
#include "trading/KTSellMoneyViewController.h"
#include "trading/KTSellPassViewController.h"
#include "trading/KTTransationResultViewController.h"
#include "trading/MyFinanceButtonView.h"
#include "trading/MyFinanceController.h"

using namespace kestrova;
using sampleservice::Answer;

namespace {

constexpr const char* kFundPay = "/_u/app/cashdesk/pay";
constexpr const char* kFundSell = "/_u/app/withdraw/hx";
constexpr const char* kInsuranceOrder = "/app/cashdesk/query_order_info";
constexpr const char* kInsurancePay = "/_u/app/cash_desk/pay";
constexpr const char* kUpdateRisk = "/_u/app/user/update_risk_level";
constexpr const char* kSetContact = "/_u/app/user/set_contact";
constexpr const char* kSendSms = "/_u/app/card/auth/sendsms";
constexpr const char* kBindCard = "/_u/app/card/auth/bind";
constexpr const char* kAccountInfo = "/app/user/get_account_info/";
constexpr const char* kCrowdfundUpdate = "/_u/app/cashdesk/update_order";
constexpr const char* kOpenAccount = "/_u/app/user/info_repair";
constexpr const char* kAddressUpdate = "/_u/app/user/update_delivery_address/";
constexpr const char* kUpdateAccount = "/_u/app/account/update_account_info";
constexpr const char* kAddressDefault = "/_u/app/user/set_default_delivery_address/";
constexpr const char* kIdApply = "/_u/app/auth/id_auth_apply";
constexpr const char* kAsset = "/app/0/account/0/get_asset_info/0";
constexpr const char* kCrowdfundCreate = "/_u/app/cashdesk/create_order";
constexpr const char* kCrowdfundPay = "/_u/app/cashdesk/pay_order";

class Events : public StatisticsRecorder {
 public:
  void pageviewStartWithName(const std::string&) override {}
  void pageviewEndWithName(const std::string&) override {}
  void logEvent(const std::string& eventId, const std::optional<std::string>&) override {
    events.push_back(eventId);
  }
  size_t count(const std::string& eventId) const { return std::count(events.begin(), events.end(), eventId); }
  std::vector<std::string> events;
};

class CarelessTest : public insurancetest::InsuranceTest {
 protected:
  void SetUp() override {
    insurancetest::InsuranceTest::SetUp();
    sampleservice::installOrderStates(service);
    insurancetest::answerInsuranceScreens(*navigator);
    setStatisticsRecorder(events);
  }
  void TearDown() override {
    service.releaseStalled();
    setStatisticsRecorder(nullptr);
    insurancetest::InsuranceTest::TearDown();
  }

  void typeInto(const std::string& field, const std::string& text) {
    ASSERT_TRUE(tester.focus(field)) << field;
    tester.type(text);
  }
  // The middle of what shows of `view`, in the window.
  static kit::Point middleOf(const kit::View& view) {
    const kit::Rect frame = view.convertRectTo(view.bounds(), nullptr);
    return kit::Point{frame.midX(), frame.midY()};
  }
  // Two taps on the same spot 0.1 s apart on the clock; the first must reach `view`.
  void doubleTap(const kit::View& view) {
    const kit::Point at = middleOf(view);
    tester.tap(view);
    tester.pump(0.1);
    tester.tapAt(at);
  }
  KTTransationResultViewController* resultScreen() const {
    return dynamic_cast<KTTransationResultViewController*>(root->topViewController());
  }
  size_t sent(const std::string& method, const std::string& path) const {
    return received(method, path).size();
  }
  // Lets a request a second tap might have sent arrive: what the taps started has arrived once
  // nothing but the held-back answer is still under way.
  void letStragglersArrive(const std::string& method, const std::string& path, size_t arrived) {
    tester.pumpUntil([&] { return sent(method, path) > arrived || kit::globalQueueTaskCount() <= 1; },
                     std::chrono::seconds(10));
    tester.pump(0.1);
    tester.pumpUntil([&] { return sent(method, path) > arrived || kit::globalQueueTaskCount() <= 1; },
                     std::chrono::seconds(10));
  }

  // --- The roads to each control, each ending with the control on screen.

  std::shared_ptr<KTBuyViewController> openFundBuy() {
    auto screen = push(KTBuyViewController::create("1001", "瓦诺货币A"));
    EXPECT_TRUE(tester.pumpUntil([&] { return !screen->isLoading(); }));
    tester.pump(0.5);
    typeInto("≥ 1.00元", "666");
    typeInto("瓦诺钱包支付密码", "135790");
    return screen;
  }
  std::shared_ptr<KTSellPassViewController> openFundSell() {
    auto amount = push(KTSellMoneyViewController::create("1001", "瓦诺货币A"));
    EXPECT_TRUE(tester.pumpUntil([&] { return amount->defaultAssetInfo() != nullptr; }));
    auto screen =
        push(KTSellPassViewController::create("1001", "瓦诺货币A", amount->defaultAssetInfo(), 500000, true));
    EXPECT_TRUE(tester.pumpUntil([&] { return screen->defaultBankInfo() != nullptr; }));
    tester.pump(0.5);
    typeInto("瓦诺钱包支付密码", "135790");
    auto picker = std::make_shared<KTProvincePickerViewController>();
    screen->selectPicker(*picker, "北京", 0, "北京市", 0);
    tester.pump(0.5);
    return screen;
  }
  std::shared_ptr<KTInsuranceBuyVC> openInsuranceBuy() {
    auto product = std::make_shared<ProductItem>();
    product->itemId = "1004";
    product->productName = "安心意外险";
    product->productMinAmount = 1000;
    product->insuranceType = 3;
    auto buy = std::make_shared<KTInsuranceBuyVC>();
    buy->productItem = product;
    push(buy);
    EXPECT_TRUE(tester.pumpUntil([&] { return buy->defaultBankInfo() != nullptr; }));
    tester.pump(1);
    typeInto("≥1000元", "3000");
    typeInto("瓦诺钱包支付密码", "123456");
    return buy;
  }
  KTInsuranceConfirmOrderVC* openInsuranceConfirm() {
    openInsuranceBuy();
    tester.tap("确认投钱");
    EXPECT_TRUE(driveScreen([&] { return root->presentedViewController() != nullptr; }));
    tester.pump(1);
    auto* flow = dynamic_cast<kit::NavigationController*>(root->presentedViewController());
    return flow ? dynamic_cast<KTInsuranceConfirmOrderVC*>(flow->viewControllers().front().get()) : nullptr;
  }
  KTEvaluationViewController* openRiskPage() {
    service.on("GET", kAccountInfo,
               Answer::json(R"({"ret":"0","display_name":"测试用户","risk_type":"2",)"
                            R"("risk_level":"稳健型","risk_level_star":"3"})"));
    bool done = false;
    manager.updateAccountInfo([&](const std::optional<kit::Error>&, auto) { done = true; });
    EXPECT_TRUE(tester.pumpUntil([&] { return done; }));
    riskScreen = KTEvaluationResultViewController::create();
    push(riskScreen);
    tester.tap("重新测评");
    tester.tap("确认");
    tester.pump(1);
    auto* page = dynamic_cast<KTEvaluationViewController*>(root->viewControllers().back().get());
    EXPECT_TRUE(tester.pumpUntil([&] { return tester.isShown("风险承受能力评估问卷"); }));
    return page;
  }
  // The questionnaire page sends its "提交答案（多数选C）" callback twice, 0.1 s apart, as a page does
  // that took both taps of a double tap before its screen began to close.
  void submitTwiceFromThePage(KTEvaluationViewController& page) {
    auto web = page.evaluationWebView();  // the page is on its way out after the first
    followSubmitLink(page);
    tester.pump(0.1);
    followSubmitLink(*web);
  }
  void followSubmitLink(KTEvaluationViewController& page) { followSubmitLink(*page.evaluationWebView()); }
  void followSubmitLink(kit::WebView& web) {
    const auto& items = web.pageItems();
    auto item = std::find_if(items.begin(), items.end(),
                             [](const auto& i) { return i.text == "提交答案（多数选C）"; });
    ASSERT_NE(item, items.end());
    web.followLinkFromPage(item->href);
  }
  static bool busy(kit::ViewController& screen) {
    for (const auto& overlay : kit::ProgressOverlay::overlaysOn(*screen.view())) {
      if (overlay->isShowing()) return true;
    }
    return false;
  }
  KTBindCardViewController* openBindForm(bool withCode) {
    service.on("GET", "/app/0/user/0/get_user_auth_status/0",
               Answer::json(R"({"ret":"0","sign_status":"2"})"));
    gate = AccountAndCardManager::create();
    gate->setRootViewController(home);
    gate->setIntoType(KTIntoTypeMyCards);
    gate->bindCard();
    EXPECT_TRUE(tester.pumpUntil([&] { return root->viewControllers().size() > 1; }));
    auto* bind = dynamic_cast<KTBindCardViewController*>(root->viewControllers().back().get());
    if (!bind) return nullptr;
    EXPECT_TRUE(tester.pumpUntil([&] { return bind->bindCardInfo() != nullptr; }));
    tester.pump(1);
    bind->clickCardIndex(0);
    tester.pump(1);
    // The regions are not under test here: the chooser answers at once.
    KTBindCardViewController::setRegionChooser([](kit::ViewController&, const std::string&,
                                                  const std::string&,
                                                  auto reply) { reply("北京", "北京市"); });
    tester.tap("开户行所在地");
    tester.pump(1);
    typeInto("请输入银行卡号", "6225880000001234");
    typeInto("请输入银行预留手机号", "13800138000");
    typeInto("请输入短信验…", "123456");
    tester.tap("省市");
    tester.pump(1);
    KTBindCardViewController::setRegionChooser(nullptr);
    typeInto("请输入联系地址", "海淀区中关村大街1号");
    bind->view()->endEditing(true);
    tester.pump(1);
    // Back to the top of the form, as a person scrolls to reach the code button again.
    bind->tableview()->setContentOffset({0, -bind->tableview()->contentInset().top});
    tester.pump(1);
    if (withCode) {
      bind->clickResendButton();
      EXPECT_TRUE(tester.pumpUntil([&] { return bind->hasSendSms(); }));
      tester.pump(1);
    }
    return bind;
  }

  testsupport::ScopedNavigator navigator;
  std::shared_ptr<Events> events = std::make_shared<Events>();
  std::shared_ptr<KTEvaluationResultViewController> riskScreen;
  std::shared_ptr<AccountAndCardManager> gate;
};

// --- One tap, one request ----------------------------------------------------------------------------

struct ControlCase {
  const char* name;
  const char* method;
  const char* path;
  // Opens the control's screen and returns the control to tap.
  std::function<std::shared_ptr<kit::View>(CarelessTest&)> open;
  // How a second tap reaches the control when nothing on screen stops it (a touch taken before the
  // overlay or the close, a page that took both taps); by default the control's own tap action.
  std::function<void(CarelessTest&, kit::View&)> reachAgain = nullptr;
  // The requests one tap sends in all once its answer is back (the insurance payment asks again
  // while the cash desk is busy).
  size_t oneTapSends = 1;
};

void PrintTo(const ControlCase& c, std::ostream* os) { *os << c.name; }

// The tap action of the control `view` is, or is inside.
void tapActionOf(CarelessTest&, kit::View& view) {
  for (kit::View* v = &view; v; v = v->superview()) {
    if (auto* control = dynamic_cast<kit::Control*>(v)) {
      control->sendActions(kit::ControlEvent::TouchUpInside);
      return;
    }
  }
  ADD_FAILURE() << "no control to tap again";
}

class OneTapOneRequest : public CarelessTest, public ::testing::WithParamInterface<ControlCase> {
 public:
  // The test's own steps, reachable from the table's lambdas.
  std::shared_ptr<kit::View> control(const std::string& text) {
    return tester.findOne(kit::find::text(text));
  }
  std::shared_ptr<kit::View> fundBuy() {
    openFundBuy();
    return control("确认投钱");
  }
  std::shared_ptr<kit::View> fundSell() {
    openFundSell();
    return control("确认收钱");
  }
  std::shared_ptr<kit::View> insuranceOrder() {
    openInsuranceBuy();
    return control("确认投钱");
  }
  std::shared_ptr<kit::View> insuranceConfirm() {
    auto* confirm = openInsuranceConfirm();
    return confirm ? confirm->confirmButton() : nullptr;
  }
  std::shared_ptr<kit::View> riskSubmit() {
    auto* page = openRiskPage();
    return page ? tester.findOne(kit::find::text("提交答案（多数选C）").within(page->evaluationWebView()))
                : nullptr;
  }
  std::shared_ptr<kit::View> contactSave() {
    auto screen = std::make_shared<AddContactsController>();
    screen->setEditType(0);
    push(screen);
    typeInto("请输入手机号", "13900001111");
    return control("确认");
  }
  std::shared_ptr<kit::View> cardCode() {
    auto* bind = openBindForm(false);
    return bind ? bind->resendButton() : nullptr;
  }
  std::shared_ptr<kit::View> cardBind() {
    auto* bind = openBindForm(true);
    return bind ? bind->nextButton() : nullptr;
  }
  std::shared_ptr<kit::View> crowdfundOrder() {
    auto package = std::make_shared<CrowdFundPackage>();
    package->packageId = "120102";
    package->name = "咖啡豆礼盒";
    package->type = 2;
    package->price = 19900;
    package->buyLimit = 2;
    package->remainCount = 534;
    package->status = 1;
    push(KTCrowfundConfirmOrderVC::create(package, "1201", "山间咖啡馆"));
    return control("确认订单");
  }
  std::shared_ptr<kit::View> crowdfundPay() {
    auto order = std::make_shared<OrderModel>();
    order->orderId = "CF1";
    order->projectId = "1201";
    order->projectName = "山间咖啡馆";
    order->packageName = "咖啡豆礼盒";
    order->createTime = "2015-12-14 10:00";
    auto pay = std::make_shared<KTCrowfundBuyVC>();
    pay->setOrder(order);
    push(pay);
    EXPECT_TRUE(tester.pumpUntil([&] { return tester.isShown("确认支付") && !busy(*pay); }));
    tester.pump(1);
    tester.tap(*pay->dataSource()->passwordCell()->valueTextField());
    tester.type("123456");
    tester.pump(0.5);
    return control("确认支付");
  }
  std::shared_ptr<kit::View> idCardSubmit() {
    auto screen = push(std::make_shared<UploadCardViewController>());
    for (int side : {1, 2}) {
      auto picture = identitytest::codedPicture(120, 76);
      auto& button = side == 1 ? screen->frontBtn() : screen->backBtn();
      button->setCardImage(picture);
      screen->cardFace = side;
      screen->uploadImage(picture, 0);
      EXPECT_TRUE(tester.pumpUntil([&] { return !button->isDoingUpload(); }));
    }
    tester.pump(1);
    EXPECT_TRUE(screen->submitBtn()->isEnabled());
    return screen->submitBtn();
  }
  std::shared_ptr<kit::View> openAccount() {
    OpenAccountSetup setup;
    setup.hasCompleted = true;
    setup.hasAuthenticated = true;
    setup.intoType = KTIntoTypeRealName;
    auto item = std::make_shared<UserCompleteInfoItem>();
    item->trueName = "李四";
    item->identifyCode = "440304198501011235";
    item->token = "token-7f3a";
    item->noise = "noise-19";
    item->securityIndex = "3";
    setup.userCompleteInfo = item;
    auto form = push(KTOpenAccountViewController::create(setup));
    tester.pump(0.5);
    typeInto("瓦诺钱包支付密码", "pay135790");
    EXPECT_TRUE(form->nextButton()->isEnabled());
    return form->nextButton();
  }
  // The order form of a crowdfunding order that needs no mobile: "支付" sends the consignee first.
  std::shared_ptr<kit::View> crowdfundConfirm() {
    service.on(
        "GET", "/app/account/get_cfproject_trans_info/",
        Answer::json(
            R"({"ret":"0","order_status":"1","status_desc":"待支付","project_code":"1201",)"
            R"("project_name":"山间咖啡馆","package_name":"咖啡豆礼盒","package_desc":"自烘咖啡豆两袋",)"
            R"("buy_time":"2015-12-14 10:00:00","remain_pay_time":"900","total_amount":"40800",)"
            R"("counts":"2","need_mobile":"0","need_address":"1"})"));
    auto order = std::make_shared<OrderModel>();
    order->orderId = "CF1";
    auto confirm = std::make_shared<KTCrowfundConfirmBuyVC>();
    confirm->setOrder(order);
    confirm->setOrderId(order->orderId);
    confirm->setOriginStatus(1);
    push(confirm);
    EXPECT_TRUE(tester.pumpUntil([&] { return confirm->scrollView() != nullptr; }));
    tester.pump(1);
    tester.dragThrough({{160, 420}, {160, 100}});
    tester.pump(1);
    return confirm->payButton();
  }
  // The insurance form's change of payment channel asks the card's phone for a code.
  std::shared_ptr<kit::View> channelCode() {
    struct Form : ChangeCardChannelDelegate {
      void cardChannelDidChange(const std::string&) override {}
    };
    channelForm = std::make_shared<Form>();
    auto card = std::make_shared<BankInfoItem>();
    card->bankCode = "4004";
    card->accountNumber = "6225880000001234";
    card->mobile = "13800138000";
    auto screen = ChangeCardChannelVC::create();
    screen->bankItem = card;
    screen->productId = "1003";
    screen->channelDelegate = channelForm;
    home->presentViewController(std::make_shared<XJNavigationController>(screen), true);
    tester.pump(1);
    return screen->resendButton();
  }
  std::shared_ptr<ChangeCardChannelDelegate> channelForm;
  // The account's contact record changed on its screen.
  std::shared_ptr<kit::View> contactEdit() {
    auto screen = push(std::make_shared<EditContactsController>());
    EXPECT_TRUE(tester.pumpUntil([&] { return screen->contacts() != nullptr; }));
    tester.pump(0.5);
    tester.tap(*screen->phoneField());
    tester.deleteBackward();
    tester.type("9");
    screen->view()->endEditing(true);
    tester.pump(0.5);
    EXPECT_TRUE(screen->saveButton()->isEnabled());
    return screen->saveButton();
  }
  // The second address of the book made the default from its row's swipe.
  std::shared_ptr<kit::View> addressDefault() {
    auto entry = [](const std::string& id, const std::string& name, const std::string& phone,
                    bool isDefault) {
      auto address = std::make_shared<AddressModel>();
      address->contact = std::make_shared<ContactsModel>();
      address->contact->name = name;
      address->contact->phone = phone;
      address->addressId = id;
      address->address = "建国门内大街18号";
      address->areaCode = "110101";
      address->province = "北京市";
      address->city = "市辖区";
      address->county = "东城区";
      address->isDefault = isDefault;
      return address;
    };
    auto book = std::make_shared<MyAddressViewController>();
    book->setAddressArray(std::make_shared<AddressList>(
        AddressList{entry("1", "李明", "13812345678", true), entry("2", "王芳", "13698765432", false)}));
    push(book);
    const kit::Rect row = book->addressTable()->rectForRow(kit::IndexPath{0, 1});
    auto at = [&](double x) {
      return book->addressTable()->convertPointTo(
          kit::Point{x, row.y() + row.height() / 2 - book->addressTable()->contentOffset().y}, nullptr);
    };
    tester.drag(at(260), at(120));
    tester.pump(0.35);
    return control("设为默认");
  }
  // An address of the book changed in its editor.
  std::shared_ptr<kit::View> addressSave() {
    auto address = std::make_shared<AddressModel>();
    address->contact = std::make_shared<ContactsModel>();
    address->contact->name = "李明";
    address->contact->phone = "13812345678";
    address->addressId = "3101";
    address->address = "建国门内大街18号";
    address->areaCode = "110101";
    address->province = "北京市";
    address->city = "市辖区";
    address->county = "东城区";
    auto editor = std::make_shared<EditAddressController>();
    editor->setEditType(1);
    editor->setAddress(address);
    push(editor);
    EXPECT_TRUE(tester.focus(kit::find::text("建国门内大街18号").where(kit::find::editable())));
    tester.type("A");
    editor->view()->endEditing(true);
    tester.pump(0.5);
    return control("保存");
  }
  // The risk page's second callback: the page took both taps.
  static void pageSendsAgain(CarelessTest& t, kit::View& link) {
    auto* web = dynamic_cast<kit::WebView*>(link.superview() ? link.superview()->superview() : nullptr);
    for (kit::View* v = &link; v && !web; v = v->superview()) web = dynamic_cast<kit::WebView*>(v);
    ASSERT_TRUE(web);
    static_cast<OneTapOneRequest&>(t).followSubmitLink(*web);
  }
  // The same, after the session ended: the page may have left with its screen, and then there is
  // nothing left to send from.
  static void pageSendsIfStillThere(CarelessTest& t, kit::View& link) {
    kit::WebView* web = nullptr;
    for (kit::View* v = &link; v && !web; v = v->superview()) web = dynamic_cast<kit::WebView*>(v);
    if (web) static_cast<OneTapOneRequest&>(t).followSubmitLink(*web);
  }
};

TEST_P(OneTapOneRequest, TwoTapsATenthOfASecondApartSendOnce) {
  const ControlCase& c = GetParam();
  auto view = c.open(*this);
  ASSERT_TRUE(view) << tester.dump();
  const size_t before = sent(c.method, c.path);
  // The answer is held back: the second tap comes while the request is out.
  service.stall(c.method, c.path);
  doubleTap(*view);
  // Whatever stopped that second tap (the overlay, the screen's close), a tap that reaches the
  // control again while the request is out does nothing either.
  (c.reachAgain ? c.reachAgain : tapActionOf)(*this, *view);
  tester.pump(0.5);  // a screen that closes first (the insurance confirmation) sends after its close
  ASSERT_TRUE(tester.pumpUntil([&] { return sent(c.method, c.path) > before; }));
  letStragglersArrive(c.method, c.path, before + 1);
  EXPECT_EQ(sent(c.method, c.path), before + 1);
  // The answer arrives; the road goes on as after one tap. A second request waiting in the client
  // behind the held one (one connection to the host) would go out now.
  service.releaseStalled();
  auto settled = [&] {
    tester.pumpUntil([] { return kit::globalQueueTaskCount() == 0; }, std::chrono::seconds(10));
  };
  for (int step = 0; step < 4; ++step) {
    settled();
    tester.pump(5);
  }
  settled();
  EXPECT_EQ(sent(c.method, c.path), before + c.oneTapSends);
}

INSTANTIATE_TEST_SUITE_P(
    EveryControl, OneTapOneRequest,
    ::testing::Values(
        ControlCase{"FundBuy", "POST", kFundPay,
                    [](CarelessTest& t) { return static_cast<OneTapOneRequest&>(t).fundBuy(); }},
        ControlCase{"FundSell", "POST", kFundSell,
                    [](CarelessTest& t) { return static_cast<OneTapOneRequest&>(t).fundSell(); }},
        ControlCase{"InsuranceOrder", "GET", kInsuranceOrder,
                    [](CarelessTest& t) { return static_cast<OneTapOneRequest&>(t).insuranceOrder(); }},
        ControlCase{"InsuranceConfirm", "POST", kInsurancePay,
                    [](CarelessTest& t) { return static_cast<OneTapOneRequest&>(t).insuranceConfirm(); },
                    nullptr, 3},
        ControlCase{"RiskSubmit", "POST", kUpdateRisk,
                    [](CarelessTest& t) { return static_cast<OneTapOneRequest&>(t).riskSubmit(); },
                    OneTapOneRequest::pageSendsAgain},
        ControlCase{"ContactSave", "POST", kSetContact,
                    [](CarelessTest& t) { return static_cast<OneTapOneRequest&>(t).contactSave(); }},
        ControlCase{"CardCode", "POST", kSendSms,
                    [](CarelessTest& t) { return static_cast<OneTapOneRequest&>(t).cardCode(); }},
        ControlCase{"CardBind", "POST", kBindCard,
                    [](CarelessTest& t) { return static_cast<OneTapOneRequest&>(t).cardBind(); }},
        ControlCase{"CrowdfundOrder", "POST", kCrowdfundCreate,
                    [](CarelessTest& t) { return static_cast<OneTapOneRequest&>(t).crowdfundOrder(); }},
        ControlCase{"CrowdfundPay", "POST", kCrowdfundPay,
                    [](CarelessTest& t) { return static_cast<OneTapOneRequest&>(t).crowdfundPay(); }},
        ControlCase{"CrowdfundConfirm", "POST", kCrowdfundUpdate,
                    [](CarelessTest& t) { return static_cast<OneTapOneRequest&>(t).crowdfundConfirm(); }},
        ControlCase{"OpenAccount", "POST", kOpenAccount,
                    [](CarelessTest& t) { return static_cast<OneTapOneRequest&>(t).openAccount(); }},
        ControlCase{"IdCardSubmit", "POST", kIdApply,
                    [](CarelessTest& t) { return static_cast<OneTapOneRequest&>(t).idCardSubmit(); }},
        ControlCase{"AddressSave", "POST", kAddressUpdate,
                    [](CarelessTest& t) { return static_cast<OneTapOneRequest&>(t).addressSave(); }},
        ControlCase{"ChannelCode", "POST", kSendSms,
                    [](CarelessTest& t) { return static_cast<OneTapOneRequest&>(t).channelCode(); }},
        ControlCase{"ContactEdit", "POST", kUpdateAccount,
                    [](CarelessTest& t) { return static_cast<OneTapOneRequest&>(t).contactEdit(); }},
        ControlCase{"AddressDefault", "POST", kAddressDefault,
                    [](CarelessTest& t) { return static_cast<OneTapOneRequest&>(t).addressDefault(); }}),
    [](const ::testing::TestParamInfo<ControlCase>& info) { return std::string(info.param.name); });

// --- A user who left sends nothing -------------------------------------------------------------------

// The session ends while a form that pays, sells, binds or submits is still open (the forgotten
// pattern logs the user out, or the ticket expired): the form's control, tapped then, sends nothing,
// and nothing that acts for a user ever reaches the service without a session ticket.
class AfterTheSessionEnds : public OneTapOneRequest {};

TEST_P(AfterTheSessionEnds, TheFormSendsNothing) {
  const ControlCase& c = GetParam();
  auto view = c.open(*this);
  ASSERT_TRUE(view) << tester.dump();
  const size_t before = sent(c.method, c.path);
  manager.logoutAccount();
  ASSERT_TRUE(tester.pumpUntil([&] { return hub.currentLoginModel() == nullptr; }));
  tester.pump(1);
  // Whatever covers the form now (the login, an alert), its control is reached as a tap would.
  (c.reachAgain ? c.reachAgain : tapActionOf)(*this, *view);
  tester.pump(1);
  tester.pumpUntil([&] { return sent(c.method, c.path) > before; }, std::chrono::milliseconds(300));
  tester.pump(6);
  EXPECT_EQ(sent(c.method, c.path), before);
  for (const auto& request : service.requests()) {
    if (!request.path.starts_with("/_u/")) continue;
    const std::string cookie = request.header("Cookie").value_or("");
    EXPECT_NE(cookie.find(std::string(kSessionCookieName) + "="), std::string::npos) << request.path;
  }
}

INSTANTIATE_TEST_SUITE_P(
    EveryForm, AfterTheSessionEnds,
    ::testing::Values(
        ControlCase{"FundBuy", "POST", kFundPay,
                    [](CarelessTest& t) { return static_cast<OneTapOneRequest&>(t).fundBuy(); }},
        ControlCase{"FundSell", "POST", kFundSell,
                    [](CarelessTest& t) { return static_cast<OneTapOneRequest&>(t).fundSell(); }},
        ControlCase{"CardBind", "POST", kBindCard,
                    [](CarelessTest& t) { return static_cast<OneTapOneRequest&>(t).cardBind(); }},
        ControlCase{"InsurancePay", "POST", kInsurancePay,
                    [](CarelessTest& t) { return static_cast<OneTapOneRequest&>(t).insuranceConfirm(); }},
        ControlCase{"CrowdfundPay", "POST", kCrowdfundPay,
                    [](CarelessTest& t) { return static_cast<OneTapOneRequest&>(t).crowdfundPay(); }},
        ControlCase{"RiskSubmit", "POST", kUpdateRisk,
                    [](CarelessTest& t) { return static_cast<OneTapOneRequest&>(t).riskSubmit(); },
                    OneTapOneRequest::pageSendsIfStillThere},
        ControlCase{"IdCardSubmit", "POST", kIdApply,
                    [](CarelessTest& t) { return static_cast<OneTapOneRequest&>(t).idCardSubmit(); }}),
    [](const ::testing::TestParamInfo<ControlCase>& info) { return std::string(info.param.name); });

// The demo user leaves at the lock (the forgotten pattern) and another sample user logs in. Every
// form of the first session is gone by then, and its control, reached anyway, sends nothing: not
// for the user who left, and not under the new user's session either.
class AfterAnotherUserLogsIn : public OneTapOneRequest {
 protected:
  void logInAsTheOtherUser() {
    auto model = std::make_shared<koru::KORULoginModel>();
    model->uid = "880003";
    model->uname = "kestrova_plus";
    model->vruss = "sample-session-880003";
    hub.loginShareService().saveCurrentLoginModel(*model);
    manager.koruManagerDidLoginSucceed(hub, model);
  }
};

TEST_P(AfterAnotherUserLogsIn, TheFormIsGoneAndSendsNothing) {
  const ControlCase& c = GetParam();
  auto view = c.open(*this);
  ASSERT_TRUE(view) << tester.dump();
  ASSERT_NE(view->window(), nullptr);
  const size_t before = sent(c.method, c.path);
  manager.logoutAccount();
  ASSERT_TRUE(tester.pumpUntil([&] { return hub.currentLoginModel() == nullptr; }));
  tester.pump(1);
  logInAsTheOtherUser();
  tester.pump(1);
  EXPECT_EQ(view->window(), nullptr) << "the form of the user who left is gone";
  (c.reachAgain ? c.reachAgain : tapActionOf)(*this, *view);
  tester.pump(1);
  tester.pumpUntil([&] { return sent(c.method, c.path) > before; }, std::chrono::milliseconds(300));
  tester.pump(6);
  EXPECT_EQ(sent(c.method, c.path), before);
  EXPECT_FALSE(tester.isShown("成功投钱666.00元"));
  EXPECT_FALSE(tester.isShown("预约成功"));
}

INSTANTIATE_TEST_SUITE_P(
    EveryForm, AfterAnotherUserLogsIn,
    ::testing::Values(
        ControlCase{"FundBuy", "POST", kFundPay,
                    [](CarelessTest& t) { return static_cast<OneTapOneRequest&>(t).fundBuy(); }},
        ControlCase{"FundSell", "POST", kFundSell,
                    [](CarelessTest& t) { return static_cast<OneTapOneRequest&>(t).fundSell(); }},
        ControlCase{"InsuranceOrder", "GET", kInsuranceOrder,
                    [](CarelessTest& t) { return static_cast<OneTapOneRequest&>(t).insuranceOrder(); }},
        ControlCase{"InsurancePay", "POST", kInsurancePay,
                    [](CarelessTest& t) { return static_cast<OneTapOneRequest&>(t).insuranceConfirm(); }},
        ControlCase{"CrowdfundOrder", "POST", kCrowdfundCreate,
                    [](CarelessTest& t) { return static_cast<OneTapOneRequest&>(t).crowdfundOrder(); }},
        ControlCase{"CrowdfundConfirm", "POST", kCrowdfundUpdate,
                    [](CarelessTest& t) { return static_cast<OneTapOneRequest&>(t).crowdfundConfirm(); }},
        ControlCase{"CrowdfundPay", "POST", kCrowdfundPay,
                    [](CarelessTest& t) { return static_cast<OneTapOneRequest&>(t).crowdfundPay(); }},
        ControlCase{"CardBind", "POST", kBindCard,
                    [](CarelessTest& t) { return static_cast<OneTapOneRequest&>(t).cardBind(); }},
        ControlCase{"RiskSubmit", "POST", kUpdateRisk,
                    [](CarelessTest& t) { return static_cast<OneTapOneRequest&>(t).riskSubmit(); },
                    OneTapOneRequest::pageSendsIfStillThere},
        ControlCase{"IdCardSubmit", "POST", kIdApply,
                    [](CarelessTest& t) { return static_cast<OneTapOneRequest&>(t).idCardSubmit(); }},
        ControlCase{"OpenAccount", "POST", kOpenAccount,
                    [](CarelessTest& t) { return static_cast<OneTapOneRequest&>(t).openAccount(); }},
        ControlCase{"AddressSave", "POST", kAddressUpdate,
                    [](CarelessTest& t) { return static_cast<OneTapOneRequest&>(t).addressSave(); }},
        ControlCase{"ContactEdit", "POST", kUpdateAccount,
                    [](CarelessTest& t) { return static_cast<OneTapOneRequest&>(t).contactEdit(); }},
        ControlCase{"ContactSave", "POST", kSetContact,
                    [](CarelessTest& t) { return static_cast<OneTapOneRequest&>(t).contactSave(); }}),
    [](const ::testing::TestParamInfo<ControlCase>& info) { return std::string(info.param.name); });

// With my finance as the centre screen, a forced logout leaves its place but nothing of the account:
// no totals, no holdings to open.
TEST_F(CarelessTest, MyFinanceAsTheCentreShowsNoAccountDataAfterALogout) {
  auto finance = std::make_shared<MyFinanceController>();
  finance->isInMenuFrame = true;
  root->setViewControllers({finance}, false);
  tester.pump(0.5);
  ASSERT_TRUE(tester.pumpUntil([&] { return !finance->assetItemArray().empty(); }));
  tester.pump(3);
  ASSERT_TRUE(tester.pumpUntil([&] { return tester.isShown("瓦诺货币A"); }, std::chrono::seconds(30)));
  manager.logoutAccount();
  ASSERT_TRUE(tester.pumpUntil([&] { return hub.currentLoginModel() == nullptr; }));
  tester.pump(1);
  if (root->presentedViewController()) root->dismissViewController(false);
  tester.pump(1);
  // What was asked before the logout has arrived: only what is asked after it is counted.
  ASSERT_TRUE(testsupport::answersHandled(tester, std::chrono::seconds(10)));
  const size_t before = service.requests().size();
  EXPECT_FALSE(tester.isShown("瓦诺货币A"));
  EXPECT_FALSE(tester.isShown("40200.00"));
  EXPECT_FALSE(tester.isShown("168.50"));
  EXPECT_TRUE(finance->assetItemArray().empty());
  EXPECT_EQ(finance->totalAssetView(), nullptr);
  finance->viewWillAppear(false);
  tester.pump(2);
  EXPECT_EQ(service.requests().size(), before) << "nothing is asked for the user who left";
}

// My projects as the centre screen: after a forced logout it keeps its place, but no holding, no
// count of rights and no empty-state button of the account that left.
TEST_F(CarelessTest, MyCrowdfundingAsTheCentreShowsNoAccountDataAfterALogout) {
  auto mine = std::make_shared<MyCrowdFundController>();
  mine->isInMenuFrame = true;
  root->setViewControllers({mine}, false);
  ASSERT_TRUE(tester.pumpUntil([&] { return mine->dataSource()->count() > 0 && !mine->isBusy(); },
                               std::chrono::seconds(30)));
  tester.pump(1);
  ASSERT_TRUE(tester.isShown("山间咖啡馆"));
  ASSERT_NE(mine->header()->valueLabel()->text(), "0");
  manager.logoutAccount();
  ASSERT_TRUE(tester.pumpUntil([&] { return hub.currentLoginModel() == nullptr; }));
  tester.pump(1);
  if (root->presentedViewController()) root->dismissViewController(false);
  tester.pump(1);
  EXPECT_EQ(root->viewControllers().front().get(), mine.get());
  EXPECT_FALSE(tester.isShown("山间咖啡馆"));
  EXPECT_FALSE(tester.isShown("已支持项目"));
  EXPECT_FALSE(tester.isShown("我要赚钱"));
  EXPECT_EQ(mine->dataSource()->count(), 0);
  EXPECT_TRUE(mine->allDataArray().empty());
  EXPECT_EQ(mine->countElement(), 0);
  EXPECT_EQ(mine->header()->valueLabel()->text(), "--") << "no count, as for a visitor";
}

// My cards as the centre screen: after a forced logout it keeps its place, without the account's
// cards or the entry that would add one to it.
TEST_F(CarelessTest, MyCardsAsTheCentreShowsNoAccountDataAfterALogout) {
  auto cards = std::make_shared<MyCardViewController>();
  cards->isInMenuFrame = true;
  root->setViewControllers({cards}, false);
  ASSERT_TRUE(tester.pumpUntil([&] { return !cards->dataArray().empty() && !cards->isLoading(); },
                               std::chrono::seconds(30)));
  tester.pump(1);
  ASSERT_TRUE(tester.isShown("尾号1234"));
  manager.logoutAccount();
  ASSERT_TRUE(tester.pumpUntil([&] { return hub.currentLoginModel() == nullptr; }));
  tester.pump(1);
  if (root->presentedViewController()) root->dismissViewController(false);
  tester.pump(1);
  EXPECT_EQ(root->viewControllers().front().get(), cards.get());
  EXPECT_FALSE(tester.isShown("尾号1234"));
  EXPECT_FALSE(tester.isShown("招商银行"));
  EXPECT_FALSE(tester.isShown("+ 添加银行卡"));
  EXPECT_TRUE(cards->dataArray().empty());
}

// The insurance confirmation closes with its first tap: one payment road, one state check.
TEST_F(CarelessTest, ADoubleTapOnTheInsuranceConfirmationPaysOnce) {
  auto* confirm = openInsuranceConfirm();
  ASSERT_TRUE(confirm);
  doubleTap(*confirm->confirmButton());
  ASSERT_TRUE(driveScreen(
      [&] { return dynamic_cast<KTTransationResultViewController*>(root->topViewController()); }));
  tester.pump(6);
  EXPECT_EQ(sent("POST", kInsurancePay), 3u);  // taken on the third ask
  EXPECT_EQ(sent("GET", "/cash_desk/query_trans_state"), 1u);
  ASSERT_TRUE(resultScreen());
  EXPECT_EQ(resultScreen()->transationState, 0);
}

// The questionnaire's submit posts once and pops once: the user lands on the new result. A page
// takes both taps of a double tap before the screen begins to close, so its callback comes twice,
// the second while the first post is still out.
TEST_F(CarelessTest, ADoubleSubmitFromTheQuestionnairePostsOnceAndShowsTheNewResult) {
  auto* page = openRiskPage();
  ASSERT_TRUE(page);
  service.on("GET", kAccountInfo,
             Answer::json(R"({"ret":"0","display_name":"测试用户","risk_type":"6",)"
                          R"("risk_level":"进取型","risk_level_star":"4"})"));
  service.stall("POST", kUpdateRisk);
  submitTwiceFromThePage(*page);
  ASSERT_TRUE(tester.pumpUntil([&] { return sent("POST", kUpdateRisk) > 0; }));
  letStragglersArrive("POST", kUpdateRisk, 1);
  EXPECT_EQ(sent("POST", kUpdateRisk), 1u);
  service.releaseStalled();
  ASSERT_TRUE(tester.pumpUntil(
      [&] { return riskScreen->headInvestmentStyleLabel()->text() == "您的投资风格：进取型"; }));
  tester.pump(1);
  EXPECT_EQ(sent("POST", kUpdateRisk), 1u);
  EXPECT_EQ(root->viewControllers().back().get(), riskScreen.get());
}

// --- Orders outlive their screens -------------------------------------------------------------------

// Leaving the result while it still shows "受理中" frees the form; the order still settles and its
// success is counted.
TEST_F(CarelessTest, LeavingTheResultMidPollStillCountsTheSettledBuy) {
  openFundBuy();
  tester.tap("确认投钱");
  ASSERT_TRUE(tester.pumpUntil([&] { return resultScreen() != nullptr; }));
  tester.pump(0.5);
  ASSERT_TRUE(tester.isShown("受理中"));
  tester.tap("完成");
  tester.pump(1);
  ASSERT_EQ(root->topViewController(), home.get());
  EXPECT_EQ(events->count("f_open_pay_succese"), 0u);
  // The sample order settles on its third state query, 10 s later.
  // Each state query's answer is handled before the pause to the next one runs out.
  for (int step = 0; step < 6 && events->count("f_open_pay_succese") == 0; ++step) {
    ASSERT_TRUE(testsupport::answersHandled(tester));
    if (events->count("f_open_pay_succese") == 0) tester.pump(5);
  }
  EXPECT_EQ(events->count("f_open_pay_succese"), 1u);
  EXPECT_EQ(sent("GET", "/app/0/query_trans_state/0"), 3u);
}

// Back on my finance while the order is still "受理中", the user sees the settled holdings once the
// order settles, without leaving and coming back.
TEST_F(CarelessTest, MyFinanceUnderTheLeftResultShowsTheSettledOrder) {
  auto finance = push(std::make_shared<MyFinanceController>());
  auto total = [&] {
    return finance->totalAssetView() ? finance->totalAssetView()->detailLabel()->text()
                                     : std::string("<none>");
  };
  // The total counts up to its figure on the clock.
  auto shows = [&](const std::string& text) {
    for (int step = 0; step < 20; ++step) {
      if (total() == text) return true;
      // The answers on their way are in before the clock moves on.
      if (!testsupport::answersHandled(tester)) return false;
      if (total() == text) return true;
      tester.pump(0.5);
    }
    return total() == text;
  };
  ASSERT_TRUE(shows("40200.00")) << total();
  openFundBuy();
  tester.tap("确认投钱");
  ASSERT_TRUE(tester.pumpUntil([&] { return resultScreen() != nullptr; }));
  tester.pump(0.5);
  ASSERT_TRUE(tester.isShown("受理中"));
  // My finance refreshes as it shows again, while the order is still out.
  int updates = 0;
  auto token = kit::NotificationCenter::defaultCenter().addObserver(
      AccountAssetDidUpdate_Notification, [&](const kit::Notification&) { ++updates; });
  tester.tap("完成");
  ASSERT_TRUE(tester.pumpUntil([&] { return updates > 0; }));
  tester.pump(1);
  ASSERT_EQ(root->topViewController(), finance.get());
  ASSERT_TRUE(shows("40200.00")) << total();
  const int before = updates;
  service.on("GET", kAsset,
             Answer::json(R"({"ret":"0","total_asset":"4086600","total_income":"16850","item_asset":[]})"));
  // The sample order settles on its third state query, 10 s later.
  // Each state query's answer is handled before the pause to the next one runs out.
  for (int step = 0; step < 6 && events->count("f_open_pay_succese") == 0; ++step) {
    ASSERT_TRUE(testsupport::answersHandled(tester));
    if (events->count("f_open_pay_succese") == 0) tester.pump(5);
  }
  ASSERT_EQ(events->count("f_open_pay_succese"), 1u);
  EXPECT_TRUE(shows("40866.00")) << total();
  EXPECT_GT(updates, before);
  kit::NotificationCenter::defaultCenter().removeObserver(token);
  EXPECT_EQ(root->topViewController(), finance.get());
}

TEST_F(CarelessTest, LeavingTheSaleResultMidPollStillCountsTheSettledSale) {
  openFundSell();
  // The state query's answer is held back until the user has left the result: it is mid-poll
  // however fast the service would answer.
  service.stall("GET", "/app/0/query_trans_state/0");
  tester.tap("确认收钱");
  ASSERT_TRUE(tester.pumpUntil([&] { return resultScreen() != nullptr; }));
  ASSERT_TRUE(tester.pumpUntil([&] { return service.heldRequests() > 0; }));
  tester.pump(0.5);
  ASSERT_TRUE(tester.isShown("受理中"));
  tester.tap("完成");
  tester.pump(1);
  ASSERT_EQ(root->topViewController(), home.get());
  service.releaseStalled();
  // Each state query's answer is handled before the pause to the next one runs out.
  for (int step = 0; step < 6 && events->count("f_redeem_seccess") == 0; ++step) {
    ASSERT_TRUE(testsupport::answersHandled(tester));
    if (events->count("f_redeem_seccess") == 0) tester.pump(5);
  }
  EXPECT_EQ(events->count("f_redeem_seccess"), 1u);
}

// --- A user who left sends nothing -------------------------------------------------------------------

// The session ends while the buy form is open (the forgotten pattern logs the user out); a tap on its
// button then sends no payment and shows no success.
TEST_F(CarelessTest, AfterALogoutMidBuyNothingIsSentForTheUserWhoLeft) {
  openFundBuy();
  manager.logoutAccount();
  ASSERT_TRUE(tester.pumpUntil([&] { return hub.currentLoginModel() == nullptr; }));
  tester.pump(1);
  if (root->presentedViewController()) root->dismissViewController(false);  // the user closes the login
  tester.pump(1);
  if (auto* buy = dynamic_cast<KTBuyViewController*>(root->topViewController())) {
    buy->clickBuyButton();
    tester.pumpUntil([] { return false; }, std::chrono::milliseconds(300));
    tester.pump(6);
  }
  EXPECT_EQ(sent("POST", kFundPay), 0u);
  EXPECT_FALSE(tester.isShown("成功投钱666.00元"));
  EXPECT_EQ(events->count("f_open_pay_succese"), 0u);
}

}  // namespace
