/*
 * Builds the home screen's fund cards from product records. displayInfoForData measures one
 * product into a HomeFinanceDisplayInfo of frames, fonts and a sold-out flag, and
 * HomeFinanceDataSource hands it to the cell. HomeFinanceContentView creates its subviews once in
 * initSubviews, then each update applies the stored frames and fonts and fills in text from the
 * row's ProductItem. HomeFinanceTexts::of chooses the captions and values of the two yield columns
 * from the product's kind, and productThumbnailURL gives the icon's address. setHilighted
 * recolours the card, lines and label backgrounds together.
 */
#include "products/HomeFinanceCell.h"

#include <cmath>

#include "api/ApiHosts.h"
#include "kit/foundation/Format.h"
#include "kit/graphics/TextMetrics.h"
#include "kit/ui/Window.h"

namespace kestrova {

namespace {

const kit::Color kOrange = kit::Color::rgba(1.0, 0.447, 0);
const kit::Color kDarkGrey = kit::Color::white(49 / 255.0);
const kit::Color kMidGrey = kit::Color::white(153 / 255.0);
const kit::Color kLineGrey = kit::Color::white(221 / 255.0);

// Caps the measured height at 35 points before rounding up, so long text gets at most that much
// room. For example, a measured height of 52.3 gives 35, and 17.2 gives 18.
double fittedHeight(const std::string& text, const kit::Font& font, double width) {
  const auto size = kit::TextMetrics::measure(text, font, width, kit::LineBreakMode::CharWrap);
  return std::ceil(std::min(35.0, size.height));
}

// Labels get an opaque white background to match the card; setHilighted swaps this for clear while
// the card is grey.
std::shared_ptr<kit::Label> makeLabel(kit::View& parent, const kit::Color& color) {
  auto label = std::make_shared<kit::Label>();
  label->setTextColor(color);
  label->setBackgroundColor(kit::Color::white());
  parent.addSubview(label);
  return label;
}

std::shared_ptr<kit::View> makeLine(kit::View& parent) {
  auto line = std::make_shared<kit::View>();
  line->setBackgroundColor(kLineGrey);
  parent.addSubview(line);
  return line;
}

}  // namespace

// itemId "3" takes its own caption before the bank-or-insurance test. A rate of zero or below
// shows "--" rather than a formatted number.
HomeFinanceTexts HomeFinanceTexts::of(const ProductItem& product) {
  HomeFinanceTexts texts;
  if (product.itemId == "3") {
    texts.sevenTitle = "综合年化收益率(%)";
  } else if (product.isBankOrInsurance()) {
    texts.sevenTitle = "预期年化收益率(%)";
  } else {
    texts.sevenTitle = "7日年化收益率(%)";
  }
  // Three decimals here and four for the ten-thousand figure, so 2.5 reads "2.500" and 0.65 reads
  // "0.6500".
  texts.sevenValue = product.rateSevenProfit > 0 ? kit::stringWithFormat("%.3f", product.rateSevenProfit) : "--";
  if (product.isBankOrInsurance()) {
    texts.tenTitle = "建议持有期限（天）";
    // Bank and insurance products show a holding period in place of the ten-thousand income; an
    // empty duration shows "--".
    texts.tenValue = product.productDuration.empty() ? "--" : product.productDuration;
  } else {
    texts.tenTitle = "万份收益(元)";
    texts.tenValue = product.rateTenProfit > 0 ? kit::stringWithFormat("%.4f", product.rateTenProfit) : "--";
  }
  return texts;
}

std::string productThumbnailURL(const std::string& itemId) {
  // The item id is spliced in as is, so an itemId of "12" yields the resource base followed by
  // "/p_img/thumb_12.jpg".
  return resourceBaseAddress() + "/p_img/thumb_" + itemId + ".jpg";
}

// --- Display information ----------------------------------------------------------------------------

std::shared_ptr<HomeFinanceDisplayInfo> HomeFinanceCell::displayInfoForData(const ProductItem& product,
                                                                            double screenWidth) {
  // Every frame is derived from the screen width alone. For a width of 375, m is 310 (the text
  // column from x 55 to 10 points before the right edge) and e is ceil(320 / 2) = 160 (each yield
  // column's width).
  auto info = std::make_shared<HomeFinanceDisplayInfo>();
  const double w = screenWidth;
  const double m = w - 65;
  const double e = std::ceil((w - 55) / 2);
  info->setCellClass(BaseCell::cellClassOf<HomeFinanceCell>());
  info->setCellHeight(kCellHeight);
  info->setContentViewFrame({0, 10, w, 140});
  info->iconImageViewFrame = {10, 16, 35, 35};
  const double th = fittedHeight(product.productName, info->titleLabelFont, m);
  const double dh = fittedHeight(product.productDescription, info->descriptionLabelFont, m);
  // Title and description are centred as a block in the top 68 points with a 6-point gap. If th is
  // 18 and dh is 17, the title starts at (68 - 17 - 18 - 6) / 2 = 13.5 and the description at
  // 37.5.
  info->titleLabelFrame = {55, (68 - dh - th - 6) / 2, m, th};
  info->descriptionLabelFrame = {55, info->titleLabelFrame.maxY() + 6, m, dh};
  // The yield rows are measured with "--" rather than the real values, so every card gets the same
  // yield layout.
  const double ch = fittedHeight("--", info->profitTitleLabelFont, e);
  const double vh = fittedHeight("--", info->profitValueLabelFont, e);
  // Centres the value and caption in the 72 points below y 68. If ch is 15 and vh is 35, j is (72
  // - 15 - 35 - 6) / 2 + 68 = 76, values sit at 75, and captions at 75 + 35 + 1 = 111.
  const double j = (72 - ch - vh - 6) / 2 + 68;
  info->sevenProfitValueLabelFrame = {55, j - 1, e, vh};
  // The second column starts 10 points past the divider. With e at 160, the divider is at
  // ceil(215) = 215 and the column at 225.
  info->tenProfitValueLabelFrame = {std::ceil(e + 65), j - 1, e, vh};
  info->sevenProfitTitleLabelFrame = {55, info->sevenProfitValueLabelFrame.maxY() + 1, e, ch};
  info->tenProfitTitleLabelFrame = {info->tenProfitValueLabelFrame.origin.x, info->sevenProfitTitleLabelFrame.origin.y,
                                    e, ch};
  info->hLineViewFrame = {55, 66, w, 0.5};
  // The divider starts 7 points below j and is 10 points shorter than both rows together, which is
  // 40 points tall with the numbers above.
  info->vLineViewFrame = {std::ceil(e + 55), j + 7, 0.5, ch + vh - 10};
  // Only a productSold value of exactly 1 shows the stamp.
  info->isSoldOut = product.productSold == 1;
  return info;
}

std::shared_ptr<CellDisplayInfo> HomeFinanceDataSource::displayInfoForItem(const Row& item) {
  // An empty row gets no display info at all.
  if (!item) return nullptr;
  return HomeFinanceCell::displayInfoForData(*item, kit::mainScreenSize().width);
}

// --- Cell ---------------------------------------------------------------------------------------------

HomeFinanceCell::HomeFinanceCell(kit::TableViewCellStyle style, std::string reuseIdentifier)
    : BaseCell(style, std::move(reuseIdentifier)) {
  setBackgroundColor(kit::Color::clear());
  setSelectionStyle(kit::TableViewCellSelectionStyle::None);
}

// Returns a factory rather than a view, so the base cell can build the content view at whatever
// frame it chooses.
BaseCell::ContentViewClass HomeFinanceCell::contentViewClass() const {
  return [](const kit::Rect& frame) -> std::shared_ptr<CellContentView> {
    return CellContentView::create<HomeFinanceContentView>(frame);
  };
}

// --- Content view -------------------------------------------------------------------------------------

void HomeFinanceContentView::initSubviews() {
  setBackgroundColor(kit::Color::white());
  // Subviews are added in drawing order, so the stamp added after the labels draws above them.
  iconImageView_ = std::make_shared<kit::ImageView>();
  addSubview(iconImageView_);
  titleLabel_ = makeLabel(*this, kDarkGrey);
  descriptionLabel_ = makeLabel(*this, kMidGrey);
  descriptionLabel_->setNumberOfLines(0);
  descriptionLabel_->setLineBreakMode(kit::LineBreakMode::CharWrap);
  hLineView_ = makeLine(*this);
  sevenProfitTitleLabel_ = makeLabel(*this, kMidGrey);
  sevenProfitValueLabel_ = makeLabel(*this, kOrange);
  vLineView_ = makeLine(*this);
  tenProfitTitleLabel_ = makeLabel(*this, kMidGrey);
  tenProfitValueLabel_ = makeLabel(*this, kOrange);
  // The sold-out stamp at the card's top right.
  auto stamp = std::make_shared<kit::Label>(kit::Rect{0, 8, 52, 22});
  stamp->setText("已售罄");
  stamp->setFont(kit::Font::system(12));
  stamp->setTextColor(kit::Color::white());
  stamp->setTextAlignment(kit::TextAlignment::Center);
  stamp->setBackgroundColor(kit::Color::white(180 / 255.0));
  stamp->setCornerRadius(2);
  soldoutView_ = stamp;
  addSubview(soldoutView_);
  topView_ = makeLine(*this);
  bottomView_ = makeLine(*this);
}

void HomeFinanceContentView::update() {
  auto info = displayInfoAs<HomeFinanceDisplayInfo>();
  // The pointer form of any_cast yields null when the cell's data is not a shared ProductItem.
  // update then returns and leaves the previous content showing.
  const auto* product = std::any_cast<std::shared_ptr<ProductItem>>(&data());
  if (!info || !product || !*product) return;
  const ProductItem& item = **product;
  iconImageView_->setFrame(info->iconImageViewFrame);
  titleLabel_->setFrame(info->titleLabelFrame);
  titleLabel_->setFont(info->titleLabelFont);
  descriptionLabel_->setFrame(info->descriptionLabelFrame);
  descriptionLabel_->setFont(info->descriptionLabelFont);
  hLineView_->setFrame(info->hLineViewFrame);
  vLineView_->setFrame(info->vLineViewFrame);
  sevenProfitTitleLabel_->setFrame(info->sevenProfitTitleLabelFrame);
  sevenProfitTitleLabel_->setFont(info->profitTitleLabelFont);
  sevenProfitValueLabel_->setFrame(info->sevenProfitValueLabelFrame);
  sevenProfitValueLabel_->setFont(info->profitValueLabelFont);
  tenProfitTitleLabel_->setFrame(info->tenProfitTitleLabelFrame);
  tenProfitTitleLabel_->setFont(info->profitTitleLabelFont);
  tenProfitValueLabel_->setFrame(info->tenProfitValueLabelFrame);
  tenProfitValueLabel_->setFont(info->profitValueLabelFont);

  // The bundled default image shows until the remote thumbnail arrives.
  imageLoader_.load(iconImageView_, productThumbnailURL(item.itemId), kit::imageNamed("product_list_default_image.png"));
  titleLabel_->setText(item.productName);
  descriptionLabel_->setText(item.productDescription);
  const auto texts = HomeFinanceTexts::of(item);
  sevenProfitTitleLabel_->setText(texts.sevenTitle);
  sevenProfitValueLabel_->setText(texts.sevenValue);
  tenProfitTitleLabel_->setText(texts.tenTitle);
  tenProfitValueLabel_->setText(texts.tenValue);

  const double width = frame().size.width;
  auto stamp = soldoutView_->frame();
  // Keeps the stamp 10 points from the right edge. On a 375-wide view it sits at x 375 - 52 - 10 =
  // 313.
  soldoutView_->setFrame({width - stamp.size.width - 10, stamp.origin.y, stamp.size.width, stamp.size.height});
  soldoutView_->setHidden(!info->isSoldOut);
  topView_->setFrame({0, 0, width, 0.5});
  // With a 150-point cell this puts the line at 139.5, the last half point of the 140-high content
  // frame.
  bottomView_->setFrame({0, info->cellHeight() - 10.5, width, 0.5});
}

void HomeFinanceContentView::setHilighted(bool hilighted) {
  CellContentView::setHilighted(hilighted);
  const kit::Color card = hilighted ? kit::Color::white(0.93) : kit::Color::white();
  setBackgroundColor(card);
  // Iterates over pointers to the members so a single loop recolours each shared view.
  for (auto* line : {&hLineView_, &vLineView_, &topView_, &bottomView_}) {
    (*line)->setBackgroundColor(hilighted ? kit::Color::white(0.78) : kLineGrey);
  }
  for (auto* label : {&titleLabel_, &descriptionLabel_, &sevenProfitTitleLabel_, &sevenProfitValueLabel_,
                      &tenProfitTitleLabel_, &tenProfitValueLabel_}) {
    (*label)->setBackgroundColor(hilighted ? kit::Color::clear() : kit::Color::white());
  }
}

}  // namespace kestrova
