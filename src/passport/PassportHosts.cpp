/*
 * Resolves the passport library's server addresses. compiledIn picks a scheme and a host from a
 * table indexed by host kind and environment column. passportHost lets a non-empty environment
 * variable mapped to that kind replace the host part. passportBaseURL joins the compiled-in scheme
 * with whichever host passportHost chose, so an override changes only the host and port, never the
 * scheme.
 */
#include "passport/PassportHosts.h"

#include <cstdlib>

namespace koru {

namespace {

struct HostEntry {
  const char* scheme;
  const char* host;
};

// Environment type 2 selects column 1 and 3 selects column 2; every other value, including 1, 0
// and negatives, falls to column 0, the online hosts.
int column(long environmentType) {
  if (environmentType == 2) return 1;
  if (environmentType == 3) return 2;
  return 0;
}

HostEntry compiledIn(PassportHostKind kind, long environmentType) {
  // The native services, the login pages and the device-id service receive the ticket and the
  // account tokens: https only, everywhere.
  static const HostEntry kTable[][3] = {
      // online, RD test, QA test
      {{"https", "passport.varno.example"},
       {"https", "passport.rd.varno.example"},
       {"https", "passport.qa.varno.example"}},
      {{"https", "wappass.varno.example"},
       {"https", "passport.rd.varno.example:8000"},
       {"https", "wappass.qa.varno.example"}},
      {{"https", "openapi.varno.example"},
       {"https", "devid.rd.varno.example:8080"},
       {"https", "devid.qa.varno.example:8080"}},
      {{"https", "passport.varno.example"},
       {"https", "passport.rd.varno.example"},
       {"https", "passport.qa.varno.example"}},
      {{"http", "oplog.varno.example"},
       {"http", "oplog.qa.varno.example:8080"},
       {"http", "oplog.qa.varno.example:8080"}},
      {{"http", "click.varno.example"}, {"http", "click.varno.example"}, {"http", "click.varno.example"}},
      {{"http", "www.varno.example"}, {"http", "www.varno.example"}, {"http", "www.varno.example"}},
  };
  // The enum's declaration index is the row, so the rows must stay in the order passport, wap,
  // deviceId, passportSsl, operationLog, clickLog, mainSite, and each new kind needs a new row.
  return kTable[static_cast<int>(kind)][column(environmentType)];
}

const char* overrideVariable(PassportHostKind kind) {
  // Kinds share variables: passport and wap both follow KESTROVA_PASSPORT_HOST, and the two log
  // collectors share one variable. mainSite has no override, and the trailing return covers values
  // outside the enum.
  switch (kind) {
    case PassportHostKind::passport:
    case PassportHostKind::wap:
      return "KESTROVA_PASSPORT_HOST";
    case PassportHostKind::passportSsl:
      return "KESTROVA_PASSPORT_HTTPS_HOST";
    case PassportHostKind::deviceId:
      return "KESTROVA_PASSPORT_DEVICE_HOST";
    case PassportHostKind::operationLog:
    case PassportHostKind::clickLog:
      return "KESTROVA_PASSPORT_LOG_HOST";
    case PassportHostKind::mainSite:
      return nullptr;
  }
  return nullptr;
}

}  // namespace

std::string passportHost(PassportHostKind kind, long environmentType) {
  if (const char* variable = overrideVariable(kind)) {
    // An unset or empty variable falls through to the table; any other value is taken verbatim,
    // without checking its form.
    if (const char* value = std::getenv(variable); value && *value) return value;
  }
  return compiledIn(kind, environmentType).host;
}

std::string passportBaseURL(PassportHostKind kind, long environmentType) {
  return std::string(compiledIn(kind, environmentType).scheme) + "://" + passportHost(kind, environmentType);
}

}  // namespace koru
