#pragma once
// The doors into the social SDK: the share facade (sharing, and the share side's authorization of
// outside accounts) and the login facade (logging in with an outside account). Class operations only;
// every input is checked against the shared configuration, and every failure goes to the caller's
// result callback, or, without one, to the standard error alert. Main thread only.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/ui/View.h"
#include "social/VRSocialShareContent.h"
#include "social/VRSocialTypes.h"

namespace social {

class VRSocialShareSDK_mbaas {
 public:
  VRSocialShareSDK_mbaas() = delete;

  static void registerApiKey(const std::optional<std::string>& apiKey);
  static void setSupportPlatforms(const std::optional<std::vector<std::string>>& platforms);
  static void registerWXApp(const std::optional<std::string>& appId);
  static void registerSinaWeiboApp(const std::optional<std::string>& appKey);
  static void registerQQApp(const std::optional<std::string>& appId, bool enableSSO);
  static bool isAccessTokenValidWithShareType(const std::optional<std::string>& platform);
  static void clearAuthorizeWithShareType(const std::optional<std::string>& platform);
  static void clearAllAuthorize();
  static void authorizeWithShareType(const std::optional<std::string>& platform, int orientations,
                                     bool statusBarHidden, VRSocialResultBlock result);
  static void shareWithShareType(const std::optional<std::string>& platform,
                                 std::shared_ptr<VRSocialShareContent> content, int orientations, bool statusBarHidden,
                                 VRSocialResultBlock result);
  static void shareToCommunitiesWithShareTypes(const std::optional<std::vector<kit::Value>>& platforms,
                                               std::shared_ptr<VRSocialShareContent> content,
                                               VRSocialResultBlock result);
  static void getUserInfoWithShareType(const std::optional<std::string>& platform, VRSocialResultBlock result);
  static void showShareMenuWithShareContent(std::shared_ptr<VRSocialShareContent> content,
                                            const std::optional<std::vector<std::string>>& displayPlatforms,
                                            int orientations, bool statusBarHidden,
                                            std::shared_ptr<kit::View> targetViewForPad, VRSocialResultBlock result);
  static void showEditViewWithShareType(const std::optional<std::string>& platform,
                                        std::shared_ptr<VRSocialShareContent> content, int orientations,
                                        bool statusBarHidden, VRSocialResultBlock result);
  static void closeShareViewController();
  static bool handleOpenURL(const std::string& url);
  // Drops the SDK's objects; an authorization the keychain has not taken yet still reaches it.
  static void destroy();

  // The display names the share facade registers.
  static const std::vector<std::pair<std::string, std::string>>& platformNames();
  static const std::vector<std::string>& fullAuthList();
  static const std::vector<std::string>& fullShareList();
};

class VRSocialLoginSDK_mbaas {
 public:
  VRSocialLoginSDK_mbaas() = delete;

  static void registerApiKey(const std::optional<std::string>& apiKey);
  static void registerSinaWeiboApp(const std::optional<std::string>& appKey);
  static void registerQQApp(const std::optional<std::string>& appId);
  static bool isAccessTokenValidWithPlatformType(const std::optional<std::string>& platform);
  static void clearAuthorizeInfoWithPlatformType(const std::optional<std::string>& platform);
  static void clearAllAuthorizeInfo();
  static void authorizeWithPlatformType(const std::optional<std::string>& platform,
                                        const std::optional<std::vector<std::string>>& scope, int orientations,
                                        bool statusBarHidden, VRSocialResultBlock result);
  static void getUserInfoWithPlatformType(const std::optional<std::string>& platform, VRSocialResultBlock result);
  static bool handleOpenURL(const std::string& url);
  // Drops the SDK's objects; an authorization the keychain has not taken yet still reaches it.
  static void destroy();
};

}  // namespace social
