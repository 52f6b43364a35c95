#pragma once
// The passport's native services: signed form and multipart posts whose JSON replies are routed to
// a completion or an error callback, the avatar and user-name services, and the operations that
// report a login, a completed user name or a logout through the passport notifications.
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "kit/foundation/Bytes.h"
#include "kit/foundation/Value.h"
#include "passport/KORULoginModel.h"

namespace kit {
class HttpRequest;
}

namespace koru {

class KORULoginService {
 public:
  using Params = std::vector<std::pair<std::string, std::string>>;
  using Callback = std::function<void(const kit::Value&)>;

  KORULoginService();
  ~KORULoginService();

  // The login certificate file: Documents/koru/login_cert.cer.
  std::string certPath() const;

  // --- Request frame ---
  // The signature base: every parameter as "key=value&" in ascending key order (by byte), values
  // unescaped, without the key.
  static std::string genSig(const Params& params);
  // genSig() followed by "sign_key=<app key>", as MD5.
  static std::string sigFor(const Params& params);
  // The form body: "key=value" pairs joined by "&", both fully form-escaped.
  static kit::Bytes encodeDictionary(const Params& params);
  // Signed form post; errno 0, 110000 and 140001 reach the completion. Callbacks run on the main queue.
  void postRequestWithURL(const std::string& url, Params params, Callback onCompletion, Callback onError);
  // Signed multipart post of a file (not signed); only errno 0 reaches the completion.
  void postFileWithURL(const std::string& url, const kit::Bytes& fileData, const std::string& mimeType,
                       Params params, Callback onCompletion, Callback onError);

  // --- Services the app calls ---
  bool getPortraitInfo(const std::shared_ptr<KORULoginModel>& model, Callback onCompletion, Callback onError);
  bool uploadPortrait(const std::optional<kit::Bytes>& image, const std::optional<std::string>& mimeType,
                      const std::shared_ptr<KORULoginModel>& model, Callback onCompletion, Callback onError);
  bool fillUname(const std::optional<std::string>& username, const std::shared_ptr<KORULoginModel>& model,
                 Callback onCompletion, Callback onError);

  // Posts "kLoginSucceedNotification" (with a transfer model) when uid, vruss, ptoken and
  // displayname are all present, else "kLoginFailNotification" with the model; nothing for null.
  void loginWithLoginModel(const std::shared_ptr<KORULoginModel>& model);
  void fillUnameWithLoginModel(const std::shared_ptr<KORULoginModel>& model);
  // Posts "kLogOutNotification"; sends nothing. False (and nothing posted) for null.
  bool logout(const std::shared_ptr<KORULoginModel>& model);

  std::optional<kit::Value> readLoginActionInfoByUid(const std::string& uid);
  bool saveLoginActionInfo(const kit::Value& info);
  void clearLoginDeviceToken();
  bool modelFromDeviceLogin(const KORULoginModel& model);
  // Cancels every request still waiting for its answer; none of their callbacks is called.
  void clearAllRequest();
  // Does nothing.
  void loginWithParams(const Params&, Callback, Callback) {}

  // The error dictionary of a transport failure and of an unreadable body.
  static kit::Value transportErrorDictionary(long code, const std::string& description);
  static kit::Value unreadableBodyDictionary();
  // errno of a reply: a number or a text; a missing one reads 0.
  static long errnoOf(const kit::Value& reply);

 private:
  enum class Route { form, multipart };
  void send(const std::shared_ptr<kit::HttpRequest>& request, Route route, Callback onCompletion,
            Callback onError);
  Params baseParams(const KORULoginModel& model) const;

  std::mutex mutex_;
  std::vector<std::weak_ptr<kit::HttpRequest>> pending_;
};

}  // namespace koru
