/*
 * Tests the request base KestrovaRequest through a local test service. It covers how the HTTP
 * status and the answer's ret and ret_msg become resultCode(), ret() and retMsg(), the
 * fifteen-second stall limit, the offline, certificate and no-hook failures, which cookies go out,
 * host checking and version comparison. Most tests pin the session rules. A request belongs to the
 * session that is current when it is made, or to one lent by inCurrentSession or a SessionScope. A
 * request that acts for the user is not sent with nobody logged in, no request is sent once its
 * session ended, and an answer that arrives or is taken up after its session ended is not read.
 * Two tables list the requests these rules cover. When the source directory is known at build
 * time, a scan of the API headers and sources checks that the tables name every such class.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <thread>
#include <utility>
#include <vector>

#include "ApiTestSupport.h"
#include "api/AccountRequests.h"
#include "api/AddressRequests.h"
#include "api/ApiHosts.h"
#include "api/CardRequests.h"
#include "api/CrowdFundRequests.h"
#include "api/InsuranceRequests.h"
#include "api/KestrovaRequest.h"
#include "api/ProductRequests.h"
#include "api/TradingRequests.h"
#include "kit/dispatch/RunLoop.h"
#include "kit/foundation/FileIO.h"
#include "kit/foundation/Localized.h"

using apitest::ApiServiceTest;
using apitest::sendOffMain;
using kestrova::KestrovaRequest;
using sampleservice::Answer;

namespace {

// A plain GET to "/probe" on the API address, or to the resource address as a configuration file.
class ProbeRequest : public KestrovaRequest {
 public:
  explicit ProbeRequest(bool cms = false) : cms_(cms) {}
  // For the file case the service answers on "/content/resource/mobile/probe", so on the test
  // service resourceBaseAddress() ends in "/content/resource/mobile". The file address goes out
  // over http, the API address over https.
  std::string requestURL() const override {
    return (cms_ ? kestrova::resourceBaseAddress() : kestrova::apiAddress()) + "/probe";
  }
  int requestMethod() const override { return 1; }
  std::optional<kestrova::RequestParams> requestParams() const override { return std::nullopt; }
  // Marks the file case, for which the ret rules and cookie rules below differ.
  bool requestCMS() const override { return cms_; }

 private:
  bool cms_;
};

// Overrides none of the hooks, so sending it yields an error value instead of a request.
class HooklessRequest : public KestrovaRequest {};

// The retMsg left whenever the answer gives no usable ret_msg, for example a ret_msg of 12.
std::string defaultMessage() { return kit::localizedString("string_request_error"); }

class RequestBaseTest : public ApiServiceTest {};

// For API answers ret must be text holding a whole number in 32-bit range. Then 0, 1, 50000, 60035
// and 41017 come through as sent, 52011 and 52012 give 800000, and other numbers give 900002 while
// ret() keeps the number. " +50000 ", "0x", "0.5", out-of-range texts and a numeric ret give
// 900002. Files also read a numeric ret, and a file with no ret or with a body that is not JSON
// gives 0. A 406 gives 406 with an empty retMsg; 500 and 404 give 900001.
TEST_F(RequestBaseTest, ResultCodeTable) {
  struct Case {
    const char* name;
    int status;
    std::string body;
    bool cms;
    int32_t code;
    std::optional<std::string> message;  // none: the localized default
    // ret() is 0 where ret is absent, the number where it reads, and -1 where it is there but
    // unreadable, where the body is not JSON and on any failing status.
    int64_t ret;
  };
  const std::vector<Case> cases = {
      {"ret missing", 200, R"({"ret_msg":"坏"})", false, 900002, "坏", 0},
      {"ret a number", 200, R"({"ret":0,"ret_msg":""})", false, 900002, std::nullopt, 0},
      {"ret a number, file", 200, R"({"ret":0})", true, 0, std::nullopt, 0},
      {"ret empty", 200, R"({"ret":""})", false, 900002, std::nullopt, -1},
      {"ret null", 200, R"({"ret":null})", false, 900002, std::nullopt, -1},
      {"ret 0", 200, R"({"ret":"0","ret_msg":""})", false, 0, std::nullopt, 0},
      {"ret 1", 200, R"({"ret":"1","ret_msg":"已存在"})", false, 1, "已存在", 1},
      {"ret 50000", 200, R"({"ret":"50000","ret_msg":"请重新登录"})", false, 50000, "请重新登录", 50000},
      {"ret 52011", 200, R"({"ret":"52011","ret_msg":"提示"})", false, 800000, "提示", 52011},
      {"ret 52012", 200, R"({"ret":"52012","ret_msg":"提示"})", false, 800000, "提示", 52012},
      {"ret 60035", 200, R"({"ret":"60035"})", false, 60035, std::nullopt, 60035},
      {"ret 41017", 200, R"({"ret":"41017"})", false, 41017, std::nullopt, 41017},
      {"ret unlisted", 200, R"({"ret":"7","ret_msg":"其他"})", false, 900002, "其他", 7},
      {"ret with space and sign", 200, R"({"ret":" +50000 "})", false, 900002, std::nullopt, -1},
      // A "ret" that is no whole number in range is never read as 0 (nor as any other code).
      {"ret with trailing letters", 200, R"({"ret":"0x"})", false, 900002, std::nullopt, -1},
      {"ret a fraction", 200, R"({"ret":"0.5"})", false, 900002, std::nullopt, -1},
      {"ret past 32 bits", 200, R"({"ret":"4294967296"})", false, 900002, std::nullopt, -1},
      {"ret below 32 bits", 200, R"({"ret":"-4294967296"})", false, 900002, std::nullopt, -1},
      {"ret letters", 200, R"({"ret":"abc"})", false, 900002, std::nullopt, -1},
      {"file ret a fraction", 200, R"({"ret":0.5})", true, 900002, std::nullopt, -1},
      {"file ret past 32 bits", 200, R"({"ret":4294967296})", true, 900002, std::nullopt, -1},
      {"file ret below 32 bits", 200, R"({"ret":-4294967296})", true, 900002, std::nullopt, -1},
      {"file ret true", 200, R"({"ret":true})", true, 900002, std::nullopt, -1},
      {"file ret null", 200, R"({"ret":null})", true, 900002, std::nullopt, -1},
      {"ret_msg not text", 200, R"({"ret":"1","ret_msg":12})", false, 1, std::nullopt, 1},
      {"file without ret", 200, R"({"version":"1.0"})", true, 0, std::nullopt, 0},
      {"file with a non-zero ret", 200, R"({"ret":"50000"})", true, 50000, std::nullopt, 50000},
      {"not JSON", 200, "<html>", false, 900002, std::nullopt, -1},
      {"not JSON, file", 200, "<html>", true, 0, std::nullopt, -1},
      {"406", 406, R"({"ret":"0","ret_msg":"x"})", false, 406, "", -1},
      {"500", 500, R"({"ret":"0"})", false, 900001, std::nullopt, -1},
      {"404", 404, "", false, 900001, std::nullopt, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Answer answer;
    answer.status = c.status;
    answer.body = c.body;
    answer.headers = {{"Content-Type", "application/json; charset=utf-8"}};
    // Routes by the address the request builds, so the file cases reach the resource path.
    service.on("GET", c.cms ? "/content/resource/mobile/probe" : "/probe", answer);
    ProbeRequest request(c.cms);
    sendOffMain(request);
    EXPECT_EQ(request.resultCode(), c.code);
    EXPECT_EQ(request.retMsg(), c.message.value_or(defaultMessage()));
    EXPECT_EQ(request.ret(), c.ret);
    // A dictionary is kept for every 200 answer that parses as JSON, whatever code it leads to;
    // failing statuses and the HTML body leave none.
    EXPECT_EQ(request.resultDictionary().has_value(), c.status == 200 && c.body != "<html>");
    // Every case went out, so each request holds the exchange it made.
    ASSERT_TRUE(request.currentRequest());
  }
}

// A 500 after a good answer on the same object leaves the earlier dictionary in place, while
// resultCode reports the failure.
TEST_F(RequestBaseTest, NonSuccessKeepsTheEarlierAnswerButOutputsIgnoreIt) {
  service.on("GET", "/probe", Answer::json(R"({"ret":"0","value":"1"})"));
  ProbeRequest request;
  sendOffMain(request);
  ASSERT_EQ(request.resultCode(), 0);
  service.on("GET", "/probe", Answer::json("{}", 500));
  sendOffMain(request);
  EXPECT_EQ(request.resultCode(), 900001);
  ASSERT_TRUE(request.resultDictionary());
  EXPECT_EQ((*request.resultDictionary())["value"], "1");
}

// ManualTime drives the clock the limit is measured on. At 14 s the stalled exchange still runs;
// at 15.5 s it ends with 900001 and the default message.
TEST_F(RequestBaseTest, FifteenSecondsWithoutProgressGive900001) {
  testsupport::ManualTime time;
  service.stall("GET", "/probe");
  ProbeRequest request;
  // sendHttpRequest blocks until the exchange ends, so it runs on its own thread while the test
  // moves the clock.
  std::thread sender([&] { request.sendHttpRequest(); });
  ASSERT_TRUE(service.waitForRequest(1));
  time.fastForward(14.0);
  // Gives the sending thread time to act on the moved clock before the check that it still runs.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_TRUE(request.currentRequest()->isRunning());
  time.fastForward(1.5);
  sender.join();
  EXPECT_EQ(request.resultCode(), 900001);
  EXPECT_EQ(request.retMsg(), defaultMessage());
  // Frees the exchange the service still holds after the request gave up on it.
  service.releaseStalled();
}

// Offline nothing is sent: no exchange exists, the code is 900000 and ret() is -1.
TEST_F(RequestBaseTest, WithoutNetworkNothingIsSent) {
  goOffline();
  ProbeRequest request;
  sendOffMain(request);
  EXPECT_EQ(request.resultCode(), 900000);
  EXPECT_FALSE(request.currentRequest());
  EXPECT_EQ(request.ret(), -1);
  EXPECT_EQ(request.retMsg(), defaultMessage());
  EXPECT_TRUE(service.requests().empty());
}

// The request reports the error through implementationError() and returns normally, ends with
// 900001 and sends nothing.
TEST_F(RequestBaseTest, MissingHookIsReportedAsAnErrorValue) {
  HooklessRequest request;
  sendOffMain(request);
  ASSERT_TRUE(request.implementationError());
  EXPECT_EQ(request.implementationError()->domain, "NoImplementationException");
  EXPECT_EQ(request.implementationError()->localizedDescription, "You must implement the method in subclass");
  EXPECT_EQ(request.resultCode(), 900001);
  EXPECT_FALSE(request.currentRequest());
  EXPECT_TRUE(service.requests().empty());
}

// Only the session ticket goes out, as the cookie VRUSS, and only to the API address over https.
// An empty ticket sends none, a cookie of that name found in the store is not sent, and
// configuration files over http get no cookie.
TEST_F(RequestBaseTest, SessionCookieRules) {
  service.on("GET", "/probe", Answer::json(R"({"ret":"0"})"));
  service.on("GET", "/content/resource/mobile/probe", Answer::json("{}"));
  auto storedTicket = [](const std::string& value) {
    kit::Cookie cookie;
    cookie.name = "VRUSS";
    cookie.value = value;
    cookie.domain = "127.0.0.1";
    return cookie;
  };
  struct Case {
    const char* name;
    std::optional<std::string> ticket;
    std::optional<std::string> stored;
    bool cms;
    std::vector<std::string> expected;
  };
  const std::vector<Case> cases = {
      {"nobody logged in", std::nullopt, std::nullopt, false, {}},
      {"empty ticket", std::string(), std::nullopt, false, {}},
      {"logged in", "T-1", std::nullopt, false, {"VRUSS=T-1"}},
      // A cookie of the ticket's name that something else stored is never the session's.
      {"the store already holds one", "T-1", "S-9", false, {"VRUSS=T-1"}},
      {"store only", std::nullopt, "S-9", false, {}},
      {"configuration file, logged in", "T-1", std::nullopt, true, {}},
      {"configuration file, store holds one", "T-1", "S-9", true, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears the store and the login for each case, so no cookie or ticket carries over from the
    // one before.
    kit::CookieStorage::shared().clear();
    logOut();
    if (c.ticket) setTicket(*c.ticket);
    if (c.stored) kit::CookieStorage::shared().setCookie(storedTicket(*c.stored));
    service.clearRequests();
    ProbeRequest request(c.cms);
    sendOffMain(request);
    auto received = service.waitForRequest(1);
    ASSERT_TRUE(received);
    EXPECT_EQ(received->scheme, c.cms ? "http" : "https");
    EXPECT_EQ(apitest::cookieNames(*received), c.expected);
    // Where the ticket alone goes out from a clean store, it is set with path "/" and the
    // service's host as its domain.
    if (!c.cms && c.ticket && !c.ticket->empty() && !c.stored) {
      ASSERT_EQ(request.currentRequest()->cookies().size(), 1u);
      EXPECT_EQ(request.currentRequest()->cookies()[0].path, "/");
      EXPECT_EQ(request.currentRequest()->cookies()[0].domain, "127.0.0.1");
    }
  }
}

// A ticket the service sets in an answer is kept: the next API request over https carries it,
// while the file request over http sent between them carries none.
TEST_F(RequestBaseTest, ATicketTheServiceSetsNeverGoesOutOverPlainHttp) {
  Answer login = Answer::json(R"({"ret":"0"})");
  login.headers.emplace_back("Set-Cookie", "VRUSS=FROM-SERVER; Path=/");
  service.on("GET", "/probe", login);
  service.on("GET", "/content/resource/mobile/probe", Answer::json("{}"));
  ProbeRequest api;
  sendOffMain(api);
  ASSERT_EQ(api.resultCode(), 0);

  ProbeRequest file(true);
  sendOffMain(file);
  ProbeRequest again;
  sendOffMain(again);
  const auto requests = service.requests();
  ASSERT_EQ(requests.size(), 3u);
  // requests[0] is the first API request, [1] the file and [2] the second API request.
  EXPECT_EQ(apitest::cookieNames(requests[1]), std::vector<std::string>{});
  EXPECT_EQ(apitest::cookieNames(requests[2]), std::vector<std::string>{"VRUSS=FROM-SERVER"});
}

// With a CA file that does not exist the connection fails before the service records anything,
// which gives 900001.
TEST_F(RequestBaseTest, AnUntrustedCertificateGives900001) {
  apitest::ScopedEnvironment noCA("KESTROVA_CA_FILE", "/nonexistent/ca.pem");
  service.on("GET", "/probe", Answer::json(R"({"ret":"0"})"));
  ProbeRequest request;
  sendOffMain(request);
  EXPECT_EQ(request.resultCode(), 900001);
  EXPECT_TRUE(service.requests().empty());
}

// A screen-like owner of replies.
struct ReplyOwner {
  // Stays -1 until a reply has set it.
  int32_t code = -1;
  bool onMain = false;
};

// The reply runs on the main thread and gets the owner and the request; runUntil turns the main
// loop until it has run.
TEST_F(RequestBaseTest, SendAsyncRepliesOnTheMainThreadWithTheRequest) {
  testsupport::ManualTime time;
  service.on("GET", "/probe", Answer::json(R"({"ret":"1","ret_msg":"已存在"})"));
  auto owner = std::make_shared<ReplyOwner>();
  std::string message;
  kestrova::sendAsync(std::make_shared<ProbeRequest>(), owner, [&](ReplyOwner& self, ProbeRequest& request) {
    self.code = request.resultCode();
    self.onMain = kit::isMainThread();
    message = request.retMsg();
  });
  ASSERT_TRUE(kit::RunLoop::main().runUntil([&] { return owner->code != -1; }));
  EXPECT_EQ(owner->code, 1);
  EXPECT_EQ(message, "已存在");
  EXPECT_TRUE(owner->onMain);
}

TEST_F(RequestBaseTest, SendAsyncDropsTheReplyOfAnOwnerClosedWhileOnTheWire) {
  testsupport::ManualTime time;
  service.stall("GET", "/probe");
  service.on("GET", "/probe", Answer::json(R"({"ret":"0"})"));
  auto owner = std::make_shared<ReplyOwner>();
  std::weak_ptr<ReplyOwner> weak = owner;
  auto request = std::make_shared<ProbeRequest>();
  bool replied = false;
  // The reply gets the owner only while the owner still lives.
  kestrova::sendAsync(request, owner, [&](ReplyOwner&, ProbeRequest&) { replied = true; });
  ASSERT_TRUE(service.waitForRequest(1));
  owner.reset();
  EXPECT_TRUE(weak.expired());
  service.releaseStalled();
  // The request object outlives the exchange; once its code is in, the (dropped) reply was posted.
  ASSERT_TRUE(kit::RunLoop::main().runUntil([&] { return request.use_count() == 1; }));
  // Runs the tasks still queued, so a posted reply would have run before the checks.
  kit::RunLoop::main().fastForward();
  EXPECT_EQ(request->resultCode(), 0);
  EXPECT_FALSE(replied);
}

TEST_F(RequestBaseTest, ABlockingSendOnTheMainThreadIsRefusedInDebugBuilds) {
  // threadRulesChecked() is false in release builds, and there the blocking send is not refused.
  if (!kit::threadRulesChecked()) GTEST_SKIP() << "release build: not checked";
  // The threadsafe style runs the death statement in a fresh run of the test binary, so the
  // ManualTime inside binds the child's thread alone.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        testsupport::ManualTime time;  // binds this thread as the main thread
        ProbeRequest request;
        request.sendHttpRequest();
      },
      "sendHttpRequest blocks");
}

// checkHostString accepts the API host and a few other hosts by exact, case-sensitive match of the
// host part, over http or https, with a port or a user part. It refuses a subdomain, a longer host
// that starts with the name, the name found only in the query, a space, empty text and text that
// is no address.
TEST_F(RequestBaseTest, CheckHostString) {
  const std::string api = kestrova::apiHostName();
  struct Case {
    std::string text;
    bool trusted;
  };
  const std::vector<Case> cases = {
      {"https://" + api + "/a/b?c=d", true},
      {"http://" + api, true},
      {"http://" + api + ":8080/page", true},
      {"https://m.weibo.cn/u/1", true},
      {"https://wallet.varno.example/", true},
      {"http://user@pay.varno.example/x", true},
      {"https://WALLET.varno.example/", false},
      {"https://sub." + api + "/", false},
      {"https://" + api + ".evil.example/", false},
      {"https://evil.example/?next=https://" + api, false},
      {"not an address", false},
      {"", false},
      {"https://" + api + " with space/", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(KestrovaRequest::checkHostString(c.text), c.trusted);
  }
}

// Versions compare part by part as numbers: "1.10" is above "1.9", an absent trailing part counts
// as 0, and "10" is above "9.9.9".
TEST(VersionCompare, NumericByDottedParts) {
  EXPECT_GT(kestrova::compareVersionStrings("1.10", "1.9"), 0);
  EXPECT_LT(kestrova::compareVersionStrings("1.9", "1.10"), 0);
  EXPECT_EQ(kestrova::compareVersionStrings("2.3", "2.3.0"), 0);
  EXPECT_LT(kestrova::compareVersionStrings("2.3.0", "2.3.1"), 0);
  EXPECT_GT(kestrova::compareVersionStrings("10", "9.9.9"), 0);
}

}  // namespace

namespace {

// An address that acts for the logged-in user, as the pay, sell, bind and save requests have.
class UserProbeRequest : public KestrovaRequest {
 public:
  // The path under "/_u/" is what the source scan below counts as needing a session.
  std::optional<kestrova::Endpoint> endpoint() const override {
    return kestrova::Endpoint{kestrova::HttpMethod::POST, kestrova::Host::api, "/_u/probe"};
  }
  std::optional<kestrova::RequestParams> requestParams() const override { return kestrova::RequestParams{}; }
};

}  // namespace

// With nobody logged in, a request that acts for the user is never sent: it ends at once as an
// invalid session. The same request goes out with a session, and other requests go out without one.
TEST_F(RequestBaseTest, NothingActsForAUserWhoLeft) {
  // With nobody logged in the user request ends as an invalid session and never reaches the
  // service, while the plain request goes out. After an empty ticket the same object is refused
  // again; only with a ticket does a new one go out.
  service.on("POST", "/_u/probe", Answer::json(R"({"ret":"0"})"));
  service.on("GET", "/probe", Answer::json(R"({"ret":"0"})"));
  logOut();
  UserProbeRequest unsent;
  sendOffMain(unsent);
  EXPECT_EQ(unsent.resultCode(), kestrova::KTResultCodeSessionInvalid);
  ProbeRequest open;
  sendOffMain(open);
  EXPECT_EQ(open.resultCode(), 0);
  setTicket("");  // an account without a ticket is no session either
  sendOffMain(unsent);
  EXPECT_EQ(unsent.resultCode(), kestrova::KTResultCodeSessionInvalid);
  setTicket("T-1");
  UserProbeRequest sent;
  sendOffMain(sent);
  EXPECT_EQ(sent.resultCode(), 0);
  const auto requests = service.requests();
  // Only the plain request and the one sent with a ticket reached the service.
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].path, "/probe");
  EXPECT_EQ(requests[1].path, "/_u/probe");
}

// A request belongs to the session it was made in: once another user's ticket is current, or the
// session ended and a new one began (even the same user's), it is not sent.
TEST_F(RequestBaseTest, ARequestOfAnEndedSessionIsNeverSent) {
  service.on("POST", "/_u/probe", Answer::json(R"({"ret":"0"})"));
  setTicket("T-1");
  UserProbeRequest ofTheFirstUser;
  // Setting another ticket ends the session this request was made in.
  setTicket("T-2");
  sendOffMain(ofTheFirstUser);
  EXPECT_EQ(ofTheFirstUser.resultCode(), kestrova::KTResultCodeSessionEnded);
  // The ended-session code carries this fixed message, not one from the server.
  EXPECT_EQ(ofTheFirstUser.retMsg(), "登录已结束，请重新登录");

  UserProbeRequest ofTheSecondSession;
  // Ending and beginning again starts a new session even for the same user, so the request made
  // before it is refused.
  kestrova::endSession(false);
  kestrova::beginSession();
  sendOffMain(ofTheSecondSession);
  EXPECT_EQ(ofTheSecondSession.resultCode(), kestrova::KTResultCodeSessionEnded);

  UserProbeRequest ofTheThird;
  sendOffMain(ofTheThird);
  EXPECT_EQ(ofTheThird.resultCode(), 0);
  // Only the request made in the new session went out.
  EXPECT_EQ(service.requests().size(), 1u);
}

// The answer of a request whose session ended while it was on the wire is dropped: the reply hears
// of the ended session and reads nothing of the answer.
TEST_F(RequestBaseTest, TheAnswerOfAnEndedSessionIsDropped) {
  testsupport::ManualTime time;
  service.stall("POST", "/_u/probe");
  service.on("POST", "/_u/probe", Answer::json(R"({"ret":"0","name":"测试用户"})"));
  auto owner = std::make_shared<ReplyOwner>();
  // Starts true, so the check below shows that the reply itself found no dictionary.
  bool answered = true;
  kestrova::sendAsync(std::make_shared<UserProbeRequest>(), owner, [&](ReplyOwner& self, UserProbeRequest& r) {
    self.code = r.resultCode();
    answered = r.resultDictionary().has_value();
  });
  ASSERT_TRUE(service.waitForRequest(1));
  // The session ends while the service still holds the answer.
  kestrova::endSession(false);
  kestrova::beginSession();
  service.releaseStalled();
  ASSERT_TRUE(kit::RunLoop::main().runUntil([&] { return owner->code != -1; }));
  EXPECT_EQ(owner->code, kestrova::KTResultCodeSessionEnded);
  EXPECT_FALSE(answered);
}

// The answer came while its session was on, so the worker kept it; the session ends before the
// main queue takes the reply up: the reply hears of the ended session and reads nothing.
TEST_F(RequestBaseTest, AReplyTakenUpAfterItsSessionEndedReadsNothing) {
  testsupport::ManualTime time;
  service.on("POST", "/_u/probe", Answer::json(R"({"ret":"0","name":"测试用户"})"));
  auto owner = std::make_shared<ReplyOwner>();
  auto request = std::make_shared<UserProbeRequest>();
  bool answered = true;
  kestrova::sendAsync(request, owner, [&](ReplyOwner& self, UserProbeRequest& r) {
    self.code = r.resultCode();
    answered = r.resultDictionary().has_value();
  });
  // Waits, without running the main loop, for the worker to be done and its reply queued there.
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  // Watches the main queue without running it, giving up after 30 s, until the worker has posted
  // its reply.
  while (kit::RunLoop::main().pendingTaskCount() == 0 && std::chrono::steady_clock::now() < giveUp)
    std::this_thread::yield();
  ASSERT_GT(kit::RunLoop::main().pendingTaskCount(), 0u);
  ASSERT_EQ(request->resultCode(), 0) << "the worker kept the answer of its own session";
  // Ends the session after the worker stored the answer but before the main loop runs the reply.
  kestrova::endSession(false);
  kestrova::beginSession();
  ASSERT_TRUE(kit::RunLoop::main().runUntil([&] { return owner->code != -1; }));
  EXPECT_EQ(owner->code, kestrova::KTResultCodeSessionEnded);
  EXPECT_FALSE(answered);
}

namespace {

using kestrova::KTResultCodeSessionEnded;
using kestrova::KTResultCodeSessionInvalid;
using RequestMaker = std::function<std::shared_ptr<KestrovaRequest>()>;

// Returns a maker of fresh T objects, each filled by fill when one is given and returned as the
// base type. A table can so hold requests of every class, and each run gets an untouched object.
template <class T>
RequestMaker made(std::function<void(T&)> fill = nullptr) {
  return [fill] {
    auto request = std::make_shared<T>();
    if (fill) fill(*request);
    return std::static_pointer_cast<KestrovaRequest>(request);
  };
}

struct ActsForTheUser {
  // Compared with the class names the source scan finds, so it must be the exact class name.
  const char* className;
  RequestMaker make;
};

// Every request that acts for the logged-in user or reads what only that user may see, with the
// inputs it needs to be well formed. A new one belongs here too: the check below finds each in the
// API's headers and fails on one missing.
std::vector<ActsForTheUser> requestsThatNeedASession() {
  using namespace kestrova;
  // Each call makes a new model, so no two requests share one.
  auto contacts = [] {
    auto contact = std::make_shared<ContactsModel>();
    contact->phone = "13800000000";
    return contact;
  };
  auto address = [contacts] {
    auto model = std::make_shared<AddressModel>();
    model->addressId = "123";
    model->contact = contacts();
    model->address = "文三路1号";
    return model;
  };
  auto order = [] {
    auto model = std::make_shared<OrderModel>();
    model->orderId = "O1";
    model->projectId = "12";
    return model;
  };
  auto insuranceOrder = [] {
    auto model = std::make_shared<InsuranceTransationOrder>();
    model->itemId = "2001";
    model->orderId = "IO1";
    return model;
  };
  return {
      // Account and identity.
      {"KestrovaOpenAccountRequest", made<KestrovaOpenAccountRequest>([](auto& r) { r.payPwd = "P"; })},
      {"KestrovaUpdateRiskRequest", made<KestrovaUpdateRiskRequest>([](auto& r) { r.score = "42"; })},
      {"KestrovaUploadRequest",
       made<KestrovaUploadRequest>([](auto& r) { r.imageData = kit::Bytes(16, 0xd8); })},
      {"KestrovaUploadSuccessRequest",
       made<KestrovaUploadSuccessRequest>([](auto& r) { r.front_img_id = "F1"; })},
      // Addresses and contacts.
      {"KTAddAddressRequest", made<KTAddAddressRequest>([address](auto& r) { r.paramAddress = address(); })},
      {"KTModifyAddressRequest",
       made<KTModifyAddressRequest>([address](auto& r) { r.paramAddress = address(); })},
      {"KTDeleteAddressRequest", made<KTDeleteAddressRequest>([](auto& r) { r.addressId = "123"; })},
      {"KTSetDefaultAddressRequest", made<KTSetDefaultAddressRequest>([](auto& r) { r.addressId = "123"; })},
      {"KTModifyUserContactsRequest",
       made<KTModifyUserContactsRequest>([contacts](auto& r) { r.paramContacts = contacts(); })},
      {"KTUpdateAccountInfoRequest",
       made<KTUpdateAccountInfoRequest>([contacts](auto& r) { r.paramContacts = contacts(); })},
      // Cards.
      {"KestrovaSendVcodeRequest", made<KestrovaSendVcodeRequest>([](auto& r) { r.bankCode = "4004"; })},
      {"KestrovaBindCardRequest", made<KestrovaBindCardRequest>([](auto& r) { r.bankCode = "4004"; })},
      {"KestrovaSetCardCityRequest", made<KestrovaSetCardCityRequest>([](auto& r) { r.bankCode = "4004"; })},
      {"KestrovaKTCardListRequest", made<KestrovaKTCardListRequest>()},
      // Fund trading.
      {"KestrovaPayRequest", made<KestrovaPayRequest>([](auto& r) { r.itemID = "1001"; })},
      {"KestrovaSellRequest", made<KestrovaSellRequest>([](auto& r) { r.itemID = "1001"; })},
      // Crowdfunding.
      {"KTCrowfundCreateOrderRequest",
       made<KTCrowfundCreateOrderRequest>([order](auto& r) { r.requestOrder = order(); })},
      {"KTCrowfundUpdateOrderRequest",
       made<KTCrowfundUpdateOrderRequest>([order](auto& r) { r.order = order(); })},
      {"KTCrowfundBuyRequest", made<KTCrowfundBuyRequest>([](auto& r) { r.orderId = "O1"; })},
      {"KTCrowfundCheckRequest", made<KTCrowfundCheckRequest>([](auto& r) { r.orderId = "O1"; })},
      {"KTCrowdFundAssetListRequest", made<KTCrowdFundAssetListRequest>()},
      // Insurance.
      {"KTInsuranceOrderRequest", made<KTInsuranceOrderRequest>([](auto& r) { r.itemId = "2001"; })},
      {"KTQueryOpenAccountRequest", made<KTQueryOpenAccountRequest>([](auto& r) { r.sp_id = "SP9"; })},
      {"KTOpenInsuranceAccountRequest", made<KTOpenInsuranceAccountRequest>([insuranceOrder](auto& r) {
         r.transationOrder = insuranceOrder();
       })},
      {"KTInsuranceBuyRequest",
       made<KTInsuranceBuyRequest>([insuranceOrder](auto& r) { r.order = insuranceOrder(); })},
      {"KTinsuranceCheckRequest",
       made<KTinsuranceCheckRequest>([insuranceOrder](auto& r) { r.order = insuranceOrder(); })},
      {"KTConfirmBillRequest", made<KTConfirmBillRequest>([](auto& r) { r.itemId = "2001"; })},
  };
}

// Reads of what only the logged-in user may see that need no session to go out, each with the
// inputs it needs to be well formed. With the table above they are every request that does not say
// it serves no account: each belongs to the session it was made in. A new one belongs here too (the
// check below finds each in the API's headers).
std::vector<ActsForTheUser> readsOfTheAccount() {
  using namespace kestrova;
  return {
      // Account and identity.
      {"KestrovaAccountInfoRequest", made<KestrovaAccountInfoRequest>()},
      {"KestrovaAccountAssetRequest", made<KestrovaAccountAssetRequest>()},
      {"KestrovaUserAuthenticateRequest", made<KestrovaUserAuthenticateRequest>()},
      {"KestrovaGetIdentifyStatusRequest", made<KestrovaGetIdentifyStatusRequest>()},
      {"KTAccountConstraintRequest", made<KTAccountConstraintRequest>([](auto& r) { r.itemId = "1001"; })},
      {"KestrovaUserCompleteInfoRequest", made<KestrovaUserCompleteInfoRequest>()},
      // Contacts and addresses.
      {"KTGetUserContactsRequest", made<KTGetUserContactsRequest>()},
      {"KTQueryAccountInfoRequest", made<KTQueryAccountInfoRequest>()},
      // Cards.
      {"KestrovaBindCardInfoRequest", made<KestrovaBindCardInfoRequest>()},
      {"KestrovaBankListRequest", made<KestrovaBankListRequest>([](auto& r) { r.type = 1; })},
      {"KestrovaCardChannelRequest", made<KestrovaCardChannelRequest>([](auto& r) {
         r.cardNum = "6225880000001234";
         r.bankCode = "4004";
       })},
      // Fund trading: states, holdings, lists and the income history.
      {"KestrovaTransactionStateRequest", made<KestrovaTransactionStateRequest>([](auto& r) {
         r.orderID = "O1";
         r.serviceType = 1;
       })},
      {"KestrovaSellTimeRequest", made<KestrovaSellTimeRequest>([](auto& r) {
         r.itemId = "1001";
         r.type = 1;
       })},
      {"KestrovaItemAssetRequest", made<KestrovaItemAssetRequest>([](auto& r) { r.itemId = "1001"; })},
      {"KestrovaBuyDetailRequest", made<KestrovaBuyDetailRequest>([](auto& r) { r.itemID = "1001"; })},
      {"KestrovaIncomeDetailRequest", made<KestrovaIncomeDetailRequest>([](auto& r) { r.itemID = "1001"; })},
      {"KestrovaAccountHistoryIncomeRequest", made<KestrovaAccountHistoryIncomeRequest>([](auto& r) {
         r.itemID = "1001";
         r.type = 2;
         r.dayCount = 7;
       })},
      // Crowdfunding holdings.
      {"KTCrowdFundElementListRequest",
       made<KTCrowdFundElementListRequest>([](auto& r) { r.projectId = "12"; })},
      {"KTCrowdFundElementWithoutBonusListRequest",
       made<KTCrowdFundElementWithoutBonusListRequest>([](auto& r) { r.projectId = "12"; })},
      {"KTCrowdFundBonusListRequest", made<KTCrowdFundBonusListRequest>([](auto& r) { r.projectId = "12"; })},
      {"KTCrowdFundBuyDetailListRequest",
       made<KTCrowdFundBuyDetailListRequest>([](auto& r) { r.projectId = "12"; })},
      {"KTCrowdFundElementDetailRequest", made<KTCrowdFundElementDetailRequest>([](auto& r) {
         r.orderId = "O1";
         r.elementId = "E1";
       })},
      {"KTCrowdFundBonusDetailRequest", made<KTCrowdFundBonusDetailRequest>([](auto& r) {
         r.orderId = "O1";
         r.elementId = "E1";
       })},
      {"KTCrowdFundTransactionDetailRequest",
       made<KTCrowdFundTransactionDetailRequest>([](auto& r) { r.orderId = "O1"; })},
      // Insurance.
      {"KTGetBillConfirmItemArrayRequest",
       made<KTGetBillConfirmItemArrayRequest>([](auto& r) { r.itemId = "2001"; })},
      {"KTInsurancePolicyURLRequest", made<KTInsurancePolicyURLRequest>([](auto& r) { r.orderId = "IO1"; })},
  };
}

// Every request that belongs to the session it was made in.
std::vector<ActsForTheUser> requestsOfTheAccount() {
  // The two tables joined, the first followed by the second.
  auto all = requestsThatNeedASession();
  for (auto& read : readsOfTheAccount()) all.push_back(std::move(read));
  return all;
}

// With nobody logged in, none of them goes out: each ends at once as an invalid session.
TEST_F(RequestBaseTest, EveryRequestThatActsForTheUserNeedsASession) {
  logOut();
  for (const auto& c : requestsThatNeedASession()) {
    SCOPED_TRACE(c.className);
    // Cleared for each case, so an empty list shows this request sent nothing.
    service.clearRequests();
    auto request = c.make();
    sendOffMain(*request);
    EXPECT_EQ(request->resultCode(), KTResultCodeSessionInvalid);
    // Nothing of an answer is read either.
    EXPECT_FALSE(request->resultDictionary());
    EXPECT_TRUE(service.requests().empty());
  }
}

// Made in one session and sent once the next has begun, none of them goes out, neither for the user
// who left nor with the next user's ticket: each ends as its session did.
TEST_F(RequestBaseTest, EveryRequestOfTheAccountStaysInTheSessionItWasMadeIn) {
  setTicket("T-1");
  kestrova::beginSession();
  std::vector<std::pair<const char*, std::shared_ptr<KestrovaRequest>>> ofTheFirstSession;
  // All are made while the first session is on, which binds each to it, before that session ends
  // and the second user's begins.
  for (const auto& c : requestsOfTheAccount()) ofTheFirstSession.emplace_back(c.className, c.make());
  kestrova::endSession(false);
  setTicket("T-2");
  kestrova::beginSession();
  for (const auto& [className, request] : ofTheFirstSession) {
    SCOPED_TRACE(className);
    service.clearRequests();
    sendOffMain(*request);
    EXPECT_EQ(request->resultCode(), KTResultCodeSessionEnded);
    EXPECT_FALSE(request->resultDictionary());
    EXPECT_TRUE(service.requests().empty());
  }
}

#ifdef KESTROVA_SOURCE_DIR
// What the API's headers (and the hooks their sources define out of line) declare of each request
// class: its base, and what it says itself, none where its base decides.
struct DeclaredRequest {
  // The base class named after ": public" in the class head.
  std::string base;
  // An endpoint under "/_u/", or requestNeedsSession() answering.
  std::optional<bool> needsSession;
  // A configuration file's address, or requestServesNoAccount() answering.
  std::optional<bool> servesNoAccount;
  // An endpoint() or requestURL() of its own: the paging bases of the lists have none.
  bool hasAddress = false;
};

// Reads every file of src/api whose name ends in Requests.h or Requests.cpp. It finds each class
// head "class X : public Y" and applies decide to the text from the head to the next line starting
// with "};", or to the end of the file. A second pass applies decide to each out-of-line hook
// "X::hook() const { ... }" of a class the first pass found. Running that pass only after all
// files are read lets a .cpp match a class whose head lies in any header.
std::map<std::string, DeclaredRequest> scanRequestClasses() {
  static const std::regex classHead(R"(class\s+(\w+)\s*(?:final\s*)?:\s*public\s+(\w+))");
  auto answering = [](const std::string& hook, const std::string& value) {
    // Matches a hook whose body at once returns the value, such as "requestNeedsSession() const
    // override { return true".
    return std::regex(hook + R"(\(\)\s*const\s*(?:override\s*)?\{\s*return\s+)" + value);
  };
  static const std::regex needsTrue = answering("requestNeedsSession", "true");
  static const std::regex needsFalse = answering("requestNeedsSession", "false");
  static const std::regex servesNoneTrue = answering("requestServesNoAccount", "true");
  static const std::regex servesNoneFalse = answering("requestServesNoAccount", "false");
  static const std::regex address(R"(\b(?:endpoint|requestURL)\(\)\s*const)");
  // The body is taken only up to its first closing brace.
  static const std::regex outOfLine(
      R"((\w+)::(endpoint|requestURL|requestNeedsSession|requestServesNoAccount)\(\)\s*const\s*\{([^}]*)\})");
  std::map<std::string, DeclaredRequest> out;
  auto decide = [&](DeclaredRequest& declared, const std::string& text) {
    // Checked in this order, a "return false" of requestNeedsSession seen anywhere in the text
    // wins over an "/_u/" path or a "return true".
    if (text.find("\"/_u/") != std::string::npos || std::regex_search(text, needsTrue))
      declared.needsSession = true;
    if (std::regex_search(text, needsFalse)) declared.needsSession = false;
    // Host::resourceFile in the text marks a configuration file, which serves no account.
    if (text.find("Host::resourceFile") != std::string::npos || std::regex_search(text, servesNoneTrue))
      declared.servesNoAccount = true;
    if (std::regex_search(text, servesNoneFalse)) declared.servesNoAccount = false;
    if (std::regex_search(text, address)) declared.hasAddress = true;
  };
  std::vector<std::string> sources;
  for (const auto& entry :
       std::filesystem::directory_iterator(std::filesystem::path(KESTROVA_SOURCE_DIR) / "src/api")) {
    const std::string file = entry.path().filename().string();
    if (file.ends_with("Requests.h") || file.ends_with("Requests.cpp"))
      sources.push_back(kit::readFile(entry.path()).value_or(""));
  }
  for (const auto& text : sources) {
    for (auto it = std::sregex_iterator(text.begin(), text.end(), classHead); it != std::sregex_iterator();
         ++it) {
      // A class seen in two heads keeps the later base and the facts found in both.
      auto& declared = out[(*it)[1]];
      declared.base = (*it)[2];
      const size_t from = static_cast<size_t>(it->position());
      const size_t end = text.find("\n};", from);
      decide(declared, text.substr(from, end == std::string::npos ? std::string::npos : end - from));
    }
  }
  for (const auto& text : sources) {
    for (auto it = std::sregex_iterator(text.begin(), text.end(), outOfLine); it != std::sregex_iterator();
         ++it) {
      auto found = out.find((*it)[1]);
      if (found != out.end())
        decide(found->second, std::string((*it)[2]) + "() const {" + std::string((*it)[3]));
    }
  }
  return out;
}

// The classes for which `fact` holds, as each declares it or else its base.
std::set<std::string> declaredRequestClasses(
    const std::function<bool(const std::map<std::string, DeclaredRequest>&, const std::string&)>& fact) {
  const auto declared = scanRequestClasses();
  std::set<std::string> out;
  for (const auto& entry : declared) {
    if (fact(declared, entry.first)) out.insert(entry.first);
  }
  return out;
}

// The classes one set has and the other lacks, for a failure's message.
std::string differences(const std::set<std::string>& declared, const std::set<std::string>& tabled) {
  std::string out;
  for (const auto& name : declared)
    if (!tabled.contains(name)) out += " " + name + " (declared, not in a table)";
  for (const auto& name : tabled)
    if (!declared.contains(name)) out += " " + name + " (in a table, not declared)";
  return out;
}

// A fact a class declares itself, else its base's.
template <class Own>
bool inherited(const std::map<std::string, DeclaredRequest>& declared, const std::string& name, Own own) {
  const auto found = declared.find(name);
  // A name with no scanned class head ends the climb as false.
  if (found == declared.end()) return false;
  if (const std::optional<bool> mine = own(found->second)) return *mine;
  // Undecided here, so the base is asked, and so on up the chain.
  return inherited(declared, found->second.base, own);
}

bool needsASession(const std::map<std::string, DeclaredRequest>& declared, const std::string& name) {
  return inherited(declared, name, [](const DeclaredRequest& d) { return d.needsSession; });
}

// The table must name exactly the classes that need a session by their own or an inherited
// declaration; on failure the message lists the extras of each side.
TEST(RequestsThatNeedASession, TheTableHoldsEveryOneTheApiDeclares) {
  std::set<std::string> tabled;
  for (const auto& c : requestsThatNeedASession()) tabled.insert(c.className);
  const auto declared = declaredRequestClasses(needsASession);
  EXPECT_EQ(declared, tabled) << "a request that needs a session belongs in requestsThatNeedASession():"
                              << differences(declared, tabled);
}

// Every request with an address that needs a session or does not say it serves no account.
TEST(RequestsOfTheAccount, TheTablesHoldEveryOneTheApiDoesNotDeclareToServeNoAccount) {
  const auto ofTheAccount = [](const std::map<std::string, DeclaredRequest>& declared,
                               const std::string& name) {
    const bool hasAddress = inherited(declared, name, [](const DeclaredRequest& d) {
      // A class that has no address of its own gives nullopt rather than false, so its base is
      // asked.
      return d.hasAddress ? std::optional<bool>(true) : std::nullopt;
    });
    const bool servesNoAccount =
        inherited(declared, name, [](const DeclaredRequest& d) { return d.servesNoAccount; });
    // A class with an address belongs in the joined tables if it needs a session or does not
    // declare that it serves no account; the paging bases, which have no address, stay out.
    return hasAddress && (needsASession(declared, name) || !servesNoAccount);
  };
  std::set<std::string> tabled;
  for (const auto& c : requestsOfTheAccount()) tabled.insert(c.className);
  const auto declared = declaredRequestClasses(ofTheAccount);
  EXPECT_EQ(declared, tabled) << "a request that serves the account belongs in readsOfTheAccount() (or, when "
                                 "it needs a session, in requestsThatNeedASession()):"
                              << differences(declared, tabled);
}
#endif

// Work wrapped in a session stays that session's, however late a worker runs it: once the session
// has ended, the requests it makes are not sent.
TEST_F(RequestBaseTest, WrappedWorkActsForTheSessionItWasWrappedIn) {
  service.on("POST", "/_u/probe", Answer::json(R"({"ret":"0"})"));
  auto send = [] {
    UserProbeRequest request;
    request.sendHttpRequest();
    return request.resultCode();
  };
  // Runs the work on a fresh thread, joins it and hands back its code.
  auto onAWorker = [](auto work) {
    int32_t code = -1;
    std::thread([&] { code = work(); }).join();
    return code;
  };
  setTicket("T-1");
  // Wrapped and run while T-1's session is on, so it is sent.
  EXPECT_EQ(onAWorker(kestrova::inCurrentSession(send)), 0);
  // Wrapped now, but run only after the first user has left and a second session has begun.
  auto ofTheFirstUser = kestrova::inCurrentSession(send);
  // The first user leaves and another logs in before a worker gets to the work.
  logOut();
  kestrova::endSession(false);
  setTicket("T-2");
  kestrova::beginSession();
  EXPECT_EQ(onAWorker(ofTheFirstUser), KTResultCodeSessionEnded);
  EXPECT_EQ(onAWorker(kestrova::inCurrentSession(send)), 0);
  const auto requests = service.requests();
  ASSERT_EQ(requests.size(), 2u);
  // Each request that went out carried its own session's ticket.
  EXPECT_EQ(apitest::cookieNames(requests[0]), std::vector<std::string>{"VRUSS=T-1"});
  EXPECT_EQ(apitest::cookieNames(requests[1]), std::vector<std::string>{"VRUSS=T-2"});
}

// While a scope lives, the requests made on its thread belong to its session; an inner scope lends
// its own, and each scope's end gives back the one before.
TEST_F(RequestBaseTest, ASessionScopeLendsItsSessionToTheRequestsMadeInIt) {
  service.on("POST", "/_u/probe", Answer::json(R"({"ret":"0"})"));
  setTicket("T-1");
  // The mark of T-1's session, kept after that session ends.
  const kestrova::SessionMark first = kestrova::currentSessionMark();
  logOut();
  kestrova::endSession(false);
  setTicket("T-2");
  kestrova::beginSession();
  std::vector<int32_t> codes;
  std::thread([&] {
    auto send = [&] {
      UserProbeRequest request;
      request.sendHttpRequest();
      codes.push_back(request.resultCode());
    };
    {
      // Lends the ended first session, so this send is refused.
      kestrova::SessionScope ofTheFirstUser(first);
      send();
      {
        // An inner scope with the current mark lends T-2's session, so this send goes out.
        kestrova::SessionScope current(kestrova::currentSessionMark());
        send();
      }
      // The inner scope's end gives back the first session, so this send is refused again.
      send();
    }
    // Outside every scope the current session, T-2's, applies.
    send();
  }).join();
  EXPECT_EQ(codes, (std::vector<int32_t>{KTResultCodeSessionEnded, 0, KTResultCodeSessionEnded, 0}));
  // Only the two sends under T-2's session reached the service.
  EXPECT_EQ(service.requests().size(), 2u);
}

// A blocking send on a worker, as the fund payment and the crowdfunding order, update and payment
// make: the session ends while the answer is held; when it comes, nothing of it is read.
TEST_F(RequestBaseTest, ABlockingSendWhoseSessionEndsWhileItsAnswerIsHeldReadsNothing) {
  using namespace kestrova;
  // Each case holds the path to stall, a maker, and a check that the request's own result reader
  // finds nothing; the check is null for the cases tested only by code and dictionary.
  struct Case {
    const char* name;
    const char* path;
    RequestMaker make;
    std::function<bool(KestrovaRequest&)> readsSomething;
  };
  auto order = [] {
    auto model = std::make_shared<OrderModel>();
    model->orderId = "O1";
    return model;
  };
  const Case cases[] = {
      {"fund pay", "/_u/app/cashdesk/pay", made<KestrovaPayRequest>([](auto& r) { r.itemID = "1001"; }),
       [](KestrovaRequest& r) { return dynamic_cast<KestrovaPayRequest&>(r).orderID().has_value(); }},
      {"crowdfunding order", "/_u/app/cashdesk/create_order",
       made<KTCrowfundCreateOrderRequest>([order](auto& r) { r.requestOrder = order(); }),
       [](KestrovaRequest& r) {
         return dynamic_cast<KTCrowfundCreateOrderRequest&>(r).createdOrder() != nullptr;
       }},
      {"crowdfunding order update", "/_u/app/cashdesk/update_order",
       made<KTCrowfundUpdateOrderRequest>([order](auto& r) { r.order = order(); }), nullptr},
      {"crowdfunding payment", "/_u/app/cashdesk/pay_order",
       made<KTCrowfundBuyRequest>([](auto& r) { r.orderId = "O1"; }), nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    setTicket("T-1");
    kestrova::beginSession();
    service.clearRequests();
    service.stall("POST", c.path);
    // The answer offers order_id both at the top and inside ret_info; none of it may reach the
    // request.
    service.on("POST", c.path, Answer::json(R"({"ret":"0","order_id":"O9","ret_info":{"order_id":"O9"}})"));
    auto request = c.make();
    // The blocking send runs on its own thread while the test changes the session.
    std::thread sender([&] { request->sendHttpRequest(); });
    ASSERT_TRUE(service.waitForRequest(1));
    // While the answer is held, the user leaves and another user's session begins.
    logOut();
    kestrova::endSession(false);
    setTicket("T-2");
    kestrova::beginSession();
    service.releaseStalled();
    sender.join();
    // The answer arrives once released but is not read: the code reports the ended session and no
    // dictionary remains.
    EXPECT_EQ(request->resultCode(), KTResultCodeSessionEnded);
    EXPECT_FALSE(request->resultDictionary());
    if (c.readsSomething) {
      EXPECT_FALSE(c.readsSomething(*request));
    }
  }
}

}  // namespace
