/*
 * Gives the account and card manager a factory that builds the account-opening screen from
 * whatever setup the manager passes in.
 */
#include "app/IdentityScreens.h"

#include "account/KTOpenAccountViewController.h"
#include "app/UserCenterController.h"
#include "cards/AccountAndCardManager.h"

namespace kestrova {

void installIdentityScreens(UserCenterController&) {
  AccountAndCardManager::setOpenAccountScreenFactory(
      [](const OpenAccountSetup& setup) -> std::shared_ptr<kit::ViewController> {
        return KTOpenAccountViewController::create(setup);
      });
}

}  // namespace kestrova
