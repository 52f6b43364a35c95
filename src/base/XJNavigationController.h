#pragma once
// The app's navigation controller: the root frame and every modally shown screen sit in one. No
// system bar is drawn (each screen draws its own); the swipe-back can be switched per screen.

#include <memory>

#include "kit/ui/NavigationController.h"

namespace kestrova {

class XJNavigationController : public kit::NavigationController {
 public:
  explicit XJNavigationController(std::shared_ptr<kit::ViewController> root = nullptr);

  // Turns the swipe from the left edge that pops the top screen on or off (from system 7.0).
  void setCanDragBack(bool canDragBack);

  bool shouldAutorotate() const override { return false; }
  unsigned supportedInterfaceOrientations() const override { return kit::orientation::Portrait; }

 protected:
  void viewDidLoad() override;
};

}  // namespace kestrova
