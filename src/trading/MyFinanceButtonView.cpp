/*
 * A tappable tile with a title and an amount label drawn over a full-size button. The owner
 * supplies the button's normal and highlighted backgrounds through setImage and
 * setHighlightedImage. A tap goes to didClickFinanceButtonView on a delegate held weakly.
 */
#include "trading/MyFinanceButtonView.h"

#include "trading/TradingSupport.h"

namespace kestrova {

MyFinanceButtonView::MyFinanceButtonView(const kit::Rect& frame) : kit::View(frame) {
  const double w = frame.size.width;
  setBackgroundColor(kit::Color::clear());
  // The button is added before the labels, so the labels are drawn over it.
  button_ = std::make_shared<kit::Button>(bounds());
  button_->addAction(kit::ControlEvent::TouchUpInside, [this](kit::Control&) { click(); });
  addSubview(button_);
  titleLabel_ = trading::makeLabel(*this, {15, 15, w - 15, 14}, 14, trading::kMidText);
  // The amount label leaves 15 points on each side, while the title extends to the right edge.
  detailLabel_ = std::make_shared<NumberJumpLabel>(kit::Rect{15, 36, w - 30, 24});
  detailLabel_->setFont(kit::Font::system(24));
  detailLabel_->setTextColor(trading::kOrange);
  detailLabel_->setBackgroundColor(kit::Color::clear());
  detailLabel_->setFormat(NumberJumpLabel::kFormatTwoDecimals);
  addSubview(detailLabel_);
}

void MyFinanceButtonView::setImage(kit::ImagePtr image) { button_->setBackgroundImage(std::move(image)); }

void MyFinanceButtonView::setHighlightedImage(kit::ImagePtr image) {
  button_->setBackgroundImage(std::move(image), kit::controlstate::Highlighted);
}

void MyFinanceButtonView::click() {
  // Nothing happens when the delegate has been released.
  if (auto delegate = delegate_.lock()) delegate->didClickFinanceButtonView(*this);
}

}  // namespace kestrova
