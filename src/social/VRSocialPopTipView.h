#pragma once
// A small pop-up tip: a message in a rounded dark bubble with an arrow pointing at a view. It is
// presented inside a container view (above the target when there is room, else below) and goes away
// when dismissed; it takes no touches.

#include <memory>
#include <string>

#include "kit/ui/Label.h"
#include "kit/ui/View.h"

namespace social {

class VRSocialBubbleArrow;

class VRSocialPopTipView : public kit::View {
 public:
  static constexpr double kArrowHeight = 6;
  static constexpr double kArrowWidth = 12;
  static constexpr double kFadeDuration = 0.2;

  explicit VRSocialPopTipView(const std::string& message);
  std::string className() const override { return "VRSocialPopTipView"; }

  // Adds the tip to `container`, its arrow's tip on the middle of `target`'s top edge (or bottom
  // edge when the tip does not fit above it).
  void presentPointingAt(const kit::View& target, kit::View& container, bool animated);
  // Removes the tip (after a fade when animated).
  void dismiss(bool animated);

  bool pointsDown() const { return pointsDown_; }
  const std::shared_ptr<kit::Label>& label() const { return label_; }

 private:
  std::shared_ptr<kit::View> bubble_;
  std::shared_ptr<kit::Label> label_;
  std::shared_ptr<VRSocialBubbleArrow> arrow_;
  bool pointsDown_ = true;
  bool dismissing_ = false;
};

}  // namespace social
