// The crowdfunding answers: the create-order and order-state mappings, the paging base, the
// project detail merge, rights of each kind, details, and the records' derived texts.
#include <gtest/gtest.h>

#include <tuple>

#include "ApiTestSupport.h"
#include "ParserTestSupport.h"
#include "api/CrowdFundRequests.h"
#include "kit/foundation/Localized.h"

using apitest::answer;
using apitest::ApiServiceTest;
using apitest::ParserTest;
using apitest::sendOffMain;
using namespace kestrova;

namespace {

class CrowdFundServiceTest : public ApiServiceTest {};

// Only a ret of "0" or the number 0 gives 0 and an order. 50000, 60035 and 53003 come through as
// sent. 41017, 1, 52011, 52012, an absent or empty ret, a null, fractional, out-of-range, boolean
// or letter-trailing ret, and a body that is not JSON all give 900002. A 406 keeps 406, while 500
// and 404 give 900001. Unlike the base table in KestrovaRequestTests.cpp, this request accepts a
// numeric 0 and folds 1, 41017, 52011 and 52012 into 900002.
TEST_F(CrowdFundServiceTest, CreateOrderResultCodes) {
  struct Row {
    int status;
    const char* body;
    int32_t code;
  };
  const Row rows[] = {
      {200, R"({"ret":"0","order_id":"O1"})", 0},
      {200, R"({"ret":0})", 0},
      {200, R"({"ret":"50000"})", 50000},
      {200, R"({"ret":"60035"})", 60035},
      {200, R"({"ret":"53003","ret_msg":"您有未支付的订单"})", 53003},
      {200, R"({"ret":"41017"})", 900002},
      {200, R"({"ret":"1"})", 900002},
      {200, R"({"ret":"52011"})", 900002},
      {200, R"({"ret":"52012"})", 900002},
      {200, R"({"ret":""})", 900002},
      {200, R"({"ret":null})", 900002},
      {200, R"({"ret":0.5})", 900002},
      {200, R"({"ret":4294967296})", 900002},
      {200, R"({"ret":"4294967296"})", 900002},
      {200, R"({"ret":-4294967296})", 900002},
      {200, R"({"ret":"0abc"})", 900002},
      {200, R"({"ret":true})", 900002},
      {200, R"({"order_id":"O1"})", 900002},
      {200, "not json", 900002},
      {406, R"({"ret":"0"})", 406},
      {500, R"({"ret":"0"})", 900001},
      {404, "", 900001},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::to_string(row.status) + " " + row.body);
    // Each row routes the same path to its own answer before sending.
    service.on("POST", "/_u/app/cashdesk/create_order", sampleservice::Answer::json(row.body, row.status));
    KTCrowfundCreateOrderRequest request;
    // A fresh order for each row, so no row sees fields an earlier answer wrote into a shared one.
    request.requestOrder = std::make_shared<OrderModel>();
    request.requestOrder->projectId = "P1";
    sendOffMain(request);
    EXPECT_EQ(request.resultCode(), row.code);
    // The order is handed back exactly when the code is 0. A failing answer never yields one, not
    // even the row that has an order_id but no ret.
    EXPECT_EQ(request.createdOrder() != nullptr, row.code == 0);
    // After a 406 retMsg is empty text, not the localized default that other failures leave.
    if (row.code == 406) {
      EXPECT_EQ(request.retMsg(), "");
    }
    // For 53003 the answer's ret_msg is kept as sent.
    if (row.code == 53003) {
      EXPECT_EQ(request.retMsg(), "您有未支付的订单");
    }
  }
}

// "3" gives 1, a 1 or "2" gives 2 whether number or text, and "0", "4", "-1", an absent
// order_status or a failing ret give 3, even when that failing answer says "3".
TEST_F(CrowdFundServiceTest, OrderStateMapping) {
  struct Row {
    const char* body;
    uint32_t status;
  };
  const Row rows[] = {
      {R"({"ret":"0","order_status":"3"})", 1},
      {R"({"ret":"0","order_status":1})", 2},
      {R"({"ret":"0","order_status":"2"})", 2},
      {R"({"ret":"0","order_status":"0"})", 3},
      {R"({"ret":"0","order_status":"4"})", 3},
      {R"({"ret":"0","order_status":"-1"})", 3},
      {R"({"ret":"0"})", 3},
      {R"({"ret":"50000","order_status":"3"})", 3},
  };
  KTCrowfundCheckRequest request;  // one object, re-sent as the polling does
  request.orderId = "O1";
  for (const auto& row : rows) {
    SCOPED_TRACE(row.body);
    service.on("GET", "/app/cashdesk/query_order", sampleservice::Answer::json(row.body));
    sendOffMain(request);
    EXPECT_EQ(request.orderStatus(), row.status);
  }
}

class CrowdFundParserTest : public ParserTest {};

// orderDesc takes a non-empty status_desc, else ret_msg, else the localized default. A failing ret
// takes ret_msg and ignores status_desc and pay_time.
TEST_F(CrowdFundParserTest, OrderDescriptionAndPayTime) {
  KTCrowfundCheckRequest request;
  // The status_desc here is empty, so ret_msg is used.
  answer(request, R"({"ret":"0","ret_msg":"处理中","status_desc":"","pay_time":"2015-03-05 10:00"})");
  EXPECT_EQ(request.orderDesc(), "处理中");
  EXPECT_EQ(request.orderPayTime(), "2015-03-05 10:00");
  answer(request, R"({"ret":"0","status_desc":"支付成功","pay_time":""})");
  EXPECT_EQ(request.orderDesc(), "支付成功");
  // An empty pay_time reads as none, not as empty text.
  EXPECT_FALSE(request.orderPayTime());
  answer(request, R"({"ret":"0","status_desc":null})");
  // Neither status_desc, which is null, nor ret_msg gives a text, so the localized default is
  // left.
  EXPECT_EQ(request.orderDesc(), kit::localizedString("string_request_error"));
  answer(request, R"({"ret":"1","ret_msg":"失败了","status_desc":"x","pay_time":"y"})",
         KTResultCodeBadResponse);
  EXPECT_EQ(request.orderDesc(), "失败了");
  EXPECT_FALSE(request.orderPayTime());
}

TEST_F(CrowdFundParserTest, CreatedOrderIsTheCallersOrder) {
  KTCrowfundCreateOrderRequest request;
  auto order = std::make_shared<OrderModel>();
  order->projectId = "P1";
  order->status = 7;
  request.requestOrder = order;
  // order_id comes as the number 8812 and becomes the text "8812", remain_pay_time comes as the
  // text "900" and becomes the number 900, and the status text goes to statusDesc.
  answer(request, R"({"ret":"0","order_id":8812,"status":"待支付","create_time":"2015-03-05 10:00",
      "remain_pay_time":"900"})");
  auto created = request.createdOrder();
  // The same pointer as requestOrder: the answer is written into the caller's order rather than a
  // new one, so anything holding that order sees it.
  ASSERT_EQ(created, order);
  EXPECT_EQ(order->orderId, "8812");
  EXPECT_EQ(order->statusDesc, "待支付");
  EXPECT_EQ(order->createTime, "2015-03-05 10:00");
  EXPECT_EQ(order->remainTime, 900);
  EXPECT_EQ(order->status, 7u);  // the state number is not the state text
}

TEST_F(CrowdFundParserTest, PagingTotalAndEmptyLists) {
  // sql_found_rows is read leniently: the text "25", the number 25.9 cut down, and " 25abc" with a
  // leading space and trailing letters all give 25. The base reads ret strictly.
  for (const char* total : {R"("25")", "25.9", R"(" 25abc")"}) {
    KTCrowdFundAssetListRequest request;
    // The body is built as {"ret":"0","sql_found_rows":<total>}, with no list in it.
    answer(request, std::string(R"({"ret":"0","sql_found_rows":)") + total + "}");
    EXPECT_EQ(request.totalCount(), 25) << total;
    EXPECT_FALSE(request.assetArray());  // no list: none, not empty
  }
  KTCrowdFundAssetListRequest failed;
  // A failing ret gives a total of 0 and no list, though both are in the answer.
  answer(failed, R"({"ret":"1","sql_found_rows":"25","project_info_list":[{}]})", KTResultCodeBadResponse);
  EXPECT_EQ(failed.totalCount(), 0);
  EXPECT_FALSE(failed.dataArray());
  KTCrowdFundBonusListRequest empty;
  answer(empty, R"({"ret":"0","bonus_detail_list":[]})");
  EXPECT_FALSE(empty.dataArray());
}

// Ids sent as numbers: "as text" and "as sent" fields both hold the server's decimal text; texts
// stay exactly as sent.
TEST_F(CrowdFundParserTest, IdsSentAsNumbers) {
  // In the first project sold_amount 98765432 is in hundredths: 987654.32 is cut to 987654 and
  // grouped as "987,654". project_progress 42.3 shows as 42%. purchase_counts 234567 is 23.4567
  // ten-thousands, rounded to "23.5万".
  KTCrowdFundProjectListRequest list;
  answer(list, R"({"ret":"0","project_info_list":[
      {"project_code":12,"project_name":"咖啡馆","sold_amount":"98765432","project_progress":"42.3",
       "time_status":"1","amount_status":0,"purchase_counts":"234567","remain_days":9},
      {"project_code":"0012","project_name":"书店"},
      {"project_code":12,"project_name":"咖啡馆二期"}]})");
  auto projects = list.projectListArray();
  ASSERT_TRUE(projects);
  ASSERT_EQ(projects->size(), 3u);
  EXPECT_EQ(projects->at(0)->projectId, "12");
  // The text "0012" keeps its leading zeros, since ids are not turned into numbers.
  EXPECT_EQ(projects->at(1)->projectId, "0012");
  EXPECT_EQ(projects->at(0)->soldAmountString(), "987,654");
  EXPECT_EQ(projects->at(0)->statusDescription(), "筹集中42%");
  EXPECT_EQ(projects->at(0)->supportCountString(), "23.5万");
  EXPECT_EQ(projects->at(0)->remainDayString(), "9");
  // projectListDic keys by the id text: "12" comes twice and keeps the later project, while "0012"
  // is a key of its own, which makes 2 entries from 3 projects.
  auto byId = list.projectListDic();
  ASSERT_TRUE(byId);
  EXPECT_EQ(byId->size(), 2u);
  EXPECT_EQ(byId->at("12")->name, "咖啡馆二期");

  KTCrowdFundProjectDetailRequest detail;
  // The asked project is set before sending, and the answer is merged into it; project_code 99
  // does not replace its id.
  detail.project = std::make_shared<CrowdFundProject>();
  detail.project->projectId = "12";
  answer(detail, R"({"ret":"0","project_info":{"project_code":99,"project_name":"咖啡馆","package_info_list":[
      {"package_code":12,"package_name":"一杯","tender_price":"1099","extra_fee":1000,"package_type":"2",
       "single_limit":"5","need_mobile":"1","need_address":"0","buyer_counts":"10000","remain_counts":9999},
      {"package_code":"A-7","tender_price":123456789012}]}})");
  auto project = detail.resultProject();
  ASSERT_TRUE(project && project->packageArray);
  EXPECT_EQ(project->projectId, "12");  // the asked id survives
  ASSERT_EQ(project->packageArray->size(), 2u);
  const auto& cup = *project->packageArray->at(0);
  EXPECT_EQ(cup.packageId, "12");
  // tender_price "1099" is 10.99 in hundredths, cut to "10".
  EXPECT_EQ(cup.priceString(), "10");
  // extra_fee is kept as sent, not scaled like the price.
  EXPECT_EQ(cup.extraFee, 1000);
  EXPECT_EQ(cup.type, 2u);
  EXPECT_EQ(cup.buyLimit, 5u);
  // need_mobile "1" reads as true and need_address "0" as false.
  EXPECT_TRUE(cup.needMobile);
  EXPECT_FALSE(cup.needAddress);
  // buyer_counts 10000 reaches the ten-thousand unit for a package and shows as "1.0万", while
  // remain_counts 9999 stays plain.
  EXPECT_EQ(cup.buyerCountString(), "1.0万");
  EXPECT_EQ(cup.remainCountString(), "9999");
  // A package code that is not a number is kept as sent.
  EXPECT_EQ(project->packageArray->at(1)->packageId, "A-7");
  // 1,234,567,890.12 yuan: a 32-bit float would lose the last digits.
  EXPECT_EQ(project->packageArray->at(1)->priceString(), "1,234,567,890");

  KTCrowdFundElementDetailRequest goods;
  // The right is asked for by element and order; elementId comes back from this input.
  goods.elementId = "E1";
  goods.orderId = "O1";
  answer(goods,
         R"({"ret":"0","project_code":12,"package_code":34,"element_type":3,"counts":"2","check_time":"",
      "delivery_address":{"name":"李四","mobile":"139","address_id":55,"province_code":33,"city_code":3301,
        "county_code":330106,"address":"文三路1号","zip_code":310000},
      "user_info":{"name":"张三","email":5,"mobile":"138"}})");
  auto right = std::dynamic_pointer_cast<CrowdFundGoods>(goods.responseElement());
  ASSERT_TRUE(right);
  EXPECT_EQ(right->projectId, "12");
  EXPECT_EQ(right->packageId, "34");
  // An element_type sent as the number 3 becomes "3" and gives a CrowdFundGoods.
  EXPECT_EQ(right->elementType, "3");
  EXPECT_EQ(right->elementId, "E1");
  EXPECT_EQ(right->count, 2);
  // An empty check_time leaves no grantTime.
  EXPECT_FALSE(right->grantTime);
  ASSERT_TRUE(right->address && right->contact);
  EXPECT_EQ(right->address->addressId, "55");
  // Address codes sent as numbers become their decimal text. The delivery address's own contact
  // takes its name from delivery_address, apart from user_info.
  EXPECT_EQ(right->address->county, "330106");
  EXPECT_EQ(right->address->zipCode, "310000");
  EXPECT_EQ(right->address->contact->name, "李四");
  // An email sent as the number 5 reads as empty text, while ids sent as numbers become text.
  EXPECT_EQ(right->contact->email, "");
  EXPECT_EQ(right->contact->phone, "138");

  // A right that needs only a mobile number: the contact without a delivery address.
  answer(
      goods,
      R"({"ret":"0","need_mobile":"1","user_info":{"name":"张三","mobile":"138","email":"z@example.com"}})");
  // Answering the same request again replaces the right, so the earlier delivery address does not
  // remain.
  right = std::dynamic_pointer_cast<CrowdFundGoods>(goods.responseElement());
  ASSERT_TRUE(right);
  EXPECT_FALSE(right->address);
  ASSERT_TRUE(right->contact);
  EXPECT_EQ(right->contact->name, "张三");
  EXPECT_EQ(right->contact->email, "z@example.com");
}

// element_type decides the kind of each right: "2" gives a CrowdFundBonus, 3 or "1" a
// CrowdFundGoods, and "7" neither, yet it stays in the list. The entry "skipped" is not an object
// and is dropped, so 4 remain.
TEST_F(CrowdFundParserTest, RightsOfEachKind) {
  KTCrowdFundElementListRequest all;
  all.projectId = "P9";
  answer(all, R"({"ret":"0","income_detail_list":[
      {"element_type":"2","element_counts":"3","tender_price":"1500","element_code":7,"grant_time":"2015-04-01"},
      {"element_type":3,"url":"http://example.com/e","element_counts":1},
      {"element_type":"1","url":"http://example.com/x"},
      {"element_type":"7"},
      "skipped"]})");
  auto rights = all.dataArray();
  ASSERT_TRUE(rights);
  ASSERT_EQ(rights->size(), 4u);
  auto bonus = std::dynamic_pointer_cast<CrowdFundBonus>(rights->at(0));
  ASSERT_TRUE(bonus);
  // amount is element_counts times tender_price: 3 × 1500 = 4500.
  EXPECT_EQ(bonus->amount, 4500);
  // element_code 7 becomes elementId "7", and projectId comes from the request input "P9".
  EXPECT_EQ(bonus->elementId, "7");
  EXPECT_EQ(bonus->grantTime, "2015-04-01");
  EXPECT_EQ(bonus->projectId, "P9");
  auto electronic = std::dynamic_pointer_cast<CrowdFundGoods>(rights->at(1));
  ASSERT_TRUE(electronic);
  EXPECT_EQ(electronic->link, "http://example.com/e");
  EXPECT_EQ(electronic->elementType, "3");
  auto delivered = std::dynamic_pointer_cast<CrowdFundGoods>(rights->at(2));
  ASSERT_TRUE(delivered);
  // The type "1" right keeps no link though its answer has a url, while the type 3 right keeps
  // one.
  EXPECT_FALSE(delivered->link);
  EXPECT_FALSE(std::dynamic_pointer_cast<CrowdFundGoods>(rights->at(3)));
  EXPECT_FALSE(std::dynamic_pointer_cast<CrowdFundBonus>(rights->at(3)));

  // In the list without bonuses element_type "2" still gives goods, and the count comes from
  // "counts", not element_counts. The first entry has only element_counts, so its count is 0.
  KTCrowdFundElementWithoutBonusListRequest goodsOnly;
  answer(goodsOnly, R"({"ret":"0","element_detail_list":[{"element_type":"2","element_counts":"4"},
      {"element_type":"3","counts":"2","url":"u"}]})");
  auto goods = goodsOnly.dataArray();
  ASSERT_TRUE(goods);
  EXPECT_EQ(goods->at(0)->count, 0);
  EXPECT_TRUE(std::dynamic_pointer_cast<CrowdFundGoods>(goods->at(0)));
  EXPECT_EQ(goods->at(1)->count, 2);
  EXPECT_EQ(std::dynamic_pointer_cast<CrowdFundGoods>(goods->at(1))->link, "u");

  KTCrowdFundBonusListRequest badges;
  answer(badges,
         R"({"ret":"0","bonus_detail_list":[{"element_counts":3,"tender_price":"5000","grant_time":"x"}]})");
  // Every entry of the bonus list is a bonus even without element_type; element_counts as the
  // number 3 times "5000" gives 15000.
  auto badge = std::dynamic_pointer_cast<CrowdFundBonus>(badges.dataArray()->at(0));
  EXPECT_EQ(badge->amount, 15000);
  // A grant_time of "x" is not kept, while the date texts above are.
  EXPECT_FALSE(badge->grantTime);
  EXPECT_FALSE(badge->elementType);

  // In the bonus detail amount is 2 × 250 = 500 and grantTime comes from check_time. Unlike the
  // goods detail, the elementId and orderId inputs are not copied into the right.
  KTCrowdFundBonusDetailRequest badgeDetail;
  badgeDetail.elementId = "E1";
  badgeDetail.orderId = "O1";
  answer(badgeDetail, R"({"ret":"0","element_counts":"2","tender_price":"250","check_time":"2015-05-01"})");
  auto detail = std::dynamic_pointer_cast<CrowdFundBonus>(badgeDetail.responseElement());
  ASSERT_TRUE(detail);
  EXPECT_EQ(detail->amount, 500);
  EXPECT_EQ(detail->elementId, "");
  EXPECT_EQ(detail->orderId, "");
  EXPECT_EQ(detail->grantTime, "2015-05-01");
}

TEST_F(CrowdFundParserTest, HoldingsTransactionsAndOrders) {
  KTCrowdFundAssetListRequest holdings;
  answer(holdings, R"({"ret":"0","project_info_list":[{"project_code":12,"project_name":"咖啡馆",
      "element_share_total_num":"2.7","element_total_num":"5","supported_total_amount":"300000","time_status":"0",
      "amount_status":"1"}]})");
  // element_share_total_num "2.7" is cut to a bonusCount of 2, and supported_total_amount is kept
  // as sent. itemId and itemName come from project_code and project_name, and time_status "0"
  // gives state 0, as for projects.
  auto holding = holdings.assetArray()->at(0);
  EXPECT_EQ(holding->bonusCount, 2);
  EXPECT_EQ(holding->elementCount, 5);
  EXPECT_EQ(holding->payAmount, 300000);
  EXPECT_EQ(holding->itemId(), "12");
  EXPECT_EQ(holding->itemName(), "咖啡馆");
  EXPECT_EQ(holding->crowdFundStatus(), 0u);

  KTCrowdFundBuyDetailListRequest lines;
  answer(lines, R"({"ret":"0","trans_detail_list":[{"order_id":"O1","trans_amount":"100","order_status":"3"},
      {"order_id":"O1","trans_amount":"200"}]})");
  auto rows = lines.dataArray();
  ASSERT_TRUE(rows);
  // Two lines with the same order_id but a different trans_amount and order_status compare equal
  // and hash alike.
  EXPECT_TRUE(*rows->at(0) == *rows->at(1));
  EXPECT_EQ(rows->at(0)->hash(), rows->at(1)->hash());
  // order_status "3" is kept as 3 here, while the check request maps "3" to 1.
  EXPECT_EQ(rows->at(0)->statusCode, 3u);

  KTCrowdFundTransactionDetailRequest order;
  order.orderId = "O1";
  // orderId stays the asked "O1" over the answer's "other", total_amount is kept as sent and
  // buy_time becomes createTime. A null email still gives a contact. With no bank or delivery
  // address, payBankName is empty and no address is made.
  answer(order, R"({"ret":"0","order_id":"other","total_amount":"2198","counts":"2","buy_time":"t",
      "user_info":{"name":"张三","mobile":"138","email":null}})");
  auto detail = order.responseOrder();
  ASSERT_TRUE(detail);
  EXPECT_EQ(detail->orderId, "O1");
  EXPECT_EQ(detail->payBankName, "");
  EXPECT_EQ(detail->orderAmount, 2198);
  EXPECT_EQ(detail->createTime, "t");
  ASSERT_TRUE(detail->contact);
  EXPECT_EQ(detail->contact->name, "张三");
  EXPECT_FALSE(detail->address);
}

TEST(CrowdFundRecordTest, ProjectStatesAndCounts) {
  struct Row {
    uint32_t timeStatus;
    uint32_t amountStatus;
    float progress;
    uint32_t status;
    const char* text;
  };
  // timeStatus 0 gives state 0 whatever the amount. 2 gives 1 when amountStatus is 1 and 3 when it
  // is 0. 1 with amountStatus 0 gives 2, with the progress as a whole percent; with amountStatus 1
  // it gives 1 and the ended text, even at progress 100.
  const Row rows[] = {
      {0, 1, 0, 0, "未开始"},        {2, 1, 0, 1, "筹集结束"},   {2, 0, 0, 3, "筹集结束"},
      {1, 0, 42.3f, 2, "筹集中42%"}, {1, 1, 100, 1, "筹集结束"},
  };
  for (const auto& row : rows) {
    CrowdFundProject project;
    project.timeStatus = row.timeStatus;
    project.amountStatus = row.amountStatus;
    project.progress = row.progress;
    project.remainDay = 12;
    EXPECT_EQ(project.crowdFundStatus(), row.status) << row.text;
    EXPECT_EQ(project.statusDescription(), row.text);
    // Before the start remainDayString gives "0" whatever remainDay holds; otherwise it gives the
    // day count.
    EXPECT_EQ(project.remainDayString(), row.timeStatus == 0 ? "0" : "12");
  }
  struct Count {
    int64_t count;
    const char* project;
  };
  // A project's support count switches to the ten-thousand unit at 100000: 99999 stays plain,
  // 100000 shows as "10万" with no decimal, and 234567 rounds to "23.5万".
  for (auto [count, text] : {Count{99999, "99999"}, Count{100000, "10万"}, Count{234567, "23.5万"}}) {
    CrowdFundProject project;
    project.supportCount = count;
    EXPECT_EQ(project.supportCountString(), text);
  }
  CrowdFundPackage package;
  // A package switches at 10000 and shows one decimal, so 10000 gives "1.0万".
  for (auto [count, text] : {Count{9999, "9999"}, Count{10000, "1.0万"}, Count{234567, "23.5万"}}) {
    package.totalCount = static_cast<int32_t>(count);
    EXPECT_EQ(package.totalCountString(), text);
  }
  CrowdFundProject sold;
  // soldAmount is in hundredths and cut: 199 is 1.99, shown as "1".
  sold.soldAmount = 199;
  EXPECT_EQ(sold.soldAmountString(), "1");
  for (auto [type, goods, bonus] :
       std::initializer_list<std::tuple<const char*, bool, bool>>{{"1", true, false},
                                                                  {"3", true, false},
                                                                  {"2", false, true},
                                                                  {"", false, false},
                                                                  {"7", false, false}}) {
    // "1" and "3" make goods and "2" a bonus, while "" and "7" make neither.
    auto element = CrowdFundElement::createElementWithType(type);
    EXPECT_EQ(std::dynamic_pointer_cast<CrowdFundGoods>(element) != nullptr, goods) << type;
    EXPECT_EQ(std::dynamic_pointer_cast<CrowdFundBonus>(element) != nullptr, bonus) << type;
  }
}

}  // namespace
