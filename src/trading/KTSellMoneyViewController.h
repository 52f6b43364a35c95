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

#include "trading/FundTradeForm.h"
#include "trading/KTAssetPickerViewController.h"

namespace kestrova {

class KTSellMoneyDataSourceDelegate {
 public:
  virtual ~KTSellMoneyDataSourceDelegate() = default;
  virtual void clickBankCell() = 0;
};

class KTSellMoneyDataSource : public FundTipFormDataSource {
 public:
  KTSellMoneyDataSource();

  std::weak_ptr<KTSellMoneyDataSourceDelegate> delegate;
  std::shared_ptr<ItemAssetDetail> itemAsset;  // the chosen channel
  std::optional<std::string> editingMoneyStr;
  bool assetCanQuick = false;

  // The amount typed, whole fen (0 while it does not read).
  int64_t getCurrentMoney() const;
  // What the channel can sell: its asset less its income, whole fen.
  int64_t getCurrentAsset() const;
  std::string getTipString() const override;
  bool checkButtonState(const TransationInputCell* cell, const std::optional<std::string>& text) const;
  void resignKeyBoard() override;

  const std::shared_ptr<TransationDisplayCell>& assetCell() const { return assetCell_; }
  const std::shared_ptr<TransationInputCell>& moneyCell() const { return moneyCell_; }

  int numberOfSections(kit::TableView&) override { return 2; }
  int numberOfRows(kit::TableView&, int section) override { return section == 0 ? 2 : 1; }
  std::shared_ptr<kit::TableViewCell> cellForRow(kit::TableView& tableView, kit::IndexPath indexPath) override;
  void didSelectRow(kit::TableView& tableView, kit::IndexPath indexPath) override;

 private:
  std::shared_ptr<TransationDisplayCell> assetCell_;
  std::shared_ptr<TransationInputCell> moneyCell_;
  bool moneyCellConfigured_ = false;
};

class KTSellMoneyViewController : public FundTradeFormViewController,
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

  void viewDidLoad() override;
  void fetchData();
  void refreshForm();

  void completeInputByCell(TransationInputCell& cell, const std::string& text) override;
  void incompleteInputByCell(TransationInputCell& cell, const std::string& text) override;
  void endInputByCell(TransationInputCell& cell) override;

  void clickBankCell() override;
  void selectIndex(int index) override;
  void clickNext();

  const std::shared_ptr<KTSellMoneyDataSource>& dataSource() const { return dataSource_; }
  const std::shared_ptr<kit::Button>& sellButton() const { return formButton_; }
  const std::shared_ptr<ItemAssetDetail>& defaultAssetInfo() const { return defaultAssetInfo_; }
  const std::shared_ptr<ItemAsset>& itemAsset() const { return itemAsset_; }
  const std::shared_ptr<KTAssetPickerViewController>& assetPicker() const { return assetPicker_; }

 private:
  std::shared_ptr<KTSellMoneyViewController> self();

  std::shared_ptr<KTSellMoneyDataSource> dataSource_;
  std::shared_ptr<ItemAsset> itemAsset_;
  std::vector<std::shared_ptr<ItemAssetDetail>> assetArray_;
  std::shared_ptr<ItemAssetDetail> defaultAssetInfo_;
  std::shared_ptr<KTAssetPickerViewController> assetPicker_;
  int pickerIndex_ = 0;
};

}  // namespace kestrova
