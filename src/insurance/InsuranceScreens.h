#pragma once
// The insurance screens' ties to screens of other features, each a settable factory, and the one
// call that installs the insurance screens into the home screen.
//
// installInsuranceScreens() sets each of them to the app's own screen unless it was set before.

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

// Sets the home screen's insurance entries (product detail, purchase notes and buy screen) and my
// finance's screens of an insurance holding and of a bank or insurance transaction.
void installInsuranceScreens();

// Shown when a screen of another feature is not installed.
void insuranceEntryUnavailable();

}  // namespace kestrova
