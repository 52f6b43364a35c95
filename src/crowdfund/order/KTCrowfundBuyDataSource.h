#pragma once
// The rows of the payment form: the card to pay with and the payment password.

#include <memory>
#include <optional>
#include <string>

#include "api/CardRecords.h"
#include "kit/ui/TableView.h"
#include "ui/TransationDisplayCell.h"
#include "ui/TransationInputCell.h"

namespace kestrova {

// What the payment forms' card rows report. The crowdfunding form sends only clickBankCell.
class KTCrowfundBuyDataSourceDelegate {
 public:
  virtual ~KTCrowfundBuyDataSourceDelegate() = default;
  virtual void clickBankCell() = 0;
  virtual void clickBankCityCell() {}
  virtual void clickAddressCityCell() {}
};

class KTCrowfundBuyDataSource : public kit::TableViewDataSource, public kit::TableViewDelegate {
 public:
  std::weak_ptr<TransationInputDelegate> inputDelegate;
  std::weak_ptr<KTCrowfundBuyDataSourceDelegate> delegate;
  std::shared_ptr<BankInfoItem> bankInfoItem;
  int countCard = 0;

  int numberOfSections(kit::TableView&) override { return 2; }
  int numberOfRows(kit::TableView&, int) override { return 1; }
  std::optional<double> heightForHeader(kit::TableView&, int) override { return 15; }
  std::shared_ptr<kit::View> viewForHeader(kit::TableView& tableView, int section) override;
  std::optional<double> heightForRow(kit::TableView&, kit::IndexPath) override { return 44; }
  std::shared_ptr<kit::TableViewCell> cellForRow(kit::TableView& tableView, kit::IndexPath indexPath) override;
  void didSelectRow(kit::TableView& tableView, kit::IndexPath indexPath) override;
  void scrollViewDidScroll(kit::ScrollView&) override { resignKeyBoard(); }

  // Whether the password (the given text of the password row, else its current one) has 6 to 20
  // characters.
  bool checkButtonState(const TransationInputCell* cell, const std::string& text) const;
  void resignKeyBoard();
  std::string getPassword() const;
  // "%@ %@" of the bank name and the masked number ("尾号" and its last four when longer than 3).
  static std::string cardText(const BankInfoItem& card, size_t* maskedFrom = nullptr);

  const std::shared_ptr<TransationDisplayCell>& cardCell() const { return cardCell_; }
  const std::shared_ptr<TransationInputCell>& passwordCell() const { return passwordCell_; }

 private:
  std::shared_ptr<TransationDisplayCell> getCardCell();
  std::shared_ptr<TransationInputCell> getPasswordCell();
  std::shared_ptr<TransationDisplayCell> cardCell_;
  std::shared_ptr<TransationInputCell> passwordCell_;
};

}  // namespace kestrova
