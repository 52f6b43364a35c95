#pragma once
// Stands in the centre of the frame until the home screen exists: the app's name, version and
// launch state, under a bar whose menu button opens the side menu and whose notice button opens the
// notice centre.

#include <functional>
#include <string>

#include "base/BaseViewController.h"

namespace kestrova::sim {

class PlaceholderScreen : public BaseViewController {
 public:
  // Serves no account: it stays when a session ends.
  bool servesAccount() const override { return false; }
  PlaceholderScreen(std::string appName, std::string version, std::function<int()> launchState);
  std::string className() const override { return "PlaceholderScreen"; }
  void viewDidLoad() override;

 private:
  std::string appName_;
  std::string version_;
  std::function<int()> launchState_;
};

}  // namespace kestrova::sim
