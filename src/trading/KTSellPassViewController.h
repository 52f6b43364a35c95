#pragma once
// The second step of a fund sale: the card that receives the money and its branch's province and
// city, the way ("快速收钱" only when the first step offered it) with its arrival time, and the
// payment password. "确认收钱" sends the sale through the trade manager; the outcome becomes an alert
// or the transaction result screen.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "addresses/regions/KTProvincePickerViewController.h"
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

class KTSellPassDataSourceDelegate {
 public:
  virtual ~KTSellPassDataSourceDelegate() = default;
  virtual void clickBankCell() = 0;
  virtual void clickProvinceCell() = 0;
  virtual void clickTimeCell() = 0;
};

class KTSellPassDataSource : public kit::TableViewDataSource, public kit::TableViewDelegate {
 public:
  KTSellPassDataSource();

  std::weak_ptr<TransationInputDelegate> inputDelegate;
  std::weak_ptr<KTSellPassDataSourceDelegate> delegate;
  std::shared_ptr<BankInfoItem> bankInfoItem;
  std::shared_ptr<TipsItem> tipsItem;
  std::shared_ptr<SellTime> tipsSellTime;
  std::string itemId;
  bool isQucik = false;
  bool canQucik = false;
  bool canOther = false;
  int countCard = 0;

  std::string getCurrentPassword() const;
  bool checkButtonState(const TransationInputCell* cell, const std::optional<std::string>& text) const;
  bool checkPasswordState() const { return checkButtonState(nullptr, std::nullopt); }
  void resignKeyBoard();
  std::string getBankTipString() const;
  StyledText getTimeTipString() const;

  const std::shared_ptr<TransationDisplayCell>& cardCell() const { return cardCell_; }
  const std::shared_ptr<TransationInputCell>& provinceCell() const { return provinceCell_; }
  const std::shared_ptr<TransationDisplayCell>& timeCell() const { return timeCell_; }
  const std::shared_ptr<TransationInputCell>& passwordCell() const { return passwordCell_; }

  int numberOfSections(kit::TableView&) override { return 3; }
  int numberOfRows(kit::TableView&, int section) override { return section == 0 ? 2 : 1; }
  std::shared_ptr<kit::TableViewCell> cellForRow(kit::TableView& tableView, kit::IndexPath indexPath) override;
  std::optional<double> heightForRow(kit::TableView&, kit::IndexPath) override { return 44; }
  std::optional<double> heightForHeader(kit::TableView& tableView, int section) override;
  std::optional<double> heightForFooter(kit::TableView&, int) override { return 0; }
  std::shared_ptr<kit::View> viewForHeader(kit::TableView& tableView, int section) override;
  void didSelectRow(kit::TableView& tableView, kit::IndexPath indexPath) override;
  void scrollViewWillBeginDragging(kit::ScrollView&) override { resignKeyBoard(); }

 private:
  std::shared_ptr<KTTransationHintView> hintBankView_;
  std::shared_ptr<KTTransationHintView> hintTimeView_;
  std::shared_ptr<TransationDisplayCell> cardCell_;
  std::shared_ptr<TransationInputCell> provinceCell_;
  std::shared_ptr<TransationDisplayCell> timeCell_;
  std::shared_ptr<TransationInputCell> passwordCell_;
  bool passwordConfigured_ = false;
};

class KTSellPassViewController : public BaseViewController,
                                 public TransationInputDelegate,
                                 public KTSellPassDataSourceDelegate,
                                 public KTBuyCardPickerDelegate,
                                 public KTProvincePickerDelegate,
                                 public TransationResultDelegate {
 public:
  static std::shared_ptr<KTSellPassViewController> create(const std::string& itemId, const std::string& title,
                                                          std::shared_ptr<ItemAssetDetail> assetDetail,
                                                          int64_t amountFen, bool canQuick);
  std::string className() const override { return "KTSellPassViewController"; }

  // The receiving card: the channel's own card (the last whose bank is the channel's), else — when
  // the channel allows another card — the default card (the last marked one, else the first).
  static std::shared_ptr<BankInfoItem> receivingCard(const std::vector<std::shared_ptr<BankInfoItem>>& cards,
                                                     const ItemAssetDetail& channel);

  std::string itemId;
  std::shared_ptr<ItemAssetDetail> assetDetail;
  int64_t amountFen = 0;
  bool canQuick = false;

  void viewDidLoad() override;
  void fetchData();
  void refreshForm();

  void completeInputByCell(TransationInputCell& cell, const std::string& text) override;
  void incompleteInputByCell(TransationInputCell& cell, const std::string& text) override;
  void endInputByCell(TransationInputCell& cell) override;
  void beginInputByCell(TransationInputCell& cell) override;

  void clickBankCell() override;
  void clickProvinceCell() override;
  void clickTimeCell() override;
  void selectIndex(int index) override;
  void selectPicker(KTProvincePickerViewController& picker, const std::string& province, int32_t provinceRow,
                    const std::string& city, int32_t cityRow) override;
  void chooseWay(bool quick);
  void clickRight();
  void clickConfirm();
  void dealResult(const std::optional<kit::Error>& error, std::shared_ptr<KestrovaTransactionStateRequest> request);
  void orderAccepted();
  void backTransationResult() override;

  const std::shared_ptr<KTSellPassDataSource>& dataSource() const { return dataSource_; }
  const std::shared_ptr<kit::Button>& sellButton() const { return sellButton_; }
  const std::shared_ptr<BankInfoItem>& defaultBankInfo() const { return defaultBankInfo_; }
  const std::shared_ptr<KTCardPickerViewController>& cardPicker() const { return cardPicker_; }

 private:
  std::shared_ptr<KTSellPassViewController> self();
  void keyboardWillShow(const kit::Notification& notification);
  void moveTable(double overlap);

  std::shared_ptr<kit::TableView> tableView_;
  std::shared_ptr<KTSellPassDataSource> dataSource_;
  std::shared_ptr<kit::Button> sellButton_;
  std::shared_ptr<SellTime> timeItem_;
  std::shared_ptr<TipsItem> tipsItem_;
  std::vector<std::shared_ptr<BankInfoItem>> bankArray_;
  std::shared_ptr<BankInfoItem> defaultBankInfo_;
  std::shared_ptr<KTCardPickerViewController> cardPicker_;
  std::shared_ptr<KTProvincePickerViewController> provincePicker_;
  int pickerIndex_ = 0;
  int32_t provinceIndex_ = 0;
  int32_t cityIndex_ = 0;
  double bottom_ = 0;
  std::weak_ptr<KTTransationResultViewController> resultScreen_;
};

}  // namespace kestrova
