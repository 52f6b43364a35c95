#pragma once
// The form of the insurance buy screen: three sections of two rows (the card and its branch city,
// the amount and the payment password, the contact city and street address), the limit tip over
// the amount and the address notice over the address, and the rule chain that decides whether an
// order may be placed, showing a toast for the first rule that fails.
//
// Amounts are read strictly into whole fen; the card's limits are fen.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "api/AddressRecords.h"
#include "api/CardRecords.h"
#include "api/ProductRecords.h"
#include "kit/ui/TableView.h"
#include "ui/KTTransationHintView.h"
#include "ui/StyledText.h"
#include "ui/TransationDisplayCell.h"
#include "ui/TransationInputCell.h"
#include "ui/TransationInputMultiLineCell.h"

namespace kestrova {

// The buy screen, as the form sees it: the input events of its cells and the taps on its picker
// rows.
class KTInsuranceBuyDataSourceDelegate : public TransationInputDelegate {
 public:
  virtual void clickBankCell() {}
  virtual void clickBankCityCell() {}
  virtual void clickAddressCityCell() {}
};

class KTInsuranceBuyDataSource : public kit::TableViewDataSource, public kit::TableViewDelegate {
 public:
  static constexpr double kRowHeight = 44;
  static constexpr double kAddressRowHeight = 57;
  static constexpr double kEmptyHeaderHeight = 15;
  static constexpr double kToastSeconds = 3.0;

  KTInsuranceBuyDataSource();

  std::weak_ptr<KTInsuranceBuyDataSourceDelegate> delegate;
  std::shared_ptr<BankInfoItem> bankInfoItem;
  std::shared_ptr<AddressModel> address;
  std::shared_ptr<ProductItem> productItem;
  int countCard = 0;

  // --- Table.
  int numberOfSections(kit::TableView&) override { return 3; }
  int numberOfRows(kit::TableView&, int section) override { return section >= 0 && section < 3 ? 2 : 0; }
  std::shared_ptr<kit::TableViewCell> cellForRow(kit::TableView& tableView, kit::IndexPath indexPath) override;
  std::optional<double> heightForRow(kit::TableView&, kit::IndexPath indexPath) override;
  std::optional<double> heightForHeader(kit::TableView&, int section) override;
  std::shared_ptr<kit::View> viewForHeader(kit::TableView&, int section) override;
  void didSelectRow(kit::TableView& tableView, kit::IndexPath indexPath) override;
  void scrollViewDidScroll(kit::ScrollView&) override { resignKeyBoard(); }

  // --- The rules. `cell` and `text` stand for a cell's new text while it is being typed; the
  // screen passes none for both.
  bool checkButtonState(const TransationInputCell* cell, const std::optional<std::string>& text);
  bool checkMaxAmount(const TransationInputCell* cell, const std::optional<std::string>& text);
  bool checkMinAmount(const TransationInputCell* cell, const std::optional<std::string>& text);

  StyledText getTipString();
  std::string getAmountTipString() const;
  static std::string getAddressTipString() { return "根据监管部门要求，购买该产品请填写您的联系地址"; }

  // The typed amount: yuan, and strictly read fen (none when the text is no amount).
  double getCurrentMoney() const;
  std::optional<int64_t> currentFen() const;
  std::string getPassword() const;
  std::string getAddressDetail() const;
  void resignKeyBoard();

  // The text of the card row: the bank name and the card's tail ("尾号" and its last 4
  // characters, or a masked number of 3 characters or fewer whole).
  static std::string cardTail(const std::string& accountNumberDisplay);

  const std::shared_ptr<TransationDisplayCell>& cardCell() const { return cardCell_; }
  const std::shared_ptr<TransationInputCell>& cardCityCell() const { return cardCityCell_; }
  const std::shared_ptr<TransationInputCell>& moneyCell() const { return moneyCell_; }
  const std::shared_ptr<TransationInputCell>& passwordCell() const { return passwordCell_; }
  const std::shared_ptr<TransationInputCell>& addressCityCell() const { return addressCityCell_; }
  const std::shared_ptr<TransationInputMultiLineCell>& addressDetailCell() const { return addressDetailCell_; }
  const std::shared_ptr<KTTransationHintView>& hintView() const { return hintView_; }
  const std::shared_ptr<KTTransationHintView>& hintAddressView() const { return hintAddressView_; }

 private:
  std::shared_ptr<TransationDisplayCell> getCardCell(kit::TableView& tableView);
  std::shared_ptr<TransationInputCell> getCardCityCell(kit::TableView& tableView);
  std::shared_ptr<TransationInputCell> getMoneyCell(kit::IndexPath indexPath);
  std::shared_ptr<TransationInputCell> getPasswordCell(kit::IndexPath indexPath);
  void finishKeptCell(TransationInputCell& cell, kit::IndexPath indexPath) const;
  std::shared_ptr<TransationInputCell> getAddressCityCell(kit::TableView& tableView);
  std::shared_ptr<TransationInputMultiLineCell> getAddressDetailCell(kit::TableView& tableView);
  void applySeprator(TransationCell& cell, kit::IndexPath indexPath) const;
  std::string textOf(const TransationInputCell* cell, const std::optional<std::string>& text,
                     const std::shared_ptr<TransationInputCell>& which, const std::string& current) const;
  std::optional<int64_t> amountFen(const TransationInputCell* cell, const std::optional<std::string>& text) const;

  std::shared_ptr<TransationDisplayCell> cardCell_;
  std::shared_ptr<TransationInputCell> cardCityCell_;
  std::shared_ptr<TransationInputCell> moneyCell_;
  std::shared_ptr<TransationInputCell> passwordCell_;
  std::shared_ptr<TransationInputCell> addressCityCell_;
  std::shared_ptr<TransationInputMultiLineCell> addressDetailCell_;
  std::shared_ptr<KTTransationHintView> hintView_;
  std::shared_ptr<KTTransationHintView> hintAddressView_;
};

}  // namespace kestrova
