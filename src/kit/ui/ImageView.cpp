/*
 * Resolves images by name through one process-wide resolver guarded by a mutex, and gives back an
 * empty image that keeps the name when there is no resolver or it returns null. ImageView shows
 * either image_ or, while highlighted, highlightedImage_. An address load goes through the shared
 * ImageLoader, and the ticket kept in loadTicket_ is what ties the pending completion to the view.
 * setImage cancels that ticket and clears the address before showing the new image.
 */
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
    // The resolver is copied under the lock and called after the lock is released, so a resolver
    // that itself calls setImageResolver cannot deadlock on the mutex.
    resolver = installedResolver();
  }
  if (resolver) {
    // A null result from the resolver falls through to the placeholder.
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
  loadTicket_.cancel();
  imageURL_.clear();
  showImage(std::move(image));
}

void ImageView::showImage(ImagePtr image) {
  image_ = std::move(image);
  setNeedsDisplay();
}

void ImageView::setImageURL(const std::string& url, ImagePtr placeholder) {
  showImage(std::move(placeholder));
  imageURL_ = url;
  // The ticket is a member, so the view outlives every call of this completion. Joining the new
  // load before dropping the old one keeps a shared request alive when the address is the same.
  auto ticket = ImageLoader::shared()->load(url, [this](ImagePtr image) {
    if (image) showImage(std::move(image));
  });
  loadTicket_ = std::move(ticket);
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
  // Highlighted with no highlighted image set falls back to the plain image.
  return (highlighted_ && highlightedImage_) ? highlightedImage_ : image_;
}

Size ImageView::sizeThatFits(Size) const {
  const auto& image = currentImage();
  return image ? image->size() : Size{};
}

}  // namespace kit
