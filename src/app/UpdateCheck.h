#pragma once
// What the start-up and the about screen share of the update check: whether the service's version
// is newer, the address the update button and the rating row open, and the rule for opening an
// address that came from the service.

#include <string>

#include "api/ContentRecords.h"

namespace kestrova {

inline constexpr const char* kJumpUrlKey = "jump_url_key";
inline constexpr const char* kUpdateAlertTitle = "软件更新";
inline constexpr const char* kUpdateAlertMessage = "有新版本啦，马上更新";
inline constexpr const char* kUpdateNowTitle = "立即更新";

class UpdateCheck {
 public:
  // Whether `server` is a newer version than `current`, comparing the dot-separated parts as
  // numbers ("1.10" is newer than "1.9"). An empty server version offers nothing.
  static bool offersUpdate(const std::string& current, const std::string& server);
  // Stores the item's jump address under "jump_url_key", or the review page when it has none.
  static void storeJumpUrl(const UpdateItem& item);
  // Addresses from the service leave the app only as https or App Store links.
  static bool isOpenableServiceAddress(const std::string& url);
  // Opens the address stored under "jump_url_key"; false when none is stored or it may not be opened.
  static bool openStoredJumpUrl();
};

}  // namespace kestrova
