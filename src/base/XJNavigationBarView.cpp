/*
 * Builds a screen's bar. The constructor lays out a default back button and a title label on the
 * content row. setLeftButton and setRightButton swap the side buttons and may narrow the title.
 * setIsBlur chooses the background, which setNavBackColor and setIsTransparent then adjust. The
 * back button reaches clickBackButton through its superview, and that forwards to the block the
 * screen sets.
 */
#include "base/XJNavigationBarView.h"

#include <algorithm>

#include "base/SystemVersion.h"
#include "base/XJNavigationBar.h"
#include "kit/ui/Text.h"
#include "kit/ui/Window.h"

namespace kestrova {

namespace {

bool modernSystem() { return systemVersionAtLeast("7.0"); }

std::shared_ptr<kit::Button> imageButton(XJNavigationBarView::Action action, const char* normal,
                                         const char* highlighted) {
  return XJNavigationBarView::createNavImageButtonWithTarget(std::move(action), normal, highlighted, false);
}

}  // namespace

double XJNavigationBarView::barHeight() { return modernSystem() ? 64 : 44; }
double XJNavigationBarView::rowY() { return modernSystem() ? 22 : 2; }

// --- Factories

std::shared_ptr<kit::Button> XJNavigationBarView::createNavImageButtonWithTarget(
    Action action, const std::string& normalName, const std::string& highlightName, bool isBackgroundImage) {
  auto button = std::make_shared<kit::Button>(kit::ButtonType::Custom);
  // A null action adds no handler, so the button then does nothing when tapped.
  if (action) button->addAction(kit::ControlEvent::TouchUpInside, std::move(action));
  auto set = [&](const std::string& name, unsigned state) {
    if (name.empty()) return;
    if (isBackgroundImage) {
      button->setBackgroundImage(kit::imageNamed(name), state);
    } else {
      button->setImage(kit::imageNamed(name), state);
    }
  };
  set(normalName, kit::controlstate::Normal);
  set(highlightName, kit::controlstate::Highlighted);
  return button;
}

std::shared_ptr<kit::Button> XJNavigationBarView::createNavTextButtonWithTarget(Action action,
                                                                                const std::string& title) {
  // With no image names the button gets no images, so the background flag has no effect here.
  auto button = createNavImageButtonWithTarget(std::move(action), "", "", true);
  button->setTitle(title);
  button->setTitleColor(kit::Color::white());
  button->titleLabel()->setFont(kit::Font::system(14));
  return button;
}

std::shared_ptr<kit::Button> XJNavigationBarView::userButtonWithTarget(Action action) {
  // Each of these factories sets the name's default picture for the normal state and its focus
  // picture for the highlighted state, as foreground images.
  return imageButton(std::move(action), "icon_menu_default", "icon_menu_focus");
}
std::shared_ptr<kit::Button> XJNavigationBarView::shareButtonWithTarget(Action action) {
  return imageButton(std::move(action), "icon_share_default", "icon_share_focus");
}
std::shared_ptr<kit::Button> XJNavigationBarView::backButtonWithTarget(Action action) {
  return imageButton(std::move(action), "icon_back_default", "icon_back_focus");
}
std::shared_ptr<kit::Button> XJNavigationBarView::moreButtonWithTarget(Action action) {
  return imageButton(std::move(action), "icon_more_default", "icon_more_focus");
}
std::shared_ptr<kit::Button> XJNavigationBarView::noticeButtonWithTarget(Action action) {
  return imageButton(std::move(action), "icon_news_default", "icon_news_focus");
}
std::shared_ptr<kit::Button> XJNavigationBarView::noticeDotButtonWithTarget(Action action) {
  return imageButton(std::move(action), "icon_news_dot_default", "icon_news_dot_focus");
}
std::shared_ptr<kit::Button> XJNavigationBarView::infomationButtonWithTarget(Action action) {
  return imageButton(std::move(action), "icon_info_default", "icon_info_focus");
}
std::shared_ptr<kit::Button> XJNavigationBarView::arrowCloseButtonWithTarget(Action action) {
  return imageButton(std::move(action), "icon_back_bottom_default", "icon_back_bottom_focus");
}

// --- Set-up

XJNavigationBarView::XJNavigationBarView(const kit::Rect& frame) : kit::View(frame) {
  setBackgroundColor(kit::Color::clear());
  // The default back button finds the bar as its superview, so it never calls a bar that is gone.
  setLeftButton(backButtonWithTarget([](kit::Control& sender) {
    // If the button has been moved into a view that is not a bar, the tap does nothing.
    if (auto* bar = dynamic_cast<XJNavigationBarView*>(sender.superview())) bar->clickBackButton(&sender);
  }));
  const double width = kit::mainScreenSize().width;
  // The label leaves 50 on each side for the 40-wide side buttons: on a 320-wide screen it runs
  // from 50 to 270.
  titleLabel_ = std::make_shared<kit::Label>(kit::Rect(50, rowY(), width - 100, kItemHeight));
  titleLabel_->setBackgroundColor(kit::Color::clear());
  titleLabel_->setTextColor(kit::Color::white());
  titleLabel_->setFont(kit::Font::system(19));
  titleLabel_->setTextAlignment(kit::TextAlignment::Center);
  addSubview(titleLabel_);
}

void XJNavigationBarView::setTitle(const std::string& title) {
  titleLabel_->setText(title);
  title_ = title;
}

void XJNavigationBarView::setLeftButton(std::shared_ptr<kit::Button> button) {
  if (leftButton_) leftButton_->removeFromSuperview();
  leftButton_ = std::move(button);
  if (!leftButton_) return;
  leftButton_->setFrame(kit::Rect(0, rowY(), kItemHeight, kItemHeight));
  addSubview(leftButton_);
}

void XJNavigationBarView::setRightButton(std::shared_ptr<kit::Button> button) {
  if (rightButton_) rightButton_->removeFromSuperview();
  rightButton_ = std::move(button);
  if (!rightButton_) return;
  const double width = kit::mainScreenSize().width;
  const auto& label = rightButton_->titleLabel();
  // A button with title text is sized to that text, measured against one row of the screen's
  // width; a button without title text is laid out as an image button.
  if (label && !label->text().empty()) {
    const double textWidth = kit::textSize(label->text(), label->font(), kit::Size{width, kItemHeight},
                                           kit::LineBreakMode::CharWrap)
                                 .width;
    // The button ends 5 from the right edge. On a 320-wide screen a 60-wide text gives x 250 and
    // width 65, and the margin of 70 leaves the title 180 wide from x 70. A 30-wide text keeps the
    // margin of 50.
    rightButton_->setFrame(kit::Rect(width - textWidth - 10, rowY(), textWidth + 5, kItemHeight));
    // The title keeps clear of the button on both sides, so it stays centred.
    const double margin = std::max(50.0, textWidth + 10);
    titleLabel_->setFrame(kit::Rect(margin, rowY(), width - 2 * margin, kItemHeight));
  } else {
    // An image button is a 40-wide square at the right edge, and the title keeps the frame it
    // already had.
    rightButton_->setFrame(kit::Rect(width - kItemHeight, rowY(), kItemHeight, kItemHeight));
  }
  addSubview(rightButton_);
}

// --- Background

void XJNavigationBarView::setIsBlur(bool blur) {
  // Only from 7.0 does blur swap in the tinted bar; that bar is made once, at the bounds of that
  // moment, and reused.
  if (blur && modernSystem()) {
    if (backView_) backView_->removeFromSuperview();
    if (!navigationBar_) navigationBar_ = std::make_shared<XJNavigationBar>(bounds());
    addSubview(navigationBar_);
    sendSubviewToBack(navigationBar_.get());
    isBlur_ = true;
    return;
  }
  // Otherwise, and also for a blur request below 7.0, the picture background is built: a fresh
  // picture view sized for the system, hidden when transparent, with a one-point line at 14% black
  // along the bottom.
  if (navigationBar_) navigationBar_->removeFromSuperview();
  if (!backView_) backView_ = std::make_shared<kit::View>(bounds());
  backImageView_ = std::make_shared<kit::ImageView>(bounds());
  backImageView_->setImage(kit::imageNamed(modernSystem() ? "titlebar_640x128" : "titlebar_640x88"));
  backImageView_->setAlpha(isTransparent_ ? 0 : 1);
  backView_->addSubview(backImageView_);
  const kit::Rect back = backView_->bounds();
  auto line = std::make_shared<kit::View>(kit::Rect(0, back.height() - 1, back.width(), 1));
  line->setBackgroundColor(kit::Color::black().withAlpha(0.14));
  backView_->addSubview(line);
  addSubview(backView_);
  sendSubviewToBack(backView_.get());
  // Below 7.0 a blur request still records isBlur_ as true, which is why setNavBackColor checks
  // the system version again.
  isBlur_ = blur;
}

void XJNavigationBarView::setIsTransparent(bool transparent) {
  isTransparent_ = transparent;
  if (backImageView_) backImageView_->setAlpha(transparent ? 0 : 1);
}

void XJNavigationBarView::setNavBackColor(const kit::Color& color) {
  // The colour goes to whichever background is in use. If neither has been made yet, it is only
  // stored, and setIsBlur does not apply it later.
  if (isBlur_ && modernSystem() && navigationBar_) {
    navigationBar_->setBarTintColor(color);
  } else if (backView_) {
    backView_->setBackgroundColor(color);
  }
  navBackColor_ = color;
}

// --- Actions and navigation views

void XJNavigationBarView::clickBackButton(kit::Control* sender) {
  if (backActionBlock_) {
    auto block = backActionBlock_;  // the block may replace itself
    block(sender);
  }
}

void XJNavigationBarView::showNavigationView(const std::shared_ptr<kit::View>& view, bool animated) {
  if (!view) return;
  // The side buttons and the title hide first. The view is detached from any earlier superview, so
  // it is added only once, and it starts at alpha 0.4.
  hideBarItem(true);
  view->removeFromSuperview();
  view->setAlpha(0.4);
  addSubview(view);
  if (animated) {
    kit::View::animate(0.2, [&] { view->setAlpha(1); });
  } else {
    view->setAlpha(1);
  }
}

void XJNavigationBarView::hideNavigationView(const std::shared_ptr<kit::View>& view) {
  // This shows all three items again, including a title label that addTitleView had hidden; the
  // view is removed only while it is still in this bar.
  hideBarItem(false);
  if (view && view->superview() == this) view->removeFromSuperview();
}

void XJNavigationBarView::hideBarItem(bool hidden) {
  if (leftButton_) leftButton_->setHidden(hidden);
  if (rightButton_) rightButton_->setHidden(hidden);
  if (titleLabel_) titleLabel_->setHidden(hidden);
}

void XJNavigationBarView::addTitleView(const std::shared_ptr<kit::View>& view) {
  if (!view) return;
  titleLabel_->setHidden(true);
  const kit::Rect label = titleLabel_->frame();
  const kit::Size size = view->frame().size;
  // Centres the view on the label's frame: a label at (50, 22, 220, 40) and a 100 × 30 view put it
  // at (110, 27).
  view->setFrame(kit::Rect(label.x() + (label.width() - size.width) / 2,
                           label.y() + (label.height() - size.height) / 2, size.width, size.height));
  addSubview(view);
}

}  // namespace kestrova
