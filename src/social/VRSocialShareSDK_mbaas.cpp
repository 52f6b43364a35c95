/*
 * Implements the share and login facades as static operations over shared singletons: the
 * configuration, the stored user infos, the API request, the SSO manager and the per-platform
 * share components. The register calls fill the configuration with the API key, platform lists,
 * display names, outside app ids and SSO flags. Most later operations first check that the
 * configuration reports the SDK available and that the platform is in the configured auth or share
 * list. Errors are built in one helper and go to the result callback or, without one, to an error
 * alert. Incoming URLs are routed by the configuration's handleApp value.
 */
#include "social/VRSocialShareSDK_mbaas.h"

#include <algorithm>

#include "social/VRSocialAPIRequest.h"
#include "social/VRSocialAuthViewController.h"
#include "social/VRSocialBaseViewController.h"
#include "social/VRSocialConfig.h"
#include "social/VRSocialError.h"
#include "social/VRSocialSSOManager.h"
#include "social/VRSocialShareManager.h"
#include "social/VRSocialShareMenuViewController.h"
#include "social/VRSocialShareQQ.h"
#include "social/VRSocialShareWX.h"
#include "social/VRSocialTheme.h"
#include "social/VRSocialUserInfo.h"
#include "social/VRSocialUtility.h"

namespace social {

namespace {

using Platform = std::optional<std::string>;

// Single exit for argument and state errors: the callback gets failure status, the given platform
// and a null response; an empty callback turns the same error into an alert instead.
void fail(const VRSocialResultBlock& result, Platform platform, int code, const std::string& message) {
  auto error = VRSocialError::errorWithErrorCode(code, message);
  if (result) result(kStatusFailure, std::move(platform), nullptr, error);
  else VRSocialUtility::showErrorAlertWithError(error.toError());
}

// Used where an operation has no result callback, so the only way to report is the alert.
void alert(int code, const std::string& message) {
  VRSocialUtility::showErrorAlertWithError(VRSocialError::errorWithErrorCode(code, message).toError());
}

bool contains(const std::vector<std::string>& list, const std::string& value) {
  return std::find(list.begin(), list.end(), value) != list.end();
}

// Takes the list by value and removes every copy of the value, so the configured list itself is
// left unchanged.
std::vector<std::string> without(std::vector<std::string> list, const std::string& value) {
  list.erase(std::remove(list.begin(), list.end(), value), list.end());
  return list;
}

std::string joined(const std::vector<std::string>& list, const char* separator) {
  std::string out;
  // The separator is added only when the output is already non-empty, so {"a","b"} gives "a,b",
  // while a leading empty item, as in {"", "b"}, gives just "b".
  for (const auto& item : list) out += (out.empty() ? "" : separator) + item;
  return out;
}

// Checks 1 and 2: the SDK is registered and the platform is in `list`.
bool checkAvailableAndPlatform(const Platform& platform, const std::vector<std::string>& list,
                               const VRSocialResultBlock& result, const char* unsupported) {
  // A not-initialised failure still echoes the caller's platform, but the unsupported-platform
  // failure below reports no platform.
  if (!VRSocialConfig::currentConfig()->isSDKAvailable()) {
    fail(result, platform, errorcode::kNotInitialised, "组件还没有进行初始化");
    return false;
  }
  // Null, empty and unlisted platforms all fail the same way, with the caller-chosen message;
  // callers passing an empty callback get an alert here.
  if (!platform || platform->empty() || !contains(list, *platform)) {
    fail(result, std::nullopt, errorcode::kBadArgument, unsupported);
    return false;
  }
  return true;
}

constexpr const char* kShareUnsupported = "组件不支持此shareType";
constexpr const char* kLoginUnsupported = "组件不支持此platform";

std::vector<std::string> authList() {
  return VRSocialConfig::currentConfig()->platformList(VRSocialConfig::kAuthPlatform);
}
std::vector<std::string> shareList() {
  return VRSocialConfig::currentConfig()->platformList(VRSocialConfig::kSharePlatform);
}

// Written into the shared configuration, overwriting whatever an earlier call stored.
void storeScreenSettings(int orientations, bool statusBarHidden) {
  auto config = VRSocialConfig::currentConfig();
  config->supportedInterfaceOrientations = orientations;
  config->isStatusBarHidden = statusBarHidden;
}

// Builds an auth controller with no scope and shows it animated; the controller takes over the
// result callback.
void showAuthPage(const std::string& platform, VRSocialResultBlock result) {
  makeAuthController(platform, std::nullopt, std::move(result))->show(true);
}

// True only when stored user info exists for the platform and that info reports its token valid; a
// platform never authorized gives false.
bool tokenValid(const std::string& platform) {
  auto info = VRSocialUserVector::defaultUserVector()->getUserInfoWithPlatformType(platform);
  return info && info->isTokenInfoValid();
}

// Only the last image object's source image is sent; no images gives nullopt.
std::optional<ImageSource> lastSourceImage(const VRSocialShareContent& content) {
  if (content.imageObjects.empty()) return std::nullopt;
  return content.imageObjects.back().sourceImage;
}

// Fires the activation statistics request and ignores its status, response and error.
void activate() {
  VRSocialAPIRequest::shareAPIRequest()->statisticsActivateWithresult(
      [](int, std::optional<std::string>, kit::Value, std::optional<VRSocialError>) {});
}

}  // namespace

// Function-local statics, built once on first use and shared by both facades.
const std::vector<std::string>& VRSocialShareSDK_mbaas::fullAuthList() {
  static const std::vector<std::string> list = {"sinaweibo", "qqweibo", "qqdenglu", "renren", "kaixin", "varno"};
  return list;
}

const std::vector<std::string>& VRSocialShareSDK_mbaas::fullShareList() {
  static const std::vector<std::string> list = {"sinaweibo",       "qqweibo",  "qqdenglu", "renren",
                                                "kaixin",          "weixin_session", "weixin_timeline",
                                                "qqfriend",        "sms",      "email",    "copy"};
  return list;
}

const std::vector<std::pair<std::string, std::string>>& VRSocialShareSDK_mbaas::platformNames() {
  static const std::vector<std::pair<std::string, std::string>> names = {
      {"sinaweibo", "新浪微博"}, {"qqweibo", "腾讯微博"}, {"qqdenglu", "QQ空间"},
      {"renren", "人人网"},      {"kaixin", "开心网"},    {"weixin_session", "微信好友"},
      {"weixin_timeline", "朋友圈"}, {"qqfriend", "QQ好友"}, {"sms", "短信"},
      {"email", "邮件"},         {"copy", "复制链接"},    {"multi", "一键分享"}};
  return names;
}

// Resets both platform lists to the full lists and replaces the display names, so any earlier
// setSupportPlatforms choice is lost; call setSupportPlatforms after this.
void VRSocialShareSDK_mbaas::registerApiKey(const std::optional<std::string>& apiKey) {
  if (!apiKey || apiKey->empty()) {
    alert(errorcode::kBadArgument, "无效的apiKey");
    return;
  }
  auto config = VRSocialConfig::currentConfig();
  config->apiKey = *apiKey;
  config->supportPlatforms[VRSocialConfig::kAuthPlatform] = fullAuthList();
  config->supportPlatforms[VRSocialConfig::kSharePlatform] = fullShareList();
  // The name map also holds "multi", which is not in either platform list; it labels the one-key
  // entry the share menu prepends.
  config->supportPlatformNames = std::map<std::string, std::string>(platformNames().begin(), platformNames().end());
  config->imageBundleName = "OrbitraSource.bundle";
  VRSocialShareTheme::buildDefaultTheme();
  config->initStatisticsConfigWithComponentName("share_o", "2.3.1");
  activate();
}

// nullopt restores the full lists; otherwise each name is sorted into the auth and share lists it
// belongs to, keeping the caller's order and dropping unknown names. Example:
// {"sinaweibo","sms","foo"} gives auth {sinaweibo} and share {sinaweibo, sms}.
void VRSocialShareSDK_mbaas::setSupportPlatforms(const std::optional<std::vector<std::string>>& platforms) {
  auto config = VRSocialConfig::currentConfig();
  if (!platforms) {
    config->supportPlatforms[VRSocialConfig::kAuthPlatform] = fullAuthList();
    config->supportPlatforms[VRSocialConfig::kSharePlatform] = fullShareList();
    return;
  }
  std::vector<std::string> auth;
  std::vector<std::string> share;
  for (const auto& platform : *platforms) {
    if (contains(fullAuthList(), platform)) auth.push_back(platform);
    if (contains(fullShareList(), platform)) share.push_back(platform);
  }
  config->supportPlatforms[VRSocialConfig::kAuthPlatform] = auth;
  config->supportPlatforms[VRSocialConfig::kSharePlatform] = share;
}

// Stores the id under "weixin", not under either weixin platform id, and also registers it with
// the WX share singleton.
void VRSocialShareSDK_mbaas::registerWXApp(const std::optional<std::string>& appId) {
  if (!appId || appId->empty()) return alert(errorcode::kBadArgument, "无效的appId");
  VRSocialConfig::currentConfig()->thirdPlatformsAppID["weixin"] = *appId;
  VRSocialShareWX::shareWX()->registerApp(*appId);
}

void VRSocialShareSDK_mbaas::registerSinaWeiboApp(const std::optional<std::string>& appKey) {
  if (!appKey || appKey->empty()) return alert(errorcode::kBadArgument, "无效的appId");
  auto config = VRSocialConfig::currentConfig();
  config->thirdPlatformsAppID["sinaweibo"] = *appKey;
  // OR-ing keeps any SSO flags already set for other platforms.
  config->thirdPlatformsSSOFlag |= VRSocialConfig::kSSOWeibo;
}

void VRSocialShareSDK_mbaas::registerQQApp(const std::optional<std::string>& appId, bool enableSSO) {
  if (!appId || appId->empty()) return alert(errorcode::kBadArgument, "无效的appId");
  auto config = VRSocialConfig::currentConfig();
  // One QQ app id serves both the Qzone login platform and QQ friend sharing.
  config->thirdPlatformsAppID["qqdenglu"] = *appId;
  config->thirdPlatformsAppID["qqfriend"] = *appId;
  // Passing false leaves an SSO flag set by an earlier call in place; it does not clear it.
  if (enableSSO) config->thirdPlatformsSSOFlag |= VRSocialConfig::kSSOQQ;
}

bool VRSocialShareSDK_mbaas::isAccessTokenValidWithShareType(const std::optional<std::string>& platform) {
  // An empty callback makes any check failure show an alert, then false is returned.
  if (!checkAvailableAndPlatform(platform, authList(), {}, kShareUnsupported)) return false;
  return tokenValid(*platform);
}

void VRSocialShareSDK_mbaas::clearAuthorizeWithShareType(const std::optional<std::string>& platform) {
  if (!checkAvailableAndPlatform(platform, authList(), {}, kShareUnsupported)) return;
  VRSocialUserVector::defaultUserVector()->clearUserInfoWithPlatformType(*platform);
}

void VRSocialShareSDK_mbaas::clearAllAuthorize() {
  if (!VRSocialConfig::currentConfig()->isSDKAvailable())
    return alert(errorcode::kNotInitialised, "组件还没有进行初始化");
  // Clears stored user info for each platform in the configured auth list, not the full list.
  for (const auto& platform : authList()) VRSocialUserVector::defaultUserVector()->clearUserInfoWithPlatformType(platform);
}

void VRSocialShareSDK_mbaas::authorizeWithShareType(const std::optional<std::string>& platform, int orientations,
                                                    bool statusBarHidden, VRSocialResultBlock result) {
  // Unlike the login facade, this path does not return an already valid token; it always starts a
  // new authorization.
  if (!checkAvailableAndPlatform(platform, authList(), result, kShareUnsupported)) return;
  if (!VRSocialUtility::isExistenceNetwork())
    return fail(result, platform, errorcode::kNoNetwork, "当前网络不可用");
  // Screen settings are stored before either path, so both the SSO flow and the auth page see
  // them.
  storeScreenSettings(orientations, statusBarHidden);
  auto sso = VRSocialSSOManager::shareSSOManager();
  if (sso->canSSOWithPlatformType(*platform)) {
    sso->doSSOWithPlatformType(*platform, std::nullopt, std::move(result));
    return;
  }
  showAuthPage(*platform, std::move(result));
}

void VRSocialShareSDK_mbaas::shareWithShareType(const std::optional<std::string>& platform,
                                                std::shared_ptr<VRSocialShareContent> content, int orientations,
                                                bool statusBarHidden, VRSocialResultBlock result) {
  if (!checkAvailableAndPlatform(platform, shareList(), result, kShareUnsupported)) return;
  if (!content) return fail(result, platform, errorcode::kBadArgument, "无效的content");
  storeScreenSettings(orientations, statusBarHidden);
  // Shares through the component registered for the platform; the component owns the content and
  // callback from here.
  if (auto component = VRSocialShareManager::getShareInstanceWithPlatformType(*platform))
    component->shareWithPlatform(*platform, std::move(content), std::move(result));
}

void VRSocialShareSDK_mbaas::shareToCommunitiesWithShareTypes(const std::optional<std::vector<kit::Value>>& platforms,
                                                              std::shared_ptr<VRSocialShareContent> content,
                                                              VRSocialResultBlock result) {
  // Collected before the checks so even the not-initialised failure can report the requested names
  // joined by commas; non-string entries are skipped here and rejected below.
  std::vector<std::string> types;
  if (platforms)
    for (const auto& value : *platforms)
      if (value.is_string()) types.push_back(value.get<std::string>());
  if (!VRSocialConfig::currentConfig()->isSDKAvailable())
    return fail(result, joined(types, ","), errorcode::kNotInitialised, "组件还没有进行初始化");
  if (!platforms || platforms->empty()) return fail(result, std::nullopt, errorcode::kBadArgument, "无效的shareTypes");
  // Multi-platform sharing accepts only auth platforms other than Qzone login, so share-only ids
  // such as weixin_session or sms are rejected too.
  const auto allowed = without(authList(), platformtype::kQQDenglu);
  for (const auto& value : *platforms) {
    if (!value.is_string())
      return fail(result, std::nullopt, errorcode::kBadArgument, "shareTypes数组中的元素是无效的");
    const auto text = value.get<std::string>();
    if (text.empty() || !contains(allowed, text))
      return fail(result, std::nullopt, errorcode::kBadArgument, "组件不支持shareTypes中的平台标识");
  }
  if (!content) return fail(result, std::nullopt, errorcode::kBadArgument, "无效的content");
  const std::string all = joined(types, ",");
  VRSocialAPIRequest::shareAPIRequest()->multiplePlatformShareWithPlatformTypes(
      types, content->title, content->url, content->description, lastSourceImage(*content), content->location,
      [types, all, result](int status, std::optional<std::string>, kit::Value response,
                           std::optional<VRSocialError> error) {
        // A failed request passes the server's status, response and error through, with the joined
        // names as the platform.
        if (status != kStatusSuccess) {
          if (result) result(status, all, std::move(response), std::move(error));
          return;
        }
        std::vector<std::string> succeeded;
        // The server's "success" field is a comma-separated string; anything else leaves the
        // success list empty, so every requested type counts as failed.
        if (response.is_object() && response.contains("success") && response["success"].is_string()) {
          const std::string text = response["success"].get<std::string>();
          size_t start = 0;
          // Splits on commas and skips empty pieces. Example "a,,b": start 0 gives "a", start 2 is
          // skipped, start 3 gives "b", then start 5 ends the loop; an empty string yields
          // nothing.
          while (start <= text.size()) {
            size_t end = text.find(',', start);
            if (end == std::string::npos) end = text.size();
            if (end > start) succeeded.push_back(text.substr(start, end - start));
            start = end + 1;
          }
        }
        std::vector<std::string> failed;
        for (const auto& type : types) {
          if (contains(succeeded, type)) continue;
          failed.push_back(type);
          // Each type the server did not confirm has its stored user info cleared, so its next use
          // needs a fresh authorization. Example: types {sinaweibo, renren}, success "sinaweibo"
          // clears renren only.
          VRSocialUserVector::defaultUserVector()->clearUserInfoWithPlatformType(type);
        }
        // Success is reported even when some or all types failed; the caller must read the
        // "success" and "fail" arrays.
        if (result) result(kStatusSuccess, all, kit::Value{{"success", succeeded}, {"fail", failed}}, std::move(error));
      });
}

void VRSocialShareSDK_mbaas::getUserInfoWithShareType(const std::optional<std::string>& platform,
                                                      VRSocialResultBlock result) {
  if (!checkAvailableAndPlatform(platform, authList(), result, kShareUnsupported)) return;
  const std::string type = *platform;
  VRSocialAPIRequest::shareAPIRequest()->getUserInfoWithPlatformType(
      type, [type, result](int status, std::optional<std::string>, kit::Value response, std::optional<VRSocialError> error) {
        if (!result) return;
        if (status != kStatusSuccess) {
          result(kStatusFailure, type, nullptr, std::move(error));
          return;
        }
        // The raw response is nested under "userInfo"; the stored token and expiry are added under
        // "access_token" and "expire_in" when present.
        kit::Value out{{"userInfo", response}};
        if (auto info = VRSocialUserVector::defaultUserVector()->getUserInfoWithPlatformType(type)) {
          if (info->access_token) out["access_token"] = *info->access_token;
          if (info->expires_in) out["expire_in"] = *info->expires_in;
        }
        result(kStatusSuccess, type, out, std::nullopt);
      });
}

void VRSocialShareSDK_mbaas::showShareMenuWithShareContent(std::shared_ptr<VRSocialShareContent> content,
                                                           const std::optional<std::vector<std::string>>& displayPlatforms,
                                                           int orientations, bool statusBarHidden,
                                                           std::shared_ptr<kit::View> targetViewForPad,
                                                           VRSocialResultBlock result) {
  if (!VRSocialConfig::currentConfig()->isSDKAvailable())
    return fail(result, std::nullopt, errorcode::kNotInitialised, "组件还没有进行初始化");
  if (!content) return fail(result, std::nullopt, errorcode::kBadArgument, "无效的content");
  if (!displayPlatforms) return fail(result, std::nullopt, errorcode::kBadArgument, "无效的platforms");
  // Keeps the caller's order and any duplicates, dropping names outside the configured share list.
  std::vector<std::string> shown;
  const auto share = shareList();
  for (const auto& platform : *displayPlatforms)
    if (contains(share, platform)) shown.push_back(platform);
  if (shown.empty()) return fail(result, std::nullopt, errorcode::kBadArgument, "无效的platforms");
  storeScreenSettings(orientations, statusBarHidden);

  // Every menu except the phone list gets the one-key "multi" entry first.
  std::vector<std::string> withMulti = {platformtype::kMulti};
  withMulti.insert(withMulti.end(), shown.begin(), shown.end());
  // On a pad, a target view selects the directly anchored menu shown without animation; otherwise
  // a layered menu is shown animated.
  if (VRSocialBaseViewController::isPad()) {
    if (targetViewForPad) {
      std::make_shared<VRSocialShareMatrixMenuViewController_iPad_Direct>(content, withMulti, targetViewForPad,
                                                                          std::move(result))
          ->show(false);
    } else {
      std::make_shared<VRSocialShareMatrixMenuViewController_iPad_Layer>(content, withMulti, std::move(result))
          ->show(true);
    }
    return;
  }
  // On a phone, fewer than five platforms use the list menu without "multi"; five or more use the
  // matrix, so five platforms give a matrix of six entries.
  if (shown.size() < 5) {
    std::make_shared<VRSocialShareListMenuViewController>(content, shown, std::move(result))->show(true);
  } else {
    std::make_shared<VRSocialShareMatrixMenuViewController>(content, withMulti, std::move(result))->show(true);
  }
}

void VRSocialShareSDK_mbaas::showEditViewWithShareType(const std::optional<std::string>& platform,
                                                       std::shared_ptr<VRSocialShareContent> content, int orientations,
                                                       bool statusBarHidden, VRSocialResultBlock result) {
  // Editing is offered for auth platforms other than Qzone login, the same set multi-sharing
  // allows.
  if (!checkAvailableAndPlatform(platform, without(authList(), platformtype::kQQDenglu), result, kShareUnsupported))
    return;
  if (!content) return fail(result, platform, errorcode::kBadArgument, "无效的content");
  storeScreenSettings(orientations, statusBarHidden);
  auto component = VRSocialShareManager::getShareInstanceWithPlatformType(*platform);
  // Components without edit-view support, or a missing component, end the call without invoking
  // the callback.
  if (component && component->respondsToShareForEditView())
    component->shareForEditViewWithPlatform(*platform, std::move(content), std::move(result));
}

void VRSocialShareSDK_mbaas::closeShareViewController() { VRSocialBaseViewController::closeAll(); }

bool VRSocialShareSDK_mbaas::handleOpenURL(const std::string& url) {
  // handleApp picks the single handler that gets the URL: WX share, QQ share, or by default the
  // SSO manager.
  switch (VRSocialConfig::currentConfig()->handleApp) {
    case VRSocialConfig::kHandleWXShare: return VRSocialShareWX::shareWX()->handleOpenURL(url);
    case VRSocialConfig::kHandleQQShare: return VRSocialShareQQ::shareQQ()->handleOpenURL(url);
    default: return VRSocialSSOManager::shareSSOManager()->handleOpenURL(url);
  }
}

void VRSocialShareSDK_mbaas::destroy() {
  VRSocialShareWX::destroyWX();
  VRSocialAPIRequest::destroyAPIRequest();
  VRSocialUserVector::destroyUserVector();
  VRSocialSSOManager::destroyManager();
  VRSocialConfig::destroyConfig();
  VRSocialShareQQ::destroyQQ();
}

// --- Login facade -------------------------------------------------------------------------------------

void VRSocialLoginSDK_mbaas::registerApiKey(const std::optional<std::string>& apiKey) {
  // Sets only the auth list; the share list and display names stay as they were, so share-facade
  // operations keep seeing whatever an earlier share registration stored.
  if (!apiKey || apiKey->empty()) return alert(errorcode::kBadArgument, "无效的 apiKey");
  auto config = VRSocialConfig::currentConfig();
  config->apiKey = *apiKey;
  config->supportPlatforms[VRSocialConfig::kAuthPlatform] = VRSocialShareSDK_mbaas::fullAuthList();
  config->imageBundleName = "OrbitraSource.bundle";
  VRSocialLoginTheme::buildDefaultTheme();
  config->initStatisticsConfigWithComponentName("login_o", "2.3.1");
  activate();
}

void VRSocialLoginSDK_mbaas::registerSinaWeiboApp(const std::optional<std::string>& appKey) {
  VRSocialShareSDK_mbaas::registerSinaWeiboApp(appKey);
}

void VRSocialLoginSDK_mbaas::registerQQApp(const std::optional<std::string>& appId) {
  if (!appId || appId->empty()) return alert(errorcode::kBadArgument, "无效的appId");
  auto config = VRSocialConfig::currentConfig();
  config->thirdPlatformsAppID["qqdenglu"] = *appId;
  // Unlike the share facade, login registration always turns QQ SSO on and sets only the Qzone
  // login id.
  config->thirdPlatformsSSOFlag |= VRSocialConfig::kSSOQQ;
}

bool VRSocialLoginSDK_mbaas::isAccessTokenValidWithPlatformType(const std::optional<std::string>& platform) {
  if (!checkAvailableAndPlatform(platform, authList(), {}, kLoginUnsupported)) return false;
  return tokenValid(*platform);
}

void VRSocialLoginSDK_mbaas::clearAuthorizeInfoWithPlatformType(const std::optional<std::string>& platform) {
  if (!checkAvailableAndPlatform(platform, authList(), {}, kLoginUnsupported)) return;
  VRSocialUserVector::defaultUserVector()->clearUserInfoWithPlatformType(*platform);
}

void VRSocialLoginSDK_mbaas::clearAllAuthorizeInfo() { VRSocialShareSDK_mbaas::clearAllAuthorize(); }

void VRSocialLoginSDK_mbaas::authorizeWithPlatformType(const std::optional<std::string>& platform,
                                                       const std::optional<std::vector<std::string>>& scope,
                                                       int orientations, bool statusBarHidden,
                                                       VRSocialResultBlock result) {
  if (!checkAvailableAndPlatform(platform, authList(), result, kLoginUnsupported)) return;
  // The network check comes before the token check, so a valid stored token is still refused while
  // offline.
  if (!VRSocialUtility::isExistenceNetwork()) return fail(result, platform, errorcode::kNoNetwork, "目前网络不可用");
  if (tokenValid(*platform)) {
    auto info = VRSocialUserVector::defaultUserVector()->getUserInfoWithPlatformType(*platform);
    // tokenValid has already proved the info exists, so this dereference returns the stored token
    // parameters without a new authorization.
    if (result) result(kStatusSuccess, platform, info->prepareDictionaryParams(), std::nullopt);
    return;
  }
  auto sso = VRSocialSSOManager::shareSSOManager();
  if (sso->canSSOWithPlatformType(*platform)) {
    sso->doSSOWithPlatformType(*platform, scope, std::move(result));
    return;
  }
  // Screen settings are stored only for the auth page; the SSO path returns before this.
  storeScreenSettings(orientations, statusBarHidden);
  showAuthPage(*platform, std::move(result));
}

void VRSocialLoginSDK_mbaas::getUserInfoWithPlatformType(const std::optional<std::string>& platform,
                                                         VRSocialResultBlock result) {
  if (!checkAvailableAndPlatform(platform, authList(), result, kLoginUnsupported)) return;
  // A missing or expired token fails before any network check, so this call never starts an
  // authorization.
  if (!tokenValid(*platform))
    return fail(result, platform, errorcode::kTokenInvalid, "此platform的 access token 是无效的");
  if (!VRSocialUtility::isExistenceNetwork()) return fail(result, platform, errorcode::kNoNetwork, "目前网络不可用");
  // The callback is passed straight through, so the caller gets the request's own response, not
  // the wrapped form the share facade builds.
  VRSocialAPIRequest::shareAPIRequest()->getUserInfoWithPlatformType(*platform, std::move(result));
}

bool VRSocialLoginSDK_mbaas::handleOpenURL(const std::string& url) {
  return VRSocialSSOManager::shareSSOManager()->handleOpenURL(url);
}

// Tears down only the singletons the login facade uses; the WX and QQ share singletons are left
// alone.
void VRSocialLoginSDK_mbaas::destroy() {
  VRSocialUserVector::destroyUserVector();
  VRSocialConfig::destroyConfig();
  VRSocialSSOManager::destroyManager();
  VRSocialAPIRequest::destroyAPIRequest();
}

}  // namespace social
