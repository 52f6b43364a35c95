#pragma once
// Puts "我的项目" where the user reaches it: the side menu's row and the home screen's header.

namespace kestrova {

class UserCenterController;

void installCrowdFundMineScreens(UserCenterController& userCenter);

}  // namespace kestrova
