#pragma once
// Stands in the centre of the frame until the home screen exists: the app's name, version and
// launch state.

#include <string>

#include "kit/ui/ViewController.h"

namespace kestrova::sim {

class PlaceholderScreen : public kit::ViewController {
 public:
  PlaceholderScreen(std::string appName, std::string version, int launchState);
  std::string className() const override { return "PlaceholderScreen"; }
  void viewDidLoad() override;

 private:
  std::string appName_;
  std::string version_;
  int launchState_;
};

}  // namespace kestrova::sim
