#pragma once
// A short message in a dark rounded box that goes away by itself after a while on the clock.
// A new toast in the same place replaces the one showing.

#include <memory>
#include <string>

#include "kit/dispatch/Dispatch.h"
#include "kit/ui/Label.h"
#include "kit/ui/View.h"

namespace kit {

enum class ToastPosition { Top, Center, Bottom };

class Toast : public View {
 public:
  // Shows `text` in `container` (the key window when null) for `duration` seconds.
  static std::shared_ptr<Toast> show(const std::string& text, double duration = 3.0,
                                     ToastPosition position = ToastPosition::Center,
                                     View* container = nullptr);
  // The toasts showing in `container`.
  static std::vector<std::shared_ptr<Toast>> toastsIn(const View& container);

  Toast(const std::string& text, ToastPosition position);

  const std::string& text() const { return label_->text(); }
  ToastPosition position() const { return position_; }
  const std::shared_ptr<Label>& label() const { return label_; }
  // Starts fading out now.
  void hide();

  static constexpr double kFadeDuration = 0.2;
  static constexpr double kMaxWidth = 240;
  static constexpr double kEdgeDistance = 80;

 private:
  void placeIn(const View& container);

  ToastPosition position_;
  std::shared_ptr<Label> label_;
  DelayedCall hideCall_;
  bool hiding_ = false;
};

}  // namespace kit
