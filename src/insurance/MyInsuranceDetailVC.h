#pragma once
// One insurance holding of the logged-in user: the held amount counting up, the product's expected
// yield and holding period, how payouts are received and whether the ID card is accepted for
// them, and a button to buy the product again (through the account checks and the purchase
// notes). Opened from my finance: construct, set itemAsset, push.

#include <memory>
#include <string>

#include "account/UploadCardViewController.h"
#include "api/AccountRecords.h"
#include "api/ProductRecords.h"
#include "base/BaseViewController.h"
#include "cards/AccountAndCardManager.h"
#include "insurance/InsuranceFigureCard.h"
#include "insurance/KTProductDescriptionController.h"
#include "kit/ui/Button.h"
#include "kit/ui/Label.h"
#include "kit/ui/ScrollView.h"
#include "ui/KTDFooterView.h"
#include "ui/NumberJumpLabel.h"

namespace kestrova {

class MyInsuranceDetailVC : public BaseViewController,
                            public AccountAndCardManagerDelegate,
                            public ProductDescriptionControllerDelegate,
                            public UploadCardDelegate {
 public:
  std::string className() const override { return "MyInsuranceDetailVC"; }

  std::shared_ptr<AccountItemAsset> itemAsset;

  void viewDidLoad() override;
  void viewDidAppear(bool animated) override;

  // --- Actions.
  void clickBuy();
  void clickUpload();
  void clickMoreButton() { intoBuyAndIncomeDetailBy(0); }
  void clickAssetButton() { intoBuyAndIncomeDetailBy(1); }
  void intoBuyAndIncomeDetailBy(int index);
  void checkInsuranceConstraint();
  void didUpdateAccountAsset();
  void successUploadCard() override;
  void cancelUploadCard() override;
  void successBindCard() override;
  void productDescriptionControllerDidClickConfirm(KTProductDescriptionController& controller) override;

  // The payout card's status line for an ID-card audit state, and whether it offers the upload.
  static std::string uploadStatusText(int identifyAuthStatus);
  static bool offersUpload(int identifyAuthStatus);

  const std::shared_ptr<ProductItem>& productItem() const { return productItem_; }
  bool productLoaded() const { return productLoaded_; }
  const std::shared_ptr<kit::ScrollView>& scrollView() const { return scrollView_; }
  const std::shared_ptr<kit::View>& headerView() const { return headerView_; }
  const std::shared_ptr<kit::View>& footerView() const { return footerView_; }
  const std::shared_ptr<NumberJumpLabel>& valueLabel() const { return valueLabel_; }
  const std::shared_ptr<InsuranceFigureCard>& rateView() const { return rateView_; }
  const std::shared_ptr<InsuranceFigureCard>& durationView() const { return durationView_; }
  const std::shared_ptr<KTDFooterView>& buttonFooter() const { return buttonFooter_; }
  const std::shared_ptr<kit::Label>& statusLabel() const { return statusLabel_; }
  const std::shared_ptr<kit::Button>& uploadButton() const { return uploadButton_; }
  const std::shared_ptr<AccountAndCardManager>& accountCardManager() const { return accountCardManager_; }

 private:
  std::shared_ptr<MyInsuranceDetailVC> self() {
    return std::static_pointer_cast<MyInsuranceDetailVC>(shared_from_this());
  }
  void initContentView();
  std::shared_ptr<kit::View> getHeaderWithFrame(const kit::Rect& frame);
  std::shared_ptr<kit::View> getFooterWithFrame(const kit::Rect& frame);
  void rebuildFooter();
  void alert(const std::string& message);
  void logEvent(const std::string& eventId, const std::optional<std::string>& label = std::nullopt);
  void hideHuds();

  std::shared_ptr<ProductItem> productItem_;
  bool productLoaded_ = false;
  std::shared_ptr<kit::ScrollView> scrollView_;
  std::shared_ptr<kit::View> headerView_;
  std::shared_ptr<kit::View> footerView_;
  std::shared_ptr<NumberJumpLabel> valueLabel_;
  std::shared_ptr<InsuranceFigureCard> rateView_;
  std::shared_ptr<InsuranceFigureCard> durationView_;
  std::shared_ptr<KTDFooterView> buttonFooter_;
  std::shared_ptr<kit::Label> statusLabel_;
  std::shared_ptr<kit::Button> uploadButton_;
  std::shared_ptr<AccountAndCardManager> accountCardManager_;
};

}  // namespace kestrova
