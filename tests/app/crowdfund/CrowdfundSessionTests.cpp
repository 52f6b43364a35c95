// A crowdfunding order on its way when the service ends the session: the window-wide overlay it put
// up leaves with the answer though its screen has left, nothing of the answer is shown over the
// login page or to the next user, and nothing of the order reaches the service for the next user.
#include <gtest/gtest.h>

#include <functional>

#include "app/account/SessionEndTestSupport.h"
#include "crowdfund/order/KTCrowfundBuyVC.h"
#include "crowdfund/order/KTCrowfundConfirmBuyVC.h"
#include "crowdfund/order/KTCrowfundConfirmOrderVC.h"
#include "kit/ui/AlertView.h"
#include "kit/ui/ProgressOverlay.h"
#include "kit/ui/TextField.h"

namespace {

using namespace kestrova;
using sampleservice::Answer;

constexpr const char* kCreate = "/_u/app/cashdesk/create_order";
constexpr const char* kUpdate = "/_u/app/cashdesk/update_order";
constexpr const char* kPay = "/_u/app/cashdesk/pay_order";
constexpr const char* kState = "/app/cashdesk/query_order";
constexpr const char* kOrderInfo = "/app/account/get_cfproject_trans_info/";

std::string orderInfo(bool mobile, bool address) {
  return std::string(R"({"ret":"0","order_status":"1","status_desc":"待支付","project_code":"1201",)") +
         R"("project_name":"山间咖啡馆","package_name":"咖啡豆礼盒","package_desc":"自烘咖啡豆两袋",)" +
         R"("buy_time":"2015-12-14 10:00:00","remain_pay_time":"900","total_amount":"40800","counts":"2",)" +
         R"("need_mobile":")" + (mobile ? "1" : "0") + R"(","need_address":")" + (address ? "1" : "0") +
         R"("})";
}

std::shared_ptr<OrderModel> order() {
  auto o = std::make_shared<OrderModel>();
  o->orderId = "CF1";
  o->projectId = "1201";
  o->projectName = "山间咖啡馆";
  o->packageName = "咖啡豆礼盒";
  o->createTime = "2015-12-14 10:00";
  return o;
}

class CrowdfundSessionTest : public sessiontest::SessionEndTest {
 protected:
  std::shared_ptr<KTCrowfundConfirmBuyVC> openConfirmation(bool mobile, bool address) {
    service.on("GET", kOrderInfo, Answer::json(orderInfo(mobile, address)));
    auto confirm = std::make_shared<KTCrowfundConfirmBuyVC>();
    confirm->setOrder(order());
    confirm->setOrderId("CF1");
    confirm->setOriginStatus(1);
    root->pushViewController(confirm, false);
    EXPECT_TRUE(tester.pumpUntil([&] { return confirm->payButton() != nullptr; }));
    EXPECT_TRUE(testsupport::answersHandled(tester));
    tester.pump(1);
    return confirm;
  }
  // The payment screen of the order, with the card loaded and the payment password typed.
  void openPaymentWithItsPassword() {
    auto pay = std::make_shared<KTCrowfundBuyVC>();
    pay->setOrder(order());
    root->pushViewController(pay, false);
    ASSERT_TRUE(tester.pumpUntil([&] { return pay->defaultBankInfo() != nullptr; }));
    tester.pump(1);
    tester.tap(*pay->dataSource()->passwordCell()->valueTextField());
    tester.type("123456");
    tester.pump();
  }
  size_t overlaysShowing() const {
    size_t n = 0;
    for (const auto& overlay : kit::ProgressOverlay::overlaysOn(*window)) n += overlay->isShowing() ? 1 : 0;
    return n;
  }
};

// Each request is held by the service until the session has ended and the next user is in (or, for
// the contact and address taps, their account refresh is the one that finds the session ended).
TEST_F(CrowdfundSessionTest, AnOrderOnItsWayWhenTheSessionEndsLeavesNothingBehind) {
  struct Case {
    const char* name;
    const char* heldPath;  // null: the tap's own account refresh ends the session
    std::function<void()> start;
  };
  const Case cases[] = {
      {"create", kCreate,
       [this] {
         auto package = std::make_shared<CrowdFundPackage>();
         package->packageId = "120102";
         package->name = "咖啡豆礼盒";
         package->price = 19900;
         package->buyLimit = 2;
         package->remainCount = 10;
         package->status = 1;
         root->pushViewController(KTCrowfundConfirmOrderVC::create(package, "1201", "山间咖啡馆"), false);
         tester.pump(1);
         ASSERT_TRUE(tester.tap("确认订单"));
       }},
      {"update", kUpdate,
       [this] {
         auto confirm = openConfirmation(false, false);
         ASSERT_TRUE(tester.tap(*confirm->payButton()));
       }},
      {"pay", kPay,
       [this] {
         openPaymentWithItsPassword();
         ASSERT_TRUE(tester.tap("确认支付"));
       }},
      {"contact", nullptr,
       [this] {
         auto confirm = openConfirmation(true, false);
         expireTheFirstSession();
         confirm->clickContact();
       }},
      {"address", nullptr,
       [this] {
         auto confirm = openConfirmation(false, true);
         expireTheFirstSession();
         confirm->clickAddress();
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    logInAs("880001");
    service.clearRequests();
    if (c.heldPath) service.stall("POST", c.heldPath);
    c.start();
    if (HasFatalFailure()) return;
    if (c.heldPath) {
      ASSERT_TRUE(tester.pumpUntil([&] { return !received("POST", c.heldPath).empty(); }));
      EXPECT_EQ(overlaysShowing(), 1u) << "the order's overlay";
      endWithAnExpiredSession();
    } else {
      ASSERT_TRUE(tester.pumpUntil([&] { return !manager.hasLogin() && loginScreen() != nullptr; }));
    }
    EXPECT_EQ(root->viewControllers().size(), 1u) << "the order's screens left with the session";
    logInAs(kNextUser);
    service.releaseStalled();
    ASSERT_TRUE(testsupport::answersHandled(tester));
    tester.pump(1);

    EXPECT_EQ(overlaysShowing(), 0u) << "no overlay left over the screens";
    EXPECT_FALSE(tester.isShown(kit::find::byClass<kit::AlertView>())) << "nothing shown of the order";
    EXPECT_EQ(root->presentedViewController(), nullptr);
    EXPECT_EQ(root->viewControllers().size(), 1u);
    for (const char* path : {kCreate, kUpdate, kPay, kState}) EXPECT_EQ(nextUsersRequests(path), 0u) << path;
    logOut();
  }
}

// The card's channel is asked before the payment; while that answer is held, the session ends and
// the next user logs in, the same user logs in again, or nobody does. The payment the first session
// asked for never goes out, in whichever session is current when the channel answers.
TEST_F(CrowdfundSessionTest, APaymentWaitingForItsChannelWhenTheSessionEndsIsNeverSent) {
  constexpr const char* kChannel = "/channel/query_available_channels";
  struct Case {
    const char* name;
    const char* next;  // who logs in once the session has ended; null: nobody
  };
  const Case cases[] = {{"another user", kNextUser}, {"the same user again", "880001"}, {"nobody", nullptr}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    logInAs("880001");
    openPaymentWithItsPassword();
    if (HasFatalFailure()) return;
    service.clearRequests();
    service.stall("GET", kChannel);
    ASSERT_TRUE(tester.tap("确认支付"));
    ASSERT_TRUE(tester.pumpUntil([&] { return !received("GET", kChannel).empty(); }));
    endWithAnExpiredSession();
    if (HasFatalFailure()) return;
    if (c.next) logInAs(c.next);
    service.releaseStalled();
    ASSERT_TRUE(testsupport::answersHandled(tester));
    tester.pump(5);

    EXPECT_TRUE(received("POST", kPay).empty()) << "no payment of the ended session";
    EXPECT_TRUE(received("GET", kState).empty()) << "nor a check of it";
    EXPECT_EQ(overlaysShowing(), 0u) << "no overlay left over the screens";
    EXPECT_FALSE(tester.isShown(kit::find::byClass<kit::AlertView>())) << "nothing shown of the payment";
    if (manager.hasLogin()) {
      logOut();
    } else {
      closeLogin();
    }
  }
}

}  // namespace
