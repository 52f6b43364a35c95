/*
 * Lays out and draws the package cards of a crowdfunding project.
 * CrowfundPackageCell::displayInfoForData measures a package's texts once and stores every subview
 * rectangle in a CrowfundPackageDisplayInfo. CrowfundPackageDataSource builds those infos, marks
 * each with its place in the list, and gives each cell it hands out the screen's delegate. The
 * cell's CrowfundPackageContentView then copies the stored rects and the package's texts onto its
 * subviews in update, and greys and stamps packages whose status is 2 or 3. A tap on the "more"
 * button goes from the content view to the cell and from the cell to the cell delegate, each hop
 * through a weak pointer.
 */
#include "crowdfund/project/CrowfundPackageCell.h"

#include <cmath>

#include "kit/foundation/Format.h"
#include "kit/foundation/Text.h"
#include "kit/graphics/TextMetrics.h"
#include "kit/ui/Window.h"
#include "products/CrowdfundUI.h"

namespace kestrova {

namespace {

using crowdfundui::grey;

// Empty text gives a zero size without measuring. Otherwise both sides are rounded up, so a frame
// is never smaller than the measured text.
kit::Size measured(const std::string& text, double size, double width) {
  if (text.empty()) return {};
  const auto s = kit::TextMetrics::measure(text, kit::Font::system(size), width);
  return {std::ceil(s.width), std::ceil(s.height)};
}

// Splits on every '\n' and keeps empty pieces: "a\n\nb" gives "a", "", "b", and a trailing newline
// adds a final empty piece. Text with no newline comes back as one element.
std::vector<std::string> splitLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (true) {
    const size_t at = text.find('\n', start);
    lines.push_back(text.substr(start, at == std::string::npos ? std::string::npos : at - start));
    if (at == std::string::npos) break;
    start = at + 1;
  }
  return lines;
}

// Status 2 or 3 gives a card its grey colours, hides its arrow and shows the stamp.
bool greyed(const CrowdFundPackage& package) { return package.status == 2 || package.status == 3; }

// A text whose counted part (from `from`, `count` long, both in UTF-16 units) takes `color`.
void setCounted(kit::Label& label, const std::string& text, size_t from, const std::string& count,
                const kit::Color& color) {
  // A single run colours the count. Its start is given in UTF-16 units and its length is the
  // count's UTF-16 length, so the start is 2 after the two-unit prefix "限额" and 0 when the count
  // opens the text.
  label.setStyledText(text, {kit::TextStyleRun{{from, kit::utf16Length(count)}, color, std::nullopt}});
}

}  // namespace

// --- Layout ---------------------------------------------------------------------------------------

std::shared_ptr<CrowfundPackageDisplayInfo> CrowfundPackageCell::displayInfoForData(const CrowdFundPackage& package,
                                                                                   double s) {
  auto info = std::make_shared<CrowfundPackageDisplayInfo>();
  // w is the card width, with 10 points of margin on each side of the screen. On a 375-point
  // screen w is 355, which gives a 295-wide title, a 335-wide separator and support line, and
  // count labels at most 177 wide.
  const double w = s - 20;
  // The price is measured at 24 points against a 1000-point width rather than the card width, and
  // placed at (10, 10).
  const auto price = measured(package.priceString(), 24, 1000);
  info->moneyRect = {10, 10, price.width, price.height};
  // The name's width is measured in the title's 15-point font within w - 65. It places the profit
  // icon 15 points to the name's right; an empty name puts the icon at x 15.
  const double nameWidth =
      package.name.empty() ? 0 : kit::TextMetrics::measure(package.name, kit::Font::system(15), std::floor(w - 65)).width;
  info->titleRect = {10, info->moneyRect.maxY() + 5, w - 60, 18};
  const auto unit = measured("元", 12, 1000);
  // The unit sits 5 points right of the price, with its bottom 4 points above the price's bottom
  // edge.
  info->unitRect = {info->moneyRect.maxX() + 5, info->moneyRect.maxY() - unit.height - 4, unit.width, unit.height};
  info->profitRect = {nameWidth + 15, info->titleRect.y() - 3, 24, 24};
  info->sepLineRect = {10, info->titleRect.maxY() + 13, s - 40, 0.5};
  info->supportRect = {10, info->sepLineRect.maxY() + 12, w - 20, 17};
  // This text must stay identical to the one update builds for buyCountLabel_. Likewise, the
  // remaining-count text below keeps the same trailing space that update uses.
  const auto total = measured(kit::stringWithFormat("限额%s份", package.totalCountString().c_str()), 14, std::floor(w * 0.5));
  info->buyCountRect = {10, info->supportRect.maxY() + 6, total.width, total.height};
  // The vertical divider sits 15 points right of the total count and is as tall as it; the
  // remaining count starts 15 points past the divider.
  info->vLineRect = {info->buyCountRect.maxX() + 15, info->buyCountRect.y(), 0.5, info->buyCountRect.height()};
  const auto remain = measured(kit::stringWithFormat("剩余%s份 ", package.remainCountString().c_str()), 14, std::floor(w * 0.5));
  info->remainCountRect = {info->vLineRect.maxX() + 15, info->supportRect.maxY() + 6, remain.width, remain.height};
  double briefHeight = 0;
  if (!package.brief.empty()) {
    // Each line is measured on its own at the description width and the heights are added. Empty
    // lines come back from measured with zero height, and an empty brief gives a zero-height
    // description.
    for (const auto& line : splitLines(package.brief)) briefHeight += measured(line, 14, s - 40).height;
  }
  info->descRect = {10, info->buyCountRect.maxY() + 12, s - 40, briefHeight};
  // The link is measured with the same text and 14-point font that the content view puts in
  // moreLabel_, so its right edge lands at w - 10.
  const double mw = kit::TextMetrics::measure("制片人权益章", kit::Font::system(14), 1000).width;
  info->morelabelRect = {w - 10 - mw, info->descRect.maxY() + 10, mw, 17};
  info->moreImageRect = {info->morelabelRect.x() - 5 - 14, info->morelabelRect.y() + 1, 14, 14};
  // The button starts 34 points left of the label and is mw + 44 wide. It spans from before the
  // 14-point icon to 10 points past the label's right end, and is 37 points tall, starting 2
  // points below the description.
  info->moreButtonRect = {info->morelabelRect.x() - 34, info->descRect.maxY() + 2, mw + 44, 37};
  // The card ends 15 points below the icon. The cell is 10 points taller, which leaves a gap
  // between cards, and the content view is inset 10 points from the left.
  const double h = info->moreImageRect.maxY() + 15;
  info->setCellClass(BaseCell::cellClassOf<CrowfundPackageCell>());
  info->setCellHeight(h + 10);
  info->setContentViewFrame({10, 0, w, h});
  // lineRect is the last point row of the card and backRect is the whole card, both in
  // content-view coordinates.
  info->lineRect = {0, h - 1, w, 1};
  info->backRect = {0, 0, w, h};
  return info;
}

std::shared_ptr<CellDisplayInfo> CrowfundPackageDataSource::displayInfoForItem(const Row& item) {
  // A null row yields no display info, and so no card.
  if (!item) return nullptr;
  return CrowfundPackageCell::displayInfoForData(*item, kit::mainScreenSize().width);
}

std::shared_ptr<kit::TableViewCell> CrowfundPackageDataSource::cellForRow(kit::TableView& tableView,
                                                                          kit::IndexPath indexPath) {
  const auto& infos = infoArray();
  const int row = indexPath.row;
  // The position is written into the shared display info before the base class builds the cell, so
  // update reads it. With a single row that row counts as first (0); with three rows they get 0, 1
  // and 2.
  if (row >= 0 && static_cast<size_t>(row) < infos.size()) {
    if (auto info = std::dynamic_pointer_cast<CrowfundPackageDisplayInfo>(infos[static_cast<size_t>(row)])) {
      const int last = static_cast<int>(infos.size()) - 1;
      info->backType = row == 0 ? 0 : (row == last ? 2 : 1);
    }
  }
  auto cell = BaseDataSource::cellForRow(tableView, indexPath);
  // The delegate is set every time a cell is handed out, so a reused cell also reports to the
  // current screen. Cells of other classes pass through unchanged.
  if (auto package = std::dynamic_pointer_cast<CrowfundPackageCell>(cell)) package->setDelegate(cellDelegate_);
  return cell;
}

// --- Cell -----------------------------------------------------------------------------------------

CrowfundPackageCell::CrowfundPackageCell(kit::TableViewCellStyle style, std::string reuseIdentifier)
    : BaseCell(style, std::move(reuseIdentifier)) {
  // A clear background and no selection style leave the highlight look to the content view's
  // setHilighted.
  setBackgroundColor(kit::Color::clear());
  setSelectionStyle(kit::TableViewCellSelectionStyle::None);
}

BaseCell::ContentViewClass CrowfundPackageCell::contentViewClass() const {
  // The base cell calls this factory to build its content view at a frame, so every package cell
  // gets a CrowfundPackageContentView.
  return [](const kit::Rect& frame) -> std::shared_ptr<CellContentView> {
    return CellContentView::create<CrowfundPackageContentView>(frame);
  };
}

void CrowfundPackageCell::initContentView() {
  BaseCell::initContentView();
  // Once the base has made the content view, the cell becomes its delegate, which lets the content
  // view's button reach clickMore. A content view of another class gets no delegate.
  if (auto content = packageContentView()) {
    content->setDelegate(std::dynamic_pointer_cast<CrowfundPackageContentDelegate>(
        std::static_pointer_cast<BaseCell>(shared_from_this())));
  }
}

void CrowfundPackageCell::clickMore() {
  // Passes itself along so the receiver knows which card was tapped. If the delegate is gone, the
  // tap is dropped.
  if (auto delegate = delegate_.lock()) delegate->clickMoreBy(*this);
}

// --- Card views -----------------------------------------------------------------------------------

void CrowfundPackageContentView::initSubviews() {
  setBackgroundColor(kit::Color::white());
  setCornerRadius(2);
  setBorderWidth(0.5);
  setBorderColor(grey(225));
  // Each label is opaque white like the card; setHilighted clears them so the grey highlight shows
  // through.
  auto add = [this](double size, const kit::Color& color) {
    auto l = crowdfundui::label({}, size, color);
    l->setBackgroundColor(kit::Color::white());
    addSubview(l);
    return l;
  };
  titleLabel_ = add(15, crowdfundui::kDarkText);
  moneyLabel_ = add(24, crowdfundui::kOrange);
  unitLabel_ = add(12, crowdfundui::kLightText);
  unitLabel_->setText("元");
  supportLabel_ = add(14, crowdfundui::kLightText);
  buyCountLabel_ = add(14, crowdfundui::kLightText);
  remainCountLabel_ = add(14, crowdfundui::kLightText);
  descLabel_ = add(14, crowdfundui::kLightText);
  // Zero lines and character wrap let the brief take as many lines as its measured height allows.
  descLabel_->setNumberOfLines(0);
  descLabel_->setLineBreakMode(kit::LineBreakMode::CharWrap);
  sepLineView_ = std::make_shared<kit::View>();
  vLineView_ = std::make_shared<kit::View>();
  for (auto* line : {&sepLineView_, &vLineView_}) {
    (*line)->setBackgroundColor(grey(225));
    addSubview(*line);
  }
  moreLabel_ = add(14, crowdfundui::kBlue);
  moreLabel_->setTextAlignment(kit::TextAlignment::Right);
  moreLabel_->setText("制片人权益章");
  moreImageView_ = std::make_shared<kit::ImageView>(crowdfundui::packageImage("icon_imformation"));
  addSubview(moreImageView_);
  moreButton_ = std::make_shared<kit::Button>();
  // The button's action holds only a weak pointer back to this view, so it does not keep the view
  // alive.
  std::weak_ptr<CrowfundPackageContentView> weak =
      std::static_pointer_cast<CrowfundPackageContentView>(shared_from_this());
  moreButton_->addAction(kit::ControlEvent::TouchUpInside, [weak](kit::Control&) {
    if (auto self = weak.lock()) self->clickMoreButton();
  });
  addSubview(moreButton_);
  // The stamp: the artwork when the package has it, else a round grey seal reading 售罄.
  soldOutImageView_ = std::make_shared<kit::ImageView>(kit::Rect(0, 0, 45, 45));
  soldOutImageView_->setImage(crowdfundui::packageImage("icon_shouqing90x90.png"));
  if (!soldOutImageView_->image()) {
    soldOutImageView_->setCornerRadius(22.5);
    soldOutImageView_->setBorderWidth(1.5);
    soldOutImageView_->setBorderColor(grey(170));
    auto seal = crowdfundui::label({0, 0, 45, 45}, 13, grey(150));
    seal->setText("售罄");
    seal->setTextAlignment(kit::TextAlignment::Center);
    soldOutImageView_->addSubview(seal);
  }
  addSubview(soldOutImageView_);
  rightArrowView_ = std::make_shared<kit::ImageView>(crowdfundui::rightArrowImage());
  addSubview(rightArrowView_);
  profitImageView_ = std::make_shared<kit::ImageView>(crowdfundui::packageImage("icon_8_"));
  addSubview(profitImageView_);
  // The card background and bottom line are kept for the list position but not shown: the visible
  // card is this view itself.
  backImageView_ = std::make_shared<kit::ImageView>();
  bottomLineView_ = std::make_shared<kit::View>();
  bottomLineView_->setBackgroundColor(grey(239));
}

void CrowfundPackageContentView::update() {
  auto info = displayInfoAs<CrowfundPackageDisplayInfo>();
  const auto* row = std::any_cast<std::shared_ptr<CrowdFundPackage>>(&data());
  // Returns with nothing changed when the display info is not a package info, or when the data is
  // not a non-null shared package pointer. std::any_cast on a pointer gives null on a type
  // mismatch.
  if (!info || !row || !*row) return;
  const CrowdFundPackage& package = **row;
  const bool off = greyed(package);
  titleLabel_->setTextColor(off ? crowdfundui::kLightText : crowdfundui::kDarkText);
  moneyLabel_->setTextColor(off ? crowdfundui::kLightText : crowdfundui::kOrange);
  rightArrowView_->setHidden(off);
  // Greyed cards use the light text colour for their counts as well.
  const kit::Color countColor = off ? crowdfundui::kLightText : kit::Color::white(0.4);

  titleLabel_->setText(package.name);
  titleLabel_->setFrame(info->titleRect);
  moneyLabel_->setText(package.priceString());
  moneyLabel_->setFrame(info->moneyRect);
  unitLabel_->setFrame(info->unitRect);
  sepLineView_->setFrame(info->sepLineRect);

  const std::string buyers = package.buyerCountString();
  // The supporter count opens its text, so its coloured run starts at 0.
  setCounted(*supportLabel_, buyers + " 人已支持", 0, buyers, countColor);
  supportLabel_->setFrame(info->supportRect);
  vLineView_->setFrame(info->vLineRect);
  moreLabel_->setFrame(info->morelabelRect);
  moreImageView_->setFrame(info->moreImageRect);
  moreButton_->setFrame(info->moreButtonRect);

  const std::string total = package.totalCountString();
  setCounted(*buyCountLabel_, "限额" + total + "份", 2, total, countColor);
  buyCountLabel_->setFrame(info->buyCountRect);
  const std::string remain = package.remainCountString();
  // The trailing space matches the text measured for remainCountRect.
  setCounted(*remainCountLabel_, "剩余" + remain + "份 ", 2, remain, countColor);
  remainCountLabel_->setFrame(info->remainCountRect);

  descLabel_->setText(package.brief);
  descLabel_->setFrame(info->descRect);

  bottomLineView_->setFrame(info->lineRect);
  backImageView_->setFrame(info->backRect);
  static const char* const kBacks[3][2] = {{"bg_default_cardtop.png", "bg_focus_cardtop.png"},
                                           {"bg_default_cardsquare.png", "bg_focus_cardsquare.png"},
                                           {"bg_default_cardbottom.png", "bg_focus_cardbottom.png"}};
  // backType picks a row of kBacks: the first, middle or last card background, each with a focus
  // image shown while highlighted. The bottom line is hidden on the last card. Values above 2
  // leave both views as they were.
  if (info->backType <= 2) {
    backImageView_->setImage(crowdfundui::stretchedImage(kBacks[info->backType][0]));
    backImageView_->setHighlightedImage(crowdfundui::stretchedImage(kBacks[info->backType][1]));
    bottomLineView_->setHidden(info->backType == 2);
  }

  auto stamp = soldOutImageView_->frame();
  // The stamp keeps its size and top, is pinned to the right edge of this view's frame, and is
  // shown only on greyed cards.
  soldOutImageView_->setFrame({frame().width() - stamp.width(), stamp.y(), stamp.width(), stamp.height()});
  soldOutImageView_->setHidden(!off);
  auto arrow = rightArrowView_->frame();
  const double s = kit::mainScreenSize().width;
  // The arrow's right edge is at screen width - 30. The card starts at 10 and is screen - 20 wide,
  // so in card coordinates that is 10 points inside its right edge. The arrow's top is 2 points
  // below the title's top.
  rightArrowView_->setFrame({s - 30 - arrow.width(), info->titleRect.y() + 2, arrow.width(), arrow.height()});
  profitImageView_->setFrame(info->profitRect);
}

void CrowfundPackageContentView::setHilighted(bool hilighted) {
  CellContentView::setHilighted(hilighted);
  // Highlighting greys the card to 217 and its lines and border to 201. Releasing restores white
  // and 225, the values initSubviews set.
  setBackgroundColor(hilighted ? grey(217) : kit::Color::white());
  const kit::Color line = hilighted ? grey(201) : grey(225);
  sepLineView_->setBackgroundColor(line);
  vLineView_->setBackgroundColor(line);
  setBorderColor(line);
  for (auto* label : {&titleLabel_, &moneyLabel_, &unitLabel_, &supportLabel_, &buyCountLabel_, &remainCountLabel_,
                      &descLabel_, &moreLabel_}) {
    (*label)->setBackgroundColor(hilighted ? kit::Color::clear() : kit::Color::white());
  }
  // Shows the focus picture that update set as the back image's highlighted image.
  backImageView_->setHighlighted(hilighted);
}

void CrowfundPackageContentView::clickMoreButton() {
  // A missing delegate drops the tap.
  if (auto delegate = delegate_.lock()) delegate->clickMore();
}

}  // namespace kestrova
