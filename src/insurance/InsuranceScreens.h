#pragma once
// The insurance screens' ties to screens of other features, each a settable factory, and the one
// call that installs the insurance screens into the home screen.
//
// Until a factory is set: the transaction result opens the insurance result screen below, and the
// risk evaluation, the ID-card upload and the holding's income and transaction lists show a short
// notice that they are not available yet.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/base/BaseViewController.h"
#include "kit/ui/Button.h"
#include "ui/TransationStatusView.h"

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
  // The transaction result, pushed; `back` is its way back to where the purchase began.
  std::function<std::shared_ptr<kit::ViewController>(const InsuranceResultInfo&, std::function<void()> back)>
      transationResult;
  // The risk evaluation, pushed.
  Screen riskEvaluation;
  // The ID-card upload, pushed; it reports a successful application or that the user left.
  std::function<std::shared_ptr<kit::ViewController>(std::function<void()> success, std::function<void()> cancel)>
      uploadCard;
  // One holding's income (index 0) or transaction (index 1) list, pushed.
  std::function<std::shared_ptr<kit::ViewController>(const std::string& itemId, const std::string& itemName, int index)>
      itemDetail;
};
InsuranceEntries& insuranceEntries();

// Sets the home screen's insurance entries: product detail, purchase notes and buy screen.
void installInsuranceScreens();

// Shown when a screen of another feature is not installed.
void insuranceEntryUnavailable();

// The end of a purchase: the state mark, the status and its description, and one button that
// returns to where the purchase began. Reservations read "预约成功" in states 0 to 2 and "预约失败"
// in state 5; a failure shows the red mark, a booking still under way (6), timed out (7) or of no
// known state the waiting mark.
class InsuranceResultViewController : public BaseViewController {
 public:
  InsuranceResultViewController(InsuranceResultInfo info, std::function<void()> back);
  std::string className() const override { return "InsuranceResultViewController"; }
  void viewDidLoad() override;
  void backAction() override;

  const InsuranceResultInfo& info() const { return info_; }
  const std::shared_ptr<TransationStatusView>& statusView() const { return statusView_; }
  const std::shared_ptr<kit::Button>& doneButton() const { return doneButton_; }

  // The status line, description, mark and button title for a result.
  struct Shown {
    std::string status;
    std::string desc;
    std::string markName;
    std::string button;
  };
  static Shown shownFor(const InsuranceResultInfo& info);

 private:
  InsuranceResultInfo info_;
  std::function<void()> back_;
  std::shared_ptr<TransationStatusView> statusView_;
  std::shared_ptr<kit::Button> doneButton_;
};

}  // namespace kestrova
