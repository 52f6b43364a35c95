/*
 * Builds and runs a sheet of buttons on a ModalPanel. The constructor and the setters keep a list
 * of titles and two indices, cancel and destructive. buildButtons makes one Button per title again
 * after each change, and layoutSubviews stacks them at the bottom of the bounds with the cancel
 * button set apart. A tap travels from the button through its panel to clicked. clicked tells the
 * delegate, then the handler, then dismisses; a touch outside the panel counts as cancel.
 */
#include "kit/ui/ActionSheet.h"

#include <algorithm>

#include "kit/ui/ViewController.h"
#include "kit/ui/Window.h"

namespace kit {

ActionSheet::ActionSheet(Asker asker, std::string title, std::weak_ptr<ActionSheetDelegate> delegate,
                         std::optional<std::string> cancelButtonTitle,
                         std::optional<std::string> destructiveButtonTitle,
                         std::vector<std::string> otherButtonTitles)
    : ModalPanel(mainScreenBounds()),
      asker_(std::move(asker)),
      title_(std::move(title)),
      delegate_(std::move(delegate)) {
  // The sheet itself covers the whole screen; this translucent black dims everything behind the
  // panel.
  setBackgroundColor(Color::black().withAlpha(0.4));
  setAutoresizingMask(autoresizing::FlexibleSize);
  panel_ = std::make_shared<View>();
  addSubview(panel_);
  titleLabel_ = std::make_shared<Label>();
  titleLabel_->setText(title_);
  titleLabel_->setFont(Font::system(13));
  titleLabel_->setTextColor(Color::hex(0x8F8E94));
  titleLabel_->setTextAlignment(TextAlignment::Center);
  titleLabel_->setNumberOfLines(0);
  titleLabel_->setLineBreakMode(LineBreakMode::WordWrap);
  titleLabel_->setBackgroundColor(Color::white(0.97));
  panel_->addSubview(titleLabel_);
  // Titles are ordered destructive (index 0), then the others, then cancel, so with a destructive
  // title, two others and a cancel title the cancel index is 3.
  if (destructiveButtonTitle) {
    titles_.push_back(*destructiveButtonTitle);
    destructiveIndex_ = 0;
  }
  for (auto& t : otherButtonTitles) titles_.push_back(t);
  if (cancelButtonTitle) {
    titles_.push_back(*cancelButtonTitle);
    cancelIndex_ = numberOfButtons() - 1;
  }
  buildButtons();
}

// Every change rebuilds all buttons, so fonts, tints and actions always match the current indices.
int ActionSheet::addButton(std::string title) {
  titles_.push_back(std::move(title));
  buildButtons();
  return numberOfButtons() - 1;
}

std::string ActionSheet::buttonTitle(int index) const {
  return (index >= 0 && index < numberOfButtons()) ? titles_[static_cast<size_t>(index)] : std::string();
}

void ActionSheet::setCancelButtonIndex(int index) {
  // Any out-of-range index, -1 included, clears the cancel button instead of failing.
  cancelIndex_ = (index >= 0 && index < numberOfButtons()) ? index : -1;
  buildButtons();
}

void ActionSheet::setDestructiveButtonIndex(int index) {
  destructiveIndex_ = (index >= 0 && index < numberOfButtons()) ? index : -1;
  buildButtons();
}

// With three buttons, destructive 0 and cancel 2, this returns 1; it returns -1 when every button
// is cancel or destructive.
int ActionSheet::firstOtherButtonIndex() const {
  for (int i = 0; i < numberOfButtons(); ++i) {
    if (i != cancelIndex_ && i != destructiveIndex_) return i;
  }
  return -1;
}

std::shared_ptr<Button> ActionSheet::buttonView(int index) const {
  return (index >= 0 && index < static_cast<int>(buttons_.size())) ? buttons_[static_cast<size_t>(index)]
                                                                   : nullptr;
}

void ActionSheet::buildButtons() {
  // Old buttons are detached before the list is cleared, so rebuilding never leaves stale buttons
  // in the panel.
  for (auto& b : buttons_) b->removeFromSuperview();
  buttons_.clear();
  for (int i = 0; i < numberOfButtons(); ++i) {
    auto button = std::make_shared<Button>();
    button->setTitle(titles_[static_cast<size_t>(i)]);
    const Color tint = i == destructiveIndex_ ? Color::hex(0xFF3B30) : Color::hex(0x007AFF);
    button->setTitleColor(tint);
    button->setTitleColor(tint.withAlpha(0.3), controlstate::Highlighted);
    button->titleLabel()->setFont(i == cancelIndex_ ? Font::boldSystem(20) : Font::system(20));
    button->setBackgroundColor(Color::white(0.97));
    // The action captures only the index. It finds the sheet at tap time as the superview of the
    // button's panel, so a button that is no longer inside a sheet does nothing.
    button->addAction(ControlEvent::TouchUpInside, [i](Control& c) {
      View* panel = c.superview();
      if (auto* sheet = panel ? dynamic_cast<ActionSheet*>(panel->superview()) : nullptr) sheet->clicked(i);
    });
    panel_->addSubview(button);
    buttons_.push_back(button);
  }
  layoutSubviews();
}

void ActionSheet::layoutSubviews() {
  const Rect b = bounds();
  const double width = b.width() - 2 * kMargin;
  double y = 0;
  // The title area is the wrapped text height, measured two margins narrower than the panel, plus
  // 14 points above and below. An empty title gets an empty frame, and the buttons start at the
  // top.
  if (!title_.empty()) {
    const double h =
        textSize(title_, titleLabel_->font(), Size{width - 2 * kMargin, kUnlimited}, LineBreakMode::WordWrap)
            .height +
        2 * 14;
    titleLabel_->setFrame(Rect(0, 0, width, h));
    y = h;
  } else {
    titleLabel_->setFrame(Rect());
  }
  for (int i = 0; i < numberOfButtons(); ++i) {
    // The cancel button is skipped here and placed below the others after an extra kMargin gap.
    if (i == cancelIndex_) continue;
    buttons_[static_cast<size_t>(i)]->setFrame(Rect(0, y, width, kButtonHeight));
    y += kButtonHeight;
  }
  if (cancelIndex_ >= 0) {
    y += kMargin;
    buttons_[static_cast<size_t>(cancelIndex_)]->setFrame(Rect(0, y, width, kButtonHeight));
    y += kButtonHeight;
  }
  // The panel is pinned to the bottom. For example, with bounds height 600, two buttons, a cancel
  // button and no title, y = 44 + 44 + 8 + 44 = 140, so the panel's top is at 600 - 8 - 140 = 452.
  panel_->setFrame(Rect(kMargin, b.maxY() - kMargin - y, width, y));
}

void ActionSheet::showInView(const View& view) {
  std::shared_ptr<Window> window;
  // Uses the shared owner of the view's window; it falls back to the key window when the view has
  // no window or that window is not shared-owned.
  if (Window* w = view.window()) window = std::dynamic_pointer_cast<Window>(w->weak_from_this().lock());
  if (!window) window = Window::keyWindow();
  presentIn(
      window,
      [this] {
        if (auto d = delegate()) d->actionSheetWillPresent(*this);
      },
      [this] {
        if (auto d = delegate()) d->actionSheetDidPresent(*this);
      });
}

void ActionSheet::touchesEnded(const Touches& touches) {
  // A tap on the dimmed area outside the panel cancels.
  if (touches.empty() || cancelIndex_ < 0) return;
  // Only a touch whose location in the sheet falls outside the panel's frame cancels.
  if (!panel_->frame().contains(touches.front().locationIn(this))) clicked(cancelIndex_);
}

void ActionSheet::clicked(int index) {
  // A tap during dismissal is ignored, so the delegate and handler hear each choice once.
  if (isDismissing()) return;
  // Holds the sheet alive until dismissal starts, even if the delegate or handler drops its last
  // other owner.
  auto keep = weak_from_this().lock();
  if (auto d = delegate()) d->actionSheetClickedButton(*this, index);
  if (handler_) handler_(*this, index);
  dismissWithClickedButtonIndex(index, true);
}

// The will-dismiss callback uses this; the did-dismiss callback reaches the sheet through the
// panel it is given.
void ActionSheet::dismissWithClickedButtonIndex(int index, bool animated) {
  dismiss(
      animated,
      [this, index] {
        if (auto d = delegate()) d->actionSheetWillDismiss(*this, index);
      },
      [index](ModalPanel& panel) {
        auto& self = static_cast<ActionSheet&>(panel);
        if (auto d = self.delegate()) d->actionSheetDidDismiss(self, index);
      });
}

}  // namespace kit
