#include "base/XJNavigationController.h"

#include "base/SystemVersion.h"

namespace kestrova {

XJNavigationController::XJNavigationController(std::shared_ptr<kit::ViewController> root)
    : kit::NavigationController(std::move(root)) {}

void XJNavigationController::viewDidLoad() {
  kit::NavigationController::viewDidLoad();
  // Formally shown, never drawn: the screens draw their own bars.
  setNavigationBarHidden(false);
}

void XJNavigationController::setCanDragBack(bool canDragBack) {
  if (!systemVersionAtLeast("7.0")) return;
  setInteractivePopEnabled(canDragBack);
}

}  // namespace kestrova
