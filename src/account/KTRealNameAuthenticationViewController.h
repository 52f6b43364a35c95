#pragma once
// The real-name status: whether the account passed the real-name check, the holder's name, the
// masked ID number and the state of the ID-card photo audit. Its button leads on: to account
// opening through the open-account gate, or to the ID-card upload. Everything shown is read from
// the account info the session owner holds.

#include <memory>
#include <string>

#include "account/UploadCardViewController.h"
#include "base/BaseViewController.h"
#include "cards/AccountAndCardManager.h"
#include "kit/ui/Button.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "kit/ui/TableView.h"

namespace kestrova {

class KTRealNameAuthenticationViewController : public BaseViewController,
                                               public kit::TableViewDataSource,
                                               public kit::TableViewDelegate,
                                               public AccountAndCardManagerDelegate,
                                               public UploadCardDelegate {
 public:
  static constexpr const char* kUploadTitle = "上传身份证照片";
  static constexpr const char* kAuthenticateTitle = "马上实名认证";
  static constexpr const char* kRejectedNotice = "身份证信息未审核通过，请重新上传照片";

  std::string className() const override { return "KTRealNameAuthenticationViewController"; }

  void loadView() override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;

  void reloadData();
  // The text of an audit state: 0 and 1 "未上传", 2 "进行中", 3 "已审核", 4 "失败", else none.
  static std::string getMessage(int state);
  // "%@***********%@" of the first 3 and last 4 characters; empty under 8 characters.
  static std::string maskedIdNumber(const std::string& number);
  void handleUploadAction();

  // --- Table.
  int numberOfSections(kit::TableView& tableView) override;
  int numberOfRows(kit::TableView& tableView, int section) override;
  std::shared_ptr<kit::TableViewCell> cellForRow(kit::TableView& tableView,
                                                 kit::IndexPath indexPath) override;
  std::optional<double> heightForRow(kit::TableView&, kit::IndexPath) override { return 44; }
  std::optional<double> heightForHeader(kit::TableView&, int) override { return 15; }
  std::shared_ptr<kit::View> viewForHeader(kit::TableView& tableView, int section) override;

  // --- Callbacks of the gate and the upload.
  void successOpenAccount() override;
  void successUploadCard() override;
  void cancelUploadCard() override;

  const std::shared_ptr<kit::TableView>& authenTableView() const { return authenTableView_; }
  const std::shared_ptr<kit::Label>& headTitleLabel() const { return headTitleLabel_; }
  const std::shared_ptr<kit::ImageView>& headIconImageView() const { return headIconImageView_; }
  const std::shared_ptr<AccountAndCardManager>& accountCardManager() const { return accountCardManager_; }

 private:
  void initView();
  void createHeaderView();
  std::shared_ptr<kit::View> creatFooterView();
  bool authenticated() const;
  void popToHere();

  std::shared_ptr<kit::View> headView_;
  std::shared_ptr<kit::ImageView> headIconImageView_;
  std::shared_ptr<kit::Label> headTitleLabel_;
  std::shared_ptr<kit::TableView> authenTableView_;
  std::shared_ptr<AccountAndCardManager> accountCardManager_;
};

}  // namespace kestrova
