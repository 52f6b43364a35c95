/*
 * The help centre lists help topics fetched from the server and opens a tapped topic's page in a
 * web view. Loading shows an overlay, sends the help-info request, and in afterHelpItemRequest
 * hides the overlay, stores the items and reloads the table. Rows are drawn from dataArray_, with
 * hairline separators sized to the screen's pixel. A tap needs the network, an index inside the
 * data and a URL passing the host check before a page is pushed.
 */
#include "app/KTHelpCenterViewController.h"

#include "api/CheckNetwork.h"
#include "base/KTWebViewController.h"
#include "kit/foundation/Localized.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/ProgressOverlay.h"
#include "kit/ui/Toast.h"
#include "kit/ui/Window.h"

namespace kestrova {

namespace {
// These tags find a reused cell's arrow and separator lines again in cellForRow.
constexpr int kArrowTag = 3001;
constexpr int kTopLineTag = 3002;
constexpr int kBottomLineTag = 3003;
}  // namespace

void KTHelpCenterViewController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  setTitle(kit::localizedString("more_help_title"));
  view()->setBackgroundColor(kit::Color::white(239.0 / 255));
  initView();
  // The overlay goes up before the request, and afterHelpItemRequest removes every overlay on the
  // view whatever the result.
  kit::ProgressOverlay::showOn(*view(), true);
  doHelpInfoRequest();
}

void KTHelpCenterViewController::initView() {
  auto& root = view();
  const double top = heightNavBar();
  // The table fills the view below the navigation bar.
  helpTableview_ = std::make_shared<kit::TableView>(kit::Rect(0, top, root->bounds().width(), root->bounds().height() - top));
  auto self = std::static_pointer_cast<KTHelpCenterViewController>(shared_from_this());
  helpTableview_->setDataSource(std::weak_ptr<kit::TableViewDataSource>(self));
  helpTableview_->setDelegate(std::weak_ptr<kit::TableViewDelegate>(self));
  helpTableview_->setBackgroundColor(kit::Color::clear());
  helpTableview_->setSeparatorStyle(kit::TableViewSeparatorStyle::None);
  helpTableview_->setTableFooterView(std::make_shared<kit::View>(kit::Rect(0, 0, kit::mainScreenSize().width, 1)));
  root->addSubview(helpTableview_);
}

void KTHelpCenterViewController::doHelpInfoRequest() {
  sendAsync(std::make_shared<KestrovaHelpInfoRequest>(),
            std::static_pointer_cast<KTHelpCenterViewController>(shared_from_this()),
            [](KTHelpCenterViewController& self, KestrovaHelpInfoRequest& request) { self.afterHelpItemRequest(request); });
}

void KTHelpCenterViewController::afterHelpItemRequest(KestrovaHelpInfoRequest& request) {
  kit::ProgressOverlay::hideAllOn(*view(), true);
  // On failure the previous list, empty at first, stays on screen.
  if (request.resultCode() != KTResultCodeSuccess) return;
  // A reply without an array clears the list instead of keeping stale items.
  dataArray_ = request.helpInfoArray().value_or(std::vector<std::shared_ptr<HelpItem>>{});
  helpTableview_->reloadData();
}

std::shared_ptr<kit::TableViewCell> KTHelpCenterViewController::cellForRow(kit::TableView& tableView,
                                                                           kit::IndexPath indexPath) {
  const double width = kit::mainScreenSize().width;
  // The line thickness is one physical pixel: 0.5 points on a 2x screen, about 0.33 on a 3x
  // screen.
  const double pixel = 1.0 / kit::kMainScreenScale;
  auto cell = tableView.dequeueReusableCell(kCellIdentifier);
  if (!cell) {
    cell = std::make_shared<kit::TableViewCell>(kit::TableViewCellStyle::Default, kCellIdentifier);
    cell->setSelectionStyle(kit::TableViewCellSelectionStyle::Gray);
    cell->contentView()->setBackgroundColor(kit::Color::white());
    cell->textLabel()->setFont(kit::Font::system(14));
    cell->textLabel()->setTextColor(kit::Color::white(0.4));
    auto arrow = std::make_shared<kit::ImageView>(kit::Rect(width - 20.5, 17, 5.5, 10));
    arrow->setTag(kArrowTag);
    arrow->setImage(kit::imageNamed("more_right_image"));
    cell->contentView()->addSubview(arrow);
    auto top = std::make_shared<kit::View>(kit::Rect(0, 0, width, pixel));
    top->setTag(kTopLineTag);
    top->setBackgroundColor(kit::Color::white(200.0 / 255));
    cell->contentView()->addSubview(top);
    // The bottom line starts inset at 15 points and is reframed for each row below.
    auto bottom = std::make_shared<kit::View>(kit::Rect(15, 44 - pixel, width, pixel));
    bottom->setTag(kBottomLineTag);
    bottom->setBackgroundColor(kit::Color::white(200.0 / 255));
    cell->contentView()->addSubview(bottom);
  }
  const auto row = static_cast<size_t>(indexPath.row);
  // A row beyond the data shows an empty title rather than indexing past the vector.
  cell->textLabel()->setText(row < dataArray_.size() ? dataArray_[row]->item_name : "");
  // Only the first row draws a top line, so adjacent rows do not double their borders.
  cell->contentView()->viewWithTag(kTopLineTag)->setHidden(indexPath.row != 0);
  auto bottom = cell->contentView()->viewWithTag(kBottomLineTag);
  // The last row's bottom line runs full width, the others are inset by 15. With three items on a
  // 320-point 2x screen, row 2 gets Rect(0, 43.5, 320, 0.5) and row 0 gets Rect(15, 43.5, 305,
  // 0.5).
  const double x = row + 1 == dataArray_.size() ? 0 : 15;
  bottom->setFrame(kit::Rect(x, 44 - pixel, width - x, pixel));
  return cell;
}

void KTHelpCenterViewController::didSelectRow(kit::TableView& tableView, kit::IndexPath indexPath) {
  tableView.deselectRow(indexPath, false);
  // The network is checked before the row, so an offline tap toasts even on a row without data.
  if (!CheckNetwork::checkNetWorkIsOk()) {
    kit::Toast::show(kit::localizedString("no_network_string"), 3.0, kit::ToastPosition::Center);
    return;
  }
  const auto row = static_cast<size_t>(indexPath.row);
  // A negative row or one past the data is ignored.
  if (indexPath.row < 0 || row >= dataArray_.size()) return;
  const auto& item = dataArray_[row];
  // An item whose URL fails KestrovaRequest::checkHostString opens nothing, and no message is
  // shown.
  if (!KestrovaRequest::checkHostString(item->urlString)) return;
  auto page = std::make_shared<KTWebViewController>();
  page->setTitle(item->item_name);
  page->urlString = item->urlString;
  page->setHidesBottomBarWhenPushed(true);
  // Without a navigation controller the page is built but never shown.
  if (auto* nav = navigationController()) nav->pushViewController(page, true);
}

}  // namespace kestrova
