/*
 * Registers how the personal centre and its risk-evaluation result screen are built, with each
 * factory creating a new screen per call.
 */
#include "account/KTEvaluationResultViewController.h"
#include "account/PersonalCenterViewController.h"
#include "app/UserCenterController.h"

namespace kestrova {

void installPersonalCenterScreens(UserCenterController& userCenter) {
  PersonalCenterViewController::setRiskResultScreenFactory([] { return KTEvaluationResultViewController::create(); });
  userCenter.setScreenFactory(UserCenterDestination::PersonalCenter,
                              [] { return PersonalCenterViewController::create(); });
}

}  // namespace kestrova
