#include "insurance/KTProductDescriptionController.h"

#include "api/ApiHosts.h"
#include "api/KestrovaRequest.h"
#include "app/KTWebViewController.h"
#include "app/base/XJNavigationBarView.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/NavigationController.h"
#include "ui/FormCellSupport.h"
#include "ui/ImageUtilities.h"

namespace kestrova {

std::string KTProductDescriptionController::pageAddress() const {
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
  const double top = heightNavBar();
  const auto bounds = view()->bounds();
  backgroundView_ = std::make_shared<kit::View>(kit::Rect(0, top, bounds.width(), bounds.height() - top));
  backgroundView_->setBackgroundColor(kit::Color::white());
  view()->addSubview(backgroundView_);
  const double w = backgroundView_->bounds().width();
  const double h = backgroundView_->bounds().height();

  webview_ = std::make_shared<kit::WebView>(kit::Rect(0, 0, w, h - kButtonBarHeight));
  webview_->setBackgroundColor(kit::Color::white());
  webview_->setDelegate(std::dynamic_pointer_cast<kit::WebViewDelegate>(shared_from_this()));
  // The page's edge shadows are image views; they are not wanted here.
  for (const auto& sub : webview_->subviews()) {
    if (std::dynamic_pointer_cast<kit::ImageView>(sub)) sub->setHidden(true);
  }
  backgroundView_->addSubview(webview_);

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
  buttonView_->setHidden(true);  // until the page has loaded
  backgroundView_->addSubview(buttonView_);

  coverView_ = std::make_shared<kit::View>(kit::Rect(0, top, bounds.width(), bounds.height() - top));
  coverView_->setBackgroundColor(view()->backgroundColor());
  auto retry = std::make_shared<RetryView>(kit::Rect(0, 110, bounds.width(), 200));
  retry->setDelegate(std::dynamic_pointer_cast<RetryViewDelegate>(shared_from_this()));
  coverView_->addSubview(retry);
  coverView_->setHidden(true);
  view()->addSubview(coverView_);
}

void KTProductDescriptionController::loadRequest() { webview_->loadRequest(pageAddress()); }

void KTProductDescriptionController::showHUD() {
  auto& root = view();
  if (!hud_) {
    hud_ = std::make_shared<kit::ProgressOverlay>(*root);
    hud_->setFrame(kit::Rect((root->bounds().width() - 200) / 2, (root->bounds().height() - 200) / 2, 200, 200));
    root->addSubview(hud_);
  }
  root->bringSubviewToFront(hud_.get());
  hud_->show(true);
}

void KTProductDescriptionController::hideHUD() {
  if (hud_) hud_->hide(true);
}

void KTProductDescriptionController::pressConfirm() {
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

void KTProductDescriptionController::didClickToResty(RetryView&) {
  coverView_->setHidden(true);
  buttonView_->setHidden(true);
  showHUD();
  loadRequest();
}

bool KTProductDescriptionController::webViewShouldStartLoad(kit::WebView&, const kit::WebRequest& request,
                                                            kit::WebNavigationType type) {
  if (type != kit::WebNavigationType::LinkClicked || !KestrovaRequest::checkHostString(request.url)) return true;
  if (auto* nav = navigationController()) {
    auto page = std::make_shared<KTWebViewController>();
    page->urlString = request.url;
    page->setTitle(title());
    nav->pushViewController(page, true);
  }
  return false;
}

void KTProductDescriptionController::webViewDidFinishLoad(kit::WebView&) {
  hideHUD();
  buttonView_->setHidden(false);
}

void KTProductDescriptionController::webViewDidFailLoad(kit::WebView&, const kit::Error&) {
  hideHUD();
  coverView_->setHidden(false);
  view()->bringSubviewToFront(coverView_.get());
}

}  // namespace kestrova
