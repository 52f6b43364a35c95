#include "crowdfund/mine/MyCrowFundDetailVC.h"

#include <algorithm>
#include <cmath>

#include "account/AccountManager.h"
#include "api/ApiHosts.h"
#include "api/KestrovaRequest.h"
#include "app/KTWebViewController.h"
#include "app/base/XJNavigationBarView.h"
#include "crowdfund/CrowdFundManager.h"
#include "crowdfund/CrowdfundUI.h"
#include "crowdfund/mine/MyCrowFundPackageCell.h"
#include "crowdfund/mine/MyCrowdFundController.h"
#include "crowdfund/mine/MyCrowfundCell.h"
#include "kit/foundation/Localized.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/ProgressOverlay.h"
#include "kit/ui/Toast.h"
#include "kit/ui/Window.h"
#include "products/KTHomeViewController.h"
#include "ui/FormCellSupport.h"
#include "ui/ImageUtilities.h"
#include "ui/KTActionSheet.h"
#include "ui/KTAlertView.h"

namespace kestrova {

namespace {

const kit::Color kBackground = rgb255(239, 239, 239);
const kit::Color kOrange = rgb255(255, 114, 0);

MyCrowFundDetailVC::OrderScreenFactory& orderScreenFactory() {
  static MyCrowFundDetailVC::OrderScreenFactory factory;
  return factory;
}

}  // namespace

void MyCrowFundDetailVC::setOrderScreenFactory(OrderScreenFactory factory) { orderScreenFactory() = std::move(factory); }

std::shared_ptr<MyCrowFundDetailVC> MyCrowFundDetailVC::self() {
  return std::dynamic_pointer_cast<MyCrowFundDetailVC>(shared_from_this());
}

void MyCrowFundDetailVC::viewDidLoad() {
  BaseViewController::viewDidLoad();
  setTitle("项目详情");
  view()->setBackgroundColor(kBackground);
  if (!project) project = std::make_shared<CrowdFundProject>();
  const auto bounds = view()->bounds();
  const double top = heightNavBar();
  tableView_ = std::make_shared<kit::TableView>(kit::Rect(0, top, bounds.size.width, bounds.size.height - top));
  tableView_->setBackgroundColor(kBackground);
  tableView_->setSeparatorStyle(kit::TableViewSeparatorStyle::None);
  tableView_->setDataSource(std::static_pointer_cast<kit::TableViewDataSource>(self()));
  tableView_->setDelegate(std::static_pointer_cast<kit::TableViewDelegate>(self()));
  view()->addSubview(tableView_);
  buildHeader();
  fillHeader();
  initNavigationBar();
  bringNavigationBarToFront();
  loadPackageData();
}

void MyCrowFundDetailVC::initNavigationBar() {
  std::weak_ptr<MyCrowFundDetailVC> weak = self();
  setLeftBarButton(XJNavigationBarView::backButtonWithTarget([weak](kit::Control&) {
    if (auto s = weak.lock()) s->backAction();
  }));
  setRightBarButton(XJNavigationBarView::moreButtonWithTarget([weak](kit::Control&) {
    if (auto s = weak.lock()) s->navMoreAction();
  }));
}

void MyCrowFundDetailVC::buildHeader() {
  const double W = kit::mainScreenSize().width;
  headerView_ = std::make_shared<kit::View>(kit::Rect(0, 0, W, 0));
  headerView_->setBackgroundColor(kit::Color::clear());
  const double pictureHeight = std::round(W * 180 / 320);
  pictureView_ = std::make_shared<kit::ImageView>(kit::Rect(0, 0, W, pictureHeight));
  pictureView_->setContentMode(kit::ContentMode::ScaleAspectFill);
  pictureView_->setClipsToBounds(true);
  pictureView_->setBackgroundColor(rgb255(225, 225, 225));
  headerView_->addSubview(pictureView_);

  auto band = std::make_shared<kit::View>(kit::Rect(0, pictureHeight, W, 0));
  band->setBackgroundColor(kit::Color::white());
  headerView_->addSubview(band);
  nameLabel_ = crowdfundui::addLabel(*band, 16, rgb255(49, 49, 49), {15, 14, W - 120, 20});
  tagView_ = std::make_shared<kit::ImageView>(kit::Rect(W - 100, 13, 85, 22));
  band->addSubview(tagView_);
  tagLabel_ = crowdfundui::addLabel(*band, 12, kit::Color::white(), {W - 100, 13, 85, 22});
  tagLabel_->setTextAlignment(kit::TextAlignment::Center);
  auto track = std::make_shared<kit::View>(kit::Rect(15, 46, W - 30, 7));
  track->setBackgroundColor(rgb255(235, 235, 235));
  track->setCornerRadius(3.5);
  track->setClipsToBounds(true);
  band->addSubview(track);
  progressBar_ = std::make_shared<kit::View>(kit::Rect(0, 0, 0, 7));
  progressBar_->setBackgroundColor(kOrange);
  progressBar_->setCornerRadius(3.5);
  track->addSubview(progressBar_);

  const double column = (W - 30) / 3;
  const std::vector<std::string> captions = {"已筹金额（元）", "支持人数", "剩余天数"};
  std::vector<std::shared_ptr<kit::Label>> values;
  for (size_t i = 0; i < captions.size(); ++i) {
    auto value = crowdfundui::addLabel(*band, 18, kOrange, {15 + column * i, 64, column, 24});
    value->setTextAlignment(kit::TextAlignment::Center);
    values.push_back(value);
    auto caption = crowdfundui::addLabel(*band, 12, rgb255(165, 165, 165), {15 + column * i, 90, column, 16});
    caption->setTextAlignment(kit::TextAlignment::Center);
    caption->setText(captions[i]);
  }
  soldLabel_ = values[0];
  supportLabel_ = values[1];
  remainLabel_ = values[2];
  auto line = std::make_shared<kit::View>(kit::Rect(15, 117, W - 30, 0.5));
  line->setBackgroundColor(rgb255(225, 225, 225));
  band->addSubview(line);
  descLabel_ = crowdfundui::addLabel(*band, 14, rgb255(102, 102, 102), {15, 128, W - 30, 0});
  descLabel_->setNumberOfLines(0);
  descLabel_->setLineBreakMode(kit::LineBreakMode::CharWrap);
}

void MyCrowFundDetailVC::fillHeader() {
  const double W = kit::mainScreenSize().width;
  const CrowdFundProject& p = *project;
  // Until the picture is in (or without one) the band stays plain grey.
  pictureView_->setImageURL(resourceBaseAddress() + "/crowdfund/project_pic/" + p.projectId + ".jpg");
  nameLabel_->setText(p.name);
  const kit::Image tag = kit::Image::named(crowdfundui::statusTagImageName(p.crowdFundStatus()));
  tagView_->setImage(tag.isEmpty() ? nullptr : stretchableImageByCenter(tag));
  tagLabel_->setText(p.statusDescription());
  const double share = std::clamp(static_cast<double>(p.progress) / 100.0, 0.0, 1.0);
  progressBar_->setFrame({0, 0, (W - 30) * (std::isfinite(share) ? share : 0.0), 7});
  soldLabel_->setText(p.soldAmountString());
  supportLabel_->setText(p.supportCountString());
  remainLabel_->setText(p.remainDayString());
  descLabel_->setText(p.desc);
  const kit::Size fit = descLabel_->sizeThatFits({W - 30, 10000});
  descLabel_->setFrame({15, 128, W - 30, std::ceil(fit.height)});

  auto* band = descLabel_->superview();
  // Remove an earlier "项目简介" row and the title bar before laying them out again.
  for (auto& old : std::vector<std::shared_ptr<kit::View>>(band->subviews())) {
    if (old->tag() == 7) old->removeFromSuperview();
  }
  auto more = std::make_shared<kit::Button>(kit::Rect(W - 110, descLabel_->frame().maxY() + 6, 95, 28));
  more->setTag(7);
  more->setTitle("项目简介 >");
  more->setTitleColor(rgb255(58, 146, 255));
  more->titleLabel()->setFont(kit::Font::system(14));
  more->setContentHorizontalAlignment(kit::HorizontalAlignment::Right);
  std::weak_ptr<MyCrowFundDetailVC> weak = self();
  more->addAction(kit::ControlEvent::TouchUpInside, [weak](kit::Control&) {
    if (auto s = weak.lock()) s->moreAction();
  });
  band->addSubview(more);
  const double bandHeight = more->frame().maxY() + 6;
  auto bandFrame = band->frame();
  bandFrame.size.height = bandHeight;
  band->setFrame(bandFrame);

  if (loadingLabel_) loadingLabel_->removeFromSuperview();
  loadingLabel_ = crowdfundui::addLabel(*headerView_, 15, rgb255(49, 49, 49), {15, bandFrame.maxY() + 12, W - 30, 20});
  loadingLabel_->setText("选择套餐");
  headerView_->setFrame({0, 0, W, loadingLabel_->frame().maxY() + 2});
  tableView_->setTableHeaderView(headerView_);
}

void MyCrowFundDetailVC::loadPackageData() {
  auto overlay = kit::ProgressOverlay::showOn(*view(), true);
  std::weak_ptr<MyCrowFundDetailVC> weak = self();
  CrowdFundManager::sharedManager().getProjectDetailWithProject(
      project, [weak](const std::optional<kit::Error>& error, std::shared_ptr<CrowdFundProject> loaded) {
        auto s = weak.lock();
        if (!s) return;
        kit::ProgressOverlay::hideAllOn(*s->view(), true);
        // Without the detail the page keeps the project as it was given, without packages.
        if (error || !loaded) return;
        s->project = loaded;
        s->packages_ = loaded->packageArray.value_or(std::vector<std::shared_ptr<CrowdFundPackage>>{});
        s->packages_.erase(std::remove(s->packages_.begin(), s->packages_.end(), nullptr), s->packages_.end());
        s->fillHeader();
        s->tableView_->reloadData();
      });
}

void MyCrowFundDetailVC::backAction() {
  if (auto* nav = navigationController()) nav->popViewController(true);
}

// --- Rights and transactions ------------------------------------------------------------------------

void MyCrowFundDetailVC::navMoreAction() {
  sheet_ = std::make_shared<KTActionSheet>("", std::static_pointer_cast<kit::ActionSheetDelegate>(self()), "取消",
                                           std::nullopt, std::vector<std::string>{"权益明细", "交易明细"});
  sheet_->showInView(*view());
}

void MyCrowFundDetailVC::actionSheetClickedButton(kit::ActionSheet&, int buttonIndex) {
  if (buttonIndex == 0) clickIncome();
  if (buttonIndex == 1) clickTransaction();
}

void MyCrowFundDetailVC::clickIncome() { openItemDetail(0); }

void MyCrowFundDetailVC::clickTransaction() { openItemDetail(1); }

void MyCrowFundDetailVC::openItemDetail(unsigned index) {
  auto& entry = crowdFundListEntries().itemDetail;
  if (!entry) {
    kit::Toast::show(kit::localizedString("crowdfund_list_unavailable"), 3.0, kit::ToastPosition::Center);
    return;
  }
  auto screen = entry(project->projectId, project->name, index, false);
  if (auto* nav = navigationController(); nav && screen) nav->pushViewController(screen, true);
}

// --- Buying ------------------------------------------------------------------------------------------

std::string MyCrowFundDetailVC::purchaseBlocker(const CrowdFundProject& project, const CrowdFundPackage& package) {
  return crowdfundui::purchaseBlocker(project, package);
}

void MyCrowFundDetailVC::buyPackage(std::shared_ptr<CrowdFundPackage> package) {
  kit::ProgressOverlay::showOn(*view(), true);
  std::weak_ptr<MyCrowFundDetailVC> weak = self();
  AccountManager::currentAccountManager().updateAccountInfo(
      [weak, package](const std::optional<kit::Error>& error, std::shared_ptr<AccountInfoModel> info) {
        auto s = weak.lock();
        if (!s) return;
        kit::ProgressOverlay::hideAllOn(*s->view(), true);
        if (error || !info) {
          // An ended session is the account manager's: it logs out and asks for a login.
          if (error && error->code == KTResultCodeSessionInvalid) return;
          auto alert = std::make_shared<KTAlertView>(kit::localizedString("alert_title"),
                                                     error ? error->domain : kit::localizedString("string_request_error"),
                                                     std::weak_ptr<kit::AlertViewDelegate>(),
                                                     kit::localizedString("alert_confirm"));
          alert->show();
          return;
        }
        if (info->cardCustomNumber < 1) {
          s->accountCardManager_ = AccountAndCardManager::create();
          s->accountCardManager_->setRootViewController(std::static_pointer_cast<kit::ViewController>(s));
          s->accountCardManager_->setDelegate(std::static_pointer_cast<AccountAndCardManagerDelegate>(s));
          s->accountCardManager_->setIntoType(KTIntoTypeCrowdfund);
          s->buyPackage_ = package;
          s->accountCardManager_->bindCard();
          return;
        }
        s->pushOrderForm(package);
      });
}

void MyCrowFundDetailVC::successBindCard() {
  if (buyPackage_) pushOrderForm(buyPackage_);
}

void MyCrowFundDetailVC::pushOrderForm(std::shared_ptr<CrowdFundPackage> package) {
  std::shared_ptr<kit::ViewController> form;
  if (auto& factory = orderScreenFactory()) {
    form = factory(package, project->projectId, project->name);
  } else if (auto& entry = homeEntries().crowdfundOrder) {
    form = entry(package, project->projectId, project->name);
  }
  if (!form) {
    kit::Toast::show(kit::localizedString("crowdfund_list_unavailable"), 3.0, kit::ToastPosition::Center);
    return;
  }
  if (auto* nav = navigationController()) nav->pushViewController(form, true);
}

void MyCrowFundDetailVC::moreAction() { pushWebPage("/crowdfund/detail_", "项目简介"); }

void MyCrowFundDetailVC::clickMore() { pushWebPage("/crowdfund/rights_", "制片人权益章"); }

void MyCrowFundDetailVC::pushWebPage(const std::string& prefix, const std::string& title) {
  auto web = std::make_shared<KTWebViewController>();
  web->urlString = resourceBaseAddress() + prefix + project->projectId + ".html";
  web->setTitle(title);
  if (auto* nav = navigationController()) nav->pushViewController(web, true);
}

// --- Table ---------------------------------------------------------------------------------------------

int MyCrowFundDetailVC::numberOfRows(kit::TableView&, int) { return static_cast<int>(packages_.size()); }

std::shared_ptr<kit::TableViewCell> MyCrowFundDetailVC::cellForRow(kit::TableView& tableView,
                                                                   kit::IndexPath indexPath) {
  auto cell = std::dynamic_pointer_cast<MyCrowFundPackageCell>(
      tableView.dequeueReusableCell(MyCrowFundPackageCell::kReuseIdentifier));
  if (!cell) cell = std::make_shared<MyCrowFundPackageCell>();
  cell->update(*packages_.at(static_cast<size_t>(indexPath.row)));
  std::weak_ptr<MyCrowFundDetailVC> weak = self();
  cell->onMore = [weak] {
    if (auto s = weak.lock()) s->clickMore();
  };
  return cell;
}

std::optional<double> MyCrowFundDetailVC::heightForRow(kit::TableView&, kit::IndexPath indexPath) {
  if (indexPath.row < 0 || static_cast<size_t>(indexPath.row) >= packages_.size()) return 0.0;
  return MyCrowFundPackageCell::heightForPackage(*packages_[static_cast<size_t>(indexPath.row)],
                                                 kit::mainScreenSize().width);
}

void MyCrowFundDetailVC::didSelectRow(kit::TableView& tableView, kit::IndexPath indexPath) {
  tableView.deselectRow(indexPath, false);
  if (indexPath.row < 0 || static_cast<size_t>(indexPath.row) >= packages_.size()) return;
  auto package = packages_[static_cast<size_t>(indexPath.row)];
  const std::string blocker = purchaseBlocker(*project, *package);
  if (!blocker.empty()) {
    kit::Toast::show(blocker, 1.0, kit::ToastPosition::Center);
    return;
  }
  buyPackage(package);
}

}  // namespace kestrova
