#include "api/SessionCookieGate.h"

#include <string>
#include <utility>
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

kit::HttpRequest::CookieSendGate sessionCookieSendGate(SessionMark mark) {
  return [mark = std::move(mark)](const kit::HttpRequest::ReadCookies& read) {
    std::vector<kit::Cookie> cookies;
    // Read while no session can begin or end, so the tickets read are the session's own. Nobody's
    // time is no session: a ticket stored then is no one's to send.
    if (!mark.ticket.empty() && whileSessionIsCurrent(mark, [&] { cookies = read(); })) return cookies;
    cookies = read();
    std::erase_if(cookies, [](const kit::Cookie& cookie) { return cookie.name == kSessionCookieName; });
    return cookies;
  };
}

void installSessionCookieGate() {
  kit::HttpRequest::setCookieGateMaker([] {
    // One mark for both, so a request made across a login or logout is of one session throughout.
    const SessionMark mark = ambientSessionMark();
    return kit::HttpRequest::CookieGates{.keep = sessionCookieGate(mark),
                                         .send = sessionCookieSendGate(mark)};
  });
}

namespace {

// Before any exchange of the process can store a ticket.
[[maybe_unused]] const bool sessionCookieGateInstalled = (installSessionCookieGate(), true);

}  // namespace

}  // namespace kestrova
