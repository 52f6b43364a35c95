/*
 * Shares content to QQ or Qzone through the registered QQ outside SDK, using a process-wide shared
 * instance. shareToQQWithPlatformType prepares a web page or image message in asynchronous steps,
 * and send stores the result block in result_ before handing the message to the SDK. A failure at
 * send time is reported at once; otherwise the QQ app's answer comes back through handleOpenURL to
 * onResp. report delivers each outcome and clears result_, and shareUrl_ is kept for the success
 * statistics.
 */
#include "social/VRSocialShareQQ.h"

#include "kit/foundation/Json.h"
#include "kit/foundation/Text.h"
#include "kit/graphics/ImageCodec.h"
#include "social/VRSocialAPIRequest.h"
#include "social/VRSocialConfig.h"
#include "social/VRSocialError.h"
#include "social/VRSocialOutsideSDKs.h"
#include "social/VRSocialShareSupport.h"
#include "social/VRSocialUtility.h"

namespace social {

namespace {

constexpr int kSendContentInvalid = 5;
constexpr int kSendFailed = -1;

}  // namespace

std::shared_ptr<VRSocialShareQQ> VRSocialShareQQ::shareQQ() { return SharedInstance<VRSocialShareQQ>::get(); }

void VRSocialShareQQ::destroyQQ() { SharedInstance<VRSocialShareQQ>::destroy(); }

std::shared_ptr<kit::OutsideSDK> VRSocialShareQQ::sdk() const { return kit::OutsideSDKs::lookup(outside::kQQSDK); }

// Also false when no QQ SDK is registered.
bool VRSocialShareQQ::isQQInstalled() const {
  auto found = sdk();
  return found && found->isAppInstalled();
}

bool VRSocialShareQQ::isQQSupportApi() const {
  auto found = sdk();
  return found && found->isAppSupportApi();
}

void VRSocialShareQQ::shareToQQWithPlatformType(const std::string& platform, const VRSocialShareContent& content,
                                                VRSocialResultBlock result) {
  // Kept for onResp, which records it for statistics only on success.
  shareUrl_ = content.url;
  std::weak_ptr<VRSocialShareQQ> weak = weak_from_this();
  const std::string title = content.title;
  const std::string description = content.description;

  if (content.contentType == VRSocialShareContent::kWebPage) {
    std::optional<ImageObject> picture;
    // Only the last image object is used, as the web page's picture.
    if (!content.imageObjects.empty()) picture = content.imageObjects.back();
    // The link is converted first, then the thumbnail is made. Each step drops the share if the
    // instance is gone, as after destroyQQ.
    convertShareLink("qqfriend", content.url, [weak, platform, title, description, picture, result](std::string link) {
      if (weak.expired()) return;
      webPageThumbnail(picture, [weak, platform, link, title, description, result](std::optional<kit::Image> thumb) {
        if (auto self = weak.lock())
          self->shareWebPageWithShareType(platform, link, title, description, std::move(thumb), result);
      });
    });
    return;
  }

  // A share that is not a web page needs an image; with none, nothing is sent.
  if (content.imageObjects.empty()) return;
  sharedPicture(content.imageObjects.back(), [weak, platform, title, description, result](
                                                 std::optional<kit::Image> thumb, std::optional<kit::Bytes> data) {
    if (auto self = weak.lock())
      self->shareImageWithShareType(platform, std::move(thumb), std::move(data), title, description, result);
  });
}

void VRSocialShareQQ::shareImageWithShareType(const std::string& platform, std::optional<kit::Image> thumbImage,
                                              std::optional<kit::Bytes> imageData, const std::string& title,
                                              const std::string& description, VRSocialResultBlock result) {
  // A missing image becomes empty data rather than stopping the share.
  kit::Bytes data = imageData.value_or(kit::Bytes{});
  if (platform == platformtype::kQQDenglu && VRSocialUtility::isGifImage(data)) {
    // Qzone takes no GIF: send its picture as JPEG (kept as it is when it cannot be decoded).
    if (auto decoded = imageFromData(data)) data = kit::encodeJpeg(*decoded, 1.0);
  }
  kit::OutsideMessage request(outside::kQQSendMessage);
  request.fields["object"] = "image";
  request.fields["title"] = title;
  request.fields["description"] = description;
  request.data["data"] = data;
  if (thumbImage) {
    auto reduced = reduceThumbnail(*thumbImage, /*strictlyOver=*/true);
    if (!reduced.jpeg.empty()) request.data["previewImageData"] = std::move(reduced.jpeg);
  }
  send(platform, request, std::move(result));
}

void VRSocialShareQQ::shareWebPageWithShareType(const std::string& platform, const std::string& url,
                                                const std::string& title, const std::string& description,
                                                std::optional<kit::Image> thumbImage, VRSocialResultBlock result) {
  kit::OutsideMessage request(outside::kQQSendMessage);
  request.fields["object"] = "news";
  request.fields["url"] = url;
  request.fields["title"] = title;
  request.fields["description"] = description;
  // A thumbnail that reduces to nothing leaves the message without a preview. Only a missing
  // thumbnail falls back to the app icon.
  if (thumbImage) {
    auto reduced = reduceThumbnail(*thumbImage);
    if (!reduced.jpeg.empty()) request.data["previewImageData"] = std::move(reduced.jpeg);
  } else if (auto icon = appIcon()) {
    request.data["previewImageData"] = kit::encodeJpeg(*icon, 1.0);
  }
  send(platform, request, std::move(result));
}

void VRSocialShareQQ::send(const std::string& platform, const kit::OutsideMessage& request,
                           VRSocialResultBlock result) {
  result_ = std::move(result);
  // Marks a QQ share as pending; handleOpenURL clears the mark on any reply.
  VRSocialConfig::currentConfig()->handleApp = VRSocialConfig::kHandleQQShare;
  kit::OutsideMessage addressed = request;
  // Qzone is chosen only for the kQQDenglu platform; every other platform goes to QQ.
  addressed.fields["target"] = platform == platformtype::kQQDenglu ? "qzone" : "qq";
  auto found = sdk();
  // No registered SDK counts as a failed send. Codes other than the two checked leave result_ set,
  // waiting for the app's reply.
  const int code = found ? found->sendRequest(addressed) : kSendFailed;
  if (code == kSendContentInvalid) {
    report(kStatusFailure, VRSocialError::errorWithErrorCode(errorcode::kQQFailed, "分享的内容是无效的"),
           std::move(result_));
  } else if (code == kSendFailed) {
    report(kStatusFailure, VRSocialError::errorWithErrorCode(errorcode::kQQFailed, "QQ分享发生错误"),
           std::move(result_));
  }
}

void VRSocialShareQQ::report(int status, std::optional<VRSocialError> error, VRSocialResultBlock result) {
  // Cleared before the block runs, so a reply that arrives later finds no pending block.
  result_ = nullptr;
  if (result) {
    result(status, std::string(platformtype::kQQFriend), nullptr, std::move(error));
  } else if (error) {
    VRSocialUtility::showErrorAlertWithError(error->toError());
  }
}

bool VRSocialShareQQ::handleOpenURL(const std::string& url) {
  VRSocialConfig::currentConfig()->handleApp = VRSocialConfig::kHandleNone;
  auto found = sdk();
  if (!found) return false;
  std::weak_ptr<VRSocialShareQQ> weak = weak_from_this();
  // The reply is handled only if this instance still exists.
  return found->handleOpenURL(url, [weak](const kit::OutsideMessage& answer) {
    if (auto self = weak.lock()) self->onResp(answer);
  });
}

void VRSocialShareQQ::onResp(const kit::OutsideMessage& response) {
  if (response.kind != outside::kQQResponse) return;
  // Only answers of type 2 are handled; any other leaves result_ pending.
  if (auto it = response.fields.find("type"); it == response.fields.end() || *it != 2) return;
  // The QQ app answers its result as text; a result that is no code is no success.
  int value = 1;
  // A text code is parsed with 1 as the fallback: "0" gives success, "-4" gives cancel, and
  // anything else, including a non-text or unparsable value, gives failure.
  if (auto it = response.fields.find("result"); it != response.fields.end() && it->is_string())
    value = kit::resultCodeOr(*it, 1);
  // Taken out of result_ first, so this reply is delivered once. A second reply finds it empty,
  // and a failure then shows an alert instead.
  auto result = std::move(result_);
  if (value == 0) {
    VRSocialAPIRequest::shareAPIRequest()->statisticsShareUrlWithStatisticsType("qqfriend", shareUrl_, nullptr);
    report(kStatusSuccess, std::nullopt, std::move(result));
  } else if (value == -4) {
    report(kStatusCancel, std::nullopt, std::move(result));
  } else {
    report(kStatusFailure, VRSocialError::errorWithErrorCode(errorcode::kQQFailed, "QQ分享发生错误"),
           std::move(result));
  }
}

}  // namespace social
