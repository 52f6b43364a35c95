#pragma once
// A progress overlay (a box with a spinner, a bar or only text, and labels) laid over a view or the
// window while something is under way. It shows at once; hiding may fade and may wait on the clock.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kit/dispatch/Dispatch.h"
#include "kit/ui/ActivityIndicator.h"
#include "kit/ui/Label.h"
#include "kit/ui/ProgressView.h"
#include "kit/ui/View.h"

namespace kit {

enum class ProgressOverlayMode { Indeterminate, Determinate, CustomView, Text };

class ProgressOverlay : public View {
 public:
  // Makes an overlay covering `container`, adds it on top and shows it.
  static std::shared_ptr<ProgressOverlay> showOn(View& container, bool animated = true);
  // The overlays currently in `container`, back to front.
  static std::vector<std::shared_ptr<ProgressOverlay>> overlaysOn(const View& container);
  // Hides the topmost overlay of `container`; false when there is none.
  static bool hideOn(View& container, bool animated = true);
  // Hides every overlay of `container` and returns how many there were.
  static size_t hideAllOn(View& container, bool animated = true);

  // An overlay the size of `container`'s bounds, not yet added.
  explicit ProgressOverlay(const View& container);

  void show(bool animated = true);
  void hide(bool animated = true);
  // Hides once `delay` seconds of the clock have passed.
  void hide(bool animated, double delay);
  bool isShowing() const { return showing_; }

  ProgressOverlayMode mode() const { return mode_; }
  void setMode(ProgressOverlayMode mode);
  const std::string& labelText() const { return label_->text(); }
  void setLabelText(const std::string& text);
  const std::string& detailsLabelText() const { return detailsLabel_->text(); }
  void setDetailsLabelText(const std::string& text);
  double progress() const { return progress_; }
  void setProgress(double progress);
  const std::shared_ptr<View>& customView() const { return customView_; }
  void setCustomView(std::shared_ptr<View> view);
  // Offsets of the box from the centre.
  double xOffset() const { return xOffset_; }
  void setXOffset(double offset);
  double yOffset() const { return yOffset_; }
  void setYOffset(double offset);
  bool dimsBackground() const { return dimBackground_; }
  void setDimsBackground(bool dims);
  bool removesFromSuperviewOnHide() const { return removeOnHide_; }
  void setRemovesFromSuperviewOnHide(bool removes) { removeOnHide_ = removes; }
  // Called once the overlay has hidden.
  void setCompletion(std::function<void()> completion) { completion_ = std::move(completion); }

  const std::shared_ptr<View>& box() const { return box_; }
  const std::shared_ptr<Label>& label() const { return label_; }
  const std::shared_ptr<Label>& detailsLabel() const { return detailsLabel_; }

  static constexpr double kFadeDuration = 0.3;
  static constexpr double kMargin = 20;

  void layoutSubviews() override;

 private:
  void finishHiding();

  ProgressOverlayMode mode_ = ProgressOverlayMode::Indeterminate;
  double progress_ = 0;
  double xOffset_ = 0, yOffset_ = 0;
  bool dimBackground_ = false;
  bool removeOnHide_ = false;
  bool showing_ = false;
  std::function<void()> completion_;
  std::shared_ptr<View> box_;
  std::shared_ptr<ActivityIndicator> spinner_;
  std::shared_ptr<ProgressView> bar_;
  std::shared_ptr<View> customView_;
  std::shared_ptr<Label> label_;
  std::shared_ptr<Label> detailsLabel_;
  DelayedCall hideCall_;
  std::uint64_t generation_ = 0;
};

}  // namespace kit
