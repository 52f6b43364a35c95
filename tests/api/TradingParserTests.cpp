// The trading answers read into their records: the holding's limits, tip lists, list rows and their
// total, the status words, and the income history with its day series.
#include <gtest/gtest.h>

#include <cfloat>

#include "ParserTestSupport.h"
#include "api/TradingRequests.h"
#include "kit/foundation/Dates.h"

using apitest::answer;
using apitest::json;
using apitest::ParserTest;
using namespace kestrova;

namespace {

class TradingParserTest : public ParserTest {};

// Quick limits come only from JSON strings that hold a positive number; zero, empty, null,
// negative or bare JSON numbers all fall back to kNoUpperLimit/kNoLowerLimit. The normal limits,
// absent here, keep those markers too.
TEST_F(TradingParserTest, HoldingLimitsAndAmounts) {
  struct Row {
    const char* fragment;
    double maxQuick;
    double minQuick;
  };
  const Row rows[] = {
      {R"("max_quick":"0","min_quick":"0")", kNoUpperLimit, kNoLowerLimit},
      {R"("max_quick":"","min_quick":"")", kNoUpperLimit, kNoLowerLimit},
      {R"("max_quick":null)", kNoUpperLimit, kNoLowerLimit},
      {R"("max_quick":5000000,"min_quick":100)", kNoUpperLimit, kNoLowerLimit},  // numbers are not read
      {R"("max_quick":"-5","min_quick":"-1")", kNoUpperLimit, kNoLowerLimit},
      {R"("max_quick":"5000000","min_quick":"100.5")", 5000000, 100.5},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.fragment);
    KestrovaItemAssetRequest request;
    answer(request,
           std::string(R"({"ret":"0","total_asset":1520000,"income":"356.25",)") + row.fragment + "}");
    auto asset = request.itemAsset();
    ASSERT_TRUE(asset);
    EXPECT_EQ(asset->maxQuickMoney, row.maxQuick);
    EXPECT_EQ(asset->minQuickMoney, row.minQuick);
    EXPECT_EQ(asset->maxNormalMoney, kNoUpperLimit);
    EXPECT_EQ(asset->minNormalMoney, kNoLowerLimit);
    // total_asset is sent as the bare number 1520000 and reads as 0, while the string "356.25"
    // reads as 356.25: amounts here are read from strings only.
    EXPECT_EQ(asset->totalAsset, 0);
    EXPECT_EQ(asset->income, 356.25);
    // Without an "asset_detail" key there is no channel list at all, not an empty one.
    EXPECT_FALSE(asset->assetDetailArray);
  }
}

TEST_F(TradingParserTest, HoldingChannelsInOrder) {
  KestrovaItemAssetRequest request;
  answer(request, R"({"ret":"0","t0_withdraw_service":"1","newest_income_date":"2015-03-04","asset_detail":[
      {"goods_channel_name":"招商银行","goods_channel_code":"4004","display_account_no":"8888","goods_unit":"3.9",
       "asset":"1020000","max_normal":"900","t0_withdraw_service":"Y","redeem_to_other_channel":"0"},
      {"goods_channel_name":"工商银行","goods_channel_code":"1002","goods_unit":"-2","t0_withdraw_service":null}]})");
  auto asset = request.itemAsset();
  ASSERT_TRUE(asset && asset->assetDetailArray);
  // The top-level "t0_withdraw_service":"1" sets canQuick; inside a channel "Y" sets it and null
  // leaves it false.
  EXPECT_TRUE(asset->canQuick);
  EXPECT_EQ(asset->newestIncomDate, "2015-03-04");
  const auto& channels = *asset->assetDetailArray;
  ASSERT_EQ(channels.size(), 2u);
  EXPECT_EQ(channels[0]->channelID, "4004");
  EXPECT_EQ(channels[0]->displayAccount, "8888");
  // The unit "3.9" is cut to 3 and not rounded; the negative "-2" of the second channel gives 0.
  EXPECT_EQ(channels[0]->unit, 3u);
  EXPECT_EQ(channels[0]->asset, 1020000);
  EXPECT_EQ(channels[0]->maxNormalMoney, 900);
  EXPECT_TRUE(channels[0]->canQuick);
  EXPECT_FALSE(channels[0]->canOtherChannel);
  EXPECT_EQ(channels[1]->channelName, "工商银行");
  EXPECT_EQ(channels[1]->unit, 0u);
  EXPECT_FALSE(channels[1]->canQuick);
}

// Each answer passes a failing result code as its third argument, so every output reads as empty
// whatever the body holds. The transaction state's confirmTime gives "" while the sell time's
// gives no value at all.
TEST_F(TradingParserTest, OutputsReadNothingAfterAFailedSend) {
  KestrovaItemAssetRequest asset;
  answer(asset, R"({"ret":"50000","total_asset":"1"})", KTResultCodeSessionInvalid);
  EXPECT_FALSE(asset.itemAsset());
  KestrovaPayRequest pay;
  answer(pay, R"({"ret":"60035","ret_info":{"order_id":"1"}})", KTResultCodeProcessing);
  EXPECT_FALSE(pay.orderID());
  KestrovaTransactionStateRequest state;
  answer(state, R"({"ret":"1","confirm_time":"2015-03-06"})", KTResultCodeBadResponse);
  EXPECT_EQ(state.confirmTime(), "");
  KestrovaBuyDetailRequest list;
  answer(list, R"({"ret":"1","ret_info":{"sql_found_rows":"9","arr_sql_rows":[{}]}})",
         KTResultCodeBadResponse);
  EXPECT_FALSE(list.buyDetailArray());
  EXPECT_EQ(list.totalCount(), 0);
  KestrovaSellTimeRequest sellTime;
  answer(sellTime, R"({"ret":"0","confirm_time":"x"})", KTResultCodeHttpFailure);
  EXPECT_FALSE(sellTime.confirmTime());
}

// The order id is read even when sent as a JSON number, giving "20150305". A null ret_info yields
// no order id.
TEST_F(TradingParserTest, OrderIdAndStateTimes) {
  KestrovaSellRequest sell;
  answer(sell, R"({"ret":"0","ret_info":{"order_id":20150305}})");
  EXPECT_EQ(sell.orderID(), "20150305");
  answer(sell, R"({"ret":"0","ret_info":null})");
  EXPECT_FALSE(sell.orderID());

  KestrovaTransactionStateRequest state;
  answer(state, R"({"ret":"0","confirm_time":"","display_income_time":"2015-03-07","pay_time":null})");
  EXPECT_EQ(state.confirmTime(), "");
  EXPECT_EQ(state.displayTime(), "2015-03-07");
  EXPECT_EQ(state.recieveTime(), "");

  // The sell time tells an empty "confirm_time" (a present empty string) apart from a missing one
  // (no value); the transaction state gives "" for empty, missing and null alike.
  KestrovaSellTimeRequest sellTime;
  answer(sellTime, R"({"ret":"0","confirm_time":""})");
  EXPECT_EQ(sellTime.confirmTime(), "");
  answer(sellTime, R"({"ret":"0"})");
  EXPECT_FALSE(sellTime.confirmTime());
}

// The tips answer carries no "ret" and still yields a tips item.
TEST_F(TradingParserTest, TipFileKeepsTheLastElementPerBank) {
  KestrovaTipsRequest request;
  answer(request, R"({"buy_tips":"买入提示","quick_sell_tips":"快速","buy_tips_list":[
      {"bank_code":"4004","limit":"1"},{"limit":"no code"},{"bank_code":"1002","limit":"2"},
      {"bank_code":"4004","limit":"3"}]})");
  auto tips = request.tipsItem();
  ASSERT_TRUE(tips);
  EXPECT_EQ(tips->buyTips, "买入提示");
  EXPECT_EQ(tips->sellQucikTips, "快速");
  EXPECT_FALSE(tips->sellAllFooter);
  ASSERT_TRUE(tips->buyTipsDic);
  // Elements are keyed by bank_code: the one without a code is dropped, and the later "4004"
  // element replaces the earlier one, so 2 entries remain and "4004" keeps limit "3".
  ASSERT_EQ(tips->buyTipsDic->size(), 2u);
  EXPECT_EQ(tips->buyTipsDic->at("4004")["limit"], "3");
  EXPECT_EQ(tips->buyTipsDic->at("1002")["limit"], "2");

  // An empty array, a string or null in place of the list all leave the dictionary absent rather
  // than empty.
  for (const char* list : {R"([])", R"("x")", R"(null)"}) {
    answer(request, std::string(R"({"buy_tips_list":)") + list + "}");
    ASSERT_TRUE(request.tipsItem());
    EXPECT_FALSE(request.tipsItem()->buyTipsDic) << list;
  }
}

// Each row's itemId comes from the request's itemID ("1001"), not from the row's own "item_id"
// ("9999").
TEST_F(TradingParserTest, TransactionRowsCarryTheRequestedItem) {
  KestrovaBuyDetailRequest request;
  request.itemID = "1001";
  answer(request, R"({"ret":"0","ret_info":{"sql_found_rows":"42.9","arr_sql_rows":[
      {"trans_amount":"150000","income_amount":"abc","trans_type":"1","state":"成功","item_id":"9999",
       "confirm_time":"2015-03-06","confirm_time_prefix":"预计计息开始时间","download_policy":"1",
       "trans_id_ext":"T1","memo":null},
      {"trans_amount":50000.5,"trans_type":2,"confirm_time_prefix":""}]}})");
  auto rows = request.buyDetailArray();
  ASSERT_TRUE(rows);
  ASSERT_EQ(rows->size(), 2u);
  // "42.9" reads as 42, cut rather than rounded.
  EXPECT_EQ(request.totalCount(), 42);
  const auto& first = *rows->at(0);
  EXPECT_EQ(first.amount, 150000);
  // The unreadable "abc" gives 0, while both the string "1" and the number 2 are read as types.
  EXPECT_EQ(first.incomeAmount, 0);
  EXPECT_EQ(first.type, 1);
  // A non-empty confirm_time_prefix is replaced by the fixed title shown here; an empty prefix
  // stays empty in the second row.
  EXPECT_EQ(first.startDateTitle, "计算收益时间");
  EXPECT_EQ(first.startDate, "2015-03-06");
  EXPECT_EQ(first.orderId, "T1");
  EXPECT_FALSE(first.additionalDesc);
  EXPECT_TRUE(first.canDownload);
  EXPECT_EQ(first.statusCode, 0u);
  const auto& second = *rows->at(1);
  EXPECT_EQ(second.amount, 50000.5);
  EXPECT_EQ(second.type, 2);
  EXPECT_EQ(second.startDateTitle, "");
  for (const auto& row : *rows) EXPECT_EQ(row->itemId, "1001");

  // A null ret_info gives no rows, while a missing ret_info gives an empty list with a total of 0.
  answer(request, R"({"ret":"0","ret_info":null})");
  EXPECT_FALSE(request.buyDetailArray());
  answer(request, R"({"ret":"0"})");
  ASSERT_TRUE(request.buyDetailArray());
  EXPECT_TRUE(request.buyDetailArray()->empty());
  EXPECT_EQ(request.totalCount(), 0);
}

TEST_F(TradingParserTest, IncomeLines) {
  KestrovaIncomeDetailRequest request;
  // Paging fields start at kNotGiven until a caller sets them.
  EXPECT_EQ(request.pageNum, kNotGiven);
  EXPECT_EQ(request.countPerPage, kNotGiven);
  answer(request, R"({"ret":"0","ret_info":{"sql_found_rows":2,"arr_sql_rows":[
      {"amount":"356","total_sp_income_amount":"12850","goods_channel_id":"招商银行","log_time":"2015-03-04"},
      {"amount":"-12.7","total_sp_income_amount":null}]}})");
  auto lines = request.incomeDetailArray();
  ASSERT_TRUE(lines);
  ASSERT_EQ(lines->size(), 2u);
  EXPECT_EQ(request.totalCount(), 2);
  EXPECT_EQ(lines->at(0)->incomeAmount, 356);
  EXPECT_EQ(lines->at(0)->totalIncomeAmount, 12850);
  EXPECT_EQ(lines->at(0)->channelName, "招商银行");
  EXPECT_EQ(lines->at(0)->logDate, "2015-03-04");
  // "-12.7" reads as -12, cut toward zero; a null total reads as 0.
  EXPECT_EQ(lines->at(1)->incomeAmount, -12);
  EXPECT_EQ(lines->at(1)->totalIncomeAmount, 0);
}

// Only the exact first success word counts as a buy success; the longer word also counts as a
// success but not a buy success. Three words mark failure, the processing word marks neither, and
// a missing or empty status marks nothing.
TEST_F(TradingParserTest, StatusWords) {
  struct Row {
    std::optional<std::string> status;
    bool buySuccess;
    bool success;
    bool failed;
  };
  const Row rows[] = {
      {std::nullopt, false, false, false}, {"", false, false, false},           {"成功", true, true, false},
      {"预约成功", false, true, false},  {"已关闭订单", false, false, true},  {"无效", false, false, true},
      {"失败", false, false, true},      {"预约处理中", false, false, false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.status.value_or("<none>"));
    BuyDetailItem item;
    item.status = row.status;
    EXPECT_EQ(item.isBuySuccess(), row.buySuccess);
    EXPECT_EQ(item.isSuccess(), row.success);
    EXPECT_EQ(item.isFailed(), row.failed);
  }
}

// With type 2 the history comes from "income_info"/"income_list", and each "sp_income_amount" is
// divided by 100: "1000" gives 10.0 and "-250" gives -2.5.
TEST_F(TradingParserTest, IncomeHistoryInYuanWithExtremes) {
  KestrovaAccountHistoryIncomeRequest request;
  request.type = 2;
  answer(request, R"({"ret":"0","income_info":{"ft":"2015-03-01","tt":"2015-03-04","income_list":[
      {"settlement_time":"2015-03-01","sp_income_amount":"1000"},
      {"settlement_time":"2015-03-02","sp_income_amount":"-250"},
      {"settlement_time":"2015-03-03","sp_income_amount":"500"},
      {"settlement_time":"2015-03-03","sp_income_amount":"1234"}]}})");
  auto history = request.historyIncome();
  ASSERT_TRUE(history && history->historyIncomeDictionary);
  const std::map<std::string, double> expected = {
      {"2015-03-01", 10.0}, {"2015-03-02", -2.5}, {"2015-03-03", 12.34}};
  EXPECT_EQ(*history->historyIncomeDictionary, expected);
  EXPECT_EQ(history->minHistoryIncome, -2.5);
  EXPECT_EQ(history->maxHistoryIncome, 12.34);
  EXPECT_EQ(history->historyIncomeStartDate, "2015-03-01");
  EXPECT_EQ(history->historyIncomeEndDate, "2015-03-04");

  // Type 1 reads "total_income_list" and "total_income_amount": "-100" gives -1.0. With only
  // negative values the maximum stays at DBL_MIN, the smallest positive double, and never drops
  // below zero.
  auto negative = KestrovaAccountHistoryIncomeRequest::parseHistoryIncomeDicWithData(
      json(R"({"total_income_list":[{"settlement_time":"2015-03-01","total_income_amount":"-100"}]})"), 1);
  EXPECT_EQ(negative->maxHistoryIncome, DBL_MIN);
  EXPECT_EQ(negative->minHistoryIncome, -1.0);

  // A row that cannot be read, an empty list or an unknown kind set nothing.
  for (auto [data, type] : std::initializer_list<std::pair<const char*, uint32_t>>{
           {R"({"arr_sql_rows":[{"settlement_time":"2015-03-01","total_sp_income_amount":"1"},7]})", 0},
           {R"({"arr_sql_rows":[]})", 0},
           {R"({"arr_sql_rows":[{"settlement_time":"2015-03-01"}]})", 3}}) {
    // Type 0 reads "arr_sql_rows": a single element that is not an object (the 7) voids the whole
    // dictionary, and type 3 reads nothing at all.
    auto empty = KestrovaAccountHistoryIncomeRequest::parseHistoryIncomeDicWithData(json(data), type);
    ASSERT_TRUE(empty);
    EXPECT_FALSE(empty->historyIncomeDictionary) << data;
    EXPECT_EQ(empty->maxHistoryIncome, 0);
  }

  request.type = 1;  // the answer carries no "total_income_info"
  // historyIncome reads the stored answer at call time, so changing type after the answer changes
  // which key is looked up.
  EXPECT_FALSE(request.historyIncome());
}

// Pins the device zone and the manual clock so that "today" is fixed; TearDown puts the earlier
// zone back.
class DaySeriesTest : public TradingParserTest {
 protected:
  void SetUp() override {
    TradingParserTest::SetUp();
    previousZone_ = kit::deviceTimeZone();
    ASSERT_TRUE(kit::setDeviceTimeZone("Asia/Shanghai"));
    // 2015-03-05 00:30 in Shanghai: still the 4th in UTC, so the zone decides the day.
    time_.clock().setWallTime(kit::Clock::WallTime(std::chrono::seconds(1425486600)));
  }
  void TearDown() override { kit::setDeviceTimeZone(previousZone_); }

  testsupport::ManualTime time_;
  std::string previousZone_;
};

// fillDaySeries(n) makes n "MM.dd" days ending today (03.05 in Shanghai). Each day takes the
// dictionary value stored under its "yyyy-MM-dd" key, or else carries the previous day's value,
// starting from 0. "2015/03/04" never matches, so 03.04 carries 1.25 rather than 99.
TEST_F(DaySeriesTest, DaysEndTodayAndCarryTheLastValue) {
  HistoryIncome history;
  history.historyIncomeDictionary =
      std::map<std::string, double>{{"2015-03-01", 3.5}, {"2015-03-03", 1.25}, {"2015/03/04", 99}};
  history.fillDaySeries(7);
  EXPECT_EQ(history.datesArray,
            (std::vector<std::string>{"02.27", "02.28", "03.01", "03.02", "03.03", "03.04", "03.05"}));
  EXPECT_EQ(history.valuesArray, (std::vector<double>{0, 0, 3.5, 3.5, 1.25, 1.25, 1.25}));

  // Each call replaces both arrays rather than appending to them.
  history.fillDaySeries(1);
  EXPECT_EQ(history.datesArray, std::vector<std::string>{"03.05"});
  EXPECT_EQ(history.valuesArray, std::vector<double>{0});  // nothing carried into the one day
  history.fillDaySeries(0);
  EXPECT_TRUE(history.datesArray.empty());
  EXPECT_TRUE(history.valuesArray.empty());

  HistoryIncome none;
  none.fillDaySeries(5);
  // Without a dictionary every value is 0, yet the dates still end today.
  EXPECT_EQ(none.valuesArray, std::vector<double>(5, 0.0));
  EXPECT_EQ(none.datesArray.back(), "03.05");
}

}  // namespace
