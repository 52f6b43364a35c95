#pragma once
// "支付确认": pays an order with one of the user's cards and the payment password. The password is
// encrypted, the card's channel asked, the order paid and followed until it settles (the trade
// manager's per-order window), and the outcome shown on the result screen or in an alert. Leaving
// the result returns the stack to the screen that started the purchase.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "api/CardRecords.h"
#include "api/CrowdFundRecords.h"
#include "base/BaseViewController.h"
#include "cards/KTCardPickerViewController.h"
#include "crowdfund/order/KTCrowfundBuyDataSource.h"
#include "crowdfund/order/MyCrowdFundTransationResultVC.h"
#include "kit/foundation/Error.h"
#include "kit/ui/Button.h"
#include "kit/ui/TableView.h"
#include "kit/ui/TapGuard.h"

namespace kestrova {

class KTCrowfundBuyVC : public BaseViewController,
                        public TransationInputDelegate,
                        public KTCrowfundBuyDataSourceDelegate,
                        public KTBuyCardPickerDelegate,
                        public TransationResultDelegate {
 public:
  std::string className() const override { return "KTCrowfundBuyVC"; }

  const std::shared_ptr<OrderModel>& order() const { return order_; }
  void setOrder(std::shared_ptr<OrderModel> order) { order_ = std::move(order); }

  void viewDidLoad() override;
  void updateData();
  void parseItemBankList(const std::vector<std::shared_ptr<BankInfoItem>>& cards);
  void updateView();
  void clickBuyButton();
  // The pay outcome: the result screen, or an alert that keeps the form.
  void dealResult(const std::optional<kit::Error>& error);
  void backTransationResult() override;

  void completeInputByCell(TransationInputCell& cell, const std::string& text) override;
  void incompleteInputByCell(TransationInputCell& cell, const std::string& text) override;
  void endInputByCell(TransationInputCell& cell) override;
  void beginInputByCell(TransationInputCell& cell) override;
  void clickBankCell() override;
  void selectIndex(int index) override;

  const std::shared_ptr<BankInfoItem>& defaultBankInfo() const { return defaultBankInfo_; }
  const std::shared_ptr<kit::Button>& buyButton() const { return buyButton_; }
  const std::shared_ptr<KTCrowfundBuyDataSource>& dataSource() const { return dataSource_; }
  const std::shared_ptr<KTCardPickerViewController>& cardPicker() const { return cardPicker_; }
  int pickerIndex() const { return pickerIndex_; }

 private:
  std::shared_ptr<KTCrowfundBuyVC> self() {
    return std::static_pointer_cast<KTCrowfundBuyVC>(shared_from_this());
  }
  void addFooterView();
  // The button needs a password of 6 to 20 characters and a card to pay with.
  void setBuyButtonState(bool passwordReady);
  void showResult(unsigned state, const std::string& status, const std::string& desc);
  void keyboardWillShow(const kit::Notification& notification);
  void changeTableView(double offset);

  std::shared_ptr<OrderModel> order_;
  std::shared_ptr<kit::TableView> tableView_;
  std::shared_ptr<KTCrowfundBuyDataSource> dataSource_;
  std::shared_ptr<BankInfoItem> defaultBankInfo_;
  std::vector<std::shared_ptr<BankInfoItem>> bankArray_;
  std::shared_ptr<kit::Button> buyButton_;
  std::shared_ptr<KTCardPickerViewController> cardPicker_;
  int pickerIndex_ = 0;
  double bottom_ = 0;
  kit::TapGuard payGuard_;
};

}  // namespace kestrova
