#pragma once
// The fund buy screen: the card to pay with, the amount and the payment password. The amount is
// held to the card's and the product's limits; the purchase goes through the trade manager, and
// its outcome becomes an alert or the transaction result screen. Made with the product's id and
// name (the title): KTBuyViewController::create(itemId, title), then pushed.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "trading/FundTradeForm.h"

namespace kestrova {

class KTBuyDataSourceDelegate {
 public:
  virtual ~KTBuyDataSourceDelegate() = default;
  virtual void clickBankCell() = 0;
};

// The three rows of the buy form and the amount and tip rules.
class KTBuyDataSource : public FundTipFormDataSource {
 public:
  KTBuyDataSource();

  std::weak_ptr<KTBuyDataSourceDelegate> delegate;
  std::shared_ptr<BankInfoItem> bankInfoItem;
  // The amount field's text after the edit being checked, before the field shows it.
  std::optional<std::string> editingMoneyStr;

  // The card's limits, with the tip file's cap for the card's bank; whole fen.
  int64_t lowerLimitFen() const;
  std::optional<int64_t> upperLimitFen() const;  // none: no upper limit
  // Whether the buy button may be enabled: `cell` and `text` are an edit in progress (or none).
  bool checkButtonState(const TransationInputCell* cell, const std::optional<std::string>& text) const;
  // The hint over the amount and password rows.
  std::string getTipString() const override;
  bool isBankOrInsurance() const;
  void resignKeyBoard() override;

  const std::shared_ptr<TransationInputCell>& moneyCell() const { return moneyCell_; }
  const std::shared_ptr<TransationInputCell>& passwordCell() const { return passwordCell_; }

  int numberOfSections(kit::TableView&) override { return 2; }
  int numberOfRows(kit::TableView&, int section) override { return section == 0 ? 1 : 2; }
  std::shared_ptr<kit::TableViewCell> cellForRow(kit::TableView& tableView, kit::IndexPath indexPath) override;
  void didSelectRow(kit::TableView& tableView, kit::IndexPath indexPath) override;

 private:
  void configureInputCells();
  const kit::Value* tipsEntry() const;

  std::shared_ptr<TransationInputCell> moneyCell_;
  std::shared_ptr<TransationInputCell> passwordCell_;
  bool inputCellsConfigured_ = false;
};

class KTBuyViewController : public FundOrderFormViewController, public KTBuyDataSourceDelegate {
 public:
  static std::shared_ptr<KTBuyViewController> create(const std::string& itemId, const std::string& title);
  std::string className() const override { return "KTBuyViewController"; }

  void viewDidLoad() override;

  // --- Loading.
  void updateData();
  // The cards of the product: the chosen one is the last marked default, else the first.
  void parseItemBankList(const std::vector<std::shared_ptr<BankInfoItem>>& cards);
  void updateView();

  // --- Input cells.
  void completeInputByCell(TransationInputCell& cell, const std::string& text) override;
  void incompleteInputByCell(TransationInputCell& cell, const std::string& text) override;
  void endInputByCell(TransationInputCell& cell) override;

  // --- Card choice.
  void clickBankCell() override { openCardPicker(*dataSource_); }

  // --- Purchase.
  void clickBuyButton();
  void backTransationResult() override;

  const std::shared_ptr<KTBuyDataSource>& dataSource() const { return dataSource_; }
  const std::shared_ptr<kit::Button>& buyButton() const { return formButton_; }
  const std::shared_ptr<kit::TableView>& tableView() const { return tableView_; }
  const std::vector<std::shared_ptr<BankInfoItem>>& bankArray() const { return bankArray_; }
  bool isLoading() const { return loading_; }

 protected:
  void showChosenCard() override { updateView(); }
  bool formComplete() const override { return dataSource_->checkButtonState(nullptr, std::nullopt); }
  int32_t successState() const override { return KTTransationResultViewController::kStateBought; }
  void fillSuccess(KTTransationResultViewController& result, const KestrovaTransactionStateRequest* request) override;
  std::string successEvent() const override { return "f_open_pay_succese"; }

 private:
  std::shared_ptr<KTBuyViewController> self();

  std::shared_ptr<KTBuyDataSource> dataSource_;
  bool loading_ = false;
  int64_t lastAmountFen_ = 0;
};

}  // namespace kestrova
