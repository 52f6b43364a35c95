#pragma once
// The addresses of the passport's native services for one environment.
#include <memory>
#include <optional>
#include <string>

namespace koru {

class KORUInterfaceFactory {
 public:
  // The shared table, built on first use for the hub's environment of that moment (0 counts as 1)
  // and never rebuilt.
  static KORUInterfaceFactory& factory();
  // Drops the shared table so the next factory() builds it again (tests change environments).
  static void resetFactoryForTesting();

  // Environments 1 to 3 get host plus path; any other value leaves every address its bare host and
  // no single-sign-on address.
  explicit KORUInterfaceFactory(long environmentType);

  using Address = std::optional<std::string>;
  Address oauth_url;
  Address qrcodeLoginApp2PcUrl;
  Address qrcodeLoginPc2AppUrl;
  Address smsGetLoginUrl;
  Address deviceIdRegUrl;
  Address deviceIdForceRegUrl;
  Address deviceIdLoginUrl;
  Address deviceIdInfoUrl;
  Address dynamicPassUrl;
  Address uploadPortraitUrl;
  Address getPortraitUrl;
  Address fillUnameUrl;
  Address bindTelephoneUrl;
  Address reloginUrl;
  Address fillAccountDomain;
  Address fillaccount_url;
  Address sinaSSOLoginUrl;
  Address forgetPwdUrl;
  Address dypassLoginUrl;
  Address qrCodeLoginInterface;
};

}  // namespace koru
