#pragma once
// One asynchronous exchange of the push module: a channel request (form body to the push channel
// service) or a timer request (JSON body to the platform's timer endpoint). When it ends it leaves a
// behaviour record and tells its delegate, on the main queue, with 0 (finished), -1 (the connection
// failed) or -2 (no request could be made). The server's certificate is validated like every other.

#include <memory>
#include <string>

#include "kit/foundation/Bytes.h"
#include "kit/net/HttpRequest.h"
#include "platform/behavior/Behavior.h"

namespace orbitra {

class MethodConnector;

class MethodConnectorDelegate {
 public:
  virtual ~MethodConnectorDelegate() = default;
  virtual void onResponse(MethodConnector& connector, const kit::Bytes& data, int errorCode) = 0;
};

class MethodConnector : public std::enable_shared_from_this<MethodConnector> {
  struct Token {};

 public:
  static constexpr const char* kChannelAction = "010701";
  static constexpr const char* kTimerAction = "010705";

  static std::shared_ptr<MethodConnector> request(std::string method, std::string body,
                                                  std::shared_ptr<MethodConnectorDelegate> delegate);
  MethodConnector(Token, std::string method, std::string body,
                  std::shared_ptr<MethodConnectorDelegate> delegate);

  // Channel request: POST form to <push host>/rest/2.0/channel/<channel id or "channel">.
  void startTask();
  // Timer request: POST JSON to <platform REST base>/timer.
  void startSendMessage();
  // "Basic " and the Base64 of "Application:<API_KEY of the bundle's push configuration>".
  static std::string createAuthorization();

  const std::string& requestMethod() const { return requestMethod_; }
  const std::string& postBody() const { return postBody_; }
  const kit::Bytes& receivedData() const { return receivedData_; }
  const ApiBehavior& behavior() const { return behavior_; }

 private:
  void start(std::shared_ptr<kit::HttpRequest> request, const char* action);
  void finish(kit::HttpRequest& request);
  void fail(int errorCode);

  ApiBehavior behavior_;
  std::shared_ptr<MethodConnectorDelegate> responseDelegate_;
  std::string requestMethod_;
  std::string postBody_;
  kit::Bytes receivedData_;
};

}  // namespace orbitra
