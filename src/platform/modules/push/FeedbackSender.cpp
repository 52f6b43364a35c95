/*
 * Builds and starts the form POST that acknowledges a delivered push message, with the host taken
 * from the environment when it is set.
 */
#include "platform/modules/push/FeedbackSender.h"

#include <cstdlib>

#include "platform/modules/push/OrbitraPushUtility.h"

namespace orbitra {

std::string FeedbackSender::feedbackBase() {
  if (const char* value = std::getenv("KESTROVA_PUSH_FEEDBACK_HOST"); value && *value)
    return std::string("http://") + value;
  return "http://channel.test.varno.example";
}

std::shared_ptr<kit::HttpRequest> FeedbackSender::sender(const std::string& appId, const std::string& msgId) {
  // The sender is a temporary that exists only to build and start the request; the caller keeps
  // the returned exchange.
  return FeedbackSender(appId, msgId).startTask();
}

std::string FeedbackSender::buildFeedbackParams() const {
  return "appid=" + OrbitraPushUtility::formEscape(appId_) +
         "&msg_id=" + OrbitraPushUtility::formEscape(msgId_) +
         "&timestamp=" + std::to_string(OrbitraPushUtility::getCurrentSenconds());
}

std::shared_ptr<kit::HttpRequest> FeedbackSender::startTask() const {
  const std::string channel = OrbitraPushUtility::getVPushConfigAttr("channel_id").value_or("");
  // The channel id is form-escaped before it goes into the path. Without one, the last segment is
  // the word channel.
  const std::string url = feedbackBase() + "/rest/2.0/channel/" +
                          (channel.empty() ? "channel" : OrbitraPushUtility::formEscape(channel));
  auto request = kit::HttpRequest::make(url);
  request->setMethod("POST");
  // The acknowledgement carries its ids: an empty body would tell the channel nothing.
  request->setBody(kit::toBytes(buildFeedbackParams()), "application/x-www-form-urlencoded");
  request->startAsynchronous();
  return request;
}

}  // namespace orbitra
