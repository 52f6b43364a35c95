/*
 * Draws a rounded track with a bar inside it whose width follows a progress fraction. Packaged
 * stretchable artwork is used when present; otherwise the grey and orange background colours show.
 */
#include "ui/CrowFundProgressView.h"

#include <algorithm>

#include "kit/graphics/PackagedImage.h"
#include "ui/ImageUtilities.h"

namespace kestrova {

namespace {

// The packaged artwork stretched about its centre; none when the package lacks it, and the fills
// stand in.
kit::ImagePtr stretched(const std::string& name) {
  if (!kit::isPackagedImage(name)) return nullptr;
  auto image = kit::imageNamed(name);
  return image && image->size().width > 0 ? stretchableImageByCenter(*image) : nullptr;
}

}  // namespace

CrowFundProgressView::CrowFundProgressView(const kit::Rect& frame) : kit::ImageView(frame) {
  setImage(stretched("img_loaded_gray"));
  setHighlightedImage(stretched("img_focusloaded_gray"));
  setBackgroundColor(kit::Color::white(230 / 255.0));
  // A radius of half the height gives pill ends. Clipping keeps the bar inside the track.
  setCornerRadius(frame.height() / 2);
  setClipsToBounds(true);
  progressImageView_ = std::make_shared<kit::ImageView>(kit::Rect(0, 0, 0, frame.height()));
  progressImageView_->setImage(stretched("img_loaded_or"));
  progressImageView_->setBackgroundColor(kit::Color::rgba(1.0, 0.447, 0));
  progressImageView_->setCornerRadius(frame.height() / 2);
  progressImageView_->setAutoresizingMask(kit::autoresizing::FlexibleHeight);
  addSubview(progressImageView_);
}

void CrowFundProgressView::setProgress(float progress) {
  progress_ = progress;
  // The raw value is stored, but the width uses it clamped to 0 through 1. So 0.5 on a 200-wide
  // track gives 100, and 1.3 gives 200.
  const double c = std::clamp(static_cast<double>(progress), 0.0, 1.0);
  auto frame = progressImageView_->frame();
  frame.size.width = bounds().width() * c;
  progressImageView_->setFrame(frame);
}

}  // namespace kestrova
