#pragma once
// Tells the push channel's internal test host that a message reached the device: one form POST
// ("appid", "msg_id", "timestamp" in local wall-clock seconds) to "/rest/2.0/channel/" followed by
// the configured channel id, or "channel". The answer is not looked at. Nothing in the app calls it.
//
// The host is compiled in; KESTROVA_PUSH_FEEDBACK_HOST ("HOST:PORT") may send it elsewhere.

#include <memory>
#include <string>

#include "kit/net/HttpRequest.h"

namespace orbitra {

class FeedbackSender {
 public:
  // Starts the acknowledgement for a message of an app; returns the exchange (already started).
  static std::shared_ptr<kit::HttpRequest> sender(const std::string& appId, const std::string& msgId);

  FeedbackSender(std::string appId, std::string msgId) : appId_(std::move(appId)), msgId_(std::move(msgId)) {}
  // "appid=…&msg_id=…&timestamp=…", the values form-escaped.
  std::string buildFeedbackParams() const;
  std::shared_ptr<kit::HttpRequest> startTask() const;
  static std::string feedbackBase();

 private:
  std::string appId_;
  std::string msgId_;
};

}  // namespace orbitra
