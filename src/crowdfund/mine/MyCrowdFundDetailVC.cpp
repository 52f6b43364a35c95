/*
 * Builds the shared detail page. viewDidLoad only adds the hidden retry cover; the page itself is
 * built when a subclass calls initSubviews once its record is in. initSubviews puts a scroll view
 * under everything, then runs the section builders in a fixed order. Each builder reads
 * contentMaxY_, places its section there and moves contentMaxY_ to the section's bottom, so the
 * call order decides the stacking and the scroll height set at the end. A section with no titles
 * or text adds nothing and leaves contentMaxY_ unchanged. The progress overlay is made on first
 * use and reused after that.
 */
#include "crowdfund/mine/MyCrowdFundDetailVC.h"

#include <cmath>

#include "kit/ui/Button.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Window.h"
#include "ui/FormCellSupport.h"

namespace kestrova {

// Stops at the first null pointer and drops every value after it, even present ones: {a, nullptr,
// c} gives {a}. An empty input, or one that starts with a null, gives an empty vector.
std::vector<std::string> valuesUpToFirstMissing(const std::vector<const std::string*>& values) {
  std::vector<std::string> out;
  for (const auto* value : values) {
    if (!value) break;
    out.push_back(*value);
  }
  return out;
}

MyCrowdFundDetailVC::MyCrowdFundDetailVC() = default;

void MyCrowdFundDetailVC::viewDidLoad() {
  BaseViewController::viewDidLoad();
  initCoverView();
}

void MyCrowdFundDetailVC::showHUD() {
  if (!hud_) {
    // Created over the view and added only once; later calls just raise it and show it.
    hud_ = std::make_shared<kit::ProgressOverlay>(*view());
    view()->addSubview(hud_);
  }
  // Raised on every call, because sections or the cover may have been added above it since it was
  // made.
  view()->bringSubviewToFront(hud_.get());
  hud_->show(true);
}

void MyCrowdFundDetailVC::hideHUD() {
  if (hud_) hud_->hide(true);
}

void MyCrowdFundDetailVC::initSubviews() {
  // The scroll view spans the view's whole bounds; sections still start below the bar because the
  // status header is placed at heightNavBar().
  contentView_ = std::make_shared<kit::ScrollView>(view()->bounds());
  contentView_->setBackgroundColor(kit::Color::clear());
  // Beneath everything, so the bar and the retry cover stay above the page.
  view()->insertSubview(contentView_, 0);
  initStatusView();
  initAmountView();
  initOrderView();
  initUserInfoView();
  initPackageDescView();
  initPhoneView();
  initFooterView();
  // The content height is the bottom of the last section placed, so scrolling ends there; the
  // width stays the scroll view's own.
  contentView_->setContentSize({contentView_->frame().width(), contentMaxY_});
}

void MyCrowdFundDetailVC::initStatusView() {
  // Always built. It sets contentMaxY_ to its own bottom rather than adding to it, so every later
  // section stacks from the header down.
  statusView_ = std::make_shared<TransationStatusView>(
      kit::Rect(0, heightNavBar(), view()->bounds().size.width, TransationStatusView::viewHeight()));
  statusView_->setBackgroundColor(kit::Color::white());
  statusView_->setImage(std::make_shared<const kit::Image>(kit::Image::named(stateImage())));
  statusView_->setStatus(status);
  statusView_->setStatusDesc(statusDesc);
  contentView_->addSubview(statusView_);
  contentMaxY_ = statusView_->frame().maxY();
}

void MyCrowdFundDetailVC::initAmountView() {
  // Without amount titles there is no section and no separator line. The height comes from the
  // values, not the titles.
  if (amountTitleArray.empty()) return;
  amountView_ = std::make_shared<TransationLabel>(
      kit::Rect(0, contentMaxY_, view()->bounds().size.width, TransationLabel::heightForValues(amountValueArray)),
      amountTitleArray, amountValueArray, 0);
  contentView_->addSubview(amountView_);
  contentMaxY_ = amountView_->frame().maxY();
  initLineWithOriginY(contentMaxY_);
}

void MyCrowdFundDetailVC::initOrderView() {
  if (orderTitleArray.empty()) return;
  orderView_ = std::make_shared<TransationLabel>(
      kit::Rect(0, contentMaxY_, view()->bounds().size.width, TransationLabel::heightForValues(orderValueArray)),
      orderTitleArray, orderValueArray, orderHilightIndex_);
  contentView_->addSubview(orderView_);
  contentMaxY_ = orderView_->frame().maxY();
  initLineWithOriginY(contentMaxY_);
}

void MyCrowdFundDetailVC::initPackageDescView() {
  if (packageDesc.empty()) return;
  const double S = kit::mainScreenSize().width;
  auto section = std::make_shared<kit::View>();
  section->setBackgroundColor(kit::Color::clear());
  auto title = createTitleLabel();
  title->setFrame({15, 15, S - 30, 14});
  title->setText("套餐详情");
  section->addSubview(title);
  auto desc = std::make_shared<kit::Label>(kit::Rect(15, 40, S - 30, 10));
  desc->setBackgroundColor(kit::Color::clear());
  desc->setTextColor(rgb255(165, 165, 165));
  desc->setFont(kit::Font::system(14));
  desc->setNumberOfLines(0);
  desc->setLineBreakMode(kit::LineBreakMode::WordWrap);
  desc->setText(packageDesc);
  // Measures the wrapped text at the label width with a tall bound, then rounds up so the last
  // line is not cut off.
  const kit::Size fit = desc->sizeThatFits({S - 30, 10000});
  desc->setFrame({15, 40, std::ceil(fit.width), std::ceil(fit.height)});
  section->addSubview(desc);
  auto icon = std::make_shared<kit::ImageView>(std::make_shared<const kit::Image>(kit::Image::named("icon_imformation")));
  const kit::Size iconSize = icon->frame().size;
  icon->setFrame({desc->frame().minX(), desc->frame().maxY() + 12, iconSize.width, iconSize.height});
  section->addSubview(icon);
  auto link = std::make_shared<kit::Label>(kit::Rect(icon->frame().maxX() + 3, icon->frame().minY(), S - 30, 13));
  link->setBackgroundColor(kit::Color::clear());
  link->setTextColor(rgb255(58, 146, 255));
  link->setFont(kit::Font::system(13));
  link->setText("制片人权益章");
  section->addSubview(link);
  // The tap area is 120 wide and 20 points taller than the link label, reaching 10 above and 10
  // below it.
  auto button = std::make_shared<kit::Button>(
      kit::Rect(link->frame().minX(), link->frame().minY() - 10, 120, link->frame().height() + 20));
  // Weak capture: the button sits inside contentView_, which the controller owns, so a strong
  // capture would form a cycle.
  std::weak_ptr<kit::ViewController> weak = weak_from_this();
  button->addAction(kit::ControlEvent::TouchUpInside, [weak](kit::Control&) {
    if (auto s = std::dynamic_pointer_cast<MyCrowdFundDetailVC>(weak.lock())) s->showBonusWebView();
  });
  section->addSubview(button);
  // The section height is the description's bottom plus 15 plus 28: a description ending at 82
  // gives a section 125 high.
  section->setFrame({0, contentMaxY_, view()->bounds().size.width, desc->frame().maxY() + 15 + 28});
  packageDescView_ = section;
  contentView_->addSubview(section);
  contentMaxY_ = section->frame().maxY();
  initLineWithOriginY(contentMaxY_);
}

void MyCrowdFundDetailVC::initPhoneView() {
  // A 44-point row with no separator after it; subclasses may replace this builder.
  phoneView_ = std::make_shared<KTPhoneView>(kit::Rect(0, contentMaxY_, contentView_->frame().width(), 44));
  phoneView_->setBackgroundColor(kit::Color::clear());
  contentView_->addSubview(phoneView_);
  contentMaxY_ = phoneView_->frame().maxY();
}

// Covers everything below the bar and starts hidden. The bar is raised again afterwards so it
// stays above the cover.
void MyCrowdFundDetailVC::initCoverView() {
  const auto bounds = view()->bounds();
  const double top = heightNavBar();
  coverView_ = std::make_shared<kit::View>(kit::Rect(0, top, bounds.size.width, bounds.size.height - top));
  coverView_->setBackgroundColor(view()->backgroundColor());
  coverView_->setHidden(true);
  retryView_ = std::make_shared<RetryView>(kit::Rect(0, 110, bounds.size.width, 200));
  // shared_from_this needs the controller to be owned by a shared_ptr when viewDidLoad runs. A
  // subclass's didClickToResty decides what a retry does.
  retryView_->setDelegate(std::dynamic_pointer_cast<RetryViewDelegate>(shared_from_this()));
  coverView_->addSubview(retryView_);
  view()->addSubview(coverView_);
  bringNavigationBarToFront();
}

void MyCrowdFundDetailVC::showCover() {
  // The background is copied again because a subclass may change the view's colour after
  // viewDidLoad, as the element detail does.
  coverView_->setBackgroundColor(view()->backgroundColor());
  coverView_->setHidden(false);
  view()->bringSubviewToFront(coverView_.get());
  bringNavigationBarToFront();
}

std::shared_ptr<kit::Label> MyCrowdFundDetailVC::createNormalLabelWithColor(const kit::Color& color) {
  auto label = std::make_shared<kit::Label>();
  label->setBackgroundColor(kit::Color::clear());
  label->setTextColor(color);
  label->setFont(kit::Font::system(14));
  return label;
}

std::shared_ptr<kit::Label> MyCrowdFundDetailVC::createTitleLabel() { return createNormalLabelWithColor(rgb255(102, 102, 102)); }

std::shared_ptr<kit::Label> MyCrowdFundDetailVC::createValueLabel() { return createNormalLabelWithColor(rgb255(165, 165, 165)); }

// A half-point line across the full width at y. It does not move contentMaxY_, so the next section
// starts at the same y.
void MyCrowdFundDetailVC::initLineWithOriginY(double y) {
  auto line = std::make_shared<kit::View>(kit::Rect(0, y, view()->bounds().size.width, 0.5));
  line->setBackgroundColor(rgb255(224, 224, 224));
  contentView_->addSubview(line);
}

}  // namespace kestrova
