/*
 * Drives single sign-on for Weibo and QQ. doSSOWithPlatformType checks canSSOWithPlatformType,
 * keeps the caller's callback in pending_, bumps generation_ and sends the authorize request. It
 * also records in the config's handleApp which SDK handleOpenURL should hand the returning URL to.
 * The SDK's answer reaches didReceiveWeiboResponse or receiveQQAnswer, which ends in exchange,
 * reportCancel or reportFailure. Each of these takes pending_ before calling it, so a request is
 * answered at most once. exchange checks the generation so that an answer meant for a request that
 * has since been replaced is dropped.
 */
#include "social/VRSocialSSOManager.h"

#include <cstdlib>
#include <mutex>

#include "kit/foundation/Json.h"
#include "kit/foundation/Text.h"
#include "kit/ui/Application.h"
#include "social/VRSocialAPIRequest.h"
#include "social/VRSocialConfig.h"
#include "social/VRSocialError.h"
#include "social/VRSocialOutsideSDKs.h"
#include "social/VRSocialSettings.h"
#include "social/VRSocialUserInfo.h"
#include "social/VRSocialUtility.h"

namespace social {

namespace {

// Guards only the creation and release of the shared instance, not the manager's own calls.
std::mutex& managerMutex() {
  static std::mutex mutex;
  return mutex;
}
std::shared_ptr<VRSocialSSOManager>& managerInstance() {
  static std::shared_ptr<VRSocialSSOManager> instance;
  return instance;
}

// Gives string fields as they are and integer fields as their decimal text, so 12345 becomes
// "12345". Floats, booleans, nulls, missing keys and non-dictionary fields give none.
std::optional<std::string> textField(const kit::Value& fields, const char* key) {
  if (!fields.is_object()) return std::nullopt;
  auto it = fields.find(key);
  if (it == fields.end()) return std::nullopt;
  if (it->is_string()) return it->get<std::string>();
  if (it->is_number_integer() || it->is_number_unsigned()) return it->dump();
  return std::nullopt;
}

// A missing key or non-dictionary fields give the fallback; other values are read by
// kit::resultCodeOr with the same fallback.
int intField(const kit::Value& fields, const char* key, int fallback) {
  if (!fields.is_object()) return fallback;
  auto it = fields.find(key);
  if (it == fields.end()) return fallback;
  return kit::resultCodeOr(*it, fallback);
}

}  // namespace

// Created lazily on first use; later calls return the same instance until destroyManager.
std::shared_ptr<VRSocialSSOManager> VRSocialSSOManager::shareSSOManager() {
  std::lock_guard lock(managerMutex());
  auto& instance = managerInstance();
  if (!instance) instance = std::make_shared<VRSocialSSOManager>();
  return instance;
}

void VRSocialSSOManager::destroyManager() {
  // Declared before the lock, so the old instance outlives the lock_guard and is destroyed only
  // after the mutex is released.
  std::shared_ptr<VRSocialSSOManager> old;
  std::lock_guard lock(managerMutex());
  old = std::move(managerInstance());
}

const std::vector<std::string>& VRSocialSSOManager::defaultQQPermissions() {
  static const std::vector<std::string> permissions = {
      "get_user_info", "add_share",     "check_page_fans", "add_t",          "del_t",
      "add_pic_t",     "get_repost_list", "get_info",      "get_other_info", "get_fanslist",
      "get_idollist",  "add_idol",      "del_idol",        "get_simple_userinfo",
      "match_nick_tips_weibo", "get_intimate_friends_weibo"};
  return permissions;
}

bool VRSocialSSOManager::isInstalledQQClient() const {
  auto& app = kit::Application::shared();
  // QQ counts as installed when either of two URL schemes can be opened.
  return app.canOpenURL("mqqOpensdkSSoLogin://") || app.canOpenURL("mqzoneopensdkapi://");
}

// The SDK is cached only once it has been found and registered, so a missing app id or SDK is
// looked up again on the next call.
std::shared_ptr<kit::OutsideSDK> VRSocialSSOManager::getQQSSOObj() {
  if (!qqObject_) {
    const std::string appId = VRSocialConfig::currentConfig()->appIdFor(platformtype::kQQDenglu);
    if (appId.empty()) return nullptr;
    auto sdk = kit::OutsideSDKs::lookup(outside::kQQSDK);
    if (!sdk) return nullptr;
    sdk->registerApp(appId);
    qqObject_ = std::move(sdk);
  }
  return qqObject_;
}

bool VRSocialSSOManager::canSSOWithPlatformType(const std::string& platform) {
  auto config = VRSocialConfig::currentConfig();
  if (platform == platformtype::kSinaWeibo) {
    auto sdk = kit::OutsideSDKs::lookup(outside::kWeiboSDK);
    if (!sdk || !sdk->isAppInstalled()) return false;
    // strtof gives 0 for text that is not a number, so an unreadable version counts as too old;
    // "2.0" fails the test and "2.1" passes.
    const float version = std::strtof(sdk->appSupportedSDKVersion().c_str(), nullptr);
    // Written as a negated comparison so that a NaN version is also rejected.
    if (!(version >= 2.1f)) return false;
    if (config->appIdFor(platformtype::kSinaWeibo).empty()) return false;
    // Besides app and app id, the config's SSO flag must have the Weibo bit set.
    return (config->thirdPlatformsSSOFlag & VRSocialConfig::kSSOWeibo) != 0;
  }
  if (platform == platformtype::kQQDenglu) {
    // getQQSSOObj registers the QQ SDK as a side effect of this check.
    return isInstalledQQClient() && getQQSSOObj() && (config->thirdPlatformsSSOFlag & VRSocialConfig::kSSOQQ) != 0;
  }
  return false;
}

void VRSocialSSOManager::doSSOWithPlatformType(const std::string& platform,
                                               const std::optional<std::vector<std::string>>& scope,
                                               VRSocialResultBlock result) {
  auto config = VRSocialConfig::currentConfig();
  // A caller that asks when sign-on is impossible hears so, rather than waiting for an answer
  // that no outside app will ever send.
  if (!canSSOWithPlatformType(platform)) {
    const auto error = VRSocialError::errorWithErrorCode(errorcode::kSSOFailed, kFailureMessage);
    if (result) {
      result(kStatusFailure, platform, nullptr, error);
    } else {
      VRSocialUtility::showErrorAlertWithError(error.toError());
    }
    return;
  }
  if (platform == platformtype::kSinaWeibo) {
    auto sdk = kit::OutsideSDKs::lookup(outside::kWeiboSDK);
    // Returns without calling back when the SDK vanished after the check.
    if (!sdk) return;
    sdk->registerApp(config->appIdFor(platformtype::kSinaWeibo));
    kit::OutsideMessage request{outside::kWeiboAuthorize};
    request.fields["redirectURI"] = VRSocialSettings::openAPIBase() + "/social/oauth/2.0/receiver";
    if (scope) {
      std::string joined;
      // Scope entries are joined with commas, so {"a","b"} becomes "a,b".
      for (const auto& entry : *scope) joined += (joined.empty() ? "" : ",") + entry;
      request.fields["scope"] = joined;
    }
    // handleOpenURL reads this later to pick the SDK that gets the returning URL.
    config->handleApp = VRSocialConfig::kHandleWeiboSSO;
    // A callback still pending from an earlier request is dropped without being called.
    pending_ = std::move(result);
    // The new generation makes any exchange still running for the earlier request report nothing.
    ++generation_;
    sdk->sendRequest(request);
  } else if (platform == platformtype::kQQDenglu) {
    auto sdk = getQQSSOObj();
    if (!sdk) return;
    config->handleApp = VRSocialConfig::kHandleQQSSO;
    pending_ = std::move(result);
    ++generation_;
    // The QQ SDK is sent a logout first, then the authorize request.
    sdk->sendRequest(kit::OutsideMessage{outside::kQQLogout});
    kit::OutsideMessage request{outside::kQQAuthorize};
    // With no scope, the fixed default permission list is requested.
    request.fields["permissions"] = scope ? *scope : defaultQQPermissions();
    request.fields["inSafari"] = false;
    sdk->sendRequest(request);
  }
}

bool VRSocialSSOManager::handleOpenURL(const std::string& url) {
  // With neither SSO kind recorded, the URL is not handled and false is returned.
  const int app = VRSocialConfig::currentConfig()->handleApp;
  std::weak_ptr<VRSocialSSOManager> weak = weak_from_this();
  if (app == VRSocialConfig::kHandleWeiboSSO) {
    auto sdk = kit::OutsideSDKs::lookup(outside::kWeiboSDK);
    if (!sdk) return false;
    // The answer is handled only if the manager still exists when the SDK calls back.
    return sdk->handleOpenURL(url, [weak](const kit::OutsideMessage& answer) {
      if (auto self = weak.lock()) self->didReceiveWeiboResponse(answer);
    });
  }
  if (app == VRSocialConfig::kHandleQQSSO) {
    auto sdk = getQQSSOObj();
    if (!sdk) return false;
    return sdk->handleOpenURL(url, [weak](const kit::OutsideMessage& answer) {
      if (auto self = weak.lock()) self->receiveQQAnswer(answer);
    });
  }
  return false;
}

void VRSocialSSOManager::receiveQQAnswer(const kit::OutsideMessage& answer) {
  // Any QQ message other than a login result is ignored.
  if (answer.kind != outside::kQQLoginResult) return;
  // A missing result becomes empty text and is reported as a plain failure, not a cancel.
  const std::string result = textField(answer.fields, "result").value_or("");
  if (result == outside::kQQLoginSucceeded) {
    qqAccessToken_ = textField(answer.fields, "access_token");
    qqOpenId_ = textField(answer.fields, "openid");
    tencentDidLogin();
  } else if (result == outside::kQQLoginNoNetwork) {
    tencentDidNotNetWork();
  } else {
    tencentDidNotLogin(result == outside::kQQLoginCancelled);
  }
}

void VRSocialSSOManager::didReceiveWeiboResponse(const kit::OutsideMessage& response) {
  if (response.kind != outside::kWeiboAuthorizeResponse) return;
  // A missing status falls back to 1, a failure: 0 means granted, -1 cancelled, and anything else
  // failed.
  const int status = intField(response.fields, "statusCode", 1);
  if (status == 0) {
    exchange(platformtype::kSinaWeibo, textField(response.fields, "accessToken"),
             textField(response.fields, "userID"));
  } else if (status == -1) {
    reportCancel(platformtype::kSinaWeibo);
  } else {
    reportFailure(platformtype::kSinaWeibo);
  }
}

void VRSocialSSOManager::tencentDidLogin() { exchange(platformtype::kQQDenglu, qqAccessToken_, qqOpenId_); }

void VRSocialSSOManager::tencentDidNotLogin(bool cancelled) {
  if (cancelled) {
    reportCancel(platformtype::kQQDenglu);
  } else {
    reportFailure(platformtype::kQQDenglu);
  }
}

void VRSocialSSOManager::tencentDidNotNetWork() { reportFailure(platformtype::kQQDenglu); }

void VRSocialSSOManager::reportCancel(const std::string& platform) {
  // The callback is taken out before it runs, so a callback that starts a new sign-on keeps its
  // own new pending callback.
  auto pending = std::move(pending_);
  pending_ = nullptr;
  if (pending) pending(kStatusCancel, platform, nullptr, std::nullopt);
}

void VRSocialSSOManager::reportFailure(const std::string& platform) {
  auto pending = std::move(pending_);
  pending_ = nullptr;
  const auto error = VRSocialError::errorWithErrorCode(errorcode::kSSOFailed, kFailureMessage);
  if (pending) {
    pending(kStatusFailure, platform, nullptr, error);
  } else {
    VRSocialUtility::showErrorAlertWithError(error.toError());
  }
}

void VRSocialSSOManager::exchange(const std::string& platform, std::optional<std::string> token,
                                  std::optional<std::string> uid) {
  std::weak_ptr<VRSocialSSOManager> weak = weak_from_this();
  // Taken before the exchange starts and compared when it answers.
  const unsigned generation = generation_;
  VRSocialAPIRequest::shareAPIRequest()->convertThirdPlatformTokenWithPlatformType(
      platform, std::move(token), std::move(uid),
      [weak, generation, platform](int status, std::optional<std::string>, kit::Value response,
                                   std::optional<VRSocialError>) {
        auto self = weak.lock();
        // A newer request took over while this exchange ran: its caller must not hear this one.
        if (!self || self->generation_ != generation) return;
        // A failed exchange or a non-dictionary answer ends as an SSO failure.
        if (status != kStatusSuccess || !response.is_object()) {
          self->reportFailure(platform);
          return;
        }
        auto info = std::make_shared<VRSocialUserInfo>();
        // The token answer is stored and recorded for the platform before the caller hears of
        // success.
        info->storeTokenInfo(response);
        VRSocialUserVector::defaultUserVector()->updateUserInfo(info, platform);
        auto pending = std::move(self->pending_);
        self->pending_ = nullptr;
        if (pending) pending(kStatusSuccess, platform, std::move(response), std::nullopt);
      });
}

}  // namespace social
