#pragma once
// Feedback: a text of up to 150 characters and an e-mail contact, sent through the feedback client
// with the passport user's id and name and the app's facts.

#include <memory>
#include <string>

#include "base/BaseViewController.h"
#include "feedback/FeedbackEngine.h"
#include "kit/ui/AlertView.h"
#include "kit/ui/ProgressOverlay.h"
#include "kit/ui/TapGuard.h"
#include "kit/ui/TextField.h"
#include "kit/ui/TextView.h"

namespace kestrova {

class KTFeedBackViewController : public BaseViewController, public kit::TextViewDelegate {
 public:
  static constexpr size_t kMaxLength = 150;
  static constexpr const char* kSubmitTitle = "提交";
  static constexpr const char* kEmptyContent = "请输入有效的反馈内容";
  static constexpr const char* kEmptyContact = "请输入您的邮箱";
  static constexpr const char* kInvalidContact = "邮箱地址无效";
  static constexpr const char* kThanksKey = "感谢您的反馈，我们将不断优化产品!";
  static constexpr const char* kErrorTitle = "错误";
  static constexpr const char* kRefused = "反馈未被受理";
  static constexpr const char* kAppName = "Kestrova";
  static constexpr const char* kUpdateDate = "2014-1-30";

  KTFeedBackViewController();
  std::string className() const override { return "KTFeedBackViewController"; }

  void viewDidLoad() override;
  void initView();
  void submit();
  static bool isValidateEmail(const std::string& text);
  void didFinishedFeedback(const kit::Bytes& reply);
  void didFailedFeedback(const std::string& message);

  bool textViewShouldChangeText(kit::TextView& textView, kit::TextRange range, const std::string& replacement) override;

  // The engine used for sending; tests may give their own before the screen loads.
  const std::shared_ptr<feedback::FeedbackEngine>& feedBackEngine() const { return feedBackEngine_; }
  void setFeedBackEngine(std::shared_ptr<feedback::FeedbackEngine> engine) { feedBackEngine_ = std::move(engine); }
  // Where the report goes; the feedback service's endpoint unless set.
  void setFeedbackAddress(std::string address) { address_ = std::move(address); }
  const std::shared_ptr<kit::TextView>& textView() const { return textView_; }
  const std::shared_ptr<kit::TextField>& contactTextField() const { return contactTextField_; }
  const std::shared_ptr<kit::ProgressOverlay>& progressHUD() const { return progressHUD_; }

 private:
  void showAlert(const std::string& title, const std::string& message);

  std::shared_ptr<feedback::FeedbackEngine> feedBackEngine_;
  std::string address_;
  std::shared_ptr<kit::TextView> textView_;
  std::shared_ptr<kit::TextField> contactTextField_;
  std::shared_ptr<kit::ProgressOverlay> progressHUD_;
  std::shared_ptr<kit::AlertView> alert_;
  // One report at a time.
  kit::TapGuard sendGuard_;
};

}  // namespace kestrova
