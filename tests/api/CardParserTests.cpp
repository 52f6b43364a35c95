/*
 * Checks that the card requests turn JSON answers, fed in through the fixture's answer helper,
 * into items. It covers how fields map, how numbers sent as strings (and strings sent as numbers)
 * are read, what null, missing or malformed parts yield, and how amount limits are derived. Each
 * test feeds one request several answers in turn, and its accessors then reflect the latest
 * answer.
 */
#include <gtest/gtest.h>

#include "ParserTestSupport.h"
#include "api/AnswerReading.h"
#include "api/CardRequests.h"

using apitest::answer;
using apitest::ParserTest;
using namespace kestrova;

namespace {

// A numeric bank_code 4004 comes back as the string "4004", "mobile":true sets both mobile flags,
// "0" and "1" read as false and true, and a null account_no leaves canChangeAccountNum false.
TEST_F(ParserTest, BindCardInfo) {
  KestrovaBindCardInfoRequest request;
  answer(request, R"({"ret":"0","token":"tk","no_card_bind":"1","product_lists":[{"id":1}],
    "easypay_banks":[{"bank_code":4004,"bankname":"招商银行","mobile":true,"netbank":"0","easypay":"1",
                      "account_no":null,"freeze":"0"}],
    "cards":[{"account_no":"6222","bank_code":"4004","card_type":"2","certificate_type":1,"mobile":"138",
              "valid_date":"12/20","verify_code":"123","true_name":"张三","certificate_code":null}]})");
  auto info = request.bindCardInfoItem();
  ASSERT_TRUE(info);
  ASSERT_EQ(info->bankArray.size(), 1u);
  const auto& bank = *info->bankArray[0];
  EXPECT_EQ(bank.bankCode, "4004");
  EXPECT_EQ(bank.bankName, "招商银行");
  EXPECT_TRUE(bank.needCheckMobile);
  EXPECT_TRUE(bank.canChangeMobile);
  EXPECT_FALSE(bank.supportNetbank);
  EXPECT_TRUE(bank.supportEasypay);
  EXPECT_FALSE(bank.canChangeAccountNum);
  ASSERT_EQ(info->cardArray.size(), 1u);
  const auto& card = *info->cardArray[0];
  EXPECT_EQ(card.cardType, 2);
  EXPECT_EQ(card.identifyType, 1);
  EXPECT_EQ(card.date, "12/20");
  EXPECT_EQ(card.trueName, "张三");
  ASSERT_TRUE(info->productArray);
  EXPECT_TRUE(info->notBindCard);
  EXPECT_EQ(info->token, "tk");

  // A missing easypay_banks, an empty array or an object in its place all still give an item, only
  // with no banks.
  for (const char* banks :
       {R"({"ret":"0"})", R"({"ret":"0","easypay_banks":[]})", R"({"ret":"0","easypay_banks":{}})"}) {
    answer(request, banks);
    ASSERT_TRUE(request.bindCardInfoItem()) << banks;
    EXPECT_TRUE(request.bindCardInfoItem()->bankArray.empty()) << banks;
  }
  // A non-zero ret yields no item at all.
  answer(request, R"({"ret":"1"})", 1);
  EXPECT_FALSE(request.bindCardInfoItem());
}

// A product of a card is capped by the card's maximum and the product's single limit alone: the
// element's own "max_amount" is not one of its limits.
TEST_F(ParserTest, AProductOfACardIsCappedByTheCardAndTheSingleLimitOnly) {
  struct Case {
    const char* element;
    double maxAmount;
  };
  // Card A allows 500000, so a single limit of 300000 stands and 900000 is cut to 500000. A lone
  // 200 stands even beside a max_amount of 0, and no single limit at all gives 0.
  const Case cases[] = {
      {R"({"item_id":"P1","max_amount":"1000","bank_single_limit":"300000"})", 300000},
      {R"({"item_id":"P1","max_amount":"1000","bank_single_limit":"900000"})", 500000},
      {R"({"item_id":"P1","max_amount":"0","bank_single_limit":"200"})", 200},
      {R"({"item_id":"P1","max_amount":"1000"})", 0},
  };
  for (const auto& c : cases) {
    KestrovaBankListRequest request;
    answer(request, std::string(R"({"ret":"0","item_bank_list":[{"item_id":"P1","bank_info":[
      {"account_no":"A","max_amount":"500000","min_amount":"100","item_info":[)") + c.element + "]}]}]}");
    auto lists = request.itemBankList();
    ASSERT_TRUE(lists && lists->size() == 1 && (*lists)[0]->bankInfoList) << c.element;
    const auto& card = *(*(*lists)[0]->bankInfoList)[0];
    ASSERT_TRUE(card.supportItemArray && card.supportItemArray->size() == 1) << c.element;
    EXPECT_EQ((*card.supportItemArray)[0]->maxAmount, c.maxAmount) << c.element;
  }
}

TEST_F(ParserTest, CardsOfAProductKeepWithinTheProductsLimits) {
  // Only P2 has a known type, 3; products the lookup answers with nullopt get itemType 0.
  setProductTypeLookup([](const std::string& id) -> std::optional<uint32_t> {
    if (id == "P2") return 3u;
    return std::nullopt;
  });
  KestrovaBankListRequest request;
  answer(request, R"({"ret":"0","token":"tk","item_bank_list":[
    {"item_id":"P1","max_amount":"0","min_amount":0,"bank_card_all_success":"256","bank_info":[
      {"bank_code":1,"account_no":"A","max_amount":"500000","min_amount":"100","default":"1","item_info":[
        {"item_id":"P1","item_name":"一","max_amount":"0","min_amount":"0","bank_single_limit":"300000",
         "bank_day_limit":"0","bank_card_all_success":"1"},
        {"item_id":"P9","max_amount":"900000"}]}]},
    {"item_id":"P2","max_amount":"200000","min_amount":"1000","bank_card_all_success":"1","bank_info":[
      {"bank_code":"2","account_no":"B","max_amount":"500000","min_amount":"100"},
      "broken",
      {"account_no":"C"}]},
    {"item_id":"P3","bank_info":[]}
  ]})");
  auto lists = request.itemBankList();
  ASSERT_TRUE(lists);
  ASSERT_EQ(lists->size(), 3u);
  const auto& p1 = *(*lists)[0];
  // A product max_amount and min_amount of 0 read as no limit, not as a cap of zero.
  EXPECT_EQ(p1.maxAmount, kNoUpperLimit);
  EXPECT_EQ(p1.minAmount, kNoLowerLimit);
  // 256 has its lowest 8 bits all clear.
  EXPECT_FALSE(p1.isAllBind);  // only the lowest 8 bits count
  EXPECT_EQ(p1.itemType, 0u);
  ASSERT_TRUE(p1.bankInfoList);
  const auto& a = *(*p1.bankInfoList)[0];
  EXPECT_EQ(a.bankCode, "1");
  EXPECT_EQ(a.maxAmount, 500000);
  EXPECT_EQ(a.minAmount, 100);
  EXPECT_EQ(a.defaultStatus, 1);
  ASSERT_TRUE(a.supportItemArray);
  ASSERT_EQ(a.supportItemArray->size(), 2u);
  const auto& s1 = *(*a.supportItemArray)[0];
  // The 300000 single limit sits under card A's 500000, the element's min_amount of 0 gives way to
  // the card's 100, and a day limit of 0 means none.
  EXPECT_EQ(s1.maxAmount, 300000);
  EXPECT_EQ(s1.minAmount, 100);
  EXPECT_EQ(s1.dayAmount, kNoUpperLimit);
  EXPECT_TRUE(s1.supportCardAllBind);
  EXPECT_EQ(s1.itemName, "一");
  EXPECT_EQ((*a.supportItemArray)[1]->maxAmount, 0);  // no single limit: 0

  const auto& p2 = *(*lists)[1];
  EXPECT_EQ(p2.itemType, 3u);
  ASSERT_TRUE(p2.bankInfoList);
  ASSERT_EQ(p2.bankInfoList->size(), 1u);  // the parse of the cards ends at the broken element
  // Card B's own 500000 and 100 are narrowed to P2's 200000 and 1000: the tighter of each pair
  // wins.
  EXPECT_EQ((*p2.bankInfoList)[0]->maxAmount, 200000);
  EXPECT_EQ((*p2.bankInfoList)[0]->minAmount, 1000);
  // A card without item_info has no product list rather than an empty one, and an empty bank_info
  // likewise leaves P3 with none.
  EXPECT_FALSE((*p2.bankInfoList)[0]->supportItemArray);
  EXPECT_FALSE((*lists)[2]->bankInfoList);
  EXPECT_EQ(request.token(), "tk");
  // Clears the lookup so P2's type does not leak into later tests.
  setProductTypeLookup(nullptr);

  answer(request, R"({"ret":"0","bank_item_list":[{"account_no":"X","max_amount":"0","min_amount":"0"},
    {"account_no":"Y","max_amount":[1]},{"account_no":"Z"}]})");
  auto banks = request.bankList();
  ASSERT_TRUE(banks);
  // Only X comes back; Y carries an array where max_amount belongs.
  ASSERT_EQ(banks->size(), 1u);
  EXPECT_EQ((*banks)[0]->maxAmount, kNoUpperLimit);
  EXPECT_EQ((*banks)[0]->minAmount, kNoLowerLimit);
  // An answer without the lists gives empty lists, while one that is not an object gives none.
  answer(request, R"({"ret":"0"})");
  EXPECT_TRUE(request.bankList()->empty());
  EXPECT_TRUE(request.itemBankList()->empty());
  answer(request, R"([1])");
  EXPECT_FALSE(request.bankList());
}

TEST_F(ParserTest, UserCardListAndContactAddress) {
  KestrovaKTCardListRequest request;
  answer(request, R"({"ret":"0","token":null,"contact_province_name":"广东","contact_city_name":null,
    "contact_address":"科技园 1 号","bank_item_list":[
      {"bank_code":4004,"bank_name":"招商","bank_city":"深圳","bank_province":"广东","account_no":"6222",
       "display_account_no":"**** 6222","single_limit":"-5","day_limit":"0","is_default_pay":"2",
       "is_default_withdarw":"1","bind_status":"1","limit_describe":"单笔5万","mobile":"138","contract_no":null},
      {"account_no":"6333","single_limit":"50000","day_limit":100000,"is_default_pay":1}]})");
  auto cards = request.cardList();
  ASSERT_TRUE(cards);
  ASSERT_EQ(cards->size(), 2u);
  const auto& first = *(*cards)[0];
  EXPECT_EQ(first.bankCode, "4004");
  EXPECT_EQ(first.bankCityCode, "深圳");
  EXPECT_EQ(first.accountNumberDisplay, "**** 6222");
  // A negative single_limit of "-5" and a day_limit of "0" both read as no upper limit.
  EXPECT_EQ(first.maxAmount, kNoUpperLimit);
  EXPECT_EQ(first.maxAmountDay, kNoUpperLimit);
  EXPECT_EQ(first.minAmount, kNoLowerLimit);
  // An is_default_pay of "2" is not 1, so it reads false; is_default_withdarw is matched with that
  // spelling.
  EXPECT_FALSE(first.defaultPayStatus);
  EXPECT_TRUE(first.defaultWithdrawStatus);
  EXPECT_EQ(first.limitString, "单笔5万");
  // A null contract_no, like the null token, becomes an empty string.
  EXPECT_EQ(first.contractNum, "");
  ASSERT_TRUE(first.supportItemArray);
  ASSERT_EQ(first.supportItemArray->size(), 1u);
  // A card from this list gets one product entry, with id "-1" and no upper limit.
  EXPECT_EQ((*first.supportItemArray)[0]->itemId, "-1");
  EXPECT_EQ((*first.supportItemArray)[0]->maxAmount, kNoUpperLimit);
  const auto& second = *(*cards)[1];
  // Limits sent as a string or as a number read the same, and a plain 1 sets the default-pay flag.
  EXPECT_EQ(second.maxAmount, 50000);
  EXPECT_EQ(second.maxAmountDay, 100000);
  EXPECT_TRUE(second.defaultPayStatus);
  EXPECT_EQ(request.token(), "");

  auto address = request.address();
  ASSERT_TRUE(address);
  EXPECT_EQ(address->province, "广东");
  EXPECT_EQ(address->city, "");
  EXPECT_EQ(address->address, "科技园 1 号");

  // Cards compare and hash by account number, so a different bank code still counts as the same
  // card.
  BankInfoItem same;
  same.accountNumber = "6222";
  same.bankCode = "other";
  EXPECT_TRUE(first == same);
  EXPECT_EQ(first.hash(), same.hash());

  // An answer with no contact fields gives no address.
  answer(request, R"({"ret":"0"})", 900000);
  EXPECT_FALSE(request.address());
}

TEST_F(ParserTest, CardChannel) {
  KestrovaCardChannelRequest request;
  // A need_switch_channel of "1" turns channelAvailable off, while null or a missing key leaves it
  // on; a single limit of 0 means none.
  answer(request,
         R"({"need_switch_channel":"1","bank_single_limit":"0","bank_date_limit":"300000","mobile":null})");
  auto channel = request.cardChannel();
  ASSERT_TRUE(channel);
  EXPECT_FALSE(channel->channelAvailable);
  EXPECT_EQ(channel->maxAmount, kNoUpperLimit);
  EXPECT_EQ(channel->maxAmountDay, 300000);
  EXPECT_EQ(channel->mobile, "");
  answer(request, R"({"need_switch_channel":null})");
  EXPECT_TRUE(request.cardChannel()->channelAvailable);
  answer(request, R"({})");
  EXPECT_TRUE(request.cardChannel()->channelAvailable);
}

}  // namespace
