#pragma once
// The native end of the login pages' script bridge. A plugin serves named commands that the page
// sends; it answers by evaluating a callback script in the web view that dispatched the command.
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "kit/foundation/Value.h"

namespace koru {

class KORUWebView;

// One command from the page: "name/params-json/callback-id".
struct KORUInvokeCommand {
  std::string command;
  kit::Value paramsInfo = kit::Value::object();  // always a dictionary
  std::string callBackId;
};

class KORUPlugin : public std::enable_shared_from_this<KORUPlugin> {
 public:
  using Handler = std::function<void(const KORUInvokeCommand&)>;

  virtual ~KORUPlugin() = default;

  // Set by KORUWebView::addPlugin; the view owns its plugins, so this does not keep it alive.
  KORUWebView* webView() const { return webView_; }
  bool runInBackground = false;

  // True when this plugin serves `command`.
  bool respondsToCommand(const std::string& command) const { return handlers_.count(command) != 0; }
  // Runs the command's handler; false when this plugin does not serve it.
  bool invoke(const KORUInvokeCommand& command);

  virtual void defaultCommand(const KORUInvokeCommand& command);
  // A missing callback id is sent as "0". Replies may come from any thread: the script is queued on
  // the main queue and run there.
  virtual void toCallBackSuccess(const kit::Value& result, const std::optional<std::string>& callBackId);
  virtual void toCallBackError(const kit::Value& result, const std::optional<std::string>& callBackId);
  virtual void toCallBackSuccessWithCommand(const KORUInvokeCommand& command);
  virtual void toCallBackErrorWithCommand(const KORUInvokeCommand& command);
  // Evaluates the script in the web view; nothing when there is none.
  virtual void evalJS(const std::string& script);

  static std::string callbackScript(bool success, const kit::Value& result,
                                    const std::optional<std::string>& callBackId);

 protected:
  // Subclasses declare the commands they serve.
  void registerCommand(const std::string& command, Handler handler) {
    handlers_[command] = std::move(handler);
  }

 private:
  friend class KORUWebView;
  void queueScript(std::string script);

  KORUWebView* webView_ = nullptr;
  std::map<std::string, Handler> handlers_;
};

// Writes the page's operation-log records ("opLog").
class KORULogPlugin : public KORUPlugin {
 public:
  KORULogPlugin();
  void opLog(const KORUInvokeCommand& command);
};

// Answers "Not Found" to what it is given as a default command.
class KORUDefaultPlugin : public KORUPlugin {
 public:
  void defaultCommand(const KORUInvokeCommand& command) override;
};

}  // namespace koru
