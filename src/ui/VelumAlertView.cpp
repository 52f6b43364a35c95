/*
 * Covers the screen, or a given parent's frame, and show() builds a centred box from
 * containerView_ and the button titles, then animates the dimming in. A tap goes through
 * buttonTouchUpInside to the dialog itself as default delegate (it closes), or to a delegate set
 * with setDelegate, and then to the callback. close() animates out and then strips and removes the
 * view; withdraw() removes it at once. The dialog must be owned by a shared_ptr for show and taps
 * to work, and its content and titles must be set before show, which does all the sizing.
 */
#include "ui/VelumAlertView.h"

#include "kit/ui/Keyboard.h"
#include "kit/ui/ViewController.h"
#include "kit/ui/Window.h"
#include "ui/FormCellSupport.h"
#include "ui/ImageUtilities.h"

namespace kestrova {

namespace {
// A light grey used for the border, the separator and the lines between buttons.
const kit::Color kLineColor = kit::Color::white(198 / 255.0);
}  // namespace

VelumAlertView::VelumAlertView(kit::Asker asker)
    : kit::View(kit::Rect(kit::Point{}, kit::mainScreenSize())), asker_(std::move(asker)) {
  // The tokens are the dialog's members: the registrations end with the dialog.
  auto& center = kit::NotificationCenter::defaultCenter();
  keyboardShowObserver_ = center.addObserver(kit::kKeyboardWillShowNotification,
                                             [this](const kit::Notification& n) { keyboardWillShow(n); });
  keyboardHideObserver_ = center.addObserver(kit::kKeyboardWillHideNotification,
                                             [this](const kit::Notification& n) { keyboardWillHide(n); });
}

VelumAlertView::VelumAlertView(kit::Asker asker, std::shared_ptr<kit::View> parentView)
    : VelumAlertView(std::move(asker)) {
  if (parentView) {
    // Only a non-null parent replaces the full-screen frame.
    setFrame(parentView->frame());
    parentView_ = std::move(parentView);
  }
}

VelumAlertView::~VelumAlertView() = default;

void VelumAlertView::setDelegate(std::weak_ptr<VelumAlertViewDelegate> delegate) {
  // After this the dialog no longer closes itself on a tap; the delegate or the callback has to
  // call close().
  selfDelegate_ = false;
  delegate_ = std::move(delegate);
}

// Also sets the button row to 50 and 1 points with titles, or 0 and 0 without. countDialogSize
// reads these, so this has to run first.
kit::Size VelumAlertView::countScreenSize() {
  const bool hasButtons = !buttonTitles_.empty();
  buttonHeight_ = hasButtons ? 50 : 0;
  buttonSpacerHeight_ = hasButtons ? 1 : 0;
  return kit::mainScreenSize();
}

kit::Size VelumAlertView::countDialogSize() const {
  const kit::Size content = containerView_ ? containerView_->frame().size : kit::Size{};
  // The default 300x150 content with buttons gives 300x201.
  return kit::Size{content.width, content.height + buttonHeight_ + buttonSpacerHeight_};
}

kit::Rect VelumAlertView::centredDialogFrame(double keyboardHeight) {
  const kit::Size screen = countScreenSize();
  const kit::Size dialog = countDialogSize();
  // For a 320x568 screen, a 216-point keyboard and a 300x201 dialog: x = 10, y = (568 - 216 - 201)
  // / 2 = 75.5.
  return kit::Rect((screen.width - dialog.width) * 0.5,
                   (screen.height - keyboardHeight - dialog.height) * 0.5, dialog.width, dialog.height);
}

std::shared_ptr<kit::View> VelumAlertView::createContainerView() {
  // Without setSubView, the content is an empty 300x150 view.
  if (!containerView_) containerView_ = std::make_shared<kit::View>(kit::Rect(0, 0, 300, 150));
  const kit::Size screen = countScreenSize();
  const kit::Size dialog = countDialogSize();
  // The dialog's own frame is reset to full screen at the origin, replacing any parent frame set
  // in the constructor.
  setFrame(kit::Rect(0, 0, screen.width, screen.height));

  auto box = std::make_shared<kit::View>(kit::Rect((screen.width - dialog.width) * 0.5,
                                                   (screen.height - dialog.height) * 0.5, dialog.width,
                                                   dialog.height));
  box->setClipsToBounds(true);
  box->setBackgroundColor(kit::Color::white(1, 0.97));
  box->setCornerRadius(7);
  box->setBorderColor(kLineColor);
  box->setBorderWidth(1);
  kit::Shadow shadow;
  shadow.radius = 12;
  shadow.opacity = 0.1;
  shadow.offset = kit::Size{-6, -6};
  shadow.color = kit::Color::black();
  box->setShadow(shadow);

  auto separator = std::make_shared<kit::View>(
      kit::Rect(0, dialog.height - buttonHeight_ - buttonSpacerHeight_, dialog.width, buttonSpacerHeight_));
  separator->setBackgroundColor(kLineColor);
  box->addSubview(separator);
  box->addSubview(containerView_);
  addButtonsToView(*box);
  return box;
}

void VelumAlertView::addButtonsToView(kit::View& dialogView) {
  if (buttonTitles_.empty()) return;
  const double w = dialogView.bounds().size.width;
  const double h = dialogView.bounds().size.height;
  const double n = static_cast<double>(buttonTitles_.size());
  const kit::ImagePtr highlight =
      stretchableImageByCenter(*imageWithColor(rgb255(217, 217, 217), kit::Size{1, 1}));
  // The buttons hold the dialog weakly, so a tap after the dialog is freed does nothing.
  std::weak_ptr<kit::View> weak = weak_from_this();
  for (size_t i = 0; i < buttonTitles_.size(); ++i) {
    auto button = std::make_shared<kit::Button>(
        kit::Rect(w / n * static_cast<double>(i), h - buttonHeight_, w / n, buttonHeight_));
    // The tag is the button index that the delegate and the callback receive.
    button->setTag(static_cast<int>(i));
    button->addAction(kit::ControlEvent::TouchUpInside, [weak](kit::Control& control) {
      if (auto self = weak.lock()) {
        static_cast<VelumAlertView&>(*self).buttonTouchUpInside(static_cast<kit::Button&>(control));
      }
    });
    button->setTitle(buttonTitles_[i]);
    button->setTitleColor(rgb255(0, 138, 255));
    button->setBackgroundImage(highlight, kit::controlstate::Highlighted);
    button->titleLabel()->setFont(i == 1 ? kit::Font::boldSystem(17) : kit::Font::system(17));
    dialogView.addSubview(button);
    if (i + 1 < buttonTitles_.size()) {
      const kit::Rect frame = button->frame();
      // A 1-point line lies along the right edge of each button except the last.
      auto line = std::make_shared<kit::View>(kit::Rect(frame.maxX() - 1, frame.y(), 1, frame.height()));
      line->setBackgroundColor(kLineColor);
      dialogView.addSubview(line);
    }
  }
}

void VelumAlertView::applyMotionEffects() {
  // The device has no motion sensor here; the dialog stays put.
}

void VelumAlertView::show() {
  // Resetting this lets a dialog shown again after close take taps again.
  closing_ = false;
  dialogView_ = createContainerView();
  if (useMotionEffects_) applyMotionEffects();
  // The starting state for the pop-in: half transparent and scaled by 1.3, animated to opaque and
  // to identity.
  dialogView_->setAlpha(0.5);
  dialogView_->setTransform(kit::Transform::scale(1.3, 1.3));
  setBackgroundColor(kit::Color::black().withAlpha(0));
  addSubview(dialogView_);

  auto self = weak_from_this().lock();
  if (!self) return;  // only a dialog owned by a shared_ptr can be put on screen
  if (parentView_) {
    parentView_->addSubview(self);
  } else if (auto window = kit::Window::keyWindow()) {
    // Without a parent, the frame keeps its size but moves to the origin of the root view or
    // window.
    setFrame(kit::Rect(0, 0, frame().width(), frame().height()));
    if (auto root = window->rootViewController())
      root->view()->addSubview(self);
    else
      window->addSubview(self);
  }
  // The copy keeps the box alive inside the animation block.
  auto box = dialogView_;
  kit::View::animate(0.2, [this, box] {
    setBackgroundColor(kit::Color::black().withAlpha(0.4));
    box->setAlpha(1);
    box->setTransform(kit::Transform::identity());
  });
}

void VelumAlertView::close() {
  // Without a dialog view, show() never ran. closing_ makes a second close do nothing.
  if (!dialogView_ || closing_) return;
  closing_ = true;
  auto box = dialogView_;
  // The transform in effect is kept while the box jumps to identity and full alpha; the shrink
  // then ends at that transform scaled by 0.6.
  const kit::Transform current = box->transform();
  box->setTransform(kit::Transform::identity());
  box->setAlpha(1);
  std::weak_ptr<kit::View> weak = weak_from_this();
  kit::View::animate(
      0.2,
      [this, box, current] {
        setBackgroundColor(kit::Color::black().withAlpha(0));
        box->setTransform(current.scaled(0.6, 0.6));
        box->setAlpha(0);
      },
      [weak](bool) {
        auto self = weak.lock();
        if (!self) return;
        while (!self->subviews().empty()) self->subviews().back()->removeFromSuperview();
        self->removeFromSuperview();
      });
}

void VelumAlertView::withdraw() {
  // Set first, so taps that are already queued are ignored.
  closing_ = true;
  // Holds the dialog alive while it leaves its superview, which may hold the last owning pointer.
  auto keep = weak_from_this().lock();
  while (!subviews().empty()) subviews().back()->removeFromSuperview();
  removeFromSuperview();
}

void VelumAlertView::buttonTouchUpInside(const kit::Button& button) {
  // A dialog on its way out has answered already: a late tap must not answer again.
  if (closing_) return;
  // Keeps the dialog alive through delegate code that may close or release it.
  auto keep = weak_from_this().lock();
  if (selfDelegate_) {
    velumdialogButtonTouchUpInside(*this, button.tag());
  } else if (auto d = delegate_.lock()) {
    d->velumdialogButtonTouchUpInside(*this, button.tag());
  }
  // The callback runs after either delegate path, even when the default path has just started
  // closing.
  if (onButtonTouchUpInside_) onButtonTouchUpInside_(*this, button.tag());
}

void VelumAlertView::velumdialogButtonTouchUpInside(VelumAlertView&, int) { close(); }

void VelumAlertView::keyboardWillShow(const kit::Notification& notification) {
  if (!dialogView_) return;
  const auto info = kit::keyboardInfo(notification);
  // Uses the height of the keyboard's starting frame; without keyboard info, it centres as if no
  // keyboard shows.
  const double keyboardHeight = info ? info->frameBegin.height() : 0;
  auto box = dialogView_;
  const kit::Rect frame = centredDialogFrame(keyboardHeight);
  kit::View::animate(0.2, [box, frame] { box->setFrame(frame); });
}

void VelumAlertView::keyboardWillHide(const kit::Notification&) {
  if (!dialogView_) return;
  auto box = dialogView_;
  const kit::Rect frame = centredDialogFrame(0);
  kit::View::animate(0.2, [box, frame] { box->setFrame(frame); });
}

}  // namespace kestrova
