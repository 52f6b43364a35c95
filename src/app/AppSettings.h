#pragma once
// What start-up hands the passport and the shell's outside addresses: settings with defaults, read
// from the environment first, then from the app package's description, never literals in the code
// that uses them.
//   KESTROVA_PASSPORT_TPL / "PassportTpl"                 the passport template id (also the app name)
//   KESTROVA_PASSPORT_PACKAGE_SIGN / "PassportPackageSign" the package signature (5 digits)
//   KESTROVA_PASSPORT_IMEI / "PassportImei"               the device id stand-in for device-id login
//   KESTROVA_STORE_HOST / "AppStoreHost"                  the App Store host of the review page
//   KESTROVA_STORE_ID / "AppStoreId"                      the product's store id
//   KESTROVA_FORUM_HOST / "ForumHost"                     the forum site's host name
// The passport's keys (app key, device-id key) and the platform's (API key, report id) are the
// settings of those libraries (PassportSettings, OrbitraSettings).

#include <string>

namespace kestrova {

class AppSettings {
 public:
  static std::string passportTpl();
  static std::string passportPackageSign();
  static std::string passportImei();
  static std::string storeHost();
  static std::string storeId();
  static std::string forumHost();
  // The App Store review page of the product: "itms-apps://HOST/WebObjects/MZStore.woa/wa/
  // viewContentsUserReviews?type=Purple+Software&id=ID".
  static std::string reviewAddress();
  // The forum page of the product: "http://FORUM/f?kw=" and the product's Chinese name,
  // GBK percent-encoded.
  static std::string forumPageAddress();
};

}  // namespace kestrova
