/*
 * Builds the table of service addresses behind a mutex, taking each address from a host chosen by
 * kind and environment. factory() reads the hub's environment only on first use, so a later change
 * of environment reaches the table only after resetFactoryForTesting() drops it.
 */
#include "passport/KORUInterfaceFactory.h"

#include <mutex>

#include "passport/KORUMainManager.h"
#include "passport/PassportHosts.h"

namespace koru {

namespace {

// Guards both the lazy build in factory() and the reset, so two first callers cannot each build a
// table.
std::mutex gFactoryMutex;
std::unique_ptr<KORUInterfaceFactory> gFactory;

}  // namespace

KORUInterfaceFactory& KORUInterfaceFactory::factory() {
  std::lock_guard lock(gFactoryMutex);
  if (!gFactory) {
    long environment = KORUMainManager::sharedManager().environmentType();
    // An environment of 0 is built as environment 1 and gets the same addresses; other values pass
    // through unchanged and, outside 1 to 3, give bare hosts.
    gFactory = std::make_unique<KORUInterfaceFactory>(environment == 0 ? 1 : environment);
  }
  // The returned reference is valid only until resetFactoryForTesting() destroys the table.
  return *gFactory;
}

void KORUInterfaceFactory::resetFactoryForTesting() {
  std::lock_guard lock(gFactoryMutex);
  gFactory.reset();
}

KORUInterfaceFactory::KORUInterfaceFactory(long environmentType) {
  const std::string passport = passportBaseURL(PassportHostKind::passport, environmentType);
  const std::string wap = passportBaseURL(PassportHostKind::wap, environmentType);
  const std::string device = passportBaseURL(PassportHostKind::deviceId, environmentType);
  const bool known = environmentType >= 1 && environmentType <= 3;
  // For a known environment the path is appended; otherwise the bare host is stored, e.g.
  // environment 5 leaves oauth_url equal to the passport host.
  auto at = [known](const std::string& host, const char* path) { return known ? host + path : host; };

  oauth_url = at(passport, "/phoenix/account/startlogin?display=native");
  qrcodeLoginApp2PcUrl = at(passport, "/v2/koru/qrlogin?lp=pc");
  qrcodeLoginPc2AppUrl = at(passport, "/v2/koru/qrlogin?lp=app");
  smsGetLoginUrl = at(passport, "/v2/koru/smsgetlogin");
  deviceIdRegUrl = at(device, "/zeraz/device/reg");
  deviceIdForceRegUrl = at(device, "/zeraz/device/forcereg");
  deviceIdLoginUrl = at(device, "/zeraz/device/login");
  deviceIdInfoUrl = at(device, "/zeraz/device/info");
  dynamicPassUrl = at(passport, "/v2/koru/getdpass");
  uploadPortraitUrl = at(passport, "/v2/koru/center/setportrait");
  getPortraitUrl = at(passport, "/v2/koru/center/getportrait");
  fillUnameUrl = at(passport, "/v2/koru/center/filluname");
  // Stored as the bare host even for known environments.
  bindTelephoneUrl = passport;
  reloginUrl = at(passport, "/v2/koru/login");
  fillAccountDomain = wap;
  fillaccount_url = at(wap, "/v2/?bindingaccount&showtype=phone&device=wap&adapter=apps");
  // The SSL host is read only here, so unknown environments leave this address empty;
  // forgetPwdUrl, dypassLoginUrl and qrCodeLoginInterface are left empty in every environment.
  if (known) {
    sinaSSOLoginUrl =
        passportBaseURL(PassportHostKind::passportSsl, environmentType) + "/phoenix/account/ssologin";
  }
}

}  // namespace koru
