/*
 * Loads the notice list through a NoticeSource and shows it. The table's rows come from a separate
 * NoticeDataSource, while this controller stays the table delegate and forwards row heights to it.
 * An error or an empty list raises an alert, and dismissing it pops the screen. A tapped native
 * item opens in an in-app web page only when its link is on a trusted host or the forum host; any
 * other item goes to the platform only when its link passes the service address check.
 */
#include "app/KTNoticeCenterViewController.h"

#include "api/CheckNetwork.h"
#include "api/KestrovaRequest.h"
#include "app/AppSettings.h"
#include "app/UpdateCheck.h"
#include "base/KTWebViewController.h"
#include "kit/foundation/Localized.h"
#include "kit/net/URL.h"
#include "kit/ui/Application.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/ProgressOverlay.h"
#include "kit/ui/Toast.h"
#include "ui/KTAlertView.h"

namespace kestrova {

namespace {

// The host of an address, compared whole: "evil.example/?tieba.varno.example" is not the forum.
// With `keepPort`, the port stays (a forum site named with its port, as on loopback).
std::string hostOf(const std::string& url, bool keepPort = false) {
  // Without "://" no host is found, and an empty string comes back.
  const auto scheme = url.find("://");
  if (scheme == std::string::npos) return {};
  const auto start = scheme + 3;
  // The authority ends at the first path, query or fragment mark, or at the end of the string.
  auto end = url.find_first_of("/?#", start);
  std::string authority = url.substr(start, end == std::string::npos ? std::string::npos : end - start);
  if (authority.find('@') != std::string::npos) return {};
  if (auto colon = authority.rfind(':'); colon != std::string::npos && !keepPort) authority.resize(colon);
  return authority;
}

bool isForumAddress(const std::string& url) {
  const std::string forum = AppSettings::forumHost();
  // The port is kept only when the forum host itself names one, so both sides are compared in the
  // same form.
  return !url.empty() && hostOf(url, forum.find(':') != std::string::npos) == forum;
}

// The page and its size are not used: the notice file is one page.
class ManagerNotices : public NoticeSource {
 public:
  void getNoticeListAtPage(int, int, ListCompletion completion) override {
    // Page and size are dropped, since the manager's call takes only the callback.
    FinanceManager::sharedManager().getNoticeListWithBlock(std::move(completion));
  }
};

}  // namespace

KTNoticeCenterViewController::KTNoticeCenterViewController(std::shared_ptr<NoticeSource> source)
    : source_(source ? std::move(source) : std::make_shared<ManagerNotices>()) {}

void KTNoticeCenterViewController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  view()->setBackgroundColor(kit::Color::white(239.0 / 255));
  setTitle(kTitle);
  // initView runs first because the result handler needs dataSource_ and tableView_.
  initView();
  getNoticeList();
}

void KTNoticeCenterViewController::initView() {
  // The member keeps the data source alive, since the table holds only a weak pointer to it.
  dataSource_ = std::make_shared<NoticeDataSource>();
  auto& root = view();
  const double top = heightNavBar();
  tableView_ = std::make_shared<kit::TableView>(kit::Rect(0, top, root->bounds().width(), root->bounds().height() - top));
  tableView_->setBackgroundColor(kit::Color::clear());
  tableView_->setDataSource(std::weak_ptr<kit::TableViewDataSource>(dataSource_));
  tableView_->setDelegate(std::dynamic_pointer_cast<kit::TableViewDelegate>(shared_from_this()));
  tableView_->setSeparatorStyle(kit::TableViewSeparatorStyle::None);
  root->addSubview(tableView_);
  dataSource_->setTableView(tableView_);
}

void KTNoticeCenterViewController::getNoticeList() {
  kit::ProgressOverlay::showOn(*view(), true);
  std::weak_ptr<kit::ViewController> weak = weak_from_this();
  // A single request for page 1 of up to 100 notices; a result that arrives after the screen is
  // gone is dropped.
  source_->getNoticeListAtPage(1, 100, [weak](const std::optional<kit::Error>& error, NoticeList list) {
    if (auto self = std::static_pointer_cast<KTNoticeCenterViewController>(weak.lock()))
      self->handleNoticeListResult(std::move(list), error);
  });
}

void KTNoticeCenterViewController::handleNoticeListResult(NoticeList list, const std::optional<kit::Error>& error) {
  // The overlay comes down on every outcome, before any alert.
  kit::ProgressOverlay::hideAllOn(*view(), true);
  auto showAlert = [this](const std::string& message) {
    alert_ =
        std::make_shared<KTAlertView>(*this, kit::localizedString("alert_title"), message,
                                      std::dynamic_pointer_cast<kit::AlertViewDelegate>(shared_from_this()),
                                      kit::localizedString("alert_confirm"));
    alert_->show();
  };
  if (error) return showAlert(error->domain);
  // A missing list counts as empty.
  dataArray_ = list.value_or(std::vector<std::shared_ptr<NoticeItem>>{});
  if (dataArray_.empty()) return showAlert(kEmptyMessage);
  std::weak_ptr<kit::ViewController> weak = weak_from_this();
  // The table reloads only once updateItems calls back.
  dataSource_->updateItems(dataArray_, 0, [weak] {
    if (auto self = std::static_pointer_cast<KTNoticeCenterViewController>(weak.lock())) self->reloadTableView();
  });
}

void KTNoticeCenterViewController::reloadTableView() { tableView_->reloadData(); }

std::optional<double> KTNoticeCenterViewController::heightForRow(kit::TableView& tableView, kit::IndexPath indexPath) {
  return dataSource_->heightForRow(tableView, indexPath);
}

void KTNoticeCenterViewController::didSelectRow(kit::TableView& tableView, kit::IndexPath indexPath) {
  tableView.deselectRow(indexPath, true);
  if (!CheckNetwork::checkNetWorkIsOk()) {
    kit::Toast::show(kit::localizedString("no_network_string"), 3.0, kit::ToastPosition::Center);
    return;
  }
  // A row outside the loaded list is ignored.
  if (indexPath.row < 0 || static_cast<size_t>(indexPath.row) >= dataArray_.size()) return;
  const auto& item = dataArray_[static_cast<size_t>(indexPath.row)];
  if (!item->isNative()) {
    // Links from the service leave the app only as https or App Store addresses.
    if (UpdateCheck::isOpenableServiceAddress(item->link)) kit::Application::shared().openURL(item->link);
    return;
  }
  std::shared_ptr<BaseViewController> page;
  // Checked first, so a trusted link gets KTWebViewController even when the forum check would also
  // pass.
  if (KestrovaRequest::checkHostString(item->link)) {
    auto web = std::make_shared<KTWebViewController>();
    web->urlString = item->link;
    page = web;
  } else if (isForumAddress(item->link)) {
    auto web = std::make_shared<KTSimpleWebViewController>();
    web->urlString = item->link;
    page = web;
  }
  // A native item on neither host opens nothing.
  if (!page) return;
  page->setTitle(item->title);
  if (auto* nav = navigationController()) nav->pushViewController(page, true);
}

void KTNoticeCenterViewController::alertViewDidDismiss(kit::AlertView&, int) {
  if (auto* nav = navigationController()) nav->popViewController(true);
}

std::shared_ptr<NoticeItem> KTNoticeCenterViewController::movraItem() {
  // Builds a new item on each call, with its link read from the settings at that moment.
  auto item = std::make_shared<NoticeItem>();
  item->noticeId = "movra_1";
  item->title = "瓦诺莫拉";
  item->desc = "查看最新理财动向";
  item->link = AppSettings::forumPageAddress();
  return item;
}

}  // namespace kestrova
