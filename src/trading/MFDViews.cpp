/*
 * Builds three parts of a holding's detail screen: a tappable figure row showing accumulated
 * income or held amount, a two-column yield view, and a bar with a sell button and a buy-more
 * button. Each constructor lays its labels out from the frame it gets, places full-size buttons
 * that catch taps, and sends each tap through a click method. Each click method calls a public
 * std::function only when that callback is set, so an owner may leave any callback empty. The rows
 * share rowButton, which gives them one pressed look.
 */
#include "trading/MFDViews.h"

#include "kit/foundation/Format.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Window.h"
#include "trading/TradingSupport.h"
#include "ui/ImageUtilities.h"

namespace kestrova {

using namespace trading;

namespace {

// A button over `frame` whose pressed state darkens the row a little.
std::shared_ptr<kit::Button> rowButton(kit::View& parent, const kit::Rect& frame) {
  // The button is added before the caller's labels, so the views added after it are drawn over it.
  auto button = std::make_shared<kit::Button>(frame);
  auto pressed = packageImage("img_focus_cardbg.png");
  // When the package image cannot be loaded, a 4×4 light-grey solid image stands in for the
  // pressed background.
  button->setBackgroundImage(pressed ? stretchableImageByCenter(*pressed)
                                     : imageWithColor(kit::Color::white(235 / 255.0), {4, 4}),
                             kit::controlstate::Highlighted);
  parent.addSubview(button);
  return button;
}

}  // namespace

// --- Figure row ----------------------------------------------------------------------------------------

MFDFundCell::MFDFundCell(const kit::Rect& frame, unsigned type, const AccountItemAsset& holding)
    : kit::View(frame), type_(type) {
  const double h = frame.size.height;
  const double screen = kit::mainScreenSize().width;
  setBackgroundColor(kit::Color::white());
  // The button spans the whole row and is added before the labels and the arrow.
  auto button = rowButton(*this, bounds());
  // The lambda captures the raw this and reads type_ at tap time, so type 1 rows call the asset
  // callback and every other type calls the profit callback.
  button->addAction(kit::ControlEvent::TouchUpInside, [this](kit::Control&) {
    if (type_ == 1) {
      clickAssetButton();
    } else {
      clickProfitButton();
    }
  });
  // A type 1 row ignores the frame's y and sits one row height down, below a type 0 row; for h =
  // 70 its y becomes 70 while x, width and height stay the same.
  if (type == 1) setFrame({frame.origin.x, h, frame.size.width, h});
  // Centres the title and value block vertically; for h = 80, titleY = (80 − 46) / 2 = 17, and the
  // value label starts at 17 + 24 = 41.
  const double titleY = (h - 15 - 24 - 7) / 2;
  titleLabel_ = makeLabel(*this, {15, titleY, 200, 15}, 14, kMidText);
  titleLabel_->setText(type == 0 ? "累计收益（元）" : "资产（元）");
  valueLabel_ = std::make_shared<NumberJumpLabel>(kit::Rect{15, titleY + 15 + 9, 200, 24});
  valueLabel_->setFont(kit::Font::system(28));
  valueLabel_->setTextColor(kOrange);
  valueLabel_->setFormat(NumberJumpLabel::kFormatTwoDecimals);
  addSubview(valueLabel_);
  // valueText supplies the first text; the jump below runs only when that text is not the "--"
  // placeholder.
  const std::string text = valueText(type, holding);
  valueLabel_->setText(text);
  // The stored amounts are divided by 100 for display, so a stored 12345 jumps from 0 to 123.45.
  if (text != "--") valueLabel_->jumpNumberFrom(0, (type == 0 ? holding.itemTotalIncome : holding.itemAsset) / 100.0);
  // The bottom hairline spans the screen width rather than the row width.
  makeLine(*this, {0, h - 0.5, screen, 0.5}, kit::Color::white(228 / 255.0));
  auto arrow = std::make_shared<kit::ImageView>(packageImage("more_right_image"));
  // The 8×14 arrow is vertically centred, with its left edge 38 points from the screen's right
  // edge.
  arrow->setFrame({screen - 30 - 8, (h - 14) / 2, 8, 14});
  addSubview(arrow);
}

// Type 0 always goes through moneyText; any other type shows itemAsset divided by 100 with two
// decimals, so 12345 gives "123.45".
std::string MFDFundCell::valueText(unsigned type, const AccountItemAsset& holding) {
  if (type == 0) return moneyText(holding.itemTotalIncome);
  // A zero or negative held amount shows "--" rather than "0.00".
  return holding.itemAsset > 0 ? kit::stringWithFormat("%.2f", holding.itemAsset / 100.0) : "--";
}

void MFDFundCell::updateView(const AccountItemAsset& holding) {
  // Types above 1 are ignored. The new text is set directly, with no jump from 0 as in the
  // constructor.
  if (type_ > 1) return;
  valueLabel_->setText(valueText(type_, holding));
}

void MFDFundCell::clickProfitButton() {
  // Does nothing when no callback has been assigned; the same holds for the other click methods
  // here.
  if (clickProfit) clickProfit();
}

void MFDFundCell::clickAssetButton() {
  if (clickAsset) clickAsset();
}

// --- Yields --------------------------------------------------------------------------------------------

MFDFundFooterView::MFDFundFooterView(const kit::Rect& frame, const AccountItemAsset& holding) : kit::View(frame) {
  const double w = frame.size.width, h = frame.size.height;
  setBackgroundColor(kit::Color::white());
  // The left half and the right half are separate buttons, each tied to its own callback.
  rowButton(*this, {0, 0, w / 2, h})->addAction(kit::ControlEvent::TouchUpInside, [this](kit::Control&) {
    clickRateSeven();
  });
  rowButton(*this, {w / 2, 0, w / 2, h})->addAction(kit::ControlEvent::TouchUpInside, [this](kit::Control&) {
    clickRateTen();
  });
  sevenTitle_ = makeLabel(*this, {}, 14, kMidText);
  // Only item id "3" gets the composite annualised title; every other holding gets the 7-day
  // title.
  sevenTitle_->setText(holding.itemId == "3" ? "综合年化收益率（％）" : "7日年化收益率（％）");
  sevenTitle_->sizeToFit();
  tenTitle_ = makeLabel(*this, {}, 14, kMidText);
  tenTitle_->setText("万份收益（元）");
  tenTitle_->sizeToFit();
  sevenValue_ = makeLabel(*this, {}, 22, kMidText);
  // Shows three decimals for the seven-day rate, or "--" when the rate is zero or negative.
  sevenValue_->setText(holding.rateSevenDays > 0 ? kit::stringWithFormat("%.3f", holding.rateSevenDays) : "--");
  sevenValue_->sizeToFit();
  tenValue_ = makeLabel(*this, {}, 22, kMidText);
  // The per-ten-thousand figure uses four decimals and the same "--" rule.
  tenValue_->setText(holding.rateTenThousands > 0 ? kit::stringWithFormat("%.4f", holding.rateTenThousands) : "--");
  tenValue_->sizeToFit();
  // The labels are sized to fit first so their heights can drive the layout. Both columns use the
  // seven-day labels' heights.
  const double titleH = sevenTitle_->frame().size.height, valueH = sevenValue_->frame().size.height;
  // Centres the title, a 6-point gap and the value, then shifts the block down 1 point; with h =
  // 70, titleH = 17 and valueH = 26, y = (70 − 49) / 2 + 1 = 11.5.
  const double y = (h - titleH - valueH - 6) / 2 + 1;
  sevenTitle_->setFrame({15, y, sevenTitle_->frame().size.width, titleH});
  tenTitle_->setFrame({w / 2 + 15, y, tenTitle_->frame().size.width, tenTitle_->frame().size.height});
  sevenValue_->setFrame({15, y + titleH + 6, sevenValue_->frame().size.width, valueH});
  tenValue_->setFrame({w / 2 + 15, y + titleH + 6, tenValue_->frame().size.width, tenValue_->frame().size.height});
  // A vertical hairline at mid-width separates the two halves.
  makeLine(*this, {w / 2, 0, 0.5, h}, kit::Color::white(228 / 255.0));
}

void MFDFundFooterView::clickRateSeven() {
  if (clickSevenRate) clickSevenRate();
}

void MFDFundFooterView::clickRateTen() {
  if (clickTenRate) clickTenRate();
}

// --- Sell and buy bar ----------------------------------------------------------------------------------

MFDButtonFooterView::MFDButtonFooterView(const kit::Rect& frame) : kit::View(frame) {
  const double w = frame.size.width, h = frame.size.height;
  // The background is white at 90% opacity.
  setBackgroundColor(kit::Color::white(1.0, 0.9));
  // Each button takes half the width at x, with a blue title that drops to 35% opacity when the
  // button is disabled.
  auto make = [&](double x, const std::string& title) {
    auto button = std::make_shared<kit::Button>(kit::Rect{x, 0, w / 2, h});
    button->setTitle(title);
    button->setTitleColor(kit::Color::rgba(0, 138 / 255.0, 1.0));
    button->setTitleColor(kit::Color::rgba(0, 138 / 255.0, 1.0, 0.35), kit::controlstate::Disabled);
    button->titleLabel()->setFont(kit::Font::system(22));
    addSubview(button);
    return button;
  };
  sellButton_ = make(0, "收钱");
  buyButton_ = make(w / 2, "继续投钱");
  sellButton_->addAction(kit::ControlEvent::TouchUpInside, [this](kit::Control&) { clickSellButton(); });
  buyButton_->addAction(kit::ControlEvent::TouchUpInside, [this](kit::Control&) { clickBuyButton(); });
  const kit::Color line = kit::Color::white(199 / 255.0);
  // A hairline runs along the top edge, and a vertical one splits the two buttons.
  makeLine(*this, {0, 0, w, 0.5}, line);
  makeLine(*this, {w / 2, 0, 0.5, h}, line);
}

void MFDButtonFooterView::clickSellButton() {
  if (clickSell) clickSell();
}

void MFDButtonFooterView::clickBuyButton() {
  if (clickBuy) clickBuy();
}

}  // namespace kestrova
