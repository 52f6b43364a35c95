/*
 * Lays out and shows the tip bubble. The constructor builds a clear, touch-ignoring root that
 * holds two children: a dark rounded bubble with a centred white label inside it, and an arrow.
 * presentPointingAt sizes the bubble from the label's text, places the tip above or below the
 * target inside the container, and adds it there, with an optional fade-in. dismiss fades the tip
 * out or removes it at once, and acts only once per presentation.
 */
#include "social/VRSocialPopTipView.h"

#include <algorithm>
#include <cmath>

#include "kit/ui/Text.h"
#include "social/VRSocialShareMenuViewController.h"

namespace social {

namespace {
constexpr double kPadding = 6;
constexpr double kMargin = 4;
const kit::Color kFill = kit::Color::rgba(0, 0, 0, 0.5);
}  // namespace

VRSocialPopTipView::VRSocialPopTipView(const std::string& message) {
  setBackgroundColor(kit::Color::clear());
  setUserInteractionEnabled(false);
  bubble_ = std::make_shared<kit::View>();
  bubble_->setBackgroundColor(kFill);
  bubble_->setCornerRadius(4);
  addSubview(bubble_);
  label_ = std::make_shared<kit::Label>();
  label_->setText(message);
  label_->setFont(kit::Font::system(12));
  label_->setTextColor(kit::Color::white());
  label_->setBackgroundColor(kit::Color::clear());
  label_->setTextAlignment(kit::TextAlignment::Center);
  bubble_->addSubview(label_);
  arrow_ = std::make_shared<VRSocialBubbleArrow>(kFill, kit::Color::clear());
  addSubview(arrow_);
}

void VRSocialPopTipView::presentPointingAt(const kit::View& target, kit::View& container, bool animated) {
  kit::Size text = label_->sizeThatFits(kit::Size{kit::kUnlimited, kit::kUnlimited});
  text.width = std::ceil(text.width * 1.1) + 4;  // room for the drawn glyphs beyond the measured advance
  // The bubble is as wide as the padded text but never wider than the container less a margin on
  // each side, so long messages are cut to the container width.
  const double bw = std::min(text.width + 2 * kPadding, container.bounds().width() - 2 * kMargin);
  const double bh = text.height + 2 * kPadding;
  const kit::Rect spot = target.convertRectTo(target.bounds(), &container);
  const double tipX = spot.origin.x + spot.width() / 2;
  // The tip goes above the target only when bubble and arrow fit between the container's top and
  // the target. For example, a target at y 100 with a 30-high bubble gives 100 - 6 - 30 = 64,
  // which is not negative, so the tip points down from above.
  pointsDown_ = spot.origin.y - kArrowHeight - bh >= 0;
  // Centres the bubble on the target's middle but keeps it inside the margins. The max keeps the
  // upper bound at or above the lower one, which std::clamp requires, even when the bubble fills
  // the whole width.
  const double x =
      std::clamp(tipX - bw / 2, kMargin, std::max(kMargin, container.bounds().width() - kMargin - bw));
  const double y = pointsDown_ ? spot.origin.y - kArrowHeight - bh : spot.origin.y + spot.height();
  setFrame(kit::Rect(x, y, bw, bh + kArrowHeight));
  bubble_->setFrame(kit::Rect(0, pointsDown_ ? 0 : kArrowHeight, bw, bh));
  label_->setFrame(kit::Rect(kPadding, kPadding, bw - 2 * kPadding, text.height));
  arrow_->setPointsUp(!pointsDown_);
  // The arrow's x is relative to the tip view, so it still points at the target's middle when the
  // bubble has been pushed sideways by the clamp.
  arrow_->setFrame(kit::Rect(tipX - x - kArrowWidth / 2, pointsDown_ ? bh : 0, kArrowWidth, kArrowHeight));
  // shared_from_this requires that the tip is already owned by a shared_ptr.
  container.addSubview(shared_from_this());
  if (!animated) return;
  setAlpha(0);
  kit::View::animate(kFadeDuration, [self = shared_from_this()] { self->setAlpha(1); });
}

void VRSocialPopTipView::dismiss(bool animated) {
  // Repeated calls, and calls on a tip that was never added, do nothing. Once set, dismissing_ is
  // never cleared.
  if (dismissing_ || !superview()) return;
  dismissing_ = true;
  if (!animated) {
    removeFromSuperview();
    return;
  }
  auto self = shared_from_this();
  kit::View::animate(
      kFadeDuration, [self] { self->setAlpha(0); }, [self](bool) { self->removeFromSuperview(); });
}

}  // namespace social
