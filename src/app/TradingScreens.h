#pragma once
// Puts the fund screens where the app opens them: my finance as the user centre's destination and
// as the home header's entry, the buy screen behind the home's and a holding's buy entries, the
// sell steps behind a holding's bar, and the links of a transaction's result.
namespace kestrova {

class UserCenterController;

void installTradingScreens(UserCenterController& userCenter);

}  // namespace kestrova
