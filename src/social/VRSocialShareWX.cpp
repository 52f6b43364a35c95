/*
 * Shares into WeChat through the SDK registered under outside::kWeChatSDK, using one adapter held
 * by SharedInstance. A web page gets its tracked link, then its thumbnail, then goes out through
 * shareWebPageWithShareType. A picture goes through sharedPicture into shareImageWithShareType.
 * Both paths end in send, which stores the callback in `result_` and marks WeChat as the handler
 * of the return URL. handleOpenURL passes the SDK's answer to onResp, which maps the error code to
 * a status and calls the stored callback once.
 */
#include "social/VRSocialShareWX.h"

#include "kit/foundation/Json.h"
#include "kit/graphics/ImageCodec.h"
#include "social/VRSocialAPIRequest.h"
#include "social/VRSocialConfig.h"
#include "social/VRSocialError.h"
#include "social/VRSocialOutsideSDKs.h"
#include "social/VRSocialShareSupport.h"
#include "social/VRSocialUtility.h"

namespace social {

namespace {

// The session platform maps to scene 0 and every other platform string to scene 1.
int sceneFor(const std::string& platform) { return platform == platformtype::kWeixinSession ? 0 : 1; }

kit::OutsideMessage mediaRequest(const WXMediaMessage& message, int scene) {
  kit::OutsideMessage request(outside::kWeChatSendMessage);
  request.fields["bText"] = false;
  request.fields["scene"] = scene;
  request.fields["title"] = message.title;
  request.fields["description"] = message.description;
  request.fields["media"] = message.media;
  // Only the thumbnail fields that were set go into the request's data, and picture data only when
  // it is not empty.
  if (message.thumbImage) request.data["thumbImage"] = *message.thumbImage;
  if (message.thumbData) request.data["thumbData"] = *message.thumbData;
  if (!message.mediaData.empty()) request.data["mediaData"] = message.mediaData;
  return request;
}

}  // namespace

std::shared_ptr<VRSocialShareWX> VRSocialShareWX::shareWX() { return SharedInstance<VRSocialShareWX>::get(); }

void VRSocialShareWX::destroyWX() { SharedInstance<VRSocialShareWX>::destroy(); }

std::shared_ptr<kit::OutsideSDK> VRSocialShareWX::getWXClass() const {
  return kit::OutsideSDKs::lookup(outside::kWeChatSDK);
}

bool VRSocialShareWX::registerApp(const std::string& appId) {
  auto sdk = getWXClass();
  return sdk && sdk->registerApp(appId);
}

bool VRSocialShareWX::isWXAppInstalled() const {
  auto sdk = getWXClass();
  return sdk && sdk->isAppInstalled();
}

bool VRSocialShareWX::isWXAppSupportApi() const {
  auto sdk = getWXClass();
  return sdk && sdk->isAppSupportApi();
}

void VRSocialShareWX::shareToWXWithPlatformType(const std::string& platform, const VRSocialShareContent& content,
                                                VRSocialResultBlock result) {
  // Kept until a successful answer; onResp then reports it for statistics and clears it.
  shareUrl_ = content.url;
  WXMediaMessage message;
  message.title = content.title;
  // The callbacks hold only a weak reference, so after destroyWX any pending steps drop the share
  // instead of keeping the adapter alive.
  std::weak_ptr<VRSocialShareWX> weak = weak_from_this();

  if (content.contentType == VRSocialShareContent::kWebPage) {
    message.description = content.description;
    std::optional<ImageObject> picture;
    if (!content.imageObjects.empty()) picture = content.imageObjects.back();
    convertShareLink("weixin", content.url, [weak, platform, message, picture, result](std::string link) {
      // This check runs before the thumbnail step, which may itself download under a wait notice.
      if (weak.expired()) return;
      webPageThumbnail(picture, [weak, platform, message, link, result](std::optional<kit::Image> thumb) {
        if (auto self = weak.lock()) self->shareWebPageWithShareType(platform, message, link, std::move(thumb), result);
      });
    });
    return;
  }

  // Picture shares append ", " and the address to the description.
  message.description = content.description + "," + content.url;
  if (content.imageObjects.empty()) return;
  sharedPicture(content.imageObjects.back(),
                [weak, platform, message, result](std::optional<kit::Image> thumb, std::optional<kit::Bytes> data) {
                  if (auto self = weak.lock())
                    self->shareImageWithShareType(platform, message, std::move(thumb), std::move(data), result);
                });
}

void VRSocialShareWX::setThumbnail(WXMediaMessage& message, const kit::Image& thumb) {
  auto reduced = reduceThumbnail(thumb);
  // An image that cannot be encoded leaves both thumbnail fields unset.
  if (reduced.jpeg.empty()) return;
  // A scaled-down thumbnail goes into thumbImage and one that fitted unchanged into thumbData;
  // mediaRequest sends whichever is set.
  if (reduced.reduced) {
    message.thumbImage = std::move(reduced.jpeg);
  } else {
    message.thumbData = std::move(reduced.jpeg);
  }
}

void VRSocialShareWX::shareWebPageWithShareType(const std::string& platform, WXMediaMessage message,
                                                const std::string& url, std::optional<kit::Image> thumbImage,
                                                VRSocialResultBlock result) {
  shareType_ = platform;
  message.media = {{"type", "webpage"}, {"url", url}};
  if (thumbImage) {
    setThumbnail(message, *thumbImage);
  } else if (auto icon = appIcon()) {
    // The app icon is encoded at quality 1.0 without passing through reduceThumbnail.
    message.thumbImage = kit::encodeJpeg(*icon, 1.0);
  }
  if (message.thumbImage || message.thumbData) {
    send(mediaRequest(message, sceneFor(platform)), std::move(result));
    return;
  }
  // With neither a thumbnail nor an icon, the share becomes a text message: the description, a
  // space and the link.
  kit::OutsideMessage request(outside::kWeChatSendMessage);
  request.fields["bText"] = true;
  request.fields["text"] = message.description + " " + url;
  request.fields["scene"] = sceneFor(platform);
  send(request, std::move(result));
}

void VRSocialShareWX::shareImageWithShareType(const std::string& platform, WXMediaMessage message,
                                              std::optional<kit::Image> thumbImage,
                                              std::optional<kit::Bytes> imageData, VRSocialResultBlock result) {
  shareType_ = platform;
  const kit::Bytes data = imageData.value_or(kit::Bytes{});
  // A GIF is sent as an emoticon only into the session scene; elsewhere it goes as an image.
  const bool emoticon = VRSocialUtility::isGifImage(data) && platform == platformtype::kWeixinSession;
  message.media = {{"type", emoticon ? "emoticon" : "image"}};
  message.mediaData = data;
  if (thumbImage) setThumbnail(message, *thumbImage);
  send(mediaRequest(message, sceneFor(platform)), std::move(result));
}

void VRSocialShareWX::send(const kit::OutsideMessage& request, VRSocialResultBlock result) {
  // A new share replaces any callback still waiting for an answer.
  result_ = std::move(result);
  // Marks this adapter as the receiver of the next return URL; handleOpenURL resets the mark.
  VRSocialConfig::currentConfig()->handleApp = VRSocialConfig::kHandleWXShare;
  if (auto sdk = getWXClass()) sdk->sendRequest(request);
}

bool VRSocialShareWX::handleOpenURL(const std::string& url) {
  // The mark is reset before the SDK lookup, so it is cleared even when no SDK is found.
  VRSocialConfig::currentConfig()->handleApp = VRSocialConfig::kHandleNone;
  auto sdk = getWXClass();
  if (!sdk) return false;
  std::weak_ptr<VRSocialShareWX> weak = weak_from_this();
  return sdk->handleOpenURL(url, [weak](const kit::OutsideMessage& answer) {
    if (auto self = weak.lock()) self->onResp(answer);
  });
}

void VRSocialShareWX::onResp(const kit::OutsideMessage& response) {
  // Answers of any other kind leave the stored callback in place.
  if (response.kind != outside::kWeChatSendMessageResponse) return;
  int code = 1;
  if (auto it = response.fields.find("errCode"); it != response.fields.end() && it->is_number()) {
    const int v = kit::resultCodeOr(*it, 1);
    // 0 means success and -2 means cancel. Any other value, a missing code or a non-number becomes
    // 1, a failure.
    code = (v == 0 || v == -2) ? v : 1;
  }
  // The callback is taken out and cleared before it runs, so each share gets one answer and a
  // share started from inside it keeps its own callback.
  auto result = std::move(result_);
  result_ = nullptr;
  if (code == 0) {
    VRSocialAPIRequest::shareAPIRequest()->statisticsShareUrlWithStatisticsType("weixin", shareUrl_, nullptr);
    shareUrl_.clear();
    if (result) result(kStatusSuccess, shareType_, nullptr, std::nullopt);
  } else if (code == -2) {
    if (result) result(kStatusCancel, shareType_, nullptr, std::nullopt);
  } else {
    const auto error = VRSocialError::errorWithErrorCode(errorcode::kWXFailed, "微信分享发生错误");
    if (result) {
      result(kStatusFailure, shareType_, nullptr, error);
    } else {
      // With no callback waiting, a failure is shown as an alert, while success and cancel pass
      // silently.
      VRSocialUtility::showErrorAlertWithError(error.toError());
    }
  }
}

}  // namespace social
