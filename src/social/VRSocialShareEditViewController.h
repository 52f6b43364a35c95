#pragma once
// The compose screens (phone and pad): host the compose sheet, post the share to the chosen services
// in one batch through the open API, bind an unbound service (single sign-on, else the web page slid
// over the sheet), report once and close.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/ui/ProgressOverlay.h"
#include "kit/ui/TapGuard.h"
#include "social/VRSocialAuthViewController.h"
#include "social/VRSocialBaseViewController.h"
#include "social/VRSocialShareContent.h"
#include "social/VRSocialShareEditView.h"
#include "social/VRSocialTypes.h"

namespace social {

class VRSocialShareEditViewController : public VRSocialBaseViewController, public VRSocialShareEditViewDelegate {
 public:
  static constexpr double kAuthSlideTime = 0.3;

  VRSocialShareEditViewController(std::optional<std::string> shareType, std::shared_ptr<VRSocialShareContent> content,
                                  VRSocialResultBlock result);
  std::string className() const override { return "VRSocialShareEditViewController"; }

  void loadView() override;
  void viewControllerWillShow() override;
  void viewControllerWillOnForeground() override;
  void viewControllerWillOnBackground() override;
  void viewControllerDidClose() override;

  void editViewDidCancel() override;
  void editViewDidShareWithDescription(const std::string& text, bool takeImage, bool takeLocation,
                                       const std::vector<std::string>& platforms) override;
  void editViewOpenAuthWithPlatform(const std::string& platform) override;

  void authViewShow();
  void authViewClose();
  void authviewDidClose();

  const std::shared_ptr<VRSocialShareEditView>& editView() const { return editView_; }
  const std::shared_ptr<VRSocialAuthViewController>& authController() const { return authController_; }

 protected:
  virtual bool padLayout() const { return false; }
  void report(int status, std::optional<std::string> platform, kit::Value response, std::optional<VRSocialError> error);
  void attachAuthController(const std::string& platform, VRSocialResultBlock callback, bool covering);

  std::shared_ptr<VRSocialShareEditView> editView_;
  std::optional<std::string> firstLoadPlatform_;
  std::shared_ptr<VRSocialShareContent> content_;
  // The one binding page, while it is open or sliding away (authClosing_).
  std::shared_ptr<VRSocialAuthViewController> authController_;
  bool authClosing_ = false;
  std::shared_ptr<kit::ProgressOverlay> progress_;
  VRSocialResultBlock result_;
  // The share goes out once; the sheet closes with its answer.
  kit::TapGuard shareGuard_;
  // Cancelled: whatever answers later reports nothing more.
  bool cancelled_ = false;
};

class VRSocialShareEditViewController_iPad : public VRSocialShareEditViewController {
 public:
  using VRSocialShareEditViewController::VRSocialShareEditViewController;
  std::string className() const override { return "VRSocialShareEditViewController_iPad"; }
  void willRotateToInterfaceOrientation(int orientation, double duration) override;

 protected:
  bool padLayout() const override { return true; }
};

}  // namespace social
