#pragma once
// The share menus' controllers: shown in the SDK window, they hand the content to the chosen
// platform's component and report its outcome once. Failures of a missing or outdated outside
// client, of SMS or of mail show an alert and keep the menu open; other failures are reported and
// close the menu.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/ui/AlertView.h"
#include "kit/ui/Button.h"
#include "social/VRSocialBaseViewController.h"
#include "social/VRSocialShareContent.h"
#include "social/VRSocialShareMenuView.h"
#include "social/VRSocialTypes.h"

namespace social {

class VRSocialShareMenuViewController : public VRSocialBaseViewController,
                                        public VRSocialShareMenuViewDelegate,
                                        public kit::AlertViewDelegate {
 public:
  VRSocialShareMenuViewController(std::shared_ptr<VRSocialShareContent> content,
                                  std::vector<std::string> supportPlatforms, VRSocialResultBlock result);

  void shareMenuDidCancel() override;
  void selectPlatformWithShareType(const std::string& platform) override;
  void alertViewClickedButton(kit::AlertView& alert, int buttonIndex) override;

  // The outcome of the chosen platform's component.
  void shareMenuResultHandler(int status, std::optional<std::string> platform, kit::Value response,
                              std::optional<VRSocialError> error);

  void loadView() override;
  void viewControllerWillClose() override;

  const std::shared_ptr<kit::View>& menuView() const { return menuView_; }
  const std::shared_ptr<kit::Button>& backCloseButton() const { return backCloseButton_; }
  const std::vector<std::string>& supportPlatforms() const { return supportPlatforms_; }

 protected:
  virtual std::shared_ptr<kit::View> makeMenuView() = 0;
  VRSocialShareMenuView* gridOrList() const;
  std::shared_ptr<kit::View> menuView_;
  std::shared_ptr<VRSocialShareContent> content_;
  std::vector<std::string> supportPlatforms_;
  VRSocialResultBlock result_;
  std::shared_ptr<kit::Button> backCloseButton_;
};

// The phone menus: the menu view slides up from the bottom edge.
class VRSocialSharePhoneMenuViewController : public VRSocialShareMenuViewController {
 public:
  using VRSocialShareMenuViewController::VRSocialShareMenuViewController;
  void viewControllerWillShow() override;
  void viewControllerWillOnForeground() override;
  void viewControllerWillOnBackground() override;
  void willRotateToInterfaceOrientation(int orientation, double duration) override;
};

class VRSocialShareListMenuViewController : public VRSocialSharePhoneMenuViewController {
 public:
  using VRSocialSharePhoneMenuViewController::VRSocialSharePhoneMenuViewController;
  std::string className() const override { return "VRSocialShareListMenuViewController"; }

 protected:
  std::shared_ptr<kit::View> makeMenuView() override;
};

class VRSocialShareMatrixMenuViewController : public VRSocialSharePhoneMenuViewController {
 public:
  using VRSocialSharePhoneMenuViewController::VRSocialSharePhoneMenuViewController;
  std::string className() const override { return "VRSocialShareMatrixMenuViewController"; }

 protected:
  std::shared_ptr<kit::View> makeMenuView() override;
};

// The pad's centred panel.
class VRSocialShareMatrixMenuViewController_iPad_Layer : public VRSocialShareMenuViewController {
 public:
  using VRSocialShareMenuViewController::VRSocialShareMenuViewController;
  std::string className() const override { return "VRSocialShareMatrixMenuViewController_iPad_Layer"; }
  void loadView() override;
  void viewControllerWillShow() override;
  void viewControllerWillOnForeground() override;
  void viewControllerWillOnBackground() override;
  void willRotateToInterfaceOrientation(int orientation, double duration) override;

 protected:
  std::shared_ptr<kit::View> makeMenuView() override;
};

// The bubble's arrow: a triangle in the bubble's colours whose tip touches the view it points at.
class VRSocialBubbleArrow : public kit::View {
 public:
  VRSocialBubbleArrow(kit::Color fill, kit::Color border);
  std::string className() const override { return "VRSocialBubbleArrow"; }
  // Up: the bubble lies below the tip.
  void setPointsUp(bool up);
  bool pointsUp() const { return up_; }
  void draw(kit::GraphicsContext& context) override;

 private:
  kit::Color fill_;
  kit::Color border_;
  bool up_ = true;
};

// The pad's bubble pointing at the caller's view.
class VRSocialShareMatrixMenuViewController_iPad_Direct : public VRSocialShareMenuViewController {
 public:
  static constexpr double kArrowHeight = 10;
  static constexpr double kArrowWidth = 20;

  VRSocialShareMatrixMenuViewController_iPad_Direct(std::shared_ptr<VRSocialShareContent> content,
                                                    std::vector<std::string> supportPlatforms,
                                                    std::shared_ptr<kit::View> targetView, VRSocialResultBlock result);
  std::string className() const override { return "VRSocialShareMatrixMenuViewController_iPad_Direct"; }

  void viewControllerWillOnForeground() override;
  void viewControllerWillOnBackground() override;
  void willRotateToInterfaceOrientation(int orientation, double duration) override;
  void didRotateFromInterfaceOrientation(int previous) override;

  // Presents the bubble pointing at the target view (below it when there is room, else above).
  void presentBubble();
  void dismissBubble();
  bool isBubbleShown() const;
  std::shared_ptr<VRSocialBubbleArrow> arrowView() const { return arrow_; }

 protected:
  std::shared_ptr<kit::View> makeMenuView() override;

 private:
  std::weak_ptr<kit::View> targetView_;
  std::shared_ptr<VRSocialBubbleArrow> arrow_;
  std::shared_ptr<VRSocialShareMatrixMenuView_iPad> grid_;
};

}  // namespace social
