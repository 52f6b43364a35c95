/*
 * Builds the parameters of the fund requests (pay, sell, order state, sell time, holding, tips,
 * transaction and income lists, income history) and reads each answer from successDictionary into
 * the records of TradingRecords.h. Fields are fetched through valueForKeySafely and turned into
 * text or numbers by the SafeValue helpers. A missing answer gives none or a null pointer, while a
 * missing field gives none, an empty text or 0 rather than a failure. Most requests start their
 * parameters from fromOnly. The income history instead builds its own and chooses its address and
 * keys from a table indexed by the request's type.
 */
#include "api/TradingRequests.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>

#include "api/ApiHosts.h"
#include "api/SafeValue.h"

namespace kestrova {

namespace {

// A text field as sent; none when missing or null.
std::optional<std::string> optionalText(const kit::Value& element, std::string_view key) {
  auto value = valueForKeySafely(element, key);
  if (!value) return std::nullopt;
  return textFormOf(value);
}

// Unlike optionalText, a missing field still goes to textFormOf, so the caller always gets a plain
// string.
std::string text(const kit::Value& element, std::string_view key) {
  return textFormOf(valueForKeySafely(element, key));
}

// A whole number as a 32-bit int: saturated rather than wrapped.
int32_t int32Of(const std::optional<kit::Value>& value) {
  // The value is read as 64 bits and then clamped, so 3000000000 becomes 2147483647 instead of
  // wrapping to a negative number.
  const int64_t whole = intValueOf(value);
  if (whole > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (whole < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(whole);
}

// Shared by the pay and the sell requests. The id is read only from an object under "ret_info", so
// a null answer or a "ret_info" that is not an object gives none.
std::optional<std::string> orderIdOf(const kit::Value* answer) {
  if (!answer) return std::nullopt;
  auto info = valueForKeySafely(*answer, "ret_info");
  if (!info || !info->is_object()) return std::nullopt;
  return optionalText(*info, "order_id");
}

// The rows of a paged list: none when "ret_info" is null, empty when it or its rows are missing.
std::optional<std::vector<kit::Value>> pagedRows(const kit::Value* answer) {
  if (!answer) return std::nullopt;
  // find is used here rather than valueForKeySafely so that an explicit null can be told apart
  // from an absent key. A null gives none, which the list readers pass on, and an absent key gives
  // an empty list.
  auto found = answer->find("ret_info");
  if (found != answer->end() && found->is_null()) return std::nullopt;
  std::vector<kit::Value> rows;
  if (found == answer->end() || !found->is_object()) return rows;
  auto list = valueForKeySafely(*found, "arr_sql_rows");
  if (!list || !list->is_array()) return rows;
  // Rows are copied as they stand, non-objects included, and each list reader skips the rows that
  // are not objects.
  for (const auto& row : *list) rows.push_back(row);
  return rows;
}

// Pay and sell send these six fields under the same keys, and a sell adds its own fields after
// them.
void addPayParams(RequestParams& params, const std::string& itemID, const std::string& amount,
                  const std::string& bankCode, const std::string& accountNumber, const std::string& paykey,
                  const std::string& payPassword) {
  addParamIfNotEmpty(params, "item_id", itemID);
  addParamIfNotEmpty(params, "amount", amount);
  addParamIfNotEmpty(params, "bank_code", bankCode);
  addParamIfNotEmpty(params, "account_no", accountNumber);
  addParamIfNotEmpty(params, "key", paykey);
  addParamIfNotEmpty(params, "pay_pwd", payPassword);
}

}  // namespace

// --- Pay and sell ----------------------------------------------------------------------------------

std::optional<RequestParams> KestrovaPayRequest::requestParams() const {
  RequestParams params = fromOnly();
  addPayParams(params, itemID, amuont, bankCode, accountNumber, paykey, payPassword);
  return params;
}

std::optional<std::string> KestrovaPayRequest::orderID() const { return orderIdOf(successDictionary()); }

std::optional<RequestParams> KestrovaSellRequest::requestParams() const {
  RequestParams params = fromOnly();
  addPayParams(params, itemID, amuont, bankCode, accountNumber, paykey, payPassword);
  addParamIfNotEmpty(params, "from_bank_code", bankFromCode);
  addParamIfNotEmpty(params, "bank_area_name", bankProvinceName);
  addParamIfNotEmpty(params, "bank_city_name", bankCityName);
  // std::to_string never yields an empty text, so service_type is always sent, 0 included.
  addParam(params, "service_type", std::to_string(serviceType));
  return params;
}

std::optional<std::string> KestrovaSellRequest::orderID() const { return orderIdOf(successDictionary()); }

// --- Order state and sell time ---------------------------------------------------------------------

std::optional<RequestParams> KestrovaTransactionStateRequest::requestParams() const {
  RequestParams params = fromOnly();
  addParam(params, "service_type", std::to_string(serviceType));
  // The order id is added only through addParamIfNotEmpty, while service_type is always added.
  addParamIfNotEmpty(params, "order_id", orderID);
  return params;
}

namespace {
// Gives an empty string in three cases: no answer, no such key, or a value whose text length is 0.
// Callers therefore never see none.
std::string nonEmptyText(const kit::Value* answer, std::string_view key) {
  if (!answer) return {};
  auto value = valueForKeySafely(*answer, key);
  return textLengthOf(value) > 0 ? textFormOf(value) : std::string();
}
}  // namespace

// The three times are read from the same answer under different keys, each as an empty string when
// absent.
std::string KestrovaTransactionStateRequest::confirmTime() const {
  return nonEmptyText(successDictionary(), "confirm_time");
}
std::string KestrovaTransactionStateRequest::displayTime() const {
  return nonEmptyText(successDictionary(), "display_income_time");
}
std::string KestrovaTransactionStateRequest::recieveTime() const {
  return nonEmptyText(successDictionary(), "pay_time");
}

std::optional<RequestParams> KestrovaSellTimeRequest::requestParams() const {
  RequestParams params = fromOnly();
  addParam(params, "service_type", std::to_string(type));
  addParamIfNotEmpty(params, "item_id", itemId);
  return params;
}

// Unlike the order-state request's confirmTime, this gives none for a missing answer or field, and
// it keeps an empty text as it is.
std::optional<std::string> KestrovaSellTimeRequest::confirmTime() const {
  const kit::Value* answer = successDictionary();
  if (!answer) return std::nullopt;
  return optionalText(*answer, "confirm_time");
}

// --- Holding of one product ------------------------------------------------------------------------

std::optional<RequestParams> KestrovaItemAssetRequest::requestParams() const {
  RequestParams params = fromOnly();
  addParamIfNotEmpty(params, "item_id", itemId);
  return params;
}

// Only a value sent as text is read as a number; any other kind of value, or a missing one, reads
// as 0.
double KestrovaItemAssetRequest::getValue(const std::optional<kit::Value>& value) {
  return value && value->is_string() ? doubleValueOf(value) : 0.0;
}

double KestrovaItemAssetRequest::getMaxValue(const std::optional<kit::Value>& value) {
  const double reading = getValue(value);
  // Only a positive reading is a limit. A "0", a negative reading or a non-text value becomes
  // kNoUpperLimit, so a max_quick of "0" means no upper limit.
  return reading > 0 ? reading : kNoUpperLimit;
}

double KestrovaItemAssetRequest::getMinValue(const std::optional<kit::Value>& value) {
  const double reading = getValue(value);
  // The same rule applies to the lower bounds: a reading of 0 or less gives kNoLowerLimit.
  return reading > 0 ? reading : kNoLowerLimit;
}

// Gives a null pointer only when there is no answer. Otherwise every top-level field falls back to
// 0, an empty text or a no-limit value, and the channels come from "asset_detail".
std::shared_ptr<ItemAsset> KestrovaItemAssetRequest::itemAsset() const {
  const kit::Value* answer = successDictionary();
  if (!answer) return nullptr;
  auto at = [](const kit::Value& object, std::string_view key) { return valueForKeySafely(object, key); };
  auto asset = std::make_shared<ItemAsset>();
  asset->totalIncome = getValue(at(*answer, "total_income"));
  asset->income = getValue(at(*answer, "income"));
  asset->totalAsset = getValue(at(*answer, "total_asset"));
  asset->prepayAmount = getValue(at(*answer, "prepay_amount"));
  asset->maxQuickMoney = getMaxValue(at(*answer, "max_quick"));
  asset->minQuickMoney = getMinValue(at(*answer, "min_quick"));
  asset->maxNormalMoney = getMaxValue(at(*answer, "max_normal"));
  asset->minNormalMoney = getMinValue(at(*answer, "min_normal"));
  asset->canQuick = boolValueOf(at(*answer, "t0_withdraw_service"));
  asset->newestIncomDate = text(*answer, "newest_income_date");
  asset->newestIncome = getValue(at(*answer, "newest_income"));
  if (auto details = at(*answer, "asset_detail"); isNonEmptyList(details)) {
    std::vector<std::shared_ptr<ItemAssetDetail>> channels;
    for (const auto& element : *details) {
      // A channel that is not an object has nothing to show; it is skipped.
      if (!element.is_object()) continue;
      auto channel = std::make_shared<ItemAssetDetail>();
      channel->channelName = text(element, "goods_channel_name");
      channel->channelID = text(element, "goods_channel_code");
      channel->displayAccount = text(element, "display_account_no");
      const double unit = getValue(at(element, "goods_unit"));
      // The range check comes before the cast, so a negative value or one of 2^32 or more gives 0
      // instead of an undefined conversion. A fraction is truncated, so 2.7 becomes 2.
      channel->unit = unit > 0 && unit < 4294967296.0 ? static_cast<uint32_t>(unit) : 0;
      channel->totalIncome = getValue(at(element, "total_income"));
      channel->income = getValue(at(element, "income"));
      channel->asset = getValue(at(element, "asset"));
      channel->maxQuickMoney = getMaxValue(at(element, "max_quick"));
      channel->minQuickMoney = getMinValue(at(element, "min_quick"));
      channel->maxNormalMoney = getMaxValue(at(element, "max_normal"));
      channel->minNormalMoney = getMinValue(at(element, "min_normal"));
      channel->canQuick = boolValueOf(at(element, "t0_withdraw_service"));
      channel->canOtherChannel = boolValueOf(at(element, "redeem_to_other_channel"));
      channels.push_back(std::move(channel));
    }
    // When no element was an object the array stays none, so an empty channel list is never
    // stored.
    if (!channels.empty()) asset->assetDetailArray = std::move(channels);
  }
  return asset;
}

// --- Tip file --------------------------------------------------------------------------------------

std::optional<Endpoint> KestrovaTipsRequest::endpoint() const {
  // The tips are fetched as a file from the resource host, with the path built from itemId, so an
  // item "A1" reads "/tips_A1.cfg".
  return Endpoint{HttpMethod::GET, Host::resourceFile, "/tips_" + itemId + ".cfg", Encoding::utf8};
}

std::shared_ptr<TipsItem> KestrovaTipsRequest::tipsItem() const {
  const kit::Value* answer = successDictionary();
  if (!answer) return nullptr;
  auto tips = std::make_shared<TipsItem>();
  tips->buyTips = optionalText(*answer, "buy_tips");
  tips->sellAllFooter = optionalText(*answer, "all_sell_footer");
  tips->sellAllHeader = optionalText(*answer, "all_sell_header");
  tips->sellQucikTips = optionalText(*answer, "quick_sell_tips");
  tips->sellAllTips = optionalText(*answer, "all_sell_tips");
  tips->sellNormalTips = optionalText(*answer, "normal_sell_tips");
  // buyTipsDic stays none when the list is missing or empty, but becomes an empty map when the
  // list holds no usable element.
  if (auto list = valueForKeySafely(*answer, "buy_tips_list"); isNonEmptyList(list)) {
    std::map<std::string, kit::Value> byBank;
    for (const auto& element : *list) {
      // An element without a bank code cannot be looked up; it is left out.
      if (!element.is_object()) continue;
      auto code = valueForKeySafely(element, "bank_code");
      if (!code) continue;
      // The whole element is kept as the value. A later element with the same bank code replaces
      // an earlier one.
      byBank[textFormOf(code)] = element;
    }
    tips->buyTipsDic = std::move(byBank);
  }
  return tips;
}

// --- Transaction and income lists ------------------------------------------------------------------

std::optional<RequestParams> KestrovaBuyDetailRequest::requestParams() const {
  RequestParams params = fromOnly();
  addParamIfNotEmpty(params, "item_id", itemID);
  // The page number and page size go through addParam, while the two dates go through
  // addParamIfNotEmpty.
  addParam(params, "pn", pageText(pageNum, "0"));
  addParam(params, "ps", pageText(countPerPage, "10"));
  addParamIfNotEmpty(params, "ft", startDate);
  addParamIfNotEmpty(params, "tt", endDate);
  return params;
}

std::optional<std::vector<std::shared_ptr<BuyDetailItem>>> KestrovaBuyDetailRequest::buyDetailArray() const {
  auto rows = pagedRows(successDictionary());
  // A null "ret_info" gives none for the whole list, while a missing one gives an empty list.
  if (!rows) return std::nullopt;
  std::vector<std::shared_ptr<BuyDetailItem>> items;
  for (const auto& row : *rows) {
    if (!row.is_object()) continue;
    auto item = std::make_shared<BuyDetailItem>();
    item->amount = doubleValueOf(valueForKeySafely(row, "trans_amount"));
    item->incomeAmount = doubleValueOf(valueForKeySafely(row, "income_amount"));
    // trans_type is saturated into 32 bits by int32Of.
    item->type = int32Of(valueForKeySafely(row, "trans_type"));
    item->date = optionalText(row, "create_time");
    item->status = optionalText(row, "state");
    item->bankName = optionalText(row, "bank_name");
    item->channelName = optionalText(row, "goods_channel_id");
    item->startDate = optionalText(row, "confirm_time");
    item->startDateTitle = optionalText(row, "confirm_time_prefix");
    // Only this exact prefix text is replaced; any other prefix is kept as sent.
    if (item->startDateTitle == "预计计息开始时间") item->startDateTitle = "计算收益时间";
    // The item id comes from the request, not from the row.
    item->itemId = itemID;
    item->effectStartDate = optionalText(row, "effective_date");
    item->effectEndDate = optionalText(row, "expire_date");
    item->receivedDate = optionalText(row, "receive_date");
    item->additionalDesc = optionalText(row, "memo");
    item->orderId = optionalText(row, "trans_id_ext");
    item->canDownload = boolValueOf(valueForKeySafely(row, "download_policy"));
    items.push_back(std::move(item));
  }
  return items;
}

int32_t KestrovaBuyDetailRequest::totalCount() const {
  const kit::Value* answer = successDictionary();
  if (!answer) return 0;
  const double total = doubleValueOf(valueForKeyPathSafely(*answer, "ret_info.sql_found_rows"));
  // A NaN is caught before the clamp, because clamping keeps a NaN and converting it to int is
  // undefined. Other values saturate at the int32 bounds and lose any fraction.
  if (std::isnan(total)) return 0;
  return static_cast<int32_t>(std::clamp(total, -2147483648.0, 2147483647.0));
}

std::optional<std::vector<std::shared_ptr<IncomeDetailItem>>> KestrovaIncomeDetailRequest::incomeDetailArray()
    const {
  auto rows = pagedRows(successDictionary());
  if (!rows) return std::nullopt;
  std::vector<std::shared_ptr<IncomeDetailItem>> items;
  for (const auto& row : *rows) {
    if (!row.is_object()) continue;
    auto item = std::make_shared<IncomeDetailItem>();
    // Both amounts are saturated into 32 bits by int32Of, unlike the doubles of the transaction
    // rows.
    item->incomeAmount = int32Of(valueForKeySafely(row, "amount"));
    item->totalIncomeAmount = int32Of(valueForKeySafely(row, "total_sp_income_amount"));
    item->channelName = optionalText(row, "goods_channel_id");
    item->logDate = optionalText(row, "log_time");
    items.push_back(std::move(item));
  }
  return items;
}

// --- Income history --------------------------------------------------------------------------------

namespace {

// For each history type, holds its address, the key of its object in the answer, the key of its
// row list, and the key of each row's amount.
struct HistoryKind {
  const char* path;
  const char* object;
  const char* list;
  const char* amount;
};

const HistoryKind* historyKind(uint32_t type) {
  static const HistoryKind kinds[] = {
      {"/app/0/account/0/get_item_total_income_detail/0", "ret_info", "arr_sql_rows",
       "total_sp_income_amount"},
      {"/app/0/account/0/get_user_total_income_detail/0", "total_income_info", "total_income_list",
       "total_income_amount"},
      {"/app/0/account/0/get_item_income_info/0", "income_info", "income_list", "sp_income_amount"},
  };
  // Only the types 0, 1 and 2 have an entry; any other type gives nullptr.
  return type < 3 ? &kinds[type] : nullptr;
}

}  // namespace

std::optional<Endpoint> KestrovaAccountHistoryIncomeRequest::endpoint() const {
  const HistoryKind* kind = historyKind(type);
  // No address exists for another kind; the first stands in so that the request stays well formed.
  return Endpoint{HttpMethod::GET, Host::api, kind ? kind->path : historyKind(0)->path};
}

std::optional<RequestParams> KestrovaAccountHistoryIncomeRequest::requestParams() const {
  // Unlike the other requests this starts from empty parameters rather than fromOnly and sends the
  // app version as "from". The offset is fixed at 0 and the interval is dayCount.
  RequestParams params;
  addParamIfNotEmpty(params, "item_id", itemID);
  addParamIfNotEmpty(params, "from", appVersionForRequests());
  addParam(params, "date_offset", "0");
  addParam(params, "date_interval", std::to_string(dayCount));
  return params;
}

std::shared_ptr<HistoryIncome> KestrovaAccountHistoryIncomeRequest::historyIncome() const {
  const kit::Value* answer = successDictionary();
  const HistoryKind* kind = historyKind(type);
  // An unknown type, a missing answer, or a type's object that is missing or not an object all
  // give a null pointer.
  if (!answer || !kind) return nullptr;
  auto data = answer->find(kind->object);
  if (data == answer->end() || !data->is_object()) return nullptr;
  return parseHistoryIncomeDicWithData(*data, type);
}

std::shared_ptr<HistoryIncome> KestrovaAccountHistoryIncomeRequest::parseHistoryIncomeDicWithData(
    const kit::Value& data, uint32_t type) {
  // From here a HistoryIncome is always returned, but it stays empty when the type or data cannot
  // be used.
  auto history = std::make_shared<HistoryIncome>();
  const HistoryKind* kind = historyKind(type);
  if (!kind || !data.is_object()) return history;
  auto list = valueForKeySafely(data, kind->list);
  if (!isNonEmptyList(list)) return history;
  std::map<std::string, double> byDay;
  double minimum = DBL_MAX;
  double maximum = DBL_MIN;
  for (const auto& row : *list) {
    // A single bad row (not an object, or with a structured day or amount) abandons the whole
    // list. Nothing is filled in, not even the start and end dates.
    if (!row.is_object()) return history;
    auto day = valueForKeySafely(row, "settlement_time");
    auto amount = valueForKeySafely(row, kind->amount);
    if ((day && day->is_structured()) || (amount && amount->is_structured())) return history;
    // The amount is divided by 100 to turn fen into yuan, so 1234 becomes 12.34.
    const double value = doubleValueOf(amount) / 100.0;
    // When two rows name the same day, the later row's amount replaces the earlier one, but both
    // still count toward the minimum and maximum.
    byDay[textFormOf(day)] = value;
    minimum = std::min(minimum, value);
    maximum = std::max(maximum, value);
  }
  history->historyIncomeDictionary = std::move(byDay);
  // ft and tt are read only once every row has been accepted.
  history->historyIncomeStartDate = optionalText(data, "ft");
  history->historyIncomeEndDate = optionalText(data, "tt");
  history->maxHistoryIncome = maximum;
  history->minHistoryIncome = minimum;
  return history;
}

}  // namespace kestrova
