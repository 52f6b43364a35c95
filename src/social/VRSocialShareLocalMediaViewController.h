#pragma once
// Shares by text message or by mail with the device's composers: the link is first turned into the
// open API's tracked form, the composer is filled and presented, its outcome becomes a status, a
// sent message is reported to the share statistics, and the host closes half a second later.

#include <memory>
#include <optional>
#include <string>

#include "kit/device/MailComposer.h"
#include "kit/device/MessageComposer.h"
#include "kit/dispatch/DelayedCall.h"
#include "kit/ui/ProgressOverlay.h"
#include "social/VRSocialBaseViewController.h"
#include "social/VRSocialShareContent.h"
#include "social/VRSocialTypes.h"

namespace social {

class VRSocialShareLocalMediaViewController : public VRSocialBaseViewController,
                                              public kit::MessageComposerDelegate,
                                              public kit::MailComposerDelegate {
 public:
  static constexpr double kCloseDelay = 0.5;

  VRSocialShareLocalMediaViewController(std::string shareType, std::shared_ptr<VRSocialShareContent> content,
                                        VRSocialResultBlock result);
  std::string className() const override { return "VRSocialShareLocalMediaViewController"; }

  void loadView() override;
  void viewControllerWillShow() override;
  void showSMSViewController();
  void showEmailViewController();
  void doClose();

  void messageComposeViewController(kit::MessageComposer& controller, kit::MessageComposeResult result) override;
  void mailComposeController(kit::MailComposer& controller, kit::MailComposeResult result,
                             const std::optional<kit::Error>& error) override;

  const std::string& shareType() const { return shareType_; }
  const std::optional<std::string>& shareUrl() const { return shareUrl_; }

 private:
  void present(std::shared_ptr<kit::ViewController> composer);
  void attach(kit::MailComposer& composer, const kit::Bytes& data);
  void finish(int status, std::optional<VRSocialError> error, bool sent);

  std::string shareType_;
  std::shared_ptr<VRSocialShareContent> content_;
  std::optional<std::string> shareUrl_;
  VRSocialResultBlock result_;
  std::shared_ptr<kit::ProgressOverlay> progress_;
  kit::DelayedCall closeCall_;
  bool started_ = false;
};

}  // namespace social
