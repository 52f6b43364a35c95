#include "kit/ui/ImageView.h"

#include <mutex>

namespace kit {

namespace {
std::mutex resolverMutex;
ImageResolver& installedResolver() {
  static ImageResolver resolver;
  return resolver;
}
}  // namespace

void setImageResolver(ImageResolver resolver) {
  std::lock_guard<std::mutex> guard(resolverMutex);
  installedResolver() = std::move(resolver);
}

ImagePtr imageNamed(const std::string& name) {
  ImageResolver resolver;
  {
    std::lock_guard<std::mutex> guard(resolverMutex);
    resolver = installedResolver();
  }
  if (resolver) {
    if (auto image = resolver(name)) return image;
  }
  auto placeholder = std::make_shared<Image>();
  placeholder->setName(name);
  return placeholder;
}

ImageView::ImageView(ImagePtr image)
    : View(Rect(Point{}, image ? image->size() : Size{})), image_(std::move(image)) {
  setUserInteractionEnabled(false);
}

ImageView::ImageView(const Rect& frame) : View(frame) { setUserInteractionEnabled(false); }

void ImageView::setImage(ImagePtr image) {
  image_ = std::move(image);
  setNeedsDisplay();
}

void ImageView::setHighlightedImage(ImagePtr image) {
  highlightedImage_ = std::move(image);
  setNeedsDisplay();
}

void ImageView::setHighlighted(bool highlighted) {
  highlighted_ = highlighted;
  setNeedsDisplay();
}

const ImagePtr& ImageView::currentImage() const {
  return (highlighted_ && highlightedImage_) ? highlightedImage_ : image_;
}

Size ImageView::sizeThatFits(Size) const {
  const auto& image = currentImage();
  return image ? image->size() : Size{};
}

}  // namespace kit
