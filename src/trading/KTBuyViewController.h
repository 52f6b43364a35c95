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

#include "api/CardRecords.h"
#include "api/TradingRecords.h"
#include "api/TradingRequests.h"
#include "app/base/BaseViewController.h"
#include "cards/KTCardPickerViewController.h"
#include "kit/ui/Button.h"
#include "kit/ui/TableView.h"
#include "trading/KTTransationResultViewController.h"
#include "ui/KTTransationHintView.h"
#include "ui/TransationDisplayCell.h"
#include "ui/TransationInputCell.h"

namespace kestrova {

class KTBuyDataSourceDelegate {
 public:
  virtual ~KTBuyDataSourceDelegate() = default;
  virtual void clickBankCell() = 0;
};

// The three rows of the buy form and the amount and tip rules.
class KTBuyDataSource : public kit::TableViewDataSource, public kit::TableViewDelegate {
 public:
  KTBuyDataSource();

  std::weak_ptr<TransationInputDelegate> inputDelegate;
  std::weak_ptr<KTBuyDataSourceDelegate> delegate;
  std::shared_ptr<BankInfoItem> bankInfoItem;
  std::shared_ptr<TipsItem> tipsItem;
  std::string itemId;
  int countCard = 0;

  // The card's limits, with the tip file's cap for the card's bank; whole fen.
  int64_t lowerLimitFen() const;
  std::optional<int64_t> upperLimitFen() const;  // none: no upper limit
  // Whether the buy button may be enabled: `cell` and `text` are an edit in progress (or none).
  bool checkButtonState(const TransationInputCell* cell, const std::optional<std::string>& text) const;
  // The hint over the amount and password rows.
  std::string getTipString() const;
  bool isBankOrInsurance() const;
  void resignKeyBoard();

  const std::shared_ptr<TransationDisplayCell>& cardCell() const { return cardCell_; }
  const std::shared_ptr<TransationInputCell>& moneyCell() const { return moneyCell_; }
  const std::shared_ptr<TransationInputCell>& passwordCell() const { return passwordCell_; }
  const std::shared_ptr<KTTransationHintView>& hintView() const { return hintView_; }

  int numberOfSections(kit::TableView&) override { return 2; }
  int numberOfRows(kit::TableView&, int section) override { return section == 0 ? 1 : 2; }
  std::shared_ptr<kit::TableViewCell> cellForRow(kit::TableView& tableView, kit::IndexPath indexPath) override;
  std::optional<double> heightForRow(kit::TableView&, kit::IndexPath) override { return 44; }
  std::optional<double> heightForHeader(kit::TableView& tableView, int section) override;
  std::optional<double> heightForFooter(kit::TableView&, int) override { return 0; }
  std::shared_ptr<kit::View> viewForHeader(kit::TableView& tableView, int section) override;
  void didSelectRow(kit::TableView& tableView, kit::IndexPath indexPath) override;
  void scrollViewWillBeginDragging(kit::ScrollView&) override { resignKeyBoard(); }

 private:
  void configureInputCells();
  const kit::Value* tipsEntry() const;

  std::shared_ptr<KTTransationHintView> hintView_;
  std::shared_ptr<TransationDisplayCell> cardCell_;
  std::shared_ptr<TransationInputCell> moneyCell_;
  std::shared_ptr<TransationInputCell> passwordCell_;
  bool inputCellsConfigured_ = false;
};

class KTBuyViewController : public BaseViewController,
                            public TransationInputDelegate,
                            public KTBuyDataSourceDelegate,
                            public KTBuyCardPickerDelegate,
                            public TransationResultDelegate {
 public:
  static std::shared_ptr<KTBuyViewController> create(const std::string& itemId, const std::string& title);
  std::string className() const override { return "KTBuyViewController"; }

  std::string itemId;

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
  void beginInputByCell(TransationInputCell& cell) override;

  // --- Card choice.
  void clickBankCell() override;
  void selectIndex(int index) override;

  // --- Purchase.
  void clickRight();
  void clickBuyButton();
  void dealResult(const std::optional<kit::Error>& error, std::shared_ptr<KestrovaTransactionStateRequest> request);
  // The pay request was accepted: the result screen shows the order as processing meanwhile.
  void orderAccepted();
  void backTransationResult() override;

  const std::shared_ptr<KTBuyDataSource>& dataSource() const { return dataSource_; }
  const std::shared_ptr<kit::Button>& buyButton() const { return buyButton_; }
  const std::shared_ptr<kit::TableView>& tableView() const { return tableView_; }
  const std::shared_ptr<BankInfoItem>& defaultBankInfo() const { return defaultBankInfo_; }
  const std::vector<std::shared_ptr<BankInfoItem>>& bankArray() const { return bankArray_; }
  const std::shared_ptr<KTCardPickerViewController>& cardPicker() const { return cardPicker_; }
  bool isLoading() const { return loading_; }

 private:
  void keyboardWillShow(const kit::Notification& notification);
  void keyboardWillHide();
  void moveTable(double overlap);
  std::shared_ptr<KTBuyViewController> self();

  std::shared_ptr<kit::TableView> tableView_;
  std::shared_ptr<KTBuyDataSource> dataSource_;
  std::shared_ptr<kit::Button> buyButton_;
  std::shared_ptr<TipsItem> tipsItem_;
  std::vector<std::shared_ptr<BankInfoItem>> bankArray_;
  std::shared_ptr<BankInfoItem> defaultBankInfo_;
  std::shared_ptr<KTCardPickerViewController> cardPicker_;
  int pickerIndex_ = 0;
  double bottom_ = 0;
  bool loading_ = false;
  int64_t lastAmountFen_ = 0;
  std::weak_ptr<KTTransationResultViewController> resultScreen_;
};

// The outcome of a fund order as the result screen shows it: none when the outcome is an alert
// on the form (the pay or sell request itself failed).
struct FundOrderOutcome {
  bool alert = false;
  std::string alertTitle;
  std::string alertMessage;
  std::optional<int32_t> state;  // the result screen's state
  std::string status;
  std::string statusDesc;
};
// `successState` is the state of a success: 0 after a buy, 3 after a sell.
FundOrderOutcome fundOrderOutcome(const std::optional<kit::Error>& error, int32_t successState);

// The result screen's time line: the state query's receive time as "yyyy-MM-dd HH:mm", or now.
std::string fundOrderTime(const KestrovaTransactionStateRequest* request);

}  // namespace kestrova
