// The trade manager's fund orders against the sample service on the manual clock: the pay and
// sell requests as the service receives them, the order followed every 5 s while it is processing,
// each order in its own 30 s window, and the outcomes handed to the caller.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <mutex>

#include "support/Answers.h"
#include "app/account/SessionTestSupport.h"
#include "cards/SafePay.h"
#include "kit/dispatch/RunLoop.h"
#include "kit/foundation/Localized.h"
#include "kit/net/TextEncoding.h"
#include "support/PaySecretService.h"
#include "support/PercentDecoding.h"
#include "trading/TransationManager.h"

namespace {

using kestrova::BankInfoItem;
using kestrova::KestrovaTransactionStateRequest;
using kestrova::TransationManager;
using sampleservice::Answer;

constexpr const char* kPayPath = "/_u/app/cashdesk/pay";
constexpr const char* kSellPath = "/_u/app/withdraw/hx";
constexpr const char* kStatePath = "/app/0/query_trans_state/0";
constexpr const char* kTimePath = "/app/0/withdraw/0/get_redeem_arrival_time/0";

using paysecret::decryptText;
using paysecret::serviceKey;

// The fields of a GB form, decoded.
std::map<std::string, std::string> formFields(const std::string& body) {
  // The loop runs while start is at most the body's size, so it also visits a final empty piece
  // after a trailing '&'. Pieces without '=' are dropped, and a repeated name keeps its last
  // value. Each value is percent-decoded and then read as GB18030, keeping the raw bytes when that
  // decoding fails. For example, "a=1&b&a=2" gives just a:"2", and an empty body gives an empty
  // map.
  std::map<std::string, std::string> fields;
  size_t start = 0;
  while (start <= body.size()) {
    size_t end = body.find('&', start);
    if (end == std::string::npos) end = body.size();
    const std::string pair = body.substr(start, end - start);
    if (const size_t eq = pair.find('='); eq != std::string::npos) {
      const std::string raw = testsupport::percentDecode(pair.substr(eq + 1));
      fields[pair.substr(0, eq)] = kit::decodeText(raw, kit::TextEncoding::kGB18030).value_or(raw);
    }
    start = end + 1;
  }
  return fields;
}

// The account number is the value the body test expects to find only encrypted, and the Chinese
// province and city names are compared again after the GB form is decoded.
BankInfoItem card() {
  BankInfoItem item;
  item.bankCode = "4004";
  item.bankName = "招商银行";
  item.accountNumber = "6225880000001234";
  item.bankProvinceCode = "北京";
  item.bankCityCode = "北京市";
  return item;
}

class FundOrderTest : public sessiontest::SessionTest {
 protected:
  void SetUp() override {
    sessiontest::SessionTest::SetUp();
    holdSession();
    // SetUp stops here unless the sample service key can be loaded, since the body test unwraps
    // every key and password with it.
    ASSERT_TRUE(serviceKey().ok());
    // Each pay or sell is accepted with the next order id of the list; each order answers its
    // script of state codes, the last one repeating.
    auto pay = [this](const sampleservice::RecordedRequest&) {
      // A set payAnswer_ overrides every pay and sell. Otherwise orders_ counts every accepted pay
      // and sell in the fixture, so the nth one is "order<n>", which is how the tests know the ids
      // to script.
      std::lock_guard lock(mutex_);
      if (payAnswer_) return Answer::json(*payAnswer_);
      const std::string id = "order" + std::to_string(++orders_);
      return Answer::json(R"({"ret":"0","ret_msg":"","ret_info":{"order_id":")" + id + R"("}})");
    };
    service.on("POST", kPayPath, pay);
    service.on("POST", kSellPath, pay);
    // The state of an order comes from its script, and a missing or empty script answers 0. The
    // front code is dropped only while more than one remains. For example, {60035, 0} answers
    // 60035 and then 0 on every later ask. Each ask is logged in seconds since start_.
    service.on("GET", kStatePath, [this](const sampleservice::RecordedRequest& r) {
      std::lock_guard lock(mutex_);
      const std::string id = testsupport::queryValue(r.query, "order_id");
      auto& codes = scripts_[id];
      const int code = codes.empty() ? 0 : codes.front();
      if (codes.size() > 1) codes.erase(codes.begin());
      asked_[id].push_back(seconds());
      // The failure message is filled in only for nonzero codes. The dates are fixed, so a success
      // can be checked through confirmTime().
      return Answer::json(R"({"ret":")" + std::to_string(code) + R"(","ret_msg":")" +
                          (code == 0 ? "" : "订单处理失败") +
                          R"(","confirm_time":"2015-03-06","display_income_time":"2015-03-07","pay_time":"2015-03-05 14:27"})");
    });
  }

  // This is filled by the block from into(). done tells whether the manager has called back at
  // all, separately from whether it failed.
  struct Outcome {
    bool done = false;
    std::optional<kit::Error> error;
    std::shared_ptr<KestrovaTransactionStateRequest> request;
  };
  // The block holds the Outcome by reference, so the Outcome must live until the callback has run.
  // Each test keeps it on its stack and waits for done.
  TransationManager::OrderStateBlock into(Outcome& outcome) {
    return [&outcome](const std::optional<kit::Error>& error, std::shared_ptr<KestrovaTransactionStateRequest> r) {
      outcome.done = true;
      outcome.error = error;
      outcome.request = std::move(r);
    };
  }
  void script(const std::string& id, std::vector<int> codes) {
    std::lock_guard lock(mutex_);
    // This replaces any earlier script for the id rather than appending to it.
    scripts_[id] = std::move(codes);
  }
  std::vector<double> asked(const std::string& id) {
    std::lock_guard lock(mutex_);
    // operator[] inserts an empty list for an id that was never asked, so the result is an empty
    // vector rather than an error.
    return asked_[id];
  }
  size_t askedCount() {
    std::lock_guard lock(mutex_);
    size_t n = 0;
    // This sums the asks logged for all orders.
    for (const auto& [id, times] : asked_) n += times.size();
    return n;
  }
  // Runs the clock in 5 s steps, waiting at each step for the exchanges under way.
  void follow(const std::vector<Outcome*>& outcomes, double limit = 80) {
    auto allDone = [&] {
      for (auto* o : outcomes)
        if (!o->done) return false;
      return true;
    };
    // Each turn first lets the pending answers be handled, and moves the clock 5 s only if an
    // outcome is still open. With the default limit of 80 that is at most 16 steps, and the loop
    // ends early once every outcome is done.
    for (double t = 0; t < limit && !allDone(); t += 5) {
      settleAnswers();
      if (!allDone()) tester.pump(5);
    }
  }
  // The answers of requests the service has received reach the main queue and are handled there,
  // before the clock moves on.
  void settleAnswers() { EXPECT_TRUE(testsupport::answersHandled(tester)); }
  // Seconds are measured on kit::clock(), the clock that tester.pump moves, so the logged times
  // are exact multiples of 5.
  double seconds() const { return std::chrono::duration<double>(kit::clock().now() - start_).count(); }

  // This guards orders_, payAnswer_, scripts_ and asked_, which both the service handlers and the
  // test body touch. Every accessor takes the lock.
  std::mutex mutex_;
  int orders_ = 0;
  std::optional<std::string> payAnswer_;
  std::map<std::string, std::vector<int>> scripts_;
  std::map<std::string, std::vector<double>> asked_;
  // Tests reset start_ just before sending an order, so that order's first ask reads as 0.
  kit::Clock::TimePoint start_ = kit::clock().now();
  // While the fixture lives, this sets SafePay's modulus variable to the service key's modulus.
  // That is what lets the body test unwrap each sent key with serviceKey().
  testsupport::ScopedEnvironment modulus_{kestrova::SafePay::kModulusVariable, serviceKey().modulusHex()};
};

TEST_F(FundOrderTest, AnOrderIsAskedEveryFiveSecondsWhileProcessingThenReported) {
  struct Case {
    std::vector<int> codes;
    std::vector<double> times;
    std::optional<long> error;
  };
  const std::vector<Case> cases = {
      {{0}, {0}, std::nullopt},
      {{60035, 0}, {0, 5}, std::nullopt},
      {{60035, 60035, 60035, 0}, {0, 5, 10, 15}, std::nullopt},
      // A failure stops at once, with its code (the service's 52011 reads as a server alert).
      {{60035, 52011}, {0, 5}, 800000},
      {{1}, {0}, 1},
      // Still processing when the window closes: asked until 25 s, then reported as processing.
      {{60035}, {0, 5, 10, 15, 20, 25}, 60035},
  };
  // Each case sends exactly one buy, so the nth case's order is "order<n>", matching the counter
  // in the pay handler.
  int n = 0;
  // Trace of {60035, 60035, 60035, 0}: asks at 0, 5 and 10 get "processing" and the ask at 15 gets
  // 0, so the outcome is a success asked at {0, 5, 10, 15}.
  for (const auto& c : cases) {
    const std::string id = "order" + std::to_string(++n);
    script(id, c.codes);
    Outcome outcome;
    // The clock is not rewound between cases, so only this reset makes each case's times start at
    // 0.
    start_ = kit::clock().now();
    TransationManager::sharedManager().buyItemId("1001", 10000, card(), "135790", into(outcome));
    follow({&outcome});
    ASSERT_TRUE(outcome.done) << id;
    EXPECT_EQ(asked(id), c.times) << id;
    ASSERT_TRUE(outcome.request) << id;
    EXPECT_EQ(outcome.request->orderID, id);
    EXPECT_EQ(outcome.request->serviceType, 1);
    if (c.error) {
      ASSERT_TRUE(outcome.error) << id;
      EXPECT_EQ(outcome.error->code, *c.error) << id;
    } else {
      EXPECT_FALSE(outcome.error) << id;
      EXPECT_EQ(outcome.request->confirmTime(), "2015-03-06");
    }
  }
  // Each case sent exactly one pay and no case retried one.
  EXPECT_EQ(received("POST", kPayPath).size(), cases.size());
}

TEST_F(FundOrderTest, ASecondOrderInsideTheFirstWindowKeepsItsOwnThirtySeconds) {
  script("order1", {60035});
  script("order2", {60035});
  start_ = kit::clock().now();
  Outcome first;
  Outcome second;
  // order1 is scripted to stay processing forever, so only its window can end it.
  TransationManager::sharedManager().buyItemId("1001", 10000, card(), "135790", into(first));
  ASSERT_TRUE(tester.pumpUntil([&] { return asked("order1").size() == 1; }));
  settleAnswers();
  // The asks so far are counted before the pause ends: the next one goes out only then.
  for (int t = 0; t < 20; t += 5) {
    const size_t seen = asked("order1").size();
    tester.pump(5);
    ASSERT_TRUE(tester.pumpUntil([&] { return asked("order1").size() > seen; }));
    settleAnswers();
  }
  // At 20 s a sale of another product is accepted.
  TransationManager::sharedManager().sellItemId("1002", 5000, card(), "135790", "4004", 2, into(second));
  ASSERT_TRUE(tester.pumpUntil([&] { return asked("order2").size() == 1; }));
  settleAnswers();
  follow({&first, &second});
  ASSERT_TRUE(first.done && second.done);
  EXPECT_EQ(asked("order1"), (std::vector<double>{0, 5, 10, 15, 20, 25}));
  // The first window's end at 30 s does not end the second, which is asked until 45 s.
  EXPECT_EQ(asked("order2"), (std::vector<double>{20, 25, 30, 35, 40, 45}));
  // Service type 2 came from the sell call, and the error is still 60035 because the window closed
  // while it was processing.
  EXPECT_EQ(second.error->code, 60035);
  EXPECT_EQ(second.request->serviceType, 2);
}

TEST_F(FundOrderTest, ARefusedPayIsReportedNegatedAndNoStateIsAsked) {
  struct Case {
    std::optional<std::string> answer;  // none: no network
    long code;
    std::string domain;
  };
  const std::vector<Case> cases = {
      {R"({"ret":"1","ret_msg":"银行卡余额不足"})", -1, "银行卡余额不足"},
      {std::nullopt, -900000, kit::localizedString("no_network_string")},
  };
  for (const auto& c : cases) {
    {
      std::lock_guard lock(mutex_);
      payAnswer_ = c.answer;
    }
    // Flags of 0 make the manager see no network, so the case with no answer never reaches the
    // service.
    if (!c.answer) kit::Reachability::forceFlags(std::optional<uint32_t>(0));
    Outcome outcome;
    TransationManager::sharedManager().buyItemId("1001", 10000, card(), "135790", into(outcome));
    ASSERT_TRUE(tester.pumpUntil([&] { return outcome.done; }));
    // Reachability is put back before the next case, or later buys would also fail as having no
    // network.
    kit::Reachability::forceFlags(std::optional<uint32_t>(kit::Reachability::kReachable));
    ASSERT_TRUE(outcome.error);
    // The service's ret 1 comes back as -1, and its ret_msg becomes the error domain.
    EXPECT_EQ(outcome.error->code, c.code);
    EXPECT_FALSE(outcome.request);
    if (c.answer) {
      EXPECT_EQ(outcome.error->domain, c.domain);
    }
  }
  // No case got an order id, so no state was ever asked.
  EXPECT_TRUE(received("GET", kStatePath).empty());
}

// A pay or sell the service answers just as the session ends: the answer was read on the worker
// while the session was still current, and its turn on the main thread comes after the logout.
// Nothing of it is accepted for the user who left, and the order is not followed.
TEST_F(FundOrderTest, AnOrderAnsweredAsTheSessionEndsIsNeitherAcceptedNorFollowed) {
  struct Case {
    const char* name;
    const char* path;
    std::function<void(TransationManager::OrderStateBlock, TransationManager::OrderAcceptedBlock)> send;
  };
  const Case cases[] = {
      {"pay", kPayPath,
       [](auto block, auto accepted) {
         TransationManager::sharedManager().buyItemId("1001", 10000, card(), "135790", block, accepted);
       }},
      {"sell", kSellPath,
       [](auto block, auto accepted) {
         TransationManager::sharedManager().sellItemId("1002", 5000, card(), "135790", "4004", 2, block,
                                                       accepted);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The session is held again on every turn, because the previous turn logged out.
    holdSession();
    ASSERT_TRUE(manager.hasLogin());
    // The service keeps back its answer to this path, so that the logout can be placed between
    // reading the answer and handling it.
    service.stall("POST", c.path);
    Outcome outcome;
    int accepted = 0;
    // The accepted block counts calls, and it must stay at 0 even though the service did accept
    // the order.
    c.send(into(outcome), [&accepted] { ++accepted; });
    ASSERT_NO_FATAL_FAILURE(logOutOnceTheHeldAnswerWaitsForTheMainThread());
    ASSERT_TRUE(tester.pumpUntil([&] { return outcome.done; }));
    settleAnswers();
    EXPECT_EQ(accepted, 0) << "accepted for the user who left";
    ASSERT_TRUE(outcome.error);
    // The session-ended code is reported negated, like other refusals.
    EXPECT_EQ(outcome.error->code, -kestrova::KTResultCodeSessionEnded);
    EXPECT_FALSE(outcome.request) << "the order was followed";
    // Exactly one request was sent and none was retried after the logout.
    EXPECT_EQ(received("POST", c.path).size(), 1u);
  }
  EXPECT_TRUE(received("GET", kStatePath).empty());
}

TEST_F(FundOrderTest, APayAnswerWithoutAnOrderIsProcessingNeverASuccess) {
  // These cases are an answer with no ret_info, one with a null ret_info, and one with an empty
  // order_id.
  for (const char* answer : {R"({"ret":"0","ret_msg":""})", R"({"ret":"0","ret_msg":"","ret_info":null})",
                             R"({"ret":"0","ret_msg":"","ret_info":{"order_id":""}})"}) {
    {
      std::lock_guard lock(mutex_);
      payAnswer_ = answer;
    }
    Outcome outcome;
    TransationManager::sharedManager().buyItemId("1001", 10000, card(), "135790", into(outcome));
    ASSERT_TRUE(tester.pumpUntil([&] { return outcome.done; })) << answer;
    ASSERT_TRUE(outcome.error) << answer;
    // With no order id to follow, the result is 60035 "processing" with a request whose result
    // code is 0, and no state is asked.
    EXPECT_EQ(outcome.error->code, 60035) << answer;
    ASSERT_TRUE(outcome.request);
    EXPECT_EQ(outcome.request->resultCode(), 0);
  }
  EXPECT_TRUE(received("GET", kStatePath).empty());
}

TEST_F(FundOrderTest, ThePayAndSellBodiesCarryWholeFenAndSecretsOnlyTheServiceOpens) {
  Outcome bought;
  Outcome sold;
  // 10050 fen, which is 100.50 yuan, must travel as the whole-fen text "10050".
  TransationManager::sharedManager().buyItemId("1001", 10050, card(), "135790", into(bought));
  ASSERT_TRUE(tester.pumpUntil([&] { return bought.done; }));
  // This password mixes ASCII with Chinese, to check that the decrypted text keeps every
  // character.
  TransationManager::sharedManager().sellItemId("1001", 98000, card(), "pass中文1", "1002", 1, into(sold));
  ASSERT_TRUE(tester.pumpUntil([&] { return sold.done; }));

  auto pays = received("POST", kPayPath);
  auto sells = received("POST", kSellPath);
  ASSERT_EQ(pays.size(), 1u);
  ASSERT_EQ(sells.size(), 1u);
  auto pay = formFields(pays[0].body);
  auto sell = formFields(sells[0].body);
  EXPECT_EQ(pay["item_id"], "1001");
  EXPECT_EQ(pay["amount"], "10050");
  EXPECT_EQ(pay["bank_code"], "4004");
  EXPECT_EQ(sell["amount"], "98000");
  EXPECT_EQ(sell["from_bank_code"], "1002");
  EXPECT_EQ(sell["bank_area_name"], "北京");  // GB form, decoded
  EXPECT_EQ(sell["bank_city_name"], "北京市");
  EXPECT_EQ(sell["service_type"], "1");
  for (auto* fields : {&pay, &sell}) {
    // Each form carries its own wrapped key, and only the service key can unwrap it to decrypt
    // that form's account number and password.
    auto key = serviceKey().unwrap((*fields)["key"]);
    ASSERT_TRUE(key);
    EXPECT_EQ(decryptText((*fields)["account_no"], *key), "6225880000001234");
    EXPECT_EQ(fields->count("pay_pwd"), 1u);
    // Nothing secret travels in clear.
    EXPECT_EQ(pays[0].body.find("6225880000001234"), std::string::npos);
  }
  auto payKey = serviceKey().unwrap(pay["key"]);
  auto sellKey = serviceKey().unwrap(sell["key"]);
  EXPECT_EQ(decryptText(pay["pay_pwd"], *payKey), "135790");
  EXPECT_EQ(decryptText(sell["pay_pwd"], *sellKey), "pass中文1");
  EXPECT_EQ(sells[0].body.find("135790"), std::string::npos);
  // The state after a sell is asked with service type 2.
  auto states = received("GET", kStatePath);
  ASSERT_EQ(states.size(), 2u);
  EXPECT_EQ(testsupport::queryValue(states[0].query, "service_type"), "1");
  EXPECT_EQ(testsupport::queryValue(states[1].query, "service_type"), "2");
}

TEST_F(FundOrderTest, SellTimesFallBackToTheLocalizedDefaultsAndNeverFail) {
  struct Case {
    std::string quickAnswer, normalAnswer;
    std::string quick, normal;
  };
  const std::vector<Case> cases = {
      {R"({"ret":"0","confirm_time":"今天24:00前"})", R"({"ret":"0","confirm_time":"明天24:00前"})", "今天24:00前",
       "明天24:00前"},
      {R"({"ret":"0","confirm_time":""})", R"({"ret":"1","ret_msg":"x"})",
       kit::localizedString("sell_sencond_current_string"), kit::localizedString("sell_sencond_next_day_string")},
  };
  for (const auto& c : cases) {
    // The handler is registered again for each case and copies the case. service_type 1 gets the
    // quick answer and anything else gets the normal one.
    service.on("GET", kTimePath, [c](const sampleservice::RecordedRequest& r) {
      return Answer::json(testsupport::queryValue(r.query, "service_type") == "1" ? c.quickAnswer : c.normalAnswer);
    });
    bool done = false;
    std::shared_ptr<kestrova::SellTime> time;
    std::optional<kit::Error> error;
    // In the second case the empty confirm_time and the ret 1 answer both fall back to localized
    // defaults, and the callback still reports no error.
    TransationManager::sharedManager().getTransationTimeWithItemId(
        "1001", [&](const std::optional<kit::Error>& e, std::shared_ptr<kestrova::SellTime> t) {
          done = true;
          error = e;
          time = t;
        });
    ASSERT_TRUE(tester.pumpUntil([&] { return done; }));
    EXPECT_FALSE(error);
    ASSERT_TRUE(time);
    EXPECT_EQ(time->quickTime, c.quick);
    EXPECT_EQ(time->normalTime, c.normal);
  }
}

}  // namespace

namespace {

// This reuses the order fixture only for its session, service and key setup.
class FundTipsTest : public FundOrderTest {};

TEST_F(FundTipsTest, TipsComeFromTheProductsFileAndAMissingFileIsAnError) {
  struct Case {
    Answer answer;
    bool tips;
    std::optional<long> code;
  };
  // Both tip entries have bank code 4004, and the test expects "b", the later one. Text that is
  // not JSON gives no tips and no error, while a 404 gives error 900001.
  const std::vector<Case> cases = {
      {Answer::json(R"({"buy_tips":"15:00前买入","buy_tips_list":[{"bank_code":"4004","tip":"a"},{"bank_code":"4004","tip":"b"}]})"),
       true, std::nullopt},
      {Answer::json("not json"), false, std::nullopt},
      {Answer::json("{}", 404), false, 900001},
  };
  for (const auto& c : cases) {
    // The tips file is fetched at a path built from the item id "1001".
    service.on("GET", "/content/resource/mobile/tips_1001.cfg", c.answer);
    bool done = false;
    std::optional<kit::Error> error;
    std::shared_ptr<kestrova::TipsItem> tips;
    TransationManager::sharedManager().getTransationTipsWithItemId(
        "1001", [&](const std::optional<kit::Error>& e, std::shared_ptr<kestrova::TipsItem> t) {
          done = true;
          error = e;
          tips = t;
        });
    ASSERT_TRUE(tester.pumpUntil([&] { return done; }));
    EXPECT_EQ(tips != nullptr, c.tips);
    // The optional error is turned into an optional code so that "no error" and a code can be
    // compared in one check.
    EXPECT_EQ(error ? std::optional<long>(error->code) : std::nullopt, c.code);
    if (tips) {
      EXPECT_EQ(tips->buyTips, "15:00前买入");
      EXPECT_EQ(tips->buyTipsDic->at("4004")["tip"], "b");
    }
  }
}

}  // namespace
