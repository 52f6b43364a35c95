/*
 * Shows a product's purchase notes page in a web view, with a confirm bar that stays hidden until
 * the page finishes loading and hides again when a retry starts. viewDidLoad builds the subviews
 * first and only then starts the load, because the web view must exist before loadRequest runs.
 * Confirming goes to the delegate if one is alive, otherwise to the confirm handler, and then the
 * controller dismisses itself. Link clicks to hosts accepted by checkHostString are pushed as
 * separate web pages instead of loading in place.
 */
#include "insurance/KTProductDescriptionController.h"

#include "api/ApiHosts.h"
#include "api/KestrovaRequest.h"
#include "base/KTWebViewController.h"
#include "base/XJNavigationBarView.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/NavigationController.h"
#include "ui/FormCellSupport.h"
#include "ui/ImageUtilities.h"

namespace kestrova {

std::string KTProductDescriptionController::pageAddress() const {
  // With itemId "42", the address is the resource base followed by "/crowdfund/notice_42.html".
  return resourceBaseAddress() + "/crowdfund/notice_" + itemId + ".html";
}

void KTProductDescriptionController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  setTitle("购买须知和投保人声明");
  view()->setBackgroundColor(rgb255(239, 239, 239));
  std::weak_ptr<kit::ViewController> weak = weak_from_this();
  setLeftBarButton(XJNavigationBarView::arrowCloseButtonWithTarget([weak](kit::Control&) {
    if (auto self = std::dynamic_pointer_cast<KTProductDescriptionController>(weak.lock())) self->pressCancel();
  }));
  initSubviews();
  showHUD();
  loadRequest();
}

void KTProductDescriptionController::initSubviews() {
  backgroundView_ = std::make_shared<kit::View>(pageFrame());
  backgroundView_->setBackgroundColor(kit::Color::white());
  view()->addSubview(backgroundView_);
  const double w = backgroundView_->bounds().width();
  const double h = backgroundView_->bounds().height();

  // The web view stops kButtonBarHeight above the bottom, so the confirm bar does not cover the
  // page.
  addWebView(*backgroundView_, kit::Rect(0, 0, w, h - kButtonBarHeight));
  webView()->setBackgroundColor(kit::Color::white());
  // The page's edge shadows are image views; they are not wanted here.
  for (const auto& sub : webView()->subviews()) {
    if (std::dynamic_pointer_cast<kit::ImageView>(sub)) sub->setHidden(true);
  }

  buttonView_ = std::make_shared<kit::View>(kit::Rect(0, h - kButtonBarHeight, w, kButtonBarHeight));
  buttonView_->setBackgroundColor(kit::Color::white(1, 0.9));
  auto line = std::make_shared<kit::View>(kit::Rect(0, 0, w, 0.5));
  line->setBackgroundColor(rgb255(199, 199, 199));
  buttonView_->addSubview(line);
  auto confirm = std::make_shared<kit::Button>(kit::Rect(10, 10, w - 20, kButtonBarHeight - 20));
  if (auto normal = kit::imageNamed("btn_default_red.png")) confirm->setBackgroundImage(stretchableImageByCenter(*normal));
  if (auto focus = kit::imageNamed("btn_focus_red.png")) {
    confirm->setBackgroundImage(stretchableImageByCenter(*focus), kit::controlstate::Highlighted);
  }
  confirm->setTitle("我已阅读并同意");
  confirm->setTitleColor(kit::Color::white());
  std::weak_ptr<kit::ViewController> weak = weak_from_this();
  confirm->addAction(kit::ControlEvent::TouchUpInside, [weak](kit::Control&) {
    if (auto self = std::dynamic_pointer_cast<KTProductDescriptionController>(weak.lock())) self->pressConfirm();
  });
  buttonView_->addSubview(confirm);
  // The bar stays hidden here, and webViewDidFinishLoad is what shows it. This keeps the user from
  // agreeing to a page that has not appeared yet.
  buttonView_->setHidden(true);  // until the page has loaded
  backgroundView_->addSubview(buttonView_);

  // The cover is added last, so it lies over both the web view and the bar.
  addCoverView(pageFrame());
}

void KTProductDescriptionController::pressConfirm() {
  // Returns at once when the guard refuses entry, so repeated taps do not confirm twice.
  if (!confirmGuard_.enter()) return;
  // A live delegate takes priority, and the handler runs only when there is none. Either way the
  // controller dismisses itself afterwards.
  if (auto delegate = delegate_.lock()) {
    delegate->productDescriptionControllerDidClickConfirm(*this);
  } else if (confirmHandler_) {
    confirmHandler_(*this);
  }
  dismissViewController(true);
}

void KTProductDescriptionController::pressCancel() {
  if (auto delegate = delegate_.lock()) delegate->productDescriptionControllerDidClickCancel(*this);
  dismissViewController(true);
}

void KTProductDescriptionController::didClickToResty(RetryView& retryView) {
  // The bar is hidden before the base class reloads, so it cannot be tapped until the reloaded
  // page finishes.
  buttonView_->setHidden(true);
  KTWebPageViewController::didClickToResty(retryView);
}

bool KTProductDescriptionController::webViewShouldStartLoad(kit::WebView&, const kit::WebRequest& request,
                                                            kit::WebNavigationType type) {
  // Every navigation that is not a link click, and every link click to another host, loads in
  // place.
  if (type != kit::WebNavigationType::LinkClicked || !KestrovaRequest::checkHostString(request.url)) return true;
  KTWebViewController::pushLinkedPage(*this, request.url);
  return false;
}

void KTProductDescriptionController::webViewDidFinishLoad(kit::WebView& webView) {
  KTWebPageViewController::webViewDidFinishLoad(webView);
  // The base class handles the finished load first, and the confirm bar then becomes visible.
  buttonView_->setHidden(false);
}

}  // namespace kestrova
