#pragma once
// Puts the holdings screens where the app opens them: my finance as the user centre's destination
// and as the home header's entry.
namespace kestrova {

class UserCenterController;

void installTradingScreens(UserCenterController& userCenter);

}  // namespace kestrova
