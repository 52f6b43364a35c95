/*
 * Hosts the device's text-message or mail composer for one share. On first show it asks the open
 * API to convert the link to its tracked form behind a waiting overlay. It then fills a composer:
 * a text message for kSMS, mail for any other type. The composer's result goes through finish,
 * which dismisses it, reports to the statistics on a send, reports to the caller and closes the
 * host after 500 ms. shareUrl_ holds the caller's original link between the conversion and finish.
 */
#include "kit/ui/Window.h"
#include "social/VRSocialShareLocalMediaViewController.h"

#include "kit/graphics/ImageCodec.h"
#include "social/VRSocialAPIRequest.h"
#include "social/VRSocialError.h"
#include "social/VRSocialUtility.h"

namespace social {

VRSocialShareLocalMediaViewController::VRSocialShareLocalMediaViewController(
    std::string shareType, std::shared_ptr<VRSocialShareContent> content, VRSocialResultBlock result)
    : shareType_(std::move(shareType)), content_(std::move(content)), result_(std::move(result)) {}

// The root is screen-sized and clear; the composer is presented over it.
void VRSocialShareLocalMediaViewController::loadView() {
  auto root = std::make_shared<kit::View>(kit::mainScreenBounds());
  root->setBackgroundColor(kit::Color::clear());
  setView(root);
}

void VRSocialShareLocalMediaViewController::viewControllerWillShow() {
  // started_ keeps the conversion and the composer to one run, however often the show callback
  // repeats.
  if (started_) return;
  started_ = true;
  progress_ = kit::ProgressOverlay::showOn(*view(), true);
  progress_->setLabelText("请稍后");
  std::weak_ptr<VRSocialShareLocalMediaViewController> weak =
      std::static_pointer_cast<VRSocialShareLocalMediaViewController>(shared_from_this());
  VRSocialAPIRequest::shareAPIRequest()->convertShareUrlWithStatisticsType(
      shareType_, content_->url,
      [weak](int status, std::optional<std::string>, kit::Value response, std::optional<VRSocialError>) {
        auto self = weak.lock();
        if (!self) return;
        if (self->progress_) {
          self->progress_->hide(true);
          self->progress_->removeFromSuperview();
          self->progress_.reset();
        }
        // The original link is kept before any replacement; finish sends this one, not the tracked
        // one, to the statistics. Every status, failure included, goes on to a composer.
        self->shareUrl_ = self->content_->url;
        // An answer without a tracked link keeps the caller's: a message without its link is no share.
        if (status == kStatusSuccess && response.is_object() && response.contains("url") &&
            response["url"].is_string() && !response["url"].get<std::string>().empty())
          self->content_->url = response["url"].get<std::string>();
        if (self->shareType_ == platformtype::kSMS) self->showSMSViewController();
        else self->showEmailViewController();
      });
}

void VRSocialShareLocalMediaViewController::present(std::shared_ptr<kit::ViewController> composer) {
  presentViewController(std::move(composer), true);
}

void VRSocialShareLocalMediaViewController::showSMSViewController() {
  auto composer = std::make_shared<kit::MessageComposer>();
  // The body is the description, a space, then the link (the tracked one if conversion succeeded);
  // a text message carries no attachment.
  composer->setBody(content_->description + " " + content_->url);
  composer->setMessageComposeDelegate(std::static_pointer_cast<kit::MessageComposerDelegate>(
      std::static_pointer_cast<VRSocialShareLocalMediaViewController>(shared_from_this())));
  present(composer);
}

// Data not recognised as GIF is attached as JPEG named share.jpg, whatever its real format.
void VRSocialShareLocalMediaViewController::attach(kit::MailComposer& composer, const kit::Bytes& data) {
  if (VRSocialUtility::isGifImage(data)) composer.addAttachmentData(data, "image/gif", "share.gif");
  else composer.addAttachmentData(data, "image/jpeg", "share.jpg");
}

// The body is sent as HTML.
void VRSocialShareLocalMediaViewController::showEmailViewController() {
  auto composer = std::make_shared<kit::MailComposer>();
  composer->setSubject(content_->title);
  composer->setMessageBody(content_->description + " " + content_->url, true);
  composer->setMailComposeDelegate(std::static_pointer_cast<kit::MailComposerDelegate>(
      std::static_pointer_cast<VRSocialShareLocalMediaViewController>(shared_from_this())));
  if (content_->imageObjects.empty()) {
    present(composer);
    return;
  }
  // Only the last image object is attached. A decoded image is re-encoded as JPEG at full quality
  // and dropped if encoding yields nothing. Raw bytes go through attach. A URL is fetched first
  // behind its own overlay.
  const ImageSource& source = content_->imageObjects.back().sourceImage;
  if (const auto* image = std::get_if<kit::Image>(&source)) {
    if (auto jpeg = kit::encodeJpeg(*image, 1.0); !jpeg.empty()) composer->addAttachmentData(jpeg, "image/jpeg", "share.jpg");
    present(composer);
  } else if (const auto* data = std::get_if<kit::Bytes>(&source)) {
    attach(*composer, *data);
    present(composer);
  } else if (const auto* url = std::get_if<ImageURL>(&source)) {
    auto wait = kit::ProgressOverlay::showOn(*view(), true);
    wait->setLabelText("请稍后");
    std::weak_ptr<VRSocialShareLocalMediaViewController> weak =
        std::static_pointer_cast<VRSocialShareLocalMediaViewController>(shared_from_this());
    VRSocialAPIRequest::shareAPIRequest()->getWebDataWithUrl(
        url->url, [weak, composer, wait](int status, std::optional<std::string>, kit::Value response,
                                         std::optional<VRSocialError>) {
          auto self = weak.lock();
          // The overlay is captured strongly, so it is removed even when the controller is gone.
          // The composer is presented whether or not the fetch succeeded; the attachment is added
          // only for a binary answer.
          wait->hide(false);
          wait->removeFromSuperview();
          if (!self) return;
          if (status == kStatusSuccess && response.is_binary())
            self->attach(*composer, kit::Bytes(response.get_binary().begin(), response.get_binary().end()));
          self->present(composer);
        });
  }
}

void VRSocialShareLocalMediaViewController::doClose() { close(true); }

void VRSocialShareLocalMediaViewController::finish(int status, std::optional<VRSocialError> error, bool sent) {
  // keep holds the controller through the dismissal and the result call.
  auto keep = shared_from_this();
  dismissViewController(true);
  std::weak_ptr<VRSocialShareLocalMediaViewController> weak =
      std::static_pointer_cast<VRSocialShareLocalMediaViewController>(shared_from_this());
  // The close is held in closeCall_ and runs only if the controller still exists.
  closeCall_ = kit::DelayedCall::after(std::chrono::milliseconds(500), [weak] {
    if (auto self = weak.lock()) self->doClose();
  });
  // Only a sent message is counted, with "" when no link was recorded.
  if (sent) VRSocialAPIRequest::shareAPIRequest()->statisticsShareUrlWithStatisticsType(shareType_, shareUrl_.value_or(""), {});
  // The caller gets shareType_ as the platform. Without a result block, only a failure that has an
  // error shows an alert.
  if (result_) {
    result_(status, shareType_, nullptr, error);
  } else if (status == kStatusFailure && error) {
    VRSocialUtility::showErrorAlertWithError(error->toError());
  }
  shareUrl_.reset();
}

void VRSocialShareLocalMediaViewController::messageComposeViewController(kit::MessageComposer&,
                                                                         kit::MessageComposeResult result) {
  switch (result) {
    case kit::MessageComposeResult::Cancelled: finish(kStatusCancel, std::nullopt, false); break;
    case kit::MessageComposeResult::Sent: finish(kStatusSuccess, std::nullopt, true); break;
    case kit::MessageComposeResult::Failed:
      finish(kStatusFailure, VRSocialError::errorWithErrorCode(errorcode::kSMSFailed, std::string("信息发送失败")), false);
      break;
  }
}

// A mail saved as a draft counts as a cancel, like one cancelled outright.
void VRSocialShareLocalMediaViewController::mailComposeController(kit::MailComposer&, kit::MailComposeResult result,
                                                                  const std::optional<kit::Error>&) {
  switch (result) {
    case kit::MailComposeResult::Cancelled:
    case kit::MailComposeResult::Saved: finish(kStatusCancel, std::nullopt, false); break;
    case kit::MailComposeResult::Sent: finish(kStatusSuccess, std::nullopt, true); break;
    case kit::MailComposeResult::Failed:
      finish(kStatusFailure, VRSocialError::errorWithErrorCode(errorcode::kMailFailed, std::string("邮件发送失败")), false);
      break;
  }
}

}  // namespace social
