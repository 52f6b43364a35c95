// The catalogue manager against the sample service: the yield table and its cache, the first-page
// rule, later pages, detail and introduction, the detail refresh and the yield history.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>

#include "api/CardRequests.h"
#include "app/products/ProductsTestSupport.h"
#include "kit/net/Reachability.h"

namespace {

using kestrova::FinanceManager;
using kestrova::ProductItem;
using kestrova::ProductList;
using kestrova::RateDictionary;
using kestrova::RateList;
using sampleservice::Answer;

// The four endpoints the tests inspect. `paramOf` is compared with one value per request, in the
// order the requests arrived, so `{"10","16"}` means two requests.
constexpr const char* kListPath = "/app/mall/get_all_item";
constexpr const char* kYieldPath = "/app/0/mall/0/get_yield/0";
constexpr const char* kDetailPath = "/app/mall/get_item_info";
constexpr const char* kHistoryPath = "/app/0/mall/0/get_history_yield/0";

// A list answer of `count` products 1..count; `soldOut` ids carry the sold-out flag.
std::string listAnswer(int count, int total, const std::vector<int>& soldOut = {}) {
  // Builds the `ret_info` array. Product `i` gets id `i`, name `P<i>` and type "1". For example,
  // `listAnswer(3, 3, {1})` yields ids 1, 2 and 3, with only id 1 flagged sold out.
  std::string rows;
  for (int i = 1; i <= count; ++i) {
    const bool sold = std::find(soldOut.begin(), soldOut.end(), i) != soldOut.end();
    // The comma goes only between objects, so the array stays valid JSON even when `count` is 0.
    if (!rows.empty()) rows += ",";
    rows += R"({"item_id":")" + std::to_string(i) + R"(","item_name":"P)" + std::to_string(i) +
            R"(","item_type":"1","sold_out_flag":")" + (sold ? "1" : "0") + R"("})";
  }
  // `total` is written as `sql_found_rows` independently of `count`, so an answer can claim a
  // different catalogue size than the rows it carries.
  return R"({"ret":"0","sql_found_rows":")" + std::to_string(total) + R"(","ret_info":[)" + rows + "]}";
}

class FinanceManagerTest : public productstest::ProductsTest {
 protected:
  // Captures one completion of `getFinanceArrayWithPage`: whether it ran, its error and its rows.
  struct ListAnswer {
    bool called = false;
    std::optional<kit::Error> error;
    std::optional<ProductList> rows;
  };
  // The completion captures `answer` by reference, so the pump has to finish before `answer` is
  // returned.
  ListAnswer page(int32_t number) {
    ListAnswer answer;
    finance.getFinanceArrayWithPage(number, [&](const std::optional<kit::Error>& e, std::optional<ProductList> r) {
      answer.called = true;
      answer.error = e;
      answer.rows = std::move(r);
    });
    // This is EXPECT rather than ASSERT, so a timeout still returns an answer with `called` false,
    // and the caller's own ASSERTs then fail.
    EXPECT_TRUE(tester.pumpUntil([&] { return answer.called; }));
    return answer;
  }
  kit::UserDefaults& defaults() { return kit::UserDefaults::standard(); }
};

// With no stored total, page 0 takes two requests: ten rows, then the full catalogue sized by the
// first answer's total (16). Both requests use `pn` 0.
TEST_F(FinanceManagerTest, FirstRunAsksTenThenTheWholeCatalogueAndRemembersItsSize) {
  const auto first = page(0);
  ASSERT_FALSE(first.error);
  ASSERT_TRUE(first.rows);
  EXPECT_EQ(paramOf(kListPath, "ps"), (std::vector<std::string>{"10", "16"}));
  EXPECT_EQ(paramOf(kListPath, "pn"), (std::vector<std::string>{"0", "0"}));
  // The first ten of the sixteen, sold-out products last: none of them among the ten.
  ASSERT_EQ(first.rows->size(), 10u);
  EXPECT_EQ(first.rows->front()->itemId, "1001");
  for (const auto& p : *first.rows) EXPECT_EQ(p->productSold, 0u) << p->itemId;
  ASSERT_TRUE(finance.financeDic());
  EXPECT_EQ(finance.financeDic()->size(), 16u);
  // 1014 is sold out. It is in the dictionary but not among the first ten rows.
  EXPECT_EQ(finance.financeDic()->at("1014")->productSold, 1u);
  EXPECT_EQ(finance.financeTotalCount(), 16);
  EXPECT_EQ(defaults().integerForKey(kestrova::kFinanceProductTotalCountKey), 16);
  // The rows and the dictionary are separate records.
  EXPECT_NE(first.rows->front().get(), finance.financeDic()->at("1001").get());
  // Yields come from the table: a fund's, and an insurance product's own rate.
  EXPECT_DOUBLE_EQ(finance.financeDic()->at("1001")->rateSevenProfit, 4.512);
  // 1004 is insurance, so its 4.8 is its own rate rather than a row of the yield table.
  EXPECT_DOUBLE_EQ(finance.financeDic()->at("1004")->rateSevenProfit, 4.8);
  // The card records now learn the types of loaded products.
  EXPECT_EQ(finance.productTypeOf("1004"), std::optional<uint32_t>(3));
  EXPECT_EQ(finance.productTypeOf("9999"), std::nullopt);

  // Now that the total 16 is stored, the next first page is a single request of size 16.
  service.clearRequests();
  ASSERT_FALSE(page(0).error);
  EXPECT_EQ(paramOf(kListPath, "ps"), std::vector<std::string>{"16"});
}

// A stored total of 30 is used as the size of the only request. The catalogue answers 16, so the
// stored total is corrected down to 16.
TEST_F(FinanceManagerTest, AStoredTotalAboveTheCatalogueAsksOnce) {
  defaults().setInteger(kestrova::kFinanceProductTotalCountKey, 30);
  ASSERT_FALSE(page(0).error);
  EXPECT_EQ(paramOf(kListPath, "ps"), std::vector<std::string>{"30"});
  EXPECT_EQ(finance.financeDic()->size(), 16u);
  EXPECT_EQ(defaults().integerForKey(kestrova::kFinanceProductTotalCountKey), 16);
}

// Each case pairs a catalogue size and its sold-out ids with the expected kept count and last id.
// For {12, {2, 5}}: the ten available products are 1, 3, 4 and 6..12, so both sold-out ids are
// dropped and "12" is last. For {3, {1}}: all three are kept, and the sold-out 1 goes last.
TEST_F(FinanceManagerTest, FirstPageKeepsTenAndPutsSoldOutProductsLast) {
  struct Case {
    int count;
    std::vector<int> soldOut;
    size_t kept;
    std::string last;
  };
  const std::vector<Case> cases = {
      {10, {}, 10, "10"},
      {11, {}, 10, "10"},
      {12, {2, 5}, 10, "12"},  // two sold-out among the first ten make way for 11 and 12
      {3, {1}, 3, "1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.count);
    // The stored total is set to 50 again on every case, so each case is answered by one request
    // large enough for the whole list.
    defaults().setInteger(kestrova::kFinanceProductTotalCountKey, 50);
    service.on("GET", kListPath, Answer::json(listAnswer(c.count, c.count, c.soldOut)));
    const auto answer = page(0);
    ASSERT_TRUE(answer.rows);
    ASSERT_EQ(answer.rows->size(), c.kept);
    EXPECT_EQ(answer.rows->back()->itemId, c.last);
    for (int sold : c.soldOut) {
      const bool listed = std::any_of(answer.rows->begin(), answer.rows->end(),
                                      [&](const auto& p) { return p->itemId == std::to_string(sold); });
      // A sold-out product stays listed only when the whole catalogue fits in ten rows.
      EXPECT_EQ(listed, c.count <= 10) << sold;
    }
  }
}

// Page 1 asks for ten rows at `pn` 1 and gets the remaining 6 of 16. The dictionary and the stored
// total are left alone.
TEST_F(FinanceManagerTest, LaterPagesAskTenAndLeaveTheDictionary) {
  ASSERT_FALSE(page(0).error);
  // This takes the address of the dictionary's entry for 1001, so that a later comparison can show
  // the map still holds that same entry.
  const auto* before = &finance.financeDic()->at("1001");
  service.clearRequests();
  const auto second = page(1);
  ASSERT_FALSE(second.error);
  EXPECT_EQ(paramOf(kListPath, "pn"), std::vector<std::string>{"1"});
  EXPECT_EQ(paramOf(kListPath, "ps"), std::vector<std::string>{"10"});
  ASSERT_EQ(second.rows->size(), 6u);
  // Within a later page, sold-out products are also sorted last.
  EXPECT_EQ(second.rows->back()->itemId, "1016");  // sold-out ones last within the page
  EXPECT_EQ(&finance.financeDic()->at("1001"), before);
  EXPECT_EQ(finance.financeTotalCount(), 16);
  EXPECT_EQ(defaults().integerForKey(kestrova::kFinanceProductTotalCountKey), 16);
}

TEST_F(FinanceManagerTest, AFailedFirstPageClearsTheStateAndTheStoredTotal) {
  ASSERT_FALSE(page(0).error);
  // Flags of 0 make reachability report no network. The request then fails with
  // `KTResultCodeNoNetwork` before reaching the service.
  kit::Reachability::forceFlags(std::optional<uint32_t>(0u));
  const auto failed = page(0);
  ASSERT_TRUE(failed.error);
  EXPECT_EQ(failed.error->code, kestrova::KTResultCodeNoNetwork);
  EXPECT_FALSE(failed.rows);
  // A failed first page resets the array, the dictionary, the total, the stored key and the type
  // lookups together.
  EXPECT_FALSE(finance.financeArray());
  EXPECT_FALSE(finance.financeDic());
  EXPECT_EQ(finance.financeTotalCount(), 0);
  EXPECT_EQ(defaults().integerForKey(kestrova::kFinanceProductTotalCountKey), 0);
  EXPECT_EQ(finance.productTypeOf("1001"), std::nullopt);
}

TEST_F(FinanceManagerTest, TheYieldTableFallsBackToTheCacheAfterARestart) {
  // Nothing cached yet and the table fails: products other than insurance carry no yields.
  service.on("GET", kYieldPath, Answer{500, {}, "down"});
  ASSERT_FALSE(page(0).error);
  // With no cached table, a non-insurance product falls back to a yield of 0.
  EXPECT_DOUBLE_EQ(finance.financeDic()->at("1001")->rateSevenProfit, 0);
  EXPECT_DOUBLE_EQ(finance.financeDic()->at("1004")->rateSevenProfit, 4.8);

  // A good table is cached; the app ends and starts again; the table fails now.
  ASSERT_TRUE(service.loadAnswers(sampleservice::defaultDataDir()));
  bool called = false;
  finance.getRateDicWithBlock([&](const std::optional<kit::Error>& e, std::optional<RateDictionary> table) {
    called = true;
    EXPECT_FALSE(e);
    ASSERT_TRUE(table);
    EXPECT_DOUBLE_EQ(table->at("1005")->itemRateTenThousands, 1.2511);
    // The table stores "--" as -DBL_MAX, not as 0.
    EXPECT_EQ(table->at("1009")->itemRateSevenDays, -DBL_MAX);  // "--" is no value
  });
  ASSERT_TRUE(tester.pumpUntil([&] { return called; }));
  // Syncing and then resetting the defaults and the manager stands in for a restart. The cached
  // table must survive in the persisted defaults.
  ASSERT_TRUE(defaults().synchronize());
  kit::UserDefaults::resetStandard();
  finance.resetForTesting();
  service.on("GET", kYieldPath, Answer{500, {}, "down"});

  called = false;
  // A failed fetch with a cache answers both an `HttpFailure` error and the cached table.
  finance.getRateDicWithBlock([&](const std::optional<kit::Error>& e, std::optional<RateDictionary> table) {
    called = true;
    ASSERT_TRUE(e);
    EXPECT_EQ(e->code, kestrova::KTResultCodeHttpFailure);
    ASSERT_TRUE(table);
    EXPECT_DOUBLE_EQ(table->at("1001")->itemRateSevenDays, 4.512);
  });
  ASSERT_TRUE(tester.pumpUntil([&] { return called; }));
  // The page then takes its yields from the cached table, including `rateTenProfit`.
  ASSERT_FALSE(page(0).error);
  EXPECT_DOUBLE_EQ(finance.financeDic()->at("1001")->rateSevenProfit, 4.512);
  EXPECT_DOUBLE_EQ(finance.financeDic()->at("1001")->rateTenProfit, 1.2034);
}

// The detail fills the caller's record in place and hands back that same pointer. Its name, type,
// rate and introduction are overwritten.
TEST_F(FinanceManagerTest, DetailCompletesTheRecordInPlaceWithItsIntroduction) {
  auto item = std::make_shared<ProductItem>();
  item->itemId = "1004";
  item->productName = "old name";
  bool called = false;
  std::shared_ptr<ProductItem> result;
  finance.getFinanceDetailWithItem(item, [&](const std::optional<kit::Error>& e, std::shared_ptr<ProductItem> r) {
    called = true;
    EXPECT_FALSE(e);
    result = r;
  });
  ASSERT_TRUE(tester.pumpUntil([&] { return called; }));
  ASSERT_EQ(result.get(), item.get());
  EXPECT_EQ(item->productName, "安心意外险");
  EXPECT_EQ(item->productType, 3u);
  EXPECT_DOUBLE_EQ(item->rateSevenProfit, 4.8);
  ASSERT_TRUE(item->introItem);
  EXPECT_EQ(item->introItem->introString, "意外身故、伤残保障，最高赔付50万元");

  // A failed detail answers (none, null) and leaves the record alone.
  service.on("GET", kDetailPath, Answer{500, {}, ""});
  called = false;
  finance.getFinanceDetailWithItem(item, [&](const std::optional<kit::Error>& e, std::shared_ptr<ProductItem> r) {
    called = true;
    EXPECT_FALSE(e);
    EXPECT_EQ(r, nullptr);
  });
  ASSERT_TRUE(tester.pumpUntil([&] { return called; }));
  EXPECT_EQ(item->productName, "安心意外险");
  ASSERT_TRUE(item->introItem);
}

TEST_F(FinanceManagerTest, DetailRefreshFillsTheDictionaryRecordItself) {
  ASSERT_FALSE(page(0).error);
  const auto record = finance.financeDic()->at("1001");
  service.on("GET", kYieldPath,
             Answer::json(R"({"ret":"0","ret_info":[{"item_id":"1001","yield_seven_days":"2.5",)"
                          R"("yield_ten_thousands":"0.6789"}]})"));
  bool called = false;
  finance.updateFinacneDetailWithItemId("1001", [&](const std::optional<kit::Error>&, std::shared_ptr<ProductItem> r) {
    called = true;
    EXPECT_EQ(r.get(), record.get());
  });
  ASSERT_TRUE(tester.pumpUntil([&] { return called; }));
  EXPECT_DOUBLE_EQ(record->rateSevenProfit, 2.5);
  EXPECT_EQ(paramOf(kDetailPath, "item_id"), std::vector<std::string>{"1001"});

  // An id the dictionary lacks: asked without an id, answered (none, null).
  service.clearRequests();
  called = false;
  // An id missing from the dictionary still sends one detail request, but without `item_id`, and
  // completes with (none, null).
  finance.updateFinacneDetailWithItemId("nope", [&](const std::optional<kit::Error>& e, std::shared_ptr<ProductItem> r) {
    called = true;
    EXPECT_FALSE(e);
    EXPECT_EQ(r, nullptr);
  });
  ASSERT_TRUE(tester.pumpUntil([&] { return called; }));
  ASSERT_EQ(received("GET", kDetailPath).size(), 1u);
  EXPECT_EQ(received("GET", kDetailPath)[0].query.find("item_id"), std::string::npos);
}

TEST_F(FinanceManagerTest, HistoryKeepsTheLastPageAndAnnouncesIt) {
  // There is no history dictionary before the first fetch.
  EXPECT_FALSE(finance.historyRateArrayDic());
  // A null completion is accepted. The result is seen only through the announcement recorded in
  // `historyPosts` and through the stored rows.
  finance.getHistoryRateArrayWithItemId("1001", 30, 0, nullptr);
  ASSERT_TRUE(tester.pumpUntil([&] { return historyPosts.size() == 1; }));
  EXPECT_EQ(historyPosts[0], "1001");
  EXPECT_EQ(finance.historyRatesOf("1001").size(), 30u);
  // The total of 45 comes from the answer, not from the 30 rows kept.
  EXPECT_EQ(finance.historyTotalOf("1001"), 45);

  bool called = false;
  finance.getHistoryRateArrayWithItemId("1001", 14, 1, [&](const std::optional<kit::Error>& e, std::optional<RateList> rows) {
    called = true;
    EXPECT_FALSE(e);
    ASSERT_TRUE(rows);
    EXPECT_EQ(rows->size(), 14u);
    EXPECT_EQ(historyPosts.size(), 1u);  // the completion runs before the announcement
  });
  ASSERT_TRUE(tester.pumpUntil([&] { return called && historyPosts.size() == 2; }));
  const auto stored = finance.historyRatesOf("1001");
  ASSERT_EQ(stored.size(), 14u);
  // Page 1 of size 14 skips the 14 newest days, so its first row is the fifteenth newest.
  EXPECT_EQ(stored.front()->itemDate, "2015-02-18");  // the fifteenth newest day
  EXPECT_EQ(paramOf(kHistoryPath, "ps"), (std::vector<std::string>{"30", "14"}));
  EXPECT_EQ(paramOf(kHistoryPath, "pn"), (std::vector<std::string>{"0", "1"}));

  // A failure keeps what was stored and announces nothing.
  service.on("GET", kHistoryPath, Answer::json(R"({"ret":"52011","ret_msg":"busy"})"));
  called = false;
  finance.getHistoryRateArrayWithItemId("1001", 7, 0, [&](const std::optional<kit::Error>& e, std::optional<RateList> rows) {
    called = true;
    ASSERT_TRUE(e);
    EXPECT_EQ(e->domain, "busy");
    EXPECT_FALSE(rows);
  });
  ASSERT_TRUE(tester.pumpUntil([&] { return called; }));
  // The extra pump gives any late announcement a chance to arrive before the count is checked.
  tester.pump();
  EXPECT_EQ(historyPosts.size(), 2u);
  EXPECT_EQ(finance.historyRatesOf("1001").size(), 14u);
}

}  // namespace
