#pragma once
// A web page under the app's bar: a progress overlay while it loads, a retry view when it fails,
// telephone links let through, and a tapped link opened as a further page only on a trusted host.

#include <memory>
#include <string>

#include "app/base/BaseViewController.h"
#include "kit/ui/ProgressOverlay.h"
#include "kit/ui/WebView.h"
#include "ui/RetryView.h"

namespace kestrova {

class KTWebViewController : public BaseViewController, public kit::WebViewDelegate, public RetryViewDelegate {
 public:
  std::string className() const override { return "KTWebViewController"; }

  std::string urlString;

  void viewDidLoad() override;
  void initCoverView();
  void loadRequest();
  void showHUD();
  void hideHUD();

  bool webViewShouldStartLoad(kit::WebView& webView, const kit::WebRequest& request,
                              kit::WebNavigationType type) override;
  void webViewDidFinishLoad(kit::WebView& webView) override;
  void webViewDidFailLoad(kit::WebView& webView, const kit::Error& error) override;
  void didClickToResty(RetryView& retryView) override;

  const std::shared_ptr<kit::WebView>& webView() const { return webView_; }
  const std::shared_ptr<kit::ProgressOverlay>& hud() const { return hud_; }
  const std::shared_ptr<kit::View>& coverView() const { return coverView_; }

 private:
  std::shared_ptr<kit::WebView> webView_;
  std::shared_ptr<kit::ProgressOverlay> hud_;
  std::shared_ptr<kit::View> coverView_;
};

// A page of the forum site: every navigation is followed in place, with no overlay and no retry.
class KTSimpleWebViewController : public BaseViewController, public kit::WebViewDelegate {
 public:
  std::string className() const override { return "KTSimpleWebViewController"; }

  std::string urlString;

  void viewDidLoad() override;
  const std::shared_ptr<kit::WebView>& webView() const { return webView_; }

 private:
  std::shared_ptr<kit::WebView> webView_;
};

}  // namespace kestrova
