/*
 * Builds one holding's section header for the all-holdings lists. The constructor lays out a
 * bottom rule, picture, title, figure line and arrow, then disables touches on every part so the
 * control alone takes the tap. The arrow's highlighted state is the section's open state.
 */
#include "trading/MyFinanceItemHeaderView.h"

#include "kit/ui/Window.h"
#include "trading/TradingSupport.h"

namespace kestrova {

using namespace trading;

MyFinanceItemHeaderView::MyFinanceItemHeaderView(const kit::Rect& frame) : kit::Control(frame) {
  // The rule spans the screen width, while the arrow uses the frame width; for a height of 62, the
  // arrow sits at y = (62 - 11) / 2 = 25.5.
  const double h = frame.size.height, width = frame.size.width, w = kit::mainScreenSize().width;
  lineView_ = makeLine(*this, {0, h - 0.5, w, 0.5}, kLineGrey);
  headerImageView_ = std::make_shared<kit::ImageView>(kit::Rect{10, 15, 32, 32});
  addSubview(headerImageView_);
  titleLabel_ = makeLabel(*this, {52, 15, 240, 15}, 15, kDarkText);
  descLabel_ = makeLabel(*this, {52, 38, 240, 18}, 14, kLightText);
  arrowView_ = std::make_shared<kit::ImageView>(kit::Rect{width - 17 - 12, (h - 11) / 2, 17, 11});
  arrowView_->setImage(sectionArrow(false));
  arrowView_->setHighlightedImage(sectionArrow(true));
  addSubview(arrowView_);
  // Taps go to the header itself, not to its parts.
  for (const auto& part : subviews()) part->setUserInteractionEnabled(false);
}

// The highlighted image is the open arrow, so arrowOpen reports the state last set here or by
// closeArrow.
void MyFinanceItemHeaderView::openArrow() { arrowView_->setHighlighted(true); }

void MyFinanceItemHeaderView::closeArrow() { arrowView_->setHighlighted(false); }

bool MyFinanceItemHeaderView::arrowOpen() const { return arrowView_->isHighlighted(); }

}  // namespace kestrova
