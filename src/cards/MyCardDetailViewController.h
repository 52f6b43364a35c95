#pragma once
// One card's payment limits, a section per product it may pay for: the single and the daily limit.

#include <memory>
#include <string>
#include <vector>

#include "api/CardRecords.h"
#include "base/BaseViewController.h"
#include "kit/ui/TableView.h"

namespace kestrova {

class MyCardDetailViewController : public BaseViewController,
                                   public kit::TableViewDataSource,
                                   public kit::TableViewDelegate {
 public:
  std::string className() const override { return "MyCardDetailViewController"; }

  // Set before the screen is shown.
  std::shared_ptr<BankInfoItem> bankItem;

  void viewDidLoad() override;
  void initData();

  // The section title of a product the card may pay for.
  static std::string sectionTitle(const SupportProductItem& item);
  // A limit in fen as shown: yuan with two decimals, or "无限额".
  static std::string limitText(double fen);

  int numberOfSections(kit::TableView&) override { return static_cast<int>(supportArray_.size()); }
  int numberOfRows(kit::TableView&, int) override { return 2; }
  std::shared_ptr<kit::TableViewCell> cellForRow(kit::TableView& tableView,
                                                 kit::IndexPath indexPath) override;
  std::optional<double> heightForRow(kit::TableView&, kit::IndexPath) override { return 44; }
  std::optional<double> heightForHeader(kit::TableView&, int) override { return 40; }
  std::shared_ptr<kit::View> viewForHeader(kit::TableView& tableView, int section) override;

  const std::vector<std::shared_ptr<SupportProductItem>>& supportArray() const { return supportArray_; }
  const std::shared_ptr<kit::TableView>& tableView() const { return tableView_; }

 private:
  std::vector<std::shared_ptr<SupportProductItem>> supportArray_;
  std::shared_ptr<kit::TableView> tableView_;
};

}  // namespace kestrova
