#pragma once
// The platform's network check and debug switch, and its debug lines "<file:(line)> message".

#include <optional>
#include <string>

namespace orbitra {

class CommonUtilitits {
 public:
  // YES when the network is reachable and usable: no connection still to be made, or a transient
  // (cellular) route. NO when the flags cannot be read.
  static bool isNetworkConnectionAvailable();
  // Off unless turned on, by setDebugMode() or by KESTROVA_PLATFORM_DEBUG=1 in the environment:
  // debug lines go to the console, which other programs on the device may read.
  static bool isDebugMode();
  // Turns the debug mode on or off; std::nullopt goes back to the environment's setting.
  static void setDebugMode(std::optional<bool> on);
};

// Writes "<file:(line)> message" to the console when the debug mode is on. Never give it a key,
// token, report id or a server's raw answer.
void debugLog(const char* file, int line, const std::string& message);

}  // namespace orbitra

#define ORBITRA_DEBUG(message) ::orbitra::debugLog(__FILE__, __LINE__, (message))
