// Following paid orders against the sample service on the manual clock: the state request goes
// out at once and every 5 s while the service answers "still processing", each order in a window
// of its own; and the crowdfunding reads.
#include <gtest/gtest.h>

#include <atomic>
#include <map>

#include "api/InsuranceRequests.h"
#include "api/TradingRequests.h"
#include "app/account/SessionTestSupport.h"
#include "products/CrowdFundManager.h"
#include "trading/OrderPolling.h"

namespace {

using kestrova::KestrovaTransactionStateRequest;
using kestrova::PollingWindow;
using sampleservice::Answer;

// Path of the order state request; SetUp answers it from the per-order scripts, and the
// zero-window test counts the asks that reach it.
constexpr const char* kStatePath = "/app/0/query_trans_state/0";

// Per-order scripts are read by the service handler and written by script(); both take mutex_, so
// a test can script an order while answers are being served.
class OrderPollingTest : public sessiontest::SessionTest {
 protected:
  // The service answers each order id with its own script of codes; the last code repeats.
  void script(const std::string& orderId, std::vector<int> codes) {
    std::lock_guard lock(mutex_);
    scripts_[orderId] = std::move(codes);
  }
  // One handler serves every order: it takes the order_id value out of the query and answers with
  // the next code of that order's script.
  void SetUp() override {
    sessiontest::SessionTest::SetUp();
    service.on("GET", kStatePath, [this](const sampleservice::RecordedRequest& r) {
      std::lock_guard lock(mutex_);
      const auto at = r.query.find("order_id=");
      // The value starts 9 characters after "order_id=", which is the length of that text, and
      // runs to the next '&'. For "x=1&order_id=order2&y=3", at is 4, the value starts at 13 and
      // the '&' is at 19, so the length is 19-4-9 = 6, giving "order2". With no '&' after it, the
      // length is huge and substr takes the rest. A query without order_id gives the empty id.
      const std::string id = at == std::string::npos ? "" : r.query.substr(at + 9, r.query.find('&', at) - at - 9);
      // operator[] creates an empty script for an unscripted id, and an empty script answers 0.
      auto& codes = scripts_[id];
      const int code = codes.empty() ? 0 : codes.front();
      // The front is dropped only while more than one code is left, so the last code repeats:
      // {60035, 0} answers 60035, then 0, 0, and so on.
      if (codes.size() > 1) codes.erase(codes.begin());
      // ret goes out as a quoted string, as the service sends it.
      return Answer::json(R"({"ret":")" + std::to_string(code) + R"(","confirm_time":"2026-12-15"})");
    });
  }

  // Both callbacks capture this by reference, so it must stay alive until the done callback has
  // run; each test waits for done before it leaves the scope.
  struct Followed {
    std::shared_ptr<KestrovaTransactionStateRequest> request = std::make_shared<KestrovaTransactionStateRequest>();
    std::vector<double> answeredAt;  // clock seconds since the test began
    bool done = false;
  };
  // Service type 1 is set as the tests' orders need it. The continue callback stamps the answer
  // time and asks again only on 60035; the done callback marks the order finished.
  void follow(Followed& order, const std::string& orderId) {
    order.request->orderID = orderId;
    order.request->serviceType = 1;
    kestrova::pollRequest<KestrovaTransactionStateRequest>(
        order.request, PollingWindow::open(kestrova::kOrderPollWindow),
        [this, &order](const KestrovaTransactionStateRequest& r) {
          order.answeredAt.push_back(seconds());
          // true keeps polling after the pause; any other code ends the poll at once.
          return r.resultCode() == 60035;
        },
        [&order](std::shared_ptr<KestrovaTransactionStateRequest>) { order.done = true; });
  }
  // Clock seconds since start_. On the manual clock these come out as exact multiples of the 5 s
  // step, which lets EXPECT_EQ compare the double vectors exactly.
  double seconds() const { return std::chrono::duration<double>(kit::clock().now() - start_).count(); }
  std::mutex mutex_;
  std::map<std::string, std::vector<int>> scripts_;
  // Each test resets this just before it follows an order, so times are counted from that order's
  // first ask.
  kit::Clock::TimePoint start_ = kit::clock().now();
};

// Each case uses its own order id, so a script left from an earlier case cannot answer a later
// one.
TEST_F(OrderPollingTest, EndsAtTheFirstAnswerThatIsNotStillProcessing) {
  struct Case {
    std::vector<int> codes;
    std::vector<double> times;
    int finalCode;
  };
  // In the third case, 60035 at 0 s is followed by 52011 at 5 s. That answer ends the poll, and
  // the request's result code then reads 800000 rather than the raw ret.
  const std::vector<Case> cases = {
      {{0}, {0}, 0},
      {{60035, 60035, 0}, {0, 5, 10}, 0},
      {{60035, 52011}, {0, 5}, 800000},  // a failure stops at once
      // Still processing throughout: asked at 0..25 s; the check at 30 s finds the window closed.
      {{60035}, {0, 5, 10, 15, 20, 25}, 60035},
  };
  // Numbers the cases to give the ids order0, order1 and so on.
  int n = 0;
  for (const auto& c : cases) {
    const std::string id = "order" + std::to_string(n++);
    script(id, c.codes);
    // start_ is reset per case, so every case's times begin at 0.
    start_ = kit::clock().now();
    Followed order;
    follow(order, id);
    // The answers so far are counted before the pause ends: the next ask goes out only then.
    size_t seen = 0;
    // Each step waits for one new answer, then spends the 5 s pause. The 60-step bound keeps a
    // poll that never ends from looping forever.
    for (int step = 0; step < 60 && !order.done; ++step) {
      ASSERT_TRUE(tester.pumpUntil([&] { return order.done || order.answeredAt.size() > seen; })) << id;
      seen = order.answeredAt.size();
      // Advancing the manual clock by 5 s ends the pause, so the next ask goes out; once done, no
      // further time is spent.
      if (!order.done) tester.pump(5);
    }
    ASSERT_TRUE(order.done) << id;
    EXPECT_EQ(order.answeredAt, c.times) << id;
    EXPECT_EQ(order.request->resultCode(), c.finalCode) << id;
  }
}

// Both orders answer 60035 forever, so only their windows end them.
TEST_F(OrderPollingTest, ASecondOrderInsideTheFirstWindowKeepsItsOwnThirtySeconds) {
  script("first", {60035});
  script("second", {60035});
  start_ = kit::clock().now();
  Followed first;
  Followed second;
  follow(first, "first");
  // Waits for the ask at 0 s.
  ASSERT_TRUE(tester.pumpUntil([&] { return !first.answeredAt.empty(); }));
  // Four 5 s pauses take the first order through asks at 5, 10, 15 and 20 s, leaving the clock at
  // 20 s.
  for (int t = 0; t < 20; t += 5) {
    const size_t seen = first.answeredAt.size();
    tester.pump(5);
    ASSERT_TRUE(tester.pumpUntil([&] { return first.answeredAt.size() > seen; }));
  }
  // At 20 s the second order is paid.
  follow(second, "second");
  ASSERT_TRUE(tester.pumpUntil([&] { return !second.answeredAt.empty(); }));
  // Each step waits until every order not yet done has answered again. The first order ends when
  // its check at 30 s finds the window closed; the second ends at 50 s.
  for (int t = 20; t < 60 && !(first.done && second.done); t += 5) {
    const size_t a = first.answeredAt.size();
    const size_t b = second.answeredAt.size();
    tester.pump(5);
    // The result is not asserted, because on the step where an order ends it has no new answer to
    // wait for.
    tester.pumpUntil([&] {
      return (first.done || first.answeredAt.size() > a) && (second.done || second.answeredAt.size() > b);
    });
  }
  ASSERT_TRUE(first.done);
  ASSERT_TRUE(second.done);
  EXPECT_EQ(first.answeredAt, (std::vector<double>{0, 5, 10, 15, 20, 25}));
  // The first window's end at 30 s does not end the second, which runs to 50 s.
  EXPECT_EQ(second.answeredAt, (std::vector<double>{20, 25, 30, 35, 40, 45}));
  // The last answer stays 60035, because the window ended the poll, not the service.
  EXPECT_EQ(second.request->resultCode(), 60035);
}

TEST_F(OrderPollingTest, AnOrderIsAskedAtLeastOnceEvenWithAZeroWindow) {
  script("late", {0});
  Followed order;
  // Only the order id is set here, and no service type.
  order.request->orderID = "late";
  kestrova::pollRequest<KestrovaTransactionStateRequest>(
      order.request, PollingWindow::open(kit::Clock::Duration::zero()),
      [](const KestrovaTransactionStateRequest& r) { return r.resultCode() == 60035; },
      [&order](std::shared_ptr<KestrovaTransactionStateRequest>) { order.done = true; });
  ASSERT_TRUE(tester.pumpUntil([&] { return order.done; }));
  // Even with a zero window, exactly one ask goes out before the poll ends.
  EXPECT_EQ(received("GET", kStatePath).size(), 1u);
  EXPECT_EQ(order.request->resultCode(), 0);
}

// A poll of a request that acts for the account, paused between two asks when the user logs out:
// the pause ends the poll with nothing asked, so nothing is refused for want of the session. Met
// with a handler of refusals that counts them, and with the app's own, which would offer the login
// page over the screens for the session that has just ended.
TEST_F(OrderPollingTest, ALogoutDuringAPauseEndsThePollWithoutARefusal) {
  // Path of the insurance check request; it always answers 60035, and the continue callback below
  // asks again on any answer.
  constexpr const char* kCheckPath = "/cash_desk/query_trans_state";
  service.on("GET", kCheckPath, Answer::json(R"({"ret":"60035"})"));
  // Its destructor clears the session refusal handler when the test leaves, including on an early
  // return from a failed ASSERT.
  struct RefusalHandler {
    ~RefusalHandler() { kestrova::KestrovaRequest::setSessionRefusalHandler(nullptr); }
  } putBack;
  // The first pass counts refusals. In the second pass the app's handler is installed and nothing
  // increments refusals, so the login-screen checks carry that pass.
  for (const bool appsOwn : {false, true}) {
    SCOPED_TRACE(appsOwn ? "the app's handler" : "a counting handler");
    auto refusals = std::make_shared<std::atomic<int>>(0);
    if (appsOwn) {
      kestrova::AccountManager::installLookups();
    } else {
      kestrova::KestrovaRequest::setSessionRefusalHandler([refusals] { ++*refusals; });
    }
    // Each pass logs in again, because the previous pass logged out.
    holdSession();
    ASSERT_TRUE(manager.hasLogin());
    // A baseline per pass, because the first pass's asks are still counted by received().
    const size_t sentBefore = received("GET", kCheckPath).size();
    auto request = std::make_shared<kestrova::KTinsuranceCheckRequest>();
    int answers = 0;
    bool done = false;
    kestrova::pollRequest<kestrova::KTinsuranceCheckRequest>(
        request, PollingWindow::open(kestrova::kOrderPollWindow),
        [&answers](const kestrova::KTinsuranceCheckRequest&) {
          ++answers;
          return true;
        },
        [&done](std::shared_ptr<kestrova::KTinsuranceCheckRequest>) { done = true; });
    // The first answer has come and the pause before the next ask has begun.
    ASSERT_TRUE(tester.pumpUntil([&] { return answers == 1; }));
    // The logout happens during the pause, before the second ask.
    manager.logoutAccount();
    ASSERT_FALSE(manager.hasLogin());
    // After the logout settles, no login screen may have appeared yet; one seen later can only
    // come from the poll.
    tester.pump(1.0);
    ASSERT_EQ(loginScreen(), nullptr);

    // Spending one poll step ends the pause, at which point the poll finds the session gone.
    tester.pump(std::chrono::duration<double>(kestrova::kOrderPollStep).count());
    ASSERT_TRUE(tester.pumpUntil([&] { return done; }));
    tester.pump(1.0);
    EXPECT_EQ(answers, 1);
    // Only the ask made before the logout reached the service.
    EXPECT_EQ(received("GET", kCheckPath).size(), sentBefore + 1);
    // The request ends with the session-ended code instead of an answer from the service.
    EXPECT_EQ(request->resultCode(), kestrova::KTResultCodeSessionEnded);
    EXPECT_EQ(*refusals, 0) << "the poll was refused for the ended session";
    EXPECT_EQ(loginScreen(), nullptr) << "the login page was offered again";
  }
}

// The shared manager is a singleton. Its state, such as the asset total, would leak into the next
// test unless it is reset before the base TearDown.
class CrowdFundManagerTest : public sessiontest::SessionTest {
 protected:
  void TearDown() override {
    kestrova::CrowdFundManager::sharedManager().resetForTesting();
    sessiontest::SessionTest::TearDown();
  }
};

TEST_F(CrowdFundManagerTest, HoldingsPageKeepsTheServicesTotalAndFailuresCarryThePlainCode) {
  holdSession();  // the holdings are the account's own
  auto& crowdfund = kestrova::CrowdFundManager::sharedManager();
  service.on("GET", "/app/account/get_cfproject_asset_list",
             Answer::json(R"({"ret":"0","sql_found_rows":"25","project_info_list":[{"project_code":"P1","project_name":"A"}]})"));
  bool called = false;
  std::optional<kestrova::CrowdFundManager::AssetList> rows;
  crowdfund.getAssetListWithPage(1, [&](const std::optional<kit::Error>& e, std::optional<kestrova::CrowdFundManager::AssetList> r) {
    called = true;
    EXPECT_FALSE(e);
    rows = std::move(r);
  });
  ASSERT_TRUE(tester.pumpUntil([&] { return called; }));
  ASSERT_TRUE(rows);
  EXPECT_EQ(rows->size(), 1u);
  // The total comes from sql_found_rows (25), not from the single row in the list.
  EXPECT_EQ(crowdfund.assetTotalCount(), 25);
  const auto sent = received("GET", "/app/account/get_cfproject_asset_list");
  ASSERT_EQ(sent.size(), 1u);
  // The page number asked for is sent as page_no.
  EXPECT_NE(sent[0].query.find("page_no=1"), std::string::npos) << sent[0].query;

  // The next page is answered with HTTP 406 and an empty body; the error carries that status as
  // its code.
  service.on("GET", "/app/account/get_cfproject_asset_list", Answer::json("{}", 406));
  called = false;
  std::optional<kit::Error> error;
  crowdfund.getAssetListWithPage(2, [&](const std::optional<kit::Error>& e, std::optional<kestrova::CrowdFundManager::AssetList>) {
    called = true;
    error = e;
  });
  ASSERT_TRUE(tester.pumpUntil([&] { return called; }));
  ASSERT_TRUE(error);
  EXPECT_EQ(error->code, 406);
  EXPECT_EQ(crowdfund.assetTotalCount(), 25);  // a failed page keeps the last total
}

// With an empty id, the callback still runs, with neither an error nor an order, and no request
// goes out.
TEST_F(CrowdFundManagerTest, AnOrderWithoutIdIsNotAskedFor) {
  bool called = false;
  kestrova::CrowdFundManager::sharedManager().getTransactionDetailWithId(
      "", [&](const std::optional<kit::Error>& e, std::shared_ptr<kestrova::OrderModel> order) {
        called = true;
        EXPECT_FALSE(e);
        EXPECT_FALSE(order);
      });
  ASSERT_TRUE(tester.pumpUntil([&] { return called; }));
  EXPECT_TRUE(received("GET", "/app/account/get_cfproject_trans_info/").empty());
}

}  // namespace

namespace {

// Four reads with null callbacks. Only the empty transaction id sends nothing, so three requests
// are awaited.
TEST_F(CrowdFundManagerTest, AReadGivenNoBlockIsStillSent) {
  auto& crowdfund = kestrova::CrowdFundManager::sharedManager();
  auto project = std::make_shared<kestrova::CrowdFundProject>();
  project->projectId = "2022";
  crowdfund.getProjectDetailWithProject(project, nullptr);
  crowdfund.getTransactionDetailWithId("CF1", nullptr);
  crowdfund.getTransactionDetailWithId("", nullptr);
  crowdfund.getProjectBonusListWithId("2022", 0, nullptr);
  ASSERT_TRUE(service.waitForRequest(3));
  // The short pump gives any extra request time to arrive before the counts are checked.
  tester.pump(0.5);
  EXPECT_EQ(received("GET", "/app/mall/get_cfproject_info").size(), 1u);
  EXPECT_EQ(received("GET", "/app/account/get_cfproject_trans_info/").size(), 1u);
  EXPECT_EQ(received("GET", "/app/account/get_cfproject_bonus_detail/").size(), 1u);
}

// Each list is asked for its own page: bonus 1, income 2, transactions 3.
TEST_F(CrowdFundManagerTest, TheThreeProjectListsAskForTheirPageOfTheProject) {
  auto& crowdfund = kestrova::CrowdFundManager::sharedManager();
  service.on(
      "GET", "/app/account/get_cfproject_bonus_detail/",
      Answer::json(
          R"({"ret":"0","bonus_detail_list":[{"element_code":"B1","element_counts":"2","tender_price":"100"}]})"));
  service.on(
      "GET", "/app/account/get_cfproject_income_detail/",
      Answer::json(
          R"({"ret":"0","income_detail_list":[{"element_code":"E1","element_type":"1"},{"element_code":"E2","element_type":"2"}]})"));
  // A nonzero ret fails the transaction list, and its ret_msg arrives as the error's domain.
  service.on("GET", "/app/account/get_cfproject_trans_detail/",
             Answer::json(R"({"ret":"70001","ret_msg":"系统繁忙"})"));
  std::optional<kestrova::CrowdFundManager::ElementList> badges, rights;
  std::optional<kit::Error> transactionsError;
  int answered = 0;
  crowdfund.getProjectBonusListWithId("2022", 1, [&](const std::optional<kit::Error>& e, auto list) {
    EXPECT_FALSE(e);
    badges = std::move(list);
    ++answered;
  });
  crowdfund.getProjectElementListWithId("2022", 2, [&](const std::optional<kit::Error>& e, auto list) {
    EXPECT_FALSE(e);
    rights = std::move(list);
    ++answered;
  });
  crowdfund.getProjectBuyDetailListWithId("2022", 3, [&](const std::optional<kit::Error>& e, auto list) {
    transactionsError = e;
    EXPECT_FALSE(list);
    ++answered;
  });
  ASSERT_TRUE(tester.pumpUntil([&] { return answered == 3; }));
  ASSERT_TRUE(badges && rights);
  ASSERT_EQ(badges->size(), 1u);
  // The bonus rows are CrowdFundBonus objects, and they take the project id from the call, since
  // the answer carries none.
  EXPECT_TRUE(std::dynamic_pointer_cast<kestrova::CrowdFundBonus>(badges->at(0)));
  EXPECT_EQ(badges->at(0)->projectId, "2022");
  EXPECT_EQ(rights->size(), 2u);
  ASSERT_TRUE(transactionsError);
  EXPECT_EQ(transactionsError->domain, "系统繁忙");
  // The page and project each list should have sent.
  const struct {
    const char* path;
    const char* page;
  } sent[] = {{"/app/account/get_cfproject_bonus_detail/", "1"},
              {"/app/account/get_cfproject_income_detail/", "2"},
              {"/app/account/get_cfproject_trans_detail/", "3"}};
  for (const auto& s : sent) {
    ASSERT_EQ(received("GET", s.path).size(), 1u) << s.path;
    const auto query = received("GET", s.path)[0].query;
    EXPECT_EQ(testsupport::queryValue(query, "page_no"), s.page) << s.path;
    EXPECT_EQ(testsupport::queryValue(query, "project_code"), "2022") << s.path;
  }
}

}  // namespace
