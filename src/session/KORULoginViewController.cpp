/*
 * Shows the passport's main login page in the shared web page screen, with a right bar button that
 * pushes a new registration screen. Back cancels pending requests and steps the page back if it
 * has loaded, then dismisses the whole login flow. Destroying the screen clears every request of
 * the shared passport manager.
 */
#include "session/KORULoginViewController.h"

#include "kit/foundation/Localized.h"
#include "kit/ui/NavigationController.h"
#include "passport/KORUMainManager.h"
#include "session/KORURegViewController.h"

namespace kestrova {

KORULoginViewController::~KORULoginViewController() { koru::KORUMainManager::sharedManager().clearAllRequest(); }

void KORULoginViewController::viewDidLoad() {
  KORUWebPageViewController::viewDidLoad();
  createNavBar();
  goToLogin();
}

void KORULoginViewController::createNavBar() {
  setTitle(kit::localizedString("koru_login_title"));
  // The button's action holds the screen only weakly, so the bar does not keep the screen alive;
  // after the screen is gone, a tap does nothing.
  std::weak_ptr<kit::ViewController> weak = weak_from_this();
  setRightBarButton(XJNavigationBarView::createNavTextButtonWithTarget(
      [weak](kit::Control&) {
        if (auto self = std::dynamic_pointer_cast<KORULoginViewController>(weak.lock())) self->guideRegister();
      },
      kRegisterTitle));
}

void KORULoginViewController::goToLogin() {
  mainWebView()->load(koru::KORUMainManager::sharedManager().mainLoginUrl());
}

void KORULoginViewController::guideRegister() {
  if (auto* navigation = navigationController()) {
    navigation->pushViewController(std::make_shared<KORURegViewController>(), true);
  }
}

void KORULoginViewController::backAction() {
  // Keeps the screen alive until the method returns, because dismissing it may release its last
  // other owner.
  auto keep = shared_from_this();
  if (mainWebView()->viewLoaded()) {
    cancelAllRequest();
    mainWebView()->historyBack();
  }
  // The flow closes whatever the page's history held.
  if (auto* navigation = navigationController()) {
    navigation->dismissViewController(true);
  } else {
    dismissViewController(true);
  }
}

}  // namespace kestrova
