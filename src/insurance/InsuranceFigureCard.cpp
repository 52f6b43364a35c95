/*
 * Builds the figure card. An optional background picture is stretched by its centre over the
 * card's bounds. A grey caption and a larger orange figure sit centred above it, and the figure
 * waits for setDetail.
 */
#include "insurance/InsuranceFigureCard.h"

#include "kit/graphics/PackagedImage.h"
#include "ui/FormCellSupport.h"
#include "ui/ImageUtilities.h"

namespace kestrova {

InsuranceFigureCard::InsuranceFigureCard(const kit::Rect& frame, const std::string& title,
                                         const std::string& imageName)
    : kit::View(frame) {
  setBackgroundColor(kit::Color::white());
  // A plain white card when the package has no picture for it.
  if (auto image = kit::isPackagedImage(imageName) ? kit::imageNamed(imageName) : nullptr;
      image && !image->isPlaceholder() && image->size().width > 0) {
    // The picture fills the card's bounds and is added before the labels, so both labels sit on
    // top of it.
    background_ = std::make_shared<kit::ImageView>(bounds());
    background_->setImage(stretchableImageByCenter(*image));
    addSubview(background_);
  }
  const double w = frame.width();
  // The caption sits at y 12 with height 16 and the figure at y 32 with height 28. Both span the
  // full card width.
  titleLabel_ = std::make_shared<kit::Label>(kit::Rect(0, 12, w, 16));
  titleLabel_->setFont(kit::Font::system(12));
  titleLabel_->setTextColor(rgb255(165, 165, 165));
  titleLabel_->setTextAlignment(kit::TextAlignment::Center);
  titleLabel_->setText(title);
  addSubview(titleLabel_);
  detailLabel_ = std::make_shared<kit::Label>(kit::Rect(0, 32, w, 28));
  detailLabel_->setFont(kit::Font::system(22));
  detailLabel_->setTextColor(rgb255(255, 114, 0));
  detailLabel_->setTextAlignment(kit::TextAlignment::Center);
  // The figure reads "--" until setDetail gives it a value.
  detailLabel_->setText("--");
  addSubview(detailLabel_);
}

}  // namespace kestrova
