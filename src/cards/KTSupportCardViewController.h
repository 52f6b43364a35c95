#pragma once
// "选择您的银行": the banks a card can be bound with. Tapping a row reports it; the opener pops.

#include <memory>
#include <vector>

#include "api/CardRecords.h"
#include "base/BaseViewController.h"
#include "kit/ui/TableView.h"

namespace kestrova {

class KTSupportCardDelegate {
 public:
  virtual ~KTSupportCardDelegate() = default;
  virtual void clickCardIndex(int row) = 0;
};

class KTSupportCardViewController : public BaseViewController,
                                    public kit::TableViewDataSource,
                                    public kit::TableViewDelegate {
 public:
  // Serves no account: it stays when a session ends.
  bool servesAccount() const override { return false; }
  std::string className() const override { return "KTSupportCardViewController"; }
  void viewDidLoad() override;

  std::vector<std::shared_ptr<BankItemItem>> bankArray;
  int selectIndex = -1;
  std::weak_ptr<KTSupportCardDelegate> delegate;

  int numberOfRows(kit::TableView& tableView, int section) override;
  std::shared_ptr<kit::TableViewCell> cellForRow(kit::TableView& tableView,
                                                 kit::IndexPath indexPath) override;
  std::optional<double> heightForRow(kit::TableView&, kit::IndexPath) override { return 44; }
  void didSelectRow(kit::TableView& tableView, kit::IndexPath indexPath) override;

  const std::shared_ptr<kit::TableView>& tableView() const { return tableView_; }

 private:
  std::shared_ptr<kit::TableView> tableView_;
};

}  // namespace kestrova
