#pragma once
// A web page under the app's bar: a progress overlay while it loads, a retry view when it fails,
// telephone links let through, and a tapped link opened as a further page only on a trusted host.

#include <memory>
#include <string>

#include "base/KTWebPageViewController.h"

namespace kestrova {

class KTWebViewController : public KTWebPageViewController {
 public:
  std::string className() const override { return "KTWebViewController"; }

  std::string urlString;
  std::string pageAddress() const override { return urlString; }

  // Pushes `address` as a page of its own, under `from`'s title, on `from`'s navigation stack.
  static void pushLinkedPage(kit::ViewController& from, const std::string& address);

  void viewDidLoad() override;
  void initCoverView();

  bool webViewShouldStartLoad(kit::WebView& webView, const kit::WebRequest& request,
                              kit::WebNavigationType type) override;
};

// A page of the forum site: every navigation is followed in place, with no overlay and no retry.
class KTSimpleWebViewController : public BaseViewController, public kit::WebViewDelegate {
 public:
  // Serves no account: it stays when a session ends.
  bool servesAccount() const override { return false; }
  std::string className() const override { return "KTSimpleWebViewController"; }

  std::string urlString;

  void viewDidLoad() override;
  const std::shared_ptr<kit::WebView>& webView() const { return webView_; }

 private:
  std::shared_ptr<kit::WebView> webView_;
};

}  // namespace kestrova
