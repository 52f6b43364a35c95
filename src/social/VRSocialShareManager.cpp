/*
 * Maps a platform to a share component, built from a class-name map, and implements each
 * component's two entry points. Each has a menu entry point that closes the share menu or replaces
 * it with the next screen; copy, local media, server-side, WeChat and QQ also share directly. Copy
 * puts the link on the pasteboard. One-key and server-side shares open the compose screen or share
 * at once. Local media opens the text-message or mail host. WeChat and QQ run their checks, then
 * hand the content to their SDK wrappers. Failures go to the caller's block through fail, and some
 * direct paths show an alert when there is no block.
 */
#include "social/VRSocialShareManager.h"

#include <algorithm>
#include <map>

#include "kit/device/MailComposer.h"
#include "kit/device/MessageComposer.h"
#include "kit/device/Pasteboard.h"
#include "social/VRSocialAuthViewController.h"
#include "social/VRSocialBaseViewController.h"
#include "social/VRSocialConfig.h"
#include "social/VRSocialError.h"
#include "social/VRSocialSSOManager.h"
#include "social/VRSocialScreenSupport.h"
#include "social/VRSocialShareEditViewController.h"
#include "social/VRSocialShareLocalMediaViewController.h"
#include "social/VRSocialShareQQ.h"
#include "social/VRSocialShareWX.h"
#include "social/VRSocialUserInfo.h"
#include "social/VRSocialUtility.h"
#include "social/VRSocialAPIRequest.h"

namespace social {

namespace {

using Factory = std::function<std::shared_ptr<VRSocialShareInterface>()>;

// Components are found by their class name, as the SDK always has.
const std::map<std::string, Factory>& componentClasses() {
  // Built once on first use. A name missing from the map makes getShareInstanceWithPlatformType
  // return nullptr.
  static const std::map<std::string, Factory> classes = {
      {"VRSocialShareComponent_copy", [] { return std::make_shared<VRSocialShareComponent_copy>(); }},
      {"VRSocialShareComponent_multi", [] { return std::make_shared<VRSocialShareComponent_multi>(); }},
      {"VRSocialShareComponent_localmedia", [] { return std::make_shared<VRSocialShareComponent_localmedia>(); }},
      {"VRSocialShareComponent_thirdplatform",
       [] { return std::make_shared<VRSocialShareComponent_thirdplatform>(); }},
      {"VRSocialShareComponent_weixin", [] { return std::make_shared<VRSocialShareComponent_weixin>(); }},
      {"VRSocialShareComponent_qq", [] { return std::make_shared<VRSocialShareComponent_qq>(); }},
  };
  return classes;
}

// Reports a failure: to the result with `platform`, or, where allowed, to the standard alert.
void fail(const VRSocialResultBlock& result, std::optional<std::string> platform, int code, const char* message,
          bool alertWithoutResult) {
  // With a result block the failure always goes there, and alertWithoutResult only matters when
  // there is none. If both are absent, the failure is silent.
  auto error = VRSocialError::errorWithErrorCode(code, std::string(message));
  if (result) {
    result(kStatusFailure, std::move(platform), nullptr, error);
  } else if (alertWithoutResult) {
    VRSocialUtility::showErrorAlertWithError(error.toError());
  }
}

std::optional<ImageSource> lastSourceImage(const VRSocialShareContent& content) {
  if (content.imageObjects.empty()) return std::nullopt;
  return content.imageObjects.back().sourceImage;
}

bool tokenValid(const std::string& platform) {
  auto info = VRSocialUserVector::defaultUserVector()->getUserInfoWithPlatformType(platform);
  // A service with no stored info counts as unbound.
  return info && info->isTokenInfoValid();
}

std::shared_ptr<VRSocialBaseViewController> makeEditController(std::optional<std::string> platform,
                                                               std::shared_ptr<VRSocialShareContent> content,
                                                               VRSocialResultBlock result) {
  // The pad gets the pad subclass, whose padLayout is true.
  if (VRSocialBaseViewController::isPad())
    return std::make_shared<VRSocialShareEditViewController_iPad>(std::move(platform), std::move(content),
                                                                  std::move(result));
  return std::make_shared<VRSocialShareEditViewController>(std::move(platform), std::move(content),
                                                           std::move(result));
}

void singleShare(const std::string& platform, const VRSocialShareContent& content, VRSocialResultBlock result) {
  // The description is the text sent, with the last image and the content's location; the answer
  // goes straight to the caller.
  VRSocialAPIRequest::shareAPIRequest()->singlePlatformShareWithPlatformType(
      platform, content.title, content.url, content.description, lastSourceImage(content), content.location,
      std::move(result));
}

// Single sign-on, then the compose screen on success; a failure goes to the caller and the screen is
// dropped.
void signOnThenCompose(const std::string& platform, std::shared_ptr<VRSocialBaseViewController> compose,
                       VRSocialResultBlock result) {
  // Any status other than success, cancel included, goes to the caller; the compose screen is then
  // never shown and is released with this callback.
  VRSocialSSOManager::shareSSOManager()->doSSOWithPlatformType(
      platform, std::nullopt,
      [compose, result](int status, std::optional<std::string> p, kit::Value response,
                        std::optional<VRSocialError> error) {
        if (status != kStatusSuccess) {
          if (result) result(status, std::move(p), std::move(response), std::move(error));
          return;
        }
        compose->show(true);
      });
}

}  // namespace

std::string VRSocialShareManager::componentNameForPlatformType(const std::string& platform) {
  // Order matters. Services in the config's auth list go server-side, except kQQDenglu, which
  // always goes to qq. For kMulti and kCopy the platform string itself becomes the class-name
  // suffix. Any platform starting with "weixin" goes to weixin. An unknown platform gives "".
  const auto auth = VRSocialConfig::currentConfig()->platformList(VRSocialConfig::kAuthPlatform);
  if (platform != platformtype::kQQDenglu && std::find(auth.begin(), auth.end(), platform) != auth.end())
    return "thirdplatform";
  if (platform == platformtype::kMulti || platform == platformtype::kCopy) return platform;
  if (platform == platformtype::kQQDenglu || platform == platformtype::kQQFriend) return "qq";
  if (platform.rfind("weixin", 0) == 0) return "weixin";
  if (platform == platformtype::kEmail || platform == platformtype::kSMS) return "localmedia";
  return "";
}

std::shared_ptr<VRSocialShareInterface> VRSocialShareManager::getShareInstanceWithPlatformType(
    const std::string& platform) {
  const std::string word = componentNameForPlatformType(platform);
  // An empty name means no component.
  if (word.empty()) return nullptr;
  const auto& classes = componentClasses();
  auto it = classes.find("VRSocialShareComponent_" + word);
  return it == classes.end() ? nullptr : it->second();
}

// --- Copy -------------------------------------------------------------------------------------------

void VRSocialShareComponent_copy::shareWithPlatform(const std::string& platform,
                                                    std::shared_ptr<VRSocialShareContent> content,
                                                    VRSocialResultBlock result) {
  // Only the link is copied, and success is reported without checking the pasteboard.
  kit::Pasteboard::general().setURL(content->url);
  if (result) result(kStatusSuccess, platform, nullptr, std::nullopt);
}

void VRSocialShareComponent_copy::shareForShareMenu(std::shared_ptr<VRSocialBaseViewController> menu,
                                                    const std::string& platform,
                                                    std::shared_ptr<VRSocialShareContent> content,
                                                    VRSocialResultBlock result) {
  kit::Pasteboard::general().setURL(content->url);
  // The caller hears of success only after the menu has closed.
  menu->close(true, [result, platform] {
    if (result) result(kStatusSuccess, platform, nullptr, std::nullopt);
  });
}

// --- One-key share ------------------------------------------------------------------------------------

void VRSocialShareComponent_multi::shareForShareMenu(std::shared_ptr<VRSocialBaseViewController> menu,
                                                     const std::string&,
                                                     std::shared_ptr<VRSocialShareContent> content,
                                                     VRSocialResultBlock result) {
  // Without network the notice is shown and the caller's block is never called. Otherwise the menu
  // turns into a compose screen with no service preselected.
  if (!VRSocialUtility::isExistenceNetwork()) {
    showNoNetworkNotice();
    return;
  }
  menu->changeToViewController(makeEditController(std::nullopt, std::move(content), std::move(result)));
}

// --- Local media --------------------------------------------------------------------------------------

namespace {

// The device's check; none when it can send, else the error to report.
std::optional<std::pair<int, const char*>> localMediaUnavailable(const std::string& platform) {
  // The SMS check applies only to kSMS and the mail check only to kEmail; any other platform
  // passes.
  if (platform == platformtype::kSMS && !kit::MessageComposer::canSendText())
    return std::pair{errorcode::kSMSFailed, "当前发送信息功能不可用"};
  if (platform == platformtype::kEmail && !kit::MailComposer::canSendMail())
    return std::pair{errorcode::kMailFailed, "当前发送邮件功能不可用"};
  return std::nullopt;
}

}  // namespace

void VRSocialShareComponent_localmedia::shareWithPlatform(const std::string& platform,
                                                          std::shared_ptr<VRSocialShareContent> content,
                                                          VRSocialResultBlock result) {
  if (auto error = localMediaUnavailable(platform)) {
    // The direct path falls back to an alert when there is no result block.
    fail(result, platform, error->first, error->second, true);
    return;
  }
  std::make_shared<VRSocialShareLocalMediaViewController>(platform, std::move(content), std::move(result))
      ->show(true);
}

void VRSocialShareComponent_localmedia::shareForShareMenu(std::shared_ptr<VRSocialBaseViewController> menu,
                                                          const std::string& platform,
                                                          std::shared_ptr<VRSocialShareContent> content,
                                                          VRSocialResultBlock result) {
  if (auto error = localMediaUnavailable(platform)) {
    // The menu path never shows an alert.
    fail(result, platform, error->first, error->second, false);
    return;
  }
  menu->changeToViewController(
      std::make_shared<VRSocialShareLocalMediaViewController>(platform, std::move(content), std::move(result)));
}

// --- Server-side share --------------------------------------------------------------------------------

void VRSocialShareComponent_thirdplatform::shareWithPlatform(const std::string& platform,
                                                             std::shared_ptr<VRSocialShareContent> content,
                                                             VRSocialResultBlock result) {
  // A bound service shares at once, without a compose screen.
  if (tokenValid(platform)) {
    singleShare(platform, *content, std::move(result));
    return;
  }
  // Authorize first; a granted authorization shares for the platform it names.
  VRSocialResultBlock authorized = [content, result](int status, std::optional<std::string> p, kit::Value response,
                                                     std::optional<VRSocialError> error) {
    if (status != kStatusSuccess) {
      if (result) result(status, std::move(p), std::move(response), std::move(error));
      return;
    }
    // The share goes to the platform named in the authorization's answer, or "" when it names
    // none.
    singleShare(p.value_or(""), *content, result);
  };
  auto sso = VRSocialSSOManager::shareSSOManager();
  if (sso->canSSOWithPlatformType(platform)) {
    sso->doSSOWithPlatformType(platform, std::nullopt, std::move(authorized));
    return;
  }
  // Without SSO, the auth web page is shown on its own screen.
  makeAuthController(platform, std::nullopt, std::move(authorized))->show(true);
}

void VRSocialShareComponent_thirdplatform::shareForShareMenu(std::shared_ptr<VRSocialBaseViewController> menu,
                                                             const std::string& platform,
                                                             std::shared_ptr<VRSocialShareContent> content,
                                                             VRSocialResultBlock result) {
  // Without network the notice is shown and the caller's block is never called.
  if (!VRSocialUtility::isExistenceNetwork()) {
    showNoNetworkNotice();
    return;
  }
  auto compose = makeEditController(platform, std::move(content), result);
  // An unbound service that can use SSO closes the menu first and shows the compose screen only
  // after a successful sign-on. Otherwise the menu turns into the compose screen, whose loadView
  // covers an unbound service with the binding page.
  if (!tokenValid(platform) && VRSocialSSOManager::shareSSOManager()->canSSOWithPlatformType(platform)) {
    menu->close(true, [platform, compose, result] { signOnThenCompose(platform, compose, result); });
    return;
  }
  menu->changeToViewController(compose);
}

void VRSocialShareComponent_thirdplatform::shareForEditViewWithPlatform(
    const std::string& platform, std::shared_ptr<VRSocialShareContent> content, VRSocialResultBlock result) {
  // Here no network goes to the caller as a failure, with no alert.
  if (!VRSocialUtility::isExistenceNetwork()) {
    if (result)
      result(kStatusFailure, platform, nullptr,
             VRSocialError::errorWithErrorCode(errorcode::kNoNetwork, "当前网络不可用"));
    return;
  }
  auto compose = makeEditController(platform, std::move(content), result);
  // An unbound service that can use SSO signs on first; otherwise the compose screen shows at
  // once.
  if (!tokenValid(platform) && VRSocialSSOManager::shareSSOManager()->canSSOWithPlatformType(platform)) {
    signOnThenCompose(platform, compose, result);
    return;
  }
  compose->show(true);
}

// --- WeChat -------------------------------------------------------------------------------------------

namespace {

// The WeChat checks in order; none when all pass.
std::optional<std::pair<int, const char*>> weixinProblem(const std::string& platform, bool menu) {
  // The first failing check wins: app id, SDK class, app installed, then the API check, which
  // applies only to timeline shares from the menu.
  auto wx = VRSocialShareWX::shareWX();
  if (VRSocialConfig::currentConfig()->appIdFor("weixin").empty())
    return std::pair{errorcode::kNotInitialised, "微信平台没有进行初始化"};
  if (!wx->getWXClass()) return std::pair{errorcode::kWXFailed, "微信SDK缺失,分享功能不可用"};
  if (!wx->isWXAppInstalled()) return std::pair{errorcode::kWXNotInstalled, "设备未安装微信"};
  if (menu && platform == platformtype::kWeixinTimeline && !wx->isWXAppSupportApi())
    return std::pair{errorcode::kWXTooOld, "微信版本过低"};
  return std::nullopt;
}

}  // namespace

void VRSocialShareComponent_weixin::shareWithPlatform(const std::string& platform,
                                                      std::shared_ptr<VRSocialShareContent> content,
                                                      VRSocialResultBlock result) {
  if (auto problem = weixinProblem(platform, false)) {
    fail(result, platform, problem->first, problem->second, true);
    return;
  }
  VRSocialShareWX::shareWX()->shareToWXWithPlatformType(platform, *content, std::move(result));
}

void VRSocialShareComponent_weixin::shareForShareMenu(std::shared_ptr<VRSocialBaseViewController> menu,
                                                      const std::string& platform,
                                                      std::shared_ptr<VRSocialShareContent> content,
                                                      VRSocialResultBlock result) {
  if (auto problem = weixinProblem(platform, true)) {
    std::optional<std::string> named;
    // An uninitialised setup is reported with no platform; other problems name it. The menu path
    // never shows an alert.
    if (problem->first != errorcode::kNotInitialised) named = platform;
    fail(result, named, problem->first, problem->second, false);
    return;
  }
  // The WeChat share starts only after the menu has closed.
  menu->close(true, [platform, content, result] {
    VRSocialShareWX::shareWX()->shareToWXWithPlatformType(platform, *content, result);
  });
}

// --- QQ -----------------------------------------------------------------------------------------------

namespace {

std::optional<std::pair<int, const char*>> qqProblem(const std::string& platform, const VRSocialShareContent& content) {
  // The app id is looked up under the platform itself. The checks run in order: app id, SDK
  // object, client installed, API support, then content kind, which rejects picture-only content
  // for kQQDenglu.
  if (VRSocialConfig::currentConfig()->appIdFor(platform).empty())
    return std::pair{errorcode::kNotInitialised, "QQ平台没有进行初始化"};
  if (!VRSocialSSOManager::shareSSOManager()->getQQSSOObj())
    return std::pair{errorcode::kQQFailed, "QQ SDK缺失,分享功能不可用"};
  auto qq = VRSocialShareQQ::shareQQ();
  if (!qq->isQQInstalled()) return std::pair{errorcode::kQQNotInstalled, "设备未安装QQ客户端"};
  if (!qq->isQQSupportApi()) return std::pair{errorcode::kQQUnsupported, "QQ客户端不支持此操作"};
  if (content.contentType == VRSocialShareContent::kPicture && platform == platformtype::kQQDenglu)
    return std::pair{errorcode::kBadArgument, "QQ空间不支持单纯分享图片"};
  return std::nullopt;
}

}  // namespace

void VRSocialShareComponent_qq::shareWithPlatform(const std::string& platform,
                                                  std::shared_ptr<VRSocialShareContent> content,
                                                  VRSocialResultBlock result) {
  if (auto problem = qqProblem(platform, *content)) {
    fail(result, platform, problem->first, problem->second, true);
    return;
  }
  VRSocialShareQQ::shareQQ()->shareToQQWithPlatformType(platform, *content, std::move(result));
}

void VRSocialShareComponent_qq::shareForShareMenu(std::shared_ptr<VRSocialBaseViewController> menu,
                                                  const std::string& platform,
                                                  std::shared_ptr<VRSocialShareContent> content,
                                                  VRSocialResultBlock result) {
  if (auto problem = qqProblem(platform, *content)) {
    // On the menu path only the picture-only rejection shows an alert, and only when there is no
    // result block.
    fail(result, platform, problem->first, problem->second, problem->first == errorcode::kBadArgument);
    return;
  }
  // The QQ share starts only after the menu has closed.
  menu->close(true, [platform, content, result] {
    VRSocialShareQQ::shareQQ()->shareToQQWithPlatformType(platform, *content, result);
  });
}

}  // namespace social
