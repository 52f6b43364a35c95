#pragma once
// Signing in to Weibo or QQ through the service's own app: the request goes to the outside SDK,
// which opens the app; the answer comes back with a callback URL; a granted sign-on is exchanged
// at the open API for the SDK's own token, which is stored. Main thread only.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/device/OutsideSDK.h"
#include "social/VRSocialTypes.h"

namespace social {

class VRSocialSSOManager : public std::enable_shared_from_this<VRSocialSSOManager> {
 public:
  static constexpr const char* kFailureMessage = "授权过程发生未知错误";

  static std::shared_ptr<VRSocialSSOManager> shareSSOManager();
  static void destroyManager();

  bool canSSOWithPlatformType(const std::string& platform);
  void doSSOWithPlatformType(const std::string& platform, const std::optional<std::vector<std::string>>& scope,
                             VRSocialResultBlock result);
  bool handleOpenURL(const std::string& url);
  bool isInstalledQQClient() const;
  // The QQ SDK, registered with the QQ app id; none without app id or SDK.
  std::shared_ptr<kit::OutsideSDK> getQQSSOObj();

  void didReceiveWeiboResponse(const kit::OutsideMessage& response);
  void didReceiveWeiboRequest(const kit::OutsideMessage&) {}
  void tencentDidLogin();
  void tencentDidNotLogin(bool cancelled);
  void tencentDidNotNetWork();

  static const std::vector<std::string>& defaultQQPermissions();

 private:
  void exchange(const std::string& platform, std::optional<std::string> token, std::optional<std::string> uid);
  void reportFailure(const std::string& platform);
  void reportCancel(const std::string& platform);
  void receiveQQAnswer(const kit::OutsideMessage& answer);

  VRSocialResultBlock pending_;
  // Which request the pending callback belongs to; an exchange answering an older one is dropped.
  unsigned generation_ = 0;
  std::shared_ptr<kit::OutsideSDK> qqObject_;
  std::optional<std::string> qqAccessToken_;
  std::optional<std::string> qqOpenId_;
};

}  // namespace social
