#pragma once
// Sets the home screen's insurance entries (product detail, purchase notes and buy screen), my
// finance's screens of an insurance holding and of a bank or insurance transaction, and each of
// the insurance screens' ties to other features unless it was set before.

namespace kestrova {

void installInsuranceScreens();

}  // namespace kestrova
