#pragma once
// The base of the screens that show one web page under the app's bar: a progress overlay while the
// page loads, and a retry cover over the page when a load fails, whose button hides it and loads
// the page again. A subclass names the page, lays out its views with addWebView() and
// addCoverView(), and decides which navigations to follow.

#include <memory>
#include <string>

#include "base/BaseViewController.h"
#include "kit/ui/ProgressOverlay.h"
#include "kit/ui/WebView.h"
#include "ui/RetryView.h"

namespace kestrova {

class KTWebPageViewController : public BaseViewController,
                                public kit::WebViewDelegate,
                                public RetryViewDelegate {
 public:
  // A public page; a page of the account says so.
  bool servesAccount() const override { return false; }
  // The page loadRequest() opens.
  virtual std::string pageAddress() const = 0;

  void loadRequest();
  void showHUD();
  void hideHUD();

  // Hides the overlay.
  void webViewDidFinishLoad(kit::WebView& webView) override;
  // Hides the overlay and shows the retry cover.
  void webViewDidFailLoad(kit::WebView& webView, const kit::Error& error) override;
  // Hides the retry cover, shows the overlay and loads the page again.
  void didClickToResty(RetryView& retryView) override;

  const std::shared_ptr<kit::WebView>& webView() const { return webView_; }
  const std::shared_ptr<kit::ProgressOverlay>& hud() const { return hud_; }
  const std::shared_ptr<kit::View>& coverView() const { return coverView_; }

 protected:
  // The screen's view below the bar.
  kit::Rect pageFrame();
  // The web view at `frame` of `parent`, with this screen as its delegate.
  void addWebView(kit::View& parent, const kit::Rect& frame);
  // The retry cover at `frame` of the screen's view, hidden until a load fails.
  void addCoverView(const kit::Rect& frame);

 private:
  std::shared_ptr<kit::WebView> webView_;
  std::shared_ptr<kit::ProgressOverlay> hud_;
  std::shared_ptr<kit::View> coverView_;
};

}  // namespace kestrova
