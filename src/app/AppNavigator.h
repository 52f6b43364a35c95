#pragma once
// The app's navigator: the screen behind every name a feature may open. Installed at start-up.

#include <memory>

#include "base/Navigator.h"

namespace kestrova {

class AppNavigator : public Navigator {
 public:
  std::shared_ptr<kit::ViewController> screen(const ScreenRequest& request) override;
};

}  // namespace kestrova
