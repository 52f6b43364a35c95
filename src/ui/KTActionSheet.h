#pragma once
// The app's action sheet: the cancel button always comes last, and the sheet closes itself, without
// animation, as soon as the pattern lock appears.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/foundation/NotificationCenter.h"
#include "kit/ui/ActionSheet.h"

namespace kestrova {

class KTActionSheet : public kit::ActionSheet {
 public:
  KTActionSheet(kit::Asker asker, std::string title, std::weak_ptr<kit::ActionSheetDelegate> delegate,
                std::optional<std::string> cancelButtonTitle,
                std::optional<std::string> destructiveButtonTitle,
                std::vector<std::string> otherButtonTitles = {});
  ~KTActionSheet() override;

  void lockDidAppear();

 private:
  kit::ObserverToken lockObserver_;
};

}  // namespace kestrova
