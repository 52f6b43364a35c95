#pragma once
// Shows an image (or its highlighted variant), placed by the content mode.

#include <functional>
#include <string>

#include "kit/graphics/Image.h"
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
  void setImage(ImagePtr image);
  const ImagePtr& highlightedImage() const { return highlightedImage_; }
  void setHighlightedImage(ImagePtr image);
  bool isHighlighted() const { return highlighted_; }
  void setHighlighted(bool highlighted);
  // What shows now.
  const ImagePtr& currentImage() const;

  Size sizeThatFits(Size size) const override;

 private:
  ImagePtr image_;
  ImagePtr highlightedImage_;
  bool highlighted_ = false;
};

}  // namespace kit
