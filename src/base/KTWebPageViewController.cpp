/*
 * Lays out the web page, its retry cover and its progress overlay, and switches between them as a
 * load finishes, fails or is retried. The overlay is made on first use and reused. A failed load
 * hides it and raises the cover; retry hides the cover, shows the overlay and loads again.
 */
#include "base/KTWebPageViewController.h"

namespace kestrova {

kit::Rect KTWebPageViewController::pageFrame() {
  const auto bounds = view()->bounds();
  const double top = heightNavBar();
  // For example, a bar of 64 on a 568-tall view gives a page at y 64 that is 504 tall.
  return kit::Rect(0, top, bounds.width(), bounds.height() - top);
}

void KTWebPageViewController::addWebView(kit::View& parent, const kit::Rect& frame) {
  webView_ = std::make_shared<kit::WebView>(frame);
  webView_->setDelegate(std::dynamic_pointer_cast<kit::WebViewDelegate>(shared_from_this()));
  parent.addSubview(webView_);
}

void KTWebPageViewController::addCoverView(const kit::Rect& frame) {
  coverView_ = std::make_shared<kit::View>(frame);
  coverView_->setBackgroundColor(view()->backgroundColor());
  auto retry = std::make_shared<RetryView>(kit::Rect(0, 110, coverView_->bounds().width(), 200));
  retry->setDelegate(std::dynamic_pointer_cast<RetryViewDelegate>(shared_from_this()));
  coverView_->addSubview(retry);
  coverView_->setHidden(true);
  view()->addSubview(coverView_);
}

void KTWebPageViewController::loadRequest() { webView_->loadRequest(pageAddress()); }

void KTWebPageViewController::showHUD() {
  auto& root = view();
  if (!hud_) {
    hud_ = std::make_shared<kit::ProgressOverlay>(*root);
    hud_->setFrame(
        kit::Rect((root->bounds().width() - 200) / 2, (root->bounds().height() - 200) / 2, 200, 200));
    root->addSubview(hud_);
  }
  // Raised on every showing, since the cover may have been brought above it after it was added.
  root->bringSubviewToFront(hud_.get());
  hud_->show(true);
}

void KTWebPageViewController::hideHUD() {
  if (hud_) hud_->hide(true);
}

void KTWebPageViewController::webViewDidFinishLoad(kit::WebView&) { hideHUD(); }

void KTWebPageViewController::webViewDidFailLoad(kit::WebView&, const kit::Error&) {
  hideHUD();
  coverView_->setHidden(false);
  view()->bringSubviewToFront(coverView_.get());
}

void KTWebPageViewController::didClickToResty(RetryView&) {
  coverView_->setHidden(true);
  showHUD();
  loadRequest();
}

}  // namespace kestrova
