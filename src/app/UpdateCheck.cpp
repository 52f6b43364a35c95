/*
 * Decides whether the service's version is newer, stores the address that an update should open,
 * and opens that stored address only when its scheme passes the check. Both storing and opening go
 * through the standard user defaults under one key, so storeJumpUrl has to run before
 * openStoredJumpUrl finds anything.
 */
#include "app/UpdateCheck.h"

#include <algorithm>
#include <cctype>

#include "app/AppSettings.h"
#include "base/SystemVersion.h"
#include "kit/foundation/UserDefaults.h"
#include "kit/ui/Application.h"

namespace kestrova {

bool UpdateCheck::offersUpdate(const std::string& current, const std::string& server) {
  if (server.empty()) return false;
  return compareVersions(current, server) < 0;
}

void UpdateCheck::storeJumpUrl(const UpdateItem& item) {
  auto& defaults = kit::UserDefaults::standard();
  defaults.setString(kJumpUrlKey, item.jumpUrl.empty() ? AppSettings::reviewAddress() : item.jumpUrl);
  defaults.synchronize();
}

bool UpdateCheck::isOpenableServiceAddress(const std::string& url) {
  // The first "://" ends the scheme; at position 0 the scheme would be empty.
  const auto colon = url.find("://");
  if (colon == std::string::npos || colon == 0) return false;
  std::string scheme = url.substr(0, colon);
  std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  const bool allowed = scheme == "https" || scheme == "itms-apps" || scheme == "itms-appss";
  // Something after the scheme, and no control characters or spaces anywhere.
  return allowed && url.size() > colon + 3 &&
         std::none_of(url.begin(), url.end(), [](unsigned char c) { return c <= 0x20 || c == 0x7f; });
}

bool UpdateCheck::openStoredJumpUrl() {
  const auto url = kit::UserDefaults::standard().stringForKey(kJumpUrlKey);
  // A missing, empty or refused address returns false without calling openURL.
  if (!url || url->empty() || !isOpenableServiceAddress(*url)) return false;
  return kit::Application::shared().openURL(*url);
}

}  // namespace kestrova
