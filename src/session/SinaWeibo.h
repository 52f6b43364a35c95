#pragma once
// The Weibo SDK as the single-sign-on plugin uses it. The SDK is an outside library the app only
// finds at run time: when present it installs a maker for its login object; when it is missing (the
// usual case here) there is none, and single sign-on reports failure to the page.
//
// Its settings come from the environment, never from the code:
//   KESTROVA_WEIBO_APP_KEY       the app's Weibo key (10 decimal digits)
//   KESTROVA_WEIBO_APP_SECRET    the app's Weibo secret (32 lower-case hexadecimal digits)
//   KESTROVA_WEIBO_REDIRECT_URI  the redirect address registered with Weibo
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "kit/foundation/Error.h"

namespace kestrova {

class SinaWeibo;

class SinaWeiboDelegate {
 public:
  virtual ~SinaWeiboDelegate() = default;
  virtual void sinaweiboDidLogIn(SinaWeibo& /*sinaweibo*/) {}
  virtual void sinaweiboLogInDidFailWithError(SinaWeibo& /*sinaweibo*/, const kit::Error& /*error*/) {}
};

struct SinaWeiboSettings {
  std::string appKey;
  std::string appSecret;
  std::string redirectURI;
  // "sinaweibosso.<app key>.lo"
  std::string ssoCallbackScheme() const { return "sinaweibosso." + appKey + ".lo"; }

  // The environment's settings; none when one is missing or not of its form.
  static std::optional<SinaWeiboSettings> fromEnvironment();
};

class SinaWeibo {
 public:
  virtual ~SinaWeibo() = default;
  virtual void logOut() = 0;
  virtual void logIn() = 0;
  virtual void applicationDidBecomeActive() = 0;
  virtual std::string accessToken() const = 0;
  virtual std::string userID() const = 0;
};

using SinaWeiboMaker =
    std::function<std::shared_ptr<SinaWeibo>(const SinaWeiboSettings&, std::weak_ptr<SinaWeiboDelegate>)>;

// Installed by the SDK when it is linked in (and by tests); empty removes it.
void setSinaWeiboMaker(SinaWeiboMaker maker);
// A new login object, or none when the SDK is not present.
std::shared_ptr<SinaWeibo> makeSinaWeibo(const SinaWeiboSettings& settings, std::weak_ptr<SinaWeiboDelegate> delegate);

}  // namespace kestrova
