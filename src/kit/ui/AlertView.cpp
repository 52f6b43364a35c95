/*
 * Builds and runs an alert box on a ModalPanel: title and message labels plus one Button per title
 * in titles_, with an optional cancel index. Changing the buttons or the cancel index rebuilds
 * them, and changing the text lays the box out again, so layoutSubviews sizes the box to its
 * contents and centers it. Taps reach clicked through the button's superviews. clicked informs the
 * delegate, then the handler, then dismisses. ModalPanel's dismiss is wrapped with will-dismiss
 * and did-dismiss delegate calls.
 */
#include "kit/ui/AlertView.h"

#include <algorithm>

#include "kit/ui/ViewController.h"
#include "kit/ui/Window.h"

namespace kit {

namespace {
constexpr double kPadding = 16;
// One tint for every button; the cancel button differs only by its bold font.
const Color kButtonTint = Color::hex(0x007AFF);
}  // namespace

AlertView::AlertView(Asker asker, std::string title, std::string message,
                     std::weak_ptr<AlertViewDelegate> delegate, std::optional<std::string> cancelButtonTitle,
                     std::vector<std::string> otherButtonTitles)
    : ModalPanel(mainScreenBounds()),
      asker_(std::move(asker)),
      title_(std::move(title)),
      message_(std::move(message)),
      delegate_(std::move(delegate)) {
  setBackgroundColor(Color::black().withAlpha(0.4));
  setAutoresizingMask(autoresizing::FlexibleSize);
  // The height of 100 is provisional; layoutSubviews replaces the frame with one fitted to the
  // contents.
  box_ = std::make_shared<View>(Rect(0, 0, kWidth, 100));
  box_->setBackgroundColor(Color::white(0.97));
  box_->setCornerRadius(7);
  box_->setClipsToBounds(true);
  addSubview(box_);
  titleLabel_ = std::make_shared<Label>();
  titleLabel_->setFont(Font::boldSystem(17));
  titleLabel_->setTextAlignment(TextAlignment::Center);
  titleLabel_->setNumberOfLines(0);
  titleLabel_->setLineBreakMode(LineBreakMode::WordWrap);
  box_->addSubview(titleLabel_);
  messageLabel_ = std::make_shared<Label>();
  messageLabel_->setFont(Font::system(13));
  messageLabel_->setTextAlignment(TextAlignment::Center);
  messageLabel_->setNumberOfLines(0);
  messageLabel_->setLineBreakMode(LineBreakMode::WordWrap);
  box_->addSubview(messageLabel_);
  titleLabel_->setText(title_);
  messageLabel_->setText(message_);
  if (cancelButtonTitle) {
    titles_.push_back(*cancelButtonTitle);
    // When given, cancel is always button 0 at construction; setCancelButtonIndex can move it
    // later.
    cancelIndex_ = 0;
  }
  for (auto& t : otherButtonTitles) titles_.push_back(t);
  buildButtons();
}

void AlertView::setTitle(std::string title) {
  title_ = std::move(title);
  titleLabel_->setText(title_);
  layoutSubviews();
}

void AlertView::setMessage(std::string message) {
  message_ = std::move(message);
  messageLabel_->setText(message_);
  layoutSubviews();
}

int AlertView::addButton(std::string title) {
  titles_.push_back(std::move(title));
  buildButtons();
  return numberOfButtons() - 1;
}

std::string AlertView::buttonTitle(int index) const {
  return (index >= 0 && index < numberOfButtons()) ? titles_[static_cast<size_t>(index)] : std::string();
}

void AlertView::setCancelButtonIndex(int index) {
  // Any out-of-range index, -1 included, leaves the alert without a cancel button.
  cancelIndex_ = (index >= 0 && index < numberOfButtons()) ? index : -1;
  buildButtons();
}

// With cancel at 0 and two more buttons this returns 1; with no cancel it returns 0 whenever any
// button exists.
int AlertView::firstOtherButtonIndex() const {
  for (int i = 0; i < numberOfButtons(); ++i) {
    if (i != cancelIndex_) return i;
  }
  return -1;
}

std::shared_ptr<Button> AlertView::buttonView(int index) const {
  return (index >= 0 && index < static_cast<int>(buttons_.size())) ? buttons_[static_cast<size_t>(index)]
                                                                   : nullptr;
}

void AlertView::buildButtons() {
  for (auto& b : buttons_) b->removeFromSuperview();
  buttons_.clear();
  for (int i = 0; i < numberOfButtons(); ++i) {
    auto button = std::make_shared<Button>();
    button->setTitle(titles_[static_cast<size_t>(i)]);
    button->setTitleColor(kButtonTint);
    button->setTitleColor(kButtonTint.withAlpha(0.3), controlstate::Highlighted);
    button->titleLabel()->setFont(i == cancelIndex_ ? Font::boldSystem(17) : Font::system(17));
    // Reached through the button's superviews, which are gone once the alert is.
    button->addAction(ControlEvent::TouchUpInside, [i](Control& c) {
      View* box = c.superview();
      if (auto* alert = box ? dynamic_cast<AlertView*>(box->superview()) : nullptr) alert->clicked(i);
    });
    box_->addSubview(button);
    buttons_.push_back(button);
  }
  layoutSubviews();
}

void AlertView::layoutSubviews() {
  const Rect b = bounds();
  const double inner = kWidth - 2 * kPadding;
  // Each label with text adds its wrapped height plus 4; an empty label gets a zero-height frame
  // and adds nothing.
  double y = kPadding + 4;
  auto place = [&](const std::shared_ptr<Label>& label) {
    const Size s = label->text().empty() ? Size{}
                                         : textSize(label->text(), label->font(), Size{inner, kUnlimited},
                                                    LineBreakMode::WordWrap);
    label->setFrame(Rect(kPadding, y, inner, s.height));
    if (s.height > 0) y += s.height + 4;
  };
  place(titleLabel_);
  place(messageLabel_);
  // The last label's trailing 4 plus this step leaves exactly kPadding before the buttons; with
  // both labels empty, y is 20 + 12 = 32.
  y += kPadding - 4;
  // Two buttons side by side (cancel on the left); otherwise one per row, cancel last.
  std::vector<int> order;
  for (int i = 0; i < numberOfButtons(); ++i) {
    if (i != cancelIndex_) order.push_back(i);
  }
  if (cancelIndex_ >= 0) {
    if (numberOfButtons() == 2) {
      order.insert(order.begin(), cancelIndex_);
    } else {
      order.push_back(cancelIndex_);
    }
  }
  // Two buttons without any cancel also sit side by side, in index order.
  if (order.size() == 2) {
    for (size_t k = 0; k < 2; ++k) {
      // Each half is 135 wide, at x 0 for k = 0 and x 135 for k = 1.
      buttons_[static_cast<size_t>(order[k])]->setFrame(Rect(k * kWidth / 2, y, kWidth / 2, kButtonHeight));
    }
    y += kButtonHeight;
  } else {
    for (int index : order) {
      buttons_[static_cast<size_t>(index)]->setFrame(Rect(0, y, kWidth, kButtonHeight));
      y += kButtonHeight;
    }
  }
  // Example: a one-line title 20 high, no message and two side-by-side buttons give y = 20 + 20 +
  // 4 + 12 + 44 = 100, so the box's top sits 50 above the middle of the bounds.
  box_->setFrame(Rect(b.midX() - kWidth / 2, b.midY() - y / 2, kWidth, y));
}

void AlertView::show() {
  presentIn(
      Window::keyWindow(),
      [this] {
        if (auto d = delegate()) d->alertViewWillPresent(*this);
      },
      [this] {
        if (auto d = delegate()) d->alertViewDidPresent(*this);
      });
}

void AlertView::clicked(int index) {
  // A tap during dismissal is ignored, so each choice is reported once.
  if (isDismissing()) return;
  // Holds the alert alive until dismissal starts, even if the delegate or handler drops its last
  // other owner.
  auto keep = weak_from_this().lock();
  if (auto d = delegate()) d->alertViewClickedButton(*this, index);
  if (handler_) handler_(*this, index);
  dismissWithClickedButtonIndex(index, true);
}

void AlertView::dismissWithClickedButtonIndex(int index, bool animated) {
  dismiss(
      animated,
      [this, index] {
        if (auto d = delegate()) d->alertViewWillDismiss(*this, index);
      },
      [index](ModalPanel& panel) {
        auto& self = static_cast<AlertView&>(panel);
        if (auto d = self.delegate()) d->alertViewDidDismiss(self, index);
      });
}

}  // namespace kit
