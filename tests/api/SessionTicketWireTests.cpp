#include <gtest/gtest.h>

#include <functional>
#include <thread>

#include "ApiTestSupport.h"
#include "api/ApiHosts.h"
#include "api/KestrovaRequest.h"
#include "api/SessionMark.h"
#include "kit/net/HttpRequest.h"

using apitest::ApiServiceTest;
using kestrova::KestrovaRequest;
using sampleservice::Answer;

namespace {

// A plain GET to "/probe" on the API address.
class ProbeRequest : public KestrovaRequest {
 public:
  std::string requestURL() const override { return kestrova::apiAddress() + "/probe"; }
  int requestMethod() const override { return 1; }
  std::optional<kestrova::RequestParams> requestParams() const override { return std::nullopt; }
};

class SessionTicketWireTest : public ApiServiceTest {
 protected:
  static constexpr const char* kImagePath = "/content/resource/mobile/banner.png";

  void SetUp() override {
    ApiServiceTest::SetUp();
    logOut();
    service.on("GET", "/probe", Answer::json(R"({"ret":"0"})"));
    service.on("GET", kImagePath, Answer{200, {{"Content-Type", "image/png"}}, "PNG"});
  }

  // An image fetched straight through the HTTP client, as the image loaders do.
  std::shared_ptr<kit::HttpRequest> fetchImage() {
    auto request = kit::HttpRequest::make(kestrova::resourceBaseAddress() + "/banner.png");
    std::thread worker([&] { request->startSynchronous(); });
    worker.join();
    return request;
  }

  // Every cookie the shared store holds, as "name=value", in the order first stored.
  static std::vector<std::string> storedCookies() {
    std::vector<std::string> out;
    for (const auto& cookie : kit::CookieStorage::shared().allCookies())
      out.push_back(cookie.name + "=" + cookie.value);
    return out;
  }

  std::vector<std::string> cookiesOf(size_t index) {
    const auto requests = service.requests();
    if (index >= requests.size()) return {"<no request>"};
    return apitest::cookieNames(requests[index]);
  }

  // Another user logs in, as the session owner records it: a new ticket and a new session.
  void logInAs(const std::string& ticket) {
    kestrova::endSession(false);
    setTicket(ticket);
    kestrova::beginSession();
  }

  // The service sets a ticket of its own for the session now, in an API answer.
  void serviceSetsTicket(const std::string& ticket) {
    Answer setting = Answer::json(R"({"ret":"0"})");
    setting.headers.emplace_back("Set-Cookie", "VRUSS=" + ticket + "; Path=/; Secure");
    service.on("GET", "/probe", setting);
    ProbeRequest api;
    apitest::sendOffMain(api);
    ASSERT_EQ(api.resultCode(), 0);
  }

  // A cookie that serves no session, stored for the API's host.
  static void storeLanguageCookie() {
    kit::CookieStorage::shared().setCookie(
        kit::Cookie{"lang", "zh", "127.0.0.1", "/", false, false, std::nullopt});
  }

  // The cookies each recorded request for `path` carried, in arrival order.
  std::vector<std::vector<std::string>> cookiesSentTo(const std::string& path) const {
    std::vector<std::vector<std::string>> out;
    for (const auto& request : service.requests()) {
      if (request.path == path) out.push_back(apitest::cookieNames(request));
    }
    return out;
  }
};

TEST_F(SessionTicketWireTest, ATicketTheServiceSetsStaysOffTheNextPlainImageFetch) {
  Answer login = Answer::json(R"({"ret":"0"})");
  login.headers.emplace_back("Set-Cookie", "VRUSS=FROM-SERVER; Path=/");
  service.on("GET", "/probe", login);
  ProbeRequest api;
  apitest::sendOffMain(api);
  ASSERT_EQ(api.resultCode(), 0);

  auto image = fetchImage();
  ASSERT_FALSE(image->error());
  EXPECT_EQ(service.requests().at(1).scheme, "http");
  EXPECT_EQ(cookiesOf(1), std::vector<std::string>{});
  // The store holds it for https alone.
  for (const auto& cookie : kit::CookieStorage::shared().allCookies()) {
    if (cookie.name == "VRUSS") {
      EXPECT_TRUE(cookie.secure);
    }
  }
}

TEST_F(SessionTicketWireTest, ATicketStoredByHandNeverGoesOverPlainHttpNorForASession) {
  kit::CookieStorage::shared().setCookie(
      kit::Cookie{"VRUSS", "BY-HAND", "127.0.0.1", "/", false, false, std::nullopt});
  auto image = fetchImage();
  ASSERT_FALSE(image->error());
  EXPECT_EQ(cookiesOf(0), std::vector<std::string>{});
  ProbeRequest nobody;
  apitest::sendOffMain(nobody);
  EXPECT_EQ(cookiesOf(1), std::vector<std::string>{}) << "nobody is logged in: no ticket at all";
  setTicket("T-OWN");
  ProbeRequest api;
  apitest::sendOffMain(api);
  EXPECT_EQ(cookiesOf(2), std::vector<std::string>{"VRUSS=T-OWN"});
}

// A plain HTTPS request to the API's host (an avatar, a passport service, a page) that the first
// user's session made is answered with that user's ticket after the next user logged in: the
// cookie lands in the shared store, and the next user's requests still carry only their own.
TEST_F(SessionTicketWireTest, ATicketAPlainAnswerStoresIsNeverSentForAnotherSession) {
  service.on("GET", "/plain", Answer{200, {{"Set-Cookie", "VRUSS=T-FIRST; Path=/; Secure"}}, "{}"});
  setTicket("T-FIRST");
  kestrova::beginSession();
  kestrova::endSession(false);
  setTicket("T-NEXT");
  kestrova::beginSession();
  auto plain = kit::HttpRequest::make(kestrova::apiAddress() + "/plain");
  std::thread worker([&] { plain->startSynchronous(); });
  worker.join();
  ASSERT_FALSE(plain->error());
  bool planted = false;
  for (const auto& cookie : kit::CookieStorage::shared().allCookies())
    planted = planted || (cookie.name == "VRUSS" && cookie.value == "T-FIRST");
  ASSERT_TRUE(planted) << "the shared store took the late ticket";
  ProbeRequest next;
  apitest::sendOffMain(next);
  EXPECT_EQ(cookiesOf(1), std::vector<std::string>{"VRUSS=T-NEXT"});
  // A ticket the service sets for the session itself is still the one its requests carry.
  Answer refresh = Answer::json(R"({"ret":"0"})");
  refresh.headers.emplace_back("Set-Cookie", "VRUSS=T-NEXT-2; Path=/; Secure");
  service.on("GET", "/probe", refresh);
  ProbeRequest refreshing;
  apitest::sendOffMain(refreshing);
  ProbeRequest after;
  apitest::sendOffMain(after);
  EXPECT_EQ(cookiesOf(3), std::vector<std::string>{"VRUSS=T-NEXT-2"});
}

// A plain request the first user's session made (an avatar, say) is answered only after that user
// left and the next one logged in, with the first user's ticket: the ticket is not stored, for
// whichever client made the request; the answer's other cookies are, as ever.
TEST_F(SessionTicketWireTest, APlainAnswerOfAnEndedSessionStoresNoTicket) {
  Answer late{
      200, {{"Set-Cookie", "VRUSS=T-FIRST; Path=/; Secure"}, {"Set-Cookie", "lang=zh; Path=/"}}, "{}"};
  service.on("GET", "/avatar", late);
  setTicket("T-FIRST");
  kestrova::beginSession();
  service.stall("GET", "/avatar");
  auto held = kit::HttpRequest::make(kestrova::apiAddress() + "/avatar");
  std::thread worker([&] { held->startSynchronous(); });
  ASSERT_TRUE(service.waitForRequest(1));
  kestrova::endSession(false);
  setTicket("T-NEXT");
  kestrova::beginSession();
  service.releaseStalled();
  worker.join();
  ASSERT_EQ(held->responseStatusCode(), 200);
  EXPECT_EQ(storedCookies(), std::vector<std::string>{"lang=zh"});

  // The same answer to a request of the session now is kept whole.
  auto current = kit::HttpRequest::make(kestrova::apiAddress() + "/avatar");
  std::thread([&] { current->startSynchronous(); }).join();
  ASSERT_EQ(current->responseStatusCode(), 200);
  EXPECT_EQ(storedCookies(), (std::vector<std::string>{"lang=zh", "VRUSS=T-FIRST"}));
}

// A ticket stored during a session for another host than the API's (a plain answer from it, or an
// API request's redirect hop through it) would go there with every later request: the session's
// end removes it, whatever its host, and leaves the other cookies.
TEST_F(SessionTicketWireTest, ATicketStoredForAnyHostGoesWithItsSession) {
  const std::string elsewhere = "https://localhost:" + std::to_string(service.httpsPort());
  service.on("GET", "/page",
             Answer{200, {{"Set-Cookie", "VRUSS=T-PAGE; Path=/"}, {"Set-Cookie", "lang=zh; Path=/"}}, "{}"});
  service.on(
      "GET", "/hop",
      Answer{
          200, {{"Set-Cookie", "VRUSS=T-HOP; Path=/"}, {"Set-Cookie", "lang=zh; Path=/"}}, R"({"ret":"0"})"});
  struct Case {
    const char* way;
    std::function<void()> storeElsewhere;
  };
  const std::vector<Case> cases{
      {"a plain answer",
       [&] {
         auto page = kit::HttpRequest::make(elsewhere + "/page");
         std::thread([&] { page->startSynchronous(); }).join();
         ASSERT_EQ(page->responseStatusCode(), 200);
       }},
      {"an API request's redirect hop",
       [&] {
         service.on("GET", "/probe", Answer{302, {{"Location", elsewhere + "/hop"}}, ""});
         ProbeRequest api;
         apitest::sendOffMain(api);
         ASSERT_EQ(api.resultCode(), 0);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.way);
    kit::CookieStorage::shared().clear();
    setTicket("T-FIRST");
    kestrova::beginSession();
    c.storeElsewhere();
    bool storedForLocalhost = false;
    for (const auto& cookie : kit::CookieStorage::shared().allCookies())
      storedForLocalhost = storedForLocalhost || (cookie.name == "VRUSS" && cookie.domain == "localhost");
    ASSERT_TRUE(storedForLocalhost) << "the session's own answer keeps what it sets";

    kestrova::endSession(false);
    EXPECT_EQ(storedCookies(), std::vector<std::string>{"lang=zh"});
    service.clearRequests();
    auto later = kit::HttpRequest::make(elsewhere + "/page");
    std::thread([&] { later->startSynchronous(); }).join();
    EXPECT_EQ(cookiesOf(0), std::vector<std::string>{"lang=zh"});
  }
}

TEST_F(SessionTicketWireTest, APlainHttpAnswerCannotPlantATicketForHttps) {
  service.on("GET", kImagePath,
             Answer{200, {{"Content-Type", "image/png"}, {"Set-Cookie", "VRUSS=PLANTED; Path=/"}}, "PNG"});
  struct Case {
    const char* name;
    std::optional<std::string> ticket;
    std::vector<std::string> expected;
  };
  const std::vector<Case> cases{
      {"nobody logged in", std::nullopt, {}},
      {"logged in", "T-1", {"VRUSS=T-1"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    kit::CookieStorage::shared().clear();
    service.clearRequests();
    logOut();
    if (c.ticket) setTicket(*c.ticket);
    ASSERT_FALSE(fetchImage()->error());
    ProbeRequest api;
    apitest::sendOffMain(api);
    EXPECT_EQ(service.requests().at(1).scheme, "https");
    EXPECT_EQ(cookiesOf(1), c.expected);
  }
}

// A plain request (an avatar, a page) made at one time and sent at another, after the service set a
// ticket then: neither its first hop nor a redirect hop carries a ticket of a session it was not made
// in, and one made while nobody was logged in carries none, even one stored while nobody still is.
// The other cookies go as ever.
TEST_F(SessionTicketWireTest, APlainRequestCarriesNoTicketOfASessionItWasNotMadeIn) {
  service.on("GET", "/avatar", Answer{200, {{"Content-Type", "image/png"}}, "PNG"});
  service.on("GET", "/moved", Answer{302, {{"Location", "/avatar"}}, ""});
  enum class Who { firstUser, nobody, nextUser };
  struct Case {
    const char* name;
    Who madeIn;
    Who sentIn;
    const char* path;
    std::vector<std::string> sent;  // by each hop
  };
  const std::vector<std::string> noTicket{"lang=zh"};
  const std::vector<std::string> itsTicket{"lang=zh", "VRUSS=SERVICE-SET"};
  const std::vector<Case> cases{
      {"the first user's, its first hop", Who::firstUser, Who::nextUser, "/avatar", noTicket},
      {"the first user's, a redirect hop", Who::firstUser, Who::nextUser, "/moved", noTicket},
      {"nobody's, its first hop", Who::nobody, Who::nextUser, "/avatar", noTicket},
      {"nobody's, a redirect hop", Who::nobody, Who::nextUser, "/moved", noTicket},
      {"nobody's, sent while nobody still is", Who::nobody, Who::nobody, "/moved", noTicket},
      {"the next user's own", Who::nextUser, Who::nextUser, "/moved", itsTicket},
  };
  const auto enter = [&](Who who) {
    if (who == Who::nobody) {
      kestrova::endSession(false);
      logOut();
    } else {
      logInAs(who == Who::firstUser ? "T-FIRST" : "T-NEXT");
    }
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    kit::CookieStorage::shared().clear();
    storeLanguageCookie();
    enter(c.madeIn);
    auto plain = kit::HttpRequest::make(kestrova::apiAddress() + c.path);
    if (c.sentIn != c.madeIn) enter(c.sentIn);
    serviceSetsTicket("SERVICE-SET");
    service.clearRequests();

    std::thread([&] { plain->startSynchronous(); }).join();
    ASSERT_EQ(plain->responseStatusCode(), 200);
    const std::vector<std::vector<std::string>> eachHop{c.sent};
    if (std::string(c.path) == "/moved") {
      EXPECT_EQ(cookiesSentTo("/moved"), eachHop);
    }
    EXPECT_EQ(cookiesSentTo("/avatar"), eachHop);
  }
}

// A plain request's first hop goes in the session it was made in, with the ticket the service set
// for it; that session ends and the next user's begins before the redirect is followed: the hop
// after it carries no ticket, neither the first user's nor the next one's.
TEST_F(SessionTicketWireTest, ARedirectHopAfterItsSessionEndedCarriesNoTicket) {
  service.on("GET", "/moved", Answer{302, {{"Location", "/avatar"}}, ""});
  service.on("GET", "/avatar", Answer{200, {{"Content-Type", "image/png"}}, "PNG"});
  storeLanguageCookie();
  logInAs("T-FIRST");
  serviceSetsTicket("FIRST-SET");
  service.clearRequests();
  service.stall("GET", "/moved");
  auto plain = kit::HttpRequest::make(kestrova::apiAddress() + "/moved");
  std::thread worker([&] { plain->startSynchronous(); });
  ASSERT_TRUE(service.waitForRequest(1));
  logInAs("T-NEXT");
  serviceSetsTicket("NEXT-SET");
  service.releaseStalled();
  worker.join();
  ASSERT_EQ(plain->responseStatusCode(), 200);
  EXPECT_EQ(cookiesSentTo("/moved"), (std::vector<std::vector<std::string>>{{"lang=zh", "VRUSS=FIRST-SET"}}));
  EXPECT_EQ(cookiesSentTo("/avatar"), (std::vector<std::vector<std::string>>{{"lang=zh"}}));
}

}  // namespace
