#include "ui/TransationStatusView.h"

#include "ui/FormCellSupport.h"

namespace kestrova {

TransationStatusView::TransationStatusView(const kit::Rect& frame) : kit::View(frame) {
  const double w = frame.width();
  // For a width of 320, the image sits at x 140.
  imageView_ = std::make_shared<kit::ImageView>(kit::Rect((w - 40) / 2, 30, 40, 40));
  addSubview(imageView_);

  statusLabel_ = std::make_shared<kit::Label>(kit::Rect(0, 83, w, 21));
  statusLabel_->setFont(kit::Font::system(17));
  statusLabel_->setTextColor(rgb255(49, 49, 49));
  statusLabel_->setTextAlignment(kit::TextAlignment::Center);
  addSubview(statusLabel_);

  // The description keeps 10 points clear on each side.
  statusDescLabel_ = std::make_shared<kit::Label>(kit::Rect(10, 109, w - 20, 18));
  statusDescLabel_->setFont(kit::Font::system(14));
  statusDescLabel_->setTextColor(rgb255(137, 137, 137));
  statusDescLabel_->setTextAlignment(kit::TextAlignment::Center);
  statusDescLabel_->setNumberOfLines(2);
  addSubview(statusDescLabel_);
}

void TransationStatusView::setImage(kit::ImagePtr image) { imageView_->setImage(std::move(image)); }

void TransationStatusView::setStatus(const std::string& status) { statusLabel_->setText(status); }

void TransationStatusView::setStatus(const StyledText& status) { status.applyTo(*statusLabel_); }

void TransationStatusView::setStatusDesc(const std::string& desc) {
  statusDescLabel_->setText(desc);
  fitDescription();
}

void TransationStatusView::setStatusDesc(const StyledText& desc) {
  desc.applyTo(*statusDescLabel_);
  fitDescription();
}

void TransationStatusView::fitDescription() {
  // The centre is read before the resize, so each refit stays anchored at the first centre, y =
  // 109 + 18 / 2 = 118.
  const double centreY = statusDescLabel_->center().y;
  const kit::Size fit = statusDescLabel_->sizeThatFits(kit::Size{bounds().size.width - 20, 0});
  // The fitted width is centred: a 200-point fit in a 320-point view starts at x 60.
  statusDescLabel_->setFrame(
      kit::Rect((bounds().size.width - fit.width) / 2, centreY - fit.height / 2, fit.width, fit.height));
}

}  // namespace kestrova
