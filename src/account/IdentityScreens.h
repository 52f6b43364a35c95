#pragma once
// Puts the identity screens in their places: the account-opening form behind the open-account
// gate, and the risk result (with its questionnaire) as a user-centre row.

namespace kestrova {

class UserCenterController;

void installIdentityScreens(UserCenterController& userCenter);

}  // namespace kestrova
