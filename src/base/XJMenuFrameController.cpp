/*
 * Runs a four-state slide between the menu (left_) lying underneath and the centre screen riding
 * in shadowView_. Each movement is a will-step, then an animation or a drag, then a did-step:
 * willOpenWithOriginX adds left_ as a child with its view in leftView_ below shadowView_, didOpen
 * hands touches to the menu and attaches the close tap, and willClose and didClose undo that,
 * taking the menu off entirely once closed. state_ gates the entry points: openMenu needs Closed,
 * closeMenu needs Open, and a drag's moves and release act only while Opening or Closing. Menu and
 * centre hear every step through tellDelegates.
 */
#include "base/XJMenuFrameController.h"

#include "kit/ui/Gestures.h"
#include "kit/ui/Window.h"

namespace kestrova {

namespace {

XJMenuChildController* asChild(const std::shared_ptr<kit::ViewController>& controller) {
  return dynamic_cast<XJMenuChildController*>(controller.get());
}

XJMenuFrameControllerDelegate* asDelegate(const std::shared_ptr<kit::ViewController>& controller) {
  return dynamic_cast<XJMenuFrameControllerDelegate*>(controller.get());
}

}  // namespace

std::shared_ptr<XJMenuFrameController> XJMenuFrameController::create(
    std::shared_ptr<kit::ViewController> left, std::shared_ptr<kit::ViewController> center) {
  auto frame = std::make_shared<XJMenuFrameController>(Token{}, std::move(left), std::move(center));
  // The children get the frame only once it is owned by a shared_ptr, so the weak hold each keeps
  // can lock.
  if (auto* child = asChild(frame->left_)) child->setFrameController(frame);
  if (auto* child = asChild(frame->center_)) child->setFrameController(frame);
  return frame;
}

XJMenuFrameController::XJMenuFrameController(Token, std::shared_ptr<kit::ViewController> left,
                                             std::shared_ptr<kit::ViewController> center)
    : left_(std::move(left)), center_(std::move(center)) {}

XJMenuFrameController::~XJMenuFrameController() = default;

// For a 320-wide screen the centre stops at 320 - 44 = 276.
double XJMenuFrameController::openX() { return kit::mainScreenSize().width - kOpenGap; }

void XJMenuFrameController::setOriginX(kit::View& view, double x) {
  kit::Rect frame = view.frame();
  frame.origin.x = x;
  view.setFrame(frame);
}

void XJMenuFrameController::tellDelegates(
    void (XJMenuFrameControllerDelegate::*message)(XJMenuFrameController&)) {
  // Both hear it, the menu first; either may be swapped meanwhile, so hold them.
  auto left = left_, center = center_;
  // The copies above keep both controllers alive if a delegate swaps the centre during its call.
  if (auto* d = asDelegate(left)) (d->*message)(*this);
  if (auto* d = asDelegate(center)) (d->*message)(*this);
}

// --- View set-up

void XJMenuFrameController::viewDidLoad() {
  auto& root = view();
  const unsigned flexible = kit::autoresizing::FlexibleSize;
  root->setMultipleTouchEnabled(false);
  root->setAutoresizingMask(flexible);

  // leftView_ is made here but not added: willOpenWithOriginX inserts it on every opening and
  // didClose removes it.
  leftView_ = std::make_shared<kit::View>(root->bounds());
  leftView_->setAutoresizingMask(flexible);

  shadowView_ = std::make_shared<XJMenuShadowView>(root->bounds());
  shadowView_->setAutoresizingMask(flexible);
  root->addSubview(shadowView_);

  coverView_ = std::make_shared<kit::View>(shadowView_->bounds());
  coverView_->setAutoresizingMask(flexible);
  // The cover takes no touches, so they reach shadowView_ and its close tap; it darkens the centre
  // from alpha 0 to kCoverAlpha as the menu opens.
  coverView_->setUserInteractionEnabled(false);
  coverView_->setBackgroundColor(kit::Color::black());
  coverView_->setAlpha(0);
  shadowView_->addSubview(coverView_);

  addCenterViewController();
  setupGestureRecognizers();
}

void XJMenuFrameController::addCenterViewController() {
  if (!center_) return;
  addChildViewController(center_);
  center_->view()->setFrame(view()->bounds());
  // Index 0 keeps the centre, including one swapped in later, beneath coverView_.
  shadowView_->insertSubview(center_->view(), 0);
  center_->didMoveToParentViewController(this);
}

void XJMenuFrameController::setupGestureRecognizers() {
  auto self = std::static_pointer_cast<XJMenuFrameController>(shared_from_this());
  tap_ = std::make_shared<kit::TapGesture>();
  tap_->addTarget(self, &XJMenuFrameController::tapGestureRecognized);
  pan_ = std::make_shared<kit::PanGesture>();
  pan_->addTarget(self, &XJMenuFrameController::panGestureRecognized);
  pan_->setMaximumNumberOfTouches(1);
  // The pan stays on shadowView_ for good; the tap is attached only while open. The delegate is
  // held weakly and filters the pan by direction in gestureRecognizerShouldBegin.
  pan_->setDelegate(std::weak_ptr<kit::GestureRecognizerDelegate>(self));
  shadowView_->addGestureRecognizer(pan_);
}

void XJMenuFrameController::addCloseGestureRecognizers() { shadowView_->addGestureRecognizer(tap_); }

void XJMenuFrameController::removeCloseGestureRecognizers() {
  shadowView_->removeGestureRecognizer(tap_.get());
}

// --- State steps

void XJMenuFrameController::willOpenWithOriginX(double x) {
  // x is leftView_'s starting offset: -kOpenGap when the menu will slide in with parallax, 0 when
  // a swap or reload uncovers it already in place.
  state_ = Opening;
  auto& menu = left_->view();
  // The menu ignores touches until didOpen.
  menu->setUserInteractionEnabled(false);
  leftView_->setFrame(view()->bounds().offsetBy(x, 0));
  addChildViewController(left_);
  menu->setFrame(leftView_->bounds());
  leftView_->addSubview(menu);
  // Below shadowView_, so the centre hides the menu until it slides away.
  view()->insertSubviewBelow(leftView_, shadowView_.get());
  tellDelegates(&XJMenuFrameControllerDelegate::frameControllerWillOpen);
}

void XJMenuFrameController::willOpen() { willOpenWithOriginX(-kOpenGap); }

void XJMenuFrameController::didOpen() {
  state_ = Open;
  left_->view()->setUserInteractionEnabled(true);
  // While open, the centre takes no touches; a tap on shadowView_ closes instead.
  center_->view()->setUserInteractionEnabled(false);
  left_->didMoveToParentViewController(this);
  addCloseGestureRecognizers();
  tellDelegates(&XJMenuFrameControllerDelegate::frameControllerDidOpen);
}

void XJMenuFrameController::willClose() {
  state_ = Closing;
  left_->view()->setUserInteractionEnabled(false);
  // Touches on the sliding centre stay off until didClose turns them back on.
  shadowView_->setUserInteractionEnabled(false);
  left_->willMoveToParentViewController(nullptr);
  tellDelegates(&XJMenuFrameControllerDelegate::frameControllerWillClose);
}

void XJMenuFrameController::didClose() {
  state_ = Closed;
  left_->view()->setUserInteractionEnabled(true);
  center_->view()->setUserInteractionEnabled(true);
  shadowView_->setUserInteractionEnabled(true);
  // The menu and its container leave the hierarchy on every close; the next willOpen puts them
  // back.
  left_->view()->removeFromSuperview();
  left_->removeFromParentViewController();
  leftView_->removeFromSuperview();
  removeCloseGestureRecognizers();
  tellDelegates(&XJMenuFrameControllerDelegate::frameControllerDidClose);
}

void XJMenuFrameController::animateOpening() {
  std::weak_ptr<XJMenuFrameController> weak =
      std::static_pointer_cast<XJMenuFrameController>(shared_from_this());
  const kit::Rect bounds = view()->bounds();
  kit::View::animate(
      kOpenDuration,
      [&] {
        // The centre travels openX while the menu travels only kOpenGap (from -44 to 0), giving
        // the parallax.
        shadowView_->setFrame(bounds.offsetBy(openX(), 0));
        leftView_->setFrame(bounds);
        coverView_->setAlpha(kCoverAlpha);
      },
      [weak](bool) {
        // If the frame is gone before the animation ends, the did-step is skipped.
        if (auto self = weak.lock()) self->didOpen();
      });
}

void XJMenuFrameController::animateClosing() {
  std::weak_ptr<XJMenuFrameController> weak =
      std::static_pointer_cast<XJMenuFrameController>(shared_from_this());
  const kit::Rect bounds = view()->bounds();
  kit::View::animate(
      kOpenDuration,
      [&] {
        shadowView_->setFrame(bounds);
        // Offsets the menu back to -kOpenGap from wherever it stands: at x -10 the offset is -34,
        // ending at -44.
        leftView_->setFrame(leftView_->frame().offsetBy(-kOpenGap - leftView_->frame().origin.x, 0));
        coverView_->setAlpha(0);
      },
      [weak](bool) {
        if (auto self = weak.lock()) self->didClose();
      });
}

void XJMenuFrameController::openMenu() {
  // Only a closed menu opens; a second press while it moves would add the menu twice.
  if (state_ != Closed) return;
  willOpen();
  animateOpening();
}

void XJMenuFrameController::closeMenu() {
  // A menu still opening or closing ignores the call.
  if (state_ != Open) return;
  willClose();
  animateClosing();
}

// --- Swapping the centre

void XJMenuFrameController::replaceCenterViewControllerWithViewController(
    std::shared_ptr<kit::ViewController> controller) {
  // Without a loaded view there is nothing to slide, and the controller is dropped.
  if (!controller || !isViewLoaded()) return;
  // From Closed the menu is placed at x 0 so it lies uncovered as the centre slides off and
  // didClose later has a menu to remove; from any other state the close starts at once.
  if (state_ == Closed) {
    willOpenWithOriginX(0);
  } else {
    willClose();
  }
  std::weak_ptr<XJMenuFrameController> weak =
      std::static_pointer_cast<XJMenuFrameController>(shared_from_this());
  const double width = view()->bounds().width();
  kit::View::animate(
      kSwapDuration, [&] { setOriginX(*shadowView_, width); },
      [weak, controller](bool) {
        auto self = weak.lock();
        if (!self) return;
        auto old = self->center_;
        if (auto* child = asChild(old)) child->setFrameController(nullptr);
        // didOpen turned the old centre's touches off; they are restored before it leaves.
        old->view()->setUserInteractionEnabled(true);
        old->view()->removeFromSuperview();
        old->willMoveToParentViewController(nullptr);
        old->removeFromParentViewController();
        self->center_ = controller;
        if (auto* child = asChild(controller)) child->setFrameController(self);
        // The new centre is added while shadowView_ is still off screen, then animateClosing
        // brings it back and calls didClose.
        self->addCenterViewController();
        self->tellDelegates(&XJMenuFrameControllerDelegate::frameControllerDidChangeCenter);
        self->animateClosing();
      });
}

void XJMenuFrameController::reloadCenterViewControllerUsingBlock(std::function<void()> block) {
  if (!isViewLoaded()) return;
  // From a closed menu the menu must be placed first, as the swap does, or the close would act on a
  // menu that is not there.
  if (state_ == Closed) {
    willOpenWithOriginX(0);
  } else {
    willClose();
  }
  std::weak_ptr<XJMenuFrameController> weak =
      std::static_pointer_cast<XJMenuFrameController>(shared_from_this());
  const double width = view()->bounds().width();
  kit::View::animate(
      kSwapDuration, [&] { setOriginX(*shadowView_, width); },
      [weak, block = std::move(block)](bool) {
        auto self = weak.lock();
        if (!self) return;
        // The block runs while the centre is off screen; an empty one just slides it out and back.
        if (block) block();
        self->animateClosing();
      });
}

// --- Gestures

void XJMenuFrameController::tapGestureRecognized(kit::GestureRecognizer&) {
  // Ignores a tap landing while the menu moves.
  if (state_ == Open) closeMenu();
}

bool XJMenuFrameController::gestureRecognizerShouldBegin(kit::GestureRecognizer& recognizer) {
  // Only the pan is filtered; the close tap always begins.
  if (&recognizer != pan_.get()) return true;
  const kit::Point velocity = pan_->velocityIn(view().get());
  if (auto* d = asDelegate(center_); d && !d->frameControllerPanGestureShouldBegin(recognizer)) return false;
  // From Closed only a rightward drag begins, from Open only a leftward one, and none while
  // moving.
  return (state_ == Closed && velocity.x > 0) || (state_ == Open && velocity.x < 0);
}

void XJMenuFrameController::panGestureRecognized(kit::GestureRecognizer& recognizer) {
  // Blocks drags only: openMenu does not check the flag.
  if (forbidenOpenMenu_) return;
  auto& pan = static_cast<kit::PanGesture&>(recognizer);
  const kit::Point location = pan.locationIn(view().get());
  const kit::Point velocity = pan.velocityIn(view().get());
  const double open = openX();
  const double width = view()->bounds().width();

  switch (pan.state()) {
    case kit::GestureState::Began:
      panStart_ = location;
      // gestureRecognizerShouldBegin admits only Closed or Open, so anything not Closed here is
      // Open.
      if (state_ != Closed) {
        willClose();
      } else {
        willOpen();
      }
      break;
    case kit::GestureState::Changed: {
      double x = 0;
      if (state_ == Opening) {
        x = location.x - panStart_.x;
      } else if (state_ == Closing) {
        // Closing counts back from the open x: open 276, start 250, finger now at 200 gives 276 -
        // 50 = 226.
        x = open - (panStart_.x - location.x);
      }
      if (x > open) {
        setOriginX(*leftView_, 0);
        setOriginX(*shadowView_, open);
        coverView_->setAlpha(kCoverAlpha);
      } else if (x < 0) {
        setOriginX(*leftView_, -kOpenGap);
        setOriginX(*shadowView_, 0);
        coverView_->setAlpha(0);
      } else {
        // Halfway, at x = open / 2, the menu stands at -22 and the cover at 0.15.
        setOriginX(*leftView_, -kOpenGap + kOpenGap * x / open);
        setOriginX(*shadowView_, x);
        coverView_->setAlpha(kCoverAlpha * x / open);
      }
      break;
    }
    case kit::GestureState::Ended:
    case kit::GestureState::Cancelled: {
      // The release decides from where the centre stands, not from where the finger is.
      const double x = shadowView_->frame().origin.x;
      if (state_ == Opening) {
        if (x == open) {
          didOpen();
        } else if (x > width / 3 && velocity.x > 0) {
          animateOpening();
        } else {
          // The snap-back first completes the open so willClose and didClose follow a full open,
          // and delegates hear the steps in order.
          didOpen();
          willClose();
          animateClosing();
        }
      } else if (state_ == Closing) {
        if (x == 0) {
          didClose();
        } else if (x < 2 * width / 3 && velocity.x < 0) {
          animateClosing();
        } else {
          didClose();
          const kit::Rect noted = leftView_->frame();
          willOpen();
          // willOpen reset the menu to -kOpenGap; restoring the dragged frame lets it resume from
          // where it was instead of jumping.
          leftView_->setFrame(noted);
          animateOpening();
        }
      }
      break;
    }
    default:
      break;
  }
}

// --- Status bar: the menu decides while it opens, the centre otherwise.

kit::ViewController* XJMenuFrameController::childViewControllerForStatusBarStyle() const {
  return state_ == Opening ? left_.get() : center_.get();
}

kit::StatusBarStyle XJMenuFrameController::preferredStatusBarStyle() const {
  auto* c = childViewControllerForStatusBarStyle();
  // With no child to ask, the default style is used.
  return c ? c->preferredStatusBarStyle() : kit::StatusBarStyle::Default;
}

bool XJMenuFrameController::prefersStatusBarHidden() const {
  auto* c = childViewControllerForStatusBarStyle();
  return c && c->prefersStatusBarHidden();
}

}  // namespace kestrova
