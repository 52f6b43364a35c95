/*
 * Turns API answers and configuration files into catalogue records. The list and detail requests
 * build ProductItem records and fill their yields from the RateDictionary the caller puts in
 * `rateDic`, so that table should be fetched first through KestrovaRateRequest. Each successful
 * read of that request is also stored in the user-defaults store, where getRateDicFromCache finds
 * it again. The yield-history request builds RateItem lists and tables. The configuration-file
 * requests build share texts, update offers, version-filtered notices, launch images, help entries
 * and insurance introductions.
 */
#include "api/ProductRequests.h"

#include <cmath>
#include <limits>

#include "api/ApiHosts.h"
#include "api/SafeValue.h"
#include "kit/foundation/UserDefaults.h"

namespace kestrova {

namespace {

// Shared by the list and history requests; no answer counts as 0.
int32_t totalCountOf(const kit::Value* answer) {
  if (!answer) return 0;
  const double total = doubleValueOf(valueForKeySafely(*answer, "sql_found_rows"));
  if (std::isnan(total)) return 0;
  // Counts outside the int32 range are clamped to its ends, so the final cast cannot overflow: 3e9
  // gives 2147483647.
  if (total >= 2147483647.0) return std::numeric_limits<int32_t>::max();
  if (total <= -2147483648.0) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(total);
}

// A yield text read against its accuracy; `noValue` when it gives nothing usable.
double rateFromText(const std::optional<kit::Value>& value, double accuracy, double noValue) {
  // Only string values count: a JSON number in the field also gives `noValue`, even when it holds
  // a usable yield.
  if (!value || !value->is_string()) return noValue;
  const auto& text = value->get_ref<const std::string&>();
  if (text.empty() || text == "--") return noValue;
  const double rate = doubleValueOf(*value);
  // Anything below `accuracy` counts as no value, including every negative rate: "0.00005" checked
  // against 0.0001 gives `noValue`.
  return rate < accuracy ? noValue : rate;
}

// Must run after itemId and productRate are set, because it reads both.
void applyYields(ProductItem& product, const RateDictionary& rates) {
  // Type 3 products take their annual rate as the seven-day yield and skip the table. Their
  // rateTenProfit is left untouched, so a record that the detail request reuses keeps its earlier
  // value.
  if (product.productType == 3) {
    product.rateSevenProfit = product.productRate;
    return;
  }
  auto found = rates.find(product.itemId);
  // A missing id and a null table entry both give 0 for both yields.
  const bool known = found != rates.end() && found->second;
  product.rateSevenProfit = known ? found->second->itemRateSevenDays : 0;
  product.rateTenProfit = known ? found->second->itemRateTenThousands : 0;
}

// Reads a version's dotted parts as numbers ("1.10" → 1, 10); non-digits end a part's number.
std::vector<int64_t> versionParts(std::string_view text) {
  // For example, "1.10" gives [1, 10], "1." gives [1, 0] and "" gives [0]. The `<=` runs the loop
  // once more after a trailing dot.
  std::vector<int64_t> parts;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('.', start);
    if (end == std::string_view::npos) end = text.size();
    int64_t number = 0;
    // Digits are read up to the first non-digit, so the part "2b3" gives 2.
    for (size_t i = start; i < end && text[i] >= '0' && text[i] <= '9'; ++i) {
      // Each part is capped at the int32 maximum, so long runs of digits cannot overflow the int64
      // multiply.
      number = std::min<int64_t>(number * 10 + (text[i] - '0'), std::numeric_limits<int32_t>::max());
    }
    parts.push_back(number);
    start = end + 1;
  }
  return parts;
}

}  // namespace

// Parts are compared left to right and the first difference decides. "2" against "1.9.9" gives 1
// at the first part, and "1.0.0" against "1" gives 0.
int compareVersionStrings(std::string_view a, std::string_view b) {
  const auto left = versionParts(a);
  const auto right = versionParts(b);
  for (size_t i = 0; i < std::max(left.size(), right.size()); ++i) {
    const int64_t x = i < left.size() ? left[i] : 0;
    const int64_t y = i < right.size() ? right[i] : 0;
    if (x != y) return x < y ? -1 : 1;
  }
  return 0;
}

// --- Product list ----------------------------------------------------------------------------------

std::optional<RequestParams> KestrovaProductListRequest::requestParams() const {
  RequestParams params;
  addParamIfNotEmpty(params, "from", appVersionForRequests());
  // Page number and page size are always added; only the version goes through addParamIfNotEmpty.
  addParam(params, "pn", pageText(pageNum, "0"));
  addParam(params, "ps", pageText(countPerPage, "10"));
  return params;
}

// Makes a new record on each call, unlike the detail request's version, which completes `item`.
std::shared_ptr<ProductItem> KestrovaProductListRequest::getProductItem(const kit::Value& element) const {
  auto product = std::make_shared<ProductItem>();
  product->itemId = safeText(element, "item_id");
  product->productName = safeText(element, "item_name");
  product->productDescription = safeText(element, "summary");
  product->productType = static_cast<uint32_t>(safeInteger(element, "item_type"));
  product->insuranceType = static_cast<uint32_t>(safeInteger(element, "item_sub_code"));
  product->productUnit = static_cast<uint32_t>(safeInteger(element, "item_unit"));
  // Only the value 1 counts as sold out in productListArray. The list answer uses "sold_out_flag";
  // the detail answer uses "sold_out".
  product->productSold = static_cast<uint32_t>(safeInteger(element, "sold_out_flag"));
  product->productRate = safeDouble(element, "e_annualized_rate_of_return");
  // Placed after itemId and productRate because applyYields reads both.
  applyYields(*product, rateDic);
  product->fundCompany = safeText(element, "company_name");
  product->fundName = safeText(element, "fund_name");
  product->fundNumber = safeText(element, "item_code");
  product->productMinAmount = safeDouble(element, "min_purchase_amount");
  product->productDuration = safeText(element, "item_duration");
  return product;
}

std::optional<std::vector<std::shared_ptr<ProductItem>>> KestrovaProductListRequest::productListArray()
    const {
  const kit::Value* answer = successDictionary();
  if (!answer) return std::nullopt;
  const auto list = valueForKeySafely(*answer, "ret_info");
  // A missing, non-list or empty "ret_info" gives none rather than an empty list.
  if (!isNonEmptyList(list)) return std::nullopt;
  std::vector<std::shared_ptr<ProductItem>> onSale;
  std::vector<std::shared_ptr<ProductItem>> soldOut;
  for (const auto& element : *list) {
    // Elements that are not objects are skipped, and the walk goes on.
    if (!element.is_object()) continue;
    auto product = getProductItem(element);
    (product->productSold == 1 ? soldOut : onSale).push_back(std::move(product));
  }
  // Keeping two groups preserves answer order inside each one: A(sold) B C(sold) D becomes B D A
  // C.
  onSale.insert(onSale.end(), soldOut.begin(), soldOut.end());
  return onSale;
}

std::optional<std::map<std::string, std::shared_ptr<ProductItem>>>
KestrovaProductListRequest::productListDic() const {
  auto products = productListArray();
  if (!products) return std::nullopt;
  std::map<std::string, std::shared_ptr<ProductItem>> byId;
  // Unsold ones come first in the list, so a sold-out product with the same id replaces them.
  for (auto& product : *products) byId[product->itemId] = product;
  // Products that share an id collapse into one entry, so the map can hold fewer entries than the
  // list.
  return byId;
}

int32_t KestrovaProductListRequest::totalCount() const { return totalCountOf(successAnswer()); }

// --- Yield table -----------------------------------------------------------------------------------

std::optional<RequestParams> KestrovaRateRequest::requestParams() const {
  RequestParams params;
  addParamIfNotEmpty(params, "from", appVersionForRequests());
  return params;
}

// The answer is first reduced by cacheDictionaryOf. That same form is both stored and parsed, so a
// later getRateDicFromCache rebuilds the same table.
std::optional<RateDictionary> KestrovaRateRequest::rateDictionary() const {
  const kit::Value* answer = successDictionary();
  if (!answer) return std::nullopt;
  kit::Value cache = cacheDictionaryOf(*answer);
  auto& defaults = kit::UserDefaults::standard();
  // The stored copy under the key is replaced on each successful read, and synchronize follows the
  // write.
  defaults.setObject(kRateItemRequestCacheKey, cache);
  defaults.synchronize();
  return parseRateListWithData(cache);
}

std::optional<RateDictionary> KestrovaRateRequest::getRateDicFromCache() {
  const auto stored = kit::UserDefaults::standard().dictionaryForKey(kRateItemRequestCacheKey);
  // Gives none when nothing has been stored under the key yet.
  if (!stored) return std::nullopt;
  return parseRateListWithData(*stored);
}

RateDictionary KestrovaRateRequest::parseRateListWithData(const kit::Value& data) {
  RateDictionary rates;
  const auto list = valueForKeySafely(data, "ret_info");
  // A missing or non-array list gives an empty table, not none.
  if (!list || !list->is_array()) return rates;
  for (const auto& element : *list) {
    // The walk breaks here instead of skipping: a list shaped [A, 5, B] yields only A, and an
    // element without "item_id" ends the walk the same way.
    if (!element.is_object()) break;
    const auto id = valueForKeySafely(element, "item_id");
    if (!id) break;
    auto rate = std::make_shared<RateItem>();
    rate->itemID = textFormOf(id);
    rate->itemDate = textFormOf(valueForKeySafely(element, "release_time"));
    // The ten-thousand yield uses accuracy 0.0001 and the seven-day yield uses 0.001. Unusable
    // text gives kNoValueMark rather than 0.
    rate->itemRateTenThousands = getRateFromString(valueForKeySafely(element, "yield_ten_thousands"), 0.0001);
    rate->itemRateSevenDays = getRateFromString(valueForKeySafely(element, "yield_seven_days"), 0.001);
    // These three yields skip the text checks and take doubleValueOf as it comes.
    rate->itemRateThirtyDays = doubleValueOf(valueForKeySafely(element, "yield_thirty_days"));
    rate->itemRateYear = doubleValueOf(valueForKeySafely(element, "yield_this_year"));
    rate->itemRateFromAgreement = doubleValueOf(valueForKeySafely(element, "yield_from_agreement"));
    // A later element with the same id replaces the earlier one.
    rates[rate->itemID] = std::move(rate);
  }
  return rates;
}

double KestrovaRateRequest::getRateFromString(const std::optional<kit::Value>& value, double accuracy) {
  return rateFromText(value, accuracy, kNoValueMark);
}

// --- Product detail --------------------------------------------------------------------------------

std::optional<RequestParams> KestrovaProductDetailRequest::requestParams() const {
  RequestParams params;
  addParamIfNotEmpty(params, "from", appVersionForRequests());
  // item_id is added only when `item` is set; without it the request carries just the version.
  if (item) addParamIfNotEmpty(params, "item_id", item->itemId);
  return params;
}

std::shared_ptr<ProductItem> KestrovaProductDetailRequest::productItem() const {
  const kit::Value* answer = successAnswer();
  if (!answer) return nullptr;
  const auto detail = valueForKeySafely(*answer, "ret_info");
  // No product in the answer leaves the caller's record as it was.
  if (!detail || !detail->is_object()) return nullptr;
  return getProductItem(*detail);
}

std::shared_ptr<ProductItem> KestrovaProductDetailRequest::getProductItem(const kit::Value& detail) const {
  // Writing into the shared `item` means every holder of that pointer sees the new values. Fields
  // this answer does not cover, such as introItem, saleStartDate, saleEndDate and productFlag,
  // keep what the record already had.
  auto product = item ? item : std::make_shared<ProductItem>();
  product->itemId = safeText(detail, "item_id");
  product->productName = safeText(detail, "item_name");
  product->productDescription = safeText(detail, "summary");
  product->productType = static_cast<uint32_t>(safeInteger(detail, "item_type"));
  product->insuranceType = static_cast<uint32_t>(safeInteger(detail, "item_sub_code"));
  product->productUnit = static_cast<uint32_t>(safeInteger(detail, "item_unit"));
  // Reads "sold_out", not the "sold_out_flag" key of the list answer.
  product->productSold = static_cast<uint32_t>(safeInteger(detail, "sold_out"));
  product->productRate = safeDouble(detail, "e_annualized_rate_of_return");
  // Needs itemId and productRate from the lines above. For type 3 it leaves rateTenProfit as the
  // record had it.
  applyYields(*product, rateDic);
  product->fundCompany = safeText(detail, "company_name");
  product->fundName = safeText(detail, "fund_name");
  product->fundNumber = safeText(detail, "item_code");
  product->productDuration = safeText(detail, "item_duration");
  product->productRisk = safeText(detail, "risk_level");
  product->effectStartDate = safeText(detail, "effective_date");
  product->effectEndDate = safeText(detail, "expired_date");
  product->receivedDate = safeText(detail, "received_time");
  product->productDownTime = safeText(detail, "count_down_time");
  product->productTypeName = safeText(detail, "item_type_name");
  product->productMinAmount = safeDouble(detail, "min_purchase_amount");
  product->daySoldOut = safeBool(detail, "single_day_sold_out");
  product->spId = safeText(detail, "sp_id");
  product->canSell = safeBool(detail, "can_redeem");
  return product;
}

// Builds a new record on each call. Only the six fields set here differ from their defaults, so
// itemId stays empty.
std::shared_ptr<ProductItem> KestrovaProductDetailRequest::getTestItem() {
  auto product = std::make_shared<ProductItem>();
  product->productMinAmount = 1000;
  product->productRisk = "低";
  product->effectStartDate = "2014年10月28日";
  product->effectEndDate = "2014年10月28日";
  product->receivedDate = "到期后三个工作日内";
  product->productTypeName = "保险理财";
  return product;
}

// --- Yield history ---------------------------------------------------------------------------------

std::optional<RequestParams> KestrovaHistoryYieldRequest::requestParams() const {
  RequestParams params;
  addParamIfNotEmpty(params, "item_id", itemID);
  addParamIfNotEmpty(params, "from", appVersionForRequests());
  // Page number and page size are always added, as in the product list.
  addParam(params, "pn", pageText(pageNum, "0"));
  addParam(params, "ps", pageText(countPerPage, "10"));
  return params;
}

std::optional<std::vector<std::shared_ptr<RateItem>>> KestrovaHistoryYieldRequest::resultArray() const {
  const kit::Value* answer = successAnswer();
  // A null answer is treated like a missing one and gives none.
  if (!answer || answer->is_null()) return std::nullopt;
  return parseHistoryYieldListWithData(*answer);
}

std::optional<RateDictionary> KestrovaHistoryYieldRequest::resultDic() const {
  const kit::Value* answer = successAnswer();
  if (!answer || answer->is_null()) return std::nullopt;
  return parseHistoryYieldDicWithData(*answer);
}

int32_t KestrovaHistoryYieldRequest::totalCount() const { return totalCountOf(successAnswer()); }

std::vector<std::shared_ptr<RateItem>> KestrovaHistoryYieldRequest::parseHistoryYieldListWithData(
    const kit::Value& data) {
  std::vector<std::shared_ptr<RateItem>> rates;
  const auto list = valueForKeySafely(data, "ret_info");
  // A missing or non-array list gives an empty result, not none.
  if (!list || !list->is_array()) return rates;
  for (const auto& element : *list) {
    // The first element that is not an object ends the walk; later elements are dropped.
    if (!element.is_object()) break;
    rates.push_back(getRateItem(element));
  }
  return rates;
}

RateDictionary KestrovaHistoryYieldRequest::parseHistoryYieldDicWithData(const kit::Value& data) {
  RateDictionary rates;
  const auto list = valueForKeySafely(data, "ret_info");
  if (!list || !list->is_array()) return rates;
  for (const auto& element : *list) {
    // The walk also ends at the first element without "item_id". Rows that share an item_id leave
    // only the last one read.
    if (!element.is_object() || !valueForKeySafely(element, "item_id")) break;
    auto rate = getRateItem(element);
    rates[rate->itemID] = rate;
  }
  return rates;
}

// itemRateFromAgreement is never read here and stays 0, unlike in the yield-table parse.
std::shared_ptr<RateItem> KestrovaHistoryYieldRequest::getRateItem(const kit::Value& element) {
  auto rate = std::make_shared<RateItem>();
  rate->itemID = textFormOf(valueForKeySafely(element, "item_id"));
  rate->itemDate = textFormOf(valueForKeySafely(element, "release_time"));
  rate->itemRateTenThousands = getRateFromString(valueForKeySafely(element, "yield_ten_thousands"), 0.0001);
  rate->itemRateSevenDays = getRateFromString(valueForKeySafely(element, "yield_seven_days"), 0.001);
  rate->itemRateThirtyDays = doubleValueOf(valueForKeySafely(element, "yield_thirty_days"));
  rate->itemRateYear = doubleValueOf(valueForKeySafely(element, "yield_this_year"));
  return rate;
}

double KestrovaHistoryYieldRequest::getRateFromString(const std::optional<kit::Value>& value,
                                                      double accuracy) {
  // Passes 0 as the no-value result, so unusable yield text here reads as a zero yield, not as the
  // kNoValueMark the yield table uses.
  return rateFromText(value, accuracy, 0.0);
}

// --- Configuration files ---------------------------------------------------------------------------

std::optional<std::string> KestrovaShareContentRequest::shareContent() const {
  const kit::Value* answer = successDictionary();
  if (!answer) return std::nullopt;
  const auto list = valueForKeySafely(*answer, "contentList");
  // A missing, non-list or empty "contentList" gives none.
  if (!isNonEmptyList(list)) return std::nullopt;
  for (const auto& element : *list) {
    // Non-object elements are skipped. The first element whose "itemId" matches wins, and no match
    // gives none.
    if (!element.is_object()) continue;
    if (textEquals(valueForKeySafely(element, "itemId"), itemId)) {
      return textFormOf(valueForKeySafely(element, "content"));
    }
  }
  return std::nullopt;
}

std::shared_ptr<UpdateItem> KestrovaUpdateRequest::item() const {
  const kit::Value* answer = successAnswer();
  // Any successful answer gives an update record, even when none of its three keys is present.
  if (!answer) return nullptr;
  auto update = std::make_shared<UpdateItem>();
  // forceUpdate is read from the "forbiden" key.
  update->forceUpdate = boolValueOf(valueForKeySafely(*answer, "forbiden"));
  update->jumpUrl = textFormOf(valueForKeySafely(*answer, "jump_url"));
  update->versionString = textFormOf(valueForKeySafely(*answer, "version"));
  return update;
}

std::optional<std::string> KestrovaNoticeCenterRequest::dateString(const kit::Value& element) {
  const std::string date = textOrEmpty(valueForKeySafely(element, "date"));
  const std::string time = textOrEmpty(valueForKeySafely(element, "time"));
  // Date "D" with time "T" gives "D T". A time without a date gives none, and the time is dropped.
  if (!date.empty() && !time.empty()) return date + " " + time;
  if (!date.empty()) return date;
  return std::nullopt;
}

std::optional<std::vector<std::shared_ptr<NoticeItem>>> KestrovaNoticeCenterRequest::noticeArray() const {
  const kit::Value* answer = successDictionary();
  if (!answer) return std::nullopt;
  std::vector<std::shared_ptr<NoticeItem>> notices;
  const auto list = valueForKeySafely(*answer, "item_list");
  // Unlike the other list readers, a missing or non-array "item_list" gives an empty list rather
  // than none.
  if (!list || !list->is_array()) return notices;
  const std::string version = appVersionForRequests();
  for (const auto& element : *list) {
    // A non-object element ends the walk, so later notices are never considered.
    if (!element.is_object()) break;
    const auto minVersion = valueForKeySafely(element, "min_version");
    const auto maxVersion = valueForKeySafely(element, "max_version");
    // With min_version "2.0" and app version "1.9", the comparison gives 1, so the notice is
    // skipped.
    if (minVersion && compareVersionStrings(textFormOf(minVersion), version) > 0) continue;
    // With max_version "1.5" and app version "1.5.1", the extra part 1 beats the missing 0, so the
    // notice is skipped.
    if (maxVersion && compareVersionStrings(version, textFormOf(maxVersion)) > 0) continue;
    auto notice = std::make_shared<NoticeItem>();
    notice->noticeId = textFormOf(valueForKeySafely(element, "item_id"));
    notice->title = textFormOf(valueForKeySafely(element, "item_name"));
    notice->link = textFormOf(valueForKeySafely(element, "urlString"));
    notice->desc = textFormOf(valueForKeySafely(element, "description"));
    notice->setIsNeedDisplay(boolValueOf(valueForKeySafely(element, "need_display")));
    notice->imageURL = textFormOf(valueForKeySafely(element, "imageUrl"));
    // A notice without a usable date gets an empty date text.
    notice->date = dateString(element).value_or("");
    notice->setIsNative(boolValueOf(valueForKeySafely(element, "is_native")));
    notices.push_back(std::move(notice));
  }
  return notices;
}

std::shared_ptr<LaunchImageItem> KestrovaLaunchImageRequest::item() const {
  const kit::Value* answer = successAnswer();
  if (!answer) return nullptr;
  auto launch = std::make_shared<LaunchImageItem>();
  // A screenHeight of 480 picks "s_url"; 568 or more picks "l_url".
  launch->imgUrl = textFormOf(valueForKeySafely(*answer, screenHeight >= 568 ? "l_url" : "s_url"));
  launch->expierdDate = textFormOf(valueForKeySafely(*answer, "expired"));
  launch->timeStamp = textFormOf(valueForKeySafely(*answer, "timestamp"));
  launch->displayFlag = boolValueOf(valueForKeySafely(*answer, "flag"));
  // The display time is read as a double and narrowed to float.
  launch->displayTime = static_cast<float>(doubleValueOf(valueForKeySafely(*answer, "time")));
  return launch;
}

std::optional<std::vector<std::shared_ptr<HelpItem>>> KestrovaHelpInfoRequest::helpInfoArray() const {
  const kit::Value* answer = successAnswer();
  if (!answer) return std::nullopt;
  const auto list = valueForKeySafely(*answer, "item_list");
  // A missing, non-list or empty "item_list" gives none.
  if (!isNonEmptyList(list)) return std::nullopt;
  std::vector<std::shared_ptr<HelpItem>> entries;
  for (const auto& element : *list) {
    // The first element that is not an object ends the walk, and the entries read so far are
    // returned.
    if (!element.is_object()) break;
    auto entry = std::make_shared<HelpItem>();
    entry->item_name = textFormOf(valueForKeySafely(element, "item_name"));
    entry->urlString = textFormOf(valueForKeySafely(element, "urlString"));
    entries.push_back(std::move(entry));
  }
  return entries;
}

std::shared_ptr<InsuranceIntroItem> KTInsuranceIntroRequest::introItem() const {
  const kit::Value* answer = successDictionary();
  if (!answer) return nullptr;
  const auto list = valueForKeySafely(*answer, "intro");
  // A missing or non-array "intro" gives none.
  if (!list || !list->is_array()) return nullptr;
  for (const auto& element : *list) {
    // A non-object element ends the search with none, even when a matching element follows it.
    if (!element.is_object()) return nullptr;
    // The first element whose "item_id" matches is used; if none matches, the result is none.
    if (!textEquals(valueForKeySafely(element, "item_id"), itemId)) continue;
    if (element.empty()) return nullptr;
    auto intro = std::make_shared<InsuranceIntroItem>();
    intro->introString = textFormOf(valueForKeySafely(element, "normal_intro"));
    intro->linkString = textFormOf(valueForKeySafely(element, "linked_intro"));
    intro->urlString = textFormOf(valueForKeySafely(element, "link"));
    return intro;
  }
  return nullptr;
}

}  // namespace kestrova
