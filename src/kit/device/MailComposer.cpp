/*
 * Builds the mail screen in loadView() and keeps its labels in step with the subject, body and
 * attachments. Each setter stores its value and calls updateTexts(), which does nothing until the
 * view is loaded. loadView() calls it once at the end, so values set earlier appear then. Each of
 * the bar's three buttons calls finish() with its own result, which records the first result and
 * reports it to the delegate.
 */
#include "kit/device/MailComposer.h"

#include <atomic>

#include "kit/ui/Font.h"
#include "kit/ui/Text.h"
#include "kit/ui/Window.h"

namespace kit {

namespace {

std::atomic<bool> gCanSendMail{true};

const Color kTint = Color::hex(0x007aff);

// What the body shows: an HTML body without its tags.
std::string plainText(const std::string& body, bool html) {
  if (!html) return body;
  std::string text;
  bool inTag = false;
  // Everything between '<' and '>' is dropped: "<p>Hi <b>you</b></p>" shows as "Hi you".
  for (char c : body) {
    if (c == '<') inTag = true;
    else if (c == '>') inTag = false;
    else if (!inTag) text += c;
  }
  return text;
}

}  // namespace

bool MailComposer::canSendMail() { return gCanSendMail.load(); }

void MailComposer::setCanSendMail(bool can) { gCanSendMail.store(can); }

MailComposer::MailComposer() = default;

void MailComposer::setSubject(std::string subject) {
  subject_ = std::move(subject);
  updateTexts();
}

void MailComposer::setMessageBody(std::string body, bool isHTML) {
  body_ = std::move(body);
  bodyIsHTML_ = isHTML;
  updateTexts();
}

void MailComposer::addAttachmentData(Bytes data, std::string mimeType, std::string fileName) {
  attachments_.push_back({std::move(data), std::move(mimeType), std::move(fileName)});
  updateTexts();
}

void MailComposer::finish(MailComposeResult result, std::optional<Error> error) {
  // A second finish(), such as a later button tap, is ignored, and the delegate is not told again.
  if (result_) return;
  result_ = result;
  // Holds the composer alive while the delegate runs, since the delegate may dismiss and release
  // it.
  auto keep = weak_from_this().lock();
  if (auto delegate = delegate_.lock()) delegate->mailComposeController(*this, result, error);
}

void MailComposer::loadView() {
  const Rect screen = mainScreenBounds();
  auto root = std::make_shared<View>(screen);
  root->setBackgroundColor(Color::white());
  root->setAutoresizingMask(autoresizing::FlexibleSize);

  auto bar = std::make_shared<View>(Rect(0, 0, screen.width(), kBarHeight));
  bar->setBackgroundColor(Color::white(0.97));
  bar->setAutoresizingMask(autoresizing::FlexibleWidth);
  root->addSubview(bar);

  auto title = std::make_shared<Label>(Rect(80, 20, screen.width() - 160, 44));
  title->setFont(Font::boldSystem(17));
  title->setTextAlignment(TextAlignment::Center);
  title->setText(kTitle);
  bar->addSubview(title);

  std::weak_ptr<ViewController> weak = weak_from_this();
  auto makeButton = [&](const char* text, Rect frame, MailComposeResult result) {
    auto button = std::make_shared<Button>(frame);
    button->setTitle(std::string(text));
    button->titleLabel()->setFont(Font::system(16));
    button->setTitleColor(kTint);
    button->setTitleColor(kTint.withAlpha(0.3), controlstate::Highlighted);
    // The action holds the composer weakly because the button lives in the composer's own view, so
    // a strong capture would keep both alive.
    button->addAction(ControlEvent::TouchUpInside, [weak, result](Control&) {
      if (auto self = std::static_pointer_cast<MailComposer>(weak.lock())) self->finish(result);
    });
    bar->addSubview(button);
    return button;
  };
  makeButton(kCancelTitle, Rect(8, 20, 50, 44), MailComposeResult::Cancelled);
  // Save and Send keep their distance from the right edge when the bar's width changes.
  makeButton(kSaveTitle, Rect(screen.width() - 124, 20, 60, 44), MailComposeResult::Saved)
      ->setAutoresizingMask(autoresizing::FlexibleLeftMargin);
  makeButton(kSendTitle, Rect(screen.width() - 58, 20, 50, 44), MailComposeResult::Sent)
      ->setAutoresizingMask(autoresizing::FlexibleLeftMargin);

  subjectLabel_ = std::make_shared<Label>(Rect(15, kBarHeight + 10, screen.width() - 30, 24));
  subjectLabel_->setFont(Font::system(15));
  root->addSubview(subjectLabel_);
  attachmentLabel_ = std::make_shared<Label>(Rect(15, kBarHeight + 38, screen.width() - 30, 20));
  attachmentLabel_->setFont(Font::system(13));
  attachmentLabel_->setTextColor(Color::white(0.5));
  root->addSubview(attachmentLabel_);
  bodyLabel_ = std::make_shared<Label>(Rect(15, kBarHeight + 66, screen.width() - 30, 0));
  bodyLabel_->setFont(Font::system(15));
  bodyLabel_->setNumberOfLines(0);
  bodyLabel_->setLineBreakMode(LineBreakMode::WordWrap);
  root->addSubview(bodyLabel_);

  setView(root);
  updateTexts();
}

void MailComposer::updateTexts() {
  if (!isViewLoaded()) return;
  subjectLabel_->setText(kSubjectPrefix + subject_);
  std::string names;
  for (const auto& attachment : attachments_) {
    // Names are joined with '、': files a and b show as "附件：a、b". With no attachments, the label is
    // empty.
    if (!names.empty()) names += "、";
    names += attachment.fileName;
  }
  attachmentLabel_->setText(names.empty() ? std::string() : kAttachmentPrefix + names);
  bodyLabel_->setText(plainText(body_, bodyIsHTML_));
  Rect frame = bodyLabel_->frame();
  // The body label starts at height 0 and is resized to the wrapped text's height for its width.
  frame.size.height = bodyLabel_->sizeThatFits(Size{frame.width(), kUnlimited}).height;
  bodyLabel_->setFrame(frame);
}

}  // namespace kit
