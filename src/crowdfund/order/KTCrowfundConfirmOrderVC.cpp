/*
 * Drives the order form for one package. The table shows the package description, then the price,
 * a count stepper cell, the fee and the total, and a footer holds the agreement checkbox, the
 * agreement link and the confirm button. Confirm builds an order from the package and count and
 * creates it through TransationManager, retrying busy answers with growing delays and busy
 * overlays over three attempts before offering a manual retry. A created order opens the
 * confirmation screen, while orderGuard_ stops a second tap from starting another creation
 * meanwhile. Keyboard notifications slide the table so the count cell stays above the keyboard.
 */
#include "crowdfund/order/KTCrowfundConfirmOrderVC.h"

#include <functional>

#include "api/KestrovaRequest.h"
#include "base/KTWebViewController.h"
#include "base/StatisticsRecorder.h"
#include "crowdfund/CrowdfundScreensHelper.h"
#include "crowdfund/order/KTCrowfundConfirmBuyVC.h"
#include "kit/foundation/Format.h"
#include "kit/ui/Gestures.h"
#include "kit/ui/Keyboard.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/ProgressOverlay.h"
#include "kit/ui/Window.h"
#include "products/CrowdfundUI.h"
#include "trading/TransationManager.h"
#include "ui/KTAlertView.h"

namespace kestrova {

namespace {

const kit::Color kHeaderColor = kit::Color::white(0.937, 0.8);
const kit::Color kLinkBlue = kit::Color::rgba(0, 0.539, 0.996);

// An alert offering `button` beside "取消"; choosing it runs `action`.
void offer(kit::Asker asker, const std::string& message, int tag, const std::string& button,
           std::function<void()> action) {
  auto alert = std::make_shared<KTAlertView>(std::move(asker), "提示", message,
                                             std::weak_ptr<kit::AlertViewDelegate>(), "取消",
                                             std::vector<std::string>{button});
  alert->setTag(tag);
  // Index 0 is "取消", so only the offered button (index 1) runs the action.
  alert->setHandler([action = std::move(action)](kit::AlertView&, int index) {
    if (index == 1) action();
  });
  alert->show();
}

}  // namespace

// A null package becomes an empty one, so every later package_-> has an object behind it.
KTCrowfundConfirmOrderVC::KTCrowfundConfirmOrderVC(std::shared_ptr<CrowdFundPackage> package, std::string projectId,
                                                   std::string projectName)
    : package_(package ? std::move(package) : std::make_shared<CrowdFundPackage>()),
      projectId_(std::move(projectId)),
      projectName_(std::move(projectName)) {}

std::shared_ptr<KTCrowfundConfirmOrderVC> KTCrowfundConfirmOrderVC::create(std::shared_ptr<CrowdFundPackage> package,
                                                                         std::string projectId,
                                                                         std::string projectName) {
  return std::make_shared<KTCrowfundConfirmOrderVC>(std::move(package), std::move(projectId), std::move(projectName));
}

void KTCrowfundConfirmOrderVC::logEvent(const std::string& eventId) {
  if (auto recorder = statisticsRecorder()) recorder->logEvent(eventId, projectId_);
}

void KTCrowfundConfirmOrderVC::viewDidLoad() {
  BaseViewController::viewDidLoad();
  setTitle("订单确认");
  // One share with the agreement pre-ticked, so the confirm button starts enabled.
  count_ = 1;
  hasConfirm_ = true;
  view()->setBackgroundColor(crowdfundui::kBackground);
  tableView_ = crowdfundui::formTable(*view(), heightNavBar());
  tableView_->setDataSource(std::weak_ptr<kit::TableViewDataSource>(self()));
  tableView_->setDelegate(std::weak_ptr<kit::TableViewDelegate>(self()));
  view()->addSubview(tableView_);
  addFooterView();
  updateData();
  std::weak_ptr<KTCrowfundConfirmOrderVC> weak = self();
  // The observers and the tap capture a weak pointer, so events after the screen is gone do
  // nothing.
  observeNotification(kit::kKeyboardWillShowNotification, [weak](const kit::Notification& n) {
    if (auto screen = weak.lock()) screen->keyboardWillShow(n);
  });
  observeNotification(kit::kKeyboardWillHideNotification, [weak](const kit::Notification&) {
    if (auto screen = weak.lock()) screen->changeTableView(0);
  });
  auto tap = std::make_shared<kit::TapGesture>();
  // The tap hides the count keyboard without swallowing touches, so cells and buttons still get
  // their taps.
  tap->setCancelsTouchesInView(false);
  tap->addAction([weak](kit::GestureRecognizer&) {
    if (auto screen = weak.lock()) screen->clickBack();
  });
  tableView_->addGestureRecognizer(tap);
  bringNavigationBarToFront();
  logEvent("c_open_project");
}

// --- Amounts --------------------------------------------------------------------------------------

int64_t KTCrowfundConfirmOrderVC::totalFen() const {
  // The fee is added once and is not multiplied by the count. For example, 9900 fen × 3 + 1000 fen
  // of fee gives 30700 fen.
  return crowdfundui::fen(package_->price) * count_ + crowdfundui::fen(package_->extraFee);
}

void KTCrowfundConfirmOrderVC::updateData() {
  // The titles are set once. Row 1's value stays empty because the count cell shows the count
  // itself.
  if (titleArray_.empty()) titleArray_ = {"支付金额", "购买份数", "运费", "总计"};
  // Whole fen throughout, so a large count shows its exact total.
  valueArray_ = {crowdfundui::yuanText(crowdfundui::fen(package_->price)), "",
                 crowdfundui::yuanText(crowdfundui::fen(package_->extraFee)), crowdfundui::yuanText(totalFen())};
}

void KTCrowfundConfirmOrderVC::changeCount(int32_t count) {
  count_ = count;
  updateData();
  // Only the total row (section 1, row 3) is reloaded; the count cell keeps its own state. Before
  // the table has its sections, nothing is reloaded.
  if (tableView_ && tableView_->numberOfSections() > 1) tableView_->reloadRows({kit::IndexPath{1, 3}});
}

// --- Table ----------------------------------------------------------------------------------------

std::shared_ptr<kit::View> KTCrowfundConfirmOrderVC::viewForHeader(kit::TableView& tableView, int section) {
  auto header = std::make_shared<kit::View>(kit::Rect{0, 0, tableView.bounds().width(), 38});
  header->setBackgroundColor(kHeaderColor);
  auto title = crowdfundui::label({15, 15, tableView.bounds().width() - 30, 17}, 14, kit::Color::white(0.4));
  // Section 0 is titled "套餐详情", and any other section "订单金额".
  title->setText(section == 0 ? "套餐详情" : "订单金额");
  header->addSubview(title);
  return header;
}

std::optional<double> KTCrowfundConfirmOrderVC::heightForRow(kit::TableView&, kit::IndexPath indexPath) {
  if (indexPath.section == 0) {
    // An empty description is measured as a single space.
    return CrowfundConfirmElementCell::heightForDesc(package_->desc.empty() ? " " : package_->desc,
                                                    kit::mainScreenSize().width);
  }
  return 44;
}

std::shared_ptr<kit::TableViewCell> KTCrowfundConfirmOrderVC::cellForRow(kit::TableView& tableView,
                                                                        kit::IndexPath indexPath) {
  if (indexPath.section == 0) {
    auto cell = std::dynamic_pointer_cast<CrowfundConfirmElementCell>(tableView.dequeueReusableCell("element"));
    if (!cell) cell = std::make_shared<CrowfundConfirmElementCell>("element");
    cell->updateView(package_->desc);
    return cell;
  }
  if (indexPath.row == 1) {
    // The count cell is kept in a member rather than dequeued, so the same cell, and the keyboard
    // clickBack hides, survive reloads.
    if (!countCell_) countCell_ = std::make_shared<CrowfundConfirmCountCell>("count");
    countCell_->setTitle(titleArray_[1]);
    countCell_->count = count_;
    // The smaller of the per-person limit and the shares left, as unsigned numbers.
    const uint32_t buyLimit = package_->buyLimit;
    const uint32_t remain = static_cast<uint32_t>(package_->remainCount);
    // For example, a limit of 5 with 3 left allows 3 with the "剩余" tip, while a limit of 2 with 10
    // left allows 2 with the "每人" tip. Equal values take the "剩余" tip.
    countCell_->maxCount = static_cast<int32_t>(std::min(buyLimit, remain));
    countCell_->maxTipStr = buyLimit < remain ? "该套餐每人可购买" : "该套餐剩余可购买";
    countCell_->delegate = std::weak_ptr<ConfirmCountCellDelegate>(self());
    countCell_->updateView();
    return countCell_;
  }
  auto cell = std::dynamic_pointer_cast<CrowfundConfirmDetailCell>(tableView.dequeueReusableCell("detail"));
  if (!cell) cell = std::make_shared<CrowfundConfirmDetailCell>("detail");
  const int row = indexPath.row;
  cell->titleLabel()->setText(titleArray_[static_cast<size_t>(row)]);
  cell->valueLabel()->setText(valueArray_[static_cast<size_t>(row)]);
  // Only the total (row 3) is orange.
  cell->valueLabel()->setTextColor(row == 3 ? crowdfundui::kOrange : crowdfundui::kDarkText);
  unsigned mask = cell->sepratorState();
  // The bottom line runs full width under the total and is inset elsewhere; the top line shows
  // only on the first row.
  mask |= row == 3 ? kConfirmBottomFull : kConfirmBottomInset;
  mask |= row == 0 ? kConfirmTopShown : kConfirmTopHidden;
  cell->setSepratorState(mask);
  cell->updateView();
  return cell;
}

// --- Agreement and confirm ------------------------------------------------------------------------

void KTCrowfundConfirmOrderVC::addFooterView() {
  const double w = view()->bounds().width();
  auto footer = std::make_shared<kit::View>(kit::Rect{0, 0, w, 99});
  checkbox_ = std::make_shared<kit::Button>(kit::Rect{3, 0, 44, 40});
  // Without the checkbox asset, text boxes stand in for the normal and selected states.
  if (auto box = crowdfundui::packageImage("checkbox_normal.png")) {
    checkbox_->setImage(box);
    checkbox_->setImage(crowdfundui::packageImage("checkbox_checked.png"), kit::controlstate::Selected);
    checkbox_->setImage(crowdfundui::packageImage("checkbox_checked.png"), kit::controlstate::Highlighted);
  } else {
    checkbox_->setTitle("☐");
    checkbox_->setTitle("☑", kit::controlstate::Selected);
    checkbox_->setTitleColor(crowdfundui::kRed);
  }
  checkbox_->setSelected(hasConfirm_);
  checkbox_->addTarget(self(), &KTCrowfundConfirmOrderVC::clickArgreeButton, kit::ControlEvent::TouchUpInside);
  footer->addSubview(checkbox_);
  const std::string text = "我已阅读并同意《民事信托协议》等五份协议";
  const std::string link = "《民事信托协议》等五份协议";
  auto agreement = crowdfundui::label({47, 0, w - 20 - 47, 40}, 12, kit::Color::white(0.4));
  // The link colour starts at UTF-16 offset 7, after the seven characters of "我已阅读并同意", and spans
  // the link's UTF-16 length.
  agreement->setStyledText(text, {kit::TextStyleRun{{7, kit::utf16Length(link)}, kLinkBlue, std::nullopt}});
  footer->addSubview(agreement);
  // An invisible button from x 85 over the label's text opens the agreements; the checkbox keeps
  // the left part.
  auto read = std::make_shared<kit::Button>(kit::Rect{85, 0, agreement->frame().width() - 10, 40});
  read->addTarget(self(), &KTCrowfundConfirmOrderVC::clickReadAgreement, kit::ControlEvent::TouchUpInside);
  footer->addSubview(read);
  // Sits 3 below the agreement label and is enabled only while the agreement is ticked.
  nextButton_ = crowdfundui::redButton({10, agreement->frame().maxY() + 3, w - 20, 45}, "确认订单");
  nextButton_->setEnabled(hasConfirm_);
  nextButton_->addTarget(self(), &KTCrowfundConfirmOrderVC::clickConfirmButton, kit::ControlEvent::TouchUpInside);
  footer->addSubview(nextButton_);
  tableView_->setTableFooterView(footer);
}

void KTCrowfundConfirmOrderVC::clickArgreeButton() {
  checkbox_->setSelected(!checkbox_->isSelected());
  // Reading back the toggled state keeps hasConfirm_ and the button in step.
  hasConfirm_ = checkbox_->isSelected();
  nextButton_->setEnabled(hasConfirm_);
}

void KTCrowfundConfirmOrderVC::clickReadAgreement() {
  auto web = std::make_shared<KTWebViewController>();
  web->urlString = crowdfundui::agreementURL(projectId_);
  web->setTitle("相关协议");
  if (auto* nav = navigationController()) nav->pushViewController(web, true);
}

void KTCrowfundConfirmOrderVC::clickBack() {
  if (countCell_) countCell_->hideKeyBoard();
}

// --- Creating the order ---------------------------------------------------------------------------

void KTCrowfundConfirmOrderVC::clickConfirmButton() {
  // The order is built before the guard check, so a tap the guard rejects only discards it.
  clickBack();
  auto order = std::make_shared<OrderModel>();
  order->projectId = projectId_;
  order->packageId = package_->packageId;
  order->needAddress = package_->needAddress;
  order->needMobile = package_->needMobile;
  order->packageType = package_->type;
  order->orderCounts = count_;
  if (!orderGuard_.enter()) return;  // the order is still being created
  // Attempt 1 runs under a plain overlay; the busy retries bring their own texts.
  createOrder(order, 1, showWindowOverlay(*this));
  logEvent("c_open_project_confirmation");
}

std::shared_ptr<kit::ProgressOverlay> KTCrowfundConfirmOrderVC::showBusy(const std::string& text) {
  auto overlay = showWindowOverlay(*this);
  overlay->setLabelText(text);
  return overlay;
}

void KTCrowfundConfirmOrderVC::createOrder(std::shared_ptr<OrderModel> order, int attempt,
                                           std::shared_ptr<kit::ProgressOverlay> overlay) {
  // Delays by attempt: 1 gives 0, 2 gives 5, and 3 or more gives 10 seconds, passed on to
  // TransationManager.
  const int32_t delay = attempt == 1 ? 0 : (attempt == 2 ? 5 : 10);
  // The ladder keeps the form until its last answer.
  auto screen = self();
  TransationManager::sharedManager().createOrder(
      order, delay,
      [screen, order, attempt, overlay](const std::optional<kit::Error>& error,
                                        std::shared_ptr<OrderModel> created) {
        // At once: a busy retry puts its own overlay up in its place.
        hideOverlay(overlay, false);
        // The session ended meanwhile: the form has left, and the next user is told nothing of it.
        if (error && crowdfundui::ofEndedSession(*error)) return screen->orderGuard_.release();
        const long code = error ? error->code : 0;
        // The ladder of busy retries is one tap's order; it ends with any other answer.
        if (code != KTResultCodeNotAcceptable || attempt >= 3) screen->orderGuard_.release();
        // Success needs a created order with a non-empty id.
        if (!error && created && !created->orderId.empty()) return screen->beginConfirmBuy(created);
        if (code == KTResultCodeNotAcceptable) {
          if (attempt == 1) return screen->createOrder(order, 2, screen->showBusy("抢购火热，玩命加载中"));
          if (attempt == 2) return screen->createOrder(order, 3, screen->showBusy("人山人海，拼命尝试中"));
          std::weak_ptr<KTCrowfundConfirmOrderVC> weak = screen;
          return offer(screen, "壕友太多了，请稍后再试", 100, "重新提交", [weak] {
            if (auto s = weak.lock()) s->clickConfirmButton();
          });
        }
        // An unsettled order is only offered on the first attempt, showing the error's domain as
        // its message. On later attempts it falls through to tipError.
        if (code == KTResultCodeUnsettledOrder && attempt == 1) {
          std::weak_ptr<KTCrowfundConfirmOrderVC> weak = screen;
          return offer(screen, error->domain, 101, "交易明细", [weak] {
            if (auto s = weak.lock()) s->beginSelectTransationDetail();
          });
        }
        // Every other case, including an answer without an error but with no order id, ends here;
        // without an error, the alert has an empty message.
        screen->tipError(error);
      });
}

void KTCrowfundConfirmOrderVC::tipError(const std::optional<kit::Error>& error) {
  // No network gives its toast; any other case gives an alert with the error's domain text, or an
  // empty one.
  if (error && error->code == KTResultCodeNoNetwork) return crowdfundui::noNetworkToast();
  crowdfundui::alert(*this, "提示", error ? error->domain : std::string(), "我知道了");
}

void KTCrowfundConfirmOrderVC::beginConfirmBuy(std::shared_ptr<OrderModel> order) {
  auto confirm = std::make_shared<KTCrowfundConfirmBuyVC>();
  confirm->setOrder(order);
  confirm->setOrderId(order->orderId);
  // Origin status 1 is the status the confirmation screen compares the loaded order against.
  confirm->setOriginStatus(1);
  if (auto* nav = navigationController()) nav->pushViewController(confirm, true);
}

void KTCrowfundConfirmOrderVC::beginSelectTransationDetail() { pushItemDetail(*this, projectId_, projectName_); }

// --- Keyboard -------------------------------------------------------------------------------------

void KTCrowfundConfirmOrderVC::beginInputByCell(kit::TableViewCell& cell) {
  const auto rect = cell.convertRectTo(cell.bounds(), view().get());
  // Records the editing cell's bottom in view coordinates plus a margin of 74, for
  // keyboardWillShow.
  bottom_ = rect.maxY() + 74;
}

void KTCrowfundConfirmOrderVC::keyboardWillShow(const kit::Notification& notification) {
  const auto info = kit::keyboardInfo(notification);
  if (!info) return;
  const double k = info->frameEnd.height();
  // The overlap is how far bottom_ reaches below the keyboard's top. For example, a view of 667
  // with a 260 keyboard puts the top at 407, so bottom_ 480 slides the table by 73, capped at the
  // keyboard height.
  const double overlap = bottom_ - (view()->bounds().height() - k);
  if (overlap > 0) changeTableView(std::min(k, overlap));
}

void KTCrowfundConfirmOrderVC::changeTableView(double offset) {
  // Moves the table to the navigation bar's height minus the offset over 0.3 seconds; hiding the
  // keyboard passes 0 to restore it.
  crowdfundui::slideTable(tableView_, heightNavBar() - offset, 0.3);
}

}  // namespace kestrova
