// The insurance answers: the order preview, the pay and check results written into the one order,
// the purchases awaiting confirmation and the policy file.
#include <gtest/gtest.h>

#include "ParserTestSupport.h"
#include "api/InsuranceRequests.h"

using apitest::answer;
using apitest::ParserTest;
using namespace kestrova;

namespace {

class InsuranceParserTest : public ParserTest {};

TEST_F(InsuranceParserTest, OrderPreview) {
  KTInsuranceOrderRequest request;
  // A null mobile reads as empty text, expected_rate_of_return "4.5" as the number 4.5 and sp_id
  // 900 as the text "900". amount is not in the answer and stays 0.
  answer(request, R"({"ret":"0","name":"张三","cert_type":"0","cert_no":"110***","mobile":null,
      "insured_man":"张三","eneficail_owner":"法定","product_name":"安心保","finance_cycle":"365",
      "expected_rate_of_return":"4.5","effective_date":"2015-03-06","sp_id":900})");
  auto preview = request.insuranceOrder();
  ASSERT_TRUE(preview);
  EXPECT_EQ(preview->name, "张三");
  EXPECT_EQ(preview->mobile, "");
  EXPECT_EQ(preview->eneficailOwner, "法定");
  EXPECT_EQ(preview->fundName, "安心保");
  EXPECT_EQ(preview->productDuration, "365");
  EXPECT_EQ(preview->productRate, 4.5);
  EXPECT_EQ(preview->spId, "900");
  EXPECT_EQ(preview->amount, 0);
  // A JSON array gives no preview, and the earlier preview is not kept either.
  answer(request, R"(["not","an","object"])");
  EXPECT_FALSE(request.insuranceOrder());
  // A failing ret gives no preview, though the answer holds fields.
  answer(request, R"({"ret":"50000","name":"x"})", KTResultCodeSessionInvalid);
  EXPECT_FALSE(request.insuranceOrder());
}

TEST_F(InsuranceParserTest, OneOrderThroughPayAndCheck) {
  auto order = std::make_shared<InsuranceTransationOrder>();
  order->itemId = "2001";
  KTInsuranceBuyRequest pay;
  pay.order = order;
  // A 41017 answer gives no resultOrder.
  answer(pay, R"({"ret":"41017","order_id":"IO1"})", KTResultCodeInsuranceProcessing);
  EXPECT_FALSE(pay.resultOrder());
  EXPECT_EQ(order->orderId, "");  // untouched while the payment is in progress
  answer(pay, R"({"ret":"0","order_id":"IO1"})");
  // On success resultOrder is the caller's own order, now carrying order_id.
  EXPECT_EQ(pay.resultOrder(), order);
  EXPECT_EQ(order->orderId, "IO1");

  KTinsuranceCheckRequest check;
  check.order = order;
  // The check writes its answer into that same order: a null has_receive_money_way reads as false,
  // and income_receive_date goes to recieveDate.
  answer(check, R"({"ret":"0","pay_time":"2015-03-05 10:00","has_receive_money_way":null,"result_desc":"成功",
      "effective_date":"2015-03-06","expired_date":"2016-03-05","income_receive_date":"2016-03-07"})");
  EXPECT_EQ(check.resultOrder(), order);
  EXPECT_EQ(order->payTime, "2015-03-05 10:00");
  EXPECT_FALSE(order->hasUpload);
  EXPECT_EQ(order->resultDesc, "成功");
  EXPECT_EQ(order->expiredDate, "2016-03-05");
  EXPECT_EQ(order->recieveDate, "2016-03-07");
  answer(check, R"({"ret":"0","has_receive_money_way":"1"})");
  // The result is not used; the checks read what the call left in the shared order.
  check.resultOrder();
  EXPECT_TRUE(order->hasUpload);
  // An answer without order_id leaves the id the pay step set.
  EXPECT_EQ(order->orderId, "IO1");
}

TEST_F(InsuranceParserTest, PurchasesAndPolicyFile) {
  KTGetBillConfirmItemArrayRequest bills;
  // No order_info gives an empty list, not none, unlike the crowdfunding lists.
  answer(bills, R"({"ret":"0"})");
  ASSERT_TRUE(bills.billConfirmItemArray());
  EXPECT_TRUE(bills.billConfirmItemArray()->empty());
  answer(bills,
         R"({"ret":"0","order_info":[{"order_time":"2015-03-05","bank_name":"招商银行","amount":"100000"},
      7,{"amount":250.5}]})");
  auto items = bills.billConfirmItemArray();
  ASSERT_TRUE(items);
  ASSERT_EQ(items->size(), 2u);
  EXPECT_EQ(items->at(0)->bankName, "招商银行");
  EXPECT_EQ(items->at(0)->amount, 100000);
  EXPECT_EQ(items->at(1)->amount, 250.5);
  // A failing ret gives no list.
  answer(bills, R"({"ret":"1"})", KTResultCodeBadResponse);
  EXPECT_FALSE(bills.billConfirmItemArray());

  KTGetBillConformInfoRequest policy;
  // An answer with no ret still gives the info; with no policy detail and no confirm items, there
  // is no detail and the item list is empty.
  answer(policy, R"({"product_name":"安心保"})");
  auto info = policy.billConfirmInfo();
  ASSERT_TRUE(info);
  EXPECT_EQ(info->productName, "安心保");
  EXPECT_FALSE(info->policyDetail);
  EXPECT_TRUE(info->confirmItemArray.empty());

  KTInsurancePolicyURLRequest url;
  answer(url, R"({"ret":"0","url":"https://example.com/p.pdf"})");
  EXPECT_EQ(url.insuranceURL(), "https://example.com/p.pdf");
  // A null url reads as none.
  answer(url, R"({"ret":"0","url":null})");
  EXPECT_FALSE(url.insuranceURL());
}

}  // namespace
