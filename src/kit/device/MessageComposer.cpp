/*
 * Builds the text-message screen in loadView() and mirrors the recipients, body and bar tint into
 * it. Setters store their value and then call updateTexts() or applyTint(), which return early
 * until the view is loaded. loadView() calls both at its end, so values set before the screen
 * shows are applied then. Cancel and Send each call finish() with their result, which records only
 * the first and reports it to the delegate.
 */
#include "kit/device/MessageComposer.h"

#include <atomic>

#include "kit/ui/Font.h"
#include "kit/ui/Text.h"
#include "kit/ui/Window.h"

namespace kit {

namespace {

std::atomic<bool> gCanSendText{true};

const Color kDefaultTint = Color::hex(0x007aff);

std::string joined(const std::vector<std::string>& parts) {
  std::string text;
  for (const auto& part : parts) {
    // Example: {"a", "b"} joins to "a、b". An empty list gives an empty string, so the label shows
    // only the prefix.
    if (!text.empty()) text += "、";
    text += part;
  }
  return text;
}

}  // namespace

bool MessageComposer::canSendText() { return gCanSendText.load(); }

void MessageComposer::setCanSendText(bool can) { gCanSendText.store(can); }

MessageComposer::MessageComposer() = default;

void MessageComposer::setBody(std::string body) {
  body_ = std::move(body);
  updateTexts();
}

void MessageComposer::setRecipients(std::vector<std::string> recipients) {
  recipients_ = std::move(recipients);
  updateTexts();
}

void MessageComposer::setNavigationBarTintColor(std::optional<Color> color) {
  barTint_ = color;
  applyTint();
}

void MessageComposer::finish(MessageComposeResult result) {
  // Later calls return here, so a second tap cannot report a different outcome.
  if (result_) return;
  result_ = result;
  // The delegate usually dismisses this screen; keep it alive until the call returns.
  auto keep = weak_from_this().lock();
  if (auto delegate = delegate_.lock()) delegate->messageComposeViewController(*this, result);
}

void MessageComposer::loadView() {
  const Rect screen = mainScreenBounds();
  auto root = std::make_shared<View>(screen);
  root->setBackgroundColor(Color::white());
  root->setAutoresizingMask(autoresizing::FlexibleSize);

  bar_ = std::make_shared<View>(Rect(0, 0, screen.width(), kBarHeight));
  bar_->setBackgroundColor(Color::white(0.97));
  bar_->setAutoresizingMask(autoresizing::FlexibleWidth);
  root->addSubview(bar_);

  titleLabel_ = std::make_shared<Label>(Rect(80, 20, screen.width() - 160, 44));
  titleLabel_->setFont(Font::boldSystem(17));
  titleLabel_->setTextAlignment(TextAlignment::Center);
  titleLabel_->setText(kTitle);
  bar_->addSubview(titleLabel_);

  std::weak_ptr<ViewController> weak = weak_from_this();
  auto makeButton = [&](const char* title, Rect frame, MessageComposeResult result) {
    auto button = std::make_shared<Button>(frame);
    button->setTitle(std::string(title));
    button->titleLabel()->setFont(Font::system(17));
    button->addAction(ControlEvent::TouchUpInside, [weak, result](Control&) {
      // Captured weakly because the button sits in this controller's own view. The cast holds
      // since `weak` was taken from this MessageComposer.
      if (auto self = std::static_pointer_cast<MessageComposer>(weak.lock())) self->finish(result);
    });
    bar_->addSubview(button);
    return button;
  };
  cancelButton_ = makeButton(kCancelTitle, Rect(8, 20, 60, 44), MessageComposeResult::Cancelled);
  sendButton_ = makeButton(kSendTitle, Rect(screen.width() - 68, 20, 60, 44), MessageComposeResult::Sent);
  // Keeps Send at the right edge when the bar widens.
  sendButton_->setAutoresizingMask(autoresizing::FlexibleLeftMargin);

  recipientsLabel_ = std::make_shared<Label>(Rect(15, kBarHeight + 10, screen.width() - 30, 24));
  recipientsLabel_->setFont(Font::system(15));
  recipientsLabel_->setAutoresizingMask(autoresizing::FlexibleWidth);
  root->addSubview(recipientsLabel_);

  bodyLabel_ = std::make_shared<Label>(Rect(15, kBarHeight + 44, screen.width() - 30, 0));
  bodyLabel_->setFont(Font::system(15));
  bodyLabel_->setNumberOfLines(0);
  bodyLabel_->setLineBreakMode(LineBreakMode::WordWrap);
  bodyLabel_->setAutoresizingMask(autoresizing::FlexibleWidth);
  root->addSubview(bodyLabel_);

  setView(root);
  updateTexts();
  applyTint();
}

void MessageComposer::updateTexts() {
  if (!isViewLoaded()) return;
  recipientsLabel_->setText(kRecipientsPrefix + joined(recipients_));
  bodyLabel_->setText(body_);
  // The width comes from the current frame, which follows the parent through the flexible-width
  // mask. The height is refitted each time the text changes.
  const double width = bodyLabel_->frame().width();
  const Size fits = bodyLabel_->sizeThatFits(Size{width, kUnlimited});
  Rect frame = bodyLabel_->frame();
  frame.size.height = fits.height;
  bodyLabel_->setFrame(frame);
}

void MessageComposer::applyTint() {
  if (!isViewLoaded()) return;
  // Without a set tint, the buttons fall back to kDefaultTint and the title to black, while the
  // bar gets the empty optional itself.
  const Color tint = barTint_.value_or(kDefaultTint);
  bar_->setTintColor(barTint_);
  cancelButton_->setTitleColor(tint);
  // Highlighted titles use the same tint at 30% opacity.
  cancelButton_->setTitleColor(tint.withAlpha(0.3), controlstate::Highlighted);
  sendButton_->setTitleColor(tint);
  sendButton_->setTitleColor(tint.withAlpha(0.3), controlstate::Highlighted);
  titleLabel_->setTextColor(barTint_.value_or(Color::black()));
}

}  // namespace kit
