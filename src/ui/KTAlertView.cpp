/*
 * Builds the app's alert on the kit alert view. When the lock notification arrives, the alert
 * records itself in the shared component manager and then closes without animation. Extra button
 * titles are appended after whatever the base set up from the cancel title.
 */
#include "ui/KTAlertView.h"

#include "ui/KTAppComponentManager.h"

namespace kestrova {

KTAlertView::KTAlertView(kit::Asker asker, std::string title, std::string message,
                         std::weak_ptr<kit::AlertViewDelegate> delegate,
                         std::optional<std::string> cancelButtonTitle,
                         std::vector<std::string> otherButtonTitles)
    : kit::AlertView(std::move(asker), std::move(title), std::move(message), std::move(delegate),
                     std::move(cancelButtonTitle)) {
  for (auto& other : otherButtonTitles) addButton(std::move(other));
  // The token is the alert's member: the registration ends with the alert.
  lockObserver_ = kit::NotificationCenter::defaultCenter().addObserver(
      LockDidAppear_Notification, [this](const kit::Notification&) { lockDidAppear(); });
}

KTAlertView::~KTAlertView() = default;

void KTAlertView::lockDidAppear() {
  // The manager is updated only when a shared_ptr owns the alert; the dismissal below runs either
  // way.
  if (auto self = std::static_pointer_cast<kit::AlertView>(weak_from_this().lock()))
    KTAppComponentManager::sharedManager().setCurrentAlert(self);
  // Closes as if button 0 were clicked, with false to skip the animation.
  dismissWithClickedButtonIndex(0, false);
}

}  // namespace kestrova
