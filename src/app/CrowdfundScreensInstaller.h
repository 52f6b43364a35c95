#pragma once
// Installs the crowdfunding screens: the project detail and the order form on the home screen's
// entries.

namespace kestrova {

class UserCenterController;

void installCrowdfundScreens(UserCenterController& userCenter);

}  // namespace kestrova
