/*
 * Keeps a single progress overlay, rebuilt on every show. setHudCaption hides the overlay before
 * it (running that one's action) and builds a new one. showOn places it over a view or window.
 * arrange then lays out the caption, the indicator or image, and the progress bar. hideHud and the
 * caption-keyed timed hide take it down; the fields are shared by all these calls, so each show
 * must run setHudCaption first.
 */
#include "session/KORUHudHelper.h"

#include <algorithm>
#include <vector>

#include "kit/dispatch/Dispatch.h"
#include "kit/ui/Application.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Window.h"

namespace kestrova {

namespace {

// Vertical gap between stacked items; only non-plain overlays stack.
constexpr double kStackSpacing = 4;
constexpr double kBarWidth = 100;
constexpr double kBarHeight = 2;
// Floor for the bar's value, so a shown bar is never empty.
constexpr double kLeastProgress = 0.01;

}  // namespace

KORUHudHelper& KORUHudHelper::getInstance() {
  // Made once, under the lock of the local static; never destroyed, as overlays may still be
  // referenced by views at exit.
  static KORUHudHelper* instance = new KORUHudHelper();
  return *instance;
}

KORUHudHelper::~KORUHudHelper() {
  target_.reset();
  actionCallBack_ = nullptr;
  hideHud();
}

// The app delegate's window is preferred, then the key window; when both are null, showOn hides
// the overlay just built and nothing shows.
void KORUHudHelper::showHudOnWindow(const std::string& caption, kit::ImagePtr image, bool acitivity,
                                    double autoHideTime) {
  std::shared_ptr<kit::View> window;
  if (auto delegate = kit::Application::shared().delegate()) window = delegate->window();
  if (!window) window = kit::Window::keyWindow();
  setHudCaption(caption, std::move(image), acitivity);
  showOn(window, KORUHudAccessoryPosition::AboveCaption, false);
  showHudAutoHideAfter(autoHideTime);
}

void KORUHudHelper::showHudOnView(const std::shared_ptr<kit::View>& view, const std::string& caption,
                                  kit::ImagePtr image, bool acitivity, double autoHideTime) {
  setHudCaption(caption, std::move(image), acitivity);
  showOn(view, KORUHudAccessoryPosition::AboveCaption, false);
  showHudAutoHideAfter(autoHideTime);
}

void KORUHudHelper::showHudOnViewWithAction(const std::shared_ptr<kit::View>& view,
                                            const std::string& caption, kit::ImagePtr image, bool acitivity,
                                            double autoHideTime, std::shared_ptr<void> target,
                                            std::function<void()> action) {
  setHudCaption(caption, std::move(image), acitivity);
  showOn(view, KORUHudAccessoryPosition::AboveCaption, false);
  // Stored after setHudCaption, because the hide inside it runs and clears the previous overlay's
  // action; set earlier, this action would be run or dropped at once.
  target_ = std::move(target);
  actionCallBack_ = std::move(action);
  showHudAutoHideAfter(autoHideTime);
}

void KORUHudHelper::showProgressHudOnView(const std::shared_ptr<kit::View>& view, const std::string& caption,
                                          kit::ImagePtr image, bool acitivity, double autoHideTime) {
  setHudCaption(caption, std::move(image), acitivity);
  showOn(view, KORUHudAccessoryPosition::AboveCaption, true);
  showHudAutoHideAfter(autoHideTime);
}

void KORUHudHelper::showDownloadProgressHudOnView(const std::shared_ptr<kit::View>& view,
                                                  const std::string& caption, kit::ImagePtr image,
                                                  bool acitivity, double autoHideTime) {
  setHudCaption(caption, std::move(image), acitivity);
  showOn(view, KORUHudAccessoryPosition::BelowCaption, true);
  showHudAutoHideAfter(autoHideTime);
}

// The tag is ignored.
void KORUHudHelper::showDownloadProgressHudOnView(const std::shared_ptr<kit::View>& view,
                                                  const std::string& caption, kit::ImagePtr image,
                                                  bool acitivity, double autoHideTime, int) {
  showDownloadProgressHudOnView(view, caption, std::move(image), acitivity, autoHideTime);
}

void KORUHudHelper::setHudCaption(const std::string& caption, kit::ImagePtr image, bool acitivity) {
  hideHud();
  showingCaption_ = caption;
  caption_ = caption;
  image_ = std::move(image);
  activity_ = acitivity;
  // Each show starts from the plain layout with no bar; showOn sets the real position and may add
  // a bar.
  position_ = KORUHudAccessoryPosition::AboveCaption;
  progressBar_.reset();
  hud_ = std::make_shared<kit::ProgressOverlay>(kit::View());
  arrange();
}

void KORUHudHelper::showOn(const std::shared_ptr<kit::View>& view, KORUHudAccessoryPosition position,
                           bool progress) {
  // Without setHudCaption first there is no overlay, and showing does nothing.
  if (!hud_) return;
  if (!view) {
    // Nowhere to show it: nothing stays up.
    hideHud();
    return;
  }
  position_ = position;
  if (progress) {
    progressBar_ = std::make_shared<kit::ProgressView>(kit::Rect(0, 0, kBarWidth, kBarHeight));
    progressBar_->setProgress(kLeastProgress);
  }
  hud_->setFrame(view->bounds());
  // A window takes the overlay as an overlay; any other view takes it as a subview.
  if (auto* window = dynamic_cast<kit::Window*>(view.get())) {
    window->addOverlay(hud_);
  } else {
    view->addSubview(hud_);
  }
  arrange();
}

void KORUHudHelper::arrange() {
  if (!hud_) return;
  // Plain means above the caption with no bar. The overlay then shows its own indeterminate
  // indicator, so the spinner is made only for the stacked layout, and the image only when
  // activity is off.
  const bool plain = position_ == KORUHudAccessoryPosition::AboveCaption && !progressBar_;
  std::shared_ptr<kit::View> accessory;
  if (activity_ && !plain) {
    auto spinner = std::make_shared<kit::ActivityIndicator>(kit::ActivityIndicatorStyle::WhiteLarge);
    spinner->startAnimating();
    accessory = spinner;
  } else if (image_ && !activity_) {
    auto imageView = std::make_shared<kit::ImageView>(image_);
    imageView->sizeToFit();
    accessory = imageView;
  }
  if (plain) {
    // The overlay's own arrangement: indicator or image, then the caption.
    hud_->setCustomView(accessory);
    hud_->setLabelText(caption_);
    if (activity_) {
      hud_->setMode(kit::ProgressOverlayMode::Indeterminate);
    } else {
      hud_->setMode(accessory ? kit::ProgressOverlayMode::CustomView : kit::ProgressOverlayMode::Text);
    }
    return;
  }
  // A stack of the caption (when below it), the accessory and the progress bar, in that order.
  std::vector<std::shared_ptr<kit::View>> items;
  const bool below = position_ == KORUHudAccessoryPosition::BelowCaption;
  if (below && !caption_.empty()) {
    auto label = std::make_shared<kit::Label>();
    label->setText(caption_);
    label->setFont(kit::Font::boldSystem(16));
    label->setTextColor(kit::Color::white());
    label->setTextAlignment(kit::TextAlignment::Center);
    label->sizeToFit();
    items.push_back(label);
  }
  if (accessory) items.push_back(accessory);
  if (progressBar_) items.push_back(progressBar_);
  double width = 0;
  double height = 0;
  // Width is the widest item; heights add up with a gap between items. For example, a caption 20
  // high, a spinner 37 and the bar 2 give 20 + 4 + 37 + 4 + 2 = 67.
  for (const auto& item : items) {
    width = std::max(width, item->frame().width());
    height += (height > 0 ? kStackSpacing : 0) + item->frame().height();
  }
  auto stack = std::make_shared<kit::View>(kit::Rect(0, 0, width, height));
  double y = 0;
  for (const auto& item : items) {
    const auto size = item->frame().size;
    // arrange runs again after showOn and updateProress and reuses progressBar_, which may still
    // sit in the previous stack.
    item->removeFromSuperview();
    item->setFrame(kit::Rect((width - size.width) / 2, y, size.width, size.height));
    stack->addSubview(item);
    y += size.height + kStackSpacing;
  }
  hud_->setCustomView(stack);
  // Below-caption layouts carry the caption in the stack, so the overlay's own label is cleared.
  hud_->setLabelText(below ? std::string() : caption_);
  hud_->setMode(kit::ProgressOverlayMode::CustomView);
}

void KORUHudHelper::showHudAutoHideAfter(double time) {
  if (!hud_) return;
  hud_->show(true);
  if (time > 0) hideHudAfter(time);
}

void KORUHudHelper::updateProress(float progress, const std::string& caption) {
  if (!hud_) return;
  // With activity off, the accessory becomes the image if one was given. A bar makes the overlay
  // non-plain, so it is rearranged as a stack. Progress 0 becomes 0.01, and 0.5 stays 0.5.
  activity_ = false;
  caption_ = caption;
  if (!progressBar_)
    progressBar_ = std::make_shared<kit::ProgressView>(kit::Rect(0, 0, kBarWidth, kBarHeight));
  progressBar_->setProgress(std::max(kLeastProgress, static_cast<double>(progress)));
  arrange();
  hud_->setNeedsDisplay();
}

void KORUHudHelper::enableSuperViewInteraction(bool enable) {
  // An overlay that takes no touches lets them through to what lies under it.
  if (hud_) hud_->setUserInteractionEnabled(!enable);
}

void KORUHudHelper::hideHud() {
  // Cleared first, so pending timed hides for this caption find nothing to match.
  showingCaption_.clear();
  if (hud_) {
    // hud_ is moved out before teardown, so calls made during it see no overlay.
    auto hud = std::move(hud_);
    hud_.reset();
    if (progressBar_) progressBar_->setProgress(0);
    progressBar_.reset();
    hud->setProgress(0);
    hud->removeFromSuperview();
    hud->hide(false);
  }
  // The action of the overlay just hidden; cleared first, so that it may show another overlay.
  auto target = std::move(target_);
  auto action = std::move(actionCallBack_);
  target_.reset();
  actionCallBack_ = nullptr;
  // Runs only when both a target and an action were given.
  if (target && action) action();
}

void KORUHudHelper::hideHudAfter(double time) {
  // The caption decides, not the overlay: a newer overlay with another caption survives.
  std::weak_ptr<void> alive = alive_;
  // `this` is only used while `alive` still locks, so a helper destroyed before the delay ends is
  // never touched. If an overlay is shown again with the same caption, the earlier timer still
  // hides it.
  kit::dispatchAfter(kit::secondsF(time), kit::mainQueue(), [this, alive, caption = showingCaption_] {
    if (alive.lock()) hideHudTime(caption);
  });
}

void KORUHudHelper::hideHudTime(const std::string& caption) {
  // An empty caption never matches, so an overlay shown with no caption is never hidden by a
  // timer.
  if (!showingCaption_.empty() && showingCaption_ == caption) hideHud();
}

}  // namespace kestrova
