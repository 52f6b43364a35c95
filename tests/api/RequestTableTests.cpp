// Every request class as the service receives it: method, scheme, path, parameters and their
// encoding, and whether the session ticket came along.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "RequestTableSupport.h"
#include "api/AccountRequests.h"
#include "api/CardRequests.h"
#include "api/ProductRequests.h"
#include "kit/foundation/Bundle.h"

using apitest::ApiServiceTest;
using apitest::sendOffMain;
using kit::TextEncoding;
using namespace kestrova;

namespace {

using apitest::kTricky;
using apitest::plain;
using apitest::with;
using Case = apitest::RequestCase;

// Uses the ApiServiceTest fixture (service, setTicket) without changes, under a name of its own.
class RequestTableTest : public ApiServiceTest {};

TEST_F(RequestTableTest, EveryRequestAsTheServiceReceivesIt) {
  // The "from" parameter of most requests carries the app's short version. An empty version would
  // make those cases pass vacuously.
  const std::string v = kit::Bundle::main().shortVersion();
  ASSERT_FALSE(v.empty());
  // The last field of each case names the encoding used to decode its received query or form.
  // Requests differ, so a wrong encoding shows up as garbled Chinese or garbled kTricky values.
  const auto GB = TextEncoding::kGB18030;
  const auto UTF8 = TextEncoding::kUTF8;
  const std::vector<Case> cases = {
      // Account and identity.
      {"account info",
       plain<KestrovaAccountInfoRequest>,
       "GET",
       "https",
       "/app/user/get_account_info/",
       {{"from", v}},
       GB},
      {"asset",
       plain<KestrovaAccountAssetRequest>,
       "GET",
       "https",
       "/app/0/account/0/get_asset_info/0",
       {{"from", v}},
       GB},
      {"auth status",
       plain<KestrovaUserAuthenticateRequest>,
       "GET",
       "https",
       "/app/0/user/0/get_user_auth_status/0",
       {{"from", v}},
       GB},
      {"cert status",
       plain<KestrovaGetIdentifyStatusRequest>,
       "GET",
       "https",
       "/app/0/auth/0/get_cert_status/0",
       {{"from", v}},
       GB},
      {"constraints",
       [] { return with<KTAccountConstraintRequest>([](auto& r) { r.itemId = kTricky; }); },
       "GET",
       "https",
       "/app/user/query_constraints",
       {{"from", v}, {"item_id", kTricky}},
       GB},
      {"complete info",
       plain<KestrovaUserCompleteInfoRequest>,
       "GET",
       "https",
       "/app/0/user/0/info_repair/0",
       {{"from", v}},
       GB},
      {"open account",
       [] {
         return with<KestrovaOpenAccountRequest>([](auto& r) {
           r.token = "tk";
           // The space, & and = in the name would split or change the form pairs unless they are
           // encoded.
           r.trueName = "张 三&=";
           r.identfyCode = "ENC-ID";
           r.key = "ENC-KEY";
           r.payPwd = "ENC-PWD";
           r.confirmPayPwd = "ENC-PWD2";
           r.questionHeader = "我的";
           r.questionFooter = "小学+名称";
           r.answer = kTricky;
           r.securityIndex = "7";
           // The expected parameters also contain trans_place_mobile "3" and has_security_control
           // "1", which the request adds without being set.
           r.noiseValues = "n1,n2";
         });
       },
       "POST",
       "https",
       "/_u/app/user/info_repair",
       {{"from", v},
        {"trans_place_mobile", "3"},
        {"true_name", "张 三&="},
        {"certificate_code", "ENC-ID"},
        {"key", "ENC-KEY"},
        {"pay_pwd", "ENC-PWD"},
        {"confirm_pay_pwd", "ENC-PWD2"},
        {"who1", "我的"},
        {"type1", "小学+名称"},
        {"answer1", kTricky},
        {"token", "tk"},
        {"security_index", "7"},
        {"noise_values", "n1,n2"},
        {"has_security_control", "1"}},
       GB},
      {"open account without question",
       [] {
         // Without a question header, the answer and footer are not sent even though they are set.
         // The unset fields (true_name, certificate_code, token and others) are left out instead
         // of being sent empty.
         return with<KestrovaOpenAccountRequest>([](auto& r) {
           r.key = "K";
           r.payPwd = "P";
           r.answer = "ignored";
           r.questionFooter = "ignored";
         });
       },
       "POST",
       "https",
       "/_u/app/user/info_repair",
       {{"from", v},
        {"trans_place_mobile", "3"},
        {"key", "K"},
        {"pay_pwd", "P"},
        {"has_security_control", "1"}},
       GB},
      {"risk score",
       [] { return with<KestrovaUpdateRiskRequest>([](auto& r) { r.score = "42 分"; }); },
       "POST",
       "https",
       "/_u/app/user/update_risk_level",
       {{"score", "42 分"}, {"from", v}},
       UTF8},
      {"ID images submitted",
       [] {
         // The image ids come from fields with underscored names and go out under the same keys.
         return with<KestrovaUploadSuccessRequest>([](auto& r) {
           r.front_img_id = "F1";
           r.back_img_id = "B2";
         });
       },
       "POST",
       "https",
       "/_u/app/auth/id_auth_apply",
       {{"from", v}, {"front_img_id", "F1"}, {"back_img_id", "B2"}},
       GB},
      // Products, yields and content.
      {"product list, defaults",
       plain<KestrovaProductListRequest>,
       "GET",
       "https",
       "/app/mall/get_all_item",
       {{"from", v}, {"pn", "0"}, {"ps", "10"}},
       GB},
      {"product list, page 2 of 25",
       [] {
         // pageNum and countPerPage go out as pn and ps. The defaults case above expects 0 and 10.
         return with<KestrovaProductListRequest>([](auto& r) {
           r.pageNum = 2;
           r.countPerPage = 25;
         });
       },
       "GET",
       "https",
       "/app/mall/get_all_item",
       {{"from", v}, {"pn", "2"}, {"ps", "25"}},
       GB},
      {"yield table",
       plain<KestrovaRateRequest>,
       "GET",
       "https",
       "/app/0/mall/0/get_yield/0",
       {{"from", v}},
       GB},
      {"product detail",
       [] {
         // The detail request takes item_id from its item record, so the record must be set before
         // sending.
         return with<KestrovaProductDetailRequest>([](auto& r) {
           r.item = std::make_shared<ProductItem>();
           r.item->itemId = "基金 1&2";
         });
       },
       "GET",
       "https",
       "/app/mall/get_item_info",
       {{"from", v}, {"item_id", "基金 1&2"}},
       GB},
      {"yield history",
       [] {
         // The expected parameter order differs from the list case, but Params is a map, so only
         // the pairs are compared.
         return with<KestrovaHistoryYieldRequest>([](auto& r) {
           r.itemID = "1001";
           r.countPerPage = 30;
         });
       },
       "GET",
       "https",
       "/app/0/mall/0/get_history_yield/0",
       {{"item_id", "1001"}, {"from", v}, {"pn", "0"}, {"ps", "30"}},
       GB},
      {"share texts",
       plain<KestrovaShareContentRequest>,
       "GET",
       "http",
       "/content/resource/mobile/content.cfg",
       {},
       UTF8},
      {"update",
       plain<KestrovaUpdateRequest>,
       "GET",
       "http",
       "/content/resource/mobile/ios/update.cfg",
       {},
       GB},
      {"notices",
       plain<KestrovaNoticeCenterRequest>,
       "GET",
       "http",
       "/content/resource/mobile/noticecenter_version.cfg",
       {},
       UTF8},
      {"launch image",
       plain<KestrovaLaunchImageRequest>,
       "GET",
       "http",
       "/content/resource/mobile/launch_ios.cfg",
       {},
       GB},
      {"help",
       plain<KestrovaHelpInfoRequest>,
       "GET",
       "http",
       "/content/resource/mobile/helpcenter.cfg",
       {},
       UTF8},
      {"insurance intro",
       plain<KTInsuranceIntroRequest>,
       "GET",
       "http",
       "/content/resource/mobile/insurance_intro.cfg",
       {},
       UTF8},
      // Bank cards.
      {"bind-card info",
       plain<KestrovaBindCardInfoRequest>,
       "GET",
       "https",
       "/app/card/auth/query",
       {{"from", v}, {"item_id", "1"}},
       GB},
      {"SMS code",
       [] {
         // The space in the card number must reach the service unchanged after UTF-8 decoding.
         return with<KestrovaSendVcodeRequest>([](auto& r) {
           r.bankCode = "4004";
           r.cardNum = "6222 0000";
           r.mobile = "13800000000";
           r.key = "key";
         });
       },
       "POST",
       "https",
       "/_u/app/card/auth/sendsms",
       {{"from", v},
        {"bank_code", "4004"},
        {"card_no", "6222 0000"},
        {"mobile", "13800000000"},
        {"key", "key"}},
       UTF8},
      {"SMS code for a channel change",
       [] {
         // Without a card number and mobile those keys are left out, and the channel-change flag
         // and product id are added.
         return with<KestrovaSendVcodeRequest>([](auto& r) {
           r.bankCode = "4004";
           r.key = "key";
           r.channelChangeFlag = "1";
           r.productId = "1001";
         });
       },
       "POST",
       "https",
       "/_u/app/card/auth/sendsms",
       {{"from", v},
        {"bank_code", "4004"},
        {"key", "key"},
        {"channel_change_flag", "1"},
        {"product_id", "1001"}},
       UTF8},
      {"bind",
       [] {
         return with<KestrovaBindCardRequest>([](auto& r) {
           r.bankCode = "4004";
           r.cardNum = "6222";
           r.mobile = "138";
           r.vcode = "123456";
           r.key = "key";
           r.bankProvince = "北京";
           r.bankCity = "北京市";
           r.addressProvince = "广东";
           r.addressCity = "深圳";
           r.addressDetail = kTricky;
         });
       },
       "POST",
       "https",
       "/_u/app/card/auth/bind",
       {{"from", v},
        {"trans_place_mobile", "3"},
        {"bank_code", "4004"},
        {"card_no", "6222"},
        {"mobile", "138"},
        {"v_code", "123456"},
        {"key", "key"},
        {"bank_province_name", "北京"},
        {"bank_city_name", "北京市"},
        {"contact_province_name", "广东"},
        {"contact_city_name", "深圳"},
        {"contact_address", kTricky}},
       UTF8},
      {"bind with a cleared contact address: the cleared fields go out empty",
       [] {
         // Unlike the open-account request, bind sends cleared address fields as empty values
         // instead of leaving them out.
         return with<KestrovaBindCardRequest>([](auto& r) {
           r.bankCode = "4004";
           r.cardNum = "6222";
           r.mobile = "138";
           r.vcode = "123456";
           r.key = "key";
           r.bankProvince = "北京";
           r.bankCity = "北京市";
           r.addressProvince = "";
           r.addressCity = "";
           r.addressDetail = "";
         });
       },
       "POST",
       "https",
       "/_u/app/card/auth/bind",
       {{"from", v},
        {"trans_place_mobile", "3"},
        {"bank_code", "4004"},
        {"card_no", "6222"},
        {"mobile", "138"},
        {"v_code", "123456"},
        {"key", "key"},
        {"bank_province_name", "北京"},
        {"bank_city_name", "北京市"},
        {"contact_province_name", ""},
        {"contact_city_name", ""},
        {"contact_address", ""}},
       UTF8},
      {"cards of a product",
       [] {
         // type selects the path. Type 0 asks for the cards of a product and sends item_id, while
         // type 1 asks for the user's list and sends no item_id.
         return with<KestrovaBankListRequest>([](auto& r) {
           r.type = 0;
           r.itemID = "1001";
         });
       },
       "GET",
       "https",
       "/app/0/bank/0/get_bank_card_list_by_item_id/0",
       {{"from", v}, {"item_id", "1001"}},
       GB},
      {"user bank list",
       [] { return with<KestrovaBankListRequest>([](auto& r) { r.type = 1; }); },
       "GET",
       "https",
       "/app/0/bank/0/get_user_bank_card_list/0",
       {{"from", v}},
       GB},
      {"user card list",
       plain<KestrovaKTCardListRequest>,
       "GET",
       "https",
       "/app/bank/get_user_bank_card_list/",
       {{"from", v}},
       GB},
      {"card channel",
       [] {
         // spId is set but is not among the expected parameters, so it must not be sent.
         return with<KestrovaCardChannelRequest>([](auto& r) {
           r.cardNum = "6222";
           r.bankCode = "4004";
           r.spId = "sp";
         });
       },
       "GET",
       "https",
       "/channel/query_available_channels",
       {{"from", v}, {"card_no", "6222"}, {"bank_code", "4004"}},
       GB},
      {"card city",
       [] {
         // The card number goes out under the key account_no here, while the other card requests
         // use card_no.
         return with<KestrovaSetCardCityRequest>([](auto& r) {
           r.bankCode = "4004";
           r.cardNum = "6222";
           r.bankProvince = "浙江";
           r.bankCity = "杭州";
           r.branchName = "西湖支行";
           r.token = "t";
           r.itemId = "1001";
         });
       },
       "POST",
       "https",
       "/_u/app/bank/set_bank_card_attribution",
       {{"from", v},
        {"bank_code", "4004"},
        {"account_no", "6222"},
        {"bank_province_name", "浙江"},
        {"bank_city_name", "杭州"},
        {"branch_name", "西湖支行"},
        {"token", "t"},
        {"item_id", "1001"}},
       GB},
  };

  // The ticket must be set before sending. The shared check then expects the cookie on every https
  // case and none on http.
  setTicket("TICKET");
  apitest::expectReceivedAsTabled(service, cases);
}

}  // namespace

namespace {

// Sends real requests against the packaged sample answers instead of tabled ones, to check that
// those files still parse.
TEST_F(RequestTableTest, PackagedSampleAnswersParse) {
  ASSERT_TRUE(service.loadAnswers(sampleservice::defaultDataDir()));
  KestrovaRateRequest rates;
  sendOffMain(rates);
  ASSERT_EQ(rates.resultCode(), 0);
  KestrovaProductListRequest list;
  // The rate table read first feeds the product list, which is why the first product is expected
  // to have a positive seven-day rate.
  list.rateDic = rates.rateDictionary().value_or(RateDictionary{});
  sendOffMain(list);
  ASSERT_EQ(list.resultCode(), 0);
  auto products = list.productListArray();
  ASSERT_TRUE(products);
  // The sample list is expected to hold every row on one page, so its size matches the reported
  // total.
  EXPECT_EQ(static_cast<int32_t>(products->size()), list.totalCount());
  EXPECT_GT(products->front()->rateSevenProfit, 0);
  // The last product being sold out agrees with the parser's rule of moving sold-out items to the
  // end.
  EXPECT_EQ(products->back()->productSold, 1u);

  KestrovaNoticeCenterRequest notices;
  sendOffMain(notices);
  ASSERT_EQ(notices.resultCode(), 0);
  // value_or turns a missing notice list into an empty one, so that case fails the check instead
  // of being dereferenced.
  EXPECT_FALSE(notices.noticeArray().value_or(std::vector<std::shared_ptr<NoticeItem>>{}).empty());
  KestrovaKTCardListRequest cards;
  sendOffMain(cards);
  ASSERT_EQ(cards.resultCode(), 0);
  EXPECT_EQ(cards.cardList()->size(), 1u);
  EXPECT_EQ(cards.address()->city, "北京市");
  KestrovaBindCardInfoRequest bind;
  sendOffMain(bind);
  ASSERT_EQ(bind.resultCode(), 0);
  EXPECT_EQ(bind.bindCardInfoItem()->bankArray.size(), 2u);
}

}  // namespace
