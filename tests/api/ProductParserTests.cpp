/*
 * Hands canned answers to the product, yield, detail, configuration-file and notice requests
 * through the ParserTest fixture, then checks what each parser builds from them. Each test calls
 * answer() to set the stored dictionary and result code, then reads the request's accessors.
 * Several tests answer the same request again to check empty, null or failing answers. The yield
 * test calls restart() so the cached table is read back from the defaults file. The notice test
 * sets the bundle version before parsing and reloads the bundle afterwards.
 */
#include <gtest/gtest.h>

#include "ParserTestSupport.h"
#include "api/AnswerReading.h"
#include "api/ProductRequests.h"
#include "kit/foundation/Bundle.h"

using apitest::answer;
using apitest::ParserTest;
using namespace kestrova;

namespace {

// Keeps the ids in list order, so one comparison checks both the order of the list and its
// duplicate entries.
std::vector<std::string> ids(const std::vector<std::shared_ptr<ProductItem>>& products) {
  std::vector<std::string> out;
  for (const auto& product : products) out.push_back(product->itemId);
  return out;
}

TEST_F(ParserTest, ProductListOrderYieldsAndTotal) {
  auto rate = std::make_shared<RateItem>();
  rate->itemRateSevenDays = 4.1;
  rate->itemRateTenThousands = 1.1;
  KestrovaProductListRequest request;
  // The yield table is keyed by item id and only has an entry for B. C has no entry, so its
  // seven-day rate must come from e_annualized_rate_of_return in its own record.
  request.rateDic = {{"B", rate}};
  // sql_found_rows arrives as the text "57.9" and is expected to read as 57, so the fraction is
  // cut off. Both A records are kept: the first is sold out and the second has item_type "-1".
  answer(request, R"({"ret":"0","sql_found_rows":"57.9","ret_info":[
    {"item_id":"A","sold_out_flag":"1","item_type":"1"},
    {"item_id":"B","item_name":"货币","summary":null,"item_type":1,"item_unit":"2","company_name":"公司",
     "fund_name":"基金","item_code":"000001","min_purchase_amount":"0.01","item_duration":"--"},
    {"item_id":"C","item_type":"3","e_annualized_rate_of_return":"4.8","item_sub_code":"2"},
    {"item_id":"A","sold_out_flag":"0","item_type":"-1"}
  ]})");
  EXPECT_EQ(request.totalCount(), 57);
  auto products = request.productListArray();
  ASSERT_TRUE(products);
  // Unsold items keep their input order (B, C, then the second A). The sold-out first A moves to
  // the end.
  EXPECT_EQ(ids(*products), (std::vector<std::string>{"B", "C", "A", "A"}));
  const auto& b = *(*products)[0];
  EXPECT_EQ(b.productName, "货币");
  // A null summary becomes empty text, not a missing description.
  EXPECT_EQ(b.productDescription, "");
  // B sends item_type as the JSON number 1 while the other records send text, so both forms must
  // read the same.
  EXPECT_EQ(b.productType, 1u);
  EXPECT_EQ(b.productUnit, 2u);
  EXPECT_EQ(b.fundCompany, "公司");
  EXPECT_EQ(b.fundNumber, "000001");
  // The minimum amount is parsed from the text "0.01" into a double.
  EXPECT_EQ(b.productMinAmount, 0.01);
  EXPECT_EQ(b.productDuration, "--");
  // Both B rates come from the rateDic entry, because B's own record carries no yield.
  EXPECT_EQ(b.rateSevenProfit, 4.1);
  EXPECT_EQ(b.rateTenProfit, 1.1);
  const auto& c = *(*products)[1];
  EXPECT_EQ(c.rateSevenProfit, 4.8);
  // C has no table entry and no ten-thousand field in its record, so that rate stays 0.
  EXPECT_EQ(c.rateTenProfit, 0);
  // item_sub_code "2" fills insuranceType, and item_type "3" makes C count as bank or insurance.
  EXPECT_EQ(c.insuranceType, 2u);
  EXPECT_TRUE(c.isBankOrInsurance());
  const auto& unsoldA = *(*products)[2];
  // item_type "-1" stored in the unsigned field becomes 0xffffffff (-1 converted to 32 bits), and
  // that value also counts as bank or insurance.
  EXPECT_EQ(unsoldA.productType, 0xffffffffu);
  EXPECT_TRUE(unsoldA.isBankOrInsurance());
  EXPECT_EQ(unsoldA.rateSevenProfit, 0);  // not in the yield table

  auto byId = request.productListDic();
  ASSERT_TRUE(byId);
  // The list had four records but only three ids, so the dictionary holds one entry per id.
  ASSERT_EQ(byId->size(), 3u);
  EXPECT_EQ(byId->at("A")->productSold, 1u);  // the sold-out one wins

  // An empty ret_info makes both list accessors return nullopt, while the total is still read from
  // the JSON number 12.
  answer(request, R"({"ret":"0","ret_info":[],"sql_found_rows":12})");
  EXPECT_FALSE(request.productListArray());
  EXPECT_FALSE(request.productListDic());
  EXPECT_EQ(request.totalCount(), 12);
  // With the nonzero result code 900001 the total reads 0, even though the answer carries "9".
  answer(request, R"({"ret":"0","sql_found_rows":"9"})", 900001);
  EXPECT_EQ(request.totalCount(), 0);
}

// Each case gives the raw JSON for field v, the reading expected from the yield table and the
// reading expected from the history, both at accuracy 0.0001. The table marks unusable values with
// kNoValueMark, and the history uses 0.0.
TEST_F(ParserTest, YieldTableAndHistoryReadRatesAgainstTheirAccuracy) {
  struct Case {
    const char* text;
    double table;
    double history;
  };
  // Only quoted numbers are read. The bare number 0.5, null, "--", "" and "-1" are rejected.
  // "0.00005" falls below the accuracy and is rejected, while "0.0001" equals it and is kept.
  const std::vector<Case> cases = {
      {R"("0.00005")", kNoValueMark, 0.0}, {R"("0.5")", 0.5, 0.5},          {R"("--")", kNoValueMark, 0.0},
      {R"("")", kNoValueMark, 0.0},        {"0.5", kNoValueMark, 0.0},      {"null", kNoValueMark, 0.0},
      {R"("-1")", kNoValueMark, 0.0},      {R"("0.0001")", 0.0001, 0.0001},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto value = apitest::json(std::string(R"({"v":)") + c.text + "}");
    // A JSON null is passed as nullopt, so the readers see a missing value rather than a null
    // Value.
    const auto read = value.find("v")->is_null() ? std::nullopt : std::optional<kit::Value>(value["v"]);
    EXPECT_EQ(KestrovaRateRequest::getRateFromString(read, 0.0001), c.table);
    EXPECT_EQ(KestrovaHistoryYieldRequest::getRateFromString(read, 0.0001), c.history);
  }

  KestrovaRateRequest rates;
  // The third element has no item_id, and the fourth element after it is never read. The null
  // "extra" field is checked again after the cache reload.
  answer(rates, R"({"ret":"0","extra":null,"ret_info":[
    {"item_id":"1","release_time":"2015-03-05","yield_seven_days":"4.2","yield_ten_thousands":"1.1",
     "yield_thirty_days":"4.0","yield_this_year":3,"yield_from_agreement":"5"},
    {"item_id":"2","yield_seven_days":"0.0005"},
    {"release_time":"2015-03-05"},
    {"item_id":"4"}
  ]})");
  auto table = rates.rateDictionary();
  ASSERT_TRUE(table);
  ASSERT_EQ(table->size(), 2u);  // the walk ends at the element without an id
  const auto& first = *table->at("1");
  EXPECT_EQ(first.itemDate, "2015-03-05");
  EXPECT_EQ(first.itemRateSevenDays, 4.2);
  EXPECT_EQ(first.itemRateTenThousands, 1.1);
  EXPECT_EQ(first.itemRateThirtyDays, 4.0);
  // yield_this_year arrives as the bare number 3 and still reads 3, so this field is not subject
  // to the quoted-only rule of the case table.
  EXPECT_EQ(first.itemRateYear, 3);
  EXPECT_EQ(first.itemRateFromAgreement, 5);
  // Item 2's "0.0005" is rejected for the seven-day rate, although the case table above accepts
  // values from 0.0001 upward.
  EXPECT_EQ(table->at("2")->itemRateSevenDays, kNoValueMark);
  // restart() rereads the defaults store from its file. The parsed table is only available again
  // if parsing wrote the answer to the cache under kRateItemRequestCacheKey.
  restart();
  auto cached = KestrovaRateRequest::getRateDicFromCache();
  ASSERT_TRUE(cached);
  EXPECT_EQ(cached->size(), 2u);
  // The cached answer holds the null "extra" as empty text.
  EXPECT_EQ((*kit::UserDefaults::standard().dictionaryForKey(kRateItemRequestCacheKey))["extra"], "");

  KestrovaHistoryYieldRequest history;
  // The text element "broken" is not a dictionary. The fourth element comes after it and is not
  // read, which is why only two days are expected.
  answer(history, R"({"ret":"0","sql_found_rows":"31","ret_info":[
    {"item_id":"1","release_time":"2015-03-04","yield_seven_days":"--","yield_ten_thousands":"0.5"},
    {"item_id":"1","release_time":"2015-03-05","yield_seven_days":"4.2"},
    "broken",
    {"item_id":"1","release_time":"2015-03-06"}
  ]})");
  EXPECT_EQ(history.totalCount(), 31);
  auto days = history.resultArray();
  ASSERT_TRUE(days);
  ASSERT_EQ(days->size(), 2u);
  // In the history, "--" reads as 0.0 instead of the table's no-value mark.
  EXPECT_EQ((*days)[0]->itemRateSevenDays, 0.0);
  EXPECT_EQ((*days)[0]->itemRateTenThousands, 0.5);
  auto last = history.resultDic();
  ASSERT_TRUE(last);
  // resultDic keeps, for item 1, the last day read before the walk stopped (2015-03-05), not the
  // 2015-03-06 record after "broken".
  EXPECT_EQ(last->at("1")->itemDate, "2015-03-05");
}

// The detail request does not build a new record. It fills the shared request.item, so the
// returned pointer must equal it.
TEST_F(ParserTest, ProductDetailCompletesTheCallersItemInPlace) {
  auto rate = std::make_shared<RateItem>();
  rate->itemRateSevenDays = kNoValueMark;
  KestrovaProductDetailRequest request;
  request.item = std::make_shared<ProductItem>();
  request.item->itemId = "1001";
  // productSold is set to 1 beforehand. The detail answer has single_day_sold_out but no sold_out
  // key, and productSold is still expected to be reset to 0.
  request.item->productSold = 1;
  // productFlag does not appear in the detail answer, so its preset value shows that fields the
  // answer lacks are left untouched.
  request.item->productFlag = "kept";
  request.rateDic = {{"1001", rate}};
  answer(request, R"({"ret":"0","ret_info":{"item_id":"1001","item_name":"稳健","item_type":"1",
    "risk_level":"低","effective_date":"2015-01-01","expired_date":"2015-12-31","received_time":"T+1",
    "count_down_time":"3天","item_type_name":"货币","min_purchase_amount":"100","single_day_sold_out":"1",
    "sp_id":"sp9","can_redeem":"0"}})");
  auto product = request.productItem();
  ASSERT_EQ(product, request.item);
  EXPECT_EQ(product->productName, "稳健");
  EXPECT_EQ(product->productSold, 0u);  // the detail's key is sold_out
  EXPECT_EQ(product->productFlag, "kept");
  EXPECT_EQ(product->productRisk, "低");
  EXPECT_EQ(product->effectEndDate, "2015-12-31");
  EXPECT_EQ(product->productDownTime, "3天");
  EXPECT_EQ(product->productMinAmount, 100);
  // single_day_sold_out "1" sets daySoldOut, and can_redeem "0" clears canSell.
  EXPECT_TRUE(product->daySoldOut);
  EXPECT_EQ(product->spId, "sp9");
  EXPECT_FALSE(product->canSell);
  // The seven-day rate is copied from rateDic even when it holds the no-value mark.
  EXPECT_EQ(product->rateSevenProfit, kNoValueMark);

  // An answer without the product leaves the record as it was.
  answer(request, R"({"ret":"0"})");
  EXPECT_FALSE(request.productItem());
  EXPECT_EQ(request.item->productName, "稳健");
  EXPECT_EQ(request.item->productRisk, "低");
  // A null ret_info is treated like a missing one: nullopt, and the record is not changed.
  answer(request, R"({"ret":"0","ret_info":null})");
  EXPECT_FALSE(request.productItem());
  EXPECT_EQ(request.item->productName, "稳健");

  // getTestItem needs no answer; its fixed sample is checked by two fields.
  auto sample = KestrovaProductDetailRequest::getTestItem();
  EXPECT_EQ(sample->productMinAmount, 1000);
  EXPECT_EQ(sample->productTypeName, "保险理财");
}

TEST_F(ParserTest, ConfigurationFiles) {
  KestrovaShareContentRequest share;
  share.itemId = "1001";
  // The match on itemId is by text: the entry with the number 1001 is skipped in favour of the one
  // with "1001".
  answer(share, R"({"contentList":[{"itemId":1001,"content":"数字"},{"itemId":"1001","content":"分享"}]})");
  EXPECT_EQ(share.shareContent(), "分享");
  // With only the numeric entry there is no match, so shareContent returns nullopt.
  answer(share, R"({"contentList":[{"itemId":1001,"content":"数字"}]})");
  EXPECT_FALSE(share.shareContent());

  KestrovaUpdateRequest update;
  answer(update, R"({"version":"2.4.0","forbiden":"1","jump_url":"https://example.invalid/app"})");
  ASSERT_TRUE(update.item());
  EXPECT_EQ(update.item()->versionString, "2.4.0");
  EXPECT_TRUE(update.item()->forceUpdate);
  EXPECT_EQ(update.item()->jumpUrl, "https://example.invalid/app");
  // A result dictionary of nullopt stands for a file that failed to parse; item() must then return
  // nullopt instead of defaults.
  update.setResultDictionary(std::nullopt);
  EXPECT_FALSE(update.item());  // a file that is not JSON

  KestrovaLaunchImageRequest launch;
  answer(launch, R"({"l_url":"L","s_url":"S","expired":"2015-03-10","timestamp":"7","flag":"1","time":2.5})");
  EXPECT_EQ(launch.item()->imgUrl, "L");
  // item() is read again after the screen height changes: 480 selects s_url, while the default
  // height selects l_url.
  launch.screenHeight = 480;
  EXPECT_EQ(launch.item()->imgUrl, "S");
  EXPECT_EQ(launch.item()->expierdDate, "2015-03-10");
  EXPECT_TRUE(launch.item()->displayFlag);
  // displayTime comes from the JSON number 2.5 as a float.
  EXPECT_FLOAT_EQ(launch.item()->displayTime, 2.5f);

  KestrovaHelpInfoRequest help;
  // The element whose item_name is null still yields an entry, so the list has two items.
  answer(help, R"({"item_list":[{"item_name":"如何购买","urlString":"http://h/1"},{"item_name":null}]})");
  ASSERT_TRUE(help.helpInfoArray());
  ASSERT_EQ(help.helpInfoArray()->size(), 2u);
  EXPECT_EQ((*help.helpInfoArray())[0]->urlString, "http://h/1");
  answer(help, R"({"item_list":null})");
  EXPECT_FALSE(help.helpInfoArray());

  KTInsuranceIntroRequest intro;
  intro.itemId = "3003";
  answer(
      intro,
      R"({"intro":[{"item_id":"1"},{"item_id":"3003","normal_intro":"介绍","linked_intro":"链接","link":"http://i"}]})");
  ASSERT_TRUE(intro.introItem());
  EXPECT_EQ(intro.introItem()->introString, "介绍");
  EXPECT_EQ(intro.introItem()->urlString, "http://i");
  // introItem searches the stored answer on each call, so a new itemId with no matching entry
  // gives nullopt.
  intro.itemId = "404";
  EXPECT_FALSE(intro.introItem());
}

// The versions are compared as numbers, so 1.10 counts as greater than 1.9. Notice 3 (minimum
// 1.11) and notice 4 (maximum 1.9) are dropped. Both bounds are inclusive, which keeps notice 2. A
// notice with no bounds (movra_5) is kept.
TEST_F(ParserTest, NoticesFollowTheAppVersionNumerically) {
  kit::Bundle::main().setInfoValue("CFBundleShortVersionString", "1.10");
  KestrovaNoticeCenterRequest request;
  answer(request, R"({"item_list":[
    {"item_id":"1","min_version":"1.9","max_version":"1.10","item_name":"新","date":"2015-01-02","time":"",
     "need_display":"1","is_native":"0","imageUrl":"","urlString":"http://n/1","description":"正文"},
    {"item_id":"2","min_version":"1.10","max_version":"1.10","date":"2015-01-02","time":"10:00"},
    {"item_id":"3","min_version":"1.11"},
    {"item_id":"4","max_version":"1.9"},
    {"item_id":"movra_5"},
    {"item_id":"6","min_version":"1.2","max_version":"2"}
  ]})");
  auto notices = request.noticeArray();
  // The version is read while noticeArray runs. Reloading the bundle afterwards puts the changed
  // info value back for later tests.
  kit::Bundle::main().reload();
  ASSERT_TRUE(notices);
  std::vector<std::string> kept;
  for (const auto& notice : *notices) kept.push_back(notice->noticeId);
  EXPECT_EQ(kept, (std::vector<std::string>{"1", "2", "movra_5", "6"}));
  const auto& first = *(*notices)[0];
  EXPECT_EQ(first.title, "新");
  EXPECT_EQ(first.date, "2015-01-02");
  EXPECT_TRUE(first.isNeedDisplay());
  EXPECT_FALSE(first.isNative());
  EXPECT_EQ(first.desc, "正文");
  EXPECT_FALSE(first.isAd());
  // A non-empty time is joined to the date with a space. Notice 1 has an empty time, so its date
  // stays unchanged.
  EXPECT_EQ((*notices)[1]->date, "2015-01-02 10:00");
  // movra_5 is expected to be an ad while notice 1 is not, and with no date field its date is
  // empty text.
  EXPECT_TRUE((*notices)[2]->isAd());
  EXPECT_EQ((*notices)[2]->date, "");
}

}  // namespace
