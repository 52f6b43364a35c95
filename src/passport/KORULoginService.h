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

#include "kit/dispatch/Dispatch.h"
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

  // --- Native logins ---
  // Device-id login with the stored device token; without one the device registers first (and,
  // when the hub allows it, registers by force after error 104). The error callback gets null when
  // the answer is not a JSON object. Callbacks run on the main queue, while this service lives.
  void loginWithDeviceId(Callback onCompletion, Callback onError);
  // QR-code logins between the app and a computer (signed form posts).
  void loginFromAppToPC(const KORULoginModel& model, const std::string& cmd, const std::string& sign,
                        Callback onCompletion, Callback onError);
  void loginFromPCToApp(const std::string& cmd, const std::string& sign, Callback onCompletion,
                        Callback onError);
  // Asks for an SMS dynamic password; false and nothing sent without a number.
  bool loginGetDypass(const std::optional<std::string>& phoneNumber, Callback onCompletion, Callback onError);
  // Runs `onCompletion` once the login certificate is on disk (or its download gave up): at once
  // when present, else on the main queue after a background download, while this service lives.
  void certFilter(std::function<void()> onCompletion);
  // SMS login with a dynamic password: parameters RSA-encrypted under the login certificate, the
  // reply's "userinfo" AES-decrypted. False and nothing sent unless both texts are non-empty; nothing
  // is sent or reported without a certificate. A reply without errno 0 is an error.
  bool loginWithDypass(const std::string& dypass, const std::string& phoneNumber, Callback onCompletion,
                       Callback onError);
  // Logs in again / by uid from the login action information the login page stored.
  bool reloginWithUid(const std::string& uid, std::function<void()> onCompletion, std::function<void()> onError);
  bool loginWithUid(const std::string& uid, const std::string& encryptedPass, Callback onCompletion,
                    Callback onError);
  // The text up to and including its last "}"; none for none, one character or no "}".
  static std::optional<std::string> trim4JSON(const std::optional<std::string>& text);

  // The error dictionary of a transport failure and of an unreadable body.
  static kit::Value transportErrorDictionary(long code, const std::string& description);
  static kit::Value unreadableBodyDictionary();
  // errno of a reply (kit::resultCodeOf); a missing one reads 0. Anything else (0.5, 4294967296,
  // "0abc", true) reads kUnreadableErrno, never success.
  static constexpr long kUnreadableErrno = -100;
  static long errnoOf(const kit::Value& reply);

 private:
  enum class Route { form, multipart };
  // The signed form post and the multipart post of a file, made but not sent.
  static std::shared_ptr<kit::HttpRequest> formRequest(const std::string& url, Params params);
  static std::shared_ptr<kit::HttpRequest> fileRequest(const std::string& url, const kit::Bytes& fileData,
                                                       const std::string& mimeType, Params params);
  // A request for the model's own account, which carries its ticket in the body: no stored ticket
  // cookie goes with it.
  static std::shared_ptr<kit::HttpRequest> forAccount(std::shared_ptr<kit::HttpRequest> request);
  void send(const std::shared_ptr<kit::HttpRequest>& request, Route route, Callback onCompletion,
            Callback onError);
  Params baseParams(const KORULoginModel& model) const;

  enum class DeviceStep { login, reg, forceReg };
  // What a device exchange tells its caller: which callback, and with what.
  struct DeviceOutcome {
    bool completed = false;
    kit::Value reply;
  };
  void deviceRequest(DeviceStep step, std::string body, Callback onCompletion, Callback onError);
  // One device login or registration, blocking (off the main thread).
  static DeviceOutcome deviceExchange(DeviceStep step, std::optional<std::string> url, std::string body,
                                      const std::optional<std::string>& forceRegUrl);
  std::optional<Params> reloginParams(const std::string& uid, const std::optional<std::string>& password);

  std::mutex mutex_;
  std::vector<std::weak_ptr<kit::HttpRequest>> pending_;
  std::shared_ptr<kit::Queue> loginQueue_;
  // The service is held by value (by the hub, or on a stack), never by a shared_ptr: deferred
  // replies reach it through this non-owning handle, which dies with it. Main thread only.
  std::shared_ptr<KORULoginService> self_{this, [](KORULoginService*) {}};
  std::weak_ptr<KORULoginService> weakSelf() const { return self_; }
};

}  // namespace koru
