#pragma once
// Installs the personal centre as the side menu's personal-centre screen.

namespace kestrova {

class UserCenterController;

void installPersonalCenterScreens(UserCenterController& userCenter);

}  // namespace kestrova
