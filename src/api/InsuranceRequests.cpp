/*
 * Builds the parameters of the insurance requests and reads their answers into the insurance
 * records. Every parameter builder starts from `fromOnly()` and adds only fields that are
 * non-empty or present. Every reader first takes `successDictionary()` and gives none or null when
 * the last send failed. The buy and check requests share one `InsuranceTransationOrder`: the buy
 * writes in the order id, the check sends that id and writes the payment and policy results into
 * the same object. The policy file comes from the resource host by item id, not from the API host.
 */
#include "api/InsuranceRequests.h"

#include "api/AnswerReading.h"
#include "api/ApiHosts.h"
#include "api/SafeValue.h"

namespace kestrova {

namespace {

// Gives the "1" or "0" text for the three change flags, which the payment sends every time, false
// included.
const char* flagText(bool on) { return on ? "1" : "0"; }

// Gives none when the key has no value, so callers can tell a missing field from one whose text is
// empty; `safeText` cannot make that difference.
std::optional<std::string> optionalSafeText(const kit::Value& object, std::string_view key) {
  auto value = stringValueForKeySafely(object, key);
  if (!value) return std::nullopt;
  return textFormOf(value);
}

}  // namespace

std::optional<RequestParams> KTInsuranceOrderRequest::requestParams() const {
  RequestParams params = fromOnly();
  addParamIfNotEmpty(params, "item_id", itemId);
  addParamIfNotEmpty(params, "card_no", accountNum);
  return params;
}

// `amount` is left at 0 here, because the answer's fields fill only the other members of the
// preview.
std::shared_ptr<InsuranceOrderModel> KTInsuranceOrderRequest::insuranceOrder() const {
  const kit::Value* answer = successDictionary();
  if (!answer) return nullptr;
  auto preview = std::make_shared<InsuranceOrderModel>();
  preview->name = safeText(*answer, "name");
  preview->certType = safeText(*answer, "cert_type");
  preview->certNum = safeText(*answer, "cert_no");
  preview->mobile = safeText(*answer, "mobile");
  preview->insuredMan = safeText(*answer, "insured_man");
  preview->eneficailOwner = safeText(*answer, "eneficail_owner");
  preview->fundName = safeText(*answer, "product_name");
  preview->productDuration = safeText(*answer, "finance_cycle");
  preview->productRate = safeDouble(*answer, "expected_rate_of_return");
  preview->effectStartDate = safeText(*answer, "effective_date");
  preview->spId = safeText(*answer, "sp_id");
  return preview;
}

std::optional<RequestParams> KTQueryOpenAccountRequest::requestParams() const {
  RequestParams params = fromOnly();
  addParamIfNotEmpty(params, "sp_id", sp_id);
  return params;
}

std::optional<RequestParams> KTOpenInsuranceAccountRequest::requestParams() const {
  RequestParams params = fromOnly();
  // With no order set, only the `fromOnly()` parameters are sent.
  if (!transationOrder) return params;
  const auto& order = *transationOrder;
  addParamIfNotEmpty(params, "item_id", order.itemId);
  addParamIfNotEmpty(params, "bank_code", order.bankCode);
  addParamIfNotEmpty(params, "account_no", order.accountNumber);
  // The address fields use the present-check while the bank fields use the empty-check, so only
  // the address can be sent as empty text.
  addParamIfPresent(params, "contact_province_name", order.addressProvince);
  addParamIfPresent(params, "contact_city_name", order.addressCity);
  addParamIfPresent(params, "detail_address", order.addressDetail);
  return params;
}

std::optional<RequestParams> KTInsuranceBuyRequest::requestParams() const {
  RequestParams params = fromOnly();
  if (!order) return params;
  addParamIfNotEmpty(params, "item_id", order->itemId);
  addParamIfNotEmpty(params, "amount", order->amuont);
  addParamIfNotEmpty(params, "bank_code", order->bankCode);
  addParamIfNotEmpty(params, "account_no", order->accountNumber);
  addParamIfNotEmpty(params, "key", order->paykey);
  addParamIfNotEmpty(params, "pay_pwd", order->payPassword);
  addParamIfNotEmpty(params, "bank_province_name", order->bankProvince);
  addParamIfNotEmpty(params, "bank_city_name", order->bankCity);
  addParamIfPresent(params, "contact_province_name", order->addressProvince);
  addParamIfPresent(params, "contact_city_name", order->addressCity);
  addParamIfPresent(params, "detail_address", order->addressDetail);
  // The three flags always go out, so the service gets "0" for each flag the screens did not set.
  addParam(params, "alter_bank_code", flagText(order->changeChannel));
  addParam(params, "contact_address_updated", flagText(order->changedAddress));
  addParam(params, "card_attribution_updated", flagText(order->changedBankCity));
  addParamIfNotEmpty(params, "vcode", order->vcode);
  addParamIfNotEmpty(params, "contract_no", order->contractNum);
  return params;
}

// The id is written only when the answer carries "order_id", so an answer without one keeps any id
// already on the order. It returns the caller's own order object, and any request holding the same
// pointer sees the new id.
std::shared_ptr<InsuranceTransationOrder> KTInsuranceBuyRequest::resultOrder() {
  const kit::Value* answer = successDictionary();
  if (!answer || !order) return nullptr;
  if (auto id = optionalSafeText(*answer, "order_id")) order->orderId = *id;
  return order;
}

std::optional<RequestParams> KTinsuranceCheckRequest::requestParams() const {
  RequestParams params = fromOnly();
  // The order id sent here is the one `KTInsuranceBuyRequest::resultOrder` wrote into the shared
  // order; with no order, only the service type goes out.
  addParam(params, "service_type", "2");
  if (order) addParamIfNotEmpty(params, "order_id", order->orderId);
  return params;
}

// Each field is overwritten even when the answer lacks it, so a missing field clears a value set
// before.
std::shared_ptr<InsuranceTransationOrder> KTinsuranceCheckRequest::resultOrder() {
  const kit::Value* answer = successDictionary();
  if (!answer || !order) return nullptr;
  order->payTime = safeText(*answer, "pay_time");
  order->hasUpload = safeBool(*answer, "has_receive_money_way");
  order->resultDesc = safeText(*answer, "result_desc");
  order->effectiveDate = safeText(*answer, "effective_date");
  order->expiredDate = safeText(*answer, "expired_date");
  order->recieveDate = safeText(*answer, "income_receive_date");
  return order;
}

std::optional<RequestParams> KTGetBillConfirmItemArrayRequest::requestParams() const {
  RequestParams params = fromOnly();
  addParamIfNotEmpty(params, "item_id", itemId);
  return params;
}

std::optional<std::vector<std::shared_ptr<BillConfirmItem>>>
KTGetBillConfirmItemArrayRequest::billConfirmItemArray() const {
  const kit::Value* answer = successDictionary();
  if (!answer) return std::nullopt;
  std::vector<std::shared_ptr<BillConfirmItem>> items;
  auto list = valueForKeySafely(*answer, "order_info");
  if (!isNonEmptyList(list)) return items;
  for (const auto& element : *list) {
    // Elements that are not objects are skipped without a placeholder, so the result can be
    // shorter than the answer's list.
    if (!element.is_object()) continue;
    auto item = std::make_shared<BillConfirmItem>();
    item->orderTime = safeText(element, "order_time");
    item->bankName = safeText(element, "bank_name");
    item->amount = safeDouble(element, "amount");
    items.push_back(std::move(item));
  }
  return items;
}

// The item id goes into the path as given: item "A1" fetches "/insurance/insurance_policy_A1.cfg".
std::optional<Endpoint> KTGetBillConformInfoRequest::endpoint() const {
  return Endpoint{HttpMethod::GET, Host::resourceFile, "/insurance/insurance_policy_" + itemId + ".cfg",
                  Encoding::utf8};
}

std::shared_ptr<BillConfirmInfo> KTGetBillConformInfoRequest::billConfirmInfo() const {
  const kit::Value* answer = successDictionary();
  if (!answer) return nullptr;
  auto info = std::make_shared<BillConfirmInfo>();
  // Both texts stay none when the file lacks them, which is different from a present but empty
  // text.
  info->productName = optionalSafeText(*answer, "product_name");
  info->policyDetail = optionalSafeText(*answer, "insurance_policy_detail");
  return info;
}

std::optional<RequestParams> KTConfirmBillRequest::requestParams() const {
  RequestParams params = fromOnly();
  addParamIfNotEmpty(params, "item_id", itemId);
  return params;
}

std::optional<RequestParams> KTInsurancePolicyURLRequest::requestParams() const {
  RequestParams params = fromOnly();
  addParamIfNotEmpty(params, "order_id", orderId);
  return params;
}

std::optional<std::string> KTInsurancePolicyURLRequest::insuranceURL() const {
  const kit::Value* answer = successDictionary();
  if (!answer) return std::nullopt;
  auto url = valueForKeySafely(*answer, "url");
  // Gives none when the answer has no "url"; otherwise it gives the value's text form.
  if (!url) return std::nullopt;
  return textFormOf(url);
}

}  // namespace kestrova
