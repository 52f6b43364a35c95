#pragma once
// The screen on which an insurance product is bought. It loads the user's cards and contact
// address into the buy form, and "确认投钱" runs the purchase: the order preview, the insurer
// account, the risk level, the card's payment channel (switched with an SMS code when needed),
// the confirmation screen, the payment, and the result screen.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "addresses/regions/KTProvincePickerViewController.h"
#include "api/AddressRecords.h"
#include "api/CardRecords.h"
#include "api/InsuranceRecords.h"
#include "api/ProductRecords.h"
#include "base/BaseViewController.h"
#include "cards/ChangeCardChannelVC.h"
#include "cards/KTCardPickerViewController.h"
#include "insurance/InsuranceScreens.h"
#include "insurance/KTInsuranceBuyDataSource.h"
#include "insurance/KTInsuranceConfirmOrderVC.h"
#include "kit/foundation/Error.h"
#include "kit/ui/Button.h"
#include "kit/ui/TableView.h"
#include "kit/ui/TapGuard.h"
#include "trading/KTTransationResultViewController.h"

namespace kestrova {

class KestrovaRequest;

class KTInsuranceBuyVC : public BaseViewController,
                         public KTInsuranceBuyDataSourceDelegate,
                         public KTBuyCardPickerDelegate,
                         public KTProvincePickerDelegate,
                         public KTInsuranceConfirmOrderDelegate,
                         public ChangeCardChannelDelegate,
                         public TransationResultDelegate {
 public:
  static constexpr double kFooterHeight = 81;
  static constexpr double kHeaderHeight = 50;

  std::string className() const override { return "KTInsuranceBuyVC"; }

  std::shared_ptr<ProductItem> productItem;
  bool hasUpdateRisk = false;

  void viewDidLoad() override;

  // --- Data.
  void updateData();
  void errorLoadData(const std::string& message);
  void parseItemBankList(std::vector<std::shared_ptr<BankInfoItem>> cards);
  void updateView();

  // --- Form events.
  void completeInputByCell(TransationInputCell&, const std::string&) override {}
  void incompleteInputByCell(TransationInputCell&, const std::string&) override {}
  void beginInputByCell(TransationInputCell& cell) override;
  void endInputByCell(TransationInputCell& cell) override;
  void keyboardWillShow(const kit::Notification& notification);
  void keyboardWillHide();
  void changeTableView(double offset);
  void clickRight();
  void clickBuyButton();

  // --- Pickers.
  void clickBankCell() override;
  void clickBankCityCell() override;
  void clickAddressCityCell() override;
  void selectIndex(int index) override;
  void selectPicker(KTProvincePickerViewController& picker, const std::string& province, int32_t provinceRow,
                    const std::string& city, int32_t cityRow) override;

  // --- The purchase.
  void doBuyInsurance();
  void checkOpenAccount();
  void checkRiskLevel();
  void checkCardChannel();
  void changeChannel();
  void cardChannelDidChange(const std::string& smsCode) override;
  void confirmOrder();
  void orderDidConfirm() override;
  void dealResult(const std::optional<kit::Error>& error, std::shared_ptr<KestrovaRequest> request);
  void backTransationResult() override;

  // What a payment's answer leads to: a result screen, or one of three alerts.
  struct ResultStep {
    enum Kind { Result, NoNetworkAlert, BusyAlert, ServerAlert } kind = Result;
    InsuranceResultInfo info;
    std::string message;  // of the server alert
  };
  static ResultStep resultFor(const std::optional<kit::Error>& error, const InsuranceTransationOrder* order,
                              const ProductItem& product);
  // The risk message for a constraint answer, or none when the purchase may go on.
  static std::optional<std::string> riskMessage(bool vaildRiskLevel, bool hasRiskRecord,
                                                uint32_t insuranceType,
                                                const std::optional<std::string>& styleName);

  // --- State, for tests.
  const std::shared_ptr<KTInsuranceBuyDataSource>& dataSource() const { return dataSource_; }
  const std::shared_ptr<kit::TableView>& tableView() const { return tableView_; }
  const std::shared_ptr<kit::Button>& buyButton() const { return buyButton_; }
  const std::shared_ptr<BankInfoItem>& defaultBankInfo() const { return defaultBankInfo_; }
  const std::vector<std::shared_ptr<BankInfoItem>>& bankArray() const { return bankArray_; }
  const std::shared_ptr<InsuranceTransationOrder>& transationOrder() const { return transationOrder_; }
  const std::shared_ptr<InsuranceOrderModel>& displayOrder() const { return displayOrder_; }
  const std::shared_ptr<CardChannelModel>& cardChannel() const { return cardChannel_; }
  const std::shared_ptr<KTCardPickerViewController>& cardPicker() const { return cardPicker_; }
  const std::shared_ptr<KTProvincePickerViewController>& addressPicker() const { return addressPicker_; }
  const std::shared_ptr<KTProvincePickerViewController>& bankCityPicker() const { return bankCityPicker_; }
  int pickerIndex() const { return pickerIndex_; }
  double bottom() const { return bottom_; }

 private:
  std::shared_ptr<KTInsuranceBuyVC> self() {
    return std::static_pointer_cast<KTInsuranceBuyVC>(shared_from_this());
  }
  void addFooterView();
  void showHud();
  void hideHud();
  void alert(const std::string& message, const std::string& button,
             std::function<void(int)> handler = nullptr, const std::string& title = "",
             const std::string& cancel = "");
  void showPicker(const std::shared_ptr<kit::ViewController>& picker);
  // Province and city rows for the names, kept within the rows the pickers have.
  static std::pair<int32_t, int32_t> clampedRows(int32_t province, int32_t city);

  std::shared_ptr<KTInsuranceBuyDataSource> dataSource_;
  std::shared_ptr<BankInfoItem> defaultBankInfo_;
  std::vector<std::shared_ptr<BankInfoItem>> bankArray_;
  std::shared_ptr<CardChannelModel> cardChannel_;
  std::shared_ptr<InsuranceTransationOrder> transationOrder_;
  // The order's checks (until the overlay goes) and its payment (until its answer) each run once.
  kit::TapGuard orderGuard_;
  kit::TapGuard payGuard_;
  std::shared_ptr<InsuranceOrderModel> displayOrder_;
  std::shared_ptr<kit::TableView> tableView_;
  std::shared_ptr<kit::Button> buyButton_;
  std::shared_ptr<KTCardPickerViewController> cardPicker_;
  int pickerIndex_ = 0;
  double bottom_ = 0;
  std::shared_ptr<KTProvincePickerViewController> addressPicker_;
  int32_t addressProvinceIndex_ = 0;
  int32_t addressCityIndex_ = 0;
  std::shared_ptr<KTProvincePickerViewController> bankCityPicker_;
  int32_t bankProvinceIndex_ = 0;
  int32_t bankCityIndex_ = 0;
  std::shared_ptr<AddressModel> recordAddress_;
  std::optional<std::string> recordBankProvince_;
  std::optional<std::string> recordBankCity_;
};

}  // namespace kestrova
