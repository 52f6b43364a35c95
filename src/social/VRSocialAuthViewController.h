#pragma once
// Authorization of an outside service on the open platform's login page (implicit grant) in a web
// view: the page ends by navigating to a redirect address carrying the token in its fragment; that
// navigation is caught before it loads, the token is stored and the caller hears once.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/ui/Button.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "kit/ui/ProgressOverlay.h"
#include "kit/ui/WebView.h"
#include "social/VRSocialBaseViewController.h"
#include "social/VRSocialTypes.h"

namespace social {

class VRSocialAuthorizeViewDelegate {
 public:
  virtual ~VRSocialAuthorizeViewDelegate() = default;
  virtual void userDidCancel() = 0;
};

// The page's frame: a header with "登录帐号" and a back button above the web view.
class VRSocialAuthorizeView : public kit::View {
 public:
  enum Tag { kWebViewTag = 401, kHeaderTag = 402, kTitleTag = 403, kBackTag = 404, kDividerTag = 405 };

  explicit VRSocialAuthorizeView(std::shared_ptr<kit::WebView> webView);
  std::string className() const override { return "VRSocialAuthorizeView"; }

  void setDelegate(std::weak_ptr<VRSocialAuthorizeViewDelegate> delegate) { delegate_ = std::move(delegate); }
  void doClose();
  void setVerticalFrame();
  void setHorizontalFrame();
  void layoutSubviews() override;

 private:
  void place(double headerHeight, double titleY, double backY, double backHeight);
  std::weak_ptr<VRSocialAuthorizeViewDelegate> delegate_;
  std::shared_ptr<kit::WebView> webView_;
};

class VRSocialAuthBaseViewController : public VRSocialBaseViewController, public kit::WebViewDelegate {
 public:
  static constexpr const char* kAuthorizePath = "/social/oauth/2.0/authorize";
  static constexpr const char* kErrorPath = "/social/oauth/2.0/error";
  static constexpr const char* kLoginSuccessPath = "/social/oauth/2.0/login_success";
  static constexpr int kUserRefused = 150;

  VRSocialAuthBaseViewController(std::string platformType, std::optional<std::vector<std::string>> scope,
                                 VRSocialResultBlock result);
  std::string className() const override { return "VRSocialAuthBaseViewController"; }

  // The query's pairs, in the order they are sent.
  std::vector<std::pair<std::string, std::string>> prepareAuthParams() const;
  std::string generateURL() const;
  void loadAuthWebPage();
  void closeAuthorizeController();
  // Stops the page where it is and stops listening to it: nothing it still loads reaches anyone.
  void stopAuthWebPage();

  void setIsAttachedToSocialPage(bool attached) { attached_ = attached; }
  bool isAttachedToSocialPage() const { return attached_; }
  const std::string& platformType() const { return platformType_; }
  const std::shared_ptr<kit::WebView>& webView() const { return webView_; }

  void loadView() override;
  void viewControllerDidShow() override;
  void viewControllerWillClose() override;

  bool webViewShouldStartLoad(kit::WebView& webView, const kit::WebRequest& request,
                              kit::WebNavigationType type) override;
  void webViewDidFinishLoad(kit::WebView& webView) override;
  void webViewDidFailLoad(kit::WebView& webView, const kit::Error& error) override;

 protected:
  void report(int status, kit::Value response, std::optional<VRSocialError> error);
  VRSocialResultBlock result_;

 private:
  std::string platformType_;
  std::optional<std::vector<std::string>> scope_;
  std::shared_ptr<kit::WebView> webView_;
  std::shared_ptr<kit::ProgressOverlay> progressView_;
  bool attached_ = false;
};

// On a phone: the page covers the screen.
class VRSocialAuthViewController : public VRSocialAuthBaseViewController, public VRSocialAuthorizeViewDelegate {
 public:
  using VRSocialAuthBaseViewController::VRSocialAuthBaseViewController;
  std::string className() const override { return "VRSocialAuthViewController"; }

  void loadView() override;
  void userDidCancel() override;
  void viewControllerWillShow() override;
  void viewControllerWillOnForeground() override;
  void viewControllerWillOnBackground() override;

  const std::shared_ptr<VRSocialAuthorizeView>& authView() const { return authView_; }

 protected:
  std::shared_ptr<VRSocialAuthorizeView> authView_;
};

// On a pad: a 550 x 640 panel in the middle of the screen.
class VRSocialAuthViewController_iPad : public VRSocialAuthViewController {
 public:
  using VRSocialAuthViewController::VRSocialAuthViewController;
  std::string className() const override { return "VRSocialAuthViewController_iPad"; }

  void loadView() override;
  void viewControllerWillShow() override;
  void viewControllerWillOnForeground() override;
  void willRotateToInterfaceOrientation(int orientation, double duration) override;
};

// The page for the device: the pad's on a pad, else the phone's.
std::shared_ptr<VRSocialAuthViewController> makeAuthController(const std::string& platform,
                                                               std::optional<std::vector<std::string>> scope,
                                                               VRSocialResultBlock result);

}  // namespace social
