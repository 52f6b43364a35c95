// The order road against the sample service on the manual clock: the trade manager's create (with
// its delay), update and pay-and-follow; the order form's stepper, totals and busy ladder; the
// confirmation's pre-fill, checks and leave warning; the payment's card, button and outcome table;
// the result screen's three states.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <thread>

#include "kit/dispatch/Queue.h"
#include "kit/dispatch/RunLoop.h"

#include "app/addresses/RegionTestSupport.h"
#include "app/crowdfund/CrowdfundTestSupport.h"
#include "addresses/AddressManager.h"
#include "addresses/EditAddressController.h"
#include "addresses/regions/ProvinceCityCoreDataHelper.h"
#include "api/SessionMark.h"
#include "crowdfund/order/KTCrowfundBuyVC.h"
#include "crowdfund/order/KTCrowfundConfirmBuyVC.h"
#include "crowdfund/order/KTCrowfundConfirmOrderVC.h"
#include "crowdfund/order/MyCrowdFundTransationDetailVC.h"
#include "crowdfund/order/MyCrowdFundTransationResultVC.h"
#include "kit/ui/ScrollView.h"
#include "kit/ui/TextField.h"
#include "products/CrowdfundNotifications.h"
#include "products/CrowdfundUI.h"
#include "trading/TransationManager.h"
#include "ui/KTPhoneView.h"

namespace {

using namespace kestrova;
using sampleservice::Answer;
using sampleservice::RecordedRequest;

// The three cashdesk calls the order road posts: creating an order, updating it with contact and
// address, and paying it.
constexpr const char* kCreate = "/_u/app/cashdesk/create_order";
constexpr const char* kUpdate = "/_u/app/cashdesk/update_order";
constexpr const char* kPay = "/_u/app/cashdesk/pay_order";
// Asked with an order_id after payment to follow the order's state; scriptStates answers it per
// order.
constexpr const char* kState = "/app/cashdesk/query_order";
// The order's detail, read by the confirmation and by the plain detail screen.
constexpr const char* kOrderInfo = "/app/account/get_cfproject_trans_info/";

std::shared_ptr<CrowdFundPackage> giftBox() {
  auto p = std::make_shared<CrowdFundPackage>();
  p->packageId = "120102";
  p->name = "咖啡豆礼盒";
  p->desc = "自烘咖啡豆两袋\n包邮到家";
  p->type = 2;
  p->price = 19900;
  p->extraFee = 1000;
  p->buyLimit = 2;
  p->remainCount = 534;
  p->status = 1;
  p->needMobile = true;
  p->needAddress = true;
  return p;
}

// Holds a session and scripts the create and state answers, recording when each arrived as seconds
// since start_ on the test clock. The service's handlers and the test both reach the scripts and
// records, so each touches them only under mutex_.
class OrderRoadTest : public crowdfundtest::CrowdfundTest {
 protected:
  void SetUp() override {
    crowdfundtest::CrowdfundTest::SetUp();
    holdSession();
  }
  // What a completion handed over. done tells a finished call from one still under way.
  struct Outcome {
    bool done = false;
    std::optional<kit::Error> error;
    std::shared_ptr<OrderModel> order;
  };
  // The service answers creation with the next code of `codes` (406 busy, else an order).
  void scriptCreate(std::vector<int> codes) {
    std::lock_guard lock(mutex_);
    createCodes_ = std::move(codes);
    service.on("POST", kCreate, [this](const RecordedRequest&) {
      std::lock_guard lock(mutex_);
      // The front code is used and then dropped, unless it is the last one, which answers every
      // later create. For example, {406, 0} answers busy once and then always answers with order
      // CF1.
      const int code = createCodes_.empty() ? 0 : createCodes_.front();
      if (createCodes_.size() > 1) createCodes_.erase(createCodes_.begin());
      createdAt_.push_back(since(start_));
      // 406 comes back as the HTTP status with an empty body. Any other non-zero code comes back
      // as a ret with the unpaid-order message.
      if (code == 406) return Answer::json("{}", 406);
      if (code != 0) return Answer::json(R"({"ret":")" + std::to_string(code) + R"(","ret_msg":"您有一笔未支付的订单"})");
      return Answer::json(R"({"ret":"0","order_id":"CF1","status":"待支付","create_time":"2015-12-14 10:00:00","remain_pay_time":"900"})");
    });
  }
  std::vector<double> createdAt() {
    std::lock_guard lock(mutex_);
    return createdAt_;
  }
  // The service reports each order's state in turn; the last one repeats.
  void scriptStates(const std::string& orderId, std::vector<std::string> states) {
    std::lock_guard lock(mutex_);
    states_[orderId] = std::move(states);
    service.on("GET", kState, [this](const RecordedRequest& r) {
      std::lock_guard lock(mutex_);
      // Each order keeps its own state list and ask times, so two orders followed at once never
      // take each other's states.
      const std::string id = field(r.query, "order_id");
      askedAt_[id].push_back(since(start_));
      auto& list = states_[id];
      // An order with no scripted states reads as 3. status_desc is "state " plus the state, which
      // the tests later find as the error's domain.
      const std::string state = list.empty() ? "3" : list.front();
      if (list.size() > 1) list.erase(list.begin());
      return Answer::json(R"({"ret":"0","order_status":")" + state + R"(","status_desc":"state )" + state + R"("})");
    });
  }
  // Once the service was asked, the client has its answer in hand when the next step is scheduled
  // (one pause timer per order still followed) or the order is done.
  bool answered(const std::function<bool()>& asked, size_t followed) {
    // Both waits must succeed. The second counts main run loop timers above those standing when
    // the fixture was built: one pause timer per order still followed.
    if (!tester.pumpUntil(asked)) return false;
    return tester.pumpUntil([&] { return kit::RunLoop::main().timerCount() >= baseTimers_ + followed; });
  }
  // Timers already on the main run loop when the fixture was made; answered() counts only timers
  // above this.
  size_t baseTimers_ = kit::RunLoop::main().timerCount();
  std::vector<double> askedAt(const std::string& id) {
    std::lock_guard lock(mutex_);
    return askedAt_[id];
  }

  std::mutex mutex_;
  std::vector<int> createCodes_;
  std::vector<double> createdAt_;
  std::map<std::string, std::vector<std::string>> states_;
  std::map<std::string, std::vector<double>> askedAt_;
  // Reset by each test just before its timed work, so the recorded times start near zero.
  kit::Clock::TimePoint start_ = kit::clock().now();
};

// --- The trade manager ----------------------------------------------------------------------------

TEST_F(OrderRoadTest, CreateWaitsItsDelayOnTheClockThenCompletesTheSameOrder) {
  scriptCreate({0});
  auto order = std::make_shared<OrderModel>();
  order->projectId = "1201";
  order->packageId = "120102";
  order->orderCounts = 2;
  Outcome out;
  start_ = kit::clock().now();
  // The 5-second delay runs on the test clock. At 4.9 s nothing has been sent, and after another
  // 0.2 s the one create arrives, near 5 s.
  TransationManager::sharedManager().createOrder(order, 5, [&](const std::optional<kit::Error>& e, std::shared_ptr<OrderModel> o) {
    out = {true, e, o};
  });
  tester.pump(4.9);
  EXPECT_TRUE(createdAt().empty());
  tester.pump(0.2);
  ASSERT_TRUE(tester.pumpUntil([&] { return out.done; }));
  ASSERT_EQ(createdAt().size(), 1u);
  EXPECT_NEAR(createdAt()[0], 5, 0.2);
  EXPECT_FALSE(out.error);
  // The completion hands back the same order object, filled in from the answer: id CF1, and
  // remainTime 900 from remain_pay_time.
  EXPECT_EQ(out.order, order);
  EXPECT_EQ(order->orderId, "CF1");
  EXPECT_EQ(order->remainTime, 900);
  const auto sent = received("POST", kCreate);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(field(sent[0].body, "counts"), "2");
  EXPECT_EQ(field(sent[0].body, "package_code"), "120102");

  // Busy: plain 406 with an empty message.
  scriptCreate({406});
  out = {};
  // With delay 0, the busy answer comes back as an error whose code is the HTTP 406 and whose
  // domain is the empty message.
  TransationManager::sharedManager().createOrder(order, 0, [&](const std::optional<kit::Error>& e, std::shared_ptr<OrderModel> o) {
    out = {true, e, o};
  });
  ASSERT_TRUE(tester.pumpUntil([&] { return out.done; }));
  ASSERT_TRUE(out.error);
  EXPECT_EQ(out.error->code, 406);
  EXPECT_EQ(out.error->domain, "");
}

// The service answered while the order's session was on, so the worker kept the answer; the session
// ends before the main queue takes it up: the creation reports the session's end and hands over no
// order, and nothing of the answer is written into the order.
TEST_F(OrderRoadTest, ACreationTakenUpAfterItsSessionEndedHandsOverNoOrder) {
  scriptCreate({0});
  auto order = std::make_shared<OrderModel>();
  order->projectId = "1201";
  order->packageId = "120102";
  order->orderCounts = 1;
  tester.pump();
  // Main queue tasks waiting before the create; one more means the worker has queued the handling
  // of its answer.
  const size_t queued = kit::RunLoop::main().pendingTaskCount();
  Outcome out;
  TransationManager::sharedManager().createOrder(
      order, 0, [&](const std::optional<kit::Error>& e, std::shared_ptr<OrderModel> o) {
        out = {true, e, o};
      });
  // Waits, without running the main loop, until the worker is done and its answer waits there.
  ASSERT_TRUE(waitForQueuedTasks(queued + 1));
  // Spins without pumping the main loop, for at most 30 seconds, until the global queue has no
  // tasks. This way the worker is wholly done before the logout.
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (kit::globalQueueTaskCount() > 0 && std::chrono::steady_clock::now() < giveUp)
    std::this_thread::yield();
  ASSERT_EQ(kit::globalQueueTaskCount(), 0u);
  ASSERT_EQ(createdAt().size(), 1u);
  ASSERT_FALSE(out.done);
  // The logout falls between the worker's answer and the main queue's turn. The completion then
  // reports the session's end, here as a positive code, and the order keeps its empty id.
  manager.logoutAccount();
  ASSERT_TRUE(tester.pumpUntil([&] { return out.done; }));
  ASSERT_TRUE(out.error);
  EXPECT_EQ(out.error->code, KTResultCodeSessionEnded);
  EXPECT_EQ(out.order, nullptr);
  EXPECT_TRUE(order->orderId.empty());
}

TEST_F(OrderRoadTest, UpdateFailuresCarryTheNegatedCode) {
  // ret 52011 from the service arrives as code -800000 in the completion.
  service.on("POST", kUpdate, Answer::json(R"({"ret":"52011","ret_msg":"收货地址有误"})"));
  auto order = std::make_shared<OrderModel>();
  order->orderId = "CF1";
  Outcome out;
  TransationManager::sharedManager().updateOrder(order, [&](const std::optional<kit::Error>& e, std::shared_ptr<OrderModel> o) {
    out = {true, e, o};
  });
  ASSERT_TRUE(tester.pumpUntil([&] { return out.done; }));
  ASSERT_TRUE(out.error);
  EXPECT_EQ(out.error->code, -800000);
}

TEST_F(OrderRoadTest, PayThenFollowEndsOnEachStateOfTheOutcomeTable) {
  struct Case {
    std::string id;
    std::vector<std::string> states;
    std::vector<double> asked;
    std::optional<long> code;  // none: paid
  };
  // States 3 and 6 end as paid, and 4 and 7 as failed. State 9, or state 1 still standing after 30
  // s, ends as unsettled. States 1 and 2 wait 5 s before the next ask, which gives the listed ask
  // times.
  const std::vector<Case> cases = {
      {"paid", {"3"}, {0}, std::nullopt},
      {"paid-later", {"1", "2", "3"}, {0, 5, 10}, std::nullopt},
      {"done", {"6"}, {0}, std::nullopt},
      {"failed", {"4"}, {0}, TransationManager::kCrowdfundOrderFailed},
      {"closed", {"2", "7"}, {0, 5}, TransationManager::kCrowdfundOrderFailed},
      {"unknown", {"9"}, {0}, TransationManager::kCrowdfundOrderUnsettled},
      // Still waiting when its 30 s are over: asked at 0 … 25 s.
      {"waiting", {"1"}, {0, 5, 10, 15, 20, 25}, TransationManager::kCrowdfundOrderUnsettled},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    scriptStates(c.id, c.states);
    start_ = kit::clock().now();
    Outcome out;
    std::string desc;
    TransationManager::sharedManager().buyOrderId(
        c.id, "4004", "6225880000001234", "pw", "key",
        [&](const std::optional<kit::Error>& e, std::shared_ptr<KTCrowfundCheckRequest>) { out = {true, e, nullptr}; });
    // Each ask is held at the service while the timers standing before its answer are counted:
    // "not yet" adds the pause before the next ask (timers of earlier steps may have ended
    // meanwhile, so no count from the start holds).
    service.stall("GET", kState);
    // At most 12 rounds. Each round waits for the held ask and releases it, then waits for either
    // the end or a new pause timer. It then holds the next ask and moves the clock 5 s.
    for (int step = 0; step < 12 && !out.done; ++step) {
      ASSERT_TRUE(tester.pumpUntil([&] { return out.done || service.heldRequests() > 0; }));
      if (out.done) break;
      const size_t standing = kit::RunLoop::main().timerCount();
      service.releaseStalled();
      ASSERT_TRUE(tester.pumpUntil([&] { return out.done || kit::RunLoop::main().timerCount() > standing; }));
      if (out.done) break;
      service.stall("GET", kState);
      tester.pump(5);
    }
    // Releases whatever is still held, so the next case starts with nothing stalled.
    service.releaseStalled();
    ASSERT_TRUE(out.done);
    EXPECT_EQ(askedAt(c.id), c.asked);
    if (c.code) {
      ASSERT_TRUE(out.error);
      EXPECT_EQ(out.error->code, *c.code);
      // The domain is the last state's status_desc, e.g. "state 4" in the failed case.
      EXPECT_EQ(out.error->domain, "state " + c.states.back());
    } else {
      EXPECT_FALSE(out.error);
    }
  }
  // The pay request carries the card and the secrets.
  const auto pays = received("POST", kPay);
  ASSERT_FALSE(pays.empty());
  // Called directly, the pay body carries the bank code and card number just as they were passed.
  EXPECT_EQ(field(pays[0].body, "bank_code"), "4004");
  EXPECT_EQ(field(pays[0].body, "account_no"), "6225880000001234");
}

TEST_F(OrderRoadTest, ARefusedPaymentAsksNoState) {
  // A refused payment comes back negated, 60035 as -60035, and no state is asked.
  service.on("POST", kPay, Answer::json(R"({"ret":"60035","ret_msg":"处理中"})"));
  scriptStates("x", {"3"});
  Outcome out;
  TransationManager::sharedManager().buyOrderId("x", "4004", "1", "pw", "key",
                                                [&](const std::optional<kit::Error>& e, std::shared_ptr<KTCrowfundCheckRequest>) {
                                                  out = {true, e, nullptr};
                                                });
  ASSERT_TRUE(tester.pumpUntil([&] { return out.done; }));
  ASSERT_TRUE(out.error);
  EXPECT_EQ(out.error->code, -60035);
  EXPECT_TRUE(askedAt("x").empty());
}

// A payment the service answers just as the session ends: the answer was read on the worker while
// the session was still current, and its turn on the main thread comes after the logout. It is
// reported as the session's end, not as paid, and the order is not followed.
TEST_F(OrderRoadTest, APaymentAnsweredAsTheSessionEndsIsNeitherAcceptedNorFollowed) {
  scriptStates("CF1", {"3"});
  service.stall("POST", kPay);
  bool done = false;
  std::optional<kit::Error> error;
  std::shared_ptr<KTCrowfundCheckRequest> followed;
  TransationManager::sharedManager().buyOrderId(
      "CF1", "4004", "6225880000001234", "pw", "key",
      [&](const std::optional<kit::Error>& e, std::shared_ptr<KTCrowfundCheckRequest> r) {
        done = true;
        error = e;
        followed = std::move(r);
      });
  ASSERT_NO_FATAL_FAILURE(logOutOnceTheHeldAnswerWaitsForTheMainThread());
  ASSERT_TRUE(tester.pumpUntil([&] { return done; }));
  ASSERT_TRUE(testsupport::answersHandled(tester));
  ASSERT_TRUE(error) << "reported as paid";
  // The payment reports the negated session-end code, while a creation taken up after its session
  // reports it positive. Only the one pay request went out.
  EXPECT_EQ(error->code, -KTResultCodeSessionEnded);
  EXPECT_FALSE(followed) << "the order was followed";
  EXPECT_TRUE(askedAt("CF1").empty());
  EXPECT_EQ(received("POST", kPay).size(), 1u);
}

TEST_F(OrderRoadTest, ASecondOrderPaidInsideTheFirstWindowKeepsItsOwnThirtySeconds) {
  scriptStates("first", {"1"});
  scriptStates("second", {"1"});
  start_ = kit::clock().now();
  Outcome first, second;
  // Starts following one order; each completion writes only its own outcome.
  auto pay = [&](const std::string& id, Outcome& out) {
    TransationManager::sharedManager().buyOrderId(id, "4004", "1", "pw", "key",
                                                  [&out](const std::optional<kit::Error>& e, std::shared_ptr<KTCrowfundCheckRequest>) {
                                                    out = {true, e, nullptr};
                                                  });
  };
  pay("first", first);
  // Waits for the first ask and for its one pause timer.
  ASSERT_TRUE(answered([&] { return askedAt("first").size() == 1; }, 1));
  // The asks so far are counted before the pause ends: the next one goes out only then.
  for (int t = 0; t < 20; t += 5) {
    const size_t seen = askedAt("first").size();
    tester.pump(5);
    ASSERT_TRUE(answered([&] { return askedAt("first").size() > seen; }, 1));
  }
  // At 20 s the first order's next ask and the second order's first ask go out together, and two
  // pause timers stand once both are answered.
  pay("second", second);  // at 20 s
  ASSERT_TRUE(answered([&] { return askedAt("second").size() == 1; }, 2));
  for (int t = 20; t < 60 && !(first.done && second.done); t += 5) {
    const size_t a = askedAt("first").size(), b = askedAt("second").size();
    tester.pump(5);
    // Orders still followed at the start of this step. The wait below ends early if one of them
    // finishes within it.
    const size_t followed = (first.done ? 0 : 1) + (second.done ? 0 : 1);
    tester.pumpUntil([&] {
      return (first.done || askedAt("first").size() > a) && (second.done || askedAt("second").size() > b);
    });
    tester.pumpUntil([&] {
      const size_t still = (first.done ? 0 : 1) + (second.done ? 0 : 1);
      return still < followed || kit::RunLoop::main().timerCount() >= baseTimers_ + still;
    });
  }
  ASSERT_TRUE(first.done && second.done);
  // Each order is asked six times, every 5 s from its own start: the first from 0 to 25 s, the
  // second from 20 to 45 s.
  EXPECT_EQ(askedAt("first"), (std::vector<double>{0, 5, 10, 15, 20, 25}));
  EXPECT_EQ(askedAt("second"), (std::vector<double>{20, 25, 30, 35, 40, 45}));
}

}  // namespace

// --- The order form -------------------------------------------------------------------------------

namespace {

class OrderFormTest : public OrderRoadTest {
 protected:
  // Creates the form for project 1201 with the given package and lets its appearance settle for
  // half a second.
  std::shared_ptr<KTCrowfundConfirmOrderVC> openForm(std::shared_ptr<CrowdFundPackage> package = giftBox()) {
    form = KTCrowfundConfirmOrderVC::create(std::move(package), "1201", "山间咖啡馆");
    root->pushViewController(form, false);
    tester.pump(0.5);
    return form;
  }
  void tapPlus() {
    tester.tap(*form->countCell()->increaseButton());
    tester.pump();
  }
  // valueArray holds the unit price, an empty entry, the fee and the total, so index 3 is the
  // total.
  std::string total() const { return form->valueArray()[3]; }
  std::shared_ptr<KTCrowfundConfirmOrderVC> form;
};

TEST_F(OrderFormTest, TheStepperStopsAtTheSmallerLimitWithItsMessage) {
  struct Case {
    uint32_t buyLimit;
    int32_t remain;
    int stopsAt;
    std::string message;
  } cases[] = {
      {5, 100, 5, "该套餐每人可购买5份"},
      {100, 3, 3, "该套餐剩余可购买3份"},
      {3, 3, 3, "该套餐剩余可购买3份"},
  };
  // Each case taps plus once more than the limit. The count stops at the smaller of buyLimit and
  // remainCount. The message names the per-person limit only when it is strictly smaller, as the
  // 3-and-3 case shows.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    auto package = giftBox();
    package->buyLimit = c.buyLimit;
    package->remainCount = c.remain;
    openForm(package);
    for (int i = 0; i < c.stopsAt + 1; ++i) tapPlus();
    EXPECT_EQ(form->count(), c.stopsAt);
    EXPECT_EQ(form->countCell()->countField()->text(), std::to_string(c.stopsAt));
    EXPECT_TRUE(toastShown(c.message));
    // Minus stops at 1.
    for (int i = 0; i < c.stopsAt + 1; ++i) tester.tap(*form->countCell()->decreaseButton());
    EXPECT_EQ(form->count(), 1);
    root->popToRootViewController(false);
    tester.pump(1.5);
  }
}

TEST_F(OrderFormTest, TotalsAreWholeFenWithTheFeeOncePerOrder) {
  auto package = giftBox();
  package->price = 1050;
  package->extraFee = 800;
  package->buyLimit = 10;
  openForm(package);
  tapPlus();
  tapPlus();
  // At 1050 fen a share with an 800 fen fee, two plus taps from 1 give 3 × 10.50 + 8.00 = 39.50.
  EXPECT_EQ(form->valueArray(), (std::vector<std::string>{"¥ 10.50", "", "¥ 8.00", "¥ 39.50"}));
  EXPECT_TRUE(tester.isShown("¥ 39.50"));
  root->popToRootViewController(false);
  tester.pump(1);

  // No usable limit: 99999 shares may be typed, and the total stays exact.
  package = giftBox();
  package->price = 1099;
  package->extraFee = 800;
  package->buyLimit = 0;
  package->remainCount = 0;
  openForm(package);
  tester.tap(*form->countCell()->countField());
  ASSERT_TRUE(form->countCell()->countField()->isEditing());
  form->countCell()->countField()->clear();
  tester.type("99999");
  // With buyLimit and remainCount both 0, the cap is 99999. Then 99999 × 1099 + 800 = 109899701
  // fen, shown exactly as 1098997.01.
  EXPECT_EQ(form->count(), 99999);
  EXPECT_EQ(total(), "¥ 1098997.01");
  EXPECT_EQ(form->totalFen(), 109899701);
  // A sixth digit would pass the limit: refused, with the limit's message.
  tester.type("9");
  EXPECT_EQ(form->countCell()->countField()->text(), "99999");
  EXPECT_TRUE(toastShown("该套餐剩余可购买99999份"));
  // An emptied field ends as 1.
  form->countCell()->countField()->clear();
  // Clearing the field and closing the keyboard puts the count back to 1.
  form->countCell()->hideKeyBoard();
  tester.pump();
  EXPECT_EQ(form->count(), 1);
  EXPECT_EQ(form->countCell()->countField()->text(), "1");
}

TEST_F(OrderFormTest, TheAgreementGatesTheConfirmButton) {
  openForm();
  EXPECT_TRUE(form->nextButton()->isEnabled());
  // Unticking the agreement clears hasConfirm and disables the button; ticking again enables it.
  tester.tap(*form->checkboxButton());
  EXPECT_FALSE(form->hasConfirm());
  EXPECT_FALSE(form->nextButton()->isEnabled());
  tester.tap(*form->checkboxButton());
  EXPECT_TRUE(form->nextButton()->isEnabled());
}

TEST_F(OrderFormTest, TheBusyLadderRetriesAfterFiveAndTenSecondsThenOffersToResubmit) {
  // Three busy answers. The first create goes out at the tap, the second 5 s later and the third
  // 10 s after that, each with its own loading text. After the third, the form offers
  // resubmission.
  scriptCreate({406, 406, 406});
  openForm();
  start_ = kit::clock().now();
  tester.tap("确认订单");
  ASSERT_TRUE(tester.pumpUntil([&] { return tester.isShown("抢购火热，玩命加载中"); }));
  // The ladder is still the one tap's order: a second confirmation sends nothing.
  form->clickConfirmButton();
  // Just before each delay is over nothing more was asked; the clock then passes it.
  // (A create sent early would be under way on the global queue until it has arrived.)
  auto nothingMoreThan = [&](size_t creates) {
    // A create sent early would still be on the global queue. Waiting for the queue to empty makes
    // the count final before it is compared.
    tester.pumpUntil([&] { return createdAt().size() > creates || kit::globalQueueTaskCount() == 0; });
    return createdAt().size() == creates;
  };
  tester.pump(4.9);
  EXPECT_TRUE(nothingMoreThan(1));
  tester.pump(0.2);
  ASSERT_TRUE(tester.pumpUntil([&] { return tester.isShown("人山人海，拼命尝试中"); }));
  form->clickConfirmButton();
  tester.pump(9.9);
  EXPECT_TRUE(nothingMoreThan(2));
  tester.pump(0.2);
  ASSERT_TRUE(tester.pumpUntil([&] { return tester.isShown("壕友太多了，请稍后再试"); }));
  const auto times = createdAt();
  ASSERT_EQ(times.size(), 3u);
  EXPECT_NEAR(times[1] - times[0], 5, 0.3);
  EXPECT_NEAR(times[2] - times[1], 10, 0.3);
  tester.pump(1);
  // No overlay is left on the window once the ladder has ended.
  EXPECT_EQ(overlaysOnWindow(), 0u);

  // "重新提交" starts again; this time the order is made and confirmed.
  scriptCreate({0});
  service.on("GET", kOrderInfo, Answer::json(R"({"ret":"0","order_status":"1","status_desc":"待支付","project_name":"山间咖啡馆",
      "package_name":"咖啡豆礼盒","remain_pay_time":"900","total_amount":"20900","counts":"1"})"));
  tester.tap("重新提交");
  // Resubmission succeeds, and the detail answer opens the confirmation for order CF1 with origin
  // status 1.
  ASSERT_TRUE(tester.pumpUntil([&] { return dynamic_cast<KTCrowfundConfirmBuyVC*>(root->topViewController()) != nullptr; }));
  auto* confirm = static_cast<KTCrowfundConfirmBuyVC*>(root->topViewController());
  EXPECT_EQ(confirm->orderId(), "CF1");
  EXPECT_EQ(confirm->originStatus(), 1u);
  // Four creates: the three busy ones and the resubmitted one.
  EXPECT_EQ(received("POST", kCreate).size(), 4u);
}

TEST_F(OrderFormTest, AnUnsettledOrderOffersTheTransactionsOnlyOnTheFirstAttempt) {
  std::vector<std::string> opened;
  // The transactions button asks the navigator for the project's item list with its id, its name
  // and index 1.
  navigator->on<screens::CrowdFundItemLists>([&](const screens::CrowdFundItemLists& r) {
    opened.push_back(r.itemId + " " + r.itemName + " " + std::to_string(r.index));
    return std::make_shared<kit::ViewController>();
  });
  scriptCreate({53003});
  openForm();
  tester.tap("确认订单");
  ASSERT_TRUE(tester.pumpUntil([&] { return tester.isShown("交易明细"); }));
  // ret 53003 on the first attempt shows the unpaid-order message with a button to the
  // transactions.
  EXPECT_EQ(alertMessage(), "您有一笔未支付的订单");
  tester.tap("交易明细");
  tester.pump(1);
  EXPECT_EQ(opened, (std::vector<std::string>{"1201 山间咖啡馆 1"}));
  root->popViewController(false);
  tester.pump(1);

  // After a busy answer the same refusal is a plain message.
  scriptCreate({406, 53003});
  // A busy answer first, then 53003 after the 5 s wait. The alert carries the same message but
  // only the plain dismiss button.
  tester.tap("确认订单");
  ASSERT_TRUE(tester.pumpUntil([&] { return tester.isShown("抢购火热，玩命加载中"); }));
  tester.pump(5.1);
  ASSERT_TRUE(tester.pumpUntil([&] { return tester.isShown("我知道了"); }));
  EXPECT_EQ(alertMessage(), "您有一笔未支付的订单");
  EXPECT_FALSE(tester.isShown("交易明细"));
}

}  // namespace

// --- The confirmation -----------------------------------------------------------------------------

namespace {

// Order detail JSON with the given status, need_mobile and need_address flags, and seconds left.
// total_amount 40800 fen is 408.00 for 2 shares.
std::string orderInfo(const std::string& status, bool mobile, bool address, int remain = 900) {
  return std::string(R"({"ret":"0","order_status":")") + status +
         R"(","status_desc":"待支付","project_code":"1201","project_name":"山间咖啡馆","package_name":"咖啡豆礼盒",
         "package_desc":"自烘咖啡豆两袋\n包邮到家","buy_time":"2015-12-14 10:00:00","remain_pay_time":")" +
         std::to_string(remain) + R"(","total_amount":"40800","counts":"2","need_mobile":")" + (mobile ? "1" : "0") +
         R"(","need_address":")" + (address ? "1" : "0") + R"("})";
}

class ConfirmTest : public OrderRoadTest {
 protected:
  // Points the order detail at info and gives the confirmation order CF1 unless an order is
  // passed. It then waits until either the scroll view is built or the failure cover shows.
  std::shared_ptr<KTCrowfundConfirmBuyVC> openConfirm(const std::string& info, std::shared_ptr<OrderModel> order = nullptr) {
    service.on("GET", kOrderInfo, Answer::json(info));
    if (!order) {
      order = std::make_shared<OrderModel>();
      order->orderId = "CF1";
    }
    confirm = std::make_shared<KTCrowfundConfirmBuyVC>();
    confirm->setOrder(order);
    confirm->setOrderId(order->orderId);
    confirm->setOriginStatus(1);
    root->pushViewController(confirm, false);
    EXPECT_TRUE(tester.pumpUntil([&] { return confirm->scrollView() != nullptr || !confirm->coverView()->isHidden(); }));
    tester.pump(1);
    return confirm;
  }
  std::shared_ptr<KTCrowfundConfirmBuyVC> confirm;
};

// The plain detail: its amount rows one under the other, and the 44 high service line at the end.
TEST_F(ConfirmTest, ThePlainDetailStacksItsAmountsAndEndsWithTheServiceLine) {
  service.on("GET", kOrderInfo, Answer::json(orderInfo("3", false, false)));
  auto detail = std::make_shared<MyCrowdFundTransationDetailVC>();
  detail->setOrderId("CF1");
  root->pushViewController(detail, false);
  ASSERT_TRUE(tester.pumpUntil([&] { return detail->scrollView() != nullptr; }));
  tester.pump(1);
  EXPECT_TRUE(tester.isShown("投钱银行"));
  // The amount rows stand one under the other; only the amount is orange.
  auto amount = std::dynamic_pointer_cast<kit::Label>(tester.findOne("408.00"));
  // The share count "2" is found by its text, like the amount.
  auto shares = std::dynamic_pointer_cast<kit::Label>(tester.findOne("2"));
  ASSERT_TRUE(amount && shares);
  EXPECT_LT(amount->convertRectTo(amount->bounds(), nullptr).maxY(),
            shares->convertRectTo(shares->bounds(), nullptr).minY());
  EXPECT_EQ(amount->textColor(), crowdfundui::kOrange);
  EXPECT_NE(shares->textColor(), crowdfundui::kOrange);
  const auto phones = tester.findAll(kit::find::byClass<KTPhoneView>());
  ASSERT_EQ(phones.size(), 1u);
  EXPECT_DOUBLE_EQ(phones[0]->frame().height(), 44);
}

TEST_F(ConfirmTest, TheDefaultAddressIsFilledInAndSentOnceWhenTheContactHasAPhone) {
  // need_mobile and need_address are both 1, and the account's contact has a phone. The
  // confirmation fills in the default address and sends one update on its own.
  openConfirm(orderInfo("1", true, true));
  // The service has the update, and its answer is back on the screen.
  ASSERT_TRUE(tester.pumpUntil([&] {
    return received("POST", kUpdate).size() == 1 && kit::ProgressOverlay::overlaysOn(*confirm->view()).empty();
  }));
  tester.pump(1);
  const auto& order = *confirm->order();
  ASSERT_TRUE(order.contact);
  EXPECT_EQ(order.contact->phone, "13812345678");
  ASSERT_TRUE(order.address);
  // The default of the saved list (its first entry is the default in the sample).
  EXPECT_EQ(order.address->address, "建国门内大街18号恒基中心2座1205室");
  const auto sent = received("POST", kUpdate);
  EXPECT_EQ(field(sent[0].body, "order_id"), "CF1");
  EXPECT_FALSE(field(sent[0].body, "consignee_address").empty());
  EXPECT_TRUE(kit::ProgressOverlay::overlaysOn(*confirm->view()).empty());
  EXPECT_TRUE(tester.isShown("剩余支付时间"));
  // 900 seconds left show as 15 minutes.
  EXPECT_TRUE(tester.isShown("15 分钟"));
  // The page scrolls down to the pay button.
  EXPECT_FALSE(tester.isShown("支付"));
  // Dragging from y 420 to y 100 scrolls the page past 100 points, bringing the pay button into
  // view.
  tester.dragThrough({{160, 420}, {160, 100}});
  tester.pump(1);
  EXPECT_GT(confirm->scrollView()->contentOffset().y, 100);
  EXPECT_TRUE(tester.isShown("支付"));
  EXPECT_TRUE(confirm->payButton()->isEnabled());
}

TEST_F(ConfirmTest, TheLastDefaultWinsAndAnOrderWithoutMobileIsNotSentUntilThePayTap) {
  service.on("GET", "/app/user/query_contact/", Answer::json(R"({"ret":"0","max_address_num":5,
      "user_info":{"name":"","email":"a@b.cn","mobile":"13812345678"},
      "delivery_address_list":[{"address_id":1,"name":"甲","mobile":"13800000001","address":"一号路","is_default":0},
                               {"address_id":2,"name":"乙","mobile":"13800000002","address":"二号路","is_default":1}]})"));
  // need_mobile is 0. The address flagged is_default 1 is filled in, but no update goes out on
  // opening.
  openConfirm(orderInfo("1", false, true));
  ASSERT_TRUE(confirm->order()->address);
  EXPECT_EQ(confirm->order()->address->address, "二号路");
  tester.pump(1);
  EXPECT_TRUE(received("POST", kUpdate).empty());
  EXPECT_TRUE(tester.isShown("二号路"));
}

// The checks run in the table's order: an expired order first (remain 0), then both pieces
// missing, the contact's phone, the address text and the address's phone. Only the last case
// passes, and each failing case shows its own toast.
TEST_F(ConfirmTest, ChecksBeforePaymentShowTheFirstMissingPiece) {
  openConfirm(orderInfo("1", true, true));
  tester.pump(1);
  auto& order = *confirm->order();
  auto contact = [](const std::string& phone) {
    auto c = std::make_shared<ContactsModel>();
    c->phone = phone;
    return c;
  };
  auto address = [](const std::string& text, const std::string& phone) {
    auto a = std::make_shared<AddressModel>();
    a->address = text;
    a->contact = std::make_shared<ContactsModel>();
    a->contact->phone = phone;
    return a;
  };
  struct Case {
    int remain;
    std::shared_ptr<ContactsModel> contact;
    std::shared_ptr<AddressModel> address;
    std::string message;  // empty: passes
  } cases[] = {
      {0, contact("1"), address("路", "1"), "订单已过期，请重新购买"},
      {900, nullptr, nullptr, "请填写联系人信息和收货地址"},
      {900, contact(""), address("路", "1"), "请填写联系人信息"},
      {900, contact("1"), address("", "1"), "请填写收货地址"},
      {900, contact("1"), address("路", ""), "请填写收货地址中的手机号"},
      {900, contact("1"), address("路", "1"), ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    tester.pump(2);  // earlier toasts go
    order.remainTime = c.remain;
    order.contact = c.contact;
    order.address = c.address;
    EXPECT_EQ(confirm->validConfirmButton(), c.message.empty());
    if (!c.message.empty()) {
      EXPECT_TRUE(toastShown(c.message));
    }
  }
}

TEST_F(ConfirmTest, AnAddressAddedInTheEditorIsToldChosenAfterTheEditorsOwnToast) {
  // Loads a region tree from a temporary file and installs the area lookup before the address
  // editor is opened.
  testsupport::TempDir regions;
  const auto tree = regions.path() / "tree.cfg";
  regiontest::writeFile(tree, regiontest::kTree);
  ASSERT_TRUE(ProvinceCityCoreDataHelper::initCoreDataFromFile(tree));
  AddressManager::installAreaLookup();
  service.on("GET", "/app/user/query_contact/", Answer::json(R"({"ret":"0","max_address_num":5,
      "user_info":{"name":"","email":"a@b.cn","mobile":"13812345678"},"delivery_address_list":[]})"));
  // No saved address and need_address 1, so the confirmation offers to add one.
  openConfirm(orderInfo("1", false, true));
  tester.pump(4);  // earlier toasts go
  tester.tap("+ 添加收货地址");
  ASSERT_TRUE(tester.pumpUntil([&] { return dynamic_cast<EditAddressController*>(root->topViewController()); }));
  tester.pump(0.5);
  ASSERT_TRUE(regiontest::fillAddressEditor(tester, "张三", "13911112222", "东长安街1号"));
  tester.tap("完成");  // the keyboard's bar covers the button
  tester.pump(0.35);
  tester.tap("确认");  // opened from an order, the editor's save says "确认"
  // The editor saves, tells the confirmation, closes and says "添加成功" itself.
  ASSERT_TRUE(tester.pumpUntil([&] { return root->topViewController() == confirm.get(); }));
  tester.pump(0.5);
  // Right after the editor closes, only its own toast shows. The confirmation's toast follows 3 s
  // later, once the first has gone.
  EXPECT_TRUE(tester.isShown("添加成功"));
  EXPECT_FALSE(tester.isShown("选择成功"));
  ASSERT_TRUE(confirm->order()->address);
  EXPECT_EQ(confirm->order()->address->address, "东长安街1号");
  EXPECT_TRUE(tester.isShown("东长安街1号"));
  tester.pump(3.0);
  EXPECT_TRUE(tester.isShown("选择成功"));
  EXPECT_FALSE(tester.isShown("添加成功"));
}

TEST_F(ConfirmTest, LeavingWarnsWithTheTimeLeftAndReturnsUnderTheOrderForm) {
  // The stack is home, under, the order form, then the confirmation; leaving returns below the
  // order form.
  auto under = std::make_shared<kit::ViewController>();
  root->pushViewController(under, false);
  root->pushViewController(KTCrowfundConfirmOrderVC::create(giftBox(), "1201", "山间咖啡馆"), false);
  tester.pump(0.5);
  openConfirm(orderInfo("1", false, false, 59));
  confirm->backAction();
  tester.pump(0.5);
  // 59 seconds left appear as seconds in the warning.
  EXPECT_EQ(alertMessage(), "该订单尚未支付，有效期59秒，失效后释放已购套餐份数");
  tester.tap("取消");
  tester.pump(0.5);
  EXPECT_EQ(root->topViewController(), confirm.get());
  confirm->backAction();
  tester.pump(0.5);
  tester.tap("我知道了");
  tester.pump(1);
  EXPECT_EQ(root->topViewController(), under.get());
  // leaveTimeText gives whole minutes from 60 s and nothing at 0, while remainTimeText still shows
  // 0 as 0 seconds.
  EXPECT_EQ(KTCrowfundConfirmBuyVC::leaveTimeText(60), std::optional<std::string>("1分钟"));
  EXPECT_EQ(KTCrowfundConfirmBuyVC::leaveTimeText(0), std::nullopt);
  EXPECT_EQ(MyCrowdFundTransationDetailVC::remainTimeText(0), "0 秒");
}

// The detail's picture for each order state, as its page would draw it.
class DetailPictureProbe : public MyCrowdFundTransationDetailVC {
 public:
  using MyCrowdFundTransationDetailVC::stateImage;
};

// States 3 and 6 draw success, 4 and 7 failure, and the rest the waiting picture. Time left under
// 60 s shows as seconds, and from 60 s as whole minutes rounded down, so 119 s is 1 minute.
TEST_F(ConfirmTest, TheTransactionDetailsPictureAndTimeLeftFollowTheOrder) {
  const struct {
    uint32_t status;
    std::string picture;
  } pictures[] = {{1, "transation_detail_waiting"}, {2, "transation_detail_waiting"},
                  {3, "transation_status_success"}, {4, "transation_status_faield"},
                  {5, "transation_detail_waiting"}, {6, "transation_status_success"},
                  {7, "transation_status_faield"}};
  for (const auto& c : pictures) {
    DetailPictureProbe detail;
    auto order = std::make_shared<OrderModel>();
    order->status = c.status;
    detail.setOrder(order);
    EXPECT_EQ(detail.stateImage(), c.picture) << c.status;
  }
  const struct {
    int32_t seconds;
    std::string text;
  } times[] = {{0, "0 秒"}, {1, "1 秒"}, {59, "59 秒"}, {60, "1 分钟"}, {119, "1 分钟"}, {120, "2 分钟"}};
  for (const auto& c : times) EXPECT_EQ(MyCrowdFundTransationDetailVC::remainTimeText(c.seconds), c.text);
}

TEST_F(ConfirmTest, AnOrderFoundInAnotherStateFallsBackToThePlainDetailAndSaysSo) {
  std::vector<std::shared_ptr<OrderModel>> changed;
  auto token = kit::NotificationCenter::defaultCenter().addObserver(BuyDetailStatusDidChange, [&](const kit::Notification& n) {
    if (auto* o = std::any_cast<std::shared_ptr<OrderModel>>(&n.object)) changed.push_back(*o);
  });
  // The order is already paid. The confirmation posts one status change with status 3 and shows
  // the plain detail without a pay button.
  openConfirm(R"({"ret":"0","order_status":"3","status_desc":"支付成功","project_name":"山间咖啡馆","bank_name":"招商银行",
      "buy_time":"2015-12-14 10:00:00","total_amount":"40800","counts":"2"})");
  ASSERT_EQ(changed.size(), 1u);
  EXPECT_EQ(changed[0]->status, 3u);
  EXPECT_TRUE(tester.isShown("支付成功"));
  EXPECT_TRUE(tester.isShown("投钱银行"));
  EXPECT_FALSE(confirm->payButton());
  // Its back button pops without a warning.
  confirm->backAction();
  tester.pump(1);
  EXPECT_EQ(root->topViewController(), home.get());
}

TEST_F(ConfirmTest, AFailedLoadShowsTheRetryCover) {
  // ret 70001 makes the load fail and the cover show. The detail is then answered properly for the
  // retry.
  openConfirm(R"({"ret":"70001","ret_msg":"系统繁忙"})");
  EXPECT_FALSE(confirm->coverView()->isHidden());
  service.on("GET", kOrderInfo, Answer::json(orderInfo("1", false, false)));
  RetryView* retry = nullptr;
  // Takes the first RetryView among the cover's subviews.
  for (const auto& v : confirm->coverView()->subviews()) retry = retry ? retry : dynamic_cast<RetryView*>(v.get());
  ASSERT_NE(retry, nullptr);
  retry->pressRetryButton();
  ASSERT_TRUE(tester.pumpUntil([&] { return confirm->payButton() != nullptr; }));
  EXPECT_TRUE(confirm->coverView()->isHidden());
  // Two detail requests: the failed load and the retry.
  EXPECT_EQ(received("GET", kOrderInfo).size(), 2u);
}

}  // namespace

// --- The payment and the result -------------------------------------------------------------------

namespace {

// The bank card list the payment reads its cards from.
constexpr const char* kCards = "/app/bank/get_user_bank_card_list/";

// Card JSON with bank code, name, number and default flag. The display number is "**** " plus the
// last four digits, and the limits and bind status are fixed.
std::string card(const std::string& code, const std::string& bank, const std::string& number, bool defaultPay) {
  return R"({"bank_code":")" + code + R"(","bank_name":")" + bank + R"(","account_no":")" + number +
         R"(","display_account_no":"**** )" + number.substr(number.size() - 4) + R"(","is_default_pay":")" +
         (defaultPay ? "1" : "0") + R"(","single_limit":"5000000","day_limit":"10000000","bind_status":"1"})";
}

class PaymentTest : public OrderRoadTest {
 protected:
  // Pushes a payment for order CF1 and waits until the card list has been asked and no overlay on
  // the screen is still showing, so the cards are in.
  std::shared_ptr<KTCrowfundBuyVC> openPayment() {
    auto order = std::make_shared<OrderModel>();
    order->orderId = "CF1";
    order->projectId = "1201";
    order->projectName = "山间咖啡馆";
    order->packageName = "咖啡豆礼盒";
    order->createTime = "2015-12-14 10:00";
    pay = std::make_shared<KTCrowfundBuyVC>();
    pay->setOrder(order);
    const size_t asked = received("GET", kCards).size();
    root->pushViewController(pay, false);
    EXPECT_TRUE(tester.pumpUntil([&] { return received("GET", kCards).size() > asked; }));
    // The card list has answered once its overlay is on its way out.
    EXPECT_TRUE(tester.pumpUntil([&] {
      for (const auto& overlay : kit::ProgressOverlay::overlaysOn(*pay->view())) {
        if (overlay->isShowing()) return false;
      }
      return true;
    }));
    tester.pump(1);
    return pay;
  }
  // Taps the password field and types text after whatever it already holds.
  void typePassword(const std::string& text) {
    tester.tap(*pay->dataSource()->passwordCell()->valueTextField());
    tester.type(text);
    tester.pump();
  }
  MyCrowdFundTransationResultVC* result() const {
    return dynamic_cast<MyCrowdFundTransationResultVC*>(root->topViewController());
  }
  std::shared_ptr<KTCrowfundBuyVC> pay;
};

TEST_F(PaymentTest, TheLastDefaultCardIsShownAndThePickerChangesIt) {
  // Two cards are flagged default, and the later one, 3003, is shown.
  service.on("GET", kCards, Answer::json(R"({"ret":"0","bank_item_list":[)" + card("1002", "工商银行", "6222000000001111", false) +
                                         "," + card("4004", "招商银行", "6225880000002222", true) + "," +
                                         card("3003", "建设银行", "6227000000003333", true) + "]}"));
  openPayment();
  ASSERT_TRUE(pay->defaultBankInfo());
  EXPECT_EQ(pay->defaultBankInfo()->bankCode, "3003");
  EXPECT_TRUE(tester.isShown("建设银行 尾号3333"));
  tester.tap("建设银行 尾号3333");
  tester.pump(1);
  ASSERT_TRUE(pay->cardPicker());
  // selectIndex(0) picks the first card; later, -1 closes the picker and keeps the chosen card.
  pay->selectIndex(0);
  tester.pump(1);
  EXPECT_EQ(pay->defaultBankInfo()->bankCode, "1002");
  EXPECT_EQ(pay->pickerIndex(), 0);
  EXPECT_TRUE(tester.isShown("工商银行 尾号1111"));
  pay->clickBankCell();
  tester.pump(1);
  pay->selectIndex(-1);  // cancel keeps the card
  tester.pump(1);
  EXPECT_EQ(pay->defaultBankInfo()->bankCode, "1002");
  EXPECT_EQ(KTCrowfundBuyDataSource::cardText(*pay->defaultBankInfo()), "工商银行 尾号1111");
}

TEST_F(PaymentTest, ThePayButtonWantsSixCharactersAndACard) {
  openPayment();
  EXPECT_FALSE(pay->buyButton()->isEnabled());
  // Five characters keep the button off; the sixth turns it on.
  typePassword("12345");
  EXPECT_FALSE(pay->buyButton()->isEnabled());
  typePassword("6");
  EXPECT_TRUE(pay->buyButton()->isEnabled());
  root->popViewController(false);
  tester.pump(1);

  // Without a card the password alone does not enable paying, and nothing is paid.
  service.on("GET", kCards, Answer::json(R"({"ret":"0","bank_item_list":[]})"));
  openPayment();
  typePassword("123456");
  EXPECT_FALSE(pay->buyButton()->isEnabled());
  // Clicking anyway sends no payment.
  pay->clickBuyButton();
  tester.pump(1);
  EXPECT_TRUE(received("POST", kPay).empty());
}

TEST_F(PaymentTest, PayingFollowsTheOrderAndShowsTheResultThenUnwindsUnderTheOrderForm) {
  // The stack is home, under, the order form, a plain screen, then the payment.
  auto under = std::make_shared<kit::ViewController>();
  root->pushViewController(under, false);
  root->pushViewController(KTCrowfundConfirmOrderVC::create(giftBox(), "1201", "山间咖啡馆"), false);
  root->pushViewController(std::make_shared<kit::ViewController>(), false);
  int transations = 0;
  auto token = kit::NotificationCenter::defaultCenter().addObserver(CrowdfundDidTransation_Notification,
                                                                     [&](const kit::Notification&) { ++transations; });
  // The first state ask answers 1 and the second 3, so the order is paid after one 5 s pause.
  scriptStates("CF1", {"1", "3"});
  openPayment();
  typePassword("123456");
  tester.tap("确认支付");
  // "Not yet" adds the pause before the next ask to the timers standing before its answer.
  const size_t standing = kit::RunLoop::main().timerCount();
  ASSERT_TRUE(tester.pumpUntil([&] { return askedAt("CF1").size() == 1; }));
  ASSERT_TRUE(tester.pumpUntil([&] { return kit::RunLoop::main().timerCount() > standing; }));
  tester.pump(5);
  ASSERT_TRUE(tester.pumpUntil([&] { return result() != nullptr; }));
  tester.pump(1);
  // State 0 is success, and the description is the order's createTime. One transaction
  // notification was posted.
  EXPECT_EQ(result()->transationState, 0u);
  EXPECT_EQ(result()->status, "购买成功");
  EXPECT_EQ(result()->statusDesc, "2015-12-14 10:00");
  EXPECT_EQ(transations, 1);
  const auto sent = received("POST", kPay);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(field(sent[0].body, "bank_code"), "4004");
  EXPECT_FALSE(field(sent[0].body, "pay_pwd").empty());
  // pay_pwd is sent in a form other than the typed text, and a key goes with it.
  EXPECT_NE(field(sent[0].body, "pay_pwd"), "123456");
  EXPECT_FALSE(field(sent[0].body, "key").empty());
  // The payment also asked the available channels, once.
  EXPECT_EQ(received("GET", "/channel/query_available_channels").size(), 1u);
  tester.tap("我知道了");
  tester.pump(1);
  EXPECT_EQ(root->topViewController(), under.get());
}

// A transaction list of the named kind, as the payment finds it in the stack.
class TransactionListStandIn : public kit::ViewController {
 public:
  // className reports the given name, which is all that marks this screen as a transaction list.
  explicit TransactionListStandIn(std::string name) : name_(std::move(name)) {}
  std::string className() const override { return name_; }

 private:
  std::string name_;
};

TEST_F(PaymentTest, WithoutAnOrderFormThePaymentUnwindsUnderTheTransactionList) {
  for (const auto& name : crowdfundEntries().transactionListClasses) {
    SCOPED_TRACE(name);
    auto under = std::make_shared<kit::ViewController>();
    root->pushViewController(under, false);
    root->pushViewController(std::make_shared<TransactionListStandIn>(name), false);
    root->pushViewController(std::make_shared<kit::ViewController>(), false);
    openPayment();
    pay->backTransationResult();
    tester.pump(1);
    EXPECT_EQ(root->topViewController(), under.get());
    root->popToRootViewController(false);
    tester.pump(1);
  }
}

TEST_F(PaymentTest, EachOutcomeOpensItsResultOrAnAlert) {
  openPayment();
  // The error code decides the outcome. -900000 and -800000 keep the payment with an alert: the
  // first with a fixed network message, the second with the error's own text. The other codes open
  // a result of state 1 (failed) or 2 (pending). Its description is the error's message, except
  // for -900001, 60035 and 900000, which leave it empty.
  struct Case {
    std::optional<kit::Error> error;
    std::optional<unsigned> state;  // none: an alert, the form stays
    std::string status;
    std::string shown;  // the description, or the alert's message
  } cases[] = {
      {kit::Error{"网络", -900000, ""}, std::nullopt, "", "网络不可用，请检查网络设置"},
      {kit::Error{"请核对银行卡", -800000, ""}, std::nullopt, "", "请核对银行卡"},
      {kit::Error{"超时", -900001, ""}, 2, "受理中", ""},
      {kit::Error{"支付密码错误", -52000, ""}, 1, "购买失败", "支付密码错误"},
      {kit::Error{"银行卡余额不足", TransationManager::kCrowdfundOrderFailed, ""}, 1, "购买失败", "银行卡余额不足"},
      {kit::Error{"处理中", 60035, ""}, 2, "受理中", ""},
      {kit::Error{"网络", 900000, ""}, 2, "受理中", ""},
      {kit::Error{"等待银行处理", TransationManager::kCrowdfundOrderUnsettled, ""}, 2, "受理中", "等待银行处理"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.status + " " + c.shown);
    pay->dealResult(c.error);
    tester.pump(1);
    if (!c.state) {
      EXPECT_EQ(root->topViewController(), pay.get());
      EXPECT_EQ(alertMessage(), c.shown);
      // Dismisses the alert before the next case; the payment stays on top.
      tester.tap(kit::find::text("确定").first());
      tester.pump(0.5);
      continue;
    }
    ASSERT_NE(result(), nullptr);
    EXPECT_EQ(result()->transationState, *c.state);
    EXPECT_EQ(result()->status, c.status);
    EXPECT_EQ(result()->statusDesc, c.shown);
    root->popViewController(false);
    tester.pump(1);
  }
}

// A window-wide overlay a screen of the order put up goes with its answer, though the screen has
// left meanwhile and the session goes on: nothing else would take it away.
class OverlayMendTest : public PaymentTest {
 protected:
  // Counts only the window's overlays whose isShowing is true.
  size_t overlaysShowing() const {
    size_t n = 0;
    for (const auto& overlay : kit::ProgressOverlay::overlaysOn(*window)) n += overlay->isShowing() ? 1 : 0;
    return n;
  }
};

TEST_F(OverlayMendTest, AHeldAnswerTakesItsOverlayAwayAfterItsScreenHasGone) {
  struct Case {
    const char* name;
    const char* method;
    const char* heldPath;
    std::function<void()> start;
  };
  // Opens the confirmation of CF1, waits for its loads, scrolls to the pay button and taps it. Two
  // cases use it, each holding a different request that this path makes.
  auto confirmation = [this] {
    service.on("GET", kOrderInfo, Answer::json(orderInfo("1", false, false)));
    auto order = std::make_shared<OrderModel>();
    order->orderId = "CF1";
    auto confirm = std::make_shared<KTCrowfundConfirmBuyVC>();
    confirm->setOrder(order);
    confirm->setOrderId("CF1");
    confirm->setOriginStatus(1);
    root->pushViewController(confirm, false);
    ASSERT_TRUE(tester.pumpUntil([&] { return confirm->payButton() != nullptr; }));
    ASSERT_TRUE(testsupport::answersHandled(tester));
    tester.pump(1);
    // The page scrolls down to the pay button.
    tester.dragThrough({{160, 420}, {160, 100}});
    tester.pump(1);
    ASSERT_TRUE(tester.tap(*confirm->payButton()));
  };
  const Case cases[] = {
      {"the order form's creation", "POST", kCreate,
       [this] {
         root->pushViewController(KTCrowfundConfirmOrderVC::create(giftBox(), "1201", "山间咖啡馆"), false);
         tester.pump(0.5);
         ASSERT_TRUE(tester.tap("确认订单"));
       }},
      {"the confirmation's account refresh", "GET", "/app/user/get_account_info/", confirmation},
      {"the confirmation's update", "POST", kUpdate, confirmation},
      {"the payment", "POST", kPay,
       [this] {
         openPayment();
         typePassword("123456");
         ASSERT_TRUE(tester.tap("确认支付"));
       }},
  };
  scriptCreate({0});
  scriptStates("CF1", {"3"});
  // The session mark from before the cases; the end of each case checks that popping the screens
  // never ended it.
  const kestrova::SessionMark session = kestrova::currentSessionMark();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    service.clearRequests();
    // Holds only the case's request; every other request is answered at once.
    service.stall(c.method, c.heldPath);
    c.start();
    // An ASSERT inside start() returns only from that lambda, so a fatal failure there must be
    // checked here.
    if (HasFatalFailure()) return;
    ASSERT_TRUE(tester.pumpUntil([&] { return service.heldRequests() > 0; }));
    ASSERT_EQ(overlaysShowing(), 1u) << "the order's overlay";
    // The screens leave, not for a session's end.
    pay.reset();
    root->popToRootViewController(false);
    tester.pump(1);
    ASSERT_EQ(root->viewControllers().size(), 1u);
    EXPECT_EQ(overlaysShowing(), 1u) << "the overlay waits for its answer";
    service.releaseStalled();
    ASSERT_TRUE(testsupport::answersHandled(tester));
    tester.pump(1);
    // Once the held answer is handled, its overlay is gone from the window.
    EXPECT_EQ(overlaysShowing(), 0u);
    EXPECT_TRUE(kit::ProgressOverlay::overlaysOn(*window).empty());
    EXPECT_EQ(root->viewControllers().size(), 1u);
    EXPECT_TRUE(kestrova::isCurrentSession(session)) << "no session ended";
  }
}

// The fixture is the result screen's delegate and counts its backTransationResult calls.
class ResultTest : public crowdfundtest::CrowdfundTest, public TransationResultDelegate {
 protected:
  void backTransationResult() override { ++backs; }
  int backs = 0;
};

TEST_F(ResultTest, ThreeStatesWithTheirPictureAndButtons) {
  struct Case {
    unsigned state;
    std::string image;
    bool detailShown;
  } cases[] = {{0, "transation_status_success.png", true},
               {1, "transation_status_faield.png", false},
               {2, "transation_detail_waiting.png", true}};
  std::vector<std::string> opened;
  navigator->on<screens::CrowdFundItemLists>([&](const screens::CrowdFundItemLists& r) {
    opened.push_back(r.itemId + " " + std::to_string(r.index));
    return std::make_shared<kit::ViewController>();
  });
  // A shared_ptr with a no-op deleter lets the screen hold the fixture without ever deleting it.
  auto self = std::shared_ptr<TransationResultDelegate>(this, [](TransationResultDelegate*) {});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.image);
    auto screen = std::make_shared<MyCrowdFundTransationResultVC>();
    screen->delegate = self;
    screen->projectId = "1201";
    screen->transationState = c.state;
    screen->status = "受理中";
    root->pushViewController(screen, false);
    tester.pump(1);
    EXPECT_EQ(screen->statusImageName(), c.image);
    EXPECT_EQ(tester.isShown("查看详情 >"), c.detailShown);
    EXPECT_FALSE(screen->navBarCanDrag());
    tester.tap("我知道了");
    // The detail button shows for states 0 and 2 only, and each tap opens the project's item list
    // at index 1, so there are two opens in all. The close button of every state calls back once,
    // giving three.
    if (c.detailShown) tester.tap("查看详情 >");
    tester.pump(1);
    root->popToRootViewController(false);
    tester.pump(1);
  }
  EXPECT_EQ(backs, 3);
  EXPECT_EQ(opened, (std::vector<std::string>{"1201 1", "1201 1"}));
}

}  // namespace

namespace {

// No scripting here. The packaged service answers package 120404 busy with 406, gives package
// 120401 an order, and fails that order's payment with its message as the error's domain.
TEST_F(OrderRoadTest, ThePackagedServiceIsBusyForOnePackageAndFailsTheOrdersOfAnother) {
  auto order = std::make_shared<OrderModel>();
  order->projectId = "1204";
  order->packageId = "120404";
  Outcome out;
  TransationManager::sharedManager().createOrder(order, 0, [&](const std::optional<kit::Error>& e, std::shared_ptr<OrderModel> o) {
    out = {true, e, o};
  });
  ASSERT_TRUE(tester.pumpUntil([&] { return out.done; }));
  ASSERT_TRUE(out.error);
  EXPECT_EQ(out.error->code, 406);

  // The same order object, now for package 120401.
  order->packageId = "120401";
  out = {};
  TransationManager::sharedManager().createOrder(order, 0, [&](const std::optional<kit::Error>& e, std::shared_ptr<OrderModel> o) {
    out = {true, e, o};
  });
  ASSERT_TRUE(tester.pumpUntil([&] { return out.done; }));
  ASSERT_FALSE(out.error);
  EXPECT_EQ(order->orderId, "CF201512140002");
  out = {};
  TransationManager::sharedManager().buyOrderId(order->orderId, "4004", "1", "pw", "key",
                                                [&](const std::optional<kit::Error>& e, std::shared_ptr<KTCrowfundCheckRequest>) {
                                                  out = {true, e, nullptr};
                                                });
  ASSERT_TRUE(tester.pumpUntil([&] { return out.done; }));
  ASSERT_TRUE(out.error);
  EXPECT_EQ(out.error->code, TransationManager::kCrowdfundOrderFailed);
  EXPECT_EQ(out.error->domain, "银行卡余额不足，支付失败");
}

}  // namespace
