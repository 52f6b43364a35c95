#pragma once
// Puts the identity screens in their places: the account-opening form behind the open-account
// gate. The risk result opens from the personal centre.

namespace kestrova {

class UserCenterController;

void installIdentityScreens(UserCenterController& userCenter);

}  // namespace kestrova
