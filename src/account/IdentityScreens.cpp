/*
 * Registers the identity screens: a factory that builds the account-opening form from each setup
 * it is given, and a user-centre row that creates a new risk-result screen whenever it is opened.
 */
#include "account/IdentityScreens.h"

#include "account/KTEvaluationResultViewController.h"
#include "account/KTOpenAccountViewController.h"
#include "app/UserCenterController.h"
#include "cards/AccountAndCardManager.h"

namespace kestrova {

void installIdentityScreens(UserCenterController& userCenter) {
  AccountAndCardManager::setOpenAccountScreenFactory(
      [](const OpenAccountSetup& setup) -> std::shared_ptr<kit::ViewController> {
        return KTOpenAccountViewController::create(setup);
      });
  userCenter.addPushRow({"风险测评", ""}, [] { return KTEvaluationResultViewController::create(); });
}

}  // namespace kestrova
