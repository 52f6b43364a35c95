#pragma once
// Outside services' client SDKs (messaging and social apps), looked up by name at run time. None is
// present on this machine: the registry answers "absent" unless a test or the simulator installs a
// stand-in. Requests go to the outside app as messages; its answers come back when the outside app
// reopens this one with a callback URL, which the SDK turns into an answer message for a delegate.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "kit/foundation/Bytes.h"
#include "kit/foundation/Value.h"

namespace kit {

// A request to, or an answer from, an outside app: a kind, named values, and named byte blobs.
struct OutsideMessage {
  OutsideMessage() = default;
  explicit OutsideMessage(std::string kind, Value fields = Value::object())
      : kind(std::move(kind)), fields(std::move(fields)) {}

  std::string kind;
  Value fields = Value::object();
  std::map<std::string, Bytes> data;
};

class OutsideSDK {
 public:
  using Delegate = std::function<void(const OutsideMessage& answer)>;

  virtual ~OutsideSDK() = default;
  virtual bool isAppInstalled() const = 0;
  virtual bool isAppSupportApi() const = 0;
  // The highest SDK version the installed app supports ("" when none is installed).
  virtual std::string appSupportedSDKVersion() const = 0;
  virtual bool registerApp(const std::string& appId) = 0;
  // Hands a request to the outside app; the code the SDK answers at once.
  virtual int sendRequest(const OutsideMessage& request) = 0;
  // A URL that reopened this app: when it is this SDK's, its answer goes to `delegate` and true.
  virtual bool handleOpenURL(const std::string& url, const Delegate& delegate) = 0;
};

class OutsideSDKs {
 public:
  // The SDK installed under `name`, or nothing when it is absent.
  static std::shared_ptr<OutsideSDK> lookup(std::string_view name);
  static void install(const std::string& name, std::shared_ptr<OutsideSDK> sdk);
  static void remove(std::string_view name);
  static void removeAll();
};

// A stand-in SDK with its app installed: records what it registers and is sent, answers every send
// with `sendCode`, and replays the answers given to answerAt() when their URL comes back.
class FakeOutsideSDK : public OutsideSDK {
 public:
  bool installed = true;
  bool supportsApi = true;
  std::string supportedSDKVersion = "2.1";
  int sendCode = 0;

  bool isAppInstalled() const override { return installed; }
  bool isAppSupportApi() const override { return installed && supportsApi; }
  std::string appSupportedSDKVersion() const override { return installed ? supportedSDKVersion : ""; }
  bool registerApp(const std::string& appId) override;
  int sendRequest(const OutsideMessage& request) override;
  bool handleOpenURL(const std::string& url, const Delegate& delegate) override;

  // The outside app will reopen this one with `url` and this answer (once).
  void answerAt(std::string url, OutsideMessage answer);

  const std::vector<std::string>& registeredAppIds() const { return registered_; }
  const std::vector<OutsideMessage>& sentRequests() const { return sent_; }

 private:
  std::vector<std::string> registered_;
  std::vector<OutsideMessage> sent_;
  std::vector<std::pair<std::string, OutsideMessage>> answers_;
};

}  // namespace kit
