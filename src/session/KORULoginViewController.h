#pragma once
// The passport's login page inside the app: the page under the app's navigation bar, titled by the
// string table, with "注册" leading to the registration page. Back always closes the login flow.

#include "session/KORUWebPageViewController.h"

namespace kestrova {

class KORULoginViewController : public KORUWebPageViewController {
 public:
  static constexpr const char* kRegisterTitle = "注册";

  ~KORULoginViewController() override;
  std::string className() const override { return "KORULoginViewController"; }

  void viewDidLoad() override;
  void createNavBar();
  void goToLogin() override;
  // Pushes a new registration screen.
  void guideRegister();
  void backAction() override;
};

}  // namespace kestrova
