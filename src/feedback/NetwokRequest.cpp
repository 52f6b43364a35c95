/*
 * Carries one feedback POST. httpPostRequest builds the multipart body, posts it and sorts the
 * result into exactly one handler call. The handlers stored by setEngine are read only from the
 * completion callbacks, so they must be set before the post.
 */
#include "feedback/NetwokRequest.h"

#include "feedback/FeedbackParser.h"
#include "kit/net/HttpRequest.h"

namespace feedback {

std::string NetwokRequest::descriptionForCode(long code) {
  switch (code) {
    case -1001:
      return "请求超时。";
    case -999:
      return "已取消。";
    case -1202:
      return "此服务器的证书无效。";
    case -1004:
      return "未能连接到服务器。";
    case kUnreadableAnswer:
      return "无法识别服务器的回复。";
    default:
      break;
  }
  // Checked only after the specific codes, so for example 503 gives the retry-later text and 302
  // the unknown-error text.
  if (code >= 400 && code <= 599) return "服务器暂时无法处理，请稍后重试。";
  return "发生了未知错误。";
}

bool NetwokRequest::setEngine(SuccessHandler success, FailureHandler failed) {
  success_ = std::move(success);
  failed_ = std::move(failed);
  // Both handlers are stored even when this returns false. The missing one is simply skipped
  // later.
  return success_ && failed_;
}

std::string NetwokRequest::multipartBody(const std::string& field) {
  std::string body;
  body += std::string("--") + kBoundary + "\r\n";
  body += "Content-Disposition: form-data; name=\"query\"\r\n\r\n";
  body += field + "\r\n";
  // Adds an empty line between the field value and the closing boundary.
  body += "\r\n";
  body += std::string("--") + kBoundary + "--\r\n";
  return body;
}

void NetwokRequest::httpPostRequest(const std::string& url, const std::string& field) {
  auto request = kit::HttpRequest::make(url);
  request->setMethod("POST");
  request->setTimeout(kTimeoutSeconds);
  request->setBody(kit::toBytes(multipartBody(field)),
                   std::string("multipart/form-data; boundary=") + kBoundary);
  // The callbacks capture a shared owner, which keeps this object and its handlers alive until the
  // request answers even if the caller drops it.
  auto self = shared_from_this();
  request->setCompletion([self](kit::HttpRequest& answered) {
    const int status = answered.responseStatusCode();
    if (status < 200 || status > 299) {
      if (self->failed_)
        self->failed_(kit::Error{kErrorDomain, status, descriptionForCode(status)});
      return;
    }
    // The body is decoded here only as a check. The success handler gets the raw bytes and decodes
    // them again itself.
    if (!FeedbackParser::decodeAnswer(answered.responseData())) {
      if (self->failed_) self->failed_(kit::Error{kErrorDomain, kUnreadableAnswer, descriptionForCode(kUnreadableAnswer)});
      return;
    }
    if (self->success_) self->success_(answered.responseData());
  });
  request->setFailure([self](kit::HttpRequest& failed) {
    if (!self->failed_) return;
    const auto& error = failed.error();
    // A failure without an error object reports -1, which falls through to the unknown-error text.
    const long code = error ? error->urlErrorCode() : -1;
    self->failed_(kit::Error{kErrorDomain, code, descriptionForCode(code)});
  });
  request->startAsynchronous();
}

}  // namespace feedback
