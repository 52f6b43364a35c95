#pragma once
// The base of every full screen: the navigation bar of its parent, a page view named after the
// screen's class from each appearance to the matching disappearance, and the bar height for screens
// to lay their content out below.

#include <string>

#include "base/XJNavBaseViewController.h"

namespace kestrova {

class BaseViewController : public XJNavBaseViewController {
 public:
  void viewDidAppear(bool animated) override;
  void viewDidDisappear(bool animated) override;
  // The platform title and the bar's title together.
  void setTitle(const std::string& title) override;

  // 44 below system 7.0, 64 from 7.0; worked out on first use and kept.
  virtual double heightNavBar();
  virtual void setHeightNavBar(double height) { heightNavBar_ = height; }

  bool shouldAutorotate() const override { return false; }
  unsigned supportedInterfaceOrientations() const override { return kit::orientation::Portrait; }

 private:
  double heightNavBar_ = 0;
};

}  // namespace kestrova
