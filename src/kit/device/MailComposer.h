#pragma once
// The mail composer: a screen showing the subject, the body and the attachments of one mail, with
// "取消", "存草稿" and "发送". There is no mail account here, so finishing only reports the outcome to
// the delegate; whoever presented the screen dismisses it.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/foundation/Bytes.h"
#include "kit/foundation/Error.h"
#include "kit/ui/Button.h"
#include "kit/ui/Label.h"
#include "kit/ui/ViewController.h"

namespace kit {

class MailComposer;

// The values the outcome has always had: cancelled 0, saved 1, sent 2, failed 3.
enum class MailComposeResult { Cancelled = 0, Saved = 1, Sent = 2, Failed = 3 };

class MailComposerDelegate {
 public:
  virtual ~MailComposerDelegate() = default;
  virtual void mailComposeController(MailComposer& controller, MailComposeResult result,
                                     const std::optional<Error>& error) = 0;
};

struct MailAttachment {
  Bytes data;
  std::string mimeType;
  std::string fileName;
};

class MailComposer : public ViewController {
 public:
  // Whether a mail account is set up. One switch for the whole process, on by default; tests and the
  // simulator turn it off to play a device without mail.
  static bool canSendMail();
  static void setCanSendMail(bool can);

  MailComposer();

  std::string className() const override { return "MailComposer"; }

  void setMailComposeDelegate(std::weak_ptr<MailComposerDelegate> delegate) { delegate_ = std::move(delegate); }

  const std::string& subject() const { return subject_; }
  void setSubject(std::string subject);
  const std::string& body() const { return body_; }
  bool isBodyHTML() const { return bodyIsHTML_; }
  void setMessageBody(std::string body, bool isHTML);
  const std::vector<MailAttachment>& attachments() const { return attachments_; }
  void addAttachmentData(Bytes data, std::string mimeType, std::string fileName);

  // Ends the composing with `result` and tells the delegate; the first outcome is the only one.
  void finish(MailComposeResult result, std::optional<Error> error = std::nullopt);
  const std::optional<MailComposeResult>& result() const { return result_; }

  static constexpr const char* kCancelTitle = "取消";
  static constexpr const char* kSaveTitle = "存草稿";
  static constexpr const char* kSendTitle = "发送";
  static constexpr const char* kTitle = "新邮件";
  static constexpr const char* kSubjectPrefix = "主题：";
  static constexpr const char* kAttachmentPrefix = "附件：";
  static constexpr double kBarHeight = 64;

  void loadView() override;

 private:
  void updateTexts();

  std::weak_ptr<MailComposerDelegate> delegate_;
  std::string subject_;
  std::string body_;
  bool bodyIsHTML_ = false;
  std::vector<MailAttachment> attachments_;
  std::optional<MailComposeResult> result_;

  std::shared_ptr<Label> subjectLabel_;
  std::shared_ptr<Label> bodyLabel_;
  std::shared_ptr<Label> attachmentLabel_;
};

}  // namespace kit
