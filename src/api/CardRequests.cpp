/*
 * Builds the parameters for the bind-card, code, bind, card-list, payment-channel and
 * card-location requests, and reads their answers into the CardRecords types. Card lists are read
 * in steps: a product's limits narrow each of its cards' limits, and each card's limits narrow the
 * products listed under it. List readers stop at the first element they cannot read and keep what
 * came before it, while the bind-card form skips elements that are not dictionaries. One installed
 * product-type lookup, guarded by a mutex, is shared by every parse and gives each product its
 * type.
 */
#include "api/CardRequests.h"

#include <mutex>

#include "api/AnswerReading.h"
#include "api/ApiHosts.h"
#include "api/SafeValue.h"

namespace kestrova {

namespace {

// A function-local static is built on first use, with thread-safe start-up, so the lookup can be
// set from any other file's start-up code without depending on the order files start in.
std::mutex& lookupMutex() {
  static std::mutex mutex;
  return mutex;
}

ProductTypeLookup& productTypeLookup() {
  static ProductTypeLookup lookup;
  return lookup;
}

// Copies the lookup under the lock and calls the copy after the lock is released. A lookup that
// itself calls setProductTypeLookup or hasProductTypeLookup would otherwise deadlock on the
// non-recursive mutex. A lookup replaced meanwhile cannot be destroyed while it runs. With no
// lookup installed, or a lookup that answers none, the type is 0.
uint32_t productTypeOf(const std::string& itemId) {
  ProductTypeLookup lookup;
  {
    std::lock_guard<std::mutex> guard(lookupMutex());
    lookup = productTypeLookup();
  }
  if (!lookup) return 0;
  return lookup(itemId).value_or(0);
}

// A value a number or flag can be read from: missing, null, text, number or truth value. A list
// or dictionary in its place cannot be read, and ends the parse of the list it is in.
bool isScalar(const kit::Value& element, std::string_view key) {
  auto found = element.find(key);
  return found == element.end() || !found->is_structured();
}

// Missing keys pass, so only a list or dictionary under one of `keys` rejects the element.
bool allScalar(const kit::Value& element, std::initializer_list<std::string_view> keys) {
  for (auto key : keys) {
    if (!isScalar(element, key)) return false;
  }
  return true;
}

double number(const kit::Value& element, std::string_view key) {
  return doubleValueOf(valueForKeySafely(element, key));
}

int32_t wholeNumber(const kit::Value& element, std::string_view key) {
  return static_cast<int32_t>(intValueOf(valueForKeySafely(element, key)));
}

// A flag kept as one byte: only the lowest 8 bits of the whole number count.
bool byteFlag(const kit::Value& element, std::string_view key) {
  // The value 256 reads as false, and 1 or 257 read as true.
  return (intValueOf(valueForKeySafely(element, key)) & 0xff) != 0;
}

std::string text(const kit::Value& element, std::string_view key) {
  return textFormOf(valueForKeySafely(element, key));
}

// A 0 from the service means no limit. A maximum of 0 becomes kNoUpperLimit and a minimum of 0
// becomes kNoLowerLimit. Other values are kept, negatives included.
double upperOrUnlimited(double value) { return value == 0 ? kNoUpperLimit : value; }
double lowerOrUnlimited(double value) { return value == 0 ? kNoLowerLimit : value; }
// Here any value at or below zero, such as -5, counts as no limit.
double positiveOrUnlimited(double value) { return value <= 0 ? kNoUpperLimit : value; }

}  // namespace

void setProductTypeLookup(ProductTypeLookup lookup) {
  std::lock_guard<std::mutex> guard(lookupMutex());
  productTypeLookup() = std::move(lookup);
}

bool hasProductTypeLookup() {
  std::lock_guard<std::mutex> guard(lookupMutex());
  return static_cast<bool>(productTypeLookup());
}

// --- Bind-card form --------------------------------------------------------------------------------

std::optional<RequestParams> KestrovaBindCardInfoRequest::requestParams() const {
  RequestParams params = fromOnly();
  addParam(params, "item_id", "1");
  return params;
}

// Gives nullptr without a success dictionary. Elements that are not dictionaries are skipped
// rather than ending the list. A missing or empty product list leaves productArray empty instead
// of holding an empty list.
std::shared_ptr<BindCardInfoItem> KestrovaBindCardInfoRequest::bindCardInfoItem() const {
  const kit::Value* answer = successDictionary();
  if (!answer) return nullptr;
  auto info = std::make_shared<BindCardInfoItem>();
  if (auto banks = valueForKeySafely(*answer, "easypay_banks"); isNonEmptyList(banks)) {
    for (const auto& element : *banks) {
      if (!element.is_object()) continue;
      auto bank = std::make_shared<BankItemItem>();
      bank->bankCode = text(element, "bank_code");
      bank->bankName = text(element, "bankname");
      bank->needCheckMobile = boolValueOf(valueForKeySafely(element, "mobile"));
      bank->supportNetbank = boolValueOf(valueForKeySafely(element, "netbank"));
      bank->supportEasypay = boolValueOf(valueForKeySafely(element, "easypay"));
      bank->canChangeMobile = boolValueOf(valueForKeySafely(element, "mobile"));
      bank->canChangeAccountNum = boolValueOf(valueForKeySafely(element, "account_no"));
      bank->ifFreeze = boolValueOf(valueForKeySafely(element, "freeze"));
      info->bankArray.push_back(std::move(bank));
    }
  }
  if (auto cards = valueForKeySafely(*answer, "cards"); isNonEmptyList(cards)) {
    for (const auto& element : *cards) {
      if (!element.is_object()) continue;
      auto card = std::make_shared<CardItemItem>();
      card->accountNum = text(element, "account_no");
      card->bankCode = text(element, "bank_code");
      card->cardType = wholeNumber(element, "card_type");
      card->identifyType = wholeNumber(element, "certificate_type");
      card->mobile = text(element, "mobile");
      card->date = text(element, "valid_date");
      card->trueName = text(element, "true_name");
      info->cardArray.push_back(std::move(card));
    }
  }
  if (auto products = valueForKeySafely(*answer, "product_lists"); isNonEmptyList(products)) {
    info->productArray = products;
  }
  info->notBindCard = boolValueOf(valueForKeySafely(*answer, "no_card_bind"));
  info->token = text(*answer, "token");
  return info;
}

std::optional<RequestParams> KestrovaSendVcodeRequest::requestParams() const {
  RequestParams params = fromOnly();
  // Each field is sent only when it is not empty, so an unset field is left out of the request
  // rather than sent as the empty text.
  addParamIfNotEmpty(params, "bank_code", bankCode);
  addParamIfNotEmpty(params, "card_no", cardNum);
  addParamIfNotEmpty(params, "mobile", mobile);
  addParamIfNotEmpty(params, "key", key);
  addParamIfNotEmpty(params, "channel_change_flag", channelChangeFlag);
  addParamIfNotEmpty(params, "product_id", productId);
  return params;
}

std::optional<RequestParams> KestrovaBindCardRequest::requestParams() const {
  RequestParams params = fromOnly();
  addParam(params, "trans_place_mobile", "3");
  addParamIfNotEmpty(params, "bank_code", bankCode);
  addParamIfNotEmpty(params, "card_no", cardNum);
  addParamIfNotEmpty(params, "mobile", mobile);
  addParamIfNotEmpty(params, "v_code", vcode);
  addParamIfNotEmpty(params, "key", key);
  addParamIfNotEmpty(params, "bank_province_name", bankProvince);
  addParamIfNotEmpty(params, "bank_city_name", bankCity);
  addParamIfPresent(params, "contact_province_name", addressProvince);
  addParamIfPresent(params, "contact_city_name", addressCity);
  addParamIfPresent(params, "contact_address", addressDetail);
  return params;
}

// --- Cards for a product, the user's bank list -----------------------------------------------------

std::optional<Endpoint> KestrovaBankListRequest::endpoint() const {
  // A type of 1 asks for the user's card list, and any other value asks for the cards of itemID.
  return Endpoint{HttpMethod::GET, Host::api,
                  type == 1 ? "/app/0/bank/0/get_user_bank_card_list/0"
                            : "/app/0/bank/0/get_bank_card_list_by_item_id/0"};
}

std::optional<RequestParams> KestrovaBankListRequest::requestParams() const {
  RequestParams params = fromOnly();
  addParamIfNotEmpty(params, "item_id", itemID);
  return params;
}

std::optional<std::vector<std::shared_ptr<ItemBankList>>> KestrovaBankListRequest::itemBankList() const {
  const kit::Value* answer = successAnswer();
  if (!answer) return std::nullopt;
  return parseItemBankListWithData(*answer);
}

std::optional<BankInfoList> KestrovaBankListRequest::bankList() const {
  const kit::Value* answer = successAnswer();
  if (!answer) return std::nullopt;
  return parseBankListWithData(*answer);
}

// Reads resultDictionary, not the success readers used by the list methods. A missing answer or
// one that is not a dictionary gives the empty text.
std::string KestrovaBankListRequest::token() const {
  const auto& answer = resultDictionary();
  if (!answer || !answer->is_object()) return {};
  return text(*answer, "token");
}

std::optional<std::vector<std::shared_ptr<ItemBankList>>> KestrovaBankListRequest::parseItemBankListWithData(
    const kit::Value& data) {
  // Data that is not a dictionary gives none. A missing or empty "item_bank_list" gives an empty
  // list, so callers can tell an unreadable answer from one without products.
  if (!data.is_object()) return std::nullopt;
  std::vector<std::shared_ptr<ItemBankList>> result;
  const auto list = valueForKeySafely(data, "item_bank_list");
  if (!isNonEmptyList(list)) return result;
  for (const auto& element : *list) {
    if (!element.is_object() ||
        !allScalar(element, {"max_amount", "min_amount", "bank_card_all_success", "item_id"})) {
      // The first product that is not a dictionary, or that holds a list or dictionary under a
      // limit, flag or id key, ends the parse. The products before it are kept and the ones after
      // it are dropped.
      break;
    }
    auto product = std::make_shared<ItemBankList>();
    product->maxAmount = upperOrUnlimited(number(element, "max_amount"));
    product->minAmount = lowerOrUnlimited(number(element, "min_amount"));
    product->isAllBind = byteFlag(element, "bank_card_all_success");
    product->itemID = text(element, "item_id");
    product->itemType = productTypeOf(product->itemID);
    // When the product has no card list, bankInfoList stays none. A bad card ends only this inner
    // loop, and the product is still added with the cards read so far.
    if (auto cards = valueForKeySafely(element, "bank_info"); isNonEmptyList(cards)) {
      BankInfoList bankInfoList;
      for (const auto& card : *cards) {
        // The product's limits bound each card. With a product max of 20000 and a card max_amount
        // of 50000, the card gets 20000. With a product min_amount of 0, which becomes -1, and a
        // card min of 100, the card keeps 100.
        auto item = getBankInfoItem(card, product->maxAmount, product->minAmount);
        if (!item) break;
        bankInfoList.push_back(std::move(item));
      }
      product->bankInfoList = std::move(bankInfoList);
    }
    result.push_back(std::move(product));
  }
  return result;
}

std::optional<BankInfoList> KestrovaBankListRequest::parseBankListWithData(const kit::Value& data) {
  if (!data.is_object()) return std::nullopt;
  BankInfoList result;
  const auto list = valueForKeySafely(data, "bank_item_list");
  if (!isNonEmptyList(list)) return result;
  for (const auto& element : *list) {
    // No product applies here, so the unlimited bounds leave each card's own limits as they are.
    auto card = getBankInfoItem(element, kNoUpperLimit, kNoLowerLimit);
    if (!card) break;
    result.push_back(std::move(card));
  }
  return result;
}

// Returns nullptr for an element its callers cannot read, and each caller treats that as the end
// of its list. The card's maximum is the smaller of its own and `maxAmount`, and its minimum the
// larger of its own and `minAmount`.
std::shared_ptr<BankInfoItem> KestrovaBankListRequest::getBankInfoItem(const kit::Value& element,
                                                                       double maxAmount, double minAmount) {
  if (!element.is_object() ||
      !allScalar(element, {"max_amount", "min_amount", "default", "need_bank_sign", "bind_status"})) {
    return nullptr;
  }
  auto card = std::make_shared<BankInfoItem>();
  card->bankCode = text(element, "bank_code");
  card->bankName = text(element, "bank_name");
  card->bankCityCode = text(element, "bank_city_code");
  card->bankProvinceCode = text(element, "bank_province_code");
  card->bankAllName = text(element, "branch_name");
  card->accountNumber = text(element, "account_no");
  card->accountNumberDisplay = text(element, "display_account_no");
  card->maxAmount = std::min(upperOrUnlimited(number(element, "max_amount")), maxAmount);
  card->minAmount = std::max(lowerOrUnlimited(number(element, "min_amount")), minAmount);
  card->defaultStatus = wholeNumber(element, "default");
  card->signStatus = wholeNumber(element, "need_bank_sign");
  card->bindStatus = wholeNumber(element, "bind_status");
  card->supportItemArray =
      getSupportProductArray(valueForKeySafely(element, "item_info"), card->maxAmount, card->minAmount);
  return card;
}

std::optional<std::vector<std::shared_ptr<SupportProductItem>>>
KestrovaBankListRequest::getSupportProductArray(const std::optional<kit::Value>& list, double maxAmount,
                                                double minAmount) {
  // With no list, or an empty one, the result is none rather than an empty list. As elsewhere, the
  // first unreadable element ends the list.
  if (!isNonEmptyList(list)) return std::nullopt;
  std::vector<std::shared_ptr<SupportProductItem>> products;
  for (const auto& element : *list) {
    if (!element.is_object() || !allScalar(element, {"max_amount", "min_amount", "bank_card_all_success",
                                                     "bank_day_limit", "bank_single_limit"})) {
      break;
    }
    auto product = std::make_shared<SupportProductItem>();
    product->minAmount = std::max(lowerOrUnlimited(number(element, "min_amount")), minAmount);
    product->supportCardAllBind = byteFlag(element, "bank_card_all_success");
    product->itemId = text(element, "item_id");
    product->itemName = text(element, "item_name");
    // A daily limit of 0 or a missing one means no daily limit. The card's limits do not bound it.
    product->dayAmount = upperOrUnlimited(number(element, "bank_day_limit"));
    // The card's maximum and the product's single limit cap it; the element's own "max_amount" is no
    // limit of the product. No zero test: a missing single limit reads as 0 and caps the product at 0.
    product->maxAmount = std::min(maxAmount, number(element, "bank_single_limit"));
    products.push_back(std::move(product));
  }
  return products;
}

// --- The user's card list --------------------------------------------------------------------------

std::optional<RequestParams> KestrovaKTCardListRequest::requestParams() const { return fromOnly(); }

std::optional<BankInfoList> KestrovaKTCardListRequest::cardList() const {
  // Reads resultDictionary. An answer that is not a dictionary gives none, and one without cards
  // gives an empty list.
  const auto& answer = resultDictionary();
  if (!answer || !answer->is_object()) return std::nullopt;
  BankInfoList cards;
  const auto list = valueForKeySafely(*answer, "bank_item_list");
  if (!isNonEmptyList(list)) return cards;
  for (const auto& element : *list) {
    auto card = parseBankItemWithData(element);
    if (!card) break;
    cards.push_back(std::move(card));
  }
  return cards;
}

std::string KestrovaKTCardListRequest::token() const {
  const auto& answer = resultDictionary();
  if (!answer || !answer->is_object()) return {};
  return text(*answer, "token");
}

// Only a success dictionary gives an address, and only province, city and street are filled. A
// null or missing field reads as the empty text.
std::shared_ptr<AddressModel> KestrovaKTCardListRequest::address() const {
  const kit::Value* answer = successDictionary();
  if (!answer) return nullptr;
  auto address = std::make_shared<AddressModel>();
  address->province = safeText(*answer, "contact_province_name");
  address->city = safeText(*answer, "contact_city_name");
  address->address = safeText(*answer, "contact_address");
  return address;
}

std::shared_ptr<BankInfoItem> KestrovaKTCardListRequest::parseBankItemWithData(
    const kit::Value& element) const {
  // As with getBankInfoItem, a list or dictionary under a limit or flag key gives nullptr and ends
  // the caller's list.
  if (!element.is_object() || !allScalar(element, {"single_limit", "day_limit", "is_default_pay",
                                                   "is_default_withdarw", "bind_status"})) {
    return nullptr;
  }
  auto card = std::make_shared<BankInfoItem>();
  card->bankCode = text(element, "bank_code");
  card->bankName = text(element, "bank_name");
  card->bankCityCode = text(element, "bank_city");
  card->bankProvinceCode = text(element, "bank_province");
  card->bankAllName = text(element, "branch_name");
  card->accountNumber = text(element, "account_no");
  card->accountNumberDisplay = text(element, "display_account_no");
  // These answers carry no minimum, so minAmount is always kNoLowerLimit.
  card->maxAmount = positiveOrUnlimited(number(element, "single_limit"));
  card->maxAmountDay = positiveOrUnlimited(number(element, "day_limit"));
  card->minAmount = kNoLowerLimit;
  // Only exactly 1 sets these flags, so 2 or 257 read as false, unlike byteFlag.
  card->defaultPayStatus = intValueOf(valueForKeySafely(element, "is_default_pay")) == 1;
  card->defaultWithdrawStatus = intValueOf(valueForKeySafely(element, "is_default_withdarw")) == 1;
  card->bindStatus = wholeNumber(element, "bind_status");
  card->limitString = text(element, "limit_describe");
  card->mobile = text(element, "mobile");
  // Read through stringValueForKeySafely, as the other safeText fields are, while the rest of the
  // card is read through valueForKeySafely.
  card->contractNum = safeText(element, "contract_no");
  // The card list has no per-product limits. supportItemArray gets one entry with item id "-1"
  // that holds the card's single and daily limits, and its minimum stays 0.
  auto support = std::make_shared<SupportProductItem>();
  support->maxAmount = card->maxAmount;
  support->dayAmount = card->maxAmountDay;
  support->itemId = "-1";
  card->supportItemArray = std::vector<std::shared_ptr<SupportProductItem>>{support};
  return card;
}

// --- Payment channel -------------------------------------------------------------------------------

std::optional<RequestParams> KestrovaCardChannelRequest::requestParams() const {
  RequestParams params = fromOnly();
  addParamIfNotEmpty(params, "card_no", cardNum);
  addParamIfNotEmpty(params, "bank_code", bankCode);
  return params;
}

std::shared_ptr<CardChannelModel> KestrovaCardChannelRequest::cardChannel() const {
  const auto& answer = resultDictionary();
  // Without an answer the channel is nullptr, and an answer that is not a dictionary also gives
  // nullptr.
  if (!answer) return nullptr;
  return parseDataWithDict(*answer);
}

std::shared_ptr<CardChannelModel> KestrovaCardChannelRequest::parseDataWithDict(
    const kit::Value& dictionary) const {
  if (!dictionary.is_object()) return nullptr;
  auto channel = std::make_shared<CardChannelModel>();
  // The channel is usable unless "need_switch_channel" reads true. Single and daily limits at or
  // below zero mean no limit.
  channel->channelAvailable = !safeBool(dictionary, "need_switch_channel");
  channel->maxAmount = positiveOrUnlimited(safeDouble(dictionary, "bank_single_limit"));
  channel->maxAmountDay = positiveOrUnlimited(safeDouble(dictionary, "bank_date_limit"));
  channel->mobile = safeText(dictionary, "mobile");
  return channel;
}

// --- Card location ---------------------------------------------------------------------------------

std::optional<RequestParams> KestrovaSetCardCityRequest::requestParams() const {
  // Each field is left out when it is empty. The token and item id are sent only when they were
  // set on the request.
  RequestParams params = fromOnly();
  addParamIfNotEmpty(params, "bank_code", bankCode);
  addParamIfNotEmpty(params, "account_no", cardNum);
  addParamIfNotEmpty(params, "bank_province_name", bankProvince);
  addParamIfNotEmpty(params, "bank_city_name", bankCity);
  addParamIfNotEmpty(params, "branch_name", branchName);
  addParamIfNotEmpty(params, "token", token);
  addParamIfNotEmpty(params, "item_id", itemId);
  return params;
}

}  // namespace kestrova
