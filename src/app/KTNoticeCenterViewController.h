#pragma once
// The notice centre ("动态"): the service's notices for this app version, each opened in the app when
// its link is on a trusted host (or the forum site), else handed to the platform.

#include <memory>
#include <vector>

#include "app/NoticeCell.h"
#include "base/BaseViewController.h"
#include "kit/ui/AlertView.h"
#include "kit/ui/TableView.h"
#include "products/FinanceManager.h"

namespace kestrova {

// Where the notice centre gets its list: callback (error, list) on the main queue. The catalogue
// manager's notice list unless a test gives its own.
class NoticeSource {
 public:
  virtual ~NoticeSource() = default;
  using ListCompletion = std::function<void(const std::optional<kit::Error>& error, NoticeList list)>;
  virtual void getNoticeListAtPage(int page, int pageSize, ListCompletion completion) = 0;
};

class KTNoticeCenterViewController : public BaseViewController,
                                     public kit::TableViewDelegate,
                                     public kit::AlertViewDelegate {
 public:
  // Serves no account: it stays when a session ends.
  bool servesAccount() const override { return false; }
  static constexpr const char* kTitle = "动态";
  static constexpr const char* kEmptyMessage = "暂无消息";

  // The list comes from `source`; the catalogue manager's notice list unless given.
  explicit KTNoticeCenterViewController(std::shared_ptr<NoticeSource> source = nullptr);
  std::string className() const override { return "KTNoticeCenterViewController"; }

  void viewDidLoad() override;
  void initView();
  void getNoticeList();
  void handleNoticeListResult(NoticeList list, const std::optional<kit::Error>& error);
  void reloadTableView();
  // The fixed forum entry.
  static std::shared_ptr<NoticeItem> movraItem();

  std::optional<double> heightForRow(kit::TableView& tableView, kit::IndexPath indexPath) override;
  void didSelectRow(kit::TableView& tableView, kit::IndexPath indexPath) override;
  // Closing the alert, by its button or as the pattern lock comes up, leaves the screen: an empty
  // list has nothing to show behind it.
  void alertViewDidDismiss(kit::AlertView& alert, int buttonIndex) override;

  const std::shared_ptr<NoticeDataSource>& dataSource() const { return dataSource_; }
  const std::shared_ptr<kit::TableView>& tableView() const { return tableView_; }
  const std::vector<std::shared_ptr<NoticeItem>>& dataArray() const { return dataArray_; }

 private:
  std::shared_ptr<NoticeSource> source_;
  std::shared_ptr<NoticeDataSource> dataSource_;
  std::shared_ptr<kit::TableView> tableView_;
  std::vector<std::shared_ptr<NoticeItem>> dataArray_;
  std::shared_ptr<kit::AlertView> alert_;
};

}  // namespace kestrova
