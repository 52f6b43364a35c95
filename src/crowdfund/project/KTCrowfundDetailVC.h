#pragma once
// One crowdfunding project: its picture or movie, name and status tag, description, raised amount,
// days left and supporters, the "选择套餐" button, and under them the project's packages as cards.
// Opened over the home screen it grows out of the tapped row and shrinks back into it when closed;
// pushed, it pops itself. It loads the project with its packages, reloads them after a crowdfunding
// payment, and hands buying, web pages and closing to its delegate.

#include <functional>
#include <memory>
#include <string>

#include "api/CrowdFundRecords.h"
#include "base/BaseViewController.h"
#include "crowdfund/project/CrowfundPackageCell.h"
#include "crowdfund/project/XCDHeaderView.h"
#include "kit/ui/TableView.h"
#include "products/CrowdfundNotifications.h"
#include "ui/RetryView.h"

namespace kestrova {

class KTCrowfundDetailDelegate {
 public:
  virtual ~KTCrowfundDetailDelegate() = default;
  virtual void hideHomeNavAction(bool hide) = 0;
  virtual void backAction() = 0;
  virtual void detailProject(const std::string& url) = 0;
  virtual void morePackage(const std::string& url) = 0;
  virtual void buyPackage(std::shared_ptr<CrowdFundPackage> package) = 0;
};

class KTCrowfundDetailVC : public BaseViewController,
                           public kit::TableViewDelegate,
                           public CrowfundPackageCellDelegate,
                           public RetryViewDelegate {
 public:
  // A project serves no account; a held project's detail says otherwise.
  bool servesAccount() const override { return false; }
  std::string className() const override { return "KTCrowfundDetailVC"; }

  const std::shared_ptr<CrowdFundProject>& project() const { return project_; }
  void setProject(std::shared_ptr<CrowdFundProject> project) { project_ = std::move(project); }
  void setDelegate(std::weak_ptr<KTCrowfundDetailDelegate> delegate) { delegate_ = std::move(delegate); }
  // Where the tapped row stands on the screen; without one the screen opens from its own top.
  void setStartFrame(const kit::Rect& frame) { startFrame_ = frame; }

  void viewDidLoad() override;
  void viewDidDisappear(bool animated) override;

  virtual void startAnimation();
  virtual void endAnimationCompletion(std::function<void()> completion);
  void changeHeaderSuperView(kit::View& view, double offset);
  void backAction() override;
  virtual void moreAction();
  void clickMoreBy(CrowfundPackageCell& cell) override;
  void buyAction();
  std::optional<double> heightForRow(kit::TableView& tableView, kit::IndexPath indexPath) override;
  void didSelectRow(kit::TableView& tableView, kit::IndexPath indexPath) override;
  void loadPackageData(bool showBusyAlert);
  void didClickToResty(RetryView& retryView) override;
  void didCrowfundTransation();

  // The message that stops a package from being bought, empty when it can be.
  static std::string purchaseCheck(const CrowdFundProject& project, const CrowdFundPackage& package);

  const std::shared_ptr<kit::TableView>& tableView() const { return tableView_; }
  const std::shared_ptr<CrowfundPackageDataSource>& packageDataSource() const { return packageDataSource_; }
  const std::shared_ptr<XCDHeaderTitle>& headerTitle() const { return headerTitle_; }
  const std::shared_ptr<XCDHeaderDetail>& headerDetail() const { return headerDetail_; }
  const std::shared_ptr<XCDHeaderFooter>& headerFooter() const { return headerFooter_; }
  const std::shared_ptr<kit::View>& coverView() const { return coverView_; }
  bool doingRequest() const { return doingRequest_; }

 protected:
  std::shared_ptr<KTCrowfundDetailDelegate> delegate() const { return delegate_.lock(); }
  std::shared_ptr<KTCrowfundDetailVC> self() {
    return std::static_pointer_cast<KTCrowfundDetailVC>(shared_from_this());
  }
  void logEvent(const std::string& eventId, const std::string& label);
  double startHeadersHeight() const;

  std::shared_ptr<CrowdFundProject> project_;
  std::weak_ptr<KTCrowfundDetailDelegate> delegate_;
  kit::Rect startFrame_;
  std::shared_ptr<CrowfundPackageDataSource> packageDataSource_;
  std::shared_ptr<kit::TableView> tableView_;
  std::shared_ptr<XCDHeaderTitle> headerTitle_;
  std::shared_ptr<XCDHeaderButton> headerButton_;
  std::shared_ptr<XCDHeaderDetail> headerDetail_;
  std::shared_ptr<XCDHeaderFooter> headerFooter_;
  std::shared_ptr<kit::View> contentView_, headerView_, coverView_;
  std::shared_ptr<RetryView> retryView_;
  kit::Rect startHeaderTitle_, startHeaderButton_, startHeaderDetail_, startHeaderFooter_;
  bool doingRequest_ = false;
};

}  // namespace kestrova
