/*
 * Builds the base form row lazily. The first updateView creates a 44-point white content view with
 * top and bottom hairlines and a bold title label. Later updates only refresh the title text and
 * separators. Subclasses extend initContentView and updateView, calling these first.
 */
#include "ui/TransationCell.h"

#include "ui/FormCellSupport.h"

namespace kestrova {

TransationCell::TransationCell(kit::TableViewCellStyle style, std::string reuseIdentifier)
    : kit::TableViewCell(style, std::move(reuseIdentifier)) {}

void TransationCell::initContentView() {
  screenWidth_ = formScreenWidth();
  cellContentView_ = std::make_shared<kit::View>(kit::Rect(0, 0, screenWidth_, 44));
  cellContentView_->setAutoresizingMask(kit::autoresizing::FlexibleHeight);
  cellContentView_->setBackgroundColor(kit::Color::white());
  contentView()->addSubview(cellContentView_);

  topLineView_ = makeSepratorLine(kit::Rect(0, 0, screenWidth_, 0.5), 230 / 255.0);
  bottomLineView_ = makeSepratorLine(kit::Rect(0, 43.5, screenWidth_, 0.5), 230 / 255.0);
  cellContentView_->addSubview(topLineView_);
  cellContentView_->addSubview(bottomLineView_);

  const kit::Font font = kit::Font::boldSystem(15);
  const double h = oneLineLabelHeight(font);
  titleLabel_ = std::make_shared<kit::Label>(kit::Rect(15, (44 - h) / 2, 106, h));
  titleLabel_->setFont(font);
  titleLabel_->setTextColor(rgb255(49, 49, 49));
  titleLabel_->setText(" ");
  cellContentView_->addSubview(titleLabel_);
}

void TransationCell::updateView() {
  // cellContentView_ doubles as the flag that the views have been built.
  if (!cellContentView_) initContentView();
  titleLabel_->setText(titleText_);
  drawSeprator();
}

void TransationCell::drawSeprator() {
  // Before the first updateView there are no lines to change.
  if (!topLineView_) return;
  applySepratorState(sepratorState_, *topLineView_, *bottomLineView_);
}

}  // namespace kestrova
