/*
 * Tests the asynchronous CardQueries calls against the fake service in a held session. Each call
 * gets a completion from recordInto, which stores the error and result into an Outcome and checks
 * that it runs on the main thread. The tests then pump until the completion has run. They cover
 * the user's card list with its contact address and limits, a server failure, a missing network,
 * and three queries run together.
 */
#include <gtest/gtest.h>

#include "app/account/SessionTestSupport.h"
#include "api/AnswerReading.h"
#include "cards/CardQueries.h"

using namespace kestrova;
using sampleservice::Answer;

namespace {

class CardQueriesTest : public sessiontest::SessionTest {
 protected:
  void SetUp() override {
    SessionTest::SetUp();
    holdSession();  // the cards are the account's own
  }
  // called tells "not yet run" apart from "ran with an empty result"; result starts
  // value-initialized.
  template <class Result>
  struct Outcome {
    bool called = false;
    std::optional<kit::Error> error;
    Result result{};
  };
  template <class Result>
  KTCompletionBlock<Result> recordInto(Outcome<Result>& outcome) {
    // The completion captures the Outcome by reference, so the Outcome must outlive the call. Each
    // test keeps it on the stack and pumps until called before returning.
    return [&outcome](const std::optional<kit::Error>& error, Result result) {
      EXPECT_TRUE(kit::isMainThread());
      outcome.called = true;
      outcome.error = error;
      outcome.result = std::move(result);
    };
  }
};

TEST_F(CardQueriesTest, TheUserCardListBringsTheContactAddressAndTheLimits) {
  Outcome<std::optional<BankInfoList>> outcome;
  CardQueries::getKTCardListBlock(recordInto(outcome));
  ASSERT_TRUE(tester.pumpUntil([&] { return outcome.called; }));
  ASSERT_FALSE(outcome.error);
  ASSERT_TRUE(outcome.result);
  ASSERT_EQ(outcome.result->size(), 1u);
  const auto& card = *outcome.result->front();
  EXPECT_EQ(card.accountNumberDisplay, "**** **** **** 1234");
  EXPECT_EQ(card.maxAmount, 5000000);
  EXPECT_EQ(card.maxAmountDay, 10000000);
  // Besides the cards, the list call stores the contact address in the manager.
  ASSERT_TRUE(manager.contactAddress());
  EXPECT_EQ(manager.contactAddress()->province, "北京");

  // A failure keeps the address on file and hands over the plain code with the server's message.
  service.on("GET", "/app/bank/get_user_bank_card_list/",
             Answer::json(R"({"ret":"1","ret_msg":"card list busy"})"));
  // On failure the error code is the numeric ret (1) and the domain carries ret_msg. No list is
  // handed over, and the city stored by the first call is still there.
  Outcome<std::optional<BankInfoList>> failed;
  CardQueries::getKTCardListBlock(recordInto(failed));
  ASSERT_TRUE(tester.pumpUntil([&] { return failed.called; }));
  ASSERT_TRUE(failed.error);
  EXPECT_EQ(failed.error->code, 1);
  EXPECT_EQ(failed.error->domain, "card list busy");
  EXPECT_FALSE(failed.result);
  ASSERT_TRUE(manager.contactAddress());
  EXPECT_EQ(manager.contactAddress()->city, "北京市");
}

TEST_F(CardQueriesTest, NoNetworkKeepsTheAddressAndReportsTheCode) {
  manager.setContactAddress(nullptr);
  // Forcing the reachability flags to 0 makes the call fail with code 900000. The address cleared
  // just before stays null, so a failure does not store one.
  kit::Reachability::forceFlags(std::optional<uint32_t>(0));
  Outcome<std::optional<BankInfoList>> outcome;
  CardQueries::getKTCardListBlock(recordInto(outcome));
  ASSERT_TRUE(tester.pumpUntil([&] { return outcome.called; }));
  ASSERT_TRUE(outcome.error);
  EXPECT_EQ(outcome.error->code, 900000);
  EXPECT_FALSE(manager.contactAddress());
}

TEST_F(CardQueriesTest, ProductCardsBankListAndChannel) {
  Outcome<std::optional<ItemBankLists>> product;
  CardQueries::getItemCardListWithItemId("1001", recordInto(product));
  Outcome<std::optional<BankInfoList>> banks;
  CardQueries::getBankCardListBlock(recordInto(banks));
  Outcome<std::shared_ptr<CardChannelModel>> channel;
  CardQueries::getCardChannelWithCardNum("6225880000001234", "4004", "sp9", recordInto(channel));
  // All three queries are started before any pumping, so their answers may arrive in any order.
  ASSERT_TRUE(tester.pumpUntil([&] { return product.called && banks.called && channel.called; }));

  ASSERT_TRUE(product.result && product.result->size() == 1u);
  const auto& list = *product.result->front();
  // The product's list carries kNoUpperLimit as its maximum, while its one card still has a
  // minimum of 100.
  EXPECT_EQ(list.maxAmount, kNoUpperLimit);
  ASSERT_TRUE(list.bankInfoList && list.bankInfoList->size() == 1u);
  EXPECT_EQ(list.bankInfoList->front()->minAmount, 100);
  ASSERT_TRUE(banks.result && banks.result->size() == 1u);
  EXPECT_EQ(banks.result->front()->bankCode, "4004");
  ASSERT_TRUE(channel.result);
  EXPECT_TRUE(channel.result->channelAvailable);

  auto sent = received("GET", "/app/0/bank/0/get_bank_card_list_by_item_id/0");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_NE(sent[0].query.find("item_id=1001"), std::string::npos);
  auto channelSent = received("GET", "/channel/query_available_channels");
  ASSERT_EQ(channelSent.size(), 1u);
  // The fourth argument, "sp9", must not appear in the channel query string.
  EXPECT_EQ(channelSent[0].query.find("sp9"), std::string::npos);
}

}  // namespace
