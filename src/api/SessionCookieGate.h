#pragma once
// The session ticket's cookie belongs to the session it was set in, whichever part of the app made
// the request whose answer set it (an API call, the passport, an avatar or image fetch, a web
// page). Every HTTP request of the process takes the session it is made in; a ticket cookie its
// answer sets (a redirect hop's too) is kept only while that session is still the app's, so an
// answer that arrives after a logout or another login never plants its ticket for the next user.
// Other cookies are kept as they come. A session's end removes every ticket cookie it stored.

#include "api/SessionMark.h"
#include "kit/net/HttpRequest.h"

namespace kestrova {

// The gate of a request made in the session of `mark`.
kit::HttpRequest::CookieGate sessionCookieGate(SessionMark mark);

// Makes every request take that gate, for the session it is made in. Runs when the API layer is
// loaded; calling it again does nothing more.
void installSessionCookieGate();

}  // namespace kestrova
