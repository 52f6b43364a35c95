/*
 * Builds a network-error screen: a centred image, a grey "网络错误" label 11 points under it and a
 * red-titled retry button. Taps on the button go to the delegate. A single top value sets both the
 * image's distance from the top and the button's distance from the bottom.
 */
#include "ui/RetryView.h"

#include "kit/ui/Window.h"
#include "ui/FormCellSupport.h"
#include "ui/ImageUtilities.h"

namespace kestrova {

RetryView::RetryView(const kit::Rect& frame, double padding) : kit::View(frame), customPadding_(padding) {
  setBackgroundColor(kit::Color::clear());
  initSubviews();
}

RetryView::~RetryView() { retryButton_->removeAction(retryButtonAction_); }

void RetryView::initSubviews() {
  const double w = bounds().size.width, h = bounds().size.height;
  const double screenWidth = kit::mainScreenSize().width;
  // Only a 414-point-wide screen gets the big image and a 230-point block; every other width uses
  // 200.
  const bool large = screenWidth == 414;
  const double block = large ? 230 : 200;
  // A positive padding fixes the top margin; otherwise the 200 or 230 block is centred. For
  // example, a 600-tall view on a 375 screen gives top 200.
  const double top = customPadding_ > 0 ? customPadding_ : (h - block) * 0.5;

  imageView_ =
      std::make_shared<kit::ImageView>(kit::imageNamed(large ? "retry_image_icon_big" : "retry_image_icon"));
  const kit::Size image = imageView_->frame().size;
  // Centred against the screen width rather than the view's width; the two match only for a
  // full-width view at x 0.
  imageView_->setFrame(kit::Rect((screenWidth - image.width) * 0.5, top, image.width, image.height));
  addSubview(imageView_);

  label_ = std::make_shared<kit::Label>(kit::Rect(0, imageView_->frame().maxY() + 11, w, 16));
  label_->setFont(kit::Font::system(16));
  label_->setTextAlignment(kit::TextAlignment::Center);
  label_->setTextColor(rgb255(198, 198, 198));
  label_->setText("网络错误");
  addSubview(label_);

  // The button's bottom sits top points above the view's bottom, mirroring the image's top margin.
  // With h 600 and top 200, its y is 356.
  retryButton_ = std::make_shared<kit::Button>(kit::Rect((w - 128) * 0.5, h - 44 - top, 128, 44));
  retryButton_->titleLabel()->setFont(kit::Font::system(14));
  retryButton_->setTitle("请点击重试");
  retryButton_->setTitleColor(rgb255(240, 34, 22));
  // Both state images are stretched from their centre, so they fill the 128 × 44 button.
  retryButton_->setBackgroundImage(stretchableImageByCenter(*kit::imageNamed("address_delete_btn_nor")));
  retryButton_->setBackgroundImage(stretchableImageByCenter(*kit::imageNamed("address_delete_btn_sel")),
                                   kit::controlstate::Highlighted);
  // Removed in the destructor, so the button never calls into a view that is gone.
  retryButtonAction_ = retryButton_->addAction(kit::ControlEvent::TouchUpInside,
                                               [this](kit::Control&) { pressRetryButton(); });
  addSubview(retryButton_);
}

void RetryView::pressRetryButton() {
  // Does nothing when no delegate is set.
  if (auto d = delegate()) d->didClickToResty(*this);
}

}  // namespace kestrova
