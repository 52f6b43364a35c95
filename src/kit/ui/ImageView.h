#pragma once
// Shows an image (or its highlighted variant), placed by the content mode.

#include <functional>
#include <string>

#include "kit/graphics/Image.h"
#include "kit/ui/ImageLoader.h"
#include "kit/ui/View.h"

namespace kit {

// Images from the app package by name. The resource layer installs the resolver; until then, or
// for a name it does not know, an empty image that keeps the name is returned.
using ImageResolver = std::function<ImagePtr(const std::string& name)>;
void setImageResolver(ImageResolver resolver);  // empty restores the default
ImagePtr imageNamed(const std::string& name);

class ImageView : public View {
 public:
  // Sized to the image.
  explicit ImageView(ImagePtr image);
  explicit ImageView(const Rect& frame = Rect());

  const ImagePtr& image() const { return image_; }
  // Also ends any load from an address.
  void setImage(ImagePtr image);

  // Shows `placeholder` at once, then the image at `url` once the shared image loader has it (at
  // once when it is in memory). A failed load leaves the placeholder. A later call or setImage()
  // supersedes a load still on the way, whose image then never shows; so does destroying the view.
  void setImageURL(const std::string& url, ImagePtr placeholder = nullptr);
  // The address last asked for (kept after a failure), empty after setImage().
  const std::string& imageURL() const { return imageURL_; }
  bool isLoadingImage() const { return loadTicket_.isPending(); }
  // Stops waiting for the address's image; what shows stays.
  void cancelImageLoad() { loadTicket_.cancel(); }
  const ImagePtr& highlightedImage() const { return highlightedImage_; }
  void setHighlightedImage(ImagePtr image);
  bool isHighlighted() const { return highlighted_; }
  void setHighlighted(bool highlighted);
  // What shows now.
  const ImagePtr& currentImage() const;

  Size sizeThatFits(Size size) const override;

 private:
  void showImage(ImagePtr image);

  ImagePtr image_;
  std::string imageURL_;
  ImageLoadTicket loadTicket_;
  ImagePtr highlightedImage_;
  bool highlighted_ = false;
};

}  // namespace kit
