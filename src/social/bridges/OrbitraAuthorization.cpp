/*
 * Connects the platform's authorization module to the social login SDK. OrbitraAuthorization is a
 * single process-wide object that stores one set of listeners per request kind. It forwards each
 * request to an OrbitraAuthorizationImpl, which calls the login SDK and reports back through the
 * delegate interfaces that the wrapper itself implements. A login result becomes an
 * OrbitraAuthorizeResponse and then an OrbitraUser, and a profile becomes an
 * OrbitraAuthorizeUserInfoResponse and then an OrbitraUserDetail. A successful login also records
 * a statistics action and registers the access token.
 */
#include "social/bridges/OrbitraAuthorization.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "kit/dispatch/Clock.h"
#include "kit/foundation/Format.h"
#include "platform/Orbitra.h"
#include "platform/behavior/VPushStatisticsManager.h"
#include "platform/utilities/CommonUtilitits.h"
#include "platform/utilities/OrbitraImpl.h"
#include "social/VRSocialError.h"
#include "social/VRSocialShareSDK_mbaas.h"
#include "social/VRSocialTheme.h"
#include "social/VRSocialUserInfo.h"

namespace orbitra {

namespace {

// The clock's fractional seconds are truncated toward zero.
std::int64_t nowSeconds() { return static_cast<std::int64_t>(kit::clock().timeIntervalSince1970()); }

// A dictionary entry as text: strings as they are, numbers written out; anything else is absent.
std::optional<std::string> textAt(const kit::Value& dictionary, const char* key) {
  // A non-dictionary, a missing key, null, an array or an object all give nothing. A double such
  // as 3600.0 gives "3600". 1.5 gives "1.5" through %g, which keeps six significant digits, so
  // 1234567.5 gives "1.23457e+06".
  if (!dictionary.is_object()) return std::nullopt;
  auto it = dictionary.find(key);
  if (it == dictionary.end()) return std::nullopt;
  if (it->is_string()) return it->get<std::string>();
  if (it->is_number_integer()) return std::to_string(it->get<std::int64_t>());
  if (it->is_number()) {
    const double value = it->get<double>();
    // The 1e15 bound keeps the cast to int64 in range, and every whole number below it is exact in
    // a double.
    if (std::isfinite(value) && value == std::floor(value) && std::fabs(value) < 1e15)
      return std::to_string(static_cast<std::int64_t>(value));
    return kit::stringWithFormat("%g", value);
  }
  if (it->is_boolean()) return it->get<bool>() ? "1" : "0";
  return std::nullopt;
}

// Function-local statics start on first use, and that start is thread-safe in C++11. The instance
// pointer below is only touched while this lock is held.
std::mutex& instanceLock() {
  static std::mutex lock;
  return lock;
}

std::shared_ptr<OrbitraAuthorization>& instance() {
  static std::shared_ptr<OrbitraAuthorization> shared;
  return shared;
}

}  // namespace

// --- Response models ----------------------------------------------------------------------------------

OrbitraAuthorizeResponse OrbitraAuthorizeResponse::fromResult(const kit::Value& dictionary,
                                                              const std::optional<std::string>& platform) {
  // Missing keys stay absent. expires_in is kept as the text the server sent, in whatever unit it
  // used.
  OrbitraAuthorizeResponse response;
  response.accessToken = textAt(dictionary, "access_token");
  response.expiresDate = textAt(dictionary, "expires_in");
  response.platform = platform;
  response.userName = textAt(dictionary, "name");
  response.socialUid = textAt(dictionary, "social_uid");
  response.mediaUid = textAt(dictionary, "media_uid");
  return response;
}

bool OrbitraAuthorizeResponse::isValid() const {
  // An empty expiry text still counts as valid; only its presence is checked.
  return accessToken && !accessToken->empty() && expiresDate && platform && !platform->empty();
}

OrbitraAuthorizeUserInfoResponse OrbitraAuthorizeUserInfoResponse::fromProfile(const kit::Value& profile) {
  OrbitraAuthorizeUserInfoResponse response;
  // Missing profile fields become "", so a consumer cannot tell a missing field from an empty one.
  response.social_uid = textAt(profile, "social_uid").value_or("");
  response.userName = textAt(profile, "username").value_or("");
  response.birthday = textAt(profile, "birthday").value_or("");
  response.city = textAt(profile, "city").value_or("");
  response.province = textAt(profile, "province").value_or("");
  response.sex = textAt(profile, "sex").value_or("");
  response.headUrl = textAt(profile, "headurl").value_or("");
  response.media_uid = textAt(profile, "media_uid").value_or("");
  return response;
}

// --- Implementation -----------------------------------------------------------------------------------

OrbitraAuthorizationImpl::OrbitraAuthorizationImpl(std::string apiKey) : apiKey_(std::move(apiKey)) {
  // The share facade's registration covers the login side too and keeps the share lists whole.
  social::VRSocialShareSDK_mbaas::registerApiKey(apiKey_);
}

void OrbitraAuthorizationImpl::authorizeWithPlatform(const std::optional<std::string>& platform, int orientations,
                                                     bool statusBarHidden) {
  authorizeWithPlatform(platform, std::nullopt, orientations, statusBarHidden);
}

void OrbitraAuthorizationImpl::authorizeWithPlatform(const std::optional<std::string>& platform,
                                                     const std::optional<std::vector<std::string>>& scope,
                                                     int orientations, bool statusBarHidden) {
  // The network check comes first, so an offline call reports -1 with kNoNetwork even when the
  // platform is absent.
  if (!CommonUtilitits::isNetworkConnectionAvailable()) {
    if (auto delegate = delegate_.lock()) delegate->onErrorCode(-1, kNoNetwork);
    return;
  }
  // With no platform, or a delegate that is gone, nothing is sent and no callback ever runs; the
  // wrapper's stored listeners stay in place.
  if (!platform || platform->empty() || delegate_.expired()) return;

  std::string scopeText;
  // The names are joined with no separator and only feed the log text, so ["a","b"] gives "ab".
  if (scope)
    for (const auto& name : *scope) scopeText += name;
  ApiBehavior behavior;
  behavior.actionName = kLoginCode;
  behavior.timestamp = nowSeconds();
  behavior.requestParam = "login request with platform " + *platform + ", client id " + kClientIdInRecords +
                          ", scope:" + scopeText;
  // Each call replaces the record, so a second login that starts before the first ends overwrites
  // it.
  action_ = std::move(behavior);

  // The callback holds a weak reference, so a result that arrives after this object is destroyed
  // is dropped, and the pending request does not keep the object alive.
  std::weak_ptr<OrbitraAuthorizationImpl> weak = weak_from_this();
  social::VRSocialLoginSDK_mbaas::authorizeWithPlatformType(
      platform, scope, orientations, statusBarHidden,
      [weak](int status, std::optional<std::string> name, kit::Value result,
             std::optional<social::VRSocialError> error) {
        auto self = weak.lock();
        if (!self) return;
        // A missing error object becomes code -1 with kUnknownError.
        self->loginFinished(status, name, result, error ? error->code() : -1,
                            error ? error->localizedDescription() : std::string(OrbitraAuthorization::kUnknownError));
      });
}

void OrbitraAuthorizationImpl::loginFinished(int status, const std::optional<std::string>& platform,
                                             const kit::Value& result, std::int32_t code,
                                             const std::string& message) {
  auto delegate = delegate_.lock();
  // Cancel is checked before success; every other non-success status is reported as a failure.
  if (status == social::kStatusCancel) {
    if (delegate) delegate->onCancel();
    return;
  }
  if (status != social::kStatusSuccess) {
    if (delegate) delegate->onErrorCode(code, message);
    return;
  }
  if (action_) {
    // The statistics record is completed only on success, and only when an authorize call created
    // one.
    action_->responseParam = "Get authorization response info with user name " +
                             textAt(result, "uname").value_or("") + " and platform " + platform.value_or("");
    action_->resTimestamp = nowSeconds();
    VPushStatisticsManager::addAction(*action_);
  }
  const auto token = textAt(result, "access_token");
  // The token is registered even when no delegate remains to hear the result.
  if (token && !token->empty()) OrbitraImpl::registerUser(*token);
  if (!delegate) return;
  // A result that is not a dictionary is passed on as nothing, and the wrapper turns that into a
  // -1 failure.
  if (!result.is_object()) return delegate->onCompleteWithResponse(std::nullopt);
  delegate->onCompleteWithResponse(OrbitraAuthorizeResponse::fromResult(result, platform));
}

void OrbitraAuthorizationImpl::getUserInfoWithPlatform(const std::optional<std::string>& platform) {
  if (!platform || platform->empty()) return;
  std::weak_ptr<OrbitraAuthorizationImpl> weak = weak_from_this();
  // The platform is copied so the callback owns its own string, whatever happens to the caller's
  // optional.
  const std::string name = *platform;
  social::VRSocialLoginSDK_mbaas::getUserInfoWithPlatformType(
      platform, [weak, name](int status, std::optional<std::string>, kit::Value profile,
                             std::optional<social::VRSocialError> error) {
        auto self = weak.lock();
        if (!self) return;
        // haveError records whether an error object came back; without one the code is 0 and the
        // message is empty.
        self->profileFinished(status, name, profile, error.has_value(), error ? error->code() : 0,
                              error ? error->localizedDescription() : std::string());
      });
}

void OrbitraAuthorizationImpl::profileFinished(int status, const std::string& platform, const kit::Value& profile,
                                               bool haveError, std::int32_t code, const std::string& message) {
  auto delegate = userInfoDelegate_.lock();
  if (status == social::kStatusSuccess) {
    // A server's answer that is not a dictionary is no profile.
    if (delegate) {
      // Passing nothing lets the wrapper report kGetUserInfoFailed.
      if (profile.is_object()) delegate->onGetUserInfoSuccessWithResponse(
          OrbitraAuthorizeUserInfoResponse::fromProfile(profile));
      else delegate->onGetUserInfoSuccessWithResponse(std::nullopt);
    }
    // A count only: a profile is a person's data.
    if (profile.is_object()) ORBITRA_DEBUG("获取用户信息返回结果: " + std::to_string(profile.size()) + " keys");
    return;
  }
  // A failed status that carries no error object reaches no listener and is only logged.
  if (delegate && haveError) delegate->onGetUserInfoFailWithErrorCode(code, message);
  // The code only: the message is the social service's own text.
  ORBITRA_DEBUG(platform + "获取用户信息失败\n error code:" + std::to_string(code));
}

bool OrbitraAuthorizationImpl::handleOpenURL(const std::string& url) {
  return social::VRSocialLoginSDK_mbaas::handleOpenURL(url);
}
void OrbitraAuthorizationImpl::enableQQSSOWithQQApiKey(const std::optional<std::string>& appId) {
  social::VRSocialLoginSDK_mbaas::registerQQApp(appId);
}
void OrbitraAuthorizationImpl::enableSinaWeiboSSOWithSinaWeiboApiKey(const std::optional<std::string>& appKey) {
  social::VRSocialLoginSDK_mbaas::registerSinaWeiboApp(appKey);
}
bool OrbitraAuthorizationImpl::isAuthorizationInfoValidWithPlatform(const std::optional<std::string>& platform) {
  return social::VRSocialLoginSDK_mbaas::isAccessTokenValidWithPlatformType(platform);
}
bool OrbitraAuthorizationImpl::clearAuthorizationInfoByType(const std::optional<std::string>& platform) {
  // An empty or absent platform returns false without calling the SDK.
  if (!platform || platform->empty()) return false;
  social::VRSocialLoginSDK_mbaas::clearAuthorizeInfoWithPlatformType(platform);
  return true;
}
bool OrbitraAuthorizationImpl::clearAllAuthorizationInfo() {
  // This always reports true; the SDK call returns nothing to check.
  social::VRSocialLoginSDK_mbaas::clearAllAuthorizeInfo();
  return true;
}
void OrbitraAuthorizationImpl::setLayerForPadRoundCorner(bool round) {
  social::VRSocialLoginTheme::setLayerRoundCorner(round);
}
void OrbitraAuthorizationImpl::setStatusBarStyle(int style) { social::VRSocialLoginTheme::setStatusBarStyle(style); }
void OrbitraAuthorizationImpl::setHeaderThemeWithBackgroundColor(std::optional<kit::Color> background,
                                                                 std::optional<kit::Color> title,
                                                                 std::optional<kit::Image> goBack) {
  social::VRSocialLoginTheme::setHeaderThemeWithBackgroundColor(background, title, std::move(goBack));
}
void OrbitraAuthorizationImpl::setDefaultTheme() { social::VRSocialLoginTheme::buildDefaultTheme(); }

// --- Wrapper ------------------------------------------------------------------------------------------

std::shared_ptr<OrbitraAuthorization> OrbitraAuthorization::newInstanceWithApiKey(const std::string& apiKey) {
  // The lock makes sure only the first call creates the instance. Later calls return that instance
  // and ignore their own apiKey.
  std::lock_guard lock(instanceLock());
  if (!instance()) {
    instance() = std::make_shared<OrbitraAuthorization>();
    // This runs after make_shared because shared_from_this needs the object to be owned by a
    // shared_ptr already.
    instance()->adoptImplementation(apiKey);
  }
  return instance();
}

void OrbitraAuthorization::registerModule() {
  // Each lookup of the module returns the same process-wide instance, whatever key it passes.
  Orbitra::registerModule(kModuleName, [](const std::string& key) -> std::shared_ptr<IModule> {
    return newInstanceWithApiKey(key);
  });
}

void OrbitraAuthorization::resetForTesting() {
  std::lock_guard lock(instanceLock());
  // Only the registry's pointer is dropped; other holders keep the old object alive.
  instance().reset();
}

void OrbitraAuthorization::adoptImplementation(const std::string& apiKey) {
  // Replacing the implementation drops the old one, so its pending callbacks find their weak
  // reference expired and do nothing. The new constructor registers the key with the share facade
  // again.
  auth_ = std::make_shared<OrbitraAuthorizationImpl>(apiKey);
  auto self = shared_from_this();
  // The implementation holds its delegates weakly, which avoids an ownership cycle between wrapper
  // and implementation.
  auth_->setDelegate(std::static_pointer_cast<OrbitraAuthorizationDelegate>(self));
  auth_->setUserInfoDelegate(std::static_pointer_cast<OrbitraAuthorizeUserInfoDelegate>(self));
}

void OrbitraAuthorization::setApiKey(const std::string& apiKey) { adoptImplementation(apiKey); }

void OrbitraAuthorization::authorizeWithPlatform(const std::optional<std::string>& platform, int orientations,
                                                 bool statusBarHidden, OrbitraCancelListener cancel,
                                                 OrbitraFailureListener failure,
                                                 OrbitraAuthorizationResultListener result) {
  authorizeWithPlatform(platform, std::nullopt, orientations, statusBarHidden, std::move(cancel), std::move(failure),
                        std::move(result));
}

void OrbitraAuthorization::authorizeWithPlatform(const std::optional<std::string>& platform,
                                                 const std::optional<std::vector<std::string>>& scope,
                                                 int orientations, bool statusBarHidden, OrbitraCancelListener cancel,
                                                 OrbitraFailureListener failure,
                                                 OrbitraAuthorizationResultListener result) {
  // All three listeners are required. Without a failure listener the call returns silently;
  // offline gives -1 with kAuthorizationFailed rather than kNoNetwork.
  if (!CommonUtilitits::isNetworkConnectionAvailable() || !cancel || !failure || !result) {
    if (failure) failure(-1, kAuthorizationFailed);
    return;
  }
  // The scope is forwarded only for kScopedPlatform; every other platform is sent with none.
  const bool scoped = platform && *platform == kScopedPlatform;
  // The listeners are stored before the request starts, replacing those of any earlier request
  // that has not finished.
  onResultCallback_ = std::move(result);
  onCancelCallback_ = std::move(cancel);
  onFailureCallback_ = std::move(failure);
  auth_->authorizeWithPlatform(platform, scoped ? scope : std::nullopt, orientations, statusBarHidden);
}

void OrbitraAuthorization::getUserInfoWithPlatform(const std::optional<std::string>& platform,
                                                   OrbitraFailureListener failure,
                                                   OrbitraUserInfoResultListener result) {
  // An empty platform returns without calling either listener, and earlier listeners stay stored.
  if (!platform || platform->empty()) return;
  onUserInfoFailureCallback_ = std::move(failure);
  onUserInfoSuccessCallback_ = std::move(result);
  auth_->getUserInfoWithPlatform(platform);
}

bool OrbitraAuthorization::clearAuthorizationInfoWithPlatform(const std::optional<std::string>& platform) {
  ORBITRA_DEBUG("remove by type " + platform.value_or(""));
  return auth_->clearAuthorizationInfoByType(platform);
}

void OrbitraAuthorization::setHeaderThemeWithBackgroundColor(std::optional<kit::Color> background,
                                                             std::optional<kit::Color> title,
                                                             std::optional<kit::Image>, std::optional<kit::Color>,
                                                             std::optional<kit::Image> authPageGoBackImage) {
  // Only the background, the title and the last image reach the implementation.
  auth_->setHeaderThemeWithBackgroundColor(background, title, std::move(authPageGoBackImage));
}

void OrbitraAuthorization::cleanAuthorizeCallBacks() {
  onCancelCallback_ = nullptr;
  onFailureCallback_ = nullptr;
  onResultCallback_ = nullptr;
}

void OrbitraAuthorization::cleanUserInfoCallBacks() {
  onUserInfoSuccessCallback_ = nullptr;
  onUserInfoFailureCallback_ = nullptr;
}

// Each outcome empties its slots before the listener runs, so a listener may start the next call.
void OrbitraAuthorization::onCompleteWithResponse(const std::optional<OrbitraAuthorizeResponse>& response) {
  // Copies are taken before the slots are cleared so the listeners can still be called afterwards.
  auto result = onResultCallback_;
  auto failure = onFailureCallback_;
  cleanAuthorizeCallBacks();
  // With no result listener, even a missing response reports nothing.
  if (!result) return;
  if (!response) {
    if (failure) failure(-1, kUnknownError);
    return;
  }
  auto user = std::make_shared<OrbitraUser>();
  user->accessToken = response->accessToken.value_or("");
  // The token store keeps the expiry as a date; the result may give it as seconds from now.
  if (response->platform && !response->platform->empty()) {
    auto stored = social::VRSocialUserVector::defaultUserVector()->getUserInfoWithPlatformType(*response->platform);
    // The stored expiry is used only when the store holds the same token. For example, response
    // token "abc" and stored token "abc" take the stored expires_in; any mismatch leaves the
    // user's default expiry.
    if (stored && stored->access_token == response->accessToken) user->experidDate = stored->expires_in;
  }
  user->platform = response->platform.value_or("");
  // Missing identifiers and names become empty strings.
  user->setMediaUid(response->mediaUid.value_or(""));
  user->setAccountId(response->socialUid.value_or(""));
  user->setAccountName(response->userName.value_or(""));
  result(user);
}

void OrbitraAuthorization::onCancel() {
  auto cancel = onCancelCallback_;
  cleanAuthorizeCallBacks();
  if (cancel) cancel();
}

void OrbitraAuthorization::onErrorCode(std::int32_t code, const std::string& message) {
  auto failure = onFailureCallback_;
  cleanAuthorizeCallBacks();
  if (failure) failure(code, message);
}

void OrbitraAuthorization::onGetUserInfoSuccessWithResponse(
    const std::optional<OrbitraAuthorizeUserInfoResponse>& response) {
  auto result = onUserInfoSuccessCallback_;
  auto failure = onUserInfoFailureCallback_;
  cleanUserInfoCallBacks();
  // The same rule as the login path holds: no success listener means no report at all, not even a
  // failure.
  if (!result) return;
  if (!response) {
    if (failure) failure(-1, kGetUserInfoFailed);
    return;
  }
  auto detail = std::make_shared<OrbitraUserDetail>();
  detail->setAccountId(response->social_uid);
  detail->setAccountName(response->userName);
  detail->birthday = response->birthday;
  detail->city = response->city;
  detail->province = response->province;
  detail->sex = response->sex;
  detail->headUrl = response->headUrl;
  detail->setMediaUid(response->media_uid);
  result(detail);
}

void OrbitraAuthorization::onGetUserInfoFailWithErrorCode(std::int32_t code, const std::string& message) {
  // The failure listener is copied before the slots are cleared, so a listener that starts a new
  // request keeps the new listeners.
  auto failure = onUserInfoFailureCallback_;
  cleanUserInfoCallBacks();
  if (failure) failure(code, message);
}

}  // namespace orbitra
