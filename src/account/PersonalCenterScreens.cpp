#include "account/PersonalCenterViewController.h"
#include "app/UserCenterController.h"

namespace kestrova {

// Registers a factory that makes the personal centre through create(), so its notification
// observers are in place.
void installPersonalCenterScreens(UserCenterController& userCenter) {
  userCenter.setScreenFactory(UserCenterDestination::PersonalCenter,
                              [] { return PersonalCenterViewController::create(); });
}

}  // namespace kestrova
