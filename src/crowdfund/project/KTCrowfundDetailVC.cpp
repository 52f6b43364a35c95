/*
 * Runs the project detail screen. viewDidLoad builds four header views at their start frames
 * inside a clipped content view, with the package table behind them and a spacer as the table's
 * header. startAnimation grows the table, stacks the headers and moves them into the spacer so
 * they scroll with the list. endAnimationCompletion moves them back at their scrolled position,
 * shrinks everything to the start frames and runs its completion. loadPackageData fetches the
 * project, refreshes the headers and feeds the packages to the data source, while doingRequest_
 * keeps buyAction and the payment notification from starting a second load.
 */
#include "crowdfund/project/KTCrowfundDetailVC.h"

#include "api/CheckNetwork.h"
#include "api/KestrovaRequest.h"
#include "base/StatisticsRecorder.h"
#include "base/XJNavigationBarView.h"
#include "kit/foundation/Localized.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/ProgressOverlay.h"
#include "kit/ui/Window.h"
#include "products/CrowdFundManager.h"
#include "products/CrowdfundUI.h"
#include "ui/KTAlertView.h"

namespace kestrova {

namespace {
// Duration of both the opening and the closing animation.
constexpr double kAnimation = 0.3;
}

// didSelectRow calls this before handing a package to the delegate.
std::string KTCrowfundDetailVC::purchaseCheck(const CrowdFundProject& project, const CrowdFundPackage& package) {
  return crowdfundui::purchaseBlocker(project, package);
}

void KTCrowfundDetailVC::logEvent(const std::string& eventId, const std::string& label) {
  // Without a recorder the event is dropped.
  if (auto recorder = statisticsRecorder()) recorder->logEvent(eventId, label);
}

void KTCrowfundDetailVC::viewDidLoad() {
  BaseViewController::viewDidLoad();
  // A screen opened without a project gets an empty one, so the header views and loadPackageData
  // always have an object to read.
  if (!project_) project_ = std::make_shared<CrowdFundProject>();
  view()->setBackgroundColor(kit::Color::clear());
  setNavBarHidden(false);
  setTitle("项目详情");
  auto frame = view()->frame();
  frame.origin.y = 0;
  view()->setFrame(frame);
  const double bar = heightNavBar();
  const auto size = view()->frame().size;
  // The content view fills the space under the navigation bar and clips, so headers and table
  // growing from the start frame stay inside it.
  contentView_ = std::make_shared<kit::View>(kit::Rect{0, bar, size.width, size.height - bar});
  contentView_->setClipsToBounds(true);
  view()->addSubview(contentView_);
  // Without a start frame the screen opens from its top with a 320:180 picture; a 375-wide view
  // gives 210.9375 tall.
  if (startFrame_.isEmpty()) startFrame_ = {0, 0, size.width, size.width / 320 * 180};

  std::weak_ptr<KTCrowfundDetailVC> weak = self();
  // The header, stacked from the tapped row.
  headerTitle_ = XCDHeaderTitle::create(startFrame_);
  headerTitle_->setData(project_);
  headerTitle_->updateView();
  // Each start frame is read after updateView, which may resize the header. Button and detail
  // begin at the title's frame and the footer at the detail's, so all of them overlap until
  // startAnimation stacks them.
  startHeaderTitle_ = headerTitle_->frame();
  contentView_->addSubview(headerTitle_);
  headerButton_ = std::make_shared<XCDHeaderButton>(startHeaderTitle_);
  headerButton_->setDesc(project_->desc);
  headerButton_->updateView();
  startHeaderButton_ = headerButton_->frame();
  headerButton_->setClickMore([weak] {
    if (auto screen = weak.lock()) screen->moreAction();
  });
  contentView_->addSubview(headerButton_);
  headerDetail_ = std::make_shared<XCDHeaderDetail>(startHeaderTitle_);
  headerDetail_->updateView(project_);
  startHeaderDetail_ = headerDetail_->frame();
  contentView_->addSubview(headerDetail_);
  headerFooter_ = std::make_shared<XCDHeaderFooter>(startHeaderDetail_);
  headerFooter_->updateView();
  startHeaderFooter_ = headerFooter_->frame();
  headerFooter_->setClickBuy([weak] {
    if (auto screen = weak.lock()) screen->buyAction();
  });
  // The footer is kept below the detail view, and changeHeaderSuperView keeps that order.
  contentView_->insertSubviewBelow(headerFooter_, headerDetail_.get());
  // The spacer is as tall as the four headers plus 10 points. As the table header, it pushes the
  // first card below the headers once they are moved into it.
  headerView_ = std::make_shared<kit::View>(kit::Rect{0, 0, contentView_->frame().width(), startHeadersHeight() + 10});

  // The package list.
  tableView_ = std::make_shared<kit::TableView>(startHeaderTitle_);
  tableView_->setBackgroundColor(crowdfundui::kBackground);
  tableView_->setSeparatorStyle(kit::TableViewSeparatorStyle::None);
  contentView_->addSubview(tableView_);
  contentView_->sendSubviewToBack(tableView_.get());
  tableView_->setTableHeaderView(headerView_);
  packageDataSource_ = std::make_shared<CrowfundPackageDataSource>();
  // This screen is both the cards' delegate and the table's delegate, held weakly in each case.
  packageDataSource_->setCellDelegate(std::weak_ptr<CrowfundPackageCellDelegate>(self()));
  tableView_->setDataSource(packageDataSource_);
  tableView_->setDelegate(std::weak_ptr<kit::TableViewDelegate>(self()));

  // Loading starts before the opening animation, with the busy alert allowed.
  loadPackageData(true);
  startAnimation();

  // The cover and its retry view stay hidden until the opening animation finds no network.
  coverView_ = std::make_shared<kit::View>(kit::Rect{0, bar, size.width, size.height - bar});
  coverView_->setBackgroundColor(crowdfundui::kBackground);
  coverView_->setHidden(true);
  view()->addSubview(coverView_);
  retryView_ = std::make_shared<RetryView>(kit::Rect{0, 110, size.width, 200});
  retryView_->setDelegate(std::weak_ptr<RetryViewDelegate>(self()));
  coverView_->addSubview(retryView_);

  setLeftBarButton(XJNavigationBarView::arrowCloseButtonWithTarget([weak](kit::Control&) {
    if (auto screen = weak.lock()) screen->backAction();
  }));
  bringNavigationBarToFront();
  // After a crowdfunding payment the packages are reloaded without the busy alert.
  observeNotification(CrowdfundDidTransation_Notification, [weak](const kit::Notification&) {
    if (auto screen = weak.lock()) screen->didCrowfundTransation();
  });
}

// Uses the start heights recorded in viewDidLoad, not the current frames.
double KTCrowfundDetailVC::startHeadersHeight() const {
  return startHeaderTitle_.height() + startHeaderButton_.height() + startHeaderDetail_.height() +
         startHeaderFooter_.height();
}

void KTCrowfundDetailVC::viewDidDisappear(bool animated) {
  BaseViewController::viewDidDisappear(animated);
  // The movie keeps playing only while it is full screen.
  if (headerTitle_ && !headerTitle_->moviePlayer()->isFullscreen()) headerTitle_->moviePlayer()->pause();
}

void KTCrowfundDetailVC::startAnimation() {
  setNavBarAlpha(0);
  auto screen = self();
  kit::View::animate(
      kAnimation,
      [screen] {
        const auto content = screen->contentView_->frame().size;
        screen->tableView_->setFrame({0, 0, content.width, content.height});
        // Headers are stacked from y 0, each at the previous one's bottom. A 200-point title and a
        // 40-point button put the button at 200 and the detail at 240.
        auto title = screen->headerTitle_->frame();
        title.origin.y = 0;
        screen->headerTitle_->setFrame(title);
        auto button = screen->headerButton_->frame();
        button.origin.y = title.maxY();
        screen->headerButton_->setFrame(button);
        auto detail = screen->headerDetail_->frame();
        detail.origin.y = button.maxY();
        screen->headerDetail_->setFrame(detail);
        auto footer = screen->headerFooter_->frame();
        footer.origin.y = detail.maxY();
        screen->headerFooter_->setFrame(footer);
        screen->setNavBarAlpha(1);
      },
      [screen](bool) {
        if (auto delegate = screen->delegate()) delegate->hideHomeNavAction(true);
        // The header scrolls with the list from now on.
        screen->changeHeaderSuperView(*screen->headerView_, 0);
        // Shows the cover only if the network check fails once the screen has opened.
        if (!CheckNetwork::checkNetWorkIsOk()) screen->coverView_->setHidden(false);
      });
}

void KTCrowfundDetailVC::changeHeaderSuperView(kit::View& parent, double offset) {
  std::shared_ptr<kit::View> views[] = {headerTitle_, headerButton_, headerDetail_, headerFooter_};
  // Each header is inserted above the previous one, starting just above the table, so title,
  // button and detail keep their stacking.
  const kit::View* previous = tableView_.get();
  for (auto& header : views) {
    auto frame = header->frame();
    // endAnimationCompletion passes -contentOffset.y. With the list scrolled by 120, every header
    // moves up 120 and keeps its place on screen.
    frame.origin.y += offset;
    header->setFrame(frame);
    header->removeFromSuperview();
    // The footer always goes below the detail, which was placed just before it.
    if (header == headerFooter_) {
      parent.insertSubviewBelow(header, headerDetail_.get());
    } else if (&parent == contentView_.get()) {
      parent.insertSubviewAbove(header, previous);
    } else {
      // Into the spacer the headers are simply appended in order.
      parent.addSubview(header);
    }
    previous = header.get();
  }
}

void KTCrowfundDetailVC::endAnimationCompletion(std::function<void()> completion) {
  if (auto delegate = this->delegate()) delegate->hideHomeNavAction(false);
  changeHeaderSuperView(*contentView_, -tableView_->contentOffset().y);
  // The movie is cleared and dismissed before the shrink.
  headerTitle_->moviePlayer()->setContentURL("");
  headerTitle_->dismissMovie();
  auto screen = self();
  kit::View::animate(
      kAnimation,
      [screen] {
        // Every view returns to the frames recorded in viewDidLoad while the bar fades out.
        screen->tableView_->setFrame(screen->startHeaderTitle_);
        screen->headerTitle_->setFrame(screen->startHeaderTitle_);
        screen->headerDetail_->setFrame(screen->startHeaderDetail_);
        screen->headerButton_->setFrame(screen->startHeaderButton_);
        screen->headerFooter_->setFrame(screen->startHeaderFooter_);
        screen->setNavBarAlpha(0);
      },
      [completion = std::move(completion)](bool) {
        // The completion runs whether or not the animation finished, and may be empty.
        if (completion) completion();
      });
}

void KTCrowfundDetailVC::backAction() {
  auto screen = self();
  endAnimationCompletion([screen] {
    auto* nav = screen->navigationController();
    // Pops when this screen is the top of a navigation stack. Otherwise its view is just taken off
    // its superview. The delegate is told in both cases.
    const bool pushed = nav && !nav->viewControllers().empty() && nav->viewControllers().back() == screen;
    if (pushed) {
      nav->popViewController(true);
    } else {
      screen->view()->removeFromSuperview();
    }
    if (auto delegate = screen->delegate()) delegate->backAction();
  });
}

void KTCrowfundDetailVC::moreAction() {
  if (auto delegate = this->delegate()) delegate->detailProject(crowdfundui::projectDetailURL(project_->projectId));
}

void KTCrowfundDetailVC::clickMoreBy(CrowfundPackageCell&) {
  // Every card leads to the one rights page of the project.
  if (auto delegate = this->delegate()) delegate->morePackage(crowdfundui::projectRightsURL(project_->projectId));
}

void KTCrowfundDetailVC::buyAction() {
  // A project with timeStatus 0 only shows a toast, and the click is not logged.
  if (project_->timeStatus == 0) return crowdfundui::checkToast("该项目尚未开放购买");
  if (project_->packageArray && !project_->packageArray->empty()) {
    // The package list comes to the top, 10 points of the header still showing.
    tableView_->setContentOffset({0, startHeadersHeight()}, true);
  } else if (!doingRequest_) {
    // With no packages and no load in flight, a load starts under a busy overlay. While a load is
    // in flight, the tap only logs.
    kit::ProgressOverlay::showOn(*view());
    loadPackageData(true);
  }
  logEvent("c_click_choose", project_->projectId);
}

std::optional<double> KTCrowfundDetailVC::heightForRow(kit::TableView& tableView, kit::IndexPath indexPath) {
  return packageDataSource_->heightForRow(tableView, indexPath);
}

void KTCrowfundDetailVC::didSelectRow(kit::TableView&, kit::IndexPath indexPath) {
  // A missing or null row is ignored.
  const auto* row = packageDataSource_->itemAt(indexPath.row);
  if (!row || !*row) return;
  const std::string message = purchaseCheck(*project_, **row);
  // A non-empty message blocks the purchase and is shown as a toast.
  if (!message.empty()) return crowdfundui::checkToast(message);
  if (auto delegate = this->delegate()) delegate->buyPackage(*row);
}

void KTCrowfundDetailVC::loadPackageData(bool showBusyAlert) {
  // The flag is cleared in the callback only if the screen still exists.
  doingRequest_ = true;
  std::weak_ptr<KTCrowfundDetailVC> weak = self();
  CrowdFundManager::sharedManager().getProjectDetailWithProject(
      project_, [weak, showBusyAlert](const std::optional<kit::Error>& error, std::shared_ptr<CrowdFundProject> project) {
        auto screen = weak.lock();
        if (!screen) return;
        screen->doingRequest_ = false;
        // All progress overlays on the view are hidden, on success and on failure.
        kit::ProgressOverlay::hideAllOn(*screen->view());
        if (error) {
          // Not-acceptable errors alert only when showBusyAlert is set, so the payment-triggered
          // reload stays quiet. No-network errors are silent, and any other error shows its
          // domain. Every error leaves the project and the list as they were.
          if (error->code == KTResultCodeNotAcceptable) {
            if (showBusyAlert)
              crowdfundui::alert(screen, "提示", kit::localizedString("string_request_error"), "我知道了");
          } else if (error->code != KTResultCodeNoNetwork) {
            crowdfundui::alert(screen, "提示", error->domain, "我知道了");
          }
          return;
        }
        if (project) {
          // A returned project replaces project_ and refreshes the title, button and detail
          // headers. A null result keeps the old project, whose packages are still used.
          screen->project_ = project;
          screen->headerDetail_->updateData(project);
          screen->headerTitle_->setData(project);
          screen->headerTitle_->updateData();
          screen->headerButton_->setDesc(project->desc);
          screen->headerButton_->updateData();
        }
        const auto& packages = screen->project_->packageArray;
        // An absent or empty package list leaves the data source and the table unchanged.
        if (packages && !packages->empty()) {
          std::weak_ptr<KTCrowfundDetailVC> again = screen;
          screen->packageDataSource_->updateItems(*packages, 0, [again] {
            // The table reloads once the data source has the new items, through a fresh weak
            // pointer.
            if (auto s = again.lock()) s->tableView_->reloadData();
          });
        }
      });
}

void KTCrowfundDetailVC::didClickToResty(RetryView&) {
  // Without network the retry is ignored and the cover stays shown.
  if (!CheckNetwork::checkNetWorkIsOk()) return;
  coverView_->setHidden(true);
  kit::ProgressOverlay::showOn(*view());
  loadPackageData(true);
}

void KTCrowfundDetailVC::didCrowfundTransation() {
  // Skipped while a load is in flight.
  if (doingRequest_) return;
  kit::ProgressOverlay::showOn(*view());
  loadPackageData(false);
}

}  // namespace kestrova
