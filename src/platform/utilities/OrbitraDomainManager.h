#pragma once
// Where the platform's services are: absolute bases without a trailing slash. Each host is
// compiled in; the process environment may send it elsewhere as "HOST:PORT" (tests and the
// simulator point them at loopback):
//   KESTROVA_PLATFORM_HOST  the platform REST API (HTTPS)
//   KESTROVA_STATS_HOST     the statistics collector (plain HTTP)
//   KESTROVA_PUSH_HOST      the push channel service (HTTPS)
//   KESTROVA_PUSHLOG_HOST   the behaviour-log collector (plain HTTP)

#include <string>

namespace orbitra {

class OrbitraDomainManager {
 public:
  static std::string getOrbitraDomain();
  static std::string getPersonalStorageDomain();
  static std::string getOrbitraLBSDomain();
  static std::string getAuthorizationDomain();
  // The statistics collector's base ("http://host[:port]").
  static std::string getStatisticsDomain();
  // The push channel service's base ("https://host[:port]").
  static std::string getPushChannelDomain();
  // The behaviour-log collector's base ("http://host[:port]").
  static std::string getBehaviorLogDomain();
};

}  // namespace orbitra
