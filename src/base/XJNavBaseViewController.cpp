/*
 * A base screen that builds its own XJNavigationBarView in viewDidLoad and keeps each bar setting
 * in a field, passing it to the bar when one exists. On load only the stored title is handed to
 * the bar; other settings reach it through their setters once it is built. The screen also owns
 * its delayed tasks, which the destructor cancels, and the observer handles it registers. Its back
 * button pops the navigation stack, and its menu button opens the menu frame and logs a statistics
 * event.
 */
#include "base/XJNavBaseViewController.h"

#include "base/StatisticsRecorder.h"
#include "base/XJNavigationController.h"
#include "kit/ui/DelayedPerform.h"
#include "kit/ui/Window.h"

namespace kestrova {

XJNavBaseViewController::XJNavBaseViewController() = default;

XJNavBaseViewController::~XJNavBaseViewController() {
  // Subclasses need not clean up after themselves: nothing of theirs runs once the screen is gone.
  kit::cancelPerforms(this);
}

// shared_from_this needs the screen to be owned by a shared_ptr already; calling this earlier, as
// from the constructor, fails.
void XJNavBaseViewController::performAfterDelay(double seconds, std::function<void()> task) {
  // Keyed by this base's address, which is what the destructor cancels by.
  std::shared_ptr<const void> owner(shared_from_this(), static_cast<const void*>(this));
  kit::performAfter(owner, seconds, std::move(task));
}

void XJNavBaseViewController::observeNotification(const std::string& name,
                                                  kit::NotificationCenter::Callback callback,
                                                  const void* sender) {
  // The handle the centre returns is kept in observers_ for the screen's life.
  observers_.push_back(
      kit::NotificationCenter::defaultCenter().addObserver(name, std::move(callback), sender));
}

void XJNavBaseViewController::viewDidLoad() {
  kit::ViewController::viewDidLoad();
  navigationBar_ = std::make_shared<XJNavigationBarView>(
      kit::Rect(0, 0, kit::mainScreenSize().width, XJNavigationBarView::barHeight()));
  // A weak capture avoids a loop: the screen owns its view, the view the bar, and the bar this
  // block.
  std::weak_ptr<kit::ViewController> weak = weak_from_this();
  navigationBar_->setBackActionBlock([weak](kit::Control*) {
    if (auto self = std::dynamic_pointer_cast<XJNavBaseViewController>(weak.lock())) self->backAction();
  });
  // The bar starts unblurred whatever navBarBlur_ holds.
  navigationBar_->setIsBlur(false);
  // A title given before the view existed still reaches the bar.
  if (!navBarTitle_.empty()) navigationBar_->setTitle(navBarTitle_);
  view()->addSubview(navigationBar_);
  view()->setBackgroundColor(kit::Color::white());
}

void XJNavBaseViewController::viewWillAppear(bool animated) {
  kit::ViewController::viewWillAppear(animated);
  // Subviews a subclass adds after load could cover the bar, so each appearance puts it back on
  // top unless it is hidden.
  if (!navBarHidden_) bringNavigationBarToFront();
}

void XJNavBaseViewController::setNavBarCanDrag(bool canDrag) {
  navBarCanDrag_ = canDrag;
  // Only an XJNavigationController receives the drag-back flag; under any other stack only the
  // field changes.
  if (auto* nav = dynamic_cast<XJNavigationController*>(navigationController())) nav->setCanDragBack(canDrag);
}

void XJNavBaseViewController::setNavBarHidden(bool hidden) {
  navBarHidden_ = hidden;
  // Before the view loads, this and the setters below only store the value.
  if (navigationBar_) navigationBar_->setHidden(hidden);
}

void XJNavBaseViewController::setNavBarBlur(bool blur) {
  navBarBlur_ = blur;
  if (navigationBar_) navigationBar_->setIsBlur(blur);
}

void XJNavBaseViewController::setNavBarTransparent(bool transparent) {
  navBarTransparent_ = transparent;
  if (navigationBar_) navigationBar_->setIsTransparent(transparent);
}

void XJNavBaseViewController::setNavBarAlpha(double alpha) {
  navBarAlpha_ = alpha;
  if (navigationBar_) navigationBar_->setAlpha(alpha);
}

void XJNavBaseViewController::setNavBarTitle(const std::string& title) {
  navBarTitle_ = title;
  if (navigationBar_) navigationBar_->setTitle(title);
}

void XJNavBaseViewController::setNavBarColor(const kit::Color& color) {
  navBarColor_ = color;
  if (navigationBar_) navigationBar_->setNavBackColor(color);
}

void XJNavBaseViewController::setLeftBarButton(std::shared_ptr<kit::Button> button) {
  leftBarButton_ = button;
  if (navigationBar_) navigationBar_->setLeftButton(std::move(button));
}

void XJNavBaseViewController::setRightBarButton(std::shared_ptr<kit::Button> button) {
  rightBarButton_ = button;
  if (navigationBar_) navigationBar_->setRightButton(std::move(button));
}

void XJNavBaseViewController::bringNavigationBarToFront() {
  if (navigationBar_) view()->bringSubviewToFront(navigationBar_.get());
}

void XJNavBaseViewController::navBarShowNavView(const std::shared_ptr<kit::View>& view) {
  if (navigationBar_) navigationBar_->showNavigationView(view, true);
}

void XJNavBaseViewController::navBarHideNavView(const std::shared_ptr<kit::View>& view) {
  if (navigationBar_) navigationBar_->hideNavigationView(view);
}

void XJNavBaseViewController::navBarAddTitleView(const std::shared_ptr<kit::View>& view) {
  if (navigationBar_) navigationBar_->addTitleView(view);
}

void XJNavBaseViewController::backAction() {
  // Pops with animation; outside a navigation stack nothing happens.
  if (auto* nav = navigationController()) nav->popViewController(true);
}

void XJNavBaseViewController::menuAction() {
  // Outside a menu frame nothing opens, but the event is still logged.
  if (auto frame = frameController()) frame->openMenu();
  // The event is logged only while a recorder is installed.
  if (auto recorder = statisticsRecorder()) recorder->logEvent("h_click_center", std::nullopt);
}

}  // namespace kestrova
