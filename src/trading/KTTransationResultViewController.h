#pragma once
// "结果详情": the end of a money movement (a fund purchase or sale, an insurance booking). The
// caller fills in the outcome and pushes it; the screen turns the state into a status picture and
// line, up to three dated steps on a small timeline, a main button that ends the flow (or leads to
// the ID-card upload after a booking) and a link to the product's transactions. Where the flow
// ends is the delegate's choice.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/BaseViewController.h"
#include "kit/ui/Button.h"
#include "kit/ui/ScrollView.h"
#include "ui/StyledText.h"
#include "ui/TransationStatusView.h"

namespace kestrova {

class TransationResultDelegate {
 public:
  virtual ~TransationResultDelegate() = default;
  // The customer has finished with the result.
  virtual void backTransationResult() = 0;
};

class KTTransationResultViewController : public BaseViewController {
 public:
  // The states a caller reports.
  enum State : int32_t {
    kStateBought = 0,  // purchase or booking accepted (1 and 2 alike)
    kStateSold = 3,    // sale accepted (4 alike)
    kStateFailed = 5,
    kStateProcessing = 6,
    kStateTimedOut = 7,  // processing timed out; only to be acknowledged
  };

  static std::shared_ptr<KTTransationResultViewController> create();
  std::string className() const override { return "KTTransationResultViewController"; }

  // --- Set by the caller before the screen is shown.
  std::string itemId;
  std::string itemName;
  std::string money;  // yuan, "%.2f"
  std::optional<std::string> textDateOne, textTitleOne, textDateTwo, textTitleTwo, textDateThree,
      textTitleThree;
  // None when the outcome is not known: shown as still waiting, never as a success.
  std::optional<int32_t> transationState;
  StyledText status;
  std::string statusDesc;
  std::string buyTime;
  bool hasUpload = false;
  std::weak_ptr<TransationResultDelegate> delegate;

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;

  // Works out the picture, the status line, the steps and the buttons from what the caller set.
  void prepareContent();
  // Shows the outcome again after the caller changed it (an order followed while it is shown).
  void refreshContent();

  // --- Derived (after prepareContent).
  std::string statusImageName;
  std::vector<std::string> titleArray, dateArray, iconArray;
  std::string confirmButtonTitle;
  std::string displayButtonTitle;
  bool displayButtonHidden = false;
  bool confirmRunsUpload = false;

  // --- Actions.
  void backAction() override;
  void clickDisplay();
  void clickUpload();

  const std::shared_ptr<TransationStatusView>& statusView() const { return statusView_; }
  const std::shared_ptr<kit::Button>& buttonConfirm() const { return buttonConfirm_; }
  const std::shared_ptr<kit::Button>& buttonDisplay() const { return buttonDisplay_; }
  const std::shared_ptr<kit::ScrollView>& scrollView() const { return scrollView_; }
  // The timeline's steps as drawn (title labels), for tests.
  size_t drawnStepCount() const { return drawnSteps_; }

  static const kit::Color kMoneyColor;

 private:
  void buildViews();
  bool isBankOrInsurance() const;

  std::shared_ptr<kit::ScrollView> scrollView_;
  std::shared_ptr<TransationStatusView> statusView_;
  std::shared_ptr<kit::Button> buttonConfirm_;
  std::shared_ptr<kit::Button> buttonDisplay_;
  size_t drawnSteps_ = 0;
};

}  // namespace kestrova
