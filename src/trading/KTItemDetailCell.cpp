/*
 * Builds the list rows declared alongside. The base cell only forwards its style and reuse
 * identifier. KTDetailRowCell creates four labels and a separator line in its content view, and
 * keeps the separator painted with the stored line colour. Its layoutSubviews places everything,
 * using kind() to choose the text margin. The buy and income rows differ only in the title they
 * show and the colour given to the amount, which both pass through showAmount.
 */
#include "trading/KTItemDetailCell.h"

#include "kit/foundation/Localized.h"
#include "kit/ui/Text.h"
#include "kit/ui/Window.h"
#include "trading/TradingSupport.h"

namespace kestrova {

using namespace trading;

KTItemDetailCell::KTItemDetailCell(kit::TableViewCellStyle style, std::string reuseIdentifier)
    : kit::TableViewCell(style, std::move(reuseIdentifier)) {}

KTDetailRowCell::KTDetailRowCell(kit::TableViewCellStyle style, std::string reuseIdentifier,
                                 const std::string& fixedTitle)
    : KTItemDetailCell(style, std::move(reuseIdentifier)) {
  setBackgroundColor(kit::Color::white());
  auto& content = *contentView();
  titleLabel_ = makeLabel(content, {}, 15, kDarkText);
  titleLabel_->setText(fixedTitle);
  dateLabel_ = makeLabel(content, {}, 13, kLightText);
  amountLabel_ = makeLabel(content, {}, 15, kDarkText);
  statusLabel_ = makeLabel(content, {}, 13, kLightText);
  // The separator takes the colour held when the cell is built; later colours reach it only
  // through setLineColor.
  lineView_ = makeLine(content, {}, lineColor());
}

void KTDetailRowCell::setLineColor(const kit::Color& color) {
  KTItemDetailCell::setLineColor(color);
  lineView_->setBackgroundColor(color);
}

void KTDetailRowCell::setSelected(bool selected, bool animated) {
  KTItemDetailCell::setSelected(selected, animated);
  // Each selection or highlight change ends by repainting the separator with lineColor(), so the
  // separator shows that colour after every such change.
  lineView_->setBackgroundColor(lineColor());
}

void KTDetailRowCell::setHighlighted(bool highlighted, bool animated) {
  KTItemDetailCell::setHighlighted(highlighted, animated);
  lineView_->setBackgroundColor(lineColor());
}

void KTDetailRowCell::showAmount(const std::string& text, const kit::Color& color) {
  // Empty text is set plainly, because it has no last character to exclude from the colour run.
  if (text.empty()) {
    amountLabel_->setText(text);
    return;
  }
  const kit::TextRange last = kit::lastCharacterRange(text);
  // The run spans from 0 up to the start of the last character, leaving that character unstyled.
  // For a six-character amount whose last character is the unit, the first five are coloured.
  amountLabel_->setStyledText(text, {{{0, last.location}, color, std::nullopt}});
}

void KTDetailRowCell::layoutSubviews() {
  KTItemDetailCell::layoutSubviews();
  // The width comes from the main screen rather than the cell. With w 375, an amount 60 wide and
  // margin 15, the title may be up to 375 - 15 - 60 - 15 - 10 = 275 wide, and the amount starts at
  // x 300.
  const double w = kit::mainScreenSize().width;
  const double h = frame().size.height;
  contentView()->setFrame({0, 0, frame().size.width, h});
  // Only kind 1 gets the 52-point margin; every other value uses 15.
  const double m = kind() == 1 ? kWideMargin : kNarrowMargin;
  const kit::Size dateSize = dateLabel_->sizeThatFits({w, h});
  const kit::Size amountSize = amountLabel_->sizeThatFits({w, h});
  const kit::Size statusSize = statusLabel_->sizeThatFits({w, h});
  const kit::Size titleSize = titleLabel_->sizeThatFits({w - 15 - amountSize.width - m - 10, h});
  titleLabel_->setFrame({m, 15, titleSize.width, 15});
  dateLabel_->setFrame({m, h - 28, dateSize.width, 13});
  amountLabel_->setFrame({w - 15 - amountSize.width, 13, amountSize.width, 19});
  statusLabel_->setFrame({w - 15 - statusSize.width, h - 28, statusSize.width, 13});
  // One-holding rows and the last row get a separator starting at x 0. Other rows of an
  // all-holdings list start it at the margin, under the texts.
  lineView_->setFrame({kind() == 0 || isLast ? 0 : m, h - 0.5, w, 0.5});
}

KTBuyDetailCell::KTBuyDetailCell(kit::TableViewCellStyle style, std::string reuseIdentifier)
    : KTDetailRowCell(style, std::move(reuseIdentifier), "") {}

void KTBuyDetailCell::setType(int32_t type) {
  type_ = type;
  // Any type other than 1 or 2 clears the title.
  if (type == 1) {
    setTextTitle(kit::localizedString("my_buy_detail_buy_title"));
  } else if (type == 2) {
    setTextTitle(kit::localizedString("my_buy_detail_sell_title"));
  } else {
    setTextTitle("");
  }
}

// type_ is read when the amount is set, so a later setType does not recolour an amount already
// shown. Sell rows get the green and everything else gets orange.
void KTBuyDetailCell::setTextIncome(const std::string& text) { showAmount(text, type_ == 2 ? kSellGreen : kOrange); }

KTIncomeDetailCell::KTIncomeDetailCell(kit::TableViewCellStyle style, std::string reuseIdentifier)
    : KTDetailRowCell(style, std::move(reuseIdentifier), kit::localizedString("my_income_detail_income_title")) {}

void KTIncomeDetailCell::setTextIncome(const std::string& text) { showAmount(text, kOrange); }

}  // namespace kestrova
