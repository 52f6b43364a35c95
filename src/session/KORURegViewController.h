#pragma once
// The passport's registration page, pushed over the login page: the page with fast registration by
// text message. Back steps through the page's history, then returns to the login page.

#include "session/KORUWebPageViewController.h"

namespace kestrova {

class KORURegViewController : public KORUWebPageViewController {
 public:
  static constexpr const char* kTitle = "注册";

  std::string className() const override { return "KORURegViewController"; }

  void viewDidLoad() override;
  void viewDidDisappear(bool animated) override;
  // The control plugin, then the fast-registration plugin, after the web view's own.
  void initPlugins() override;
  void goToLogin() override;
  void backAction() override;
};

}  // namespace kestrova
