#pragma once
// The platform's network check and debug switch, and its debug lines "<file:(line)> message".

#include <string>

namespace orbitra {

class CommonUtilitits {
 public:
  // YES when the network is reachable and usable: no connection still to be made, or a transient
  // (cellular) route. NO when the flags cannot be read.
  static bool isNetworkConnectionAvailable();
  static bool isDebugMode();
};

// Writes "<file:(line)> message" to the console when the debug mode is on. Never give it a key,
// token or report id.
void debugLog(const char* file, int line, const std::string& message);

}  // namespace orbitra

#define ORBITRA_DEBUG(message) ::orbitra::debugLog(__FILE__, __LINE__, (message))
