/*
 * Builds an overlay covering a container, with a rounded dark box holding a spinner, a progress
 * bar, an optional custom view and two labels, and shows or hides it. The static helpers look
 * through a container's direct subviews and hide the last overlay or every one, each set to remove
 * itself once hidden. show takes effect at once; hide finishes at once or after a fade, and a
 * generation counter lets a later show or hide turn an older fade's completion into a no-op. Each
 * content setter calls layoutSubviews, which sizes the box to its content and stacks the pieces
 * down its middle.
 */
#include "kit/ui/ProgressOverlay.h"

#include <algorithm>

#include "kit/ui/Window.h"

namespace kit {

ProgressOverlay::ProgressOverlay(const View& container) : View(container.bounds()) {
  // Starts hidden until show, and resizes with the container.
  setAutoresizingMask(autoresizing::FlexibleSize);
  setHidden(true);
  box_ = std::make_shared<View>();
  box_->setBackgroundColor(Color::black().withAlpha(0.8));
  box_->setCornerRadius(10);
  addSubview(box_);
  spinner_ = std::make_shared<ActivityIndicator>(ActivityIndicatorStyle::WhiteLarge);
  box_->addSubview(spinner_);
  bar_ = std::make_shared<ProgressView>(Rect(0, 0, 100, 2));
  box_->addSubview(bar_);
  label_ = std::make_shared<Label>();
  label_->setFont(Font::boldSystem(16));
  label_->setTextColor(Color::white());
  label_->setTextAlignment(TextAlignment::Center);
  box_->addSubview(label_);
  detailsLabel_ = std::make_shared<Label>();
  detailsLabel_->setFont(Font::boldSystem(12));
  detailsLabel_->setTextColor(Color::white());
  detailsLabel_->setTextAlignment(TextAlignment::Center);
  detailsLabel_->setNumberOfLines(0);
  detailsLabel_->setLineBreakMode(LineBreakMode::WordWrap);
  box_->addSubview(detailsLabel_);
  // Gives the box a frame before the overlay is first shown.
  layoutSubviews();
}

std::shared_ptr<ProgressOverlay> ProgressOverlay::showOn(View& container, bool animated) {
  auto overlay = std::make_shared<ProgressOverlay>(container);
  // Overlays made here remove themselves once hidden.
  overlay->setRemovesFromSuperviewOnHide(true);
  // A window takes it through addOverlay; any other view gets it as its last subview.
  if (auto* window = dynamic_cast<Window*>(&container)) {
    window->addOverlay(overlay);
  } else {
    container.addSubview(overlay);
  }
  overlay->show(animated);
  return overlay;
}

// Looks only at direct subviews; overlays nested deeper are not found.
std::vector<std::shared_ptr<ProgressOverlay>> ProgressOverlay::overlaysOn(const View& container) {
  std::vector<std::shared_ptr<ProgressOverlay>> found;
  for (auto& sub : container.subviews()) {
    if (auto overlay = std::dynamic_pointer_cast<ProgressOverlay>(sub)) found.push_back(overlay);
  }
  return found;
}

bool ProgressOverlay::hideOn(View& container, bool animated) {
  auto all = overlaysOn(container);
  if (all.empty()) return false;
  // Even an overlay made by hand is set to remove itself here.
  all.back()->setRemovesFromSuperviewOnHide(true);
  all.back()->hide(animated);
  return true;
}

size_t ProgressOverlay::hideAllOn(View& container, bool animated) {
  auto all = overlaysOn(container);
  for (auto& overlay : all) {
    overlay->setRemovesFromSuperviewOnHide(true);
    overlay->hide(animated);
  }
  // Counts every overlay found, including ones already hidden, for which hide returns early.
  return all.size();
}

void ProgressOverlay::show(bool) {
  ++generation_;  // a fade-out in progress no longer finishes
  // Cancels a pending delayed hide and any running fade, so the overlay ends at full alpha.
  hideCall_.cancel();
  cancelAnimations();
  setAlpha(1);
  setHidden(false);
  showing_ = true;
  // In Indeterminate mode the spinner starts here; layout then unhides it because it is animating.
  if (mode_ == ProgressOverlayMode::Indeterminate) spinner_->startAnimating();
  layoutSubviews();
}

void ProgressOverlay::hide(bool animated) {
  hideCall_.cancel();
  // A second hide does nothing more, though a delayed hide was still cancelled.
  if (!showing_) return;
  showing_ = false;
  // The fade's completion keeps this number; a show or hide before it ends bumps generation_ and
  // the stale completion skips finishHiding. Hide at 1 then show at 2: when the fade ends, 1 ≠ 2
  // and the overlay stays up.
  const auto generation = ++generation_;
  std::weak_ptr<View> weak = weak_from_this();
  // An overlay not owned by a shared_ptr has an expired weak_from_this, so it hides at once.
  if (!animated || weak.expired()) {
    finishHiding();
    return;
  }
  View::animate(
      kFadeDuration, [this] { setAlpha(0); },
      [weak, generation](bool) {
        // The completion holds only the weak pointer, so an overlay destroyed during the fade is
        // left alone.
        auto self = std::static_pointer_cast<ProgressOverlay>(weak.lock());
        if (self && self->generation_ == generation) self->finishHiding();
      });
}

void ProgressOverlay::hide(bool animated, double delay) {
  hideCall_.cancel();
  // The call is this overlay's member: it is cancelled when the overlay goes.
  hideCall_ = DelayedCall::after(secondsF(std::max(0.0, delay)), [this, animated] {
    // Keeps the overlay alive through hide, which may remove it from its superview.
    auto keep = weak_from_this().lock();
    hide(animated);
  });
}

void ProgressOverlay::finishHiding() {
  // Keeps the overlay alive past removeFromSuperview and through the completion.
  auto keep = weak_from_this().lock();
  spinner_->stopAnimating();
  setHidden(true);
  // Alpha goes back to 1 so that a later show starts opaque.
  setAlpha(1);
  if (removeOnHide_) removeFromSuperview();
  // Runs after removal, so with removeOnHide_ set the completion finds the overlay already out of
  // its superview.
  if (auto completion = std::move(completion_)) completion();
}

void ProgressOverlay::setMode(ProgressOverlayMode mode) {
  mode_ = mode;
  // The spinner runs only while shown in Indeterminate mode; every other mode, or a hidden
  // overlay, stops it.
  if (mode == ProgressOverlayMode::Indeterminate && showing_) {
    spinner_->startAnimating();
  } else {
    spinner_->stopAnimating();
  }
  layoutSubviews();
}

void ProgressOverlay::setLabelText(const std::string& text) {
  label_->setText(text);
  layoutSubviews();
}

void ProgressOverlay::setDetailsLabelText(const std::string& text) {
  detailsLabel_->setText(text);
  layoutSubviews();
}

void ProgressOverlay::setProgress(double progress) {
  // Clamped here as well as in the bar: 1.4 stores 1.
  progress_ = std::clamp(progress, 0.0, 1.0);
  bar_->setProgress(progress_);
}

void ProgressOverlay::setCustomView(std::shared_ptr<View> view) {
  // The old custom view leaves the box first; passing null only removes it.
  if (customView_) customView_->removeFromSuperview();
  customView_ = std::move(view);
  if (customView_) box_->addSubview(customView_);
  layoutSubviews();
}

void ProgressOverlay::setXOffset(double offset) {
  xOffset_ = offset;
  layoutSubviews();
}

void ProgressOverlay::setYOffset(double offset) {
  yOffset_ = offset;
  layoutSubviews();
}

void ProgressOverlay::setDimsBackground(bool dims) {
  dimBackground_ = dims;
  // Half-opaque black over the whole container while dimming, clear otherwise.
  setBackgroundColor(dims ? Color::black().withAlpha(0.5) : Color::clear());
}

void ProgressOverlay::layoutSubviews() {
  const Rect b = bounds();
  // Text wraps within the overlay's width less four margins: 320 wide leaves 240.
  const double maxWidth = std::max(0.0, b.width() - 4 * kMargin);
  // The indicator: spinner, bar, custom view or nothing.
  Size indicator{};
  // The spinner shows only in Indeterminate mode and while animating.
  spinner_->setHidden(mode_ != ProgressOverlayMode::Indeterminate || !spinner_->isAnimating());
  bar_->setHidden(mode_ != ProgressOverlayMode::Determinate);
  if (customView_) customView_->setHidden(mode_ != ProgressOverlayMode::CustomView);
  switch (mode_) {
    case ProgressOverlayMode::Indeterminate:
      indicator = spinner_->frame().size;
      break;
    case ProgressOverlayMode::Determinate:
      // Fixed at 100 × 2, the frame the bar was made with.
      indicator = Size{100, 2};
      break;
    case ProgressOverlayMode::CustomView:
      indicator = customView_ ? customView_->frame().size : Size{};
      break;
    case ProgressOverlayMode::Text:
      break;
  }
  const Size text =
      label_->text().empty() ? Size{} : textSize(label_->text(), label_->font(), Size{maxWidth, kUnlimited});
  const Size details = detailsLabel_->text().empty()
                           ? Size{}
                           : textSize(detailsLabel_->text(), detailsLabel_->font(),
                                      Size{maxWidth, kUnlimited}, LineBreakMode::WordWrap);
  double contentHeight = indicator.height;
  // Pieces that have height are 4 points apart: an indicator 30 high and a label 20 high give 54.
  if (text.height > 0) contentHeight += (contentHeight > 0 ? 4 : 0) + text.height;
  if (details.height > 0) contentHeight += (contentHeight > 0 ? 4 : 0) + details.height;
  const double contentWidth = std::max({indicator.width, text.width, details.width});
  // The box is never narrower than it is tall: content 200 × 60 gives 240 × 100, content 40 × 60
  // gives 100 × 100.
  const Size box{std::max(contentWidth + 2 * kMargin, contentHeight + 2 * kMargin),
                 contentHeight + 2 * kMargin};
  // Centred in the overlay, then moved by the offsets.
  box_->setFrame(
      Rect(b.midX() - box.width / 2 + xOffset_, b.midY() - box.height / 2 + yOffset_, box.width, box.height));
  double y = kMargin;
  auto placeCentered = [&](View& v, Size s) {
    v.setFrame(Rect((box.width - s.width) / 2, y, s.width, s.height));
    // An empty piece gets a zero-height frame at the current y and adds no gap.
    if (s.height > 0) y += s.height + 4;
  };
  if (mode_ == ProgressOverlayMode::Indeterminate) placeCentered(*spinner_, indicator);
  if (mode_ == ProgressOverlayMode::Determinate) placeCentered(*bar_, indicator);
  if (mode_ == ProgressOverlayMode::CustomView && customView_) placeCentered(*customView_, indicator);
  // Both labels are always placed; empty ones get zero size.
  placeCentered(*label_, text);
  placeCentered(*detailsLabel_, details);
}

}  // namespace kit
