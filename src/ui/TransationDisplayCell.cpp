/*
 * Extends the base row with an icon, a styled value label and a right-hand image. updateView
 * applies the value and shows the right image only when one is set. When imageUrl is set, it loads
 * the icon with a default placeholder. Otherwise it cancels any icon load, hides the icon and
 * moves the value label left into the icon's space.
 */
#include "ui/TransationDisplayCell.h"

#include "ui/FormCellSupport.h"

namespace kestrova {

TransationDisplayCell::TransationDisplayCell(kit::TableViewCellStyle style, std::string reuseIdentifier)
    : TransationCell(style, std::move(reuseIdentifier)) {}

void TransationDisplayCell::initContentView() {
  TransationCell::initContentView();
  // Right after the 106-point title, which starts at 15, so x = 121.
  iconImageView_ = std::make_shared<kit::ImageView>(kit::Rect(titleLabel_->frame().maxX(), 9.5, 25, 25));
  iconImageView_->setContentMode(kit::ContentMode::ScaleAspectFill);
  iconImageView_->setClipsToBounds(true);
  cellContentView_->addSubview(iconImageView_);

  const kit::Font font = kit::Font::system(15);
  const double h = oneLineLabelHeight(font);
  valueLabel_ = std::make_shared<kit::Label>(
      kit::Rect(iconImageView_->frame().maxX() + 5, (44 - h) / 2, screenWidth_ - 176, h));
  valueLabel_->setFont(font);
  valueLabel_->setTextColor(rgb255(49, 49, 49));
  cellContentView_->addSubview(valueLabel_);

  rightImageView_ = std::make_shared<kit::ImageView>();
  cellContentView_->addSubview(rightImageView_);
}

void TransationDisplayCell::updateView() {
  TransationCell::updateView();
  valueText_.applyTo(*valueLabel_);

  // The image is set and hidden together, so a null image leaves the right view invisible.
  rightImageView_->setImage(image_);
  rightImageView_->setHidden(!image_);
  rightImageView_->setFrame(kit::Rect(screenWidth_ - 23, 15, 8, 14));

  const double h = valueLabel_->frame().size.height;
  if (imageUrl_) {
    iconLoader_.load(iconImageView_, *imageUrl_, kit::imageNamed("img_bank"));
    iconImageView_->setHidden(false);
    valueLabel_->setFrame(kit::Rect(iconImageView_->frame().maxX() + 5, (44 - h) / 2, screenWidth_ - 176, h));
  } else {
    // Cancels a pending icon load from an earlier update so it cannot set the image after this
    // one.
    iconLoader_.cancel();
    iconImageView_->setHidden(true);
    // Without the icon, the label starts at 121 and gains the 30 points the icon and gap took,
    // giving a width of screenWidth − 151.
    valueLabel_->setFrame(kit::Rect(titleLabel_->frame().maxX(), (44 - h) / 2, screenWidth_ - 151, h));
  }
}

}  // namespace kestrova
