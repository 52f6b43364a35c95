#pragma once
// The one progress overlay of the passport screens and plugins. At most one is up at a time,
// whoever showed it: every show first hides the overlay before it, running the action the earlier
// one was shown with. The shared instance lives for the whole run once made.
#include <functional>
#include <memory>
#include <string>

#include "kit/graphics/Image.h"
#include "kit/ui/ActivityIndicator.h"
#include "kit/ui/Label.h"
#include "kit/ui/ProgressOverlay.h"
#include "kit/ui/ProgressView.h"
#include "kit/ui/View.h"

namespace kestrova {

// Where the activity indicator or image, and the progress bar, stand against the caption.
enum class KORUHudAccessoryPosition { AboveCaption, BelowCaption };

class KORUHudHelper {
 public:
  // The shared instance, made on first use and kept for the whole run.
  static KORUHudHelper& getInstance();

  // The screens use the shared instance; another one is only made to be torn down (tests).
  KORUHudHelper() = default;
  // Clears the pending action first, then hides the overlay: no action runs.
  ~KORUHudHelper();
  KORUHudHelper(const KORUHudHelper&) = delete;
  KORUHudHelper& operator=(const KORUHudHelper&) = delete;

  // An overlay with the caption (none when empty), the image when there is one, and the activity
  // indicator when `acitivity` is set. A positive `autoHideTime` hides it after that many seconds,
  // unless another caption is showing by then.
  //
  // On the app's window, accessory above the caption.
  void showHudOnWindow(const std::string& caption, kit::ImagePtr image, bool acitivity, double autoHideTime);
  // Over `view`, accessory above the caption.
  void showHudOnView(const std::shared_ptr<kit::View>& view, const std::string& caption, kit::ImagePtr image,
                     bool acitivity, double autoHideTime);
  // The same; `selector` runs on `target` when this overlay is hidden or replaced.
  template <class Target>
  void showHudOnView(const std::shared_ptr<kit::View>& view, const std::string& caption, kit::ImagePtr image,
                     bool acitivity, double autoHideTime, std::shared_ptr<Target> target,
                     void (Target::*selector)()) {
    std::function<void()> action;
    if (target && selector) action = [t = target.get(), selector] { (t->*selector)(); };
    showHudOnViewWithAction(view, caption, std::move(image), acitivity, autoHideTime, std::move(target),
                            std::move(action));
  }
  // Over `view`, accessory above the caption, with a progress bar at 0.01.
  void showProgressHudOnView(const std::shared_ptr<kit::View>& view, const std::string& caption,
                             kit::ImagePtr image, bool acitivity, double autoHideTime);
  // Over `view`, accessory below the caption, with a progress bar at 0.01. The tag is not used.
  void showDownloadProgressHudOnView(const std::shared_ptr<kit::View>& view, const std::string& caption,
                                     kit::ImagePtr image, bool acitivity, double autoHideTime);
  void showDownloadProgressHudOnView(const std::shared_ptr<kit::View>& view, const std::string& caption,
                                     kit::ImagePtr image, bool acitivity, double autoHideTime, int tag);
  // With an overlay up: the indicator off, the caption replaced, the progress at least 0.01.
  void updateProress(float progress, const std::string& caption);
  // Whether touches reach the view under the overlay.
  void enableSuperViewInteraction(bool enable);

  // Takes the overlay down at once, then runs its action; nothing shows when none is up.
  void hideHud();
  // Hides, after `time` seconds of the clock, the overlay whose caption is showing now.
  void hideHudAfter(double time);
  // Hides the overlay only when a caption is showing and it is `caption`.
  void hideHudTime(const std::string& caption);
  // Hides the overlay up (and runs its action), then builds a new one, not yet on a view.
  void setHudCaption(const std::string& caption, kit::ImagePtr image, bool acitivity);
  // Shows the overlay built; when `time` is greater than 0, hides it after that time.
  void showHudAutoHideAfter(double time);

  // The overlay up now (null when none) and its caption (empty when none).
  const std::shared_ptr<kit::ProgressOverlay>& hud() const { return hud_; }
  const std::string& showingCaption() const { return showingCaption_; }
  KORUHudAccessoryPosition accessoryPosition() const { return position_; }
  // The progress bar (null when the overlay has none) and the caption shown on the overlay.
  const std::shared_ptr<kit::ProgressView>& progressBar() const { return progressBar_; }
  const std::string& caption() const { return caption_; }
  bool hasAction() const { return static_cast<bool>(actionCallBack_); }

 private:
  void showHudOnViewWithAction(const std::shared_ptr<kit::View>& view, const std::string& caption,
                               kit::ImagePtr image, bool acitivity, double autoHideTime,
                               std::shared_ptr<void> target, std::function<void()> action);
  void showOn(const std::shared_ptr<kit::View>& view, KORUHudAccessoryPosition position, bool progress);
  // Lays the caption, the accessory and the progress bar into the overlay.
  void arrange();

  std::shared_ptr<kit::ProgressOverlay> hud_;
  std::string showingCaption_;
  std::shared_ptr<void> target_;
  std::function<void()> actionCallBack_;
  std::string caption_;
  kit::ImagePtr image_;
  bool activity_ = false;
  KORUHudAccessoryPosition position_ = KORUHudAccessoryPosition::AboveCaption;
  std::shared_ptr<kit::ProgressView> progressBar_;
  // Timed hides of a helper that is gone do nothing.
  std::shared_ptr<void> alive_ = std::make_shared<int>(0);
};

}  // namespace kestrova
