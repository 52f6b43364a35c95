/*
 * Loads one order by id and turns it into a scrolling page: loadOrder asks CrowdFundManager,
 * handleResultData keeps the answer, initData turns it into title and value arrays, and
 * initSubviews lays out the sections from those arrays. Sections are stacked top to bottom by
 * addSection, which places each one at bottom_ and moves bottom_ to its lower edge; addSeparator
 * draws a hairline and leaves a 10-point gap. A failed or empty answer shows the cover with the
 * retry view, and the retry hides the cover and loads again. initData, stateImage,
 * initUserInfoView and initPhoneView are virtual, so a subclass can change the content while
 * keeping this layout.
 */
#include "crowdfund/order/MyCrowdFundTransationDetailVC.h"

#include <algorithm>

#include "base/KTWebViewController.h"
#include "kit/foundation/Format.h"
#include "kit/graphics/TextMetrics.h"
#include "kit/ui/Button.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/ProgressOverlay.h"
#include "products/CrowdFundManager.h"
#include "products/CrowdfundUI.h"
#include "ui/KTPhoneView.h"
#include "ui/TransationStatusView.h"

namespace kestrova {

namespace {
const kit::Color kLine = kit::Color::white(0.85);
}

// Integer division drops the remainder: 125 gives "2 分钟", 60 gives "1 分钟", and 59 gives "59 秒".
// Zero and negative values take the seconds branch.
std::string MyCrowdFundTransationDetailVC::remainTimeText(int32_t seconds) {
  if (seconds > 59) return kit::stringWithFormat("%d 分钟", seconds / 60);
  return kit::stringWithFormat("%d 秒", seconds);
}

void MyCrowdFundTransationDetailVC::viewDidLoad() {
  BaseViewController::viewDidLoad();
  view()->setBackgroundColor(crowdfundui::kBackground);
  setTitle("交易详情");
  const double bar = heightNavBar();
  const auto size = view()->bounds().size;
  coverView_ = std::make_shared<kit::View>(kit::Rect{0, bar, size.width, size.height - bar});
  coverView_->setBackgroundColor(crowdfundui::kBackground);
  coverView_->setHidden(true);
  // The retry view holds this screen only weakly. self() relies on shared_from_this, so the screen
  // must already be owned by a shared_ptr.
  retryView_ = std::make_shared<RetryView>(kit::Rect{0, 110, size.width, 200});
  retryView_->setDelegate(std::weak_ptr<RetryViewDelegate>(self()));
  coverView_->addSubview(retryView_);
  view()->addSubview(coverView_);
  bringNavigationBarToFront();
  showProgress();
  // Uses the held order's id when there is one and it is not empty, otherwise orderId_.
  // didClickToResty applies the same rule.
  loadOrder(order_ && !order_->orderId.empty() ? order_->orderId : orderId_);
}

void MyCrowdFundTransationDetailVC::loadOrder(const std::string& id) {
  // The callback captures a weak pointer, so a screen that closes before the answer arrives is not
  // kept alive and is not updated.
  std::weak_ptr<MyCrowdFundTransationDetailVC> weak = self();
  CrowdFundManager::sharedManager().getTransactionDetailWithId(
      id, [weak](const std::optional<kit::Error>& error, std::shared_ptr<OrderModel> order) {
        if (auto screen = weak.lock()) screen->handleResultData(std::move(order), error);
      });
}

void MyCrowdFundTransationDetailVC::showProgress() { kit::ProgressOverlay::showOn(*view()); }
// At once, so the page takes touches as soon as the answer is in.
void MyCrowdFundTransationDetailVC::hideProgress() { kit::ProgressOverlay::hideAllOn(*view(), false); }

void MyCrowdFundTransationDetailVC::handleResultData(std::shared_ptr<OrderModel> order,
                                                    const std::optional<kit::Error>& error) {
  hideProgress();
  // An error and a null order are handled the same way: the cover and retry view are shown, and
  // order_ keeps whatever it held before.
  if (error || !order) {
    coverView_->setHidden(false);
    return;
  }
  order_ = std::move(order);
  initData();
  initSubviews();
}

void MyCrowdFundTransationDetailVC::initData() {
  const OrderModel& o = *order_;
  status_ = o.statusDesc;
  statusDesc_ = o.packageName;
  // Reset to -1, which matches no row, so only status 1 highlights a row.
  highlightedOrderRow_ = -1;
  // Status 1 gets four rows ending in the remaining time, and that row is highlighted: 300 seconds
  // shows as "5 分钟". Status 4 gets only the project and the order number. Any other status shows
  // the bank and the time instead.
  if (o.status == 1) {
    orderTitleArray_ = {"所属项目", "订单号码", "创建时间", "订单剩余时间"};
    orderValueArray_ = {o.projectName, o.orderId, o.createTime, remainTimeText(o.remainTime)};
    highlightedOrderRow_ = 3;
  } else if (o.status == 4) {
    orderTitleArray_ = {"所属项目", "订单号码"};
    orderValueArray_ = {o.projectName, o.orderId};
  } else {
    orderTitleArray_ = {"所属项目", "订单号码", "投钱银行", "投钱时间"};
    orderValueArray_ = {o.projectName, o.orderId, o.payBankName, o.createTime};
  }
  amountTitleArray_ = {"金额（元）", "份数"};
  // The amount passes through the fen and plainYuanText helpers. The share count is printed as a
  // plain integer.
  amountValueArray_ = {crowdfundui::plainYuanText(crowdfundui::fen(o.orderAmount)),
                       kit::stringWithFormat("%d", o.orderCounts)};
}

std::string MyCrowdFundTransationDetailVC::stateImage() {
  const uint32_t s = order_ ? order_->status : 0;
  // Statuses 3 and 6 use the success image and 4 and 7 the failure image. Every other status, and
  // no order at all (0), falls to the waiting image.
  if (s == 3 || s == 6) return "transation_status_success";
  if (s == 4 || s == 7) return "transation_status_faield";
  return "transation_detail_waiting";
}

std::shared_ptr<kit::Label> MyCrowdFundTransationDetailVC::titleLabel(const kit::Rect& frame, const std::string& text) {
  auto l = crowdfundui::label(frame, 14, kit::Color::white(0.4));
  l->setText(text);
  return l;
}

std::shared_ptr<kit::Label> MyCrowdFundTransationDetailVC::valueLabel(const kit::Rect& frame, const std::string& text) {
  auto l = crowdfundui::label(frame, 14, crowdfundui::kDarkText);
  l->setText(text);
  return l;
}

// Only the y of the section's frame is replaced; its x, width and height stay. For example, with
// bottom_ at 0 and a header of height H, the header lands at 0 and bottom_ becomes H.
void MyCrowdFundTransationDetailVC::addSection(const std::shared_ptr<kit::View>& section) {
  auto frame = section->frame();
  frame.origin.y = bottom_;
  section->setFrame(frame);
  scrollView_->addSubview(section);
  bottom_ = frame.maxY();
}

void MyCrowdFundTransationDetailVC::addSeparator() {
  // The 0.5-high line sits at the current bottom_. Adding 10 afterwards makes the next section
  // start 10 points lower, so the background shows between blocks.
  auto line = std::make_shared<kit::View>(kit::Rect{0, bottom_, view()->bounds().width(), 0.5});
  line->setBackgroundColor(kLine);
  scrollView_->addSubview(line);
  bottom_ += 10;
}

void MyCrowdFundTransationDetailVC::initSubviews() {
  // A second build discards the earlier scroll view, so the rebuilt page replaces the old one
  // instead of lying on top of it.
  if (scrollView_) scrollView_->removeFromSuperview();
  const double w = view()->bounds().width();
  const double bar = heightNavBar();
  scrollView_ = std::make_shared<kit::ScrollView>(kit::Rect{0, bar, w, view()->bounds().height() - bar});
  scrollView_->setBackgroundColor(crowdfundui::kBackground);
  scrollView_->setAlwaysBounceVertical(true);
  // Inserted below the cover, so the cover still hides the page when a later load fails.
  view()->insertSubviewBelow(scrollView_, coverView_.get());
  bottom_ = 0;

  // Status header.
  auto header = std::make_shared<TransationStatusView>(kit::Rect{0, 0, w, TransationStatusView::viewHeight()});
  header->setBackgroundColor(kit::Color::white());
  header->setImage(crowdfundui::packageImage(stateImage()));
  header->setStatus(status_);
  header->setStatusDesc(statusDesc_);
  addSection(header);
  addSeparator();

  // Amount block: one row per figure, as the order block below it; only the amount is orange.
  const size_t amountRows = std::min(amountTitleArray_.size(), amountValueArray_.size());
  // Rows are placed at 12 + 26·i and are 18 high, inside a block 15 + 26·n tall. With two rows,
  // the labels sit at y 12 and 38 and the block is 67 high. Taking the smaller of the two array
  // sizes keeps the loop inside both arrays.
  auto amount = std::make_shared<kit::View>(kit::Rect{0, 0, w, 15 + 26.0 * amountRows});
  amount->setBackgroundColor(kit::Color::white());
  for (size_t i = 0; i < amountRows; ++i) {
    const double y = 12 + 26.0 * i;
    amount->addSubview(titleLabel({15, y, 100, 18}, amountTitleArray_[i]));
    auto value = valueLabel({115, y, w - 130, 18}, amountValueArray_[i]);
    value->setTextAlignment(kit::TextAlignment::Right);
    if (i == 0) value->setTextColor(crowdfundui::kOrange);
    amount->addSubview(value);
  }
  addSection(amount);
  addSeparator();

  // Order block.
  auto facts = std::make_shared<kit::View>(kit::Rect{0, 0, w, 15 + 26.0 * orderTitleArray_.size()});
  facts->setBackgroundColor(kit::Color::white());
  for (size_t i = 0; i < orderTitleArray_.size(); ++i) {
    const double y = 12 + 26.0 * i;
    facts->addSubview(titleLabel({15, y, 100, 18}, orderTitleArray_[i]));
    // A title without a matching value gets an empty label, so the loop never reads past
    // orderValueArray_.
    auto value = valueLabel({115, y, w - 130, 18}, i < orderValueArray_.size() ? orderValueArray_[i] : "");
    value->setTextAlignment(kit::TextAlignment::Right);
    if (static_cast<int>(i) == highlightedOrderRow_) value->setTextColor(crowdfundui::kOrange);
    facts->addSubview(value);
  }
  addSection(facts);
  addSeparator();

  initUserInfoView();

  // The package description, with the rights link.
  if (!packageDesc_.empty()) {
    // The text is measured at the label's own width, w − 30. The block adds 84 around it: the text
    // starts at y 40, and the 24-high link at textHeight + 50 ends at textHeight + 74, leaving 10
    // below it.
    const double textHeight =
        kit::TextMetrics::measure(packageDesc_, kit::Font::system(14), w - 30, kit::LineBreakMode::WordWrap).height;
    auto desc = std::make_shared<kit::View>(kit::Rect{0, 0, w, textHeight + 84});
    desc->setBackgroundColor(kit::Color::white());
    desc->addSubview(titleLabel({15, 15, w - 30, 15}, "套餐详情"));
    auto text = crowdfundui::label({15, 40, w - 30, textHeight}, 14, kit::Color::white(0.4));
    text->setNumberOfLines(0);
    text->setText(packageDesc_);
    desc->addSubview(text);
    auto link = std::make_shared<kit::Button>(kit::Rect{w - 115, textHeight + 50, 100, 24});
    link->setTitle("制片人权益章");
    link->setTitleColor(crowdfundui::kBlue);
    link->titleLabel()->setFont(kit::Font::system(14));
    link->addTarget(self(), &MyCrowdFundTransationDetailVC::showBonusWebView, kit::ControlEvent::TouchUpInside);
    desc->addSubview(link);
    addSection(desc);
    addSeparator();
  }

  initPhoneView();
  // The phone row is added without a separator, so bottom_ is its lower edge and the content ends
  // 20 points below it.
  scrollView_->setContentSize({w, bottom_ + 20});
}

void MyCrowdFundTransationDetailVC::initUserInfoView() {
  const OrderModel& o = *order_;
  const std::string contactName = o.contact ? o.contact->name : std::string();
  const std::string addressName = o.address && o.address->contact ? o.address->contact->name : std::string();
  // The block is skipped when neither the contact nor the address has a name, or when the package
  // needs neither a mobile number nor an address.
  if ((contactName.empty() && addressName.empty()) || (!o.needMobile && !o.needAddress)) return;
  const double w = view()->bounds().width();
  auto block = std::make_shared<kit::View>(kit::Rect{0, 0, w, 0});
  block->setBackgroundColor(kit::Color::white());
  double y = 15;
  double last = 0;
  bool hasAddress = false;
  // Each contact line is 14 high with 6 between lines, and last tracks the lower edge of the final
  // line. For example, without an email the title is at 15, the lines are at 39 and 59, last is
  // 73, and the address title would start at 93.
  if (!contactName.empty() && o.needMobile) {
    block->addSubview(titleLabel({15, y, w - 30, 14}, "联系人信息"));
    y += 14 + 10;
    std::vector<std::string> lines = {o.contact->name, o.contact->phone};
    if (!o.contact->email.empty()) lines.push_back(o.contact->email);
    for (const auto& line : lines) {
      block->addSubview(valueLabel({15, y, w - 30, 14}, line));
      last = y + 14;
      y += 14 + 6;
    }
    y = last + 20;
  }
  if (!addressName.empty() && o.needAddress) {
    hasAddress = true;
    block->addSubview(titleLabel({15, y, w - 30, 14}, "收货地址"));
    y += 14 + 10;
    block->addSubview(valueLabel({15, y, w - 30, 14}, o.address->contact->name));
    y += 14 + 6;
    block->addSubview(valueLabel({15, y, w - 30, 14}, o.address->contact->phone));
    y += 14 + 5;
    const double h = kit::TextMetrics::measure(o.address->address, kit::Font::system(14), w - 30).height;
    auto text = valueLabel({15, y, w - 30, h}, o.address->address);
    text->setNumberOfLines(0);
    block->addSubview(text);
    last = y + h;
  }
  auto frame = block->frame();
  // The block ends 13 below an address or 15 below contact lines: a contact without an email gives
  // 73 + 15 = 88.
  frame.size.height = last + (hasAddress ? 13 : 15);
  block->setFrame(frame);
  addSection(block);
  addSeparator();
}

void MyCrowdFundTransationDetailVC::initPhoneView() {
  const double w = view()->bounds().width();
  auto phone = std::make_shared<KTPhoneView>(kit::Rect{0, 0, w, 44});
  addSection(phone);
}

void MyCrowdFundTransationDetailVC::showBonusWebView() {
  auto web = std::make_shared<KTWebViewController>();
  // With no order held, an empty project id is passed to projectRightsURL.
  web->urlString = crowdfundui::projectRightsURL(order_ ? order_->projectId : std::string());
  web->setTitle("制片人权益章");
  // The page opens only when this screen is inside a navigation controller; otherwise the tap does
  // nothing.
  if (auto* nav = navigationController()) nav->pushViewController(web, true);
}

void MyCrowdFundTransationDetailVC::didClickToResty(RetryView&) {
  coverView_->setHidden(true);
  showProgress();
  loadOrder(order_ && !order_->orderId.empty() ? order_->orderId : orderId_);
}

}  // namespace kestrova
