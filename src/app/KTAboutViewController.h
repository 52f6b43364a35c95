#pragma once
// About the app: its icon, name and version, an explanation, a manual update check and the rating
// page in the App Store.

#include <memory>
#include <string>

#include "api/ProductRequests.h"
#include "base/BaseViewController.h"
#include "kit/ui/AlertView.h"
#include "kit/ui/Label.h"
#include "kit/ui/ProgressOverlay.h"
#include "kit/ui/TableView.h"

namespace kestrova {

class KTAboutViewController : public BaseViewController,
                              public kit::TableViewDataSource,
                              public kit::TableViewDelegate,
                              public kit::AlertViewDelegate {
 public:
  // Serves no account: it stays when a session ends.
  bool servesAccount() const override { return false; }
  static constexpr const char* kCellIdentifier = "AboutUsNormalCell";
  static constexpr const char* kLatestVersionKey = "已经是最新版本";

  std::string className() const override { return "KTAboutViewController"; }
  void viewDidLoad() override;
  void initView();
  // The update request off the main thread, then afterCheckUpdate on it.
  void doCheckUpdate();
  void afterCheckUpdate(KestrovaUpdateRequest& request);

  int numberOfRows(kit::TableView&, int) override { return 3; }
  std::shared_ptr<kit::TableViewCell> cellForRow(kit::TableView& tableView,
                                                 kit::IndexPath indexPath) override;
  std::optional<double> heightForRow(kit::TableView& tableView, kit::IndexPath indexPath) override;
  void didSelectRow(kit::TableView& tableView, kit::IndexPath indexPath) override;
  void alertViewClickedButton(kit::AlertView& alert, int buttonIndex) override;

  const std::shared_ptr<kit::Label>& nameLabel() const { return nameLabel_; }
  const std::shared_ptr<kit::Label>& versionLabel() const { return versionLabel_; }
  const std::shared_ptr<kit::AlertView>& alertViewUpdate() const { return alertViewUpdate_; }
  const std::shared_ptr<kit::ProgressOverlay>& progressHUD() const { return progressHUD_; }

 private:
  std::shared_ptr<kit::Label> nameLabel_;
  std::shared_ptr<kit::Label> versionLabel_;
  std::shared_ptr<kit::TableView> tableView_;
  std::shared_ptr<kit::AlertView> alertViewUpdate_;
  std::shared_ptr<kit::ProgressOverlay> progressHUD_;
};

}  // namespace kestrova
