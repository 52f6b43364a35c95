/*
 * Builds the service addresses from the compiled host name or an environment override, and strips
 * the port from host text. When the API layer is loaded, it registers the session cookie as
 * HTTPS-only in the shared cookie store.
 */
#include "api/ApiHosts.h"

#include <cstdlib>

#include "kit/net/CookieStorage.h"

#ifndef KESTROVA_API_HOST
#define KESTROVA_API_HOST "api.kestrova.example"
#endif

namespace kestrova {

namespace {

std::string hostFromEnvironment(const char* variable) {
  if (const char* value = std::getenv(variable); value && *value) return value;
  return apiHostName();
}

}  // namespace

std::string apiHostName() { return KESTROVA_API_HOST; }
std::string apiHttpsHost() { return hostFromEnvironment("KESTROVA_HTTPS_HOST"); }
std::string apiHttpHost() { return hostFromEnvironment("KESTROVA_HTTP_HOST"); }

std::string apiAddress() { return secureApiAddress(); }
std::string secureApiAddress() { return "https://" + apiHttpsHost(); }
std::string resourceBaseAddress() { return "http://" + apiHttpHost() + "/content/resource/mobile"; }

std::string hostWithoutPort(const std::string& hostAndPort) {
  // A bracketed host keeps everything through the closing bracket, so "[::1]:8443" gives "[::1]".
  // Otherwise the text stops at the first colon, so "api:443" gives "api". A bracket that is never
  // closed returns the text unchanged.
  if (!hostAndPort.empty() && hostAndPort.front() == '[') {
    const size_t end = hostAndPort.find(']');
    return end == std::string::npos ? hostAndPort : hostAndPort.substr(0, end + 1);
  }
  const size_t colon = hostAndPort.find(':');
  return colon == std::string::npos ? hostAndPort : hostAndPort.substr(0, colon);
}

void installSessionCookiePolicy() { kit::CookieStorage::shared().addSecureOnlyName(kSessionCookieName); }

namespace {

// Before any exchange of the process can store a ticket.
[[maybe_unused]] const bool sessionCookiePolicyInstalled = (installSessionCookiePolicy(), true);

}  // namespace

}  // namespace kestrova
