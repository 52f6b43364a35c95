#include "insurance/InsuranceScreens.h"

#include "kit/foundation/Localized.h"
#include "kit/ui/Toast.h"

namespace kestrova {

InsuranceEntries& insuranceEntries() {
  static InsuranceEntries entries;
  return entries;
}

void insuranceEntryUnavailable() {
  kit::Toast::show(kit::localizedString("insurance_entry_unavailable"), 3.0, kit::ToastPosition::Center);
}

}  // namespace kestrova
