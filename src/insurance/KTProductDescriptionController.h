#pragma once
// The purchase notes and policyholder declaration of an insurance product: the service's page
// named after the product, with the confirm button "我已阅读并同意" shown only once the page has
// loaded. Tapped links on the service's own hosts open as pages of their own; a failed load shows
// the retry cover. Presented modally in its own navigation controller; it dismisses itself.

#include <functional>
#include <memory>
#include <string>

#include "base/KTWebPageViewController.h"
#include "kit/ui/Button.h"
#include "kit/ui/TapGuard.h"

namespace kestrova {

class KTProductDescriptionController;

class ProductDescriptionControllerDelegate {
 public:
  virtual ~ProductDescriptionControllerDelegate() = default;
  virtual void productDescriptionControllerDidClickConfirm(KTProductDescriptionController& controller) = 0;
  virtual void productDescriptionControllerDidClickCancel(KTProductDescriptionController& /*controller*/) {}
};

class KTProductDescriptionController : public KTWebPageViewController {
 public:
  // The purchase notes lead into the user's purchase: they leave when the session ends.
  bool servesAccount() const override { return true; }
  static constexpr double kButtonBarHeight = 65;

  std::string className() const override { return "KTProductDescriptionController"; }

  std::string itemId;
  void setDelegate(std::weak_ptr<ProductDescriptionControllerDelegate> delegate) {
    delegate_ = std::move(delegate);
  }
  // What confirm does when no delegate is set (the home screen's road).
  void setConfirmHandler(std::function<void(KTProductDescriptionController&)> handler) {
    confirmHandler_ = std::move(handler);
  }

  // The page: the resource base, "/crowdfund/notice_", the product id, ".html".
  std::string pageAddress() const override;

  void viewDidLoad() override;
  void pressConfirm();
  void pressCancel();
  // Also hides the confirm bar until the page is back.
  void didClickToResty(RetryView& retryView) override;
  bool webViewShouldStartLoad(kit::WebView& webView, const kit::WebRequest& request,
                              kit::WebNavigationType type) override;
  // Also shows the confirm bar.
  void webViewDidFinishLoad(kit::WebView& webView) override;

  const std::shared_ptr<kit::WebView>& webview() const { return webView(); }
  const std::shared_ptr<kit::View>& buttonView() const { return buttonView_; }

 private:
  void initSubviews();

  std::weak_ptr<ProductDescriptionControllerDelegate> delegate_;
  std::function<void(KTProductDescriptionController&)> confirmHandler_;
  std::shared_ptr<kit::View> backgroundView_;
  std::shared_ptr<kit::View> buttonView_;
  // The confirmation is given once; the screen closes with it.
  kit::TapGuard confirmGuard_;
};

}  // namespace kestrova
