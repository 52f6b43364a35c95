/*
 * Builds the shared passport screen lazily: the web view and the not-found picture are each made
 * on first request. viewDidLoad adds the web view, places it, installs the plugins, then slips the
 * picture beneath it. As the web view's delegate, the controller swaps between page and picture as
 * loads start, finish or fail, and shows or hides the shared progress overlay.
 */
#include "session/KORUWebPageViewController.h"

#include "kit/ui/ImageView.h"
#include "kit/ui/ScrollView.h"
#include "passport/KORUMainManager.h"
#include "session/KORUControlPlugin.h"
#include "session/KORUHudHelper.h"
#include "ui/ImageUtilities.h"

namespace kestrova {

// Both delegates are detached before the load is stopped, so no callback from the stop can reach a
// controller that is being destroyed.
KORUWebPageViewController::~KORUWebPageViewController() {
  if (!mainWebView_) return;
  mainWebView_->setMainWebViewDelegate({});
  mainWebView_->setWebViewDelegate({});
  mainWebView_->stopLoading();
}

const std::shared_ptr<koru::KORUMainWebView>& KORUWebPageViewController::mainWebView() {
  if (!mainWebView_) {
    const kit::Rect bounds = view()->bounds();
    const double top = heightNavBar();
    // Sits just under the navigation bar: with bounds 320 x 568 and, say, a bar height of 64, the
    // frame is (0, 64, 320, 504).
    mainWebView_ = std::make_shared<koru::KORUMainWebView>(kit::Rect(0, top, bounds.width(), bounds.height() - top));
    mainWebView_->setMainWebViewDelegate(
        std::static_pointer_cast<KORUWebPageViewController>(shared_from_this()));
  }
  return mainWebView_;
}

const std::shared_ptr<kit::ImageView>& KORUWebPageViewController::notFoundImgView() {
  if (!notFoundImgView_) {
    // Read as a file of the package, not through the named-image cache.
    kit::ImagePtr picture = imageFromMainBundleFile(std::string(kNotFoundImageName) + "@2x.png");
    notFoundImgView_ = std::make_shared<kit::ImageView>();
    const kit::Size size = picture ? picture->size() : kit::Size{};
    const kit::Rect bounds = view()->bounds();
    // Centred in the view; without a picture the size is zero and the empty view sits at the
    // centre point.
    notFoundImgView_->setFrame(kit::Rect((bounds.width() - size.width) / 2, (bounds.height() - size.height) / 2,
                                         size.width, size.height));
    notFoundImgView_->setImage(picture);
    notFoundImgView_->setHidden(true);
  }
  return notFoundImgView_;
}

void KORUWebPageViewController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  view()->addSubview(mainWebView());
  configuration();
  initPlugins();
  // Must come after the web view was added, since the picture is inserted below it; hidden, it
  // only shows once showNotFoundView hides the web view.
  view()->insertSubviewBelow(notFoundImgView(), mainWebView_.get());
}

void KORUWebPageViewController::configuration() {
  upOffset_ = 0;
  kit::Rect frame = mainWebView()->frame();
  // The top moves down and the height shrinks by the same amount, so the bottom edge stays put;
  // with upOffset_ at zero the frame is unchanged.
  frame.origin.y += upOffset_;
  frame.size.height -= upOffset_;
  mainWebView_->setFrame(frame);
  // Only direct subviews that are scroll views lose their bounce; deeper ones are not visited.
  for (const auto& subview : mainWebView_->subviews()) {
    if (auto* scroll = dynamic_cast<kit::ScrollView*>(subview.get())) scroll->setBounces(false);
  }
}

void KORUWebPageViewController::initPlugins() {
  auto control = std::make_shared<KORUControlPlugin>();
  // The plugin gets only a weak reference to this controller.
  control->setWebViewController(weak_from_this());
  mainWebView()->addPlugin(control);
}

void KORUWebPageViewController::cancelAllRequest() {
  mainWebView()->cancelAllRequest();
  // registerPlugin_ stays null unless a subclass sets it, hence the check.
  if (registerPlugin_) registerPlugin_->cancelAllRequest();
}

void KORUWebPageViewController::showNotFoundView() {
  notFoundImgView()->setHidden(false);
  mainWebView()->setHidden(true);
}

void KORUWebPageViewController::hideNotFoundView() {
  notFoundImgView()->setHidden(true);
  mainWebView()->setHidden(false);
}

void KORUWebPageViewController::koruWebViewDidStartLoadFromNetwork(koru::KORUMainWebView& webView) {
  hideNotFoundView();
  auto& hud = KORUHudHelper::getInstance();
  // Any overlay already up is hidden first, so a new network load ends up with exactly one overlay
  // over the web view.
  hud.hideHud();
  hud.showHudOnView(webView.shared_from_this(), "", nullptr, true, 0);
}

void KORUWebPageViewController::koruWebViewDidStartLoadFromCache(koru::KORUMainWebView&) {
  KORUHudHelper::getInstance().hideHud();
}

void KORUWebPageViewController::koruWebViewDidFinishLoadFromNetwork(koru::KORUMainWebView&) {
  KORUHudHelper::getInstance().hideHud();
}

// Nothing to hide here: a cache start already hid the overlay.
void KORUWebPageViewController::koruWebViewDidFinishLoadFromCache(koru::KORUMainWebView&) {}

void KORUWebPageViewController::koruWebViewDidFailLoadFromNetWork(koru::KORUMainWebView&, const kit::Error&) {
  showNotFoundView();
  KORUHudHelper::getInstance().hideHud();
}

void KORUWebPageViewController::koruWebViewDidFailLoadFromCache(koru::KORUMainWebView&, const kit::Error&) {
  // The overlay is left alone, since only a network start shows one.
  showNotFoundView();
}

}  // namespace kestrova
