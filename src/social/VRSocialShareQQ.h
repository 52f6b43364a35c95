#pragma once
// Sharing into the QQ app (to friends, or to Qzone) through its SDK, looked up by name. The send
// answers at once with a code; the app's final answer comes back through a callback URL. Every
// report names the platform "qqfriend". Main thread only.

#include <memory>
#include <optional>
#include <string>

#include "kit/device/OutsideSDK.h"
#include "kit/graphics/Image.h"
#include "social/VRSocialShareContent.h"
#include "social/VRSocialTypes.h"

namespace social {

class VRSocialShareQQ : public std::enable_shared_from_this<VRSocialShareQQ> {
 public:
  static std::shared_ptr<VRSocialShareQQ> shareQQ();
  static void destroyQQ();

  bool isQQInstalled() const;
  bool isQQSupportApi() const;

  void shareToQQWithPlatformType(const std::string& platform, const VRSocialShareContent& content,
                                 VRSocialResultBlock result);
  void shareImageWithShareType(const std::string& platform, std::optional<kit::Image> thumbImage,
                               std::optional<kit::Bytes> imageData, const std::string& title,
                               const std::string& description, VRSocialResultBlock result);
  void shareWebPageWithShareType(const std::string& platform, const std::string& url, const std::string& title,
                                 const std::string& description, std::optional<kit::Image> thumbImage,
                                 VRSocialResultBlock result);
  bool handleOpenURL(const std::string& url);
  void onResp(const kit::OutsideMessage& response);

  const std::string& shareUrl() const { return shareUrl_; }

 private:
  std::shared_ptr<kit::OutsideSDK> sdk() const;
  void send(const std::string& platform, const kit::OutsideMessage& request, VRSocialResultBlock result);
  void report(int status, std::optional<VRSocialError> error, VRSocialResultBlock result);

  std::string shareUrl_;
  VRSocialResultBlock result_;
};

}  // namespace social
