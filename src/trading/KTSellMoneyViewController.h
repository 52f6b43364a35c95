#pragma once
// The first step of a fund sale: the channel the money was invested through, the amount that can
// be sold from it, and the amount to sell. "下一步" is enabled only for a sellable amount; it decides
// whether quick withdrawal is offered and opens the confirmation step. Made with the product's id
// and name (the title): KTSellMoneyViewController::create(itemId, title), then pushed.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "api/TradingRecords.h"
#include "app/base/BaseViewController.h"
#include "kit/ui/Button.h"
#include "kit/ui/TableView.h"
#include "trading/KTAssetPickerViewController.h"
#include "ui/KTTransationHintView.h"
#include "ui/TransationDisplayCell.h"
#include "ui/TransationInputCell.h"

namespace kestrova {

class KTSellMoneyDataSourceDelegate {
 public:
  virtual ~KTSellMoneyDataSourceDelegate() = default;
  virtual void clickBankCell() = 0;
};

class KTSellMoneyDataSource : public kit::TableViewDataSource, public kit::TableViewDelegate {
 public:
  KTSellMoneyDataSource();

  std::weak_ptr<TransationInputDelegate> inputDelegate;
  std::weak_ptr<KTSellMoneyDataSourceDelegate> delegate;
  std::shared_ptr<ItemAssetDetail> itemAsset;  // the chosen channel
  std::shared_ptr<TipsItem> tipsItem;
  std::string itemId;
  int countCard = 0;
  std::optional<std::string> editingMoneyStr;
  bool assetCanQuick = false;

  // The amount typed, whole fen (0 while it does not read).
  int64_t getCurrentMoney() const;
  // What the channel can sell: its asset less its income, whole fen.
  int64_t getCurrentAsset() const;
  std::string getTipString() const;
  bool checkButtonState(const TransationInputCell* cell, const std::optional<std::string>& text) const;
  void resignKeyBoard();

  const std::shared_ptr<TransationDisplayCell>& cardCell() const { return cardCell_; }
  const std::shared_ptr<TransationDisplayCell>& assetCell() const { return assetCell_; }
  const std::shared_ptr<TransationInputCell>& moneyCell() const { return moneyCell_; }

  int numberOfSections(kit::TableView&) override { return 2; }
  int numberOfRows(kit::TableView&, int section) override { return section == 0 ? 2 : 1; }
  std::shared_ptr<kit::TableViewCell> cellForRow(kit::TableView& tableView, kit::IndexPath indexPath) override;
  std::optional<double> heightForRow(kit::TableView&, kit::IndexPath) override { return 44; }
  std::optional<double> heightForHeader(kit::TableView& tableView, int section) override;
  std::optional<double> heightForFooter(kit::TableView&, int) override { return 0; }
  std::shared_ptr<kit::View> viewForHeader(kit::TableView& tableView, int section) override;
  void didSelectRow(kit::TableView& tableView, kit::IndexPath indexPath) override;
  void scrollViewWillBeginDragging(kit::ScrollView&) override { resignKeyBoard(); }

 private:
  std::shared_ptr<KTTransationHintView> hintView_;
  std::shared_ptr<TransationDisplayCell> cardCell_;
  std::shared_ptr<TransationDisplayCell> assetCell_;
  std::shared_ptr<TransationInputCell> moneyCell_;
  bool moneyCellConfigured_ = false;
};

class KTSellMoneyViewController : public BaseViewController,
                                  public TransationInputDelegate,
                                  public KTSellMoneyDataSourceDelegate,
                                  public KTSellAssetPickerDelegate {
 public:
  static std::shared_ptr<KTSellMoneyViewController> create(const std::string& itemId, const std::string& title);
  std::string className() const override { return "KTSellMoneyViewController"; }

  // Whether a sale of `amountFen` from `channel` may be quick: both offer it, the amount lies
  // within the tighter of their limits, and for a product whose holding is not confirmed in real
  // time at least one fen stays in the channel.
  static bool quickOffered(const ItemAsset& asset, const ItemAssetDetail& channel, int64_t amountFen,
                           bool notRealTime);

  std::string itemId;

  void viewDidLoad() override;
  void fetchData();
  void refreshForm();

  void completeInputByCell(TransationInputCell& cell, const std::string& text) override;
  void incompleteInputByCell(TransationInputCell& cell, const std::string& text) override;
  void endInputByCell(TransationInputCell& cell) override;
  void beginInputByCell(TransationInputCell& cell) override;

  void clickBankCell() override;
  void selectIndex(int index) override;
  void clickRight();
  void clickNext();

  const std::shared_ptr<KTSellMoneyDataSource>& dataSource() const { return dataSource_; }
  const std::shared_ptr<kit::Button>& sellButton() const { return sellButton_; }
  const std::shared_ptr<ItemAssetDetail>& defaultAssetInfo() const { return defaultAssetInfo_; }
  const std::shared_ptr<ItemAsset>& itemAsset() const { return itemAsset_; }
  const std::shared_ptr<KTAssetPickerViewController>& assetPicker() const { return assetPicker_; }

 private:
  std::shared_ptr<KTSellMoneyViewController> self();
  void keyboardWillShow(const kit::Notification& notification);
  void moveTable(double overlap);

  std::shared_ptr<kit::TableView> tableView_;
  std::shared_ptr<KTSellMoneyDataSource> dataSource_;
  std::shared_ptr<kit::Button> sellButton_;
  std::shared_ptr<TipsItem> tipsItem_;
  std::shared_ptr<ItemAsset> itemAsset_;
  std::vector<std::shared_ptr<ItemAssetDetail>> assetArray_;
  std::shared_ptr<ItemAssetDetail> defaultAssetInfo_;
  std::shared_ptr<KTAssetPickerViewController> assetPicker_;
  int pickerIndex_ = 0;
  double bottom_ = 0;
};

}  // namespace kestrova
