/*
 * Shows a web page below the navigation bar, with a progress overlay while it loads and a hidden
 * cover holding a retry view over the same frame. Load callbacks drive the overlay and cover:
 * finishing hides the overlay, failing swaps it for the cover, and a retry hides the cover and
 * loads urlString again. Tapped links open as a new controller instead of being followed. The
 * simple variant only loads its URL in a web view.
 */
#include "app/KTWebViewController.h"

#include "api/KestrovaRequest.h"
#include "kit/ui/NavigationController.h"

namespace kestrova {

void KTWebViewController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  setTitle(title());
  auto& root = view();
  const double top = heightNavBar();
  webView_ = std::make_shared<kit::WebView>(kit::Rect(0, top, root->bounds().width(), root->bounds().height() - top));
  webView_->setDelegate(std::dynamic_pointer_cast<kit::WebViewDelegate>(shared_from_this()));
  root->addSubview(webView_);
  // Built before loading, since a failure callback shows coverView_.
  initCoverView();
  showHUD();
  loadRequest();
}

void KTWebViewController::initCoverView() {
  // Same frame as the web view and the root's background, so when shown it hides the failed page.
  coverView_ = std::make_shared<kit::View>(webView_->frame());
  coverView_->setBackgroundColor(view()->backgroundColor());
  auto retry = std::make_shared<RetryView>(kit::Rect(0, 110, coverView_->bounds().width(), 200));
  retry->setDelegate(std::dynamic_pointer_cast<RetryViewDelegate>(shared_from_this()));
  coverView_->addSubview(retry);
  coverView_->setHidden(true);
  view()->addSubview(coverView_);
}

void KTWebViewController::loadRequest() { webView_->loadRequest(urlString); }

void KTWebViewController::showHUD() {
  auto& root = view();
  // Made once and reused on every retry.
  if (!hud_) {
    hud_ = std::make_shared<kit::ProgressOverlay>(*root);
    hud_->setFrame(kit::Rect((root->bounds().width() - 200) / 2, (root->bounds().height() - 200) / 2, 200, 200));
    root->addSubview(hud_);
  }
  root->bringSubviewToFront(hud_.get());
  hud_->show(true);
}

void KTWebViewController::hideHUD() {
  if (hud_) hud_->hide(true);
}

bool KTWebViewController::webViewShouldStartLoad(kit::WebView&, const kit::WebRequest& request,
                                                 kit::WebNavigationType type) {
  // Only tapped links are screened; every other navigation proceeds.
  if (type != kit::WebNavigationType::LinkClicked) return true;
  if (request.url.starts_with("tel:")) return true;
  // A tapped link becomes a page of its own, and only on a trusted host.
  if (KestrovaRequest::checkHostString(request.url)) {
    if (auto* nav = navigationController()) {
      auto page = std::make_shared<KTWebViewController>();
      page->urlString = request.url;
      page->setTitle(title());
      nav->pushViewController(page, true);
    }
  }
  // Apart from tel: links, a tapped link never loads here; an untrusted host or a missing
  // navigation controller means nothing happens.
  return false;
}

void KTWebViewController::webViewDidFinishLoad(kit::WebView&) { hideHUD(); }

void KTWebViewController::webViewDidFailLoad(kit::WebView&, const kit::Error&) {
  hideHUD();
  coverView_->setHidden(false);
  // Raised above the web view and the overlay.
  view()->bringSubviewToFront(coverView_.get());
}

void KTWebViewController::didClickToResty(RetryView&) {
  coverView_->setHidden(true);
  showHUD();
  loadRequest();
}

void KTSimpleWebViewController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  setNavBarTitle(title());
  auto& root = view();
  const double top = heightNavBar();
  webView_ = std::make_shared<kit::WebView>(kit::Rect(0, top, root->frame().width(), root->frame().height() - top));
  webView_->setDelegate(std::dynamic_pointer_cast<kit::WebViewDelegate>(shared_from_this()));
  webView_->loadRequest(urlString);
  root->addSubview(webView_);
}

}  // namespace kestrova
