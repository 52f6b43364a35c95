/*
 * Hooks the bind-card form to the province picker's chooseOver and answers card-product lookups
 * from the shared FinanceManager, which is asked at each lookup rather than at install.
 */
#include "app/CardScreens.h"

#include "addresses/regions/KTProvincePickerViewController.h"
#include "cards/CardProductLookup.h"
#include "cards/KTBindCardViewController.h"
#include "products/FinanceManager.h"

namespace kestrova {

void installCardScreens() {
  KTBindCardViewController::setRegionChooser(&KTProvincePickerViewController::chooseOver);
  setCardProductLookup(
      [](const std::string& itemId) { return FinanceManager::sharedManager().productOf(itemId); });
}

}  // namespace kestrova
