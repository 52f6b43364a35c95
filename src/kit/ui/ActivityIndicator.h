/*
 * Declares the spinner's state: a style, an optional color that setColor only stores, and the
 * animating and hide-when-stopped flags. The .cpp derives visibility from the flags.
 */
#pragma once
// A spinner: animating or stopped, hidden when stopped unless told otherwise.

#include <optional>

#include "kit/ui/View.h"

namespace kit {

enum class ActivityIndicatorStyle { WhiteLarge, White, Gray };

class ActivityIndicator : public View {
 public:
  explicit ActivityIndicator(ActivityIndicatorStyle style = ActivityIndicatorStyle::White);

  ActivityIndicatorStyle style() const { return style_; }
  void setStyle(ActivityIndicatorStyle style);
  const std::optional<Color>& color() const { return color_; }
  void setColor(std::optional<Color> color) { color_ = color; }
  void startAnimating();
  void stopAnimating();
  bool isAnimating() const { return animating_; }
  bool hidesWhenStopped() const { return hidesWhenStopped_; }
  void setHidesWhenStopped(bool hides);

  Size sizeThatFits(Size) const override;

 private:
  ActivityIndicatorStyle style_;
  std::optional<Color> color_;
  bool animating_ = false;
  // Defaults to true, which matches the constructor hiding the view, so a new spinner stays
  // invisible until startAnimating.
  bool hidesWhenStopped_ = true;
};

}  // namespace kit
