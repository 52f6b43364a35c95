/*
 * Declares the second step's table data source and the controller that owns it. The data source
 * lays out three sections (two rows in the first, one in each other one) and holds the chosen
 * card, the way flags and the arrival-time tip. It reports taps on the card, province and time
 * rows through its delegate interface, which the controller inherits, and the controller also
 * takes the province picker's picks. The base form asks the data source whether the password
 * completes the form, and a success opens the result screen in its sold state.
 */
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
#include "trading/FundTradeForm.h"

namespace kestrova {

// Receives the row taps the data source passes on; the data source holds it only through a
// weak_ptr, so it never keeps its controller alive.
class KTSellPassDataSourceDelegate {
 public:
  virtual ~KTSellPassDataSourceDelegate() = default;
  virtual void clickBankCell() = 0;
  virtual void clickProvinceCell() = 0;
  virtual void clickTimeCell() = 0;
};

class KTSellPassDataSource : public FundTradeFormDataSource {
 public:
  KTSellPassDataSource();

  // Not owning: once the delegate is gone, lock() yields null.
  std::weak_ptr<KTSellPassDataSourceDelegate> delegate;
  std::shared_ptr<BankInfoItem> bankInfoItem;
  std::shared_ptr<SellTime> tipsSellTime;
  // The names are kept as spelled; the controller mirrors canQucik with its own canQuick.
  bool isQucik = false;
  bool canQucik = false;
  bool canOther = false;

  std::string getCurrentPassword() const;
  bool checkButtonState(const TransationInputCell* cell, const std::optional<std::string>& text) const;
  // Passes no cell and no pending text, so only the values the data source already holds are
  // checked; formComplete relies on this.
  bool checkPasswordState() const { return checkButtonState(nullptr, std::nullopt); }
  void resignKeyBoard() override;
  std::string getBankTipString() const;
  StyledText getTimeTipString() const;

  // The cells are exposed so the controller can read and refresh them after a pick.
  const std::shared_ptr<TransationInputCell>& provinceCell() const { return provinceCell_; }
  const std::shared_ptr<TransationDisplayCell>& timeCell() const { return timeCell_; }
  const std::shared_ptr<TransationInputCell>& passwordCell() const { return passwordCell_; }

  int numberOfSections(kit::TableView&) override { return 3; }
  // Section 0 has two rows, and every other section number gets one.
  int numberOfRows(kit::TableView&, int section) override { return section == 0 ? 2 : 1; }
  std::shared_ptr<kit::TableViewCell> cellForRow(kit::TableView& tableView, kit::IndexPath indexPath) override;
  std::optional<double> heightForHeader(kit::TableView& tableView, int section) override;
  std::shared_ptr<kit::View> viewForHeader(kit::TableView& tableView, int section) override;
  void didSelectRow(kit::TableView& tableView, kit::IndexPath indexPath) override;

 private:
  std::shared_ptr<KTTransationHintView> hintBankView_;
  std::shared_ptr<KTTransationHintView> hintTimeView_;
  std::shared_ptr<TransationInputCell> provinceCell_;
  std::shared_ptr<TransationDisplayCell> timeCell_;
  std::shared_ptr<TransationInputCell> passwordCell_;
  bool passwordConfigured_ = false;
};

class KTSellPassViewController : public FundOrderFormViewController,
                                 public KTSellPassDataSourceDelegate,
                                 public KTProvincePickerDelegate {
 public:
  // amountFen is the sale amount in fen, so 150000 stands for 1500.00 yuan.
  static std::shared_ptr<KTSellPassViewController> create(const std::string& itemId, const std::string& title,
                                                          std::shared_ptr<ItemAssetDetail> assetDetail,
                                                          int64_t amountFen, bool canQuick);
  std::string className() const override { return "KTSellPassViewController"; }

  // The receiving card: the channel's own card (the last whose bank is the channel's), else — when
  // the channel allows another card — the default card (the last marked one, else the first).
  static std::shared_ptr<BankInfoItem> receivingCard(const std::vector<std::shared_ptr<BankInfoItem>>& cards,
                                                     const ItemAssetDetail& channel);

  std::shared_ptr<ItemAssetDetail> assetDetail;
  int64_t amountFen = 0;
  bool canQuick = false;

  void viewDidLoad() override;
  void fetchData();
  void refreshForm();

  void completeInputByCell(TransationInputCell& cell, const std::string& text) override;
  void incompleteInputByCell(TransationInputCell& cell, const std::string& text) override;
  void endInputByCell(TransationInputCell& cell) override;

  // Opens the base form's card picker over this data source; showChosenCard then redraws the form
  // with the pick.
  void clickBankCell() override { openCardPicker(*dataSource_); }
  void clickProvinceCell() override;
  void clickTimeCell() override;
  void selectPicker(KTProvincePickerViewController& picker, const std::string& province, int32_t provinceRow,
                    const std::string& city, int32_t cityRow) override;
  void chooseWay(bool quick);
  void clickConfirm();
  void backTransationResult() override;

  const std::shared_ptr<KTSellPassDataSource>& dataSource() const { return dataSource_; }
  const std::shared_ptr<kit::Button>& sellButton() const { return formButton_; }

 protected:
  void showChosenCard() override { refreshForm(); }
  // Only the password decides whether the form may be sent.
  bool formComplete() const override { return dataSource_->checkPasswordState(); }
  // The result screen treats this state as a sale and shows the single expected-arrival step.
  int32_t successState() const override { return KTTransationResultViewController::kStateSold; }
  void fillSuccess(KTTransationResultViewController& result, const KestrovaTransactionStateRequest* request) override;
  std::string successEvent() const override { return "f_redeem_seccess"; }

 private:
  std::shared_ptr<KTSellPassViewController> self();

  std::shared_ptr<KTSellPassDataSource> dataSource_;
  std::shared_ptr<SellTime> timeItem_;
  std::shared_ptr<KTProvincePickerViewController> provincePicker_;
  // Hold the same kind of row positions that selectPicker receives for the province and the city.
  int32_t provinceIndex_ = 0;
  int32_t cityIndex_ = 0;
};

}  // namespace kestrova
