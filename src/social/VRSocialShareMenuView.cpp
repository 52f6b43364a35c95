/*
 * Builds the share menus in three layouts: a table list, a paged phone grid, and a paged pad grid,
 * each showing the platform names it was given. The base view keeps the platform names in display
 * order and turns a cancel or a chosen index into a call on a weakly held delegate. The list and
 * phone grid build their subviews lazily on the first layoutSubviews; the pad grid builds most of
 * them in its constructor and its buttons on the first layout. On every layout each view finds its
 * subviews again by tag and places them for portrait or landscape. Grid buttons are tagged with a
 * first tag plus the platform index, so a tap maps back to its platform.
 */
#include "social/VRSocialShareMenuView.h"

#include <cmath>

#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "kit/ui/TableViewCell.h"
#include "social/VRSocialBaseViewController.h"
#include "social/VRSocialScreenSupport.h"

namespace social {

namespace {

// Loads the bundle image whose name comes from the platform and the current icon suffix.
kit::ImagePtr platformIcon(const std::string& platform) { return bundleImage(platformIconName(platform, iconSuffix())); }

// Stretches the button's name label across the whole button width at the given y; a button without
// a label carrying kNameLabelTag is left unchanged.
void placeName(kit::Button& button, double y, double height) {
  if (auto name = button.viewWithTag(VRSocialShareGridMenuView::kNameLabelTag))
    name->setFrame(kit::Rect(0, y, button.bounds().width(), height));
}

}  // namespace

// The vector order is both the display order and the index space that choose() checks against.
VRSocialShareMenuView::VRSocialShareMenuView(std::vector<std::string> supportPlatforms)
    : supportPlatforms_(std::move(supportPlatforms)) {}

// The delegate is held weakly, so if it is already gone the cancel is dropped silently.
void VRSocialShareMenuView::doClose() {
  if (auto delegate = delegate_.lock()) delegate->shareMenuDidCancel();
}

// An out-of-range index is ignored; otherwise the delegate receives the platform name, not the
// index.
void VRSocialShareMenuView::choose(size_t index) {
  if (index >= supportPlatforms_.size()) return;
  if (auto delegate = delegate_.lock()) delegate->selectPlatformWithShareType(supportPlatforms_[index]);
}

// --- List ---------------------------------------------------------------------------------------------

VRSocialShareListMenuView::VRSocialShareListMenuView(std::vector<std::string> supportPlatforms)
    : VRSocialShareMenuView(std::move(supportPlatforms)) {}

// built_ is set first so layoutSubviews builds only once. shared_from_this() requires the view to
// be owned by a shared_ptr, which is why this runs from layout and not from the constructor.
void VRSocialShareListMenuView::build() {
  built_ = true;
  const bool dark = isDarkMenuStyle();
  auto strip = std::make_shared<kit::ImageView>(bundleImage("sharemenu/VRSocialShareMenuSide.png"));
  strip->setTag(kTopStrip);
  strip->setContentMode(kit::ContentMode::ScaleToFill);
  addSubview(strip);

  auto panel = std::make_shared<kit::View>();
  panel->setTag(kPanel);
  panel->setBackgroundColor(dark ? grey(0, 0.78) : grey(245, 0.95));
  addSubview(panel);

  auto table = std::make_shared<kit::TableView>();
  table->setTag(kTable);
  table->setScrollEnabled(false);
  table->setSeparatorStyle(kit::TableViewSeparatorStyle::None);
  table->setBackgroundColor(kit::Color::clear());
  // This view serves as both data source and delegate of its own table, so row counts and taps
  // come back to the methods below.
  auto me = std::static_pointer_cast<VRSocialShareListMenuView>(shared_from_this());
  table->setDataSource(std::static_pointer_cast<kit::TableViewDataSource>(me));
  table->setDelegate(std::static_pointer_cast<kit::TableViewDelegate>(me));
  panel->addSubview(table);

  // The dark style gets no footer image, but the footer view is still created because it hosts the
  // cancel button. Interaction is enabled so that button can receive touches.
  auto footer = std::make_shared<kit::ImageView>(dark ? nullptr : bundleImage("sharemenu/VRSocialShareMenuFooter_light.png"));
  footer->setTag(kFooter);
  footer->setUserInteractionEnabled(true);
  panel->addSubview(footer);

  auto cancel = std::make_shared<kit::Button>();
  cancel->setTag(kCancel);
  const char* normal = dark ? "sharemenu/VRSocialShareMenuCancel_dark_normal.png"
                            : "sharemenu/VRSocialShareMenuCancel_light_normal.png";
  const char* selected = dark ? "sharemenu/VRSocialShareMenuCancel_dark_selected.png"
                              : "sharemenu/VRSocialShareMenuCancel_light_selected.png";
  cancel->setBackgroundImage(stretchableBundleImage(normal, 0, 2, 0, 2));
  cancel->setBackgroundImage(stretchableBundleImage(selected, 0, 2, 0, 2), kit::controlstate::Highlighted);
  cancel->setTitle(std::string("取消"));
  cancel->titleLabel()->setFont(kit::Font::system(15));
  cancel->setTitleColor(dark ? grey(199) : kit::Color::black());
  // The action captures a weak pointer so the button, owned by this view's subview tree, does not
  // keep the view alive.
  std::weak_ptr<VRSocialShareListMenuView> weak = me;
  cancel->addAction(kit::ControlEvent::TouchUpInside, [weak](kit::Control&) {
    if (auto self = weak.lock()) self->doClose();
  });
  footer->addSubview(cancel);
}

// The height is one kRowHeight per platform plus 69, which is the 5-point top strip and the
// 64-point footer placed by setVerticalFrame. The view then spans the parent's width and sits
// flush with the parent's bottom edge.
void VRSocialShareListMenuView::layoutSubviews() {
  if (!built_) build();
  if (auto* parent = superview()) {
    const double height = kRowHeight * supportPlatforms_.size() + 69;
    setBounds(kit::Rect(0, 0, parent->bounds().width(), height));
    setCenter(kit::Point{parent->bounds().width() / 2, parent->bounds().height() - height / 2});
  }
  // Re-evaluated on every layout, so a rotation followed by a relayout switches between the two
  // arrangements.
  if (VRSocialBaseViewController::isLandscape()) setHorizontalFrame();
  else setVerticalFrame();
}

void VRSocialShareListMenuView::setVerticalFrame() {
  const double w = bounds().width();
  const double h = bounds().height();
  viewWithTag(kTopStrip)->setFrame(kit::Rect(0, 0, w, 5));
  auto panel = viewWithTag(kPanel);
  panel->setFrame(kit::Rect(0, 5, w, h - 5));
  auto footer = panel->viewWithTag(kFooter);
  // The footer occupies the bottom 64 points of the panel. The cancel button sits inside it, inset
  // 10 points on each side and 11 from the top, with a height of 42.
  footer->setFrame(kit::Rect(0, panel->bounds().height() - 64, w, 64));
  footer->viewWithTag(kCancel)->setFrame(kit::Rect(10, 11, w - 20, 42));
  auto table = std::static_pointer_cast<kit::TableView>(panel->viewWithTag(kTable));
  // The table is exactly as tall as its rows, which is why scrolling is disabled in build().
  table->setFrame(kit::Rect(0, 0, w, kRowHeight * supportPlatforms_.size()));
}

int VRSocialShareListMenuView::numberOfRows(kit::TableView&, int) { return static_cast<int>(supportPlatforms_.size()); }

// Each call makes a fresh cell with the platform's icon and display name; only the text color
// differs between the dark and light styles.
std::shared_ptr<kit::TableViewCell> VRSocialShareListMenuView::cellForRow(kit::TableView& tableView,
                                                                          kit::IndexPath indexPath) {
  const bool dark = isDarkMenuStyle();
  const std::string& platform = supportPlatforms_[indexPath.row];
  auto cell = std::make_shared<kit::TableViewCell>(kit::TableViewCellStyle::Default, "platform_cell");
  cell->imageView()->setImage(platformIcon(platform));
  cell->textLabel()->setText(displayName(platform));
  cell->textLabel()->setFont(kit::Font::system(16));
  cell->textLabel()->setTextColor(dark ? kit::Color::rgba(159 / 255.0, 162 / 255.0, 163 / 255.0) : grey(60));
  cell->textLabel()->setBackgroundColor(kit::Color::clear());
  cell->setSelectionStyle(kit::TableViewCellSelectionStyle::None);
  cell->setBackgroundColor(kit::Color::clear());
  // Every row except the last gets a split line, placed at y 46 with a height of 2 and widening
  // with the cell.
  if (static_cast<size_t>(indexPath.row) + 1 < supportPlatforms_.size()) {
    auto line = std::make_shared<kit::ImageView>(stretchableBundleImage(
        dark ? "sharemenu/VRSocialShareMenuSplitLine_dark.png" : "sharemenu/VRSocialShareMenuSplitLine_light.png", 1, 1,
        1, 1));
    line->setFrame(kit::Rect(0, 46, tableView.bounds().width(), 2));
    line->setAutoresizingMask(kit::autoresizing::FlexibleWidth);
    line->setTag(1);
    cell->contentView()->addSubview(line);
  }
  return cell;
}

// The row index is the platform index, and choose() guards its range.
void VRSocialShareListMenuView::didSelectRow(kit::TableView&, kit::IndexPath indexPath) {
  choose(static_cast<size_t>(indexPath.row));
}

// --- Grid ---------------------------------------------------------------------------------------------

VRSocialShareGridMenuView::VRSocialShareGridMenuView(std::vector<std::string> supportPlatforms)
    : VRSocialShareMenuView(std::move(supportPlatforms)) {}

// Records firstTag_ so selectPlatform can turn a tag back into an index. The buttons go into
// scroll_, so callers must create scroll_ first. Each button's name label is positioned later by
// placeName during layout.
void VRSocialShareGridMenuView::buildButtons(int firstTag, const kit::Font& font, const kit::Color& nameColor) {
  firstTag_ = firstTag;
  std::weak_ptr<VRSocialShareGridMenuView> weak =
      std::static_pointer_cast<VRSocialShareGridMenuView>(shared_from_this());
  for (size_t i = 0; i < supportPlatforms_.size(); ++i) {
    auto button = std::make_shared<kit::Button>();
    button->setTag(firstTag + static_cast<int>(i));
    button->setBackgroundColor(kit::Color::clear());
    button->setImage(platformIcon(supportPlatforms_[i]));
    // The name sits under the icon, across the button's width.
    auto name = std::make_shared<kit::Label>();
    name->setTag(kNameLabelTag);
    name->setText(displayName(supportPlatforms_[i]));
    name->setFont(font);
    name->setTextAlignment(kit::TextAlignment::Center);
    name->setTextColor(nameColor);
    // Disabled so that touches on the name fall through to the button.
    name->setUserInteractionEnabled(false);
    button->addSubview(name);
    button->addAction(kit::ControlEvent::TouchUpInside, [weak](kit::Control& control) {
      if (auto self = weak.lock()) self->selectPlatform(static_cast<kit::Button&>(control));
    });
    scroll_->addSubview(button);
  }
}

// A tag below firstTag_ gives a negative index and is ignored; choose() rejects an index past the
// end.
void VRSocialShareGridMenuView::selectPlatform(const kit::Button& button) {
  const int index = button.tag() - firstTag_;
  if (index >= 0) choose(static_cast<size_t>(index));
}

// The page is the offset divided by the menu width, which equals the scroll width because the
// scroll spans the view. For example, width 320 and offset 640 give page 2. A zero width before
// the first layout is skipped to avoid dividing by zero.
void VRSocialShareGridMenuView::scrollViewDidScroll(kit::ScrollView& scrollView) {
  const double width = bounds().width();
  if (width > 0) pageControl_->setCurrentPage(static_cast<int>(scrollView.contentOffset().x / width));
}

// --- Phone matrix -------------------------------------------------------------------------------------

VRSocialShareMatrixMenuView::VRSocialShareMatrixMenuView(std::vector<std::string> supportPlatforms)
    : VRSocialShareGridMenuView(std::move(supportPlatforms)) {}

// The theme value only picks the footer image in the light style, and the dark style has none. The
// buttons are built last because buildButtons adds them into the scroll_ created above.
void VRSocialShareMatrixMenuView::build() {
  built_ = true;
  const int style = themeInt("vrs_style_menu");
  const bool dark = isDarkMenuStyle();
  auto strip = std::make_shared<kit::ImageView>(bundleImage("sharemenu/VRSocialShareMenuSide.png"));
  strip->setTag(kTopStrip);
  addSubview(strip);

  auto panel = std::make_shared<kit::View>();
  panel->setTag(kPanel);
  panel->setBackgroundColor(dark ? grey(0, 0.78) : grey(245, 0.95));
  addSubview(panel);

  kit::ImagePtr footerImage;
  if (!dark) {
    footerImage = bundleImage(style == 0 ? "sharemenu/VRSocialShareMenuFooter_light.png"
                                         : "sharemenu/VRSocialShareMenuFooter.png");
  }
  auto footer = std::make_shared<kit::ImageView>(footerImage);
  footer->setTag(kFooter);
  panel->addSubview(footer);

  scroll_ = std::make_shared<kit::ScrollView>();
  scroll_->setTag(kScroll);
  scroll_->setPagingEnabled(true);
  scroll_->setShowsHorizontalScrollIndicator(false);
  scroll_->setDelegate(std::static_pointer_cast<kit::ScrollViewDelegate>(
      std::static_pointer_cast<VRSocialShareMatrixMenuView>(shared_from_this())));
  panel->addSubview(scroll_);

  pageControl_ = std::make_shared<kit::PageControl>();
  pageControl_->setTag(kPageControl);
  pageControl_->setHidesForSinglePage(true);
  pageControl_->setNumberOfPages(pageCount());
  pageControl_->setCurrentPage(0);
  pageControl_->setPageIndicatorTintColor(kit::Color::white(0.33));
  pageControl_->setCurrentPageIndicatorTintColor(kit::Color::white());
  panel->addSubview(pageControl_);

  auto cancel = std::make_shared<kit::Button>();
  cancel->setTag(kCancel);
  cancel->setBackgroundImage(stretchableBundleImage(dark ? "sharemenu/VRSocialShareMenuCancel_dark_normal.png"
                                                         : "sharemenu/VRSocialShareMenuCancel_light_normal.png",
                                                    0, 2, 0, 2));
  cancel->setBackgroundImage(stretchableBundleImage(dark ? "sharemenu/VRSocialShareMenuCancel_dark_selected.png"
                                                         : "sharemenu/VRSocialShareMenuCancel_light_selected.png",
                                                    0, 2, 0, 2),
                             kit::controlstate::Highlighted);
  cancel->setTitle(std::string("取消"));
  cancel->titleLabel()->setFont(kit::Font::system(15));
  cancel->setTitleColor(dark ? grey(163) : grey(60));
  // Captured weakly for the same reason as the list menu's cancel action.
  std::weak_ptr<VRSocialShareMenuView> weak = std::static_pointer_cast<VRSocialShareMenuView>(shared_from_this());
  cancel->addAction(kit::ControlEvent::TouchUpInside, [weak](kit::Control&) {
    if (auto self = weak.lock()) self->doClose();
  });
  panel->addSubview(cancel);

  buildButtons(kFirstButton, kit::Font::boldSystem(12), dark ? grey(163) : grey(60));
}

// The row count is the smallest r up to maxRows with count <= r * columns, or maxRows otherwise.
// In portrait with 6 platforms, r = 1 fails (6 > 4) and r = 2 fits (6 <= 8), so rows = 2. That
// gives grid = 18 + 156 = 174 and a view height of 242.
void VRSocialShareMatrixMenuView::layoutSubviews() {
  if (!built_) build();
  const bool landscape = VRSocialBaseViewController::isLandscape();
  const size_t columns = landscape ? 6 : 4;
  const size_t maxRows = landscape ? 2 : 3;
  const size_t count = supportPlatforms_.size();
  size_t rows = maxRows;
  for (size_t r = 1; r <= maxRows; ++r) {
    if (count <= r * columns) {
      rows = r;
      break;
    }
  }
  // Pages hold 12 buttons (4×3 in portrait, 6×2 in landscape), so the extra 10 points appear only
  // when there is a second page. The 68 added below is the 4-point strip plus the 64-point footer.
  double grid = 18 + 78.0 * rows + (count > 12 ? 10 : 0);
  if (auto* parent = superview()) {
    // The width and the horizontal center are floored to whole points. The view is anchored to the
    // parent's bottom edge.
    const double ws = std::floor(parent->bounds().width());
    setBounds(kit::Rect(0, 0, ws, grid + 68));
    setCenter(kit::Point{std::floor(ws / 2), parent->bounds().height() - (grid + 68) / 2});
  }
  if (landscape) setHorizontalFrame();
  else setVerticalFrame();
}

// The portrait layout has 4 columns and 3 rows per page.
void VRSocialShareMatrixMenuView::setVerticalFrame() {
  const double w = bounds().width();
  const double h = bounds().height();
  const size_t count = supportPlatforms_.size();
  const int pages = pageCount();
  viewWithTag(kTopStrip)->setFrame(kit::Rect(0, 0, w, 4));
  auto panel = viewWithTag(kPanel);
  panel->setFrame(kit::Rect(0, 4, w, h - 4));
  const double p = panel->bounds().height();
  panel->viewWithTag(kFooter)->setFrame(kit::Rect(0, p - 64, w, 64));
  panel->viewWithTag(kCancel)->setFrame(kit::Rect(10, p - 53, w - 20, 42));
  // The scroll height is one 78-point row per row in use: 1–4 platforms give 78, 5–8 give 156, and
  // 9 or more give 234. This matches the row count used in layoutSubviews for 4 columns.
  const double s = count < 5 ? 78 : count < 9 ? 156 : 234;
  scroll_->setFrame(kit::Rect(0, 4, w, s));
  scroll_->setContentSize(kit::Size{w * pages, s});
  scroll_->setContentOffset(kit::Point{0, 0});
  pageControl_->setFrame(kit::Rect(w / 2 - 25, s + 16 - 5, 50, 10));
  const double bw = (w - 16) / 4;
  for (size_t i = 0; i < count; ++i) {
    auto button = std::static_pointer_cast<kit::Button>(scroll_->viewWithTag(kFirstButton + static_cast<int>(i)));
    // The column is i % 4, the row is (i % 12) / 4, and the page is i / 12, offset by a full
    // width. For example, with i = 13 and w = 320, bw = 76, so x = 8 + 76 + 320 = 404 and y = 0.
    const double x = 8 + (i % 4) * bw + (i / 12) * w;
    button->setFrame(kit::Rect(x, 78.0 * ((i % 12) / 4), bw, 78));
    // The icon fills the upper part of the 78-point cell, and the name label is placed 56 points
    // down with a height of 16.
    button->setImageEdgeInsets(kit::EdgeInsets{9, 17, 28, 17});
    button->setTitleEdgeInsets(kit::EdgeInsets{56, -28, 10, 13});
    placeName(*button, 56, 16);
  }
}

// The landscape layout has 6 equal columns of w / 6 and 2 rows per page. The cancel button has a
// fixed width of 236 and is centered. The page control is 8 points wide per page.
void VRSocialShareMatrixMenuView::setHorizontalFrame() {
  const double w = bounds().width();
  const double h = bounds().height();
  const size_t count = supportPlatforms_.size();
  const int pages = pageCount();
  viewWithTag(kTopStrip)->setFrame(kit::Rect(0, 0, w, 4));
  auto panel = viewWithTag(kPanel);
  panel->setFrame(kit::Rect(0, 4, w, h - 4));
  const double p = panel->bounds().height();
  panel->viewWithTag(kFooter)->setFrame(kit::Rect(0, p - 64, w, 64));
  panel->viewWithTag(kCancel)->setFrame(kit::Rect((w - 236) / 2, p - 53, 236, 42));
  // A single row for up to 6 platforms, otherwise two rows.
  const double s = count < 7 ? 78 : 156;
  scroll_->setFrame(kit::Rect(0, 4, w, s));
  scroll_->setContentSize(kit::Size{w * pages, s});
  scroll_->setContentOffset(kit::Point{0, 0});
  const double pw = 8.0 * pages;
  pageControl_->setFrame(kit::Rect(w / 2 - pw / 2, s + 16 - 5, pw, 10));
  for (size_t i = 0; i < count; ++i) {
    auto button = std::static_pointer_cast<kit::Button>(scroll_->viewWithTag(kFirstButton + static_cast<int>(i)));
    // For example, with i = 7 and w = 600, the column is 1 and the row is 1, giving x = 100 and y
    // = 78; index 12 would start the second page at x = w.
    const double x = (i % 6) * w / 6 + (i / 12) * w;
    button->setFrame(kit::Rect(x, 78.0 * ((i % 12) / 6), w / 6, 78));
    button->setImageEdgeInsets(kit::EdgeInsets{9, 18, 28, 18});
    button->setTitleEdgeInsets(kit::EdgeInsets{56, -28, 10, 13});
    placeName(*button, 56, 16);
  }
}

// --- Pad grid -----------------------------------------------------------------------------------------

double VRSocialShareMatrixMenuView_iPad::heightForCount(size_t count) {
  size_t rows = 3;
  for (size_t r = 1; r <= 3; ++r) {
    if (count <= 4 * r) {
      rows = r;
      break;
    }
  }
  return 20 + 78.0 * rows + (count > 12 ? 10 : 0) + 43;
}

// The width is fixed at kWidth. layer_ chooses an opaque panel with a border, or a clear panel.
// Buttons and the scroll delegate wait for layoutSubviews because both need shared_from_this(),
// which cannot be used inside a constructor.
VRSocialShareMatrixMenuView_iPad::VRSocialShareMatrixMenuView_iPad(std::vector<std::string> supportPlatforms,
                                                                   bool layer)
    : VRSocialShareGridMenuView(std::move(supportPlatforms)), layer_(layer) {
  View::setFrame(kit::Rect(0, 0, kWidth, heightForCount(supportPlatforms_.size())));
  const bool dark = isDarkMenuStyle();
  auto panel = std::make_shared<kit::View>();
  panel->setTag(kPanel);
  panel->setBackgroundColor(layer_ ? (dark ? grey(26, 0.82) : grey(255, 0.97)) : kit::Color::clear());
  addSubview(panel);
  if (layer_) {
    setBorderWidth(1);
    // In the light style the border stays clear, so only the dark style shows an edge.
    setBorderColor(dark ? grey(38) : kit::Color::clear());
  }
  auto icon = std::make_shared<kit::ImageView>(bundleImage(dark ? "sharemenu_ipad/VRSocialShareIcon_dark.png"
                                                                : "sharemenu_ipad/VRSocialShareIcon_light.png"));
  icon->setTag(kIcon);
  panel->addSubview(icon);
  auto label = std::make_shared<kit::Label>();
  label->setTag(kLabel);
  label->setText("分享到：");
  label->setFont(kit::Font::system(17));
  label->setTextColor(dark ? grey(layer_ ? 163 : 160) : grey(60));
  panel->addSubview(label);
  auto divider = std::make_shared<kit::ImageView>(stretchableBundleImage(
      dark ? "sharemenu_ipad/VRSocialShareMenuSplitLine_dark.png" : "sharemenu_ipad/VRSocialShareMenuSplitLine_light.png",
      1, 1, 1, 1));
  divider->setTag(kDivider);
  panel->addSubview(divider);
  scroll_ = std::make_shared<kit::ScrollView>();
  scroll_->setTag(kScroll);
  scroll_->setPagingEnabled(true);
  scroll_->setShowsHorizontalScrollIndicator(false);
  panel->addSubview(scroll_);
  pageControl_ = std::make_shared<kit::PageControl>();
  pageControl_->setTag(kPageControl);
  pageControl_->setHidesForSinglePage(true);
  pageControl_->setNumberOfPages(pageCount());
  pageControl_->setPageIndicatorTintColor(kit::Color::white(0.33));
  pageControl_->setCurrentPageIndicatorTintColor(kit::Color::white());
  panel->addSubview(pageControl_);
}

// An empty scroll view acts as the "not built yet" flag. With no platforms nothing is ever built,
// so this check repeats on each layout.
void VRSocialShareMatrixMenuView_iPad::layoutSubviews() {
  if (scroll_->subviews().empty() && !supportPlatforms_.empty()) {
    scroll_->setDelegate(std::static_pointer_cast<kit::ScrollViewDelegate>(
        std::static_pointer_cast<VRSocialShareMatrixMenuView_iPad>(shared_from_this())));
    buildButtons(kFirstButton, kit::Font::system(13), isDarkMenuStyle() ? grey(140) : grey(70));
  }
  // Only the layered form resizes itself and centers in its parent, half a point low; otherwise it
  // keeps whatever frame it already has.
  if (layer_) {
    setBounds(kit::Rect(0, 0, kWidth, heightForCount(supportPlatforms_.size())));
    if (auto* parent = superview())
      setCenter(kit::Point{parent->bounds().width() / 2, parent->bounds().height() / 2 + 0.5});
  }
  place(VRSocialBaseViewController::isLandscape());
}

// Landscape changes only the page control width, which is 8 per page instead of 50. The buttons
// stay in 4 columns, 3 rows and 12 per page in both orientations.
void VRSocialShareMatrixMenuView_iPad::place(bool landscape) {
  const double w = bounds().width();
  const double h = bounds().height();
  const size_t count = supportPlatforms_.size();
  const int pages = pageCount();
  auto panel = viewWithTag(kPanel);
  panel->setFrame(kit::Rect(0, 0, w, h));
  panel->viewWithTag(kIcon)->setFrame(kit::Rect(18, 13, 19, 17));
  panel->viewWithTag(kLabel)->setFrame(kit::Rect(47, 13, 100, 17));
  panel->viewWithTag(kDivider)->setFrame(kit::Rect(0, 42, w, 2));
  // Uses the same 78-point-per-row thresholds as heightForCount, so the scroll fits the computed
  // height.
  const double s = count < 5 ? 78 : count < 9 ? 156 : 234;
  scroll_->setFrame(kit::Rect(0, 43, w, s));
  scroll_->setContentSize(kit::Size{w * pages, s});
  scroll_->setContentOffset(kit::Point{0, 0});
  const double pw = landscape ? 8.0 * pages : 50;
  pageControl_->setFrame(kit::Rect(w / 2 - pw / 2, s + 55 - 5, pw, 10));
  // Columns start 18 points in. For example, a width of 356 gives bw = 80, so index 5 lands at x =
  // 18 + 80 and y = 78.
  const double bw = (w - 36) / 4;
  for (size_t i = 0; i < count; ++i) {
    auto button = std::static_pointer_cast<kit::Button>(scroll_->viewWithTag(kFirstButton + static_cast<int>(i)));
    // Skips any index whose tagged button is not found in the scroll view.
    if (!button) continue;
    button->setFrame(kit::Rect(18 + (i % 4) * bw + (i / 12) * w, 78.0 * ((i % 12) / 4), bw, 78));
    button->setImageEdgeInsets(kit::EdgeInsets{13, 15, 24, 15});
    button->setTitleEdgeInsets(kit::EdgeInsets{60, -32, 6, 9});
    placeName(*button, 58, 16);
  }
}

}  // namespace social
