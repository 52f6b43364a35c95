#pragma once
// The app's alert: closes itself, without animation, as soon as the pattern lock appears.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/foundation/NotificationCenter.h"
#include "kit/ui/AlertView.h"

namespace kestrova {

class KTAlertView : public kit::AlertView {
 public:
  KTAlertView(kit::Asker asker, std::string title, std::string message,
              std::weak_ptr<kit::AlertViewDelegate> delegate, std::optional<std::string> cancelButtonTitle,
              std::vector<std::string> otherButtonTitles = {});
  ~KTAlertView() override;

  void lockDidAppear();

 private:
  kit::ObserverToken lockObserver_;
};

}  // namespace kestrova
