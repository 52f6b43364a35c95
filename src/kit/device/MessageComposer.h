#pragma once
// The text-message composer: a screen showing the recipients and the body of one message, with
// "取消" and "发送". There is no phone network here, so sending only reports the outcome to the
// delegate; the screen does not close itself, whoever presented it dismisses it.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/foundation/Color.h"
#include "kit/ui/Button.h"
#include "kit/ui/Label.h"
#include "kit/ui/ViewController.h"

namespace kit {

class MessageComposer;

// The values are those the outcome has always had: cancelled 0, sent 1, failed 2.
enum class MessageComposeResult { Cancelled = 0, Sent = 1, Failed = 2 };

class MessageComposerDelegate {
 public:
  virtual ~MessageComposerDelegate() = default;
  virtual void messageComposeViewController(MessageComposer& controller, MessageComposeResult result) = 0;
};

class MessageComposer : public ViewController {
 public:
  // Whether the device can send text messages. One switch for the whole process, on by default;
  // tests and the simulator turn it off to play a device without SMS.
  static bool canSendText();
  static void setCanSendText(bool can);

  MessageComposer();

  std::string className() const override { return "MessageComposer"; }

  void setMessageComposeDelegate(std::weak_ptr<MessageComposerDelegate> delegate) {
    delegate_ = std::move(delegate);
  }
  std::shared_ptr<MessageComposerDelegate> messageComposeDelegate() const { return delegate_.lock(); }

  const std::string& body() const { return body_; }
  void setBody(std::string body);
  const std::vector<std::string>& recipients() const { return recipients_; }
  void setRecipients(std::vector<std::string> recipients);
  // The tint of the composer's bar (its buttons and title).
  const std::optional<Color>& navigationBarTintColor() const { return barTint_; }
  void setNavigationBarTintColor(std::optional<Color> color);

  // Ends the composing with `result` and tells the delegate; the first outcome is the only one.
  void finish(MessageComposeResult result);
  const std::optional<MessageComposeResult>& result() const { return result_; }

  const std::shared_ptr<Button>& cancelButton() const { return cancelButton_; }
  const std::shared_ptr<Button>& sendButton() const { return sendButton_; }

  static constexpr const char* kCancelTitle = "取消";
  static constexpr const char* kSendTitle = "发送";
  static constexpr const char* kTitle = "新信息";
  static constexpr const char* kRecipientsPrefix = "收件人：";
  static constexpr double kBarHeight = 64;

  void loadView() override;

 private:
  void updateTexts();
  void applyTint();

  std::weak_ptr<MessageComposerDelegate> delegate_;
  std::string body_;
  std::vector<std::string> recipients_;
  std::optional<Color> barTint_;
  std::optional<MessageComposeResult> result_;

  std::shared_ptr<View> bar_;
  std::shared_ptr<Label> titleLabel_;
  std::shared_ptr<Button> cancelButton_;
  std::shared_ptr<Button> sendButton_;
  std::shared_ptr<Label> recipientsLabel_;
  std::shared_ptr<Label> bodyLabel_;
};

}  // namespace kit
