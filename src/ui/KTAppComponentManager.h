#pragma once
// Keeps the last alert and action sheet that closed because the pattern lock appeared.
#include <memory>

#include "kit/ui/ActionSheet.h"
#include "kit/ui/AlertView.h"

namespace kestrova {

// Posted on the default centre right after the pattern-lock screen is presented.
inline constexpr const char* LockDidAppear_Notification = "LockDidAppear_Notification";

class KTAppComponentManager {
 public:
  static KTAppComponentManager& sharedManager();

  const std::shared_ptr<kit::AlertView>& currentAlert() const { return currentAlert_; }
  void setCurrentAlert(std::shared_ptr<kit::AlertView> alert) { currentAlert_ = std::move(alert); }
  const std::shared_ptr<kit::ActionSheet>& currentActionSheet() const { return currentActionSheet_; }
  void setCurrentActionSheet(std::shared_ptr<kit::ActionSheet> sheet) {
    currentActionSheet_ = std::move(sheet);
  }

 private:
  KTAppComponentManager() = default;
  std::shared_ptr<kit::AlertView> currentAlert_;
  std::shared_ptr<kit::ActionSheet> currentActionSheet_;
};

}  // namespace kestrova
