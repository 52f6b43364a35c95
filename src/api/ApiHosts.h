#pragma once
// Where the service is. The API host is one compiled-in name; the process environment may send
// each scheme elsewhere (tests and the simulator point them at loopback), each as "HOST:PORT":
//   KESTROVA_HTTPS_HOST  the API over HTTPS
//   KESTROVA_HTTP_HOST   the static resources over plain HTTP

#include <string>

namespace kestrova {

// The compiled-in API host name.
std::string apiHostName();
// "host[:port]" that each scheme goes to.
std::string apiHttpsHost();
std::string apiHttpHost();

// Every API request goes here: "https://" and the HTTPS host. The session ticket travels only here.
std::string apiAddress();
// The same address (kept as its own name for the requests that always were secure).
std::string secureApiAddress();
// Configuration files and images: "http://" and the HTTP host, then "/content/resource/mobile".
std::string resourceBaseAddress();

// The host name of "host[:port]" (an IPv6 address keeps its brackets).
std::string hostWithoutPort(const std::string& hostAndPort);

// The name of the session-ticket cookie.
inline constexpr const char* kSessionCookieName = "VRUSS";
// Makes the shared cookie store keep the session ticket for https alone, for every fetch of the
// process (images and configuration files on the plain address included). Runs when the API layer
// is loaded; calling it again does nothing more.
void installSessionCookiePolicy();

}  // namespace kestrova
