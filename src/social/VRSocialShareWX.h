#pragma once
// Sharing into the WeChat app through its SDK, looked up by name: a web page with a link and a
// thumbnail, or a picture; the app's answer comes back through a callback URL and becomes a status.
// Main thread only.

#include <memory>
#include <optional>
#include <string>

#include "kit/device/OutsideSDK.h"
#include "kit/graphics/Image.h"
#include "social/VRSocialShareContent.h"
#include "social/VRSocialTypes.h"

namespace social {

// A WeChat media message as the adapter builds it.
struct WXMediaMessage {
  std::string title;
  std::string description;
  std::optional<kit::Bytes> thumbImage;  // a reduced image or the app's icon, encoded
  std::optional<kit::Bytes> thumbData;   // a thumbnail small enough as it was
  kit::Value media = nullptr;            // {"type": "webpage", "url": ...} or {"type": "image" / "emoticon"}
  kit::Bytes mediaData;                  // the picture of an image or emoticon
};

class VRSocialShareWX : public std::enable_shared_from_this<VRSocialShareWX> {
 public:
  static std::shared_ptr<VRSocialShareWX> shareWX();
  static void destroyWX();

  std::shared_ptr<kit::OutsideSDK> getWXClass() const;
  bool registerApp(const std::string& appId);
  bool isWXAppInstalled() const;
  bool isWXAppSupportApi() const;

  void shareToWXWithPlatformType(const std::string& platform, const VRSocialShareContent& content,
                                 VRSocialResultBlock result);
  void shareWebPageWithShareType(const std::string& platform, WXMediaMessage message, const std::string& url,
                                 std::optional<kit::Image> thumbImage, VRSocialResultBlock result);
  void shareImageWithShareType(const std::string& platform, WXMediaMessage message,
                               std::optional<kit::Image> thumbImage, std::optional<kit::Bytes> imageData,
                               VRSocialResultBlock result);
  bool handleOpenURL(const std::string& url);
  void onResp(const kit::OutsideMessage& response);

  const std::string& shareType() const { return shareType_; }
  const std::string& shareUrl() const { return shareUrl_; }

 private:
  void setThumbnail(WXMediaMessage& message, const kit::Image& thumb);
  void send(const kit::OutsideMessage& request, VRSocialResultBlock result);

  std::string shareType_;
  std::string shareUrl_;
  VRSocialResultBlock result_;
};

}  // namespace social
