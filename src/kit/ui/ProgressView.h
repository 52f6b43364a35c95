/*
 * Declares the bar's state: a progress value kept within 0...1 by its setter, a style fixed at
 * construction, and optional tints and images that are only stored and returned here.
 */
#pragma once
// A thin bar showing progress from 0 to 1.

#include <optional>

#include "kit/graphics/Image.h"
#include "kit/ui/View.h"

namespace kit {

enum class ProgressViewStyle { Default, Bar };

class ProgressView : public View {
 public:
  explicit ProgressView(const Rect& frame = Rect(), ProgressViewStyle style = ProgressViewStyle::Default);

  double progress() const { return progress_; }
  void setProgress(double progress, bool animated = false);  // clamped to 0...1
  ProgressViewStyle style() const { return style_; }
  // An empty optional means no tint was chosen.
  const std::optional<Color>& progressTintColor() const { return progressTint_; }
  void setProgressTintColor(std::optional<Color> c) { progressTint_ = c; }
  const std::optional<Color>& trackTintColor() const { return trackTint_; }
  void setTrackTintColor(std::optional<Color> c) { trackTint_ = c; }
  const ImagePtr& progressImage() const { return progressImage_; }
  void setProgressImage(ImagePtr image) { progressImage_ = std::move(image); }
  const ImagePtr& trackImage() const { return trackImage_; }
  void setTrackImage(ImagePtr image) { trackImage_ = std::move(image); }

  // Keeps the offered width and answers a fixed height of 2 points, the bar's thickness.
  Size sizeThatFits(Size size) const override { return Size{size.width, 2}; }

 private:
  double progress_ = 0;
  ProgressViewStyle style_;
  std::optional<Color> progressTint_, trackTint_;
  ImagePtr progressImage_, trackImage_;
};

}  // namespace kit
