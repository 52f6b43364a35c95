#pragma once
// "结果详情": the outcome of a crowdfunding payment, with "我知道了", which hands back to the
// payment screen so it can leave the purchase, and "查看详情 >", which opens the project's
// transaction list. The payment screen fills it before its view loads.

#include <memory>
#include <string>

#include "base/BaseViewController.h"
#include "kit/ui/Button.h"
#include "trading/KTTransationResultViewController.h"

namespace kestrova {

class MyCrowdFundTransationResultVC : public BaseViewController {
 public:
  enum State : unsigned { kSuccess = 0, kFailure = 1, kProcessing = 2 };

  std::string className() const override { return "MyCrowdFundTransationResultVC"; }

  std::string projectId;
  std::string projectName;
  std::string packageName;
  unsigned transationState = kSuccess;
  std::string status;
  std::string statusDesc;
  std::weak_ptr<TransationResultDelegate> delegate;

  void viewDidLoad() override;
  void viewDidAppear(bool animated) override;
  void viewDidDisappear(bool animated) override;
  void backAction() override;
  void displayItemDetail();

  const std::string& statusImageName() const { return statusImageName_; }
  bool displayButtonHidden() const { return displayButtonHidden_; }
  const std::shared_ptr<kit::Button>& buttonConfirm() const { return buttonConfirm_; }
  const std::shared_ptr<kit::Button>& buttonDisplay() const { return buttonDisplay_; }

 private:
  void initData();
  void initView();

  std::string statusImageName_;
  bool displayButtonHidden_ = false;
  std::shared_ptr<kit::Button> buttonConfirm_, buttonDisplay_;
};

}  // namespace kestrova
