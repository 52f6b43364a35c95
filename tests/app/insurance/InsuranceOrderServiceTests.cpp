// The insurance purchase chain of the trade manager against the sample service on the manual
// clock: the preview, the insurer account (opened and followed for 30 s), the payment (sent again
// while the insurer answers 41017, for 30 s) and the state check (90 s), and the sign of the codes.
#include <gtest/gtest.h>

#include <atomic>

#include "app/insurance/InsuranceTestSupport.h"
#include "insurance/InsuranceSettings.h"
#include "trading/TransationManager.h"

namespace {

using kestrova::InsuranceTransationOrder;
using kestrova::KestrovaRequest;
using kestrova::KTinsuranceCheckRequest;
using kestrova::TransationManager;

// The endpoints of the chain's four steps. The tests count requests with received() and set
// answers with script() or service.on(), both keyed by method and one of these paths.
constexpr const char* kAccountPath = "/app/cash_desk/query_account_result";
constexpr const char* kOpenPath = "/_u/app/cash_desk/openAccount";
constexpr const char* kPayPath = "/_u/app/cash_desk/pay";
constexpr const char* kStatePath = "/cash_desk/query_trans_state";

class InsuranceOrderServiceTest : public insurancetest::InsuranceTest {
 protected:
  // Builds a fresh order on each call. Every field is fixed except the item id, and the pay-body
  // checks below look for the password and key values set here.
  std::shared_ptr<InsuranceTransationOrder> order(const std::string& itemId = "1004") {
    auto o = std::make_shared<InsuranceTransationOrder>();
    o->itemId = itemId;
    o->amuont = "300000";
    o->bankCode = "4004";
    o->accountNumber = "6225880000001234";
    o->payPassword = "ENCRYPTED";
    o->paykey = "KEY";
    return o;
  }
  // Holds what the buy callback delivered. called stays false if the callback never runs, so drive
  // times out and its EXPECT_TRUE fails.
  struct Outcome {
    bool called = false;
    std::optional<kit::Error> error;
    std::shared_ptr<KestrovaRequest> request;
  };
  // Starts the purchase on the shared manager and drives the manual clock until the callback has
  // run. The callback writes into out by reference, and drive returns before out goes out of
  // scope.
  Outcome buy(std::shared_ptr<InsuranceTransationOrder> o) {
    Outcome out;
    TransationManager::sharedManager().buyInsuranceOrder(
        o, [&out](const std::optional<kit::Error>& e, std::shared_ptr<KestrovaRequest> r) {
          out.called = true;
          out.error = e;
          out.request = std::move(r);
        });
    // drive moves the clock 5 s only once every exchange has come back. So every second a Script
    // records is a multiple of 5, and a resend made at once keeps the same second.
    EXPECT_TRUE(drive([&] { return out.called; }));
    return out;
  }
  struct AccountOutcome {
    bool called = false;
    std::optional<kit::Error> error;
  };
  // Runs only the account step, for spId, on a default order. The callback's second argument is
  // nullptr by type, so only the error is kept.
  AccountOutcome checkAccount(const std::string& spId) {
    AccountOutcome out;
    TransationManager::sharedManager().checkInsuranceAccount(
        order(), spId, [&out](const std::optional<kit::Error>& e, std::nullptr_t) {
          out.called = true;
          out.error = e;
        });
    EXPECT_TRUE(drive([&] { return out.called; }));
    return out;
  }
};

// Runs on the sample service's default answers for every path, so the whole chain succeeds.
TEST_F(InsuranceOrderServiceTest, TheSampleChainOpensTheAccountPaysAfterTwoResendsAndReadsTheState) {
  auto& manager = TransationManager::sharedManager();
  std::shared_ptr<kestrova::InsuranceOrderModel> preview;
  bool previewed = false;
  manager.getInsuranceOrder("1004", "6225880000001234",
                            [&](const std::optional<kit::Error>& e, std::shared_ptr<kestrova::InsuranceOrderModel> p) {
                              EXPECT_FALSE(e);
                              previewed = true;
                              preview = std::move(p);
                            });
  // The preview is one exchange with no poll, so pumpUntil is enough and the clock needs no
  // driving.
  ASSERT_TRUE(tester.pumpUntil([&] { return previewed; }));
  ASSERT_TRUE(preview);
  EXPECT_EQ(preview->spId, "9004");
  EXPECT_EQ(preview->fundName, "安心意外险");
  EXPECT_DOUBLE_EQ(preview->productRate, 4.8);

  // Not opened (1), opened, then the poll finds it closed once and open 5 s later.
  const auto account = checkAccount(preview->spId);
  EXPECT_FALSE(account.error);
  EXPECT_EQ(received("GET", kAccountPath).size(), 3u);
  ASSERT_EQ(received("POST", kOpenPath).size(), 1u);
  // The opening carries the order's item id. order() defaults to 1004, the same item the preview
  // was asked for.
  EXPECT_NE(received("POST", kOpenPath)[0].body.find("item_id=1004"), std::string::npos);

  auto o = order();
  // Taken after the account step, so the 5 s checked below covers only payment and state check.
  const double paidAt = seconds();
  const auto outcome = buy(o);
  EXPECT_FALSE(outcome.error) << outcome.error->domain;
  const auto pays = received("POST", kPayPath);
  ASSERT_EQ(pays.size(), 3u);  // 41017, 41017 again at once in the resend window, then 0 after 5 s
  for (const auto& pay : pays) {
    EXPECT_NE(pay.body.find("pay_pwd=ENCRYPTED"), std::string::npos);
    EXPECT_NE(pay.body.find("key=KEY"), std::string::npos);
    // The insurance pay body carries neither a verification code nor a contract number.
    EXPECT_EQ(pay.body.find("vcode="), std::string::npos);
    EXPECT_EQ(pay.body.find("contract_no="), std::string::npos);
  }
  // The chain costs one 5 s pause. The immediate resend moves no clock, and the state check
  // succeeds on its first query.
  EXPECT_DOUBLE_EQ(seconds() - paidAt, 5.0);
  const auto states = received("GET", kStatePath);
  ASSERT_EQ(states.size(), 1u);
  EXPECT_NE(states[0].query.find("order_id=IN201512141004"), std::string::npos);
  EXPECT_NE(states[0].query.find("service_type=2"), std::string::npos);
  // On success the request handed back is the state check, not the pay request.
  auto check = std::dynamic_pointer_cast<KTinsuranceCheckRequest>(outcome.request);
  ASSERT_TRUE(check);
  auto filled = check->resultOrder();
  // resultOrder is the caller's own pointer, so the fields checked next were written into o.
  ASSERT_EQ(filled, o);  // the same order, filled in place
  EXPECT_EQ(o->orderId, "IN201512141004");
  EXPECT_EQ(o->payTime, "2015-12-14 10:05:00");
  EXPECT_TRUE(o->hasUpload);
  EXPECT_EQ(o->expiredDate, "2016-12-14");
}

TEST_F(InsuranceOrderServiceTest, AnAccountStillClosedAfterThirtySecondsNamesTheHotline) {
  // A one-code script repeats its last code, so every query answers ret 1 and the account never
  // shows as open.
  Script query{{1}};
  script("GET", kAccountPath, query);
  const auto out = checkAccount("SP1");
  ASSERT_TRUE(out.error);
  // The insurer's code stays positive here. Only the message is replaced, with one naming the
  // hotline.
  EXPECT_EQ(out.error->code, 1);
  EXPECT_EQ(out.error->domain, "开户未成功，请联系客服：" + kestrova::InsuranceSettings::serviceHotline());
  // The first query, then the window's polls at 0..25 s; at 30 s the window is closed.
  EXPECT_EQ(query.at, (std::vector<double>{0, 0, 5, 10, 15, 20, 25}));
}

TEST_F(InsuranceOrderServiceTest, ANetworkFailureWhileFollowingTheOpeningIsNoHotlineCase) {
  // Not opened at first; the opening goes through; then the service fails while it is followed.
  std::atomic<int> queries{0};
  // The first query answers "not opened", so the opening goes ahead on its default answer. Every
  // query after that gets HTTP 500.
  service.on("GET", kAccountPath, [&queries](const sampleservice::RecordedRequest&) {
    if (queries++ == 0) return sampleservice::Answer::json(R"({"ret":"1","ret_msg":"未开户"})");
    return sampleservice::Answer::json("{}", 500);
  });
  const auto out = checkAccount("SP1");
  ASSERT_EQ(received("POST", kOpenPath).size(), 1u);
  // At least the first query and one follow-up after the opening.
  EXPECT_GE(queries.load(), 2);
  ASSERT_TRUE(out.error);
  // A transport failure while following the account is reported as an HTTP failure, not as an
  // account still closed.
  EXPECT_EQ(out.error->code, kestrova::KTResultCodeHttpFailure);
  EXPECT_EQ(out.error->domain.find(kestrova::InsuranceSettings::serviceHotline()), std::string::npos)
      << out.error->domain;
}

// The account's first steps failing: a first query that fails opens nothing; an opening the
// insurer refuses ends the chain with its own message, and nothing follows it.
TEST_F(InsuranceOrderServiceTest, AFailedFirstAccountStepEndsTheChain) {
  // Case one: the first query itself fails with 500, which gives the HTTP-failure code and a fixed
  // retry text. Case two: the account is not opened and the opening is refused with ret 1, and the
  // insurer's code and ret_msg pass through unchanged.
  const struct {
    std::string query;
    int queryStatus;
    std::string open;  // the opening's answer; empty: none is asked for
    long code;
    std::string message;
  } cases[] = {
      {"{}", 500, "", kestrova::KTResultCodeHttpFailure, "获取开户结果失败，请稍后再试"},
      {R"({"ret":"1","ret_msg":"未开户"})", 200, R"({"ret":"1","ret_msg":"保险公司开户失败，请核对证件信息"})", 1,
       "保险公司开户失败，请核对证件信息"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    // Clears the recorded requests so the counts below cover this case alone.
    service.clearRequests();
    service.on("GET", kAccountPath, sampleservice::Answer::json(c.query, c.queryStatus));
    if (!c.open.empty()) service.on("POST", kOpenPath, sampleservice::Answer::json(c.open));
    const auto out = checkAccount("SP1");
    ASSERT_TRUE(out.error);
    EXPECT_EQ(out.error->code, c.code);
    EXPECT_EQ(out.error->domain, c.message);
    EXPECT_EQ(received("POST", kOpenPath).size(), c.open.empty() ? 0u : 1u);
    EXPECT_EQ(received("GET", kAccountPath).size(), 1u);  // no following of an account not opened
  }
}

TEST_F(InsuranceOrderServiceTest, APayLoopAfterAShortAccountLoopKeepsItsOwnThirtySeconds) {
  // Not opened at 0 s, opened, closed on the immediate poll, open at 5 s. The account step
  // therefore ends at 5 s, and the pay window must be measured from there.
  Script query{{1, 1, 0}};
  // Every pay answers 41017, so the resend window runs out.
  Script pay{{41017}};
  script("GET", kAccountPath, query);
  script("POST", kPayPath, pay);
  EXPECT_FALSE(checkAccount("SP1").error);
  EXPECT_EQ(query.at, (std::vector<double>{0, 0, 5}));
  const auto out = buy(order("2001"));
  ASSERT_TRUE(out.error);
  // When the window closes, the pay code comes back negated, with the script's message for it. The
  // request handed back is the buy request.
  EXPECT_EQ(out.error->code, -41017);
  EXPECT_EQ(out.error->domain, "msg41017");
  EXPECT_TRUE(std::dynamic_pointer_cast<kestrova::KTInsuranceBuyRequest>(out.request));
  // The first pay at 5 s, then the resend window from 5 s to 35 s.
  EXPECT_EQ(pay.at, (std::vector<double>{5, 5, 10, 15, 20, 25, 30}));
  // A failed payment leads to no state check.
  EXPECT_TRUE(received("GET", kStatePath).empty());
}

TEST_F(InsuranceOrderServiceTest, AStateCheckStillOpenAfterNinetySecondsGivesThePlainCode) {
  // The pay succeeds and adds an order id to its answer. Every state check answers 60035, so the
  // 90 s window runs out.
  Script pay{{0}, R"("order_id":"O9")"};
  Script state{{60035}};
  script("POST", kPayPath, pay);
  script("GET", kStatePath, state);
  const auto out = buy(order("2001"));
  ASSERT_TRUE(out.error);
  // A state-check code is passed on positive, unlike the pay codes.
  EXPECT_EQ(out.error->code, 60035);
  auto check = std::dynamic_pointer_cast<KTinsuranceCheckRequest>(out.request);
  ASSERT_TRUE(check);
  // No filled order comes back when the state never settles.
  EXPECT_FALSE(check->resultOrder());
  ASSERT_EQ(state.at.size(), 18u);  // 0, 5, ... 85 s
  EXPECT_DOUBLE_EQ(state.at.back(), 85);
}

TEST_F(InsuranceOrderServiceTest, FirstPayFailuresCarryTheirCodesNegated) {
  struct Case {
    std::string answer;
    int status;
    long code;
  } cases[] = {
      {R"({"ret":"406"})", 406, -406},
      {R"({"ret":"52011","ret_msg":"busy"})", 200, -800000},
      {R"({"ret":"50000"})", 200, -50000},
      {R"({"ret":"1","ret_msg":"refused"})", 200, -1},
      {"{}", 500, -900001},
      {"not json", 200, -900002},
  };
  for (const auto& c : cases) {
    // Replaces the pay answer for each case. None of these codes is 41017, so each case is a
    // single pay with no resend.
    service.on("POST", kPayPath, sampleservice::Answer::json(c.answer, c.status));
    const auto out = buy(order("2001"));
    ASSERT_TRUE(out.error) << c.answer;
    EXPECT_EQ(out.error->code, c.code) << c.answer;
    // No request is handed back when the first pay fails. Compare the 41017 case, which returns
    // the buy request.
    EXPECT_FALSE(out.request) << c.answer;
  }
  EXPECT_TRUE(received("GET", kStatePath).empty());
}

TEST_F(InsuranceOrderServiceTest, APreviewFailureCarriesThePlainCode) {
  // The preview path, the only one of these not listed among the constants above.
  service.on("GET", "/app/cashdesk/query_order_info",
             sampleservice::Answer::json(R"({"ret":"1","ret_msg":"无此产品"})"));
  bool called = false;
  TransationManager::sharedManager().getInsuranceOrder(
      "9", "1", [&](const std::optional<kit::Error>& e, std::shared_ptr<kestrova::InsuranceOrderModel> p) {
        called = true;
        // An ASSERT inside the lambda returns only from the lambda. called is already set, so
        // pumpUntil still ends.
        ASSERT_TRUE(e);
        EXPECT_EQ(e->code, 1);
        EXPECT_EQ(e->domain, "无此产品");
        EXPECT_FALSE(p);
      });
  ASSERT_TRUE(tester.pumpUntil([&] { return called; }));
}

}  // namespace
