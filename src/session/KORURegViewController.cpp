/*
 * Shows the passport's registration page in the shared web page screen and adds the
 * fast-registration plugin to its web view. Back cancels pending requests and steps back through
 * the page's history; only when it cannot step back does it pop to the previous screen. Leaving
 * the screen clears every request of the shared passport manager.
 */
#include "session/KORURegViewController.h"

#include "kit/ui/NavigationController.h"
#include "passport/KORUMainManager.h"

namespace kestrova {

void KORURegViewController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  setTitle(kTitle);
  view()->addSubview(mainWebView());
  configuration();
  initPlugins();
  view()->insertSubviewBelow(notFoundImgView(), mainWebView().get());
  goToLogin();
}

void KORURegViewController::viewDidDisappear(bool animated) {
  KORUWebPageViewController::viewDidDisappear(animated);
  koru::KORUMainManager::sharedManager().clearAllRequest();
}

void KORURegViewController::initPlugins() {
  KORUWebPageViewController::initPlugins();
  registerPlugin_ = std::make_shared<KORURegisterPlugin>();
  // The plugin gets the screen as a weak reference, so it does not keep the screen alive.
  registerPlugin_->setWebViewController(weak_from_this());
  registerPlugin_->setMainWebView(mainWebView());
  mainWebView()->addPlugin(registerPlugin_);
}

void KORURegViewController::goToLogin() {
  mainWebView()->load(koru::KORUMainManager::sharedManager().mainRegistUrl());
}

void KORURegViewController::backAction() {
  auto keep = shared_from_this();
  if (mainWebView()->viewLoaded()) {
    cancelAllRequest();
    if (mainWebView()->historyBack()) return;  // the page went back one step
  }
  if (auto* navigation = navigationController()) navigation->popViewController(true);
}

}  // namespace kestrova
