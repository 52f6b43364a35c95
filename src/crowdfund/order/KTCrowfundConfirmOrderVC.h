#pragma once
// "订单确认": the order form of one package. The user picks how many shares to buy within the
// package's limits, sees the price, the delivery fee and the total, accepts the agreements and
// creates the order. A busy service (406) is asked twice more, after 5 and 10 s, with busy notices,
// before the user is offered to resubmit. A created order opens the confirmation.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "api/CrowdFundRecords.h"
#include "base/BaseViewController.h"
#include "crowdfund/order/CrowfundConfirmCells.h"
#include "kit/foundation/Error.h"
#include "kit/ui/ProgressOverlay.h"
#include "kit/ui/TableView.h"
#include "kit/ui/TapGuard.h"

namespace kestrova {

class KTCrowfundConfirmOrderVC : public BaseViewController,
                                 public kit::TableViewDataSource,
                                 public kit::TableViewDelegate,
                                 public ConfirmCountCellDelegate {
 public:
  // The opener's three values: the package, and the project it belongs to.
  KTCrowfundConfirmOrderVC(std::shared_ptr<CrowdFundPackage> package, std::string projectId,
                           std::string projectName);
  static std::shared_ptr<KTCrowfundConfirmOrderVC> create(std::shared_ptr<CrowdFundPackage> package,
                                                          std::string projectId, std::string projectName);
  std::string className() const override { return "KTCrowfundConfirmOrderVC"; }

  const std::shared_ptr<CrowdFundPackage>& package() const { return package_; }
  const std::string& projectId() const { return projectId_; }
  const std::string& projectName() const { return projectName_; }
  int32_t count() const { return count_; }
  bool hasConfirm() const { return hasConfirm_; }

  void viewDidLoad() override;

  void updateData();
  void changeCount(int32_t count) override;
  void beginInputByCell(kit::TableViewCell& cell) override;
  void clickArgreeButton();
  void clickReadAgreement();
  void clickConfirmButton();
  void beginConfirmBuy(std::shared_ptr<OrderModel> order);
  void beginSelectTransationDetail();

  // The total of the amount section, in whole fen: the share price times the count, plus the
  // delivery fee once per order.
  int64_t totalFen() const;

  // --- Table.
  int numberOfSections(kit::TableView&) override { return 2; }
  int numberOfRows(kit::TableView&, int section) override { return section == 0 ? 1 : 4; }
  std::shared_ptr<kit::TableViewCell> cellForRow(kit::TableView& tableView,
                                                 kit::IndexPath indexPath) override;
  std::optional<double> heightForRow(kit::TableView& tableView, kit::IndexPath indexPath) override;
  std::optional<double> heightForHeader(kit::TableView&, int) override { return 38; }
  std::shared_ptr<kit::View> viewForHeader(kit::TableView& tableView, int section) override;
  bool shouldHighlightRow(kit::TableView&, kit::IndexPath) override { return false; }
  void scrollViewWillBeginDragging(kit::ScrollView&) override { clickBack(); }

  const std::shared_ptr<kit::TableView>& tableView() const { return tableView_; }
  const std::shared_ptr<kit::Button>& nextButton() const { return nextButton_; }
  const std::shared_ptr<kit::Button>& checkboxButton() const { return checkbox_; }
  const std::vector<std::string>& valueArray() const { return valueArray_; }
  const std::shared_ptr<CrowfundConfirmCountCell>& countCell() const { return countCell_; }

 private:
  std::shared_ptr<KTCrowfundConfirmOrderVC> self() {
    return std::static_pointer_cast<KTCrowfundConfirmOrderVC>(shared_from_this());
  }
  void addFooterView();
  void clickBack();
  // One attempt of the busy ladder (1, 2 or 3), under `overlay`, which its answer hides.
  void createOrder(std::shared_ptr<OrderModel> order, int attempt,
                   std::shared_ptr<kit::ProgressOverlay> overlay);
  void tipError(const std::optional<kit::Error>& error);
  std::shared_ptr<kit::ProgressOverlay> showBusy(const std::string& text);
  void logEvent(const std::string& eventId);
  void keyboardWillShow(const kit::Notification& notification);
  void changeTableView(double offset);

  std::shared_ptr<CrowdFundPackage> package_;
  std::string projectId_;
  std::string projectName_;
  int32_t count_ = 1;
  bool hasConfirm_ = true;
  double bottom_ = 0;
  std::vector<std::string> titleArray_;
  std::vector<std::string> valueArray_;
  std::shared_ptr<kit::TableView> tableView_;
  std::shared_ptr<CrowfundConfirmCountCell> countCell_;
  std::shared_ptr<kit::Button> nextButton_;
  std::shared_ptr<kit::Button> checkbox_;
  // One order per tap, busy retries included.
  kit::TapGuard orderGuard_;
};

}  // namespace kestrova
