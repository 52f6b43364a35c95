#include "feedback/NetwokRequest.h"

#include "feedback/FeedbackParser.h"
#include "kit/net/HttpRequest.h"

namespace feedback {

bool NetwokRequest::setEngine(SuccessHandler success, FailureHandler failed) {
  success_ = std::move(success);
  failed_ = std::move(failed);
  return success_ && failed_;
}

std::string NetwokRequest::multipartBody(const std::string& field) {
  std::string body;
  body += std::string("--") + kBoundary + "\r\n";
  body += "Content-Disposition: form-data; name=\"query\"\r\n\r\n";
  body += field + "\r\n";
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
  auto self = shared_from_this();
  request->setCompletion([self](kit::HttpRequest& answered) {
    const int status = answered.responseStatusCode();
    if (status < 200 || status > 299) {
      if (self->failed_)
        self->failed_(kit::Error{kErrorDomain, status, "HTTP status " + std::to_string(status)});
      return;
    }
    if (!FeedbackParser::decodeAnswer(answered.responseData())) {
      if (self->failed_) self->failed_(kit::Error{kErrorDomain, kUnreadableAnswer, "unreadable answer"});
      return;
    }
    if (self->success_) self->success_(answered.responseData());
  });
  request->setFailure([self](kit::HttpRequest& failed) {
    if (!self->failed_) return;
    const auto& error = failed.error();
    self->failed_(kit::Error{kErrorDomain, error ? error->urlErrorCode() : -1, error ? error->message : ""});
  });
  request->startAsynchronous();
}

}  // namespace feedback
