#pragma once
// Asks the passport whether the registration text the user sent has arrived and the account exists.
// One signed form post per question; several may be open at once, each with its own callbacks.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kit/foundation/Value.h"

namespace kit {
class HttpRequest;
}

namespace koru {

class KORURegisterService : public std::enable_shared_from_this<KORURegisterService> {
 public:
  using Callback = std::function<void(const kit::Value&)>;
  static constexpr double kTimeout = 30;

  ~KORURegisterService();

  // errno 0 reaches the completion with the reply; another errno the error callback with the reply;
  // an answer that is no JSON object the error callback with null; a transport failure the error
  // callback with {"errno": code (a number), "errmsg": description}. Callbacks run on the main queue.
  void registerAtOnceWithSMSContent(const std::string& smsContent, Callback onCompletion, Callback onError);
  // Drops every open question; none of their callbacks is called.
  void cancelRequest() { cancelAllRequest(); }
  void cancelAllRequest();

  // "appid=..&sms=..&tpl=..&sig=md5(body&sign_key=appkey)" with the values URL-encoded.
  static std::string requestBody(const std::string& smsContent);
  size_t openRequestCount() const { return requests_.size(); }

 private:
  struct Entry {
    std::shared_ptr<kit::HttpRequest> request;
    Callback completion;
    Callback error;
  };
  void finish(const kit::HttpRequest* request);

  std::vector<Entry> requests_;
};

}  // namespace koru
