/*
 * Keeps one progress overlay and its caption in a single instance that lives for the whole run.
 * Showing builds a new overlay through setHudCaption, which first takes down the old one. The new
 * overlay is then attached to a window as an overlay, or to any other view as a subview, and
 * shown. A timed hide captures the caption showing when it is scheduled and, on the main queue,
 * hides the overlay only if that caption is still showing.
 */
#include "account/KORUHudHelper.h"

#include "kit/dispatch/Dispatch.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Window.h"

namespace kestrova {

KORUHudHelper& KORUHudHelper::getInstance() {
  // Never destroyed: overlays may still be referenced by views at exit.
  static KORUHudHelper* instance = new KORUHudHelper();
  return *instance;
}

void KORUHudHelper::showHudOnView(const std::shared_ptr<kit::View>& view, const std::string& caption,
                                  kit::ImagePtr image, bool acitivity, double autoHideTime) {
  // A null view hides whatever overlay is up instead of showing a new one.
  if (!view) {
    hideHud();
    return;
  }
  setHudCaption(caption, image, acitivity, *view);
  if (auto* window = dynamic_cast<kit::Window*>(view.get())) {
    window->addOverlay(hud_);
  } else {
    view->addSubview(hud_);
  }
  showHudAutoHideAfter(autoHideTime);
}

void KORUHudHelper::setHudCaption(const std::string& caption, const kit::ImagePtr& image, bool acitivity,
                                  const kit::View& container) {
  hideHud();
  showingCaption_ = caption;
  hud_ = std::make_shared<kit::ProgressOverlay>(container);
  if (image) {
    auto imageView = std::make_shared<kit::ImageView>(image);
    imageView->sizeToFit();
    hud_->setCustomView(imageView);
  }
  hud_->setLabelText(caption);
  if (acitivity) {
    hud_->setMode(kit::ProgressOverlayMode::Indeterminate);
  } else {
    hud_->setMode(image ? kit::ProgressOverlayMode::CustomView : kit::ProgressOverlayMode::Text);
  }
}

void KORUHudHelper::showHudAutoHideAfter(double time) {
  if (!hud_) return;
  hud_->show(true);
  if (time > 0) hideHudAfter(time);
}

void KORUHudHelper::hideHud() {
  showingCaption_.clear();
  if (!hud_) return;
  auto hud = std::move(hud_);
  hud_.reset();
  hud->setProgress(0);
  hud->removeFromSuperview();
  hud->hide(false);
}

void KORUHudHelper::hideHudAfter(double time) {
  // The caption decides, not the overlay: a newer overlay with another caption survives.
  kit::dispatchAfter(kit::secondsF(time), kit::mainQueue(),
                     [caption = showingCaption_] { KORUHudHelper::getInstance().hideHudTime(caption); });
}

void KORUHudHelper::hideHudTime(const std::string& caption) {
  // An empty caption never matches, so an overlay shown without a caption is not removed by a
  // timed hide.
  if (!showingCaption_.empty() && showingCaption_ == caption) hideHud();
}

}  // namespace kestrova
