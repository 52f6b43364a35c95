#pragma once
// What the insurance screens tell the screens of other features they open.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "base/Navigator.h"

namespace kestrova {

// What a purchase's result screen shows.
struct InsuranceResultInfo {
  std::string itemId;
  std::string itemName;
  std::optional<int> transationState;  // none: not known
  std::string status;
  std::string statusDesc;
  std::string buyTime;
  bool hasUpload = false;
  bool operator==(const InsuranceResultInfo&) const = default;
};

// The result screen's request for a purchase's result; its delegate leads back to where the
// purchase began.
screens::TransationResult resultRequest(const InsuranceResultInfo& info,
                                        std::weak_ptr<TransationResultDelegate> delegate);

// Shown when a screen of another feature is not installed.
void insuranceEntryUnavailable();

}  // namespace kestrova
