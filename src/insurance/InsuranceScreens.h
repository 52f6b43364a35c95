#pragma once
// The insurance screens' ties to screens of other features, each a settable factory; the app sets
// each of them to its own screen at start-up unless it was set before.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "account/UploadCardViewController.h"
#include "kit/ui/ViewController.h"
#include "trading/KTTransationResultViewController.h"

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

struct InsuranceEntries {
  using Screen = std::function<std::shared_ptr<kit::ViewController>()>;
  // The transaction result, pushed; its delegate leads back to where the purchase began.
  std::function<std::shared_ptr<kit::ViewController>(const InsuranceResultInfo&,
                                                     std::weak_ptr<TransationResultDelegate> delegate)>
      transationResult;
  // The risk evaluation, pushed.
  Screen riskEvaluation;
  // The ID-card upload, pushed; it tells its delegate of a successful application or that the user
  // left.
  std::function<std::shared_ptr<kit::ViewController>(std::weak_ptr<UploadCardDelegate> delegate)> uploadCard;
  // One holding's income (index 0) or transaction (index 1) list, pushed.
  std::function<std::shared_ptr<kit::ViewController>(const std::string& itemId, const std::string& itemName, int index)>
      itemDetail;
};
InsuranceEntries& insuranceEntries();

// Shown when a screen of another feature is not installed.
void insuranceEntryUnavailable();

}  // namespace kestrova
