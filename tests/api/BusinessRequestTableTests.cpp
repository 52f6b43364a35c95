// The trading, address, crowdfunding and insurance requests as the service receives them: method, scheme,
// path, parameters and their encoding, and whether the session ticket came along.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "RequestTableSupport.h"
#include "api/AddressRequests.h"
#include "api/CrowdFundRequests.h"
#include "api/InsuranceRequests.h"
#include "api/TradingRequests.h"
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

// Runs the requests against the sample service with the session and store set up by
// ApiServiceTest; it adds nothing of its own.
class BusinessRequestTableTest : public ApiServiceTest {};

// Each case builds one request and gives the method, scheme, path, parameters and text encoding
// that the service should receive. All cases run under the ticket set just before the check.
// Parameter values hold spaces, "&", "+", "/" and "=" so that escaping is exercised in both
// queries and forms.
TEST_F(BusinessRequestTableTest, EveryRequestAsTheServiceReceivesIt) {
  // Every https case expects "from" to carry the bundle's short version. It is asserted non-empty
  // so that this check compares a real value.
  const std::string v = kit::Bundle::main().shortVersion();
  ASSERT_FALSE(v.empty());
  // Short names for the two encodings. Each case says which one its parameters must arrive in.
  const auto GB = TextEncoding::kGB18030;
  const auto UTF8 = TextEncoding::kUTF8;
  const std::vector<Case> cases = {
      // Fund trading.
      {"pay",
       [] {
         // amuont goes out as amount, paykey as key and payPassword as pay_pwd. The account number
         // and password carry "+", "/", "=" and "&" to test form escaping.
         return with<KestrovaPayRequest>([](auto& r) {
           r.itemID = "1001";
           r.amuont = "150000.000000";
           r.bankCode = "4004";
           r.accountNumber = "ENC+ACC/=";
           r.payPassword = "ENC&PWD";
           r.paykey = kTricky;
         });
       },
       "POST",
       "https",
       "/_u/app/cashdesk/pay",
       {{"from", v},
        {"item_id", "1001"},
        {"amount", "150000.000000"},
        {"bank_code", "4004"},
        {"account_no", "ENC+ACC/="},
        {"key", kTricky},
        {"pay_pwd", "ENC&PWD"}},
       GB},
      {"sell",
       [] {
         // Selling sends the pay fields plus the originating bank code, the bank area and city,
         // and serviceType as the text "1".
         return with<KestrovaSellRequest>([](auto& r) {
           r.itemID = "1001";
           r.amuont = "2500.000000";
           r.bankCode = "4004";
           r.accountNumber = "A";
           r.payPassword = "P";
           r.paykey = "K";
           r.bankFromCode = "1002";
           r.bankProvinceName = "浙江省";
           r.bankCityName = "杭州市";
           r.serviceType = 1;
         });
       },
       "POST",
       "https",
       "/_u/app/withdraw/hx",
       {{"from", v},
        {"item_id", "1001"},
        {"amount", "2500.000000"},
        {"bank_code", "4004"},
        {"account_no", "A"},
        {"key", "K"},
        {"pay_pwd", "P"},
        {"from_bank_code", "1002"},
        {"bank_area_name", "浙江省"},
        {"bank_city_name", "杭州市"},
        {"service_type", "1"}},
       GB},
      {"order state",
       [] {
         // The order id holds a space and "&", so it must be escaped inside a GET query.
         return with<KestrovaTransactionStateRequest>([](auto& r) {
           r.orderID = "ORD 7&8";
           r.serviceType = 2;
         });
       },
       "GET",
       "https",
       "/app/0/query_trans_state/0",
       {{"from", v}, {"service_type", "2"}, {"order_id", "ORD 7&8"}},
       GB},
      {"sell time",
       [] {
         // The type member is sent under the name service_type.
         return with<KestrovaSellTimeRequest>([](auto& r) {
           r.itemId = "1001";
           r.type = 2;
         });
       },
       "GET",
       "https",
       "/app/0/withdraw/0/get_redeem_arrival_time/0",
       {{"from", v}, {"service_type", "2"}, {"item_id", "1001"}},
       GB},
      {"item asset",
       [] { return with<KestrovaItemAssetRequest>([](auto& r) { r.itemId = kTricky; }); },
       "GET",
       "https",
       "/app/0/account/0/get_item_asset_info/0",
       {{"from", v}, {"item_id", kTricky}},
       GB},
      {"tips file",
       [] { return with<KestrovaTipsRequest>([](auto& r) { r.itemId = "1001"; }); },
       "GET",
       "http",
       "/content/resource/mobile/tips_1001.cfg",
       {},
       UTF8},
      {"transactions, defaults",
       [] {
         // With no page set, pn and ps go out as "0" and "10". With no end date, tt is left out.
         return with<KestrovaBuyDetailRequest>([](auto& r) {
           r.itemID = "1001";
           r.startDate = "2013-10-20";
         });
       },
       "GET",
       "https",
       "/app/0/account/0/get_item_trans_detail/0",
       {{"from", v}, {"item_id", "1001"}, {"pn", "0"}, {"ps", "10"}, {"ft", "2013-10-20"}},
       GB},
      {"transactions, page 3 with an end date",
       [] {
         // Setting the page, the page size and an end date adds tt and changes pn and ps to "3"
         // and "20".
         return with<KestrovaBuyDetailRequest>([](auto& r) {
           r.itemID = "1001";
           r.pageNum = 3;
           r.countPerPage = 20;
           r.startDate = "2013-10-20";
           r.endDate = "2015-01-01";
         });
       },
       "GET",
       "https",
       "/app/0/account/0/get_item_trans_detail/0",
       {{"from", v},
        {"item_id", "1001"},
        {"pn", "3"},
        {"ps", "20"},
        {"ft", "2013-10-20"},
        {"tt", "2015-01-01"}},
       GB},
      {"income lines",
       [] {
         // Only the page changes. ps keeps its default of "10", and there are no date parameters.
         return with<KestrovaIncomeDetailRequest>([](auto& r) {
           r.itemID = "1001";
           r.pageNum = 1;
         });
       },
       "GET",
       "https",
       "/app/0/account/0/get_item_income_detail/0",
       {{"from", v}, {"item_id", "1001"}, {"pn", "1"}, {"ps", "10"}},
       GB},
      {"total income of a product",
       [] {
         // type chooses the path. Type 0 asks for a product's total income, with item_id,
         // date_offset "0" and dayCount as date_interval.
         return with<KestrovaAccountHistoryIncomeRequest>([](auto& r) {
           r.type = 0;
           r.itemID = "1001";
           r.dayCount = 30;
         });
       },
       "GET",
       "https",
       "/app/0/account/0/get_item_total_income_detail/0",
       {{"from", v}, {"item_id", "1001"}, {"date_offset", "0"}, {"date_interval", "30"}},
       GB},
      {"daily income of all holdings",
       [] {
         // Type 1 asks for all holdings and sends no item_id, because none is set.
         return with<KestrovaAccountHistoryIncomeRequest>([](auto& r) {
           r.type = 1;
           r.dayCount = 5;
         });
       },
       "GET",
       "https",
       "/app/0/account/0/get_user_total_income_detail/0",
       {{"from", v}, {"date_offset", "0"}, {"date_interval", "5"}},
       GB},
      {"daily income of one product",
       [] {
         // Type 2 asks for one product's daily income on a path of its own.
         return with<KestrovaAccountHistoryIncomeRequest>([](auto& r) {
           r.type = 2;
           r.itemID = "1001";
           r.dayCount = 7;
         });
       },
       "GET",
       "https",
       "/app/0/account/0/get_item_income_info/0",
       {{"from", v}, {"item_id", "1001"}, {"date_offset", "0"}, {"date_interval", "7"}},
       GB},
      // Contacts and delivery addresses.
      {"contact record and address book",
       [] { return std::make_unique<KTGetUserContactsRequest>(); },
       "GET",
       "https",
       "/app/user/query_contact/",
       {{"from", v}},
       GB},
      {"add address",
       [] {
         // Adding an address goes as a UTF-8 form with name, mobile, address, area and zip. The
         // province set here is not among the parameters.
         return with<KTAddAddressRequest>([](auto& r) {
           r.paramAddress = std::make_shared<AddressModel>();
           r.paramAddress->contact = std::make_shared<ContactsModel>();
           r.paramAddress->contact->name = "张三";
           r.paramAddress->contact->phone = "13800000000";
           r.paramAddress->address = kTricky;
           r.paramAddress->areaCode = "330106";
           r.paramAddress->zipCode = "310000";
           r.paramAddress->province = "浙江省";  // known to the service from the area code
         });
       },
       "POST",
       "https",
       "/_u/app/user/add_delivery_address/",
       {{"from", v},
        {"name", "张三"},
        {"mobile", "13800000000"},
        {"address", kTricky},
        {"area_code", "330106"},
        {"zip_code", "310000"}},
       UTF8},
      {"add address without zip code",
       [] {
         // With no zip code set, zip_code is left out rather than sent empty.
         return with<KTAddAddressRequest>([](auto& r) {
           r.paramAddress = std::make_shared<AddressModel>();
           r.paramAddress->contact = std::make_shared<ContactsModel>();
           r.paramAddress->contact->name = "李四";
           r.paramAddress->contact->phone = "13900000000";
           r.paramAddress->address = "文三路1号";
           r.paramAddress->areaCode = "330106";
         });
       },
       "POST",
       "https",
       "/_u/app/user/add_delivery_address/",
       {{"from", v},
        {"name", "李四"},
        {"mobile", "13900000000"},
        {"address", "文三路1号"},
        {"area_code", "330106"}},
       UTF8},
      {"modify address",
       [] {
         // Modifying sends the same fields as adding, plus address_id.
         return with<KTModifyAddressRequest>([](auto& r) {
           r.paramAddress = std::make_shared<AddressModel>();
           r.paramAddress->addressId = "123";
           r.paramAddress->contact = std::make_shared<ContactsModel>();
           r.paramAddress->contact->name = "张三";
           r.paramAddress->contact->phone = "13800000000";
           r.paramAddress->address = "文三路2号";
           r.paramAddress->areaCode = "330106";
           r.paramAddress->zipCode = "310000";
         });
       },
       "POST",
       "https",
       "/_u/app/user/update_delivery_address/",
       {{"from", v},
        {"address_id", "123"},
        {"name", "张三"},
        {"mobile", "13800000000"},
        {"area_code", "330106"},
        {"address", "文三路2号"},
        {"zip_code", "310000"}},
       UTF8},
      {"delete address",
       [] { return with<KTDeleteAddressRequest>([](auto& r) { r.addressId = "123"; }); },
       "POST",
       "https",
       "/_u/app/user/delete_delivery_address/",
       {{"from", v}, {"address_id", "123"}},
       GB},
      {"default address",
       [] { return with<KTSetDefaultAddressRequest>([](auto& r) { r.addressId = "124"; }); },
       "POST",
       "https",
       "/_u/app/user/set_default_delivery_address/",
       {{"from", v}, {"address_id", "124"}},
       GB},
      {"contact phone and e-mail",
       [] {
         // Only mobile and email are sent. The address set on the contact does not go out, and the
         // parameters use GB18030.
         return with<KTModifyUserContactsRequest>([](auto& r) {
           r.paramContacts = std::make_shared<ContactsModel>();
           r.paramContacts->phone = "13800000000";
           r.paramContacts->email = "a+b@example.com";
           r.paramContacts->address = "not sent";
         });
       },
       "POST",
       "https",
       "/_u/app/user/set_contact",
       {{"from", v}, {"mobile", "13800000000"}, {"email", "a+b@example.com"}},
       GB},
      {"account contact fields",
       [] { return std::make_unique<KTQueryAccountInfoRequest>(); },
       "GET",
       "https",
       "/app/account/query_account_info",
       {{"from", v}},
       GB},
      {"update account contact fields",
       [] {
         // Unlike the delivery-service contact, the account record sends address, province and
         // city, and it uses UTF-8.
         return with<KTUpdateAccountInfoRequest>([](auto& r) {
           r.paramContacts = std::make_shared<ContactsModel>();
           r.paramContacts->phone = "13800000000";
           r.paramContacts->email = "z@example.com";
           r.paramContacts->address = "西湖区 文三路&1号";
           r.paramContacts->province = "浙江省";
           r.paramContacts->city = "杭州市";
         });
       },
       "POST",
       "https",
       "/_u/app/account/update_account_info",
       {{"from", v},
        {"mobile", "13800000000"},
        {"email", "z@example.com"},
        {"address", "西湖区 文三路&1号"},
        {"province_name", "浙江省"},
        {"city_name", "杭州市"}},
       UTF8},
      // Crowdfunding projects, orders and payment.
      {"project page, defaults",
       [] { return std::make_unique<KTCrowdFundProjectListRequest>(); },
       "GET",
       "https",
       "/app/mall/get_all_cfproject",
       {{"from", v}, {"page_no", "0"}, {"page_size", "10"}},
       GB},
      {"project page 2",
       [] { return with<KTCrowdFundProjectListRequest>([](auto& r) { r.pageNum = 2; }); },
       "GET",
       "https",
       "/app/mall/get_all_cfproject",
       {{"from", v}, {"page_no", "2"}, {"page_size", "10"}},
       GB},
      {"project detail",
       [] {
         // Only the project id is sent, as project_code. Other project fields such as its name
         // stay local.
         return with<KTCrowdFundProjectDetailRequest>([](auto& r) {
           r.project = std::make_shared<CrowdFundProject>();
           r.project->projectId = "P 1&2";
           r.project->name = "not sent";
         });
       },
       "GET",
       "https",
       "/app/mall/get_cfproject_info",
       {{"from", v}, {"project_code", "P 1&2"}},
       GB},
      {"project configuration file",
       [] { return with<KTCMSCrowdfundRequest>([](auto& r) { r.productId = "12"; }); },
       "GET",
       "http",
       "/content/resource/mobile/crowdfund/project_12.cfg",
       {},
       UTF8},
      {"create order",
       [] {
         // package_type and counts go out as text, and the memo with "&" is form-escaped in UTF-8.
         // needAddress adds nothing at creation.
         return with<KTCrowfundCreateOrderRequest>([](auto& r) {
           r.requestOrder = std::make_shared<OrderModel>();
           r.requestOrder->projectId = "12";
           r.requestOrder->packageId = "34";
           r.requestOrder->packageType = 2;
           r.requestOrder->orderCounts = 3;
           r.requestOrder->memo = "周末送 & 谢谢";
           r.requestOrder->needAddress = true;
         });
       },
       "POST",
       "https",
       "/_u/app/cashdesk/create_order",
       {{"from", v},
        {"project_code", "12"},
        {"package_code", "34"},
        {"package_type", "2"},
        {"counts", "3"},
        {"memo", "周末送 & 谢谢"}},
       UTF8},
      {"create order without memo",
       [] {
         // With no memo, the memo parameter is dropped. An unset package type goes out as "0".
         return with<KTCrowfundCreateOrderRequest>([](auto& r) {
           r.requestOrder = std::make_shared<OrderModel>();
           r.requestOrder->projectId = "12";
           r.requestOrder->packageId = "34";
           r.requestOrder->orderCounts = 1;
         });
       },
       "POST",
       "https",
       "/_u/app/cashdesk/create_order",
       {{"from", v}, {"project_code", "12"}, {"package_code", "34"}, {"package_type", "0"}, {"counts", "1"}},
       UTF8},
      {"update order with contact and address",
       [] {
         // needMobile adds buyer_mobile from the order's contact. needAddress adds the consignee
         // name, mobile, area and street from the address and its contact.
         return with<KTCrowfundUpdateOrderRequest>([](auto& r) {
           r.order = std::make_shared<OrderModel>();
           r.order->orderId = "O1";
           r.order->needMobile = true;
           r.order->needAddress = true;
           r.order->contact = std::make_shared<ContactsModel>();
           r.order->contact->phone = "13800000000";
           r.order->address = std::make_shared<AddressModel>();
           r.order->address->contact = std::make_shared<ContactsModel>();
           r.order->address->contact->name = "李四";
           r.order->address->contact->phone = "13900000000";
           r.order->address->areaCode = "330106";
           r.order->address->address = "文三路1号";
         });
       },
       "POST",
       "https",
       "/_u/app/cashdesk/update_order",
       {{"from", v},
        {"order_id", "O1"},
        {"buyer_mobile", "13800000000"},
        {"consignee_name", "李四"},
        {"consignee_mobile", "13900000000"},
        {"area_code", "330106"},
        {"consignee_address", "文三路1号"}},
       UTF8},
      {"update order with the consignee's name and phone cleared",
       [] {
         // needAddress is set but the consignee fields are empty, and they are still sent as "".
         // needMobile is unset, so no buyer_mobile goes out.
         return with<KTCrowfundUpdateOrderRequest>([](auto& r) {
           r.order = std::make_shared<OrderModel>();
           r.order->orderId = "O1";
           r.order->needAddress = true;
           r.order->address = std::make_shared<AddressModel>();
           r.order->address->contact = std::make_shared<ContactsModel>();
           r.order->address->address = "文三路1号";
         });
       },
       "POST",
       "https",
       "/_u/app/cashdesk/update_order",
       {{"from", v},
        {"order_id", "O1"},
        {"consignee_name", ""},
        {"consignee_mobile", ""},
        {"area_code", ""},
        {"consignee_address", "文三路1号"}},
       UTF8},
      {"update order that needs no address",
       [] {
         // Neither need flag is set, so only order_id is sent although a contact and an address
         // are filled in.
         return with<KTCrowfundUpdateOrderRequest>([](auto& r) {
           r.order = std::make_shared<OrderModel>();
           r.order->orderId = "O1";
           r.order->contact = std::make_shared<ContactsModel>();
           r.order->contact->phone = "13800000000";
           r.order->contact->email = "a@example.com";
           r.order->address = std::make_shared<AddressModel>();
           r.order->address->address = "文三路1号";
           r.order->address->zipCode = "310000";
         });
       },
       "POST",
       "https",
       "/_u/app/cashdesk/update_order",
       {{"from", v}, {"order_id", "O1"}},
       UTF8},
      {"pay order",
       [] {
         // Order payment sends the card and the encrypted-looking values as a GB18030 form, so
         // "+", "/" and "=" must survive escaping.
         return with<KTCrowfundBuyRequest>([](auto& r) {
           r.orderId = "O1";
           r.bankCode = "4004";
           r.accountNo = "6225880012345678";
           r.payPwd = "ENC+PWD";
           r.key = "ENC/KEY=";
         });
       },
       "POST",
       "https",
       "/_u/app/cashdesk/pay_order",
       {{"from", v},
        {"order_id", "O1"},
        {"bank_code", "4004"},
        {"account_no", "6225880012345678"},
        {"pay_pwd", "ENC+PWD"},
        {"key", "ENC/KEY="}},
       GB},
      {"order state",
       [] { return with<KTCrowfundCheckRequest>([](auto& r) { r.orderId = "O1"; }); },
       "GET",
       "https",
       "/app/cashdesk/query_order",
       {{"from", v}, {"order_id", "O1"}},
       GB},
      // Crowdfunding holdings.
      {"holdings page",
       [] { return with<KTCrowdFundAssetListRequest>([](auto& r) { r.pageNum = 4; }); },
       "GET",
       "https",
       "/app/account/get_cfproject_asset_list",
       {{"from", v}, {"page_no", "4"}, {"page_size", "10"}},
       GB},
      {"rights of a project",
       [] {
         // The page defaults to 0 with size 10, and project_code is added. The start date set here
         // is not sent.
         return with<KTCrowdFundElementListRequest>([](auto& r) {
           r.projectId = "12";
           r.startDate = "2013-10-20";
         });
       },
       "GET",
       "https",
       "/app/account/get_cfproject_income_detail/",
       {{"from", v}, {"page_no", "0"}, {"page_size", "10"}, {"project_code", "12"}},
       GB},
      {"goods of a project",
       [] {
         // Same parameter shape as the rights list, on the goods path, with page 1.
         return with<KTCrowdFundElementWithoutBonusListRequest>([](auto& r) {
           r.projectId = "12";
           r.pageNum = 1;
         });
       },
       "GET",
       "https",
       "/app/account/get_cfproject_element_detail/",
       {{"from", v}, {"page_no", "1"}, {"page_size", "10"}, {"project_code", "12"}},
       GB},
      {"badges of a project",
       [] { return with<KTCrowdFundBonusListRequest>([](auto& r) { r.projectId = "12"; }); },
       "GET",
       "https",
       "/app/account/get_cfproject_bonus_detail/",
       {{"from", v}, {"page_no", "0"}, {"page_size", "10"}, {"project_code", "12"}},
       GB},
      {"transactions of a project",
       [] { return with<KTCrowdFundBuyDetailListRequest>([](auto& r) { r.projectId = "12"; }); },
       "GET",
       "https",
       "/app/account/get_cfproject_trans_detail/",
       {{"from", v}, {"page_no", "0"}, {"page_size", "10"}, {"project_code", "12"}},
       GB},
      {"right detail",
       [] {
         // A single right is named by order, element_code and project_code.
         return with<KTCrowdFundElementDetailRequest>([](auto& r) {
           r.orderId = "O1";
           r.elementId = "E1";
           r.projectCode = "12";
         });
       },
       "GET",
       "https",
       "/app/account/get_cfproject_element_info/",
       {{"from", v}, {"order_id", "O1"}, {"element_code", "E1"}, {"project_code", "12"}},
       GB},
      {"badge detail",
       [] {
         // A badge uses the same three keys as a right, on the bonus path.
         return with<KTCrowdFundBonusDetailRequest>([](auto& r) {
           r.orderId = "O1";
           r.elementId = "E2";
           r.projectCode = "12";
         });
       },
       "GET",
       "https",
       "/app/account/get_cfproject_bonus_info/",
       {{"from", v}, {"order_id", "O1"}, {"element_code", "E2"}, {"project_code", "12"}},
       GB},
      {"order detail",
       [] { return with<KTCrowdFundTransactionDetailRequest>([](auto& r) { r.orderId = "O1"; }); },
       "GET",
       "https",
       "/app/account/get_cfproject_trans_info/",
       {{"from", v}, {"order_id", "O1"}},
       GB},
      // Insurance.
      {"insurance order preview",
       [] {
         // accountNum goes out as card_no.
         return with<KTInsuranceOrderRequest>([](auto& r) {
           r.itemId = "2001";
           r.accountNum = "6225880012345678";
         });
       },
       "GET",
       "https",
       "/app/cashdesk/query_order_info",
       {{"from", v}, {"item_id", "2001"}, {"card_no", "6225880012345678"}},
       GB},
      {"insurer account state",
       [] { return with<KTQueryOpenAccountRequest>([](auto& r) { r.sp_id = "SP 9"; }); },
       "GET",
       "https",
       "/app/cash_desk/query_account_result",
       {{"from", v}, {"sp_id", "SP 9"}},
       GB},
      {"open insurer account",
       [] {
         // Opening an account sends the card and the contact address. The pay password set on the
         // order is not sent.
         return with<KTOpenInsuranceAccountRequest>([](auto& r) {
           r.transationOrder = std::make_shared<InsuranceTransationOrder>();
           r.transationOrder->itemId = "2001";
           r.transationOrder->bankCode = "4004";
           r.transationOrder->accountNumber = "6225880012345678";
           r.transationOrder->addressProvince = "浙江省";
           r.transationOrder->addressCity = "杭州市";
           r.transationOrder->addressDetail = "文三路1号 & 2号";
           r.transationOrder->payPassword = "not sent";
         });
       },
       "POST",
       "https",
       "/_u/app/cash_desk/openAccount",
       {{"from", v},
        {"item_id", "2001"},
        {"bank_code", "4004"},
        {"account_no", "6225880012345678"},
        {"contact_province_name", "浙江省"},
        {"contact_city_name", "杭州市"},
        {"detail_address", "文三路1号 & 2号"}},
       UTF8},
      {"insurance pay, nothing changed",
       [] {
         // With the change flags unset, all three go out as "0". The bank and contact location
         // fields are sent as given.
         return with<KTInsuranceBuyRequest>([](auto& r) {
           r.order = std::make_shared<InsuranceTransationOrder>();
           r.order->itemId = "2001";
           r.order->amuont = "100000";
           r.order->bankCode = "4004";
           r.order->accountNumber = "6225880012345678";
           r.order->paykey = "ENC/KEY=";
           r.order->payPassword = "ENC+PWD";
           r.order->bankProvince = "浙江";
           r.order->bankCity = "杭州";
           r.order->addressProvince = "浙江省";
           r.order->addressCity = "杭州市";
           r.order->addressDetail = "文三路1号";
         });
       },
       "POST",
       "https",
       "/_u/app/cash_desk/pay",
       {{"from", v},
        {"item_id", "2001"},
        {"amount", "100000"},
        {"bank_code", "4004"},
        {"account_no", "6225880012345678"},
        {"key", "ENC/KEY="},
        {"pay_pwd", "ENC+PWD"},
        {"bank_province_name", "浙江"},
        {"bank_city_name", "杭州"},
        {"contact_province_name", "浙江省"},
        {"contact_city_name", "杭州市"},
        {"detail_address", "文三路1号"},
        {"alter_bank_code", "0"},
        {"contact_address_updated", "0"},
        {"card_attribution_updated", "0"}},
       UTF8},
      {"insurance pay after a channel change",
       [] {
         // The three flags set go out as "1", and vcode and contract_no are added. Card and bank
         // fields that were never set are left out.
         return with<KTInsuranceBuyRequest>([](auto& r) {
           r.order = std::make_shared<InsuranceTransationOrder>();
           r.order->itemId = "2001";
           r.order->amuont = "1234";
           r.order->changeChannel = true;
           r.order->changedAddress = true;
           r.order->changedBankCity = true;
           r.order->vcode = "123456";
           r.order->contractNum = "C-7";
         });
       },
       "POST",
       "https",
       "/_u/app/cash_desk/pay",
       {{"from", v},
        {"item_id", "2001"},
        {"amount", "1234"},
        {"alter_bank_code", "1"},
        {"contact_address_updated", "1"},
        {"card_attribution_updated", "1"},
        {"vcode", "123456"},
        {"contract_no", "C-7"}},
       UTF8},
      {"insurance transaction check",
       [] {
         // Only the order id is set. service_type is still sent as "2".
         return with<KTinsuranceCheckRequest>([](auto& r) {
           r.order = std::make_shared<InsuranceTransationOrder>();
           r.order->orderId = "IO1";
         });
       },
       "GET",
       "https",
       "/cash_desk/query_trans_state",
       {{"from", v}, {"service_type", "2"}, {"order_id", "IO1"}},
       GB},
      {"purchases awaiting confirmation",
       [] { return with<KTGetBillConfirmItemArrayRequest>([](auto& r) { r.itemId = "2001"; }); },
       "GET",
       "https",
       "/app/account/get_bill_confirm_info",
       {{"from", v}, {"item_id", "2001"}},
       GB},
      {"policy file",
       [] { return with<KTGetBillConformInfoRequest>([](auto& r) { r.itemId = "2001"; }); },
       "GET",
       "http",
       "/content/resource/mobile/insurance/insurance_policy_2001.cfg",
       {},
       UTF8},
      {"confirm policy",
       [] { return with<KTConfirmBillRequest>([](auto& r) { r.itemId = "2001"; }); },
       "GET",
       "https",
       "/app/account/confirm_bill",
       {{"from", v}, {"item_id", "2001"}},
       GB},
      {"policy document address",
       [] { return with<KTInsurancePolicyURLRequest>([](auto& r) { r.orderId = "IO1"; }); },
       "GET",
       "https",
       "/app/account/get_url",
       {{"from", v}, {"order_id", "IO1"}},
       GB},
  };

  // Replaces the ticket that SetUp logged in, so every case is sent under this one.
  setTicket("TICKET");
  apitest::expectReceivedAsTabled(service, cases);
}

// Loads the service's packaged answers and sends real requests off the main thread. The pay
// answer's order id feeds the state request, so the chain checks that one answer parses into input
// for the next.
TEST_F(BusinessRequestTableTest, PackagedTradingAnswersParse) {
  ASSERT_TRUE(service.loadAnswers(sampleservice::defaultDataDir()));
  KestrovaItemAssetRequest asset;
  asset.itemId = "1001";
  sendOffMain(asset);
  ASSERT_EQ(asset.resultCode(), 0);
  ASSERT_TRUE(asset.itemAsset());
  ASSERT_TRUE(asset.itemAsset()->assetDetailArray);
  EXPECT_EQ(asset.itemAsset()->assetDetailArray->size(), 2u);

  KestrovaBuyDetailRequest transactions;
  transactions.itemID = "1001";
  sendOffMain(transactions);
  ASSERT_EQ(transactions.resultCode(), 0);
  // In the packaged data, the transaction count reported by the answer matches the number of rows
  // parsed.
  EXPECT_EQ(static_cast<int32_t>(transactions.buyDetailArray()->size()), transactions.totalCount());

  KestrovaTipsRequest tips;
  tips.itemId = "1001";
  sendOffMain(tips);
  ASSERT_EQ(tips.resultCode(), 0);
  ASSERT_TRUE(tips.tipsItem());
  EXPECT_TRUE(tips.tipsItem()->buyTipsDic);

  KestrovaPayRequest pay;
  pay.itemID = "1001";
  pay.amuont = "150000.000000";
  sendOffMain(pay);
  ASSERT_EQ(pay.resultCode(), 0);
  ASSERT_TRUE(pay.orderID());
  KestrovaTransactionStateRequest state;
  // The state query uses the order id from the pay answer, so it fails if pay parsed no id.
  state.orderID = *pay.orderID();
  state.serviceType = 1;
  sendOffMain(state);
  ASSERT_EQ(state.resultCode(), 0);
  EXPECT_FALSE(state.confirmTime().empty());
}

// Chains the packaged answers: the project list, the first project's detail, its configuration
// page, then an order and its state, and the project's rights. After that come an insurance
// payment and its check.
TEST_F(BusinessRequestTableTest, PackagedCrowdfundingAndInsuranceAnswersParse) {
  ASSERT_TRUE(service.loadAnswers(sampleservice::defaultDataDir()));
  KTCrowdFundProjectListRequest projects;
  sendOffMain(projects);
  ASSERT_EQ(projects.resultCode(), 0);
  ASSERT_TRUE(projects.projectListArray());
  EXPECT_EQ(static_cast<int32_t>(projects.projectListArray()->size()), projects.totalCount());

  KTCrowdFundProjectDetailRequest detail;
  // The detail request is given the project object from the list. Its result supplies the id and
  // package used further down.
  detail.project = projects.projectListArray()->front();
  sendOffMain(detail);
  ASSERT_EQ(detail.resultCode(), 0);
  auto project = detail.resultProject();
  ASSERT_TRUE(project && project->packageArray);
  EXPECT_EQ(project->packageArray->size(), 2u);

  KTCMSCrowdfundRequest page;
  page.productId = project->projectId;
  sendOffMain(page);
  ASSERT_EQ(page.resultCode(), 0);
  ASSERT_TRUE(page.crowdfundCMSItem());
  EXPECT_TRUE(page.crowdfundCMSItem()->movieUrl);

  KTCrowfundCreateOrderRequest create;
  create.requestOrder = std::make_shared<OrderModel>();
  create.requestOrder->projectId = project->projectId;
  create.requestOrder->packageId = project->packageArray->front()->packageId;
  create.requestOrder->orderCounts = 1;
  sendOffMain(create);
  ASSERT_EQ(create.resultCode(), 0);
  KTCrowfundCheckRequest check;
  check.orderId = create.createdOrder()->orderId;
  sendOffMain(check);
  // A freshly created order reads status 1 in the packaged data.
  EXPECT_EQ(check.orderStatus(), 1u);

  KTCrowdFundElementListRequest rights;
  rights.projectId = project->projectId;
  sendOffMain(rights);
  ASSERT_EQ(rights.resultCode(), 0);
  ASSERT_TRUE(rights.dataArray());
  EXPECT_EQ(static_cast<int32_t>(rights.dataArray()->size()), rights.totalCount());

  // The pay and check requests share this one order object, so what they parse shows up on it.
  auto order = std::make_shared<InsuranceTransationOrder>();
  order->itemId = "2001";
  KTInsuranceBuyRequest pay;
  pay.order = order;
  sendOffMain(pay);
  ASSERT_EQ(pay.resultCode(), 0);
  ASSERT_TRUE(pay.resultOrder());
  KTinsuranceCheckRequest state;
  state.order = order;
  sendOffMain(state);
  ASSERT_EQ(state.resultCode(), 0);
  // The result is not kept. The call is made so that the shared order gets the orderId and
  // hasUpload checked next.
  state.resultOrder();
  EXPECT_FALSE(order->orderId.empty());
  EXPECT_TRUE(order->hasUpload);
  KTGetBillConformInfoRequest policy;
  policy.itemId = "2001";
  sendOffMain(policy);
  ASSERT_EQ(policy.resultCode(), 0);
  EXPECT_TRUE(policy.billConfirmInfo()->policyDetail);
}

}  // namespace
