/*
 * Builds a fixed 44-point form row: a white content view with hidden top and bottom separators, a
 * bold grey title at x 15, a value label to its right, and a right arrow 20 points from the edge.
 * Callers set the mode, title text and separator bits, then call updateView. updateView copies the
 * title, reapplies the stored styled value and applies the separator bits. In question mode the
 * value starts as the localized prompt.
 */
#include "ui/DisplayTableViewCell.h"

#include "kit/foundation/Localized.h"
#include "ui/FormCellSupport.h"

namespace kestrova {

DisplayTableViewCell::DisplayTableViewCell(kit::TableViewCellStyle style, std::string reuseIdentifier)
    : kit::TableViewCell(style, std::move(reuseIdentifier)) {
  setSelectionStyle(kit::TableViewCellSelectionStyle::None);
  const double w = formScreenWidth();
  cellContentView_ = std::make_shared<kit::View>(kit::Rect(0, 0, w, 44));
  cellContentView_->setBackgroundColor(kit::Color::white());
  contentView()->addSubview(cellContentView_);
  topLineView_ = makeSepratorLine(kit::Rect(0, 0, w, 0.5), 200 / 255.0);
  bottomLineView_ = makeSepratorLine(kit::Rect(0, 43.5, w, 0.5), 200 / 255.0);
  cellContentView_->addSubview(topLineView_);
  cellContentView_->addSubview(bottomLineView_);

  const kit::Font titleFont = kit::Font::boldSystem(15);
  const double th = oneLineLabelHeight(titleFont);
  // The title and value labels are centred in the 44-point row by their one-line height. The value
  // sits 2 points lower and starts 5 points past the title's right edge at 105.
  titleLabel_ = std::make_shared<kit::Label>(kit::Rect(15, (44 - th) / 2, 90, th));
  titleLabel_->setFont(titleFont);
  titleLabel_->setTextColor(rgb255(102, 102, 102));
  cellContentView_->addSubview(titleLabel_);

  const kit::Font valueFont = kit::Font::system(15);
  const double vh = oneLineLabelHeight(valueFont);
  valueLabel_ = std::make_shared<kit::Label>(
      kit::Rect(titleLabel_->frame().maxX() + 5, (44 - vh) / 2 + 2, w - 130, vh));
  valueLabel_->setFont(valueFont);
  valueLabel_->setTextColor(rgb255(49, 49, 49));
  cellContentView_->addSubview(valueLabel_);

  arrowImageView_ = std::make_shared<kit::ImageView>(kit::imageNamed("more_right_image.png"));
  const kit::Size arrow = arrowImageView_->frame().size;
  arrowImageView_->setFrame(
      kit::Rect(w - 20 - arrow.width, (44 - arrow.height) / 2, arrow.width, arrow.height));
  cellContentView_->addSubview(arrowImageView_);
}

void DisplayTableViewCell::setMode(int mode) {
  mode_ = mode;
  // Only question mode sets the prompt; other modes keep value_ as it was.
  if (mode == kModeQuestion) {
    value_ = StyledText{kit::localizedString("open_account_cell_title_question"), {}};
    value_.applyTo(*valueLabel_);
  }
}

void DisplayTableViewCell::setAttributedString(const StyledText& text) {
  if (mode_ != kModeQuestion) return;
  value_ = text;
  value_.applyTo(*valueLabel_);
}

void DisplayTableViewCell::updateView() {
  titleLabel_->setText(titleText_);
  value_.applyTo(*valueLabel_);
  drawSeprator();
}

void DisplayTableViewCell::drawSeprator() {
  applySepratorState(sepratorState_, *topLineView_, *bottomLineView_);
}

}  // namespace kestrova
