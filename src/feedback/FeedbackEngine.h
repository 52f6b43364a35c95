#pragma once
// The feedback client: sends a user's feedback (text, contact, category, device facts) and asks
// the service for categories, replies and temporary marks. Every request is one JSON envelope,
// Base64-encoded and posted as the multipart field "query". A user without an account id is known
// by a temporary mark, fetched once from the service and kept on the device.
//
// Runs on the main thread; handlers are called on it. Callers hold the engine and give handlers
// that hold them weakly. Requests with an empty address send nothing and call nothing back.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "feedback/NetwokRequest.h"
#include "kit/foundation/Value.h"

namespace feedback {

struct AppInfo {
  std::string name;
  std::string nick;
  std::string version;
  std::string buildVersion;
  std::string updateDate;
};

class FeedbackEngine : public std::enable_shared_from_this<FeedbackEngine> {
 public:
  static constexpr const char* kMarkFailedMessage = "获取临时标识失败";
  static constexpr const char* kErrorDomain = "FeedbackEngine";

  static std::shared_ptr<FeedbackEngine> make();
  FeedbackEngine();

  std::string userId;
  std::string userName;
  std::string tempId;
  std::optional<AppInfo> appInfo = AppInfo{};

  // Submits feedback; a category other than "1" to "4" counts as "1". Without an account id and a
  // stored mark, a mark is fetched first and the submission follows.
  void sendFeedback(const std::string& url, const std::optional<std::string>& city,
                    const std::string& proType, const std::optional<std::string>& proContent,
                    const std::optional<std::string>& contact, SuccessHandler onSuccess,
                    FailureHandler onFailed);
  void getTempIdentifier(const std::string& url, SuccessHandler onSuccess, FailureHandler onFailed);
  void getQuestionType(const std::string& url, SuccessHandler onSuccess, FailureHandler onFailed);
  // Asks for the replies to this user's feedback, with the mark step as for a submission.
  void getReplyContent(const std::string& url, SuccessHandler onSuccess, FailureHandler onFailed);
  // Confirms the replies received.
  void sendSuccess(const std::string& url, const std::optional<std::vector<std::string>>& msgIds,
                   SuccessHandler onSuccess, FailureHandler onFailed);

  // Envelopes: {"from": "mobile", "token", "action", "product", "data"}; none when they cannot be made.
  std::optional<kit::Value> createPostBody(const std::string& action, const std::string& product) const;
  std::optional<kit::Value> createPostBody(const std::string& action, const std::optional<AppInfo>& info,
                                           const std::optional<kit::Value>& data) const;
  std::optional<kit::Value> createPostBody(const std::optional<std::string>& city,
                                           const std::optional<std::string>& proType,
                                           const std::string& proContent, const std::string& contact) const;
  // Posts the envelope (nothing for none) to the service.
  void httpPostRequest(const std::optional<kit::Value>& envelope, SuccessHandler onSuccess,
                       FailureHandler onFailed);

  // The mark step: true when the answer carried a mark (then kept and stored).
  bool getTempMarkDidFinished(const kit::Bytes& answer);

 private:
  struct Pending {
    std::string url;
    std::optional<std::string> city;
    std::string proType;
    std::optional<std::string> proContent;
    std::optional<std::string> contact;
    SuccessHandler onSuccess;
    FailureHandler onFailed;
  };

  void fetchMarkThen(const std::string& url, bool forSubmission);
  void submitGetTempMarkDidFinished(const kit::Bytes& answer);
  void submitGetTempMarkFailed(const kit::Error& error);
  void replyGetTempMarkDidFinished(const kit::Bytes& answer);
  void replyGetTempMarkFailed(const kit::Error& error);
  // The stored mark, else one received in this run that could not be stored.
  std::string currentMark() const;

  Pending submission_;
  Pending reply_;
  std::string receivedMark_;
};

}  // namespace feedback
