#pragma once
// The session ticket's cookie belongs to the session it was set in, whichever part of the app made
// the request whose answer set it (an API call, the passport, an avatar or image fetch, a web
// page). Every HTTP request of the process takes the session it is made in; a ticket cookie its
// answer sets (a redirect hop's too) is kept only while that session is still the app's, so an
// answer that arrives after a logout or another login never plants its ticket for the next user.
// Other cookies are kept as they come. A session's end removes every ticket cookie it stored.
//
// Sending is the other way round: the store's ticket cookies are the session's now, so a request
// sends them only while the session it was made in is still the app's, checked at each hop. One
// made while nobody was logged in, or whose session has ended, sends no stored ticket at all.
// Other stored cookies go as ever; a request's own cookies (an API request's ticket) are its own.

#include "api/SessionMark.h"
#include "kit/net/HttpRequest.h"

namespace kestrova {

// The gate of a request made in the session of `mark`: which ticket cookies its answers keep.
kit::HttpRequest::CookieGate sessionCookieGate(SessionMark mark);
// Which stored ticket cookies a request made in the session of `mark` sends.
kit::HttpRequest::CookieSendGate sessionCookieSendGate(SessionMark mark);

// Makes every request take both gates, for the session it is made in. Runs when the API layer is
// loaded; calling it again does nothing more.
void installSessionCookieGate();

}  // namespace kestrova
