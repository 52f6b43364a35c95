// The native logins of KORULoginService: device id, QR code, SMS dynamic password and relogin.
#include <chrono>

#include "kit/dispatch/TaskAndReply.h"
#include "kit/net/HttpRequest.h"
#include "passport/KORUDeviceLoginMap.h"
#include "passport/KORUEncryptionHelper.h"
#include "passport/KORUInterfaceFactory.h"
#include "passport/KORUJSONUtility.h"
#include "passport/KORULoginService.h"
#include "passport/KORULoginShareService.h"
#include "passport/KORUMainManager.h"
#include "passport/KORUStrings.h"
#include "passport/KORUUtils.h"
#include "passport/KeychainAssistant.h"
#include "passport/KoruUIDManager.h"

namespace koru {

namespace {

// In seconds. Applied only to registration and forced registration; login requests keep the
// request's default timeout.
constexpr double kDeviceRegTimeout = 10;

std::string trimmed(const std::string& text) {
  const char* space = " \t\r\n\f\v";
  const size_t begin = text.find_first_not_of(space);
  if (begin == std::string::npos) return {};
  return text.substr(begin, text.find_last_not_of(space) - begin + 1);
}

// Encrypts the hub's IMEI ("" when unset) with the hub's device-id key. A failed encryption yields
// "", which is then sent as device_id.
std::string encryptedDeviceId() {
  auto& hub = KORUMainManager::sharedManager();
  return KORUUtils::encryptDeviceId(hub.imei().value_or(""), hub.deviceIdEncryptKey()).value_or("");
}

// oldDeviceTokenEnabled picks the store, and saveDeviceToken consults the same flag, so reads and
// writes use one place. A share-service store without a token gives "".
std::string readDeviceToken() {
  if (KORUMainManager::sharedManager().oldDeviceTokenEnabled()) return KeychainAssistant::readDeviceToken();
  return KORULoginShareService::sharedInstance().readDeviceToken().value_or("");
}

void saveDeviceToken(const std::string& token) {
  if (KORUMainManager::sharedManager().oldDeviceTokenEnabled()) {
    KeychainAssistant::writeDeviceToken(token);
  } else {
    KORULoginShareService::sharedInstance().saveDeviceToken(token);
  }
}

// A reply that initWithDictionary cannot turn into a model stores nothing. Otherwise the account
// becomes current in the share service and is registered in the device-login map.
void storeDeviceAccount(const kit::Value& reply) {
  if (auto model = KORUTOLoginModel::initWithDictionary(reply)) {
    KORULoginShareService::sharedInstance().saveCurrentLoginModel(*model);
    KORUDeviceLoginMap::registerLoginModel(*model);
  }
}

// Reuses errnoOf by wrapping error_code under the key errno. nullopt means the reply has no
// error_code at all, which is not the same as a code of 0.
std::optional<long> errorCodeOf(const kit::Value& reply) {
  auto found = reply.find("error_code");
  if (found == reply.end()) return std::nullopt;
  return KORULoginService::errnoOf({{"errno", *found}});
}

// Strings come back without JSON quotes, null as "", and other values as JSON text, e.g. the
// number 12 as "12".
std::string textOf(const kit::Value& value) {
  if (value.is_string()) return value.get<std::string>();
  if (value.is_null()) return {};
  return value.dump();
}

// An absent value adds no parameter at all, not an empty one.
void add(KORULoginService::Params& params, const char* key, const std::optional<std::string>& value) {
  if (value) params.emplace_back(key, *value);
}

}  // namespace

// A stored device token leads to a login request. Without one, a registration is sent, carrying
// device info instead of a token.
void KORULoginService::loginWithDeviceId(Callback onCompletion, Callback onError) {
  auto& hub = KORUMainManager::sharedManager();
  const std::string tpl = urlEncode(hub.tpl().value_or(""));
  const std::string packageSign = urlEncode(hub.packageSign().value_or(""));
  const std::string token = readDeviceToken();
  if (!token.empty()) {
    deviceRequest(DeviceStep::login,
                  "ptpl=" + tpl + "&device_id=" + urlEncode(encryptedDeviceId()) +
                      "&device_token=" + urlEncode(token) + "&package_sign=" + packageSign,
                  std::move(onCompletion), std::move(onError));
    return;
  }
  deviceRequest(DeviceStep::reg,
                "ptpl=" + tpl + "&device_id=" + urlEncode(encryptedDeviceId()) +
                    "&package_sign=" + packageSign + "&device_info=" + urlEncode(KORUUtils::deviceInfo()),
                std::move(onCompletion), std::move(onError));
}

void KORULoginService::deviceRequest(DeviceStep step, std::string body, Callback onCompletion,
                                     Callback onError) {
  const auto& factory = KORUInterfaceFactory::factory();
  // The URL is chosen on the calling thread. forceRegUrl is captured as well, so a registration
  // that turns into a forced one can switch URLs inside the task.
  const auto url = step == DeviceStep::login ? factory.deviceIdLoginUrl
                   : step == DeviceStep::reg ? factory.deviceIdRegUrl
                                             : factory.deviceIdForceRegUrl;
  // The exchange runs synchronously on loginQueue_. The reply picks onCompletion or onError by
  // outcome.completed and passes the reply, which is null when there was no usable answer.
  kit::postTaskAndReply(
      *loginQueue_, weakSelf(),
      [step, url, forceRegUrl = factory.deviceIdForceRegUrl, body = std::move(body)]() mutable {
        return deviceExchange(step, url, std::move(body), forceRegUrl);
      },
      [onCompletion = std::move(onCompletion), onError = std::move(onError)](DeviceOutcome outcome) {
        const Callback& callback = outcome.completed ? onCompletion : onError;
        if (callback) callback(outcome.reply);
      });
}

// A registration refused with 104 registers again by force when the hub allows it.
KORULoginService::DeviceOutcome KORULoginService::deviceExchange(
    DeviceStep step, std::optional<std::string> url, std::string body,
    const std::optional<std::string>& forceRegUrl) {
  // Runs once per request. It repeats only after a registration refused with 104 has been
  // rewritten into a forced registration; the forced step cannot loop again, since only the reg
  // step branches back.
  for (;;) {
    std::optional<kit::Value> answer;
    if (url) {
      auto request = kit::HttpRequest::make(*url);
      request->setMethod("POST");
      if (step != DeviceStep::login) request->setTimeout(kDeviceRegTimeout);
      request->setBody(kit::toBytes(body));
      request->startSynchronous();
      if (!request->error()) {
        // The forced-registration reply is parsed from raw bytes, the others from the trimmed
        // response string.
        answer = step == DeviceStep::forceReg
                     ? KORUJSONUtility::objectFromJSONData(request->responseData())
                     : KORUJSONUtility::objectFromJSONString(trimmed(request->responseString()));
      }
    }
    // An unset URL, a transport error or a body that is not a JSON object all end the same way:
    // failure with a null reply.
    if (!answer || !answer->is_object()) return {false, nullptr};
    const auto code = errorCodeOf(*answer);
    if (step == DeviceStep::login) {
      // Any error code, even 0, fails a device login.
      if (code) return {false, *answer};
      storeDeviceAccount(*answer);
      return {true, *answer};
    }
    // For the two registration steps an error code of 0 counts as success, unlike the login step
    // above.
    if (code && *code != 0) {
      if (step == DeviceStep::reg && *code == 104 &&
          KORUMainManager::sharedManager().deviceIdLoginForceReg()) {
        auto& hub = KORUMainManager::sharedManager();
        // The forced registration carries the server's force_reg_token through textOf, so a
        // numeric token is sent as its digits. It sends no package_sign, unlike the first
        // registration.
        body = "ptpl=" + urlEncode(hub.tpl().value_or("")) + "&device_id=" + urlEncode(encryptedDeviceId()) +
               "&force_reg_token=" + textOf(answer->value("force_reg_token", kit::Value())) +
               "&device_info=" + urlEncode(KORUUtils::deviceInfo());
        step = DeviceStep::forceReg;
        url = forceRegUrl;
        continue;
      }
      return {false, *answer};
    }
    // A registration without a token leaves the stored one alone.
    if (auto token = answer->find("device_token"); token != answer->end() && !token->is_null()) {
      saveDeviceToken(textOf(*token));
    }
    storeDeviceAccount(*answer);
    return {true, *answer};
  }
}

void KORULoginService::loginFromAppToPC(const KORULoginModel& model, const std::string& cmd,
                                        const std::string& sign, Callback onCompletion, Callback onError) {
  auto& hub = KORUMainManager::sharedManager();
  // cmd and sign are always sent; appid, tpl and the model's tickets only when set. An unset QR
  // URL becomes "".
  Params params{{"cmd", cmd}, {"sign", sign}};
  add(params, "appid", hub.appid());
  add(params, "tpl", hub.tpl());
  add(params, "vruss", model.vruss);
  add(params, "ptoken", model.ptoken);
  add(params, "stoken", model.stoken);
  postRequestWithURL(KORUInterfaceFactory::factory().qrcodeLoginApp2PcUrl.value_or(""), std::move(params),
                     std::move(onCompletion), std::move(onError));
}

void KORULoginService::loginFromPCToApp(const std::string& cmd, const std::string& sign,
                                        Callback onCompletion, Callback onError) {
  auto& hub = KORUMainManager::sharedManager();
  Params params{{"cmd", cmd}, {"sign", sign}};
  add(params, "appid", hub.appid());
  add(params, "tpl", hub.tpl());
  postRequestWithURL(KORUInterfaceFactory::factory().qrcodeLoginPc2AppUrl.value_or(""), std::move(params),
                     std::move(onCompletion), std::move(onError));
}

bool KORULoginService::loginGetDypass(const std::optional<std::string>& phoneNumber, Callback onCompletion,
                                      Callback onError) {
  // Without a number no request is made and the result is false. true only says the request was
  // posted, not that it succeeded.
  if (!phoneNumber) return false;
  auto& hub = KORUMainManager::sharedManager();
  Params params;
  add(params, "appid", hub.appid());
  add(params, "tpl", hub.tpl());
  params.emplace_back("username", urlEncode(*phoneNumber));
  postRequestWithURL(KORUInterfaceFactory::factory().dynamicPassUrl.value_or(""), std::move(params),
                     std::move(onCompletion), std::move(onError));
  return true;
}

std::optional<std::string> KORULoginService::trim4JSON(const std::optional<std::string>& text) {
  // Cuts everything after the last closing brace, so "{"a":1}" followed by trailing bytes becomes
  // "{"a":1}". Text of one character or less, or with no brace, gives nullopt.
  if (!text || text->size() <= 1) return std::nullopt;
  const size_t brace = text->rfind('}');
  if (brace == std::string::npos) return std::nullopt;
  return text->substr(0, brace + 1);
}

std::optional<KORULoginService::Params> KORULoginService::reloginParams(
    const std::string& uid, const std::optional<std::string>& password) {
  // Relogin needs stored action info for the uid that holds ubi, account and accounttype. The
  // password comes from the caller, or else from the stored info. Any gap gives nullopt, and the
  // callers return false without a request.
  if (uid.empty()) return std::nullopt;
  const auto info = readLoginActionInfoByUid(uid);
  if (!info || !info->is_object()) return std::nullopt;
  for (const char* key : {"ubi", "account", "accounttype"}) {
    if (!info->contains(key)) return std::nullopt;
  }
  if (!password && !info->contains("password")) return std::nullopt;
  auto& hub = KORUMainManager::sharedManager();
  Params params{{"cuid", md5Encrypt(KoruUIDManager::sharedInstance().readUIDValue())},
                {"UBI", textOf((*info)["ubi"])},
                {"username", textOf((*info)["account"])},
                {"password", password ? *password : textOf((*info)["password"])}};
  add(params, "appid", hub.appid());
  add(params, "tpl", hub.tpl());
  // isphone is "1" only when accounttype reads "3" as text; a numeric 3 also qualifies, because
  // textOf dumps it as "3".
  params.insert(params.end(), {{"crypttype", "11"},
                               {"isdpass", "0"},
                               {"login_type", "3"},
                               {"cert_id", "2"},
                               {"isphone", textOf((*info)["accounttype"]) == "3" ? "1" : "0"},
                               {"sdk_version", "3"}});
  return params;
}

bool KORULoginService::reloginWithUid(const std::string& uid, std::function<void()> onCompletion,
                                      std::function<void()> onError) {
  auto params = reloginParams(uid, std::nullopt);
  if (!params) return false;
  postRequestWithURL(
      KORUInterfaceFactory::factory().reloginUrl.value_or(""), std::move(*params),
      [onCompletion, onError](const kit::Value& reply) {
        if (errnoOf(reply) != 0) {
          if (onError) onError();
          return;
        }
        // On success the returned account is added to the local list and made current before
        // onCompletion. A reply that forms no model still completes.
        if (auto model = KORUTOLoginModel::initWithDictionary(reply)) {
          KORULoginShareService::sharedInstance().addLocalLoginModel(*model);
          KORULoginShareService::sharedInstance().saveCurrentLoginModel(*model);
        }
        if (onCompletion) onCompletion();
      },
      [onError](const kit::Value&) {
        if (onError) onError();
      });
  return true;
}

bool KORULoginService::loginWithUid(const std::string& uid, const std::string& encryptedPass,
                                    Callback onCompletion, Callback onError) {
  // An empty encrypted password returns false here rather than falling back to the stored
  // password, as reloginWithUid does.
  if (encryptedPass.empty()) return false;
  auto params = reloginParams(uid, encryptedPass);
  if (!params) return false;
  postRequestWithURL(
      KORUInterfaceFactory::factory().reloginUrl.value_or(""), std::move(*params),
      [onCompletion, onError](const kit::Value& reply) {
        // Unlike reloginWithUid, nothing is stored: the caller gets the raw reply and handles the
        // account itself.
        auto& callback = errnoOf(reply) != 0 ? onError : onCompletion;
        if (callback) callback(reply);
      },
      onError);
  return true;
}

}  // namespace koru

namespace koru {

// When the certificate file exists, the callback runs at once on the calling thread. Otherwise the
// fetch runs as a task and the callback runs in its reply, whether or not the fetch produced a
// file.
void KORULoginService::certFilter(std::function<void()> onCompletion) {
  const std::string path = certPath();
  if (KORUEncryptionHelper::certExistedByFilePath(path)) {
    if (onCompletion) onCompletion();
    return;
  }
  kit::postTaskAndReply(
      weakSelf(), [path] { KORUEncryptionHelper::sharedInstance().fetchLoginCert(path); },
      [onCompletion = std::move(onCompletion)](KORULoginService&) {
        if (onCompletion) onCompletion();
      });
}

bool KORULoginService::loginWithDypass(const std::string& dypass, const std::string& phoneNumber,
                                       Callback onCompletion, Callback onError) {
  if (dypass.empty() || phoneNumber.empty()) return false;
  // Everything below waits for certFilter, so encryption runs after the certificate fetch. weak is
  // checked so that a service destroyed meanwhile does nothing.
  certFilter([weak = weakSelf(), dypass, phoneNumber, onCompletion, onError] {
    auto self = weak.lock();
    if (!self) return;
    auto& hub = KORUMainManager::sharedManager();
    auto& crypto = KORUEncryptionHelper::sharedInstance();
    const auto key = crypto.getAESKey();
    // Without random bytes there is no key to protect the password: the login ends as an error.
    if (!key) {
      if (onError) onError(unreadableBodyDictionary());
      return;
    }
    // The phone number, dynamic password and the fresh AES key travel only inside userinfo,
    // encrypted with the certificate at certPath.
    const kit::Value inner = {{"isphone", "1"},     {"login_type", "3"},  {"username", phoneNumber},
                              {"password", dypass}, {"sdk_version", "2"}, {"key", *key}};
    const auto userinfo = KORUEncryptionHelper::encryptParamInfo(inner, self->certPath());
    if (!userinfo) {
      if (onError) onError(unreadableBodyDictionary());
      return;
    }
    Params params{{"cuid", md5Encrypt(KoruUIDManager::sharedInstance().readUIDValue())}};
    add(params, "appid", hub.appid());
    add(params, "tpl", hub.tpl());
    params.insert(params.end(),
                  {{"crypttype", "6"}, {"isdpass", "1"}, {"cert_id", "1"}, {"userinfo", *userinfo}});
    // Flattens the reply. errno is kept, and an encrypted userinfo is replaced by its decrypted
    // members, which overwrite errno if they carry one. A reply without userinfo is copied whole,
    // and a userinfo that does not decrypt to a JSON object leaves only errno.
    auto prepare = [](const kit::Value& reply) {
      kit::Value prepared = kit::Value::object();
      if (auto code = reply.find("errno"); code != reply.end()) prepared["errno"] = *code;
      auto encrypted = reply.find("userinfo");
      if (encrypted == reply.end()) {
        for (const auto& [name, value] : reply.items()) prepared[name] = value;
        return prepared;
      }
      const auto plain =
          trim4JSON(encrypted->is_string()
                        ? KORUEncryptionHelper::sharedInstance().AES128Decrypt(encrypted->get<std::string>())
                        : std::nullopt);
      const auto members = plain ? KORUJSONUtility::objectFromJSONString(*plain) : std::nullopt;
      if (members && members->is_object()) {
        for (const auto& [name, value] : members->items()) prepared[name] = value;
      }
      return prepared;
    };
    // A service gone before the answer reports nothing, as after clearAllRequest().
    self->postRequestWithURL(
        KORUInterfaceFactory::factory().reloginUrl.value_or(""), std::move(params),
        [weak, prepare, onCompletion, onError](const kit::Value& reply) {
          auto self = weak.lock();
          if (!self) return;
          const kit::Value prepared = prepare(reply);
          // Success needs errno 0 in the prepared reply, so an errno inside the decrypted userinfo
          // overrides the outer one. The account then goes through loginWithLoginModel before
          // onCompletion.
          if (errnoOf(prepared) != 0) {
            if (onError) onError(prepared);
            return;
          }
          self->loginWithLoginModel(KORULoginModel::initWithDictionary(prepared));
          if (onCompletion) onCompletion(prepared);
        },
        [weak, prepare, onError](const kit::Value& reply) {
          // expired() is enough here because nothing of the service is used. The error still
          // passes through prepare, so callers see the decrypted fields.
          if (weak.expired()) return;
          if (onError) onError(prepare(reply));
        });
  });
  return true;
}

}  // namespace koru
