#pragma once
// Where the passport library's servers are. Each host has a compiled-in value per environment
// (1 online, 2 RD test, 3 QA test); the process environment may send a kind of host elsewhere
// (tests and the simulator point them at loopback), each as "HOST:PORT":
//   KESTROVA_PASSPORT_HOST        the passport and WAP hosts (HTTPS)
//   KESTROVA_PASSPORT_HTTPS_HOST  the passport host for certificate download and single sign-on
//                                 (HTTPS)
//   KESTROVA_PASSPORT_DEVICE_HOST the device-id service (HTTPS)
//   KESTROVA_PASSPORT_LOG_HOST    the operation-log and click-log collectors (plain HTTP)
// Every HTTPS host is reached with the server's certificate checked (KESTROVA_CA_FILE names the CA
// to trust instead of the system's).
#include <string>

namespace koru {

enum class PassportHostKind {
  passport,      // native services, outside-account entry page
  wap,           // login and registration web pages
  deviceId,      // device-id login service
  passportSsl,   // the passport host over HTTPS
  operationLog,  // operation-log collector
  clickLog,      // click-log collector
  mainSite,      // the maker's main web site
};

// "scheme://host[:port]" of a host for an environment; environments other than 2 and 3 use the
// online hosts.
std::string passportBaseURL(PassportHostKind kind, long environmentType);
// The host part alone ("host[:port]").
std::string passportHost(PassportHostKind kind, long environmentType);

}  // namespace koru
