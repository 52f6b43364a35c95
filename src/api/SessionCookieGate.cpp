#include "api/SessionCookieGate.h"

#include <string>
#include <vector>

#include "api/ApiHosts.h"
#include "kit/net/CookieStorage.h"

namespace kestrova {

kit::HttpRequest::CookieGate sessionCookieGate(SessionMark mark) {
  return [mark = std::move(mark)](const std::vector<std::string>& values,
                                  const kit::HttpRequest::KeepCookies& keep) {
    std::vector<std::string> tickets;
    std::vector<std::string> others;
    for (const auto& value : values) {
      const bool ticket = kit::CookieStorage::nameInSetCookie(value) == kSessionCookieName;
      (ticket ? tickets : others).push_back(value);
    }
    keep(others);
    if (tickets.empty()) return;
    // Kept while no session can begin or end, so a session's end never misses what its answers set.
    whileSessionIsCurrent(mark, [&] { keep(tickets); });
  };
}

void installSessionCookieGate() {
  kit::HttpRequest::setCookieGateMaker([] { return sessionCookieGate(ambientSessionMark()); });
}

namespace {

// Before any exchange of the process can store a ticket.
[[maybe_unused]] const bool sessionCookieGateInstalled = (installSessionCookieGate(), true);

}  // namespace

}  // namespace kestrova
