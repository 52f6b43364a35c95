/*
 * Copies each field of a purchase's info into the result screen's request, and shows the toast
 * used when another feature's screen is not installed.
 */
#include "insurance/InsuranceScreens.h"

#include <utility>

#include "kit/foundation/Localized.h"
#include "kit/ui/Toast.h"

namespace kestrova {

screens::TransationResult resultRequest(const InsuranceResultInfo& info,
                                        std::weak_ptr<TransationResultDelegate> delegate) {
  screens::TransationResult request;
  request.itemId = info.itemId;
  request.itemName = info.itemName;
  request.transationState = info.transationState;
  request.status = info.status;
  request.statusDesc = info.statusDesc;
  request.buyTime = info.buyTime;
  request.hasUpload = info.hasUpload;
  // The request takes the delegate as a weak pointer, so it does not own the screen it leads back
  // to.
  request.delegate = std::move(delegate);
  return request;
}
void insuranceEntryUnavailable() {
  // The text comes from the localized string table and stays three seconds at the centre.
  kit::Toast::show(kit::localizedString("insurance_entry_unavailable"), 3.0, kit::ToastPosition::Center);
}

}  // namespace kestrova
