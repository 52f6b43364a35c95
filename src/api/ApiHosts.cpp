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

void installSessionCookiePolicy() { kit::CookieStorage::shared().addSecureOnlyName(kSessionCookieName); }

namespace {

// Before any exchange of the process can store a ticket.
[[maybe_unused]] const bool sessionCookiePolicyInstalled = (installSessionCookiePolicy(), true);

}  // namespace

}  // namespace kestrova
