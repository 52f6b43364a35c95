#pragma once
// The help centre: the entries of the help file, each opened as a web page when its address lies
// on a trusted host.

#include <memory>
#include <vector>

#include "api/ContentRecords.h"
#include "api/ProductRequests.h"
#include "base/BaseViewController.h"
#include "kit/ui/TableView.h"

namespace kestrova {

class KTHelpCenterViewController : public BaseViewController,
                                   public kit::TableViewDataSource,
                                   public kit::TableViewDelegate {
 public:
  // Serves no account: it stays when a session ends.
  bool servesAccount() const override { return false; }
  static constexpr const char* kCellIdentifier = "HelpTabViewNormalCell";

  std::string className() const override { return "KTHelpCenterViewController"; }
  void viewDidLoad() override;
  void initView();
  void doHelpInfoRequest();
  void afterHelpItemRequest(KestrovaHelpInfoRequest& request);

  int numberOfRows(kit::TableView&, int) override { return static_cast<int>(dataArray_.size()); }
  std::shared_ptr<kit::TableViewCell> cellForRow(kit::TableView& tableView,
                                                 kit::IndexPath indexPath) override;
  std::optional<double> heightForRow(kit::TableView&, kit::IndexPath) override { return 44; }
  void didSelectRow(kit::TableView& tableView, kit::IndexPath indexPath) override;

  const std::vector<std::shared_ptr<HelpItem>>& dataArray() const { return dataArray_; }
  const std::shared_ptr<kit::TableView>& helpTableview() const { return helpTableview_; }

 private:
  std::vector<std::shared_ptr<HelpItem>> dataArray_;
  std::shared_ptr<kit::TableView> helpTableview_;
};

}  // namespace kestrova
