/*
 * Builds each service base URL from a scheme, a host and, for the REST services, a fixed path.
 * Four of the hosts can be replaced from the environment.
 */
#include "platform/utilities/OrbitraDomainManager.h"

#include <cstdlib>

namespace orbitra {

namespace {

std::string host(const char* variable, const char* compiledIn) {
  // An unset or empty variable keeps the compiled-in host. Any other value is used as written,
  // with no check of its form.
  if (const char* value = std::getenv(variable); value && *value) return value;
  return compiledIn;
}

}  // namespace

std::string OrbitraDomainManager::getOrbitraDomain() {
  // Only the host is replaceable here; the scheme and the path stay fixed.
  return "https://" + host("KESTROVA_PLATFORM_HOST", "platform.varno.example") + "/rest/2.0/platform";
}

std::string OrbitraDomainManager::getPersonalStorageDomain() {
  // The bases for this service, location, authorization and the ones below have no environment
  // override.
  return "https://pcs.varno.example/rest/2.0/pcs";
}

std::string OrbitraDomainManager::getOrbitraLBSDomain() { return "http://lbs.varno.example/rest/2.0/lbs"; }

std::string OrbitraDomainManager::getAuthorizationDomain() { return "https://openapi.varno.example"; }

std::string OrbitraDomainManager::getStatisticsDomain() {
  return "http://" + host("KESTROVA_STATS_HOST", "stat.varno.example");
}

std::string OrbitraDomainManager::getPushChannelDomain() {
  return "https://" + host("KESTROVA_PUSH_HOST", "channel.varno.example");
}

std::string OrbitraDomainManager::getBehaviorLogDomain() {
  return "http://" + host("KESTROVA_PUSHLOG_HOST", "pushlog.varno.example");
}

}  // namespace orbitra
