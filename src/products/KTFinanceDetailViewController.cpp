/*
 * Runs the product detail screen laid over the home list, from its opening grow animation to its
 * close. viewDidLoad builds the layers in order: the content area under the nav bar, the header at
 * the tapped row's frame, and the scroll view of four child panels beneath it. It then adds the
 * hidden-below buy footer and the offline cover, starts the open animation and asks the manager
 * for the history the two yield panels observe. Scrolling and the animation helpers share
 * displayFooter_ to slide the footer in and out. Closing runs the frames in reverse before the
 * delegate is told.
 */
#include "products/KTFinanceDetailViewController.h"

#include <cmath>

#include "api/CheckNetwork.h"
#include "base/XJNavigationBarView.h"
#include "kit/foundation/Localized.h"
#include "kit/graphics/TextMetrics.h"
#include "kit/ui/Gestures.h"
#include "kit/ui/Label.h"
#include "kit/ui/Toast.h"
#include "products/FinanceManager.h"
#include "products/HomeFinanceCell.h"

namespace kestrova {

namespace {
const kit::Color kBackGrey = kit::Color::white(239 / 255.0);
const kit::Color kNameGrey = kit::Color::white(49 / 255.0);
const kit::Color kDescriptionGrey = kit::Color::white(165 / 255.0);
const kit::Color kLineGrey = kit::Color::white(199 / 255.0);

double cappedHeight(const std::string& text, const kit::Font& font, double width) {
  const auto size = kit::TextMetrics::measure(text, font, width, kit::LineBreakMode::CharWrap);
  return std::ceil(std::min(35.0, size.height));
}
}  // namespace

std::string productTypeText(const ProductItem& product) {
  switch (product.productType) {
    case 1:
      return "基金理财";
    case 3:
      return "保险理财";
    case 4:
      return "团购产品";
    // Handles productType -1 stored in the unsigned field. Item "3", the composite item the yield
    // panels treat as header-only, reads as group buying, and any other as bank wealth management;
    // unlisted types give an empty string.
    case static_cast<uint32_t>(-1):
      return product.itemId == "3" ? "团购产品" : "银行理财";
    default:
      return "";
  }
}

void KTFinanceDetailViewController::setStartFrame(const kit::Rect& frame) {
  startFrame_ = {frame.origin.x, frame.origin.y, frame.size.width, kHeaderHeight};
}

void KTFinanceDetailViewController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  // A missing product is replaced by an empty one, since every later step reads productItem_
  // without checking it.
  if (!productItem_) productItem_ = std::make_shared<ProductItem>();
  view()->setBackgroundColor(kit::Color::clear());
  setNavBarHidden(false);
  setTitle("产品详情");
  // The order matters: the header is added to the content view, the scroll view is inserted below
  // the header, and the cover is added last so it lies over everything when shown.
  resetViewFrame();
  initContentView();
  initHeaderView();
  initScrollView();
  initButtonFooter();
  startAnimation();
  initCoverView();
  // The close button captures a weak pointer, so the navigation bar does not keep the screen
  // alive.
  std::weak_ptr<KTFinanceDetailViewController> weak = self();
  setLeftBarButton(XJNavigationBarView::arrowCloseButtonWithTarget([weak](kit::Control&) {
    if (auto screen = weak.lock()) screen->backAction();
  }));
  bringNavigationBarToFront();
  // The panels pick the rows up from the history notification.
  FinanceManager::sharedManager().getHistoryRateArrayWithItemId(productItem_->itemId, 7, 0, nullptr);
}

void KTFinanceDetailViewController::resetViewFrame() {
  auto frame = view()->frame();
  frame.origin.y = 0;
  view()->setFrame(frame);
}

void KTFinanceDetailViewController::initContentView() {
  const auto size = view()->frame().size;
  const double h = heightNavBar();
  // The content area starts below the nav bar and fills the rest. contentHeight and contentWidth
  // read this frame, so it must exist before the header, scroll view and footer are laid out.
  contentView_ = std::make_shared<kit::View>(kit::Rect{0, h, size.width, size.height - h});
  contentView_->setClipsToBounds(true);
  view()->addSubview(contentView_);
}

void KTFinanceDetailViewController::initHeaderView() {
  // The header starts at the tapped row's frame (startFrame_, height 68), and startAnimation
  // slides it to y 0.
  headerView_ = std::make_shared<kit::View>(startFrame_);
  headerView_->setBackgroundColor(kit::Color::white());
  const double width = startFrame_.size.width;
  thumbnailView_ = std::make_shared<kit::ImageView>(kit::Rect{10, 16, 35, 35});
  headerView_->addSubview(thumbnailView_);
  thumbnailLoader_.load(thumbnailView_, productThumbnailURL(productItem_->itemId),
                        kit::imageNamed("product_list_default_image.png"));

  // Text starts at x 55, after the 35-point thumbnail, and leaves 10 points on the right: width -
  // 65.
  const double textWidth = width - 65;
  const auto nameFont = kit::Font::system(15);
  const auto descriptionFont = kit::Font::system(14);
  const double nameHeight = cappedHeight(productItem_->productName, nameFont, textWidth);
  const double descriptionHeight = cappedHeight(productItem_->productDescription, descriptionFont, textWidth);
  // The name and description, with 6 points between them, are centred vertically: a name of 18 and
  // a description of 35 give y = (68 - 35 - 18 - 6) / 2 = 4.5.
  auto name = std::make_shared<kit::Label>(
      kit::Rect{55, (kHeaderHeight - descriptionHeight - nameHeight - 6) / 2, textWidth, nameHeight});
  name->setFont(nameFont);
  name->setTextColor(kNameGrey);
  name->setText(productItem_->productName);
  headerView_->addSubview(name);
  auto description =
      std::make_shared<kit::Label>(kit::Rect{55, name->frame().maxY() + 6, textWidth, descriptionHeight});
  description->setFont(descriptionFont);
  description->setTextColor(kDescriptionGrey);
  description->setNumberOfLines(0);
  description->setLineBreakMode(kit::LineBreakMode::CharWrap);
  description->setText(productItem_->productDescription);
  headerView_->addSubview(description);
  // The hairline sits at y 68, the header's bottom edge.
  auto line = std::make_shared<kit::View>(kit::Rect{0, kHeaderHeight, width, 0.5});
  line->setBackgroundColor(kLineGrey);
  headerView_->addSubview(line);
  contentView_->addSubview(headerView_);
}

void KTFinanceDetailViewController::initScrollView() {
  const double w = contentWidth();
  // The scroll view starts at the header's frame and beneath it, so in startAnimation it unfolds
  // from the row while the header stays drawn on top.
  scrollView_ = std::make_shared<kit::ScrollView>(headerView_->frame());
  scrollView_->setBackgroundColor(kBackGrey);
  scrollView_->setScrollEnabled(true);
  scrollView_->setAlwaysBounceVertical(true);
  scrollView_->setDelegate(std::dynamic_pointer_cast<kit::ScrollViewDelegate>(shared_from_this()));
  contentView_->insertSubviewBelow(scrollView_, headerView_.get());
  auto tap = std::make_shared<kit::TapGesture>();
  std::weak_ptr<KTFinanceDetailViewController> weak = self();
  tap->addAction([weak](kit::GestureRecognizer&) {
    if (auto screen = weak.lock()) screen->hideKeyBoard();
  });
  // Touches still reach the controls under the tap; whether the tap may start at all is left to
  // the calculator through gestureRecognizerShouldBegin.
  tap->setCancelsTouchesInView(false);
  tap->setDelegate(std::dynamic_pointer_cast<kit::GestureRecognizerDelegate>(shared_from_this()));
  scrollView_->addGestureRecognizer(tap);

  // The panels stack with 10-point gaps: 10 to 290, 300 to 580, 590 to 766 and 776 to 1000.
  rateChartVC_ = KTDRateChartViewController::create({0, 10, w, 280}, 0, *productItem_);
  rateBarVC_ = KTDRateChartViewController::create({0, 300, w, 280}, 1, *productItem_);
  fundDetailVC_ = KTDFundDetailViewController::create(
      {0, 590, w, 176}, {"基金公司", "基金名称", "基金代码", "基金类型"},
      {productItem_->fundCompany, productItem_->fundName, productItem_->fundNumber, productTypeText(*productItem_)});
  calculateProfitVC_ = KTDCalculateViewController::create({0, 776, w, 224}, productItem_->rateSevenProfit);
  for (const auto& child : std::initializer_list<std::shared_ptr<kit::ViewController>>{
           rateChartVC_, rateBarVC_, fundDetailVC_, calculateProfitVC_}) {
    scrollView_->addSubview(child->view());
  }
  rateChartVC_->setDelegate(std::dynamic_pointer_cast<KTRateChartDelegate>(shared_from_this()));
  rateBarVC_->setDelegate(std::dynamic_pointer_cast<KTRateChartDelegate>(shared_from_this()));
  // Editing lifts the scroll view to y -87 so the calculator moves up; ending editing returns it
  // to 68, under the header.
  calculateProfitVC_->setTextFieldBeginEdit([weak] {
    if (auto screen = weak.lock()) screen->moveScrollViewTo(-87, 0.3);
  });
  // Editing ended without the tap that lowers the content (the pattern lock laid over the screen):
  // the content comes down all the same.
  calculateProfitVC_->setTextFieldEndEdit([weak] {
    if (auto screen = weak.lock()) screen->moveScrollViewTo(kHeaderHeight, 0.2);
  });
  // The content height is 1000 + 10 + 65 = 1075: the last panel's bottom plus a gap and room for
  // the footer, matching kContentHeight.
  scrollView_->setContentSize({w, calculateProfitVC_->view()->frame().maxY() + 10 + kFooterHeight});
}

void KTFinanceDetailViewController::moveScrollViewTo(double y, double duration) {
  // A copy of the pointer keeps the scroll view alive in the animation block; with no scroll view
  // nothing moves. Only y changes.
  auto scroll = scrollView_;
  if (!scroll) return;
  kit::View::animate(duration, [scroll, y] {
    auto frame = scroll->frame();
    frame.origin.y = y;
    scroll->setFrame(frame);
  });
}

void KTFinanceDetailViewController::initButtonFooter() {
  // The footer starts at y contentHeight, just below the visible content, and
  // footerDisplayAnimation slides it up by 65.
  footer_ = std::make_shared<KTDFooterView>(kit::Rect{0, contentHeight(), contentWidth(), kFooterHeight});
  std::weak_ptr<KTFinanceDetailViewController> weak = self();
  footer_->setClickBuy([weak] {
    if (auto screen = weak.lock()) screen->intoBuyVC();
  });
  // The button is drawn here in the app's red rather than from pictures.
  const auto& buy = footer_->buyButton();
  // Background images are cleared for both the normal and the highlighted state, so the plain
  // colour shows in each.
  buy->setBackgroundImage(nullptr);
  buy->setBackgroundImage(nullptr, kit::controlstate::Highlighted);
  buy->setBackgroundColor(kit::Color::rgba(240 / 255.0, 34 / 255.0, 22 / 255.0));
  buy->setCornerRadius(3);
  buy->setTitleColor(kit::Color::white());
  buy->titleLabel()->setFont(kit::Font::system(17));
  // A productSold of 1 turns the button grey, disables it and gives it the sold-out title.
  if (productItem_->productSold == 1) {
    buy->setBackgroundColor(kit::Color::white(199 / 255.0));
    footer_->buyButton()->setEnabled(false);
    footer_->buyButton()->setTitle(kit::localizedString("product_detail_buy_soldout_button_title"));
  }
  contentView_->addSubview(footer_);
}

void KTFinanceDetailViewController::initCoverView() {
  const auto bounds = view()->bounds();
  const double h = heightNavBar();
  // The cover sits below the nav bar over the content and stays hidden until startAnimation's
  // completion finds the network down; the retry view inside it calls didClickToResty.
  coverView_ = std::make_shared<kit::View>(kit::Rect{0, h, bounds.size.width, bounds.size.height - h});
  coverView_->setBackgroundColor(kBackGrey);
  coverView_->setHidden(true);
  view()->addSubview(coverView_);
  retryView_ = std::make_shared<RetryView>(kit::Rect{0, 110, bounds.size.width, 200});
  retryView_->setDelegate(std::dynamic_pointer_cast<RetryViewDelegate>(shared_from_this()));
  coverView_->addSubview(retryView_);
}

void KTFinanceDetailViewController::backAction() {
  auto screen = self();
  // The strong capture keeps the screen alive until the close animation finishes; its view is
  // removed before the delegate hears backAction.
  endAnimationCompletion([screen] {
    screen->view()->removeFromSuperview();
    if (auto delegate = screen->delegate()) delegate->backAction();
  });
}

void KTFinanceDetailViewController::intoBuyVC() {
  // Offline, a 3-second toast is shown and the delegate is not asked to buy.
  if (!CheckNetwork::checkNetWorkIsOk()) {
    kit::Toast::show(kit::localizedString("no_network_string"), 3.0, kit::ToastPosition::Center);
    return;
  }
  if (auto delegate = this->delegate()) delegate->buyProductAction();
}

void KTFinanceDetailViewController::clickRateSevenChart() {
  if (auto delegate = this->delegate()) delegate->sevenRateAction();
}

void KTFinanceDetailViewController::clickRateTenChart() {
  if (auto delegate = this->delegate()) delegate->tenRateAction();
}

void KTFinanceDetailViewController::didClickToResty(RetryView&) {
  // Offline, the tap does nothing and the cover stays up.
  if (!CheckNetwork::checkNetWorkIsOk()) return;
  coverView_->setHidden(true);
  // The old scroll view and its panels are dropped and rebuilt. initScrollView starts the new one
  // at the header's frame, by now at y 0, so its frame is then set straight to the open layout: 68
  // down, filling the rest, without animation.
  scrollView_->removeFromSuperview();
  scrollView_.reset();
  initScrollView();
  scrollView_->setFrame({0, kHeaderHeight, contentWidth(), contentHeight() - kHeaderHeight});
}

void KTFinanceDetailViewController::hideKeyBoard() {
  if (calculateProfitVC_) calculateProfitVC_->hideKeyBoard();
  // The content returns under the 68-point header whether or not the keyboard was up.
  moveScrollViewTo(kHeaderHeight, 0.2);
}

bool KTFinanceDetailViewController::gestureRecognizerShouldBegin(kit::GestureRecognizer& recognizer) {
  // With no calculator, any gesture may begin.
  return calculateProfitVC_ ? calculateProfitVC_->gestureRecognizerShouldBegin(recognizer) : true;
}

// --- Animations --------------------------------------------------------------------------------------

void KTFinanceDetailViewController::startAnimation() {
  // The nav bar starts transparent and fades in as the content unfolds.
  setNavBarAlpha(0);
  auto screen = self();
  const double w = contentWidth(), h = contentHeight();
  kit::View::animate(
      kAnimation,
      [screen, w, h] {
        // In the open layout, the scroll view fills the content area below the header, and the
        // header moves from the row's y to the top.
        screen->scrollView_->setFrame({0, kHeaderHeight, w, h - kHeaderHeight});
        auto header = screen->headerView_->frame();
        header.origin.y = 0;
        screen->headerView_->setFrame(header);
        screen->setNavBarAlpha(1);
      },
      [screen](bool) {
        // Open, the screen hides what lies beneath it also where its content moves away (the
        // keyboard lift); while growing and shrinking the home list shows around it.
        screen->contentView_->setBackgroundColor(kBackGrey);
        // After opening, the home nav is hidden, the footer slides in, the subclass hook
        // doneAnimation runs, and the cover is shown if the network is down.
        if (auto delegate = screen->delegate()) delegate->hideHomeNavAction(true);
        screen->footerDisplayAnimation();
        screen->doneAnimation();
        if (!CheckNetwork::checkNetWorkIsOk() && screen->coverView_) screen->coverView_->setHidden(false);
      });
}

void KTFinanceDetailViewController::endAnimationCompletion(std::function<void()> completion) {
  // The delegate is told and the background cleared before the shrink starts, so the home list
  // shows around the shrinking screen.
  if (auto delegate = this->delegate()) delegate->hideHomeNavAction(false);
  contentView_->setBackgroundColor(kit::Color::clear());
  footerHideAnimation();
  auto screen = self();
  kit::View::animate(
      kAnimation,
      [screen] {
        // Both the scroll view and the header return to the row's frame, so the screen shrinks
        // back into it.
        screen->scrollView_->setFrame(screen->startFrame_);
        screen->headerView_->setFrame(screen->startFrame_);
        screen->setNavBarAlpha(0);
      },
      [completion = std::move(completion)](bool) {
        if (completion) completion();
      });
}

void KTFinanceDetailViewController::footerDisplayAnimation() {
  // Skipped when the footer is already shown or missing; displayFooter_ flips only in the
  // completion, after the slide ends.
  if (displayFooter_ || !footer_) return;
  auto screen = self();
  const double y = contentHeight() - kFooterHeight;
  kit::View::animate(
      kAnimation,
      [screen, y] {
        auto frame = screen->footer_->frame();
        frame.origin.y = y;
        screen->footer_->setFrame(frame);
      },
      [screen](bool) { screen->displayFooter_ = true; });
}

void KTFinanceDetailViewController::footerHideAnimation() {
  if (!displayFooter_ || !footer_) return;
  auto screen = self();
  // Hiding moves the footer to y contentHeight, just off the bottom.
  const double y = contentHeight();
  kit::View::animate(
      kAnimation,
      [screen, y] {
        auto frame = screen->footer_->frame();
        frame.origin.y = y;
        screen->footer_->setFrame(frame);
      },
      [screen](bool) { screen->displayFooter_ = false; });
}

// The footer leaves while the content scrolls and comes back when motion stops: after
// deceleration, or at the end of a drag that does not decelerate.
void KTFinanceDetailViewController::scrollViewDidScroll(kit::ScrollView&) { footerHideAnimation(); }

void KTFinanceDetailViewController::scrollViewDidEndDecelerating(kit::ScrollView&) { footerDisplayAnimation(); }

void KTFinanceDetailViewController::scrollViewDidEndDragging(kit::ScrollView&, bool willDecelerate) {
  if (!willDecelerate) footerDisplayAnimation();
}

}  // namespace kestrova
