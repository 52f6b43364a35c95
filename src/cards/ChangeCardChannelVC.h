#pragma once
// "验证手机号": before an insurance payment from a card whose channel must change, the user
// confirms the phone registered for the card with an SMS code; the code goes back to the payment
// form. The screen is presented in its own navigation controller and dismisses itself.

#include <memory>
#include <string>

#include "api/CardRecords.h"
#include "cards/KTBindCardViewController.h"

namespace kestrova {

class ChangeCardChannelDelegate {
 public:
  virtual ~ChangeCardChannelDelegate() = default;
  virtual void cardChannelDidChange(const std::string& /*smsCode*/) {}
  virtual void cardChannelCancelChange() {}
};

class ChangeCardChannelVC : public KTBindCardViewController {
 public:
  static std::shared_ptr<ChangeCardChannelVC> create();
  std::string className() const override { return "ChangeCardChannelVC"; }

  std::shared_ptr<BankInfoItem> bankItem;
  std::string productId;
  std::weak_ptr<ChangeCardChannelDelegate> channelDelegate;

  void viewDidLoad() override;

  int numberOfSections(kit::TableView&) override { return 1; }
  int numberOfRows(kit::TableView&, int) override { return 2; }
  std::shared_ptr<kit::TableViewCell> cellForRow(kit::TableView& tableView, kit::IndexPath indexPath) override;
  std::optional<double> heightForRow(kit::TableView&, kit::IndexPath) override { return 44; }
  std::optional<double> heightForHeader(kit::TableView&, int) override { return 40; }
  std::shared_ptr<kit::View> viewForHeader(kit::TableView& tableView, int section) override;
  void didSelectRow(kit::TableView& tableView, kit::IndexPath indexPath) override;

  void completeInputByCell(InputTableViewCell& cell) override;
  void clickResendButton() override;
  void clickNextButton() override;
  void backAction() override;

 protected:
  void loadBindCardData() override {}
  void buildCells() override;
  void addFooterView() override;

 private:
  // The "下一步" rule; `cell` is the row that just became complete, or none after an SMS went out.
  void updateNextButton(InputTableViewCell* cell);
};

}  // namespace kestrova
