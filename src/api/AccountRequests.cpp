/*
 * Builds the query parameters for the account and identity requests and turns their answers into
 * the account models. Account info and the asset summary are cached per account: each successful
 * read saves the answer in the user-defaults store tagged with the logged-in uid, and the
 * from-cache readers hand it back only while that same uid is logged in. The ID-card upload is the
 * one request that drives its own HTTP exchange. It reports to its delegate through weak
 * references, so a request that has been released reports nothing.
 */
#include "api/AccountRequests.h"

#include "api/AnswerReading.h"
#include "api/ApiHosts.h"
#include "api/ProductRequests.h"
#include "api/SafeValue.h"
#include "kit/dispatch/Dispatch.h"
#include "kit/foundation/UserDefaults.h"

namespace kestrova {

namespace {

// Gives none for no login, no uid or an empty uid, so no cache is ever tagged with, or matched
// against, an empty uid.
std::optional<std::string> uidLoggedIn() {
  const auto login = currentLogin();
  if (!login || !login->uid || login->uid->empty()) return std::nullopt;
  return login->uid;
}

// The answer as the cache keeps it, stored under `key` for the account of the request's session:
// nothing is stored once that session has ended, or when nobody was logged in.
kit::Value storeAccountCache(const KestrovaRequest& request, const kit::Value& answer, const char* key) {
  // The value returned is the cache dictionary without the uid tag; only the copy written to the
  // store carries it. It is returned whether or not anything was stored.
  kit::Value cache = cacheDictionaryOf(answer);
  whileSessionIsCurrent(request.sessionMark(), [&] {
    const auto uid = uidLoggedIn();
    if (!uid) return;
    // Tagging a copy keeps kAccountCacheUidKey out of the dictionary that the caller parses.
    kit::Value stored = cache;
    stored[kAccountCacheUidKey] = *uid;
    auto& defaults = kit::UserDefaults::standard();
    defaults.setObject(key, stored);
    // Flushes the store right after the write rather than at some later point.
    defaults.synchronize();
  });
  return cache;
}

// The cache under `key` when it was stored for the account logged in now; none for another
// account's, nobody's (stored before caches named their account) or with nobody logged in.
std::optional<kit::Value> accountCache(const char* key) {
  const auto uid = uidLoggedIn();
  if (!uid) return std::nullopt;
  auto stored = kit::UserDefaults::standard().dictionaryForKey(key);
  if (!stored) return std::nullopt;
  const auto owner = stored->find(kAccountCacheUidKey);
  // The tag must be present, be a string and equal the current uid exactly; a numeric tag or an
  // untagged dictionary is refused.
  if (owner == stored->end() || !owner->is_string() || owner->get<std::string>() != *uid) return std::nullopt;
  // The dictionary still holds the uid tag; the parsers read only their named keys, so the tag
  // does not reach a model.
  return stored;
}

// Every field goes through the safe readers, so a missing or mistyped key leaves that field at
// whatever the reader yields instead of failing the parse.
std::shared_ptr<AccountInfoModel> accountInfoFrom(const kit::Value& dictionary) {
  auto model = std::make_shared<AccountInfoModel>();
  model->itemDisplayName = safeText(dictionary, "display_name");
  model->itemRiskType = static_cast<uint32_t>(safeInteger(dictionary, "risk_type"));
  model->itemRiskName = safeText(dictionary, "risk_level");
  model->itemRiskStar = static_cast<int32_t>(safeInteger(dictionary, "risk_level_star"));
  model->itemVipFlag = static_cast<uint32_t>(safeInteger(dictionary, "is_vip"));
  model->itemSexType = static_cast<uint32_t>(safeInteger(dictionary, "sex"));
  model->itemLoginName = safeText(dictionary, "login_name");
  model->cardCustomNumber = static_cast<int32_t>(safeInteger(dictionary, "self_channel_card_no"));
  model->identifyAuthStatus = static_cast<int32_t>(safeInteger(dictionary, "idcard_audit_status"));
  model->itemBindedCards = static_cast<int32_t>(safeInteger(dictionary, "binded_cards"));
  model->itemIdNo = safeText(dictionary, "id_no");
  // The flag map is filled only for a non-empty list; otherwise itemOpenFlagDic keeps its default.
  const auto flags = valueForKeySafely(dictionary, "open_flag_list");
  if (isNonEmptyList(flags)) {
    std::map<std::string, int64_t> openFlags;
    for (const auto& element : *flags) {
      if (!element.is_object()) continue;
      // Entries that are not objects are skipped, and a repeated item_id overwrites the earlier
      // entry, so the last one wins.
      openFlags[safeText(element, "item_id")] = safeInteger(element, "open_flag");
    }
    model->itemOpenFlagDic = std::move(openFlags);
  }
  return model;
}

// "value as sent" of a nested key, read only through present, non-null objects.
const kit::Value* nestedObject(const kit::Value& dictionary, std::string_view key) {
  // Gives null when the outer value is not an object, when the key is missing, or when its value
  // is not an object, so callers can chain lookups without checking each level.
  if (!dictionary.is_object()) return nullptr;
  auto found = dictionary.find(key);
  if (found == dictionary.end() || !found->is_object()) return nullptr;
  return &*found;
}

// Reads 1 whenever the value's text length is zero, which covers a missing key or an empty text.
// For example, "0" reads as 0 and "" reads as 1.
int32_t integerOrOne(const kit::Value& dictionary, std::string_view key) {
  const auto value = valueForKeySafely(dictionary, key);
  return textLengthOf(value) > 0 ? static_cast<int32_t>(intValueOf(value)) : 1;
}

}  // namespace

// --- Account info ----------------------------------------------------------------------------------

std::optional<RequestParams> KestrovaAccountInfoRequest::requestParams() const { return fromOnly(); }

// A missing or non-object answer returns null and writes nothing to the cache.
std::shared_ptr<AccountInfoModel> KestrovaAccountInfoRequest::accountInfoItem() const {
  const kit::Value* answer = successAnswer();
  if (!answer || !answer->is_object()) return nullptr;
  // The model is parsed from the same dictionary that was cached, so a later read from the cache
  // gives the same fields.
  return accountInfoFrom(storeAccountCache(*this, *answer, kAccountInfoRequestCacheKey));
}

std::shared_ptr<AccountInfoModel> KestrovaAccountInfoRequest::getAccountInfoItemFromCache() {
  const auto stored = accountCache(kAccountInfoRequestCacheKey);
  // Unlike accountInfoItem, this never returns null: with no matching cache the caller gets a
  // default model.
  if (!stored) return std::make_shared<AccountInfoModel>();
  return accountInfoFrom(*stored);
}

// --- Asset summary ---------------------------------------------------------------------------------

std::optional<RequestParams> KestrovaAccountAssetRequest::requestParams() const { return fromOnly(); }

std::shared_ptr<AccountAssetModel> KestrovaAccountAssetRequest::accountAssetModel() const {
  const kit::Value* answer = successAnswer();
  // A missing or non-object answer gives null and leaves the stored asset cache as it was.
  if (!answer || !answer->is_object()) return nullptr;
  return getAccountAssetFromDic(storeAccountCache(*this, *answer, kAccountAssetRequestCacheKey));
}

double KestrovaAccountAssetRequest::getDoubleFromString(const std::optional<kit::Value>& value) {
  return amountFromText(value);
}

std::shared_ptr<AccountAssetModel> KestrovaAccountAssetRequest::getAccountAssetFromDic(
    const std::optional<kit::Value>& dictionary) {
  // A static empty object stands in when no dictionary is given, so every read below runs against
  // an object.
  static const kit::Value kEmpty = kit::Value::object();
  const kit::Value& d = dictionary ? *dictionary : kEmpty;
  auto model = std::make_shared<AccountAssetModel>();
  // The two totals are parsed as amount texts, while income and prepay_amount go through
  // doubleValueOf, so the two pairs may differ in how they handle "--" or a missing value.
  model->assetTotalIncome = getDoubleFromString(valueForKeySafely(d, "total_income"));
  model->assetTotalAsset = getDoubleFromString(valueForKeySafely(d, "total_asset"));
  model->assetNeedPayIncome = doubleValueOf(valueForKeySafely(d, "income"));
  model->assetPrepayAmount = doubleValueOf(valueForKeySafely(d, "prepay_amount"));
  // Derived, not read from the answer: for example, total_asset 1000, total_income 50 and
  // prepay_amount 20 give 930.
  model->assetTotalMoney = model->assetTotalAsset - model->assetTotalIncome - model->assetPrepayAmount;

  const auto holdings = valueForKeySafely(d, "item_asset");
  // Without holdings the yield cache is never read and assetItemArray keeps its default.
  if (!isNonEmptyList(holdings)) return model;
  // A missing yield cache becomes an empty table, so the holdings then keep their default yields.
  const RateDictionary rates = KestrovaRateRequest::getRateDicFromCache().value_or(RateDictionary{});
  std::vector<std::shared_ptr<AccountItemAsset>> items;
  for (const auto& element : *holdings) {
    if (!element.is_object()) continue;  // an unusable entry is skipped, not the rest of the list
    auto item = std::make_shared<AccountItemAsset>();
    item->itemDisplay = safeBool(element, "display_flag");
    item->itemId = safeText(element, "item_id");
    item->itemName = safeText(element, "item_name");
    item->itemType = static_cast<uint32_t>(safeInteger(element, "item_type"));
    item->insuranceType = static_cast<uint32_t>(safeInteger(element, "item_sub_code"));
    item->itemTotalIncome = safeDouble(element, "total_income");
    item->itemNeedPayIncome = safeDouble(element, "income");
    item->itemPrepayAmount = safeDouble(element, "prepay_amount");
    item->itemNewestIncomeDate = safeText(element, "newest_income_date");
    item->itemNotRealTimeTA = safeBool(element, "realtime_flag");
    // Asset and newest income are read as strings and then parsed as amount texts, unlike the
    // other item amounts read with safeDouble.
    item->itemAsset = getDoubleFromString(stringValueForKeySafely(element, "asset"));
    item->itemNewestIncome = getDoubleFromString(stringValueForKeySafely(element, "newest_income"));
    // Yields are matched on item_id; an entry that is present but null is ignored like a missing
    // one.
    if (auto rate = rates.find(item->itemId); rate != rates.end() && rate->second) {
      item->rateSevenDays = rate->second->itemRateSevenDays;
      item->rateTenThousands = rate->second->itemRateTenThousands;
    }
    item->productRate = safeDouble(element, "e_annualized_rate_of_return");
    item->productDuration = safeText(element, "finane_cycle");
    item->productMinAmount = safeDouble(element, "min_purchase_amount");
    items.push_back(std::move(item));
  }
  model->assetItemArray = std::move(items);
  return model;
}

std::shared_ptr<AccountAssetModel> KestrovaAccountAssetRequest::getAccountAssetModelFromCache() {
  return getAccountAssetFromDic(accountCache(kAccountAssetRequestCacheKey));
}

// --- Sign-up status, certificate status ------------------------------------------------------------

std::optional<RequestParams> KestrovaUserAuthenticateRequest::requestParams() const { return fromOnly(); }

// Any missing or JSON-null answer counts as not signed up.
bool KestrovaUserAuthenticateRequest::hasFenzoAuthenticate() const {
  const kit::Value* answer = successAnswer();
  if (!answer || answer->is_null()) return false;
  return intValueOf(valueForKeySafely(*answer, "sign_status")) == 2;
}

std::optional<RequestParams> KestrovaGetIdentifyStatusRequest::requestParams() const { return fromOnly(); }

int64_t KestrovaGetIdentifyStatusRequest::authStatus() const {
  const kit::Value* answer = successDictionary();
  if (!answer) return -1;
  return intValueOf(valueForKeySafely(*answer, "auth_status"));
}

// --- Buy constraints -------------------------------------------------------------------------------

std::optional<RequestParams> KTAccountConstraintRequest::requestParams() const {
  // item_id is added only when it is non-empty; otherwise only the "from" parameters are sent.
  RequestParams params = fromOnly();
  addParamIfNotEmpty(params, "item_id", itemId);
  return params;
}

std::shared_ptr<AccountConstraintModel> KTAccountConstraintRequest::accountConstraint() const {
  const kit::Value* answer = successAnswer();
  // A missing answer gives null; a non-object answer also gives null through the parser below.
  return answer ? parseAccountConstraintWithDict(*answer) : nullptr;
}

std::shared_ptr<AccountConstraintModel> KTAccountConstraintRequest::parseAccountConstraintWithDict(
    const kit::Value& dictionary) {
  // Only an object yields a model.
  if (!dictionary.is_object()) return nullptr;
  auto model = std::make_shared<AccountConstraintModel>();
  model->vaildRiskLevel = safeBool(dictionary, "is_risk_level_valid");
  model->vaildAge = !safeBool(dictionary, "is_age_valid");
  model->hasRiskRecord = safeBool(dictionary, "has_risk_record");
  model->displayRisk = static_cast<int32_t>(safeInteger(dictionary, "risk_level"));
  return model;
}

// --- Real-name data --------------------------------------------------------------------------------

std::optional<RequestParams> KestrovaUserCompleteInfoRequest::requestParams() const { return fromOnly(); }

std::shared_ptr<UserCompleteInfoItem> KestrovaUserCompleteInfoRequest::completeInfoItem() const {
  // Each nested group is read through nestedObject, so a missing "form", "display" or "post_info"
  // level, or any field inside them, leaves the matching item fields at their defaults.
  const kit::Value* answer = successDictionary();
  if (!answer) return nullptr;
  const kit::Value& d = *answer;
  auto item = std::make_shared<UserCompleteInfoItem>();
  item->displayName = textFormOf(valueForKeySafely(d, "display_name"));
  item->loginName = textFormOf(valueForKeySafely(d, "login_name"));
  // Both flags fall back to 1 when the answer leaves them out or empty (see integerOrOne).
  item->hasCompleted = integerOrOne(d, "qzn_is_repaired");
  item->hasAuthenticated = integerOrOne(d, "qzn_is_authed");
  // A list is kept whole, and only when non-empty; otherwise the item's array keeps its default.
  if (auto list = valueForKeySafely(d, "who1_list"); isNonEmptyList(list)) item->questionHeaderArray = list;
  if (auto list = valueForKeySafely(d, "type1_list"); isNonEmptyList(list)) item->questionFooterArray = list;
  if (const kit::Value* form = nestedObject(d, "form")) {
    if (const kit::Value* field = nestedObject(*form, "true_name")) {
      item->trueName = textFormOf(valueForKeySafely(*field, "val"));
      item->canChangeTrueName = boolValueOf(valueForKeySafely(*field, "enable"));
    }
    if (const kit::Value* field = nestedObject(*form, "certificate_code")) {
      item->identifyCode = textFormOf(valueForKeySafely(*field, "val"));
      item->canChangeIdentifyCode = boolValueOf(valueForKeySafely(*field, "enable"));
    }
    if (const kit::Value* field = nestedObject(*form, "question1")) {
      item->question = textFormOf(valueForKeySafely(*field, "val"));
      item->canChangeQuestion = boolValueOf(valueForKeySafely(*field, "enable"));
    }
  }
  item->token = textFormOf(valueForKeySafely(d, "token"));
  if (const kit::Value* display = nestedObject(d, "display")) {
    if (const kit::Value* post = nestedObject(*display, "post_info")) {
      item->noise = textFormOf(valueForKeySafely(*post, "noise_values"));
      item->securityIndex = textFormOf(valueForKeySafely(*post, "index"));
    }
  }
  return item;
}

// --- Opening the account, risk score ---------------------------------------------------------------

std::optional<RequestParams> KestrovaOpenAccountRequest::requestParams() const {
  // Every optional field is sent only when non-empty; trans_place_mobile and has_security_control
  // are always added with fixed values.
  RequestParams params = fromOnly();
  addParam(params, "trans_place_mobile", "3");
  addParamIfNotEmpty(params, "true_name", trueName);
  addParamIfNotEmpty(params, "certificate_code", identfyCode);
  addParamIfNotEmpty(params, "key", key);
  addParamIfNotEmpty(params, "pay_pwd", payPwd);
  addParamIfNotEmpty(params, "confirm_pay_pwd", confirmPayPwd);
  // The question trio goes out only when a question header is set, and even then each of the three
  // is left out if it is empty.
  if (!questionHeader.empty()) {
    addParamIfNotEmpty(params, "who1", questionHeader);
    addParamIfNotEmpty(params, "type1", questionFooter);
    addParamIfNotEmpty(params, "answer1", answer);
  }
  addParamIfNotEmpty(params, "token", token);
  addParamIfNotEmpty(params, "security_index", securityIndex);
  addParamIfNotEmpty(params, "noise_values", noiseValues);
  addParam(params, "has_security_control", "1");
  return params;
}

std::optional<RequestParams> KestrovaUpdateRiskRequest::requestParams() const {
  // Starts from empty parameters instead of fromOnly and adds "from" itself, which is left out
  // when appVersionForRequests gives an empty text.
  RequestParams params;
  addParamIfNotEmpty(params, "score", score);
  addParamIfNotEmpty(params, "from", appVersionForRequests());
  return params;
}

// --- ID-card photos --------------------------------------------------------------------------------

KestrovaUploadRequest::~KestrovaUploadRequest() { cancel(); }

std::optional<RequestParams> KestrovaUploadRequest::requestParams() const {
  // The photo is added as raw bytes under "upload_file" alongside the text fields;
  // requestParamsData marks this request as one that sends data.
  RequestParams params = fromOnly();
  // The service takes "1" for either side.
  addParam(params, "front_or_back", "1");
  params.push_back(RequestParam{"upload_file", imageData});
  return params;
}

void KestrovaUploadRequest::sendHttpRequest() {
  // weak_from_this is empty unless the request is owned by a shared_ptr; in that case every
  // callback below finds no self and calls nobody.
  const std::weak_ptr<KestrovaUploadRequest> weakSelf = weak_from_this();
  // An upload that cannot start (no network: 900000) still reports, a turn of the main loop later,
  // so that its screen leaves the uploading state.
  auto reportUnsent = [weakSelf] {
    // The report is posted to the main queue instead of being made inline, so the delegate never
    // runs inside sendHttpRequest. If the request has been released by the time the report runs,
    // nothing is reported.
    kit::mainQueue().async([weakSelf] {
      auto self = weakSelf.lock();
      if (!self) return;
      if (auto receiver = self->delegate.lock()) receiver->returnByKestrovaUploadRequest(*self);
    });
  };
  // Each early exit below reports exactly once through reportUnsent and starts no exchange.
  if (!prepareSend()) {
    reportUnsent();
    return;
  }
  if (dropIfSessionEnded()) {  // made for a user who has left: the photo goes nowhere
    reportUnsent();
    return;
  }
  if (requestNeedsSession() && getCurrentVruss().empty()) {
    setResultCode(KTResultCodeSessionInvalid);  // nobody is logged in: the photo stays here
    reportUnsent();
    return;
  }
  auto request = getCurrentRequest();
  if (!request) {
    reportUnsent();
    return;
  }
  // Recording the request is what lets cancel() and the destructor find it and stop it.
  setCurrentRequest(request);
  auto onEnd = [weakSelf](kit::HttpRequest& finishedRequest) {
    if (auto self = weakSelf.lock()) self->finished(finishedRequest);
  };
  // The same handler serves completion and failure, so the delegate is called once whichever way
  // the exchange ends.
  request->setCompletion(onEnd);
  request->setFailure(onEnd);
  request->setUploadProgress([weakSelf](std::uint64_t sent, std::uint64_t total) {
    auto self = weakSelf.lock();
    if (!self) return;
    if (auto receiver = self->progressDelegate.lock()) {
      // A total of 0 reports 0 instead of dividing by zero; for example, 512 of 2048 bytes sent
      // gives 0.25.
      receiver->setProgress(total == 0 ? 0.0f : static_cast<float>(static_cast<double>(sent) / total));
    }
  });
  request->startAsynchronous();
}

// Only a running request is stopped. Clearing its delegates first means onEnd never fires, which
// is why no delegate call follows a cancel.
void KestrovaUploadRequest::cancel() {
  if (const auto& request = currentRequest(); request && request->isRunning())
    request->clearDelegatesAndCancel();
}

void KestrovaUploadRequest::finished(kit::HttpRequest& request) {
  // The result code is set first and the ended-session check runs next, so the delegate reads the
  // result as both steps leave it.
  setRequestResultCode(request);
  dropIfSessionEnded();
  if (auto receiver = delegate.lock()) receiver->returnByKestrovaUploadRequest(*this);
}

bool KestrovaUploadRequest::successUpload() const {
  const kit::Value* answer = successDictionary();
  return answer && intValueOf(valueForKeySafely(*answer, "is_upload_success")) == 1;
}

std::optional<std::string> KestrovaUploadRequest::imageId() const {
  if (!successUpload()) return std::nullopt;
  // successUpload has already confirmed the dictionary exists. A missing img_id gives none, not an
  // empty text.
  const auto value = valueForKeySafely(*successDictionary(), "img_id");
  if (!value) return std::nullopt;
  return textFormOf(value);
}

std::optional<RequestParams> KestrovaUploadSuccessRequest::requestParams() const {
  // Each image id is left out when empty, so either side can be sent alone.
  RequestParams params = fromOnly();
  addParamIfNotEmpty(params, "front_img_id", front_img_id);
  addParamIfNotEmpty(params, "back_img_id", back_img_id);
  return params;
}

}  // namespace kestrova
