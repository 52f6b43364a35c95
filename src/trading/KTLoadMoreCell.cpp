/*
 * Builds the load-more row: a centred label and a gray activity indicator in the content view,
 * plus a separator line added to the cell itself. Callers change the text and start or stop the
 * indicator. layoutSubviews re-centres the label on the screen width and places the indicator 20
 * points to the label's left, vertically centred.
 */
#include "trading/KTLoadMoreCell.h"

#include "kit/ui/Window.h"
#include "trading/TradingSupport.h"

namespace kestrova {

using namespace trading;

KTLoadMoreCell::KTLoadMoreCell(kit::TableViewCellStyle style, std::string reuseIdentifier)
    : KTItemDetailCell(style, std::move(reuseIdentifier)) {
  setBackgroundColor(kit::Color::white());
  moreTextLabel_ = makeLabel(*contentView(), {}, 13, kMidText);
  activityIndicator_ = std::make_shared<kit::ActivityIndicator>(kit::ActivityIndicatorStyle::Gray);
  activityIndicator_->setHidesWhenStopped(true);
  contentView()->addSubview(activityIndicator_);
  lineView_ = makeLine(*this, {}, lineColor());
}

void KTLoadMoreCell::setMoreLoadText(const std::string& text) {
  moreTextLabel_->setText(text);
  // The label's width follows its text, so the centring and the indicator's place must be worked
  // out again.
  setNeedsLayout();
}

void KTLoadMoreCell::setStartActivityIndicator(bool start) {
  // Showing and hiding are set explicitly next to starting and stopping, so visibility follows the
  // flag directly.
  if (start) {
    activityIndicator_->startAnimating();
    activityIndicator_->setHidden(false);
  } else {
    activityIndicator_->stopAnimating();
    activityIndicator_->setHidden(true);
  }
}

void KTLoadMoreCell::setLineColor(const kit::Color& color) {
  KTItemDetailCell::setLineColor(color);
  lineView_->setBackgroundColor(color);
}

void KTLoadMoreCell::layoutSubviews() {
  KTItemDetailCell::layoutSubviews();
  const double w = kit::mainScreenSize().width;
  const double h = frame().size.height;
  const kit::Size size = moreTextLabel_->sizeThatFits({w, h});
  moreTextLabel_->setFrame({(w - size.width) / 2, (h - size.height) / 2, size.width, size.height});
  // The indicator keeps its own current size. A label at x 150 and an indicator 20 wide puts the
  // indicator at x 150 - 20 - 20 = 110.
  const kit::Size spinner = activityIndicator_->frame().size;
  activityIndicator_->setFrame(
      {moreTextLabel_->frame().origin.x - 20 - spinner.width, (h - spinner.height) / 2, spinner.width, spinner.height});
  lineView_->setFrame({0, h - 0.5, w, 0.5});
}

}  // namespace kestrova
