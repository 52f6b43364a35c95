/*
 * Keeps the passport settings of the process in one lazily made manager, builds the login,
 * register, binding and oauth page addresses from them, and turns login and logout notifications
 * into stored accounts and delegate calls. Every setting sits in one Config behind mutex_; the
 * address builders copy it through config() and append query parts in a fixed order. Account
 * changes go through changeCurrentAccount(): the decided current account is held in unwritten_ and
 * written to KORULoginShareService again on a timer until it is taken, and storedLoginModel()
 * answers with it meanwhile. The constructor queues the page-cache sync on a serial queue, and
 * waitForPagePreload() blocks until that queue has drained.
 */
#include "passport/KORUMainManager.h"

#include <algorithm>
#include <filesystem>

#include "kit/foundation/AppFolders.h"
#include "kit/foundation/FileIO.h"
#include "kit/foundation/Regex.h"
#include "kit/foundation/Text.h"
#include "kit/foundation/UserDefaults.h"
#include "passport/KORUCacheService.h"
#include "passport/KORUDeviceLoginMap.h"
#include "passport/KORUInterfaceFactory.h"
#include "passport/KORULoginService.h"
#include "passport/KORULoginShareService.h"
#include "passport/KORURegisterService.h"
#include "passport/KORUStrings.h"
#include "passport/KORUUtils.h"
#include "passport/PassportHosts.h"
#include "passport/PassportSettings.h"

namespace koru {

// Every setting behind mutex_. Text fields without a value stay unset: appkey and
// deviceIdEncryptKey then fall back to PassportSettings, the rest append nothing or an empty
// value. loginShareMode 0 turns sharing off, 2 is silent sharing and 3 lets the user choose.
struct KORUMainManager::Config {
  long environmentType = 1;
  Text appid, tpl, appkey, deviceIdEncryptKey, packageSign, imei, appName;
  long loginShareMode = 0;
  bool webNavigationBarHidden = false;
  bool loginOptionHidden = false;
  bool showRegLink = false;
  bool showIPlayout = false;
  bool showFastRegLink = false;
  Text fastRegText;
  bool showLoginLink = false;
  bool showSMSLoginLink = false;
  bool connect = false;
  Text connectURL;
  Text forgetPwdSkinUrl;
  long shareBindMode = 0;
  Text inputPlaceholderPhoneNumber;
  bool deviceIdLoginForceReg = false;
  bool oldDeviceTokenEnabled = false;
  std::vector<std::string> optionList;
};

// Notifications carry either a transfer model or an API model in their std::any object; the
// transfer pointer converts to the API model pointer it is returned as. Any other payload, or an
// empty one, gives nullptr.
std::shared_ptr<KORULoginModel> loginModelOfNotification(const kit::Notification& notification) {
  if (auto* transfer = std::any_cast<std::shared_ptr<KORUTOLoginModel>>(&notification.object))
    return *transfer;
  if (auto* model = std::any_cast<std::shared_ptr<KORULoginModel>>(&notification.object)) return *model;
  return nullptr;
}

// Allocated once and never deleted, so the `this` captured by the observers and the retry timer
// stays valid up to process exit.
KORUMainManager& KORUMainManager::sharedManager() {
  static KORUMainManager* instance = new KORUMainManager();
  return *instance;
}

// addLoginOption() picks from this list by position, so the order is part of the interface: index
// 5 adds "device_login", index 8 or more adds nothing.
const std::vector<std::string>& KORUMainManager::optionTypeList() {
  static const std::vector<std::string> kOptions = {"tsina",        "tsina_sso",    "tqq",    "qzone",
                                                    "qr_app_login", "device_login", "renren", "nm_login"};
  return kOptions;
}

KORUMainManager::KORUMainManager()
    : config_(std::make_unique<Config>()), syncPageQueue_(kit::makeSerialQueue("com.varno.koru.page.cache")) {
  auto& center = kit::NotificationCenter::defaultCenter();
  observers_.push_back(center.addObserver(kLoginSucceedNotification, [this](auto& n) { loginSucceed(n); }));
  observers_.push_back(center.addObserver(kLoginFailNotification, [this](auto& n) { loginFail(n); }));
  observers_.push_back(
      center.addObserver(kFillUnameSucceedNotification, [this](auto& n) { fillUnameSucceed(n); }));
  observers_.push_back(
      center.addObserver(kOauthLoginNotification, [this](auto& n) { oauthLoginSucceed(n); }));
  observers_.push_back(
      center.addObserver(kRegistVerifiedNotification, [this](auto& n) { registVerifiedSucceed(n); }));
  observers_.push_back(center.addObserver(kLogOutNotification, [this](auto& n) { logoutSucceed(n); }));
  // Stored login pages go into memory before the first login page is asked for.
  syncCachePage();
}

// Returns a copy, so one call sees all fields as they stood at a single moment and the caller
// holds no lock while it builds an address.
KORUMainManager::Config KORUMainManager::config() const {
  std::lock_guard lock(mutex_);
  return *config_;
}

// Draining the page queue first means the sync queued by the constructor has finished before the
// settings and delegate are cleared.
void KORUMainManager::resetConfigurationForTesting() {
  waitForPagePreload();
  std::lock_guard lock(mutex_);
  *config_ = Config{};
  delegate_.reset();
}

// Each use defines a getter that copies the field and a setter that moves the new value in, both
// under mutex_.
#define KORU_CONFIG_PROPERTY(Type, name, Setter) \
  Type KORUMainManager::name() const {           \
    std::lock_guard lock(mutex_);                \
    return config_->name;                        \
  }                                              \
  void KORUMainManager::Setter(Type value) {     \
    std::lock_guard lock(mutex_);                \
    config_->name = std::move(value);            \
  }

KORU_CONFIG_PROPERTY(long, environmentType, setEnvironmentType)
KORU_CONFIG_PROPERTY(KORUMainManager::Text, appid, setAppid)
KORU_CONFIG_PROPERTY(KORUMainManager::Text, tpl, setTpl)
KORU_CONFIG_PROPERTY(KORUMainManager::Text, packageSign, setPackageSign)
KORU_CONFIG_PROPERTY(KORUMainManager::Text, imei, setImei)
KORU_CONFIG_PROPERTY(KORUMainManager::Text, appName, setAppName)
KORU_CONFIG_PROPERTY(long, loginShareMode, setLoginShareMode)
KORU_CONFIG_PROPERTY(bool, webNavigationBarHidden, setWebNavigationBarHidden)
KORU_CONFIG_PROPERTY(bool, loginOptionHidden, setLoginOptionHidden)
KORU_CONFIG_PROPERTY(bool, showRegLink, setShowRegLink)
KORU_CONFIG_PROPERTY(bool, showIPlayout, setShowIPlayout)
KORU_CONFIG_PROPERTY(bool, showFastRegLink, setShowFastRegLink)
KORU_CONFIG_PROPERTY(KORUMainManager::Text, fastRegText, setFastRegText)
KORU_CONFIG_PROPERTY(bool, showLoginLink, setShowLoginLink)
KORU_CONFIG_PROPERTY(bool, showSMSLoginLink, setShowSMSLoginLink)
KORU_CONFIG_PROPERTY(bool, connect, setConnect)
KORU_CONFIG_PROPERTY(KORUMainManager::Text, connectURL, setConnectURL)
KORU_CONFIG_PROPERTY(KORUMainManager::Text, forgetPwdSkinUrl, setForgetPwdSkinUrl)
KORU_CONFIG_PROPERTY(long, shareBindMode, setShareBindMode)
KORU_CONFIG_PROPERTY(bool, deviceIdLoginForceReg, setDeviceIdLoginForceReg)
KORU_CONFIG_PROPERTY(bool, oldDeviceTokenEnabled, setOldDeviceTokenEnabled)

#undef KORU_CONFIG_PROPERTY

std::string KORUMainManager::appkey() const {
  std::lock_guard lock(mutex_);
  // Only an unset appkey falls back; one set to an empty string is returned as it is.
  return config_->appkey ? *config_->appkey : PassportSettings::appKey();
}

void KORUMainManager::setAppkey(Text value) {
  std::lock_guard lock(mutex_);
  config_->appkey = std::move(value);
}

std::string KORUMainManager::deviceIdEncryptKey() const {
  std::lock_guard lock(mutex_);
  return config_->deviceIdEncryptKey ? *config_->deviceIdEncryptKey : PassportSettings::deviceIdKey();
}

void KORUMainManager::setDeviceIdEncryptKey(Text value) {
  std::lock_guard lock(mutex_);
  config_->deviceIdEncryptKey = std::move(value);
}

KORUMainManager::Text KORUMainManager::inputPlaceholderPhoneNumber() const {
  // The number is copied out under the lock and checked without it.
  Text number;
  {
    std::lock_guard lock(mutex_);
    number = config_->inputPlaceholderPhoneNumber;
  }
  if (!number) return std::nullopt;
  // Trimming affects only the check: an all-whitespace value trims to empty, fails the pattern and
  // answers none.
  const auto first = number->find_first_not_of(" \t\r\n\v\f");
  const std::string trimmed =
      first == std::string::npos ? std::string()
                                 : number->substr(first, number->find_last_not_of(" \t\r\n\v\f") - first + 1);
  auto match =
      kit::regexFirstMatch("^1[3|4|7|5|8][0-9]\\d{4,8}$", trimmed, kit::RegexOptions::caseInsensitive);
  // The pattern is anchored, and location and length are checked as well, so only a whole-text
  // match counts. The stored value is returned untrimmed: " 13812345678 " trims to "13812345678"
  // (1, 3, 8, then eight digits), matches, and comes back with its spaces.
  if (match && match->location == 0 && match->length == trimmed.size()) return number;
  return std::nullopt;
}

void KORUMainManager::setInputPlaceholderPhoneNumber(Text value) {
  std::lock_guard lock(mutex_);
  config_->inputPlaceholderPhoneNumber = std::move(value);
}

std::vector<std::string> KORUMainManager::optionList() const {
  std::lock_guard lock(mutex_);
  return config_->optionList;
}

void KORUMainManager::clearLoginOptions() {
  std::lock_guard lock(mutex_);
  config_->optionList.clear();
}

void KORUMainManager::addLoginOption(int index) {
  const auto& options = optionTypeList();
  // An index outside the list is ignored; the same option can be added more than once.
  if (index < 0 || index >= static_cast<int>(options.size())) return;
  std::lock_guard lock(mutex_);
  config_->optionList.push_back(options[index]);
}

void KORUMainManager::setDelegate(std::weak_ptr<KORUMainManagerDelegate> delegate) {
  std::lock_guard lock(mutex_);
  delegate_ = std::move(delegate);
}

std::shared_ptr<KORUMainManagerDelegate> KORUMainManager::delegate() const {
  std::lock_guard lock(mutex_);
  return delegate_.lock();
}

std::shared_ptr<KORURegisterService> KORUMainManager::registerService() {
  // Made on first use and kept from then on; every later call answers the same instance.
  if (!registerService_) registerService_ = std::make_shared<KORURegisterService>();
  return registerService_;
}

void KORUMainManager::syncCacheOnCompletion(std::function<void()> completion, std::function<void()> error) {
  KORUCacheService::sharedInstance().syncCacheStatus(std::move(completion), std::move(error));
}

void KORUMainManager::syncCachePage() {
  syncPageQueue_->async([] { KORUCacheService::sharedInstance().syncCachePage(); });
}

// A synchronous empty task on a serial queue returns only once every task queued before it, the
// constructor's page sync included, has run.
void KORUMainManager::waitForPagePreload() { syncPageQueue_->sync([] {}); }

void KORUMainManager::clearCachePage() { KORUCacheService::sharedInstance().clearCachePage(); }

bool KORUMainManager::cacheEnabled() const {
  auto status = kit::UserDefaults::standard().objectForKey(kCacheStatusKey);
  // No stored status at all means caching is on; a status that is present but malformed, or has no
  // "cache.enabled", means it is off.
  if (!status) return true;
  if (!status->is_object()) return false;
  auto cache = status->find("cache");
  if (cache == status->end() || !cache->is_object()) return false;
  auto enabled = cache->find("enabled");
  if (enabled == cache->end()) return false;
  if (enabled->is_boolean()) return enabled->get<bool>();
  // A number counts as on when non-zero, so 0.0 is off and 2 is on.
  if (enabled->is_number()) return enabled->get<double>() != 0;
  if (enabled->is_string()) return kit::boolValueOfText(enabled->get<std::string>());
  return false;
}

KORULoginService& KORUMainManager::loginService() {
  std::lock_guard lock(mutex_);
  if (!loginService_) loginService_ = std::make_unique<KORULoginService>();
  return *loginService_;
}

KORULoginShareService& KORUMainManager::loginShareService() {
  return KORULoginShareService::sharedInstance();
}

std::filesystem::path KORUMainManager::unwrittenLogoutNotePath() {
  return kit::AppFolders::documents() / "koru" / kUnwrittenLogoutNoteName;
}

std::optional<std::string> KORUMainManager::olderLogoutNote() {
  // The note file comes first, read up to 256 bytes.
  if (auto uid = kit::readRegularFile(unwrittenLogoutNotePath(), 256)) return uid;
  std::error_code ec;
  // A file that exists but could not be read still counts as a note, one naming no uid, so an
  // empty string is returned and the defaults are not consulted.
  if (std::filesystem::exists(unwrittenLogoutNotePath(), ec)) return std::string();
  auto& defaults = kit::UserDefaults::standard();
  // Absent from both places gives none; a defaults entry that is not a string gives an empty
  // string.
  if (!defaults.objectForKey(kUnwrittenLogoutKey)) return std::nullopt;
  return defaults.stringForKey(kUnwrittenLogoutKey).value_or("");
}

void KORUMainManager::removeOlderLogoutNote() {
  std::error_code ec;
  // Removes both places; a missing file is not an error, and the defaults are synchronized only
  // when the key was there.
  std::filesystem::remove(unwrittenLogoutNotePath(), ec);
  auto& defaults = kit::UserDefaults::standard();
  if (defaults.objectForKey(kUnwrittenLogoutKey)) {
    defaults.removeObjectForKey(kUnwrittenLogoutKey);
    defaults.synchronize();
  }
}

std::optional<std::shared_ptr<KORULoginModel>> KORUMainManager::storedLoginModel() {
  {
    // What this process decided last stands until the stores have it.
    std::lock_guard lock(unwrittenMutex_);
    // A pending change that the stores still refuse is the answer, since it is what this process
    // decided last; once it is written, the stores are read as usual.
    if (unwritten_ && !writeUnwrittenAccountChange())
      return KORUUtils::apiModelFromTransferLoginModel(unwritten_->current.get());
  }
  auto stored = loginShareService().readCurrentLoginModelIfKnown();
  // None here means the keychain is held elsewhere while an account is current, not that nobody is
  // logged in.
  if (!stored) return std::nullopt;
  return KORUUtils::apiModelFromTransferLoginModel(stored->get());
}

std::shared_ptr<KORULoginModel> KORUMainManager::currentLoginModel() {
  // Folds "unknown" into nullptr, so callers that must tell unknown apart from logged out use
  // storedLoginModel() instead.
  return storedLoginModel().value_or(nullptr);
}

bool KORUMainManager::hasUnwrittenAccountChange() const {
  std::lock_guard lock(unwrittenMutex_);
  return unwritten_.has_value();
}

bool KORUMainManager::writeUnwrittenAccountChange() {
  std::lock_guard lock(unwrittenMutex_);
  if (!unwritten_) return true;
  auto& store = loginShareService();
  // A pending account is saved as current and a pending logout (null current) removes the current
  // one; any refusal keeps unwritten_ for the next try.
  const bool written = unwritten_->current ? store.saveCurrentLoginModel(*unwritten_->current)
                                           : store.removeCurrentLoginModel();
  if (!written) return false;
  unwritten_.reset();
  return true;
}

void KORUMainManager::forgetUnwrittenAccountChange() {
  std::lock_guard lock(unwrittenMutex_);
  unwritten_.reset();
  // Cancelling the retry as well keeps a timer from writing a change that was dropped.
  unwrittenRetry_.cancel();
}

void KORUMainManager::changeCurrentAccount(Unwritten change) {
  {
    // Whatever was decided before gives way, written or not.
    std::lock_guard lock(unwrittenMutex_);
    // Called with unwrittenMutex_ held, and writeUnwrittenAccountChange() takes it again on the
    // same thread, so that mutex must allow re-entry.
    unwritten_ = std::move(change);
    // Until the process ends: what must survive a kill is the app's own record of the session.
    if (!writeUnwrittenAccountChange()) scheduleUnwrittenRetry();
  }
}

void KORUMainManager::scheduleUnwrittenRetry() {
  // Assigning unwrittenRetry_ replaces any earlier delayed call. Each refused try schedules the
  // next one kUnwrittenRetrySeconds later, with no limit on the count; a successful write stops
  // the chain.
  unwrittenRetry_ = kit::DelayedCall::after(kit::secondsF(kUnwrittenRetrySeconds), [this] {
    std::lock_guard lock(unwrittenMutex_);
    if (!writeUnwrittenAccountChange()) scheduleUnwrittenRetry();
  });
}

KORUMainManager::LoginModels KORUMainManager::localLoginModelList() {
  LoginModels out;
  // Keeps the local list's order, oldest login first, converting each transfer model into the API
  // model.
  for (const auto& model : loginShareService().readLocalLoginModelList()) {
    out.push_back(KORUUtils::apiModelFromTransferLoginModel(model.get()));
  }
  return out;
}

std::optional<KORUMainManager::LoginModels> KORUMainManager::sharedLoginModelList() {
  // None while sharing is off, which differs from an empty list of shareable accounts.
  if (loginShareMode() == 0) return std::nullopt;
  LoginModels out;
  // Only shared accounts that are not already in this app's local list.
  for (const auto& model : loginShareService().readSharedLoginModels()) {
    out.push_back(KORUUtils::apiModelFromTransferLoginModel(model.get()));
  }
  return out;
}

void KORUMainManager::clearAllSharedLoginModels() {
  auto shared = sharedLoginModelList();
  if (!shared) return;
  for (const auto& model : *shared) {
    // Removes only shared accounts missing from the local list, and skips any that do not convert
    // back to a transfer model.
    if (auto transfer = KORUUtils::transferLoginModelFromAPIModel(model.get())) {
      loginShareService().removeSharedLoginModel(*transfer);
    }
  }
}

std::optional<std::string> KORUMainManager::deviceToken() { return loginShareService().readDeviceToken(); }

void KORUMainManager::loginWithLoginModel(const std::shared_ptr<KORULoginModel>& model) {
  loginService().loginWithLoginModel(model);
}

void KORUMainManager::clearAllRequest() { loginService().clearAllRequest(); }

// --- Addresses ---

void KORUMainManager::addBaseInfoQuery(std::string& url) const {
  const Config c = config();
  // Starts the query with '?', so the base address must not carry one yet. With tpl "app",
  // showRegLink off and loginShareMode 2 this appends
  // "?clientfrom=native&client=ios&tpl=app&regLink=0&login_share_strategy=silent".
  url += "?clientfrom=native&client=ios";
  url += "&tpl=" + c.tpl.value_or("");
  url += c.showRegLink ? "&regLink=1" : "&regLink=0";
  if (c.showIPlayout) url += "&lPlayout=1";
  if (c.loginOptionHidden) url += "&otherLoginStyle=1";
  if (c.showFastRegLink) url += "&lPFastRegLink=1";
  if (c.loginShareMode == 3) url += "&login_share_strategy=choice";
  if (c.loginShareMode == 2) url += "&login_share_strategy=silent";
  // Only fastRegText is URL-encoded here; tpl goes in as it is.
  if (c.fastRegText) url += "&fastRegText=" + urlencode(*c.fastRegText);
}

void KORUMainManager::addBaseQuery(std::string& url) const {
  addBaseInfoQuery(url);
  // A second snapshot: a setting changed between the two config() calls can mix old and new values
  // in one address.
  const Config c = config();
  if (c.connect) url += "&connect=1&connectURL=" + c.connectURL.value_or("");
  url += c.webNavigationBarHidden ? "&adapter=1" : "&adapter=2";
}

std::string KORUMainManager::mainLoginUrl() {
  std::string url = KORUURLFactory::factory().getUrlStringByPath("/passport/login");
  addBaseQuery(url);
  url += "&loginInitType=0";
  if (showLoginLink()) url += "&loginLink=1";
  if (showSMSLoginLink()) url += "&smsLoginLink=1";
  // The fragment chooses the first page: the shared-account chooser only when sharing is on and at
  // least one shared account is not already local.
  const bool canShare = loginShareMode() != 0 && !loginShareService().readSharedLoginModels().empty();
  url += canShare ? "#canshare_accounts" : "#login";
  return url;
}

std::string KORUMainManager::smsLoginUrl() {
  std::string url = KORUURLFactory::factory().getUrlStringByPath("/passport/login");
  addBaseQuery(url);
  url += "&loginInitType=1";
  if (showLoginLink()) url += "&loginLink=1";
  if (showSMSLoginLink()) url += "&smsLoginLink=1";
  url += "#sms_login";
  return url;
}

std::string KORUMainManager::mainRegistUrl() {
  std::string url = KORUURLFactory::factory().getUrlStringByPath("/passport/login");
  // Builds its own query without addBaseQuery(), so no tpl or sharing strategy reaches the
  // register page.
  url += "?clientfrom=native&client=ios";
  url += webNavigationBarHidden() ? "&adapter=1" : "&adapter=2";
  url += "#reg";
  return url;
}

std::string KORUMainManager::forgetPwdUrl() {
  std::string url = KORUURLFactory::factory().getUrlStringByPath("/passport/getpass");
  url += "?clientfrom=native&client=ios&banner=1&adapter=3";
  url += "&tpl=" + tpl().value_or("");
  if (auto skin = forgetPwdSkinUrl()) url += "&skin=" + *skin;
  return url;
}

// Each binding widget address is its path on the wap host plus the full base query.
#define KORU_WIDGET_URL(name, path)                                       \
  std::string KORUMainManager::name() {                                   \
    std::string url = KORUURLFactory::factory().getUrlStringByPath(path); \
    addBaseQuery(url);                                                    \
    return url;                                                           \
  }

KORU_WIDGET_URL(bindMobileUrl, "/wp/bindwidget-bindmobile")
KORU_WIDGET_URL(bindEmailUrl, "/wp/bindwidget-bindemail")
KORU_WIDGET_URL(rebindMobileUrl, "/wp/bindwidget-rebindmobile")
KORU_WIDGET_URL(rebindEmailUrl, "/wp/bindwidget-rebindemail")
KORU_WIDGET_URL(unbindMobileUrl, "/wp/bindwidget-unbindmobile")
KORU_WIDGET_URL(unbindEmailUrl, "/wp/bindwidget-unbindemail")

#undef KORU_WIDGET_URL

std::string KORUMainManager::normalizeAccountUrl() {
  std::string url = KORUURLFactory::factory().getUrlStringByPath("/v2/?bindingaccount");
  addBaseQuery(url);
  url += "&showtype=phone&device=wap&adapter=apps";
  return url;
}

std::string KORUMainManager::enforceBindingURLWithToken(const std::string& token, const Text& adtext,
                                                        const Text& adhref, const std::string& returnURL) {
  std::string url = KORUURLFactory::factory().getUrlStringByPath("/wp/unitewidget");
  // The info query without connect and adapter, then a fixed adapter=3.
  addBaseInfoQuery(url);
  url += "&adapter=3";
  if (adtext) url += "&adtext=" + urlencode(*adtext);
  if (adhref) url += "&adhref=" + urlencode(*adhref);
  url += "&token=" + urlencode(token);
  url += "&u=" + urlencode(returnURL);
  return url;
}

std::string KORUMainManager::getOauthUrl(int type) {
  // The oauth address is appended to with '&', so it must already carry a query; with none set,
  // the result starts with "&type=".
  std::string url = KORUInterfaceFactory::factory().oauth_url.value_or("");
  url += "&type=" + std::to_string(type);
  url += "&tpl=" + tpl().value_or("");
  url += "&u=" + urlencode(passportBaseURL(PassportHostKind::mainSite, environmentType()));
  const long mode = shareBindMode();
  // shareBindMode 2 gives explicit and 3 optional; every other value, 0 included, gives implicit.
  url += mode == 2 ? "&act=explicit" : mode == 3 ? "&act=optional" : "&act=implicit";
  return url;
}

std::string KORUMainManager::sinaLoginUrl() { return getOauthUrl(2); }
// Type 15, for example, makes qqLoginUrl() end in "&type=15&tpl=...&u=...&act=...".
std::string KORUMainManager::qqLoginUrl() { return getOauthUrl(15); }
std::string KORUMainManager::qqWeiboLoginUrl() { return getOauthUrl(4); }
std::string KORUMainManager::renrenLoginUrl() { return getOauthUrl(1); }

KORUMainManager::Text KORUMainManager::sinaSSOLoginUrl() {
  const long environment = environmentType();
  // Environments outside 1 to 3 have no single sign-on address, so none is returned.
  if (environment < 1 || environment > 3) return std::nullopt;
  return passportBaseURL(PassportHostKind::passportSsl, environment) + "/phoenix/account/ssologin";
}

KORUMainManager::Text KORUMainManager::qrcodeLoginApp2PcUrl() {
  return KORUInterfaceFactory::factory().qrcodeLoginApp2PcUrl;
}

KORUMainManager::Text KORUMainManager::qrcodeLoginPc2AppUrl() {
  return KORUInterfaceFactory::factory().qrcodeLoginPc2AppUrl;
}

// --- Notifications ---

void KORUMainManager::notifyDelegate(
    void (KORUMainManagerDelegate::*operation)(KORUMainManager&, std::shared_ptr<KORULoginModel>),
    const std::shared_ptr<KORULoginModel>& model) {
  // The delegate is held weakly and taken under the lock, then called outside it; with none set,
  // or one already released, nothing happens. The model is converted before it is handed over.
  if (auto receiver = delegate()) {
    (receiver.get()->*operation)(*this, KORUUtils::apiModelFromTransferLoginModel(model.get()));
  }
}

void KORUMainManager::persistentModel(const KORULoginModel& model) {
  // Only a real session is stored: an account without a ticket could not be used anyway.
  if (!model.uid || model.uid->empty() || !model.vruss || model.vruss->empty()) return;
  auto& store = loginShareService();
  // The local list is updated before the current account, so a refused current account still has
  // its entry in the list.
  store.addLocalLoginModel(model);
  // Whatever the stores answer, this is the account now: one they refuse (the keychain held by
  // another process) is written again until they take it, and no earlier account comes back.
  changeCurrentAccount(Unwritten{KORUTOLoginModel::initWithDictionary(model.toDictionary())});
  const long mode = loginShareMode();
  // Shared copies exist only in sharing modes, and the silent-login copy only in silent mode 2.
  if (mode != 0) store.addSharedLoginModel(model);
  if (mode == 2) store.saveSilenceLoginModel(model);
  KORUDeviceLoginMap::unregisterLoginModel(model);
}

void KORUMainManager::loginSucceed(const kit::Notification& notification) {
  auto model = loginModelOfNotification(notification);
  if (model) persistentModel(*model);
  // The delegate is told even when the notification carried no model, with a null model.
  notifyDelegate(&KORUMainManagerDelegate::koruManagerDidLoginSucceed, model);
}

void KORUMainManager::loginFail(const kit::Notification& notification) {
  // Only reports: a failed login stores nothing.
  notifyDelegate(&KORUMainManagerDelegate::koruManagerDidLoginFail, loginModelOfNotification(notification));
}

void KORUMainManager::fillUnameSucceed(const kit::Notification& notification) {
  auto model = loginModelOfNotification(notification);
  if (model) persistentModel(*model);
  notifyDelegate(&KORUMainManagerDelegate::koruManagerDidFillUnameSucceed, model);
}

void KORUMainManager::oauthLoginSucceed(const kit::Notification& notification) {
  auto model = loginModelOfNotification(notification);
  if (model) persistentModel(*model);
  notifyDelegate(&KORUMainManagerDelegate::koruManagerDidOauthLoginSucceed, model);
}

void KORUMainManager::registVerifiedSucceed(const kit::Notification& notification) {
  auto model = loginModelOfNotification(notification);
  if (model) persistentModel(*model);
  notifyDelegate(&KORUMainManagerDelegate::koruManagerDidRegistVerified, model);
}

void KORUMainManager::logoutSucceed(const kit::Notification& notification) {
  auto model = loginModelOfNotification(notification);
  auto& store = loginShareService();
  // A logout the stores refuse is still a logout: written again until they take it. One that names
  // no account (the app could not tell who is logged in) ends whoever the stores hold as current.
  changeCurrentAccount(Unwritten{nullptr});
  // Without a uid the lists cannot be matched, so they are left alone.
  if (model && model->uid) {
    store.removeLocalLoginModel(*model);
    if (loginShareMode() != 0) store.removeSharedLoginModel(*model);
  }
  // Runs for every logout, with or without a named account.
  store.openSelectShareMode();
  notifyDelegate(&KORUMainManagerDelegate::koruManagerDidLogOut, model);
}

// --- KORUURLFactory ---

KORUURLFactory& KORUURLFactory::factory() {
  static KORUURLFactory instance;
  return instance;
}

std::string KORUURLFactory::getUrlStringByPath(const std::string& path) const {
  const long environment = KORUMainManager::sharedManager().environmentType();
  if (environment < 1 || environment > 3) return "https://" + path;
  return "https://" + passportHost(PassportHostKind::wap, environment) + path;
}

std::string KORUURLFactory::getCurrentDomainName() const {
  // No range check here: the environment goes to passportHost() as it is.
  return passportHost(PassportHostKind::wap, KORUMainManager::sharedManager().environmentType());
}

}  // namespace koru
