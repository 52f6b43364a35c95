#pragma once
// The one progress overlay of the passport screens and plugins. At most one is up at a time,
// whoever showed it: every show first hides the overlay before it.
#include <memory>
#include <string>

#include "kit/graphics/Image.h"
#include "kit/ui/ProgressOverlay.h"
#include "kit/ui/View.h"

namespace kestrova {

class KORUHudHelper {
 public:
  // The shared instance, made on first use and kept for the whole run.
  static KORUHudHelper& getInstance();

  // An overlay over `view` with the caption (none when empty), the image when there is one, and
  // the activity indicator when `acitivity` is set, above the caption. A positive `autoHideTime`
  // hides it after that many seconds, unless another caption is showing by then.
  void showHudOnView(const std::shared_ptr<kit::View>& view, const std::string& caption, kit::ImagePtr image,
                     bool acitivity, double autoHideTime);
  // Takes the overlay down at once; nothing when none is up.
  void hideHud();
  // Hides, after `time` seconds of the clock, the overlay whose caption is showing now.
  void hideHudAfter(double time);
  // Hides the overlay only when a caption is showing and it is `caption`.
  void hideHudTime(const std::string& caption);

  // The overlay up now (null when none) and its caption (empty when none).
  const std::shared_ptr<kit::ProgressOverlay>& hud() const { return hud_; }
  const std::string& showingCaption() const { return showingCaption_; }

 private:
  KORUHudHelper() = default;
  void setHudCaption(const std::string& caption, const kit::ImagePtr& image, bool acitivity,
                     const kit::View& container);
  void showHudAutoHideAfter(double time);

  std::shared_ptr<kit::ProgressOverlay> hud_;
  std::string showingCaption_;
};

}  // namespace kestrova
