#pragma once
// "我的银行卡": the user's cards, merged from the user's bank list and card list, with the entry for
// adding a card. A row opens the card's limits per product.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "api/CardRecords.h"
#include "api/CardRequests.h"
#include "base/BaseViewController.h"
#include "base/XJMenuFrameController.h"
#include "cards/MyCardSelectProductVC.h"
#include "kit/foundation/Error.h"
#include "kit/ui/Button.h"
#include "kit/ui/TableView.h"
#include "ui/RetryView.h"

namespace kestrova {

class MyCardViewController : public BaseViewController,
                             public kit::TableViewDataSource,
                             public kit::TableViewDelegate,
                             public MyCardSelectProductDelegate,
                             public XJMenuFrameControllerDelegate,
                             public RetryViewDelegate {
 public:
  std::string className() const override { return "MyCardViewController"; }

  // Set by whoever holds the screen as the side-menu frame's centre: the bar then opens the menu.
  bool isInMenuFrame = false;

  void viewDidLoad() override;
  void sessionDidEnd() override;

  void loadData();
  void tipError(const kit::Error& error);
  // The rows: the bank list's cards in order, those also in the card list followed by that card's
  // own limits, then the card list's cards that are in no bank list. Records are not changed.
  static BankInfoList dealCustomCards(const std::optional<BankInfoList>& customCards,
                                      const std::optional<BankInfoList>& otherCards);
  // "尾号" and the last four characters of a masked number (all of it when shorter).
  static std::string tailText(const std::string& display);

  // --- Table.
  int numberOfRows(kit::TableView& tableView, int section) override;
  std::shared_ptr<kit::TableViewCell> cellForRow(kit::TableView& tableView,
                                                 kit::IndexPath indexPath) override;
  std::optional<double> heightForRow(kit::TableView&, kit::IndexPath) override { return 44; }
  void didSelectRow(kit::TableView& tableView, kit::IndexPath indexPath) override;

  void clickAddButton();
  void successBindCardFromSelect() override;
  void frameControllerDidChangeCenter(XJMenuFrameController& frame) override;
  void didClickToResty(RetryView& retryView) override;

  // --- State, for tests.
  const BankInfoList& dataArray() const { return dataArray_; }
  const std::shared_ptr<kit::TableView>& tableView() const { return tableView_; }
  const std::shared_ptr<kit::View>& coverView() const { return coverView_; }
  const std::shared_ptr<kit::Button>& addButton() const { return addButton_; }
  bool isLoading() const { return loading_; }

 private:
  void addFooterView();

  BankInfoList dataArray_;
  std::shared_ptr<kit::TableView> tableView_;
  std::shared_ptr<kit::View> coverView_;
  std::shared_ptr<RetryView> retryView_;
  std::shared_ptr<kit::Button> addButton_;
  // One load at a time: the frame's centre change right after the first load asks again.
  bool loading_ = false;
};

}  // namespace kestrova
