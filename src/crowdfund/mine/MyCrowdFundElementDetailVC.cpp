/*
 * Shows one right that is not a producer badge. viewDidLoad shows the overlay and asks
 * CrowdFundManager for the record using the opener's ids. If the controller still exists when the
 * answer comes, the overlay is hidden and handleResultData takes over. Only a goods record is
 * accepted; an error or any other kind shows the retry cover, and a retry hides the cover and asks
 * again. With goods in hand, initData fills the base's display arrays and initSubviews builds the
 * page. The overrides here add the contact and address block and choose between the phone row and
 * the "查看" button, depending on whether link is empty.
 */
#include "crowdfund/mine/MyCrowdFundElementDetailVC.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "crowdfund/mine/MyCrowdFundBonusDetailVC.h"
#include "kit/ui/Application.h"
#include "kit/ui/Window.h"
#include "products/CrowdFundManager.h"
#include "ui/FormCellSupport.h"
#include "ui/ImageUtilities.h"

namespace kestrova {

bool isWebLink(const std::string& url) {
  const auto colon = url.find("://");
  if (colon == std::string::npos || colon + 3 >= url.size()) return false;
  std::string scheme = url.substr(0, colon);
  // Each char goes through unsigned char, so bytes above 127 are valid arguments to std::tolower.
  std::transform(scheme.begin(), scheme.end(), scheme.begin(), [](unsigned char c) { return std::tolower(c); });
  if (scheme != "http" && scheme != "https") return false;
  // No control characters or spaces anywhere: they would change what is opened.
  return std::none_of(url.begin(), url.end(), [](unsigned char c) { return c < 0x21 || c == 0x7f; });
}

void MyCrowdFundElementDetailVC::viewDidLoad() {
  MyCrowdFundDetailVC::viewDidLoad();
  view()->setBackgroundColor(kit::Color::white(239 / 255.0));
  setTitle("权益详情");
  load();
}

void MyCrowdFundElementDetailVC::load() {
  showHUD();
  std::weak_ptr<kit::ViewController> weak = weak_from_this();
  CrowdFundManager::sharedManager().getElementDetailWithId(
      orderId, elementId, projectCode,
      [weak](const std::optional<kit::Error>& error, std::shared_ptr<CrowdFundElement> record) {
        // With the weak pointer, a screen that has closed drops the answer instead of being kept
        // alive by the request.
        auto self = std::dynamic_pointer_cast<MyCrowdFundElementDetailVC>(weak.lock());
        if (!self) return;
        self->hideHUD();
        self->handleResultData(std::move(record), error);
      });
}

void MyCrowdFundElementDetailVC::handleResultData(std::shared_ptr<CrowdFundElement> record,
                                                  const std::optional<kit::Error>& error) {
  auto goods = std::dynamic_pointer_cast<CrowdFundGoods>(record);
  // An error, a null record, or an element that is not CrowdFundGoods all end here with the cover.
  if (error || !goods) return showCover();
  goods_ = std::move(goods);
  // initData must run before initSubviews, because the section builders read the arrays it fills.
  initData();
  initSubviews();
}

void MyCrowdFundElementDetailVC::initData() {
  if (!goods_) return;
  const CrowdFundGoods& g = *goods_;
  status = g.statusDesc;
  statusDesc = g.name;
  orderTitleArray = {"所属套餐", "所属项目", "订单号码"};
  // valuesUpToFirstMissing cuts at the first null. If the package name yields none, the project
  // and order rows go with it; projectName always counts as present.
  orderValueArray = valuesUpToFirstMissing({presentValue(g.packageName), &projectName, presentValue(g.orderId)});
  // The count has no missing case, so the amount block always has at least one value.
  const std::string count = std::to_string(g.count);
  amountTitleArray = {"数量", "购买时间", "预计发放时间"};
  amountValueArray = valuesUpToFirstMissing({&count, presentValue(g.createTime), presentValue(g.grantTime)});
}

void MyCrowdFundElementDetailVC::initUserInfoView() {
  // Built only when the right needs a mobile number or an address; otherwise there is no block and
  // no separator.
  if (!goods_ || !(goods_->needMobile || goods_->needAddress)) return;
  const CrowdFundGoods& g = *goods_;
  const double S = kit::mainScreenSize().width;
  auto block = std::make_shared<kit::View>();
  block->setBackgroundColor(kit::Color::clear());
  double bottom = 0;  // of the last label placed
  // Each label is one 14-point line at x 15. bottom tracks the last label placed, and each next
  // one is positioned from it.
  auto place = [&](std::shared_ptr<kit::Label> label, const std::string& text, double y) {
    label->setFrame({15, y, S - 30, 14});
    label->setText(text);
    block->addSubview(label);
    bottom = label->frame().maxY();
    return label;
  };
  const bool hasContact = g.needMobile && g.contact && !g.contact->name.empty();
  if (hasContact) {
    place(createTitleLabel(), "联系人信息", 15);
    place(createValueLabel(), g.contact->name, bottom + 10);
    place(createValueLabel(), g.contact->phone, bottom + 6);
    if (!g.contact->email.empty()) place(createValueLabel(), g.contact->email, bottom + 6);
  }
  const bool hasAddress = g.needAddress && g.address && g.address->contact && !g.address->contact->name.empty();
  if (hasAddress) {
    // The address title sits 20 below a contact block, or at the top if there is no contact block.
    place(createTitleLabel(), "收货地址", hasContact ? bottom + 20 : 15);
    place(createValueLabel(), g.address->contact->name, bottom + 10);
    place(createValueLabel(), g.address->contact->phone, bottom + 6);
    auto address = place(createValueLabel(), g.address->address, bottom + 5);
    address->setNumberOfLines(0);
    address->setLineBreakMode(kit::LineBreakMode::CharWrap);
    // Only the address wraps, breaking by character. It grows to its measured height, never less
    // than one 14-point line.
    const kit::Size fit = address->sizeThatFits({S - 30, 10000});
    address->setFrame({15, address->frame().minY(), S - 30, std::max(14.0, std::ceil(fit.height))});
    bottom = address->frame().maxY();
  }
  // Contact only, no email: title 15–29, name 39–53, phone 59–73, so the block is 73 + 15 = 88
  // high.
  const double height = hasAddress ? bottom + 13 : bottom + 15;
  block->setFrame({0, contentMaxY_, view()->bounds().size.width, height});
  userInfoView_ = block;
  contentView_->addSubview(block);
  contentMaxY_ = block->frame().maxY();
  initLineWithOriginY(contentMaxY_);
}

void MyCrowdFundElementDetailVC::initPhoneView() {
  // With a link, the phone row is left out and initFooterView puts the "查看" button in its place.
  if (link.empty()) MyCrowdFundDetailVC::initPhoneView();
}

void MyCrowdFundElementDetailVC::initFooterView() {
  if (link.empty()) return;
  const double width = view()->bounds().size.width;
  footerView_ = std::make_shared<kit::View>(kit::Rect(0, contentMaxY_, width, 85));
  footerView_->setBackgroundColor(kit::Color::clear());
  viewButton_ = std::make_shared<kit::Button>(kit::Rect(10, 20, width - 20, 45));
  viewButton_->setTitle("查看");
  viewButton_->setTitleColor(kit::Color::white());
  for (const auto& [name, state] : {std::pair{"btn_default_red.png", kit::controlstate::Normal},
                                    std::pair{"btn_focus_red.png", kit::controlstate::Highlighted}}) {
    const kit::Image image = kit::Image::named(name);
    // A missing image is skipped, and the button keeps its default background for that state.
    if (!image.isEmpty()) viewButton_->setBackgroundImage(stretchableImageByCenter(image), state);
  }
  std::weak_ptr<kit::ViewController> weak = weak_from_this();
  viewButton_->addAction(kit::ControlEvent::TouchUpInside, [weak](kit::Control&) {
    if (auto s = std::dynamic_pointer_cast<MyCrowdFundElementDetailVC>(weak.lock())) s->showWebContent();
  });
  footerView_->addSubview(viewButton_);
  contentView_->addSubview(footerView_);
  // The footer is the last section and has no separator; contentMaxY_ ends at its bottom.
  contentMaxY_ = footerView_->frame().maxY();
}

// Without a record, status 0 is passed.
std::string MyCrowdFundElementDetailVC::stateImage() { return rightStateImage(goods_ ? goods_->status : 0); }

void MyCrowdFundElementDetailVC::showWebContent() {
  // The link comes from the service: only a web page may be opened from it, never another scheme
  // (a call, a message, another app).
  if (!isWebLink(link)) return;
  kit::Application::shared().openURL(link);
}

void MyCrowdFundElementDetailVC::didClickToResty(RetryView&) {
  // The cover is hidden before asking again; if the request fails again, handleResultData shows it
  // again.
  coverView_->setHidden(true);
  load();
}

}  // namespace kestrova
