/*
 * Loads one address in a web view under the bar and decides which navigations to follow. Only
 * tapped links are checked: telephone links go on, and any other tapped link passing the host
 * check opens as a new pushed page, never in place. The simple variant follows every navigation.
 */
#include "base/KTWebViewController.h"

#include <cctype>
#include <string_view>

#include "api/KestrovaRequest.h"
#include "kit/ui/NavigationController.h"

namespace kestrova {

namespace {
// A "tel:" link, however the page spells the scheme ("TEL:", "Tel:").
bool isTelephoneLink(const std::string& url) {
  static constexpr std::string_view kScheme = "tel:";
  if (url.size() < kScheme.size()) return false;
  for (size_t i = 0; i < kScheme.size(); ++i) {
    // Compares the first four characters lower-cased, so "TEL:123" passes, while "te" is too
    // short.
    if (std::tolower(static_cast<unsigned char>(url[i])) != kScheme[i]) return false;
  }
  return true;
}
}  // namespace

void KTWebViewController::pushLinkedPage(kit::ViewController& from, const std::string& address) {
  auto* nav = from.navigationController();
  // With no navigation stack, the link is dropped.
  if (!nav) return;
  auto page = std::make_shared<KTWebViewController>();
  page->urlString = address;
  page->setTitle(from.title());
  nav->pushViewController(page, true);
}

void KTWebViewController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  setTitle(title());
  addWebView(*view(), pageFrame());
  initCoverView();
  showHUD();
  loadRequest();
}

void KTWebViewController::initCoverView() { addCoverView(webView()->frame()); }

bool KTWebViewController::webViewShouldStartLoad(kit::WebView&, const kit::WebRequest& request,
                                                 kit::WebNavigationType type) {
  // Navigations that are not link taps, such as the first load, go on in place.
  if (type != kit::WebNavigationType::LinkClicked) return true;
  if (isTelephoneLink(request.url)) return true;
  // A tapped link becomes a page of its own, and only on a trusted host.
  if (KestrovaRequest::checkHostString(request.url)) pushLinkedPage(*this, request.url);
  return false;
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
