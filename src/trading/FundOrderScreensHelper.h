#pragma once
// Start-up wiring of the fund order screens: the home screen's buy entry opens the buy screen.

namespace kestrova {

class UserCenterController;

void installFundOrderScreens(UserCenterController& userCenter);

}  // namespace kestrova
