/*
 * Builds a product-detail footer: a translucent white bar with a red invest button inset 10 points
 * on every side and a hairline across the top. A tap on the button is forwarded to the clickBuy
 * callback.
 */
#include "ui/KTDFooterView.h"

#include <string>

namespace kestrova {

namespace {
// The named image is copied before the 3-point cap insets are set, so only the copy changes. The
// image must exist, since the lookup result is dereferenced.
kit::ImagePtr capped(const std::string& name) {
  auto image = std::make_shared<kit::Image>(*kit::imageNamed(name));
  image->setCapInsets(kit::EdgeInsets{3, 3, 3, 3});
  return image;
}
}  // namespace

KTDFooterView::KTDFooterView(const kit::Rect& frame) : kit::View(frame) {
  const double w = frame.width(), h = frame.height();
  setBackgroundColor(kit::Color::white(1, 0.9));
  buyButton_ = std::make_shared<kit::Button>(kit::Rect(10, 10, w - 20, h - 20));
  buyButton_->setBackgroundImage(capped("btn_default_red.png"));
  buyButton_->setBackgroundImage(capped("btn_focus_red.png"), kit::controlstate::Highlighted);
  buyButton_->setTitle("投钱");
  // Removed in the destructor, so the button never calls into a view that is gone.
  buyButtonAction_ =
      buyButton_->addAction(kit::ControlEvent::TouchUpInside, [this](kit::Control&) { clickBuyButton(); });
  addSubview(buyButton_);
  // A half-point grey separator along the footer's top edge, above the button's 10-point inset.
  auto line = std::make_shared<kit::View>(kit::Rect(0, 0, w, 0.5));
  line->setBackgroundColor(kit::Color::white(199 / 255.0));
  addSubview(line);
}

KTDFooterView::~KTDFooterView() { buyButton_->removeAction(buyButtonAction_); }

void KTDFooterView::clickBuyButton() {
  // Does nothing until setClickBuy has supplied a callback.
  if (clickBuy_) clickBuy_();
}

}  // namespace kestrova
