/*
 * Builds the app's action sheet on top of the kit sheet. When the lock notification arrives, the
 * sheet hands itself to the shared component manager and closes through its cancel button without
 * animation. The constructor adds the other titles first and the cancel title last, so cancel is
 * always the final button.
 */
#include "ui/KTActionSheet.h"

#include "ui/KTAppComponentManager.h"

namespace kestrova {

// The cancel title is passed to the base as nullopt so that it can be appended after the other
// buttons; the destructive title goes to the base unchanged.
KTActionSheet::KTActionSheet(kit::Asker asker, std::string title,
                             std::weak_ptr<kit::ActionSheetDelegate> delegate,
                             std::optional<std::string> cancelButtonTitle,
                             std::optional<std::string> destructiveButtonTitle,
                             std::vector<std::string> otherButtonTitles)
    : kit::ActionSheet(std::move(asker), std::move(title), std::move(delegate), std::nullopt,
                       std::move(destructiveButtonTitle)) {
  for (auto& other : otherButtonTitles) addButton(std::move(other));
  if (cancelButtonTitle) {
    addButton(std::move(*cancelButtonTitle));
    // With three other titles and a cancel title, the cancel button gets index 3.
    setCancelButtonIndex(numberOfButtons() - 1);
  }
  // The token is the sheet's member: the registration ends with the sheet.
  lockObserver_ = kit::NotificationCenter::defaultCenter().addObserver(
      LockDidAppear_Notification, [this](const kit::Notification&) { lockDidAppear(); });
}

KTActionSheet::~KTActionSheet() = default;

void KTActionSheet::lockDidAppear() {
  // The manager is updated only when a shared_ptr owns the sheet; the sheet is dismissed either
  // way.
  if (auto self = std::static_pointer_cast<kit::ActionSheet>(weak_from_this().lock()))
    KTAppComponentManager::sharedManager().setCurrentActionSheet(self);
  dismissWithClickedButtonIndex(cancelButtonIndex(), false);
}

}  // namespace kestrova
