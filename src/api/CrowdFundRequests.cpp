/*
 * Builds the form parameters for the crowdfunding requests and turns their JSON answers into the
 * records declared in CrowdFundRecords.h. Reads go through the file-local helpers, which look a
 * key up with valueForKeySafely and convert with the SafeValue functions, so a missing or mistyped
 * key gives an empty text, zero, false or none instead of stopping the parse. Result accessors
 * start from successDictionary() and return null, none or a fallback when it is absent. List
 * requests each parse one element in parseDataWithDict, returning null for a non-object; the
 * order-creation request also sets its own result code from the HTTP status and the ret field.
 */
#include "api/CrowdFundRequests.h"

#include <algorithm>
#include <cmath>

#include "api/ApiHosts.h"
#include "api/JSONExtensions.h"
#include "api/SafeValue.h"
#include "kit/foundation/Json.h"

namespace kestrova {

namespace {

// Every key read in this file goes through this lookup, so all parsers treat missing keys the same
// way.
std::optional<kit::Value> at(const kit::Value& object, std::string_view key) {
  return valueForKeySafely(object, key);
}

// "As text" and "unchanged" readings alike: text as it is, a number as its decimal text.
std::string text(const kit::Value& object, std::string_view key) { return textFormOf(at(object, key)); }

// None only when the lookup finds nothing; a found key gives its text form even if empty, so
// callers can tell a missing key from a blank one.
std::optional<std::string> optionalText(const kit::Value& object, std::string_view key) {
  auto value = at(object, key);
  if (!value) return std::nullopt;
  return textFormOf(value);
}

// Stricter than optionalText: an empty or missing text gives none, but a number always counts, so
// 0 sent as a number yields "0" rather than none.
std::optional<std::string> nonEmptyText(const kit::Value& object, std::string_view key) {
  auto value = at(object, key);
  if (textLengthOf(value) == 0 && !(value && value->is_number())) return std::nullopt;
  return textFormOf(value);
}

int64_t integer(const kit::Value& object, std::string_view key) { return intValueOf(at(object, key)); }
// unsignedInt and int32 narrow with static_cast, so out-of-range values wrap instead of
// saturating; for example -1 read as unsigned becomes 4294967295.
uint32_t unsignedInt(const kit::Value& object, std::string_view key) {
  return static_cast<uint32_t>(integer(object, key));
}
int32_t int32(const kit::Value& object, std::string_view key) {
  return static_cast<int32_t>(integer(object, key));
}
double number(const kit::Value& object, std::string_view key) { return doubleValueOf(at(object, key)); }
bool flag(const kit::Value& object, std::string_view key) { return boolValueOf(at(object, key)); }

// A double cut toward zero into an int, saturated at the int's range.
int32_t truncatedInt(double value) {
  // NaN has no integer value, so it maps to 0; otherwise the value is cut toward zero and clamped,
  // e.g. -2.7 gives -2 and 3e10 gives 2147483647.
  if (std::isnan(value)) return 0;
  return static_cast<int32_t>(std::clamp(std::trunc(value), -2147483648.0, 2147483647.0));
}

// Reads only a project's summary fields; packages are read separately by parsePackageListWithData.
// Null for a non-object element.
std::shared_ptr<CrowdFundProject> parseProjectWithDic(const kit::Value& element) {
  if (!element.is_object()) return nullptr;
  auto project = std::make_shared<CrowdFundProject>();
  project->projectId = text(element, "project_code");
  project->name = text(element, "project_name");
  project->desc = text(element, "project_brief");
  project->targetAmount = number(element, "target_amount");
  project->soldAmount = number(element, "sold_amount");
  project->progress = static_cast<float>(number(element, "project_progress"));
  project->timeStatus = unsignedInt(element, "time_status");
  project->amountStatus = unsignedInt(element, "amount_status");
  project->supportCount = integer(element, "purchase_counts");
  project->remainDay = int32(element, "remain_days");
  return project;
}

std::optional<std::vector<std::shared_ptr<CrowdFundPackage>>> parsePackageListWithData(
    const kit::Value& project) {
  auto list = at(project, "package_info_list");
  // None when the list is missing, not a list or empty; non-object entries are skipped, so a list
  // holding only non-objects gives an empty vector, not none.
  if (!isNonEmptyList(list)) return std::nullopt;
  std::vector<std::shared_ptr<CrowdFundPackage>> packages;
  for (const auto& element : *list) {
    if (!element.is_object()) continue;
    // Each field is read on its own: a missing key leaves just that field at its empty, zero or
    // false value.
    auto package = std::make_shared<CrowdFundPackage>();
    package->packageId = text(element, "package_code");
    package->name = text(element, "package_name");
    package->desc = text(element, "package_desc");
    package->brief = text(element, "package_brief");
    package->type = unsignedInt(element, "package_type");
    package->level = unsignedInt(element, "package_tab");
    package->isTop = flag(element, "rank_type");
    package->buyLimit = unsignedInt(element, "single_limit");
    package->status = unsignedInt(element, "package_status");
    package->price = number(element, "tender_price");
    package->buyerCount = int32(element, "buyer_counts");
    package->totalCount = int32(element, "total_counts");
    package->remainCount = int32(element, "remain_counts");
    package->extraFee = number(element, "extra_fee");
    package->needMobile = flag(element, "need_mobile");
    package->needAddress = flag(element, "need_address");
    packages.push_back(std::move(package));
  }
  return packages;
}

// The delivery address of a right or order; its province, city and county hold region codes.
std::shared_ptr<AddressModel> deliveryAddressOf(const kit::Value& answer) {
  // Null when the answer has no delivery_address object; otherwise the address always gets a
  // contact built from that same object's name and mobile.
  auto delivery = at(answer, "delivery_address");
  if (!delivery || !delivery->is_object()) return nullptr;
  auto address = std::make_shared<AddressModel>();
  address->contact = std::make_shared<ContactsModel>();
  address->contact->name = text(*delivery, "name");
  address->contact->phone = text(*delivery, "mobile");
  address->addressId = text(*delivery, "address_id");
  address->zipCode = text(*delivery, "zip_code");
  address->city = text(*delivery, "city_code");
  address->province = text(*delivery, "province_code");
  address->county = text(*delivery, "county_code");
  address->address = text(*delivery, "address");
  return address;
}

}  // namespace

// --- Paging ----------------------------------------------------------------------------------------

std::optional<RequestParams> KTCrowdFundListRequest::requestParams() const {
  // pageText is handed "0" and "10" as the defaults for page number and page size.
  RequestParams params = fromOnly();
  addParam(params, "page_no", pageText(pageNum, "0"));
  addParam(params, "page_size", pageText(countPerPage, "10"));
  return params;
}

int32_t KTCrowdFundListRequest::totalCount() const {
  const kit::Value* answer = successDictionary();
  if (!answer) return 0;
  // The count is read as a double and saturated through truncatedInt, so a fractional or oversized
  // total still fits an int32; 0 when the request did not succeed.
  return truncatedInt(number(*answer, "sql_found_rows"));
}

// --- Projects --------------------------------------------------------------------------------------

std::shared_ptr<CrowdFundProject> KTCrowdFundProjectListRequest::parseDataWithDict(
    const kit::Value& element) const {
  return parseProjectWithDic(element);
}

std::optional<std::map<std::string, std::shared_ptr<CrowdFundProject>>>
KTCrowdFundProjectListRequest::projectListDic() const {
  // None when the project list itself is none; otherwise projects keyed by id, a later project
  // replacing an earlier one with the same id.
  auto projects = projectListArray();
  if (!projects) return std::nullopt;
  std::map<std::string, std::shared_ptr<CrowdFundProject>> byId;
  for (auto& project : *projects) byId[project->projectId] = project;
  return byId;
}

std::optional<RequestParams> KTCrowdFundProjectDetailRequest::requestParams() const {
  RequestParams params = fromOnly();
  // Without a project only the fromOnly parameters go out.
  if (project) addParamIfNotEmpty(params, "project_code", project->projectId);
  return params;
}

std::shared_ptr<CrowdFundProject> KTCrowdFundProjectDetailRequest::resultProject() {
  const kit::Value* answer = successDictionary();
  // On failure the project the caller set comes back unchanged, possibly null.
  if (!answer) return project;
  // The asked-for id is saved before the project may be replaced, so the result keeps it even when
  // the answer's project_code differs or is missing; with no project set it is empty.
  const std::string askedId = project ? project->projectId : std::string();
  auto info = at(*answer, "project_info");
  if (info) {
    if (auto parsed = parseProjectWithDic(*info)) project = std::move(parsed);
  }
  // Null only when no project was set and the answer held no parsable project_info object.
  if (!project) return project;
  project->projectId = askedId;
  // Packages sit inside project_info; when that is not an object packageArray becomes none,
  // dropping any list the project held before.
  project->packageArray = info && info->is_object() ? parsePackageListWithData(*info) : std::nullopt;
  return project;
}

std::optional<Endpoint> KTCMSCrowdfundRequest::endpoint() const {
  // The product id goes into the path as it is: id 42 fetches /crowdfund/project_42.cfg from the
  // resource-file host.
  return Endpoint{HttpMethod::GET, Host::resourceFile, "/crowdfund/project_" + productId + ".cfg",
                  Encoding::utf8};
}

std::shared_ptr<CrowdfundCMSItem> KTCMSCrowdfundRequest::crowdfundCMSItem() const {
  const kit::Value* answer = successDictionary();
  if (!answer) return nullptr;
  auto item = std::make_shared<CrowdfundCMSItem>();
  // A present key gives its text even when empty, so an empty value and a missing key stay
  // distinguishable.
  item->movieUrl = optionalText(*answer, "movie_url");
  item->shareContent = optionalText(*answer, "share_content");
  item->shareImage = optionalText(*answer, "share_img");
  item->detailUrl = optionalText(*answer, "project_more_url");
  item->rightUrl = optionalText(*answer, "rights_url");
  return item;
}

// --- Orders ----------------------------------------------------------------------------------------

std::optional<RequestParams> KTCrowfundCreateOrderRequest::requestParams() const {
  RequestParams params = fromOnly();
  // Ids and memo go out only when non-empty, but package_type and counts are always sent once an
  // order is set, even as 0; with no order only fromOnly parameters are sent.
  if (requestOrder) {
    addParamIfNotEmpty(params, "project_code", requestOrder->projectId);
    addParamIfNotEmpty(params, "package_code", requestOrder->packageId);
    addParam(params, "package_type", std::to_string(requestOrder->packageType));
    addParam(params, "counts", std::to_string(requestOrder->orderCounts));
    addParamIfNotEmpty(params, "memo", requestOrder->memo);
  }
  return params;
}

void KTCrowfundCreateOrderRequest::setRequestResultCode(kit::HttpRequest& request) {
  const int status = request.responseStatusCode();
  // A non-200 status ends here without parsing the body: 406 gets its own code, every other status
  // a plain HTTP failure.
  if (status != 200) {
    setResultCode(status == 406 ? KTResultCodeNotAcceptable : KTResultCodeHttpFailure);
    return;
  }
  // The body is stored before ret is checked, so resultDictionary holds the answer even when the
  // code ends as BadResponse.
  setResultDictionary(objectFromJSONString(request.responseString()));
  const auto& answer = resultDictionary();
  const auto retValue = answer ? stringValueForKeySafely(*answer, "ret") : std::nullopt;
  // ret must be non-empty text or a number; a missing or empty ret counts as a bad response.
  if (textLengthOf(retValue) == 0 && !(retValue && retValue->is_number())) {
    setResultCode(KTResultCodeBadResponse);
    return;
  }
  const std::optional<int32_t> code = retValue ? kit::resultCodeOf(*retValue) : std::nullopt;
  // A ret that resultCodeOf cannot turn into an integer is also a bad response.
  if (!code) {
    setResultCode(KTResultCodeBadResponse);
    return;
  }
  const int32_t ret = *code;
  // Only 0 and three known codes pass through: a ret equal to KTResultCodeProcessing becomes that
  // result code, while any other non-zero value becomes BadResponse.
  switch (ret) {
    case 0:
      setResultCode(KTResultCodeSuccess);
      break;
    case KTResultCodeSessionInvalid:
    case KTResultCodeProcessing:
    case KTResultCodeUnsettledOrder:
      setResultCode(static_cast<int32_t>(ret));
      break;
    default:
      setResultCode(KTResultCodeBadResponse);
  }
}

std::shared_ptr<OrderModel> KTCrowfundCreateOrderRequest::createdOrder() {
  const kit::Value* answer = successDictionary();
  // Fills the caller's order in place and returns that same object; null when the request failed
  // or no order was set.
  if (!answer || !requestOrder) return nullptr;
  requestOrder->orderId = text(*answer, "order_id");
  requestOrder->statusDesc = text(*answer, "status");
  requestOrder->createTime = text(*answer, "create_time");
  requestOrder->remainTime = int32(*answer, "remain_pay_time");
  return requestOrder;
}

std::optional<RequestParams> KTCrowfundUpdateOrderRequest::requestParams() const {
  RequestParams params = fromOnly();
  if (!order) return params;
  addParamIfNotEmpty(params, "order_id", order->orderId);
  // Phone and email go only when the order needs a mobile and has a contact; each is dropped when
  // empty.
  if (order->needMobile && order->contact) {
    addParamIfNotEmpty(params, "buyer_mobile", order->contact->phone);
    addParamIfNotEmpty(params, "buyer_email", order->contact->email);
  }
  // The consignee block needs needAddress, an address object and a non-empty street address; then
  // name, mobile, area code and street are always sent, the zip only when set.
  if (order->needAddress && order->address && !order->address->address.empty()) {
    // A consignee field the user cleared goes out empty, so the service clears it too.
    const AddressModel& address = *order->address;
    addParam(params, "consignee_name", address.contact ? address.contact->name : std::string());
    addParam(params, "consignee_mobile", address.contact ? address.contact->phone : std::string());
    addParam(params, "area_code", address.areaCode);
    addParam(params, "consignee_address", address.address);
    addParamIfNotEmpty(params, "zip_code", address.zipCode);
  }
  return params;
}

std::optional<RequestParams> KTCrowfundBuyRequest::requestParams() const {
  RequestParams params = fromOnly();
  // Each field, the payment password and key included, is sent only when non-empty; a blank one is
  // left out of the body.
  addParamIfNotEmpty(params, "order_id", orderId);
  addParamIfNotEmpty(params, "bank_code", bankCode);
  addParamIfNotEmpty(params, "account_no", accountNo);
  addParamIfNotEmpty(params, "pay_pwd", payPwd);
  addParamIfNotEmpty(params, "key", key);
  return params;
}

std::optional<RequestParams> KTCrowfundCheckRequest::requestParams() const {
  RequestParams params = fromOnly();
  addParamIfNotEmpty(params, "order_id", orderId);
  return params;
}

uint32_t KTCrowfundCheckRequest::orderStatus() const {
  const kit::Value* answer = successDictionary();
  // Maps order_status to the caller's codes: 1 or 2 gives 2, 3 gives 1, anything else 3; a failed
  // request also gives 3, the same as an unknown status.
  if (!answer) return 3;
  switch (integer(*answer, "order_status")) {
    case 1:
    case 2:
      return 2;
    case 3:
      return 1;
    default:
      return 3;
  }
}

// Prefers a non-empty status_desc from a successful answer, a number counting as present, and
// falls back to retMsg(), which also covers a failed request.
std::string KTCrowfundCheckRequest::orderDesc() const {
  if (const kit::Value* answer = successDictionary()) {
    if (auto desc = nonEmptyText(*answer, "status_desc")) return *desc;
  }
  return retMsg();
}

std::optional<std::string> KTCrowfundCheckRequest::orderPayTime() const {
  const kit::Value* answer = successDictionary();
  if (!answer) return std::nullopt;
  // None on failure or when pay_time is missing or empty.
  return nonEmptyText(*answer, "pay_time");
}

// --- Holdings --------------------------------------------------------------------------------------

std::shared_ptr<CrowdFundProjectAsset> KTCrowdFundAssetListRequest::parseDataWithDict(
    const kit::Value& element) const {
  if (!element.is_object()) return nullptr;
  // Builds a partial project (id, name, progress, brief and both statuses), enough for
  // crowdFundStatus; its amounts, counts and packages stay at zero or none.
  auto holding = std::make_shared<CrowdFundProjectAsset>();
  holding->project = std::make_shared<CrowdFundProject>();
  holding->project->projectId = text(element, "project_code");
  holding->project->name = text(element, "project_name");
  holding->project->progress = static_cast<float>(number(element, "project_progress"));
  holding->project->desc = text(element, "project_brief");
  holding->project->timeStatus = unsignedInt(element, "time_status");
  holding->project->amountStatus = unsignedInt(element, "amount_status");
  // The share total is read as a double and saturated, while the element total is read as an
  // integer and narrowed by cast.
  holding->bonusCount = truncatedInt(number(element, "element_share_total_num"));
  holding->elementCount = int32(element, "element_total_num");
  holding->payAmount = number(element, "supported_total_amount");
  return holding;
}

void KTCrowdFundElementListRequest::fillCommonFields(CrowdFundElement& right,
                                                     const kit::Value& element) const {
  right.elementId = text(element, "element_code");
  // projectId comes from the request, not the element, so every right in the list carries the
  // project the list was asked for.
  right.projectId = projectId;
  right.orderId = text(element, "order_id");
  right.name = text(element, "element_name");
  right.status = unsignedInt(element, "status");
  right.type = int32(element, "element_type");
  right.packageId = text(element, "package_code");
  right.packageName = text(element, "package_name");
  right.createTime = text(element, "create_time");
  right.statusDesc = text(element, "status_desc");
  // KTCrowdFundElementWithoutBonusListRequest later overwrites this from counts.
  right.count = int32(element, "element_counts");
}

std::shared_ptr<CrowdFundElement> KTCrowdFundElementListRequest::parseDataWithDict(
    const kit::Value& element) const {
  if (!element.is_object()) return nullptr;
  // The element_type text both picks the subclass and is stored as elementType, after
  // fillCommonFields has also read it as the integer type.
  const std::string kind = text(element, "element_type");
  auto right = CrowdFundElement::createElementWithType(kind);
  fillCommonFields(*right, element);
  right->elementType = kind;
  if (auto goods = std::dynamic_pointer_cast<CrowdFundGoods>(right)) {
    // Only kind 3 goods read url; kind 1 goods keep link as none.
    if (intValueOf(kit::Value(kind)) == 3) goods->link = optionalText(element, "url");
  } else if (auto bonus = std::dynamic_pointer_cast<CrowdFundBonus>(right)) {
    bonus->tenderPrice = number(element, "tender_price");
    bonus->grantTime = optionalText(element, "grant_time");
    // Computed after fillCommonFields set count: 3 units at 1500 fen each give 4500.
    bonus->amount = bonus->tenderPrice * bonus->count;
  }
  return right;
}

std::shared_ptr<CrowdFundElement> KTCrowdFundElementWithoutBonusListRequest::parseDataWithDict(
    const kit::Value& element) const {
  if (!element.is_object()) return nullptr;
  // Always goods, whatever the kind; count comes from counts, replacing the element_counts value
  // fillCommonFields wrote.
  auto goods = std::make_shared<CrowdFundGoods>();
  fillCommonFields(*goods, element);
  goods->count = int32(element, "counts");
  goods->elementType = optionalText(element, "element_type");
  // Only kind 3 reads url; here the kind is read straight as an integer rather than through its
  // text.
  if (integer(element, "element_type") == 3) goods->link = optionalText(element, "url");
  return goods;
}

std::shared_ptr<CrowdFundElement> KTCrowdFundBonusListRequest::parseDataWithDict(
    const kit::Value& element) const {
  if (!element.is_object()) return nullptr;
  // Always a bonus; unlike the mixed list, grant_time is not read here, so grantTime stays none.
  auto bonus = std::make_shared<CrowdFundBonus>();
  fillCommonFields(*bonus, element);
  bonus->tenderPrice = number(element, "tender_price");
  bonus->amount = bonus->tenderPrice * bonus->count;
  return bonus;
}

std::shared_ptr<CrowdFundBuyDetail> KTCrowdFundBuyDetailListRequest::parseDataWithDict(
    const kit::Value& element) const {
  if (!element.is_object()) return nullptr;
  // Lines compare and hash by orderId alone, so two lines with the same order id compare equal.
  auto line = std::make_shared<CrowdFundBuyDetail>();
  line->orderId = text(element, "order_id");
  line->amount = number(element, "trans_amount");
  line->statusCode = unsignedInt(element, "order_status");
  line->statusDesc = text(element, "status_desc");
  line->packageName = text(element, "package_name");
  line->buyTime = text(element, "buy_time");
  return line;
}

// --- Details ---------------------------------------------------------------------------------------

std::optional<RequestParams> KTCrowdFundElementDetailRequest::requestParams() const {
  RequestParams params = fromOnly();
  // Each id goes out only when non-empty.
  addParamIfNotEmpty(params, "order_id", orderId);
  addParamIfNotEmpty(params, "element_code", elementId);
  addParamIfNotEmpty(params, "project_code", projectCode);
  return params;
}

std::shared_ptr<CrowdFundElement> KTCrowdFundElementDetailRequest::responseElement() const {
  const kit::Value* answer = successDictionary();
  // Null when the request did not succeed; otherwise whatever parseElementWithDict builds from the
  // whole answer.
  if (!answer) return nullptr;
  return parseElementWithDict(*answer);
}

std::shared_ptr<CrowdFundElement> KTCrowdFundElementDetailRequest::parseElementWithDict(
    const kit::Value& answer) const {
  if (!answer.is_object()) return nullptr;
  // Always goods: elementId and orderId come from the request, everything else from the answer.
  auto goods = std::make_shared<CrowdFundGoods>();
  goods->elementId = elementId;
  goods->orderId = orderId;
  goods->name = text(answer, "element_name");
  goods->status = unsignedInt(answer, "status");
  goods->statusDesc = text(answer, "status_desc");
  goods->projectId = text(answer, "project_code");
  goods->projectName = text(answer, "project_name");
  goods->createTime = text(answer, "create_time");
  goods->packageId = text(answer, "package_code");
  goods->packageName = text(answer, "package_name");
  goods->elementType = optionalText(answer, "element_type");
  goods->needAddress = flag(answer, "need_address");
  goods->needMobile = flag(answer, "need_mobile");
  goods->count = int32(answer, "counts");
  // Read from check_time; none when that is missing or empty.
  goods->grantTime = nonEmptyText(answer, "check_time");
  // The buyer's contact and the delivery address are separate parts of the answer: a right that
  // needs only a mobile number has a contact and no address.
  goods->address = deliveryAddressOf(answer);
  // Contact fields here are read with textOrEmpty, while the transaction detail marks a missing
  // key absent instead.
  if (auto user = at(answer, "user_info"); user && user->is_object()) {
    auto contact = std::make_shared<ContactsModel>();
    contact->name = textOrEmpty(at(*user, "name"));
    contact->email = textOrEmpty(at(*user, "email"));
    contact->phone = textOrEmpty(at(*user, "mobile"));
    contact->displayPhone = textOrEmpty(at(*user, "display_mobile"));
    contact->displayEmail = textOrEmpty(at(*user, "display_email"));
    goods->contact = std::move(contact);
  }
  return goods;
}

std::shared_ptr<CrowdFundElement> KTCrowdFundBonusDetailRequest::parseElementWithDict(
    const kit::Value& answer) const {
  if (!answer.is_object()) return nullptr;
  // Unlike the goods detail, no ids are copied from the request: elementId, orderId and projectId
  // stay empty.
  auto bonus = std::make_shared<CrowdFundBonus>();
  bonus->name = text(answer, "element_name");
  bonus->status = unsignedInt(answer, "status");
  bonus->statusDesc = text(answer, "status_desc");
  bonus->createTime = text(answer, "create_time");
  bonus->packageId = text(answer, "package_code");
  bonus->packageName = text(answer, "package_name");
  bonus->projectName = text(answer, "project_name");
  bonus->needAddress = flag(answer, "need_address");
  bonus->needMobile = flag(answer, "need_mobile");
  bonus->count = int32(answer, "element_counts");
  bonus->tenderPrice = number(answer, "tender_price");
  // Fen: 2 units at 500 give 1000.
  bonus->amount = bonus->count * bonus->tenderPrice;
  bonus->grantTime = nonEmptyText(answer, "check_time");
  return bonus;
}

std::optional<RequestParams> KTCrowdFundTransactionDetailRequest::requestParams() const {
  RequestParams params = fromOnly();
  addParamIfNotEmpty(params, "order_id", orderId);
  return params;
}

std::shared_ptr<OrderModel> KTCrowdFundTransactionDetailRequest::responseOrder() const {
  const kit::Value* answer = successDictionary();
  if (!answer) return nullptr;
  return parseOrderWithDict(*answer);
}

std::shared_ptr<OrderModel> KTCrowdFundTransactionDetailRequest::parseOrderWithDict(
    const kit::Value& answer) const {
  if (!answer.is_object()) return nullptr;
  auto order = std::make_shared<OrderModel>();
  // The order id comes from the request, not the answer.
  order->orderId = orderId;
  order->status = unsignedInt(answer, "order_status");
  order->statusDesc = text(answer, "status_desc");
  order->projectId = text(answer, "project_code");
  order->projectName = text(answer, "project_name");
  order->packageId = text(answer, "package_code");
  order->packageBrief = text(answer, "package_brief");
  order->packageDesc = text(answer, "package_desc");
  order->packageName = text(answer, "package_name");
  order->packageType = unsignedInt(answer, "package_type");
  order->createTime = text(answer, "buy_time");
  order->remainTime = int32(answer, "remain_pay_time");
  order->payBankName = text(answer, "bank_name");
  order->orderAmount = number(answer, "total_amount");
  order->orderCounts = int32(answer, "counts");
  order->needAddress = flag(answer, "need_address");
  order->needMobile = flag(answer, "need_mobile");
  if (auto user = at(answer, "user_info"); user && user->is_object()) {
    order->contact = std::make_shared<ContactsModel>();
    // A key the answer leaves out leaves the field absent: the contact screen tells the two apart.
    const std::pair<const char*, contactfield::Field> keys[] = {
        {"name", contactfield::name}, {"mobile", contactfield::phone}, {"email", contactfield::email}};
    for (const auto& [key, field] : keys) {
      // contains tests only presence, so a key sent with an empty value is set to that value
      // rather than marked absent.
      if (user->contains(key)) {
        order->contact->setValue(field, text(*user, key));
      } else {
        order->contact->setAbsent(field);
      }
    }
  }
  // Parsed apart from user_info; null when the answer has no delivery_address object.
  order->address = deliveryAddressOf(answer);
  return order;
}

}  // namespace kestrova
