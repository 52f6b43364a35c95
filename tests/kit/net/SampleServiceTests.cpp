/*
 * Tests the sample service end to end through real HTTP and HTTPS clients. Answers come from JSON
 * files in a data folder or from on(), and are chosen by method, path, query, form, cookie, a use
 * count, and an earlier request in the service's request log. Each test builds a SampleService,
 * loads or registers answers before or after start(), then asks it through kit::HttpRequest or raw
 * sockets and checks the answers against requests(), requestCount() and waitForRequest(). A
 * stall() holds an answer until releaseStalled() or stop(), and the raw-socket Asking client lets
 * tests half-close or reset connections. The last test spawns this same binary to run a disabled
 * test with SIGPIPE at its default.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <openssl/ssl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <nlohmann/json.hpp>
#include <thread>
#include <vector>

#include "kit/net/HttpRequest.h"
#include "sample-service/SampleService.h"
#include "support/AbandonedAnswer.h"
#include "support/TestSupport.h"

using sampleservice::Answer;
using sampleservice::SampleService;
using testsupport::TempDir;

namespace {

std::string readFile(const std::filesystem::path& path) {
  // Binary mode keeps the bytes as they are, so two CA files can be compared exactly.
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The temporary stream is flushed and closed at the end of the statement, so the file is complete
// before loadAnswers reads it.
void writeFile(const std::filesystem::path& path, const std::string& text) { std::ofstream(path) << text; }

// A synchronous GET whose text bodies decode as UTF-8 unless the answer says otherwise; the
// finished request is returned so the caller can read its status, headers and body.
std::shared_ptr<kit::HttpRequest> get(const std::string& url) {
  auto request = kit::HttpRequest::make(url);
  request->setDefaultResponseEncoding(kit::TextEncoding::kUTF8);
  request->startSynchronous();
  return request;
}

TEST(SampleService, ServesThePackagedAnswers) {
  sampleservice::Options options;
  // Uses the packaged data folder; only two fields of the account-info answer are checked.
  options.dataDir = sampleservice::defaultDataDir();
  SampleService service(options);
  ASSERT_TRUE(service.start()) << service.lastError();
  auto request = get(service.httpBase() + "/app/user/get_account_info/");
  ASSERT_EQ(request->responseStatusCode(), 200);
  // Parsing with exceptions off gives a discarded value on bad JSON, which is not an object, so
  // the next assertion fails instead of the test throwing.
  auto answer = nlohmann::json::parse(request->responseString(), nullptr, false);
  ASSERT_TRUE(answer.is_object());
  EXPECT_EQ(answer["ret"], "0");
  EXPECT_EQ(answer["display_name"], "测试用户");
}

TEST(SampleService, AnswerFilesAreReadByTheirFormat) {
  TempDir data;
  // An array file holds several answers. A header given as a list is sent as one header line per
  // value, a JSON body is sent as compact JSON, and the method matches regardless of case
  // ("post").
  writeFile(data / "a.json", R"([
    {"path": "/text", "status": 201, "headers": {"Set-Cookie": ["a=1", "b=2"], "X-Kind": "text"}, "body": "hello"},
    {"method": "post", "path": "/json", "body": {"ret": "0"}}
  ])");
  // A file holding a single object counts as one answer, and its own Content-Type replaces the
  // default.
  writeFile(
      data / "b.json",
      R"({"method": "GET", "path": "/typed", "headers": {"Content-Type": "text/html"}, "body": "<p>"})");
  writeFile(data / "notes.txt", "not an answer");
  SampleService service;
  // notes.txt is not counted: the two answers of a.json plus the one of b.json make 3.
  EXPECT_EQ(service.loadAnswers(data.path()), 3u);
  ASSERT_TRUE(service.start()) << service.lastError();

  auto text = get(service.httpBase() + "/text");
  EXPECT_EQ(text->responseStatusCode(), 201);
  EXPECT_EQ(text->responseString(), "hello");
  EXPECT_EQ(text->responseHeader("X-Kind"), "text");
  // A string body with no Content-Type of its own is sent as UTF-8 plain text.
  EXPECT_EQ(text->responseHeader("Content-Type"), "text/plain; charset=utf-8");
  size_t cookies = 0;
  // Counting the headers by name shows that both Set-Cookie values arrived as separate headers
  // rather than joined.
  for (const auto& [name, value] : text->responseHeaders()) cookies += name == "Set-Cookie";
  EXPECT_EQ(cookies, 2u);

  auto json = kit::HttpRequest::make(service.httpBase() + "/json");
  json->setMethod("POST");
  json->startSynchronous();
  EXPECT_EQ(json->responseStatusCode(), 200);
  EXPECT_EQ(json->responseHeader("Content-Type"), "application/json; charset=utf-8");
  // The body object written in the file comes back serialized compactly, with no spaces.
  EXPECT_EQ(kit::toString(json->responseData()), R"({"ret":"0"})");
  EXPECT_EQ(get(service.httpBase() + "/typed")->responseHeader("Content-Type"), "text/html");
  // The Set-Cookie answer stored cookies in the shared jar; clearing it keeps them out of later
  // requests in this process.
  kit::CookieStorage::shared().clear();

  // One unparsable file fails the whole load, and lastError names that file.
  writeFile(data / "c.json", "{ broken");
  EXPECT_FALSE(service.loadAnswers(data.path()));
  EXPECT_NE(service.lastError().find("c.json"), std::string::npos);
}

TEST(SampleService, AnswersMayDependOnTheQueryAndComeFromAFile) {
  TempDir data;
  // The length 11 is given explicitly because the bytes contain a NUL, where a C string
  // constructor would stop.
  writeFile(data / "picture.jpg", std::string("\xFF\xD8\x00binary\xFF\xD9", 11));
  // A "query" answer matches when the request's query contains that pair, even among other pairs.
  // The query-less answer catches the rest, wherever it stands in the file: "a=1&kind=login" gives
  // login, while "kind=other" and no query both give other.
  writeFile(data / "pages.json", R"([
    {"path": "/page", "query": "kind=login", "body": "login"},
    {"path": "/page", "body": "other"},
    {"path": "/page", "query": "kind=reg", "body": "reg"},
    {"path": "/picture", "headers": {"Content-Type": "image/jpeg"}, "file": "picture.jpg"}])");
  SampleService service;
  EXPECT_EQ(service.loadAnswers(data.path()), 4u) << service.lastError();
  ASSERT_TRUE(service.start()) << service.lastError();
  EXPECT_EQ(get(service.httpBase() + "/page?a=1&kind=login")->responseString(), "login");
  EXPECT_EQ(get(service.httpBase() + "/page?kind=reg")->responseString(), "reg");
  EXPECT_EQ(get(service.httpBase() + "/page?kind=other")->responseString(), "other");
  EXPECT_EQ(get(service.httpBase() + "/page")->responseString(), "other");
  auto picture = get(service.httpBase() + "/picture");
  EXPECT_EQ(picture->responseData(), kit::toBytes(std::string("\xFF\xD8\x00binary\xFF\xD9", 11)));
  EXPECT_EQ(picture->responseHeader("Content-Type"), "image/jpeg");

  // Only files beside the answers can be sent.
  for (const char* name : {"../picture.jpg", "/etc/hostname", "missing.jpg"}) {
    // Each bad name gets its own folder. A parent-relative name, an absolute name and a missing
    // file each fail the load with an "answer file" error, even on a running service.
    TempDir bad;
    writeFile(bad / "a.json", std::string(R"({"path": "/x", "file": ")") + name + R"("})");
    EXPECT_FALSE(service.loadAnswers(bad.path())) << name;
    EXPECT_NE(service.lastError().find("answer file"), std::string::npos) << service.lastError();
  }
}

TEST(SampleService, AnswersMayDependOnAnEarlierRequest) {
  TempDir data;
  // "after" makes an answer apply once a matching earlier request was made; its "body" is compared
  // with that request's body. The traces below show that the newest matching earlier request wins
  // (high, low, then high again), and a /reset leads to "initial again".
  writeFile(data / "state.json", R"([
    {"path": "/state", "body": "initial"},
    {"path": "/state", "after": {"method": "POST", "path": "/set", "body": "level=high"}, "body": "high"},
    {"path": "/state", "after": {"method": "POST", "path": "/set", "body": "level=low"}, "body": "low"},
    {"path": "/state", "after": {"method": "POST", "path": "/reset"}, "body": "initial again"},
    {"method": "POST", "path": "/set", "body": "ok"},
    {"method": "POST", "path": "/reset", "body": "ok"}])");
  SampleService service;
  EXPECT_EQ(service.loadAnswers(data.path()), 6u) << service.lastError();
  ASSERT_TRUE(service.start()) << service.lastError();
  // addFormField sends the body "level=<value>", which is what the "after" bodies above compare
  // against.
  auto post = [&](const std::string& path, const std::string& level) {
    auto request = kit::HttpRequest::make(service.httpBase() + path);
    request->setMethod("POST");
    request->addFormField("level", level);
    request->startSynchronous();
    return request->responseStatusCode();
  };
  EXPECT_EQ(get(service.httpBase() + "/state")->responseString(), "initial");
  EXPECT_EQ(post("/set", "middle"), 200);  // no answer waits for this body
  EXPECT_EQ(get(service.httpBase() + "/state")->responseString(), "initial");
  post("/set", "high");
  EXPECT_EQ(get(service.httpBase() + "/state")->responseString(), "high");
  post("/set", "low");
  EXPECT_EQ(get(service.httpBase() + "/state")->responseString(), "low");
  post("/set", "high");
  EXPECT_EQ(get(service.httpBase() + "/state")->responseString(), "high");
  // The /reset answer's "after" names no body, so any body, here an empty level, satisfies it.
  post("/reset", "");
  EXPECT_EQ(get(service.httpBase() + "/state")->responseString(), "initial again");
  // With the log emptied no "after" condition holds, so the plain answer is back.
  service.clearRequests();
  EXPECT_EQ(get(service.httpBase() + "/state")->responseString(), "initial");

  TempDir bad;
  // "after" must be an object; a string fails the load with an error naming the field.
  writeFile(bad / "a.json", R"({"path": "/x", "after": "POST /set", "body": "x"})");
  EXPECT_FALSE(service.loadAnswers(bad.path()));
  EXPECT_NE(service.lastError().find("after"), std::string::npos) << service.lastError();
}

TEST(SampleService, TheLogKeepsTheLatestRequestsAndStatesOutliveIt) {
  TempDir data;
  writeFile(data / "state.json", R"([
    {"path": "/state", "body": "initial"},
    {"path": "/state", "after": {"method": "POST", "path": "/set", "body": "level=high"}, "body": "high"},
    {"path": "/state", "after": {"method": "POST", "path": "/set", "body": "level=low"}, "body": "low"},
    {"path": "/count", "times": 2, "body": "early"},
    {"path": "/count", "body": "late"},
    {"method": "POST", "path": "/set", "body": "ok"}])");
  sampleservice::Options options;
  options.dataDir = data.path();
  // dataDir in the options loads the answers at start(), with no loadAnswers call; keptRequests
  // caps the log at five entries.
  options.keptRequests = 5;
  SampleService service(options);
  ASSERT_TRUE(service.start()) << service.lastError();
  auto set = [&](const std::string& level) {
    auto request = kit::HttpRequest::make(service.httpBase() + "/set");
    request->setMethod("POST");
    request->addFormField("level", level);
    request->startSynchronous();
  };
  set("high");
  // Forty GETs push the POST out of the five-entry log, yet every answer stays "high": the state
  // outlives the logged request that set it.
  for (int i = 0; i < 40; ++i) {
    SCOPED_TRACE(i);
    ASSERT_EQ(get(service.httpBase() + "/state")->responseString(), "high");
  }
  EXPECT_EQ(service.requests().size(), 5u);
  // requestCount counts every request ever made, 1 POST plus 40 GETs making 41, while requests()
  // holds only the latest five.
  EXPECT_EQ(service.requestCount(), 41u);
  // waitForRequest(n) looks up the nth request; number 1 has been dropped, so even a zero wait
  // returns empty.
  EXPECT_FALSE(service.waitForRequest(1, std::chrono::milliseconds(0)));  // no longer kept
  const auto last = service.waitForRequest(41, std::chrono::milliseconds(0));
  ASSERT_TRUE(last);
  EXPECT_EQ(last->path, "/state");
  set("low");
  EXPECT_EQ(get(service.httpBase() + "/state")->responseString(), "low");
  // "times": 2 lets this answer serve twice; the third request falls to the next matching answer,
  // "late".
  EXPECT_EQ(get(service.httpBase() + "/count")->responseString(), "early");
  EXPECT_EQ(get(service.httpBase() + "/count")->responseString(), "early");
  EXPECT_EQ(get(service.httpBase() + "/count")->responseString(), "late");
  // Answers loaded later still see the requests the log keeps.
  TempDir more;
  writeFile(more / "later.json", R"([
    {"path": "/later", "body": "before"},
    {"path": "/later", "after": {"method": "POST", "path": "/set", "body": "level=low"}, "body": "after"}])");
  ASSERT_TRUE(service.loadAnswers(more.path())) << service.lastError();
  EXPECT_EQ(get(service.httpBase() + "/later")->responseString(), "after");
  // Clearing drops both the log and the states held beyond it, so /state and /later both return to
  // their plain answers.
  service.clearRequests();
  EXPECT_TRUE(service.requests().empty());
  EXPECT_EQ(get(service.httpBase() + "/state")->responseString(), "initial");
  EXPECT_EQ(get(service.httpBase() + "/later")->responseString(), "before");
}

TEST(SampleService, AStateAfterAnEarlierRequestMayHoldForOneQueryOnly) {
  TempDir data;
  // The paid answer carries both a query and an "after". It holds only for id=1 and only after a
  // /pay: before the pay, id=1 gets the catch-all, and after it id=2 keeps its own answer while
  // id=3 still gets the catch-all.
  writeFile(data / "projects.json", R"([
    {"path": "/project", "body": "any project"},
    {"path": "/project", "query": "id=2", "body": "project 2"},
    {"path": "/project", "query": "id=1", "after": {"method": "POST", "path": "/pay"}, "body": "project 1, paid"},
    {"method": "POST", "path": "/pay", "body": "ok"}])");
  SampleService service;
  EXPECT_EQ(service.loadAnswers(data.path()), 4u) << service.lastError();
  ASSERT_TRUE(service.start()) << service.lastError();
  auto project = [&](const std::string& id) {
    return get(service.httpBase() + "/project?id=" + id)->responseString();
  };
  EXPECT_EQ(project("1"), "any project");
  auto pay = kit::HttpRequest::make(service.httpBase() + "/pay");
  pay->setMethod("POST");
  // The /pay "after" names no body, so this form field does not affect the match.
  pay->addFormField("order", "1");
  pay->startSynchronous();
  EXPECT_EQ(project("1"), "project 1, paid");
  EXPECT_EQ(project("2"), "project 2");
  EXPECT_EQ(project("3"), "any project");
}

TEST(SampleService, PostedAnswersMayDependOnTheForm) {
  TempDir data;
  // "form" matches a pair in a url-encoded body, even among other pairs: "count=1&package=busy"
  // gets the 406 answer, and package=quiet falls to the plain one.
  writeFile(data / "orders.json", R"([
    {"method": "POST", "path": "/order", "body": "made"},
    {"method": "POST", "path": "/order", "form": "package=busy", "status": 406, "body": "busy"}])");
  SampleService service;
  EXPECT_EQ(service.loadAnswers(data.path()), 2u) << service.lastError();
  ASSERT_TRUE(service.start()) << service.lastError();
  auto post = [&](const std::string& form) {
    auto request = kit::HttpRequest::make(service.httpBase() + "/order");
    request->setMethod("POST");
    request->setBody(kit::toBytes(form), "application/x-www-form-urlencoded");
    request->setDefaultResponseEncoding(kit::TextEncoding::kUTF8);
    request->startSynchronous();
    return request;
  };
  auto busy = post("count=1&package=busy");
  EXPECT_EQ(busy->responseStatusCode(), 406);
  EXPECT_EQ(busy->responseString(), "busy");
  EXPECT_EQ(post("count=1&package=quiet")->responseString(), "made");
}

TEST(SampleService, SampleAccountsHaveTheirOwnAnswers) {
  TempDir data;
  // Answers without "cookie" serve every session; b.json's tagged answers serve only requests
  // whose Cookie header carries that exact pair, giving eight answers across the two files.
  writeFile(data / "a.json", R"([
    {"path": "/asset", "body": "demo"},
    {"path": "/asset", "after": {"method": "POST", "path": "/buy"}, "body": "demo after buying"},
    {"path": "/cards", "query": "page=1", "body": "demo page 1"},
    {"path": "/cards", "body": "demo cards"}])");
  // Matching is by pair, not by the whole header, since the Cookie sent below starts with LANG=zh.
  // A session with tagged answers for some paths falls back to the untagged answers for the
  // others: rich-user gets "demo" for /asset, and new-user gets "demo cards".
  writeFile(data / "b.json", R"([
    {"path": "/asset", "cookie": "SID=new-user", "body": "empty"},
    {"path": "/cards", "cookie": "SID=rich-user", "query": "page=1", "body": "rich page 1"},
    {"path": "/cards", "cookie": "SID=rich-user", "body": "rich cards"},
    {"method": "POST", "path": "/buy", "body": "ok"}])");
  SampleService service;
  EXPECT_EQ(service.loadAnswers(data.path()), 8u) << service.lastError();
  ASSERT_TRUE(service.start()) << service.lastError();
  auto as = [&](const std::string& session, const std::string& path) {
    auto request = kit::HttpRequest::make(service.httpBase() + path);
    // An empty session sends no Cookie header at all.
    if (!session.empty()) request->addHeader("Cookie", "LANG=zh; SID=" + session);
    request->setDefaultResponseEncoding(kit::TextEncoding::kUTF8);
    request->startSynchronous();
    return request->responseString();
  };
  EXPECT_EQ(as("", "/asset"), "demo");
  EXPECT_EQ(as("demo-user", "/asset"), "demo");
  EXPECT_EQ(as("new-user", "/asset"), "empty");
  EXPECT_EQ(as("rich-user", "/asset"), "demo");  // no answer of its own: the common one
  EXPECT_EQ(as("rich-user", "/cards"), "rich cards");
  EXPECT_EQ(as("rich-user", "/cards?page=1"), "rich page 1");
  EXPECT_EQ(as("demo-user", "/cards?page=1"), "demo page 1");
  EXPECT_EQ(as("new-user", "/cards"), "demo cards");
  // Another session's state never reaches an account with answers of its own.
  auto buy = kit::HttpRequest::make(service.httpBase() + "/buy");
  buy->setMethod("POST");
  buy->startSynchronous();
  // The /buy was sent without a cookie, yet demo-user, which has no tagged /asset answer, sees the
  // state it set.
  EXPECT_EQ(as("demo-user", "/asset"), "demo after buying");
  EXPECT_EQ(as("new-user", "/asset"), "empty");

  // "cookie" must be a non-empty string; a number or an empty string fails the load with an error
  // naming the field.
  for (const char* entry :
       {R"({"path": "/x", "cookie": 7, "body": "x"})", R"({"path": "/x", "cookie": "", "body": "x"})"}) {
    TempDir bad;
    writeFile(bad / "a.json", entry);
    EXPECT_FALSE(service.loadAnswers(bad.path())) << entry;
    EXPECT_NE(service.lastError().find("cookie"), std::string::npos) << service.lastError();
  }
}

TEST(SampleService, CertificatesAreReusedInAGivenFolder) {
  TempDir certs;
  sampleservice::Options options;
  // With certDir set, the CA is written there as ca.pem with the server key beside it, and a
  // second instance reads them back, so its CA bytes equal the first's.
  options.certDir = certs.path();
  std::string firstCA;
  {
    SampleService service(options);
    ASSERT_TRUE(service.start()) << service.lastError();
    EXPECT_EQ(service.caFile(), certs / "ca.pem");
    firstCA = readFile(service.caFile());
  }
  struct stat keyInfo {};
  ASSERT_EQ(stat((certs / "server-key.pem").c_str(), &keyInfo), 0);
  // The key file is readable and writable by its owner only.
  EXPECT_EQ(keyInfo.st_mode & 0777, 0600u);

  SampleService again(options);
  ASSERT_TRUE(again.start()) << again.lastError();
  EXPECT_EQ(readFile(again.caFile()), firstCA);
  // Trusting only the reloaded CA, the HTTPS request gets a 404 for an unknown path, which shows
  // the handshake worked with the reused certificates.
  auto request = kit::HttpRequest::make(again.httpsBase() + "/x");
  request->setCAFile(again.caFile());
  request->startSynchronous();
  EXPECT_EQ(request->responseStatusCode(), 404);

  // Without a folder, each instance has its own authority in a folder that goes with it.
  std::filesystem::path ownFolder;
  {
    SampleService fresh;
    ASSERT_TRUE(fresh.start()) << fresh.lastError();
    EXPECT_NE(readFile(fresh.caFile()), firstCA);
    // The folder is kept so the test can check that destroying the instance removed it.
    ownFolder = fresh.caFile().parent_path();
  }
  EXPECT_FALSE(std::filesystem::exists(ownFolder));
}

TEST(SampleService, ReleasedStallGetsItsAnswerAndStopEndsTheOthers) {
  SampleService service;
  // An answer registered in code, and stalled before start().
  service.on("GET", "/later", Answer::json(R"({"ret":"0"})"));
  service.stall("GET", "/later");
  ASSERT_TRUE(service.start()) << service.lastError();

  std::shared_ptr<kit::HttpRequest> released;
  // The client runs on its own thread, because startSynchronous blocks until the stalled answer is
  // released.
  std::thread first([&] { released = get(service.httpBase() + "/later"); });
  // Waiting until the first request is logged ensures the request is being held before
  // heldRequests is checked.
  ASSERT_TRUE(service.waitForRequest(1));
  EXPECT_EQ(service.heldRequests(), 1u);  // the simulator's waits do not wait for it
  service.releaseStalled();
  first.join();
  EXPECT_EQ(released->responseStatusCode(), 200);
  EXPECT_EQ(service.heldRequests(), 0u);

  // A stall can also be added while the service runs.
  service.stall("GET", "/never");
  std::shared_ptr<kit::HttpRequest> abandoned;
  std::thread second([&] { abandoned = get(service.httpBase() + "/never"); });
  ASSERT_TRUE(service.waitForRequest(2));
  service.stop();  // must not wait for the stalled request
  second.join();
  EXPECT_FALSE(service.isRunning());
  // The abandoned client gets a failure rather than the 200 the release would have given.
  EXPECT_NE(abandoned->responseStatusCode(), 200);
  // Both requests stay in the log after stop(), and a third never comes.
  EXPECT_EQ(service.requests().size(), 2u);
  EXPECT_FALSE(service.waitForRequest(3, std::chrono::milliseconds(1)));
}

// More answers held than the service has serving threads, their clients all still waiting: an ordinary
// request meanwhile gets its answer, over HTTP and over HTTPS; once released, each held request gets
// its own.
TEST(SampleService, HeldAnswersLeaveTheOtherRequestsTheirAnswers) {
  constexpr size_t kHeld = 12;  // the service serves with eight threads
  // The same checks run over HTTP, then HTTPS; the CA file is set in both cases but only matters
  // for HTTPS.
  for (const bool tls : {false, true}) {
    SCOPED_TRACE(tls ? "HTTPS" : "HTTP");
    SampleService service;
    service.on("GET", "/held", Answer::json(R"({"ret":"held"})"));
    service.on("GET", "/other", Answer::json(R"({"ret":"0"})"));
    service.stall("GET", "/held");
    ASSERT_TRUE(service.start()) << service.lastError();
    auto ask = [&](const std::string& path) {
      auto request = kit::HttpRequest::make((tls ? service.httpsBase() : service.httpBase()) + path);
      request->setCAFile(service.caFile().string());
      request->setDefaultResponseEncoding(kit::TextEncoding::kUTF8);
      return request;
    };
    std::vector<std::shared_ptr<kit::HttpRequest>> held;
    std::vector<std::thread> clients;
    bool allHeld = true;
    // Each held client is started, then its request must reach the log before the next one starts.
    // The loop stops at the first request that never arrives, so the test reports which one
    // instead of hanging.
    for (size_t i = 1; i <= kHeld && allHeld; ++i) {
      held.push_back(ask("/held"));
      // The thread captures the shared_ptr by value, keeping the request alive while it runs.
      clients.emplace_back([request = held.back()] { request->startSynchronous(); });
      allHeld = service.waitForRequest(i).has_value();
    }
    EXPECT_TRUE(allHeld) << "request " << held.size() << " waited for a held answer's thread";
    if (allHeld) {
      EXPECT_EQ(service.heldRequests(), kHeld);
      auto other = ask("/other");
      std::thread asking([&] { other->startSynchronous(); });
      const bool arrived = service.waitForRequest(kHeld + 1).has_value();
      EXPECT_TRUE(arrived) << "the ordinary request waited for a held answer's thread";
      // If the ordinary request never arrived, releasing everything lets its thread finish, so the
      // join below cannot hang.
      if (!arrived) service.releaseStalled();
      asking.join();
      EXPECT_EQ(other->responseStatusCode(), 200);
      EXPECT_EQ(other->responseString(), R"({"ret":"0"})");
      // If the ordinary request arrived, all twelve are still held; if it did not, the release
      // above brought the count to 0.
      EXPECT_EQ(service.heldRequests(), arrived ? kHeld : 0u) << "a held answer went before its release";
    }
    // Also runs when not every request was held, so the client threads can finish before they are
    // joined.
    service.releaseStalled();
    for (auto& client : clients) client.join();
    for (const auto& request : held) {
      EXPECT_EQ(request->responseStatusCode(), 200);
      EXPECT_EQ(request->responseString(), R"({"ret":"held"})");
    }
  }
}

// A socket connected to `port` on loopback (`host` "127.0.0.1" or "::1"), or -1.
int connectTo(const std::string& host, int port) {
  // A colon selects IPv6. Only the family is taken from host: the address is always that family's
  // loopback.
  const bool six = host.find(':') != std::string::npos;
  const int fd = ::socket(six ? AF_INET6 : AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return -1;
  // sockaddr_storage fits either family, and length passes connect the size of the struct that was
  // filled.
  sockaddr_storage address{};
  socklen_t length = 0;
  if (six) {
    auto& in6 = reinterpret_cast<sockaddr_in6&>(address);
    in6.sin6_family = AF_INET6;
    in6.sin6_port = htons(static_cast<uint16_t>(port));
    in6.sin6_addr = in6addr_loopback;
    length = sizeof in6;
  } else {
    auto& in4 = reinterpret_cast<sockaddr_in&>(address);
    in4.sin_family = AF_INET;
    in4.sin_port = htons(static_cast<uint16_t>(port));
    in4.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    length = sizeof in4;
  }
  // On failure the socket is closed, so no descriptor is left open behind the -1.
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), length) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// A client that has asked the service on `host` for GET `path`, in the clear or over TLS.
class Asking {
 public:
  // Connects to the HTTPS port when tls is set and sends a hand-built HTTP/1.1 request with only a
  // Host header; sent records whether the whole request went out.
  Asking(const SampleService& service, const std::string& host, const std::string& path, bool tls)
      : fd(connectTo(host, tls ? service.httpsPort() : service.httpPort())) {
    const std::string ask = "GET " + path + " HTTP/1.1\r\nHost: " + host + "\r\n\r\n";
    // If the connection failed, sent stays false, and the caller's check on sent reports it.
    if (fd < 0) return;
    if (!tls) {
      // MSG_NOSIGNAL keeps a vanished peer from raising SIGPIPE; a short send counts as not sent.
      sent = ::send(fd, ask.data(), ask.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(ask.size());
      return;
    }
    // No CA is loaded into this context; with OpenSSL's default client verify mode the handshake
    // proceeds anyway, and a write only happens after a successful handshake.
    context_ = SSL_CTX_new(TLS_client_method());
    ssl_ = SSL_new(context_);
    SSL_set_fd(ssl_, fd);
    sent = SSL_connect(ssl_) == 1 && SSL_write(ssl_, ask.data(), static_cast<int>(ask.size())) > 0;
  }
  // The SSL object is freed before its context, and the socket is closed last.
  ~Asking() {
    if (ssl_) SSL_free(ssl_);
    if (context_) SSL_CTX_free(context_);
    if (fd >= 0) ::close(fd);
  }
  // Copying is deleted because the object owns the descriptor and the TLS handles.
  Asking(const Asking&) = delete;
  Asking& operator=(const Asking&) = delete;

  // Everything that arrives until the service ends the connection.
  std::string readToEnd() {
    std::string out;
    char buffer[4096];
    for (;;) {
      // Reads through TLS when a session exists and straight from the socket otherwise; 0 (the
      // peer closed) or an error ends the loop.
      const int got = ssl_ ? SSL_read(ssl_, buffer, sizeof buffer)
                           : static_cast<int>(::recv(fd, buffer, sizeof buffer, 0));
      if (got <= 0) return out;
      out.append(buffer, static_cast<size_t>(got));
    }
  }

  // Public so a test can shut the sending side down itself.
  const int fd;
  bool sent = false;

 private:
  SSL_CTX* context_ = nullptr;
  SSL* ssl_ = nullptr;
};

// A held answer reaches a client that is still there, however many times the service has looked
// for it meanwhile, over IPv4 and IPv6: also one that has shut its sending side (it still reads),
// in the clear or over TLS. It arrives once, and the connection ends after it.
TEST(SampleService, AHeldAnswerReachesAClientThatIsStillThere) {
  struct Case {
    std::string name;
    std::string host;
    bool tls;
    bool halfClosed;
  };
  // TLS is exercised only in the half-closed case.
  const Case cases[] = {{"IPv4", "127.0.0.1", false, false},
                        {"IPv6", "::1", false, false},
                        {"half-closed, IPv4", "127.0.0.1", false, true},
                        {"half-closed, IPv6", "::1", false, true},
                        {"half-closed, TLS", "127.0.0.1", true, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    sampleservice::Options options;
    options.host = c.host;
    SampleService service(options);
    service.on("GET", "/held", Answer::json(R"({"ret":"held"})"));
    service.stall("GET", "/held");
    ASSERT_TRUE(service.start()) << service.lastError();
    Asking client(service, c.host, "/held", c.tls);
    ASSERT_TRUE(client.sent);
    ASSERT_TRUE(service.waitForRequest(1));
    if (c.halfClosed) {
      // SHUT_WR sends the end of the stream, so the service reads end-of-file while the client can
      // still read.
      ASSERT_EQ(::shutdown(client.fd, SHUT_WR), 0);
    }
    // Waits until the service has checked three times whether the client is still there; a held
    // count of 1 then shows that none of these checks dropped it.
    EXPECT_TRUE(service.waitForClientChecks(3)) << "the service let the client go";
    EXPECT_EQ(service.heldRequests(), 1u);
    service.releaseStalled();
    const std::string answer = client.readToEnd();
    // The first 13 characters are the status line "HTTP/1.1 200 ". readToEnd returning at all
    // shows that the service closed the connection after its answer.
    EXPECT_EQ(answer.substr(0, 13), "HTTP/1.1 200 ") << answer;
    const auto body = answer.find(R"({"ret":"held"})");
    EXPECT_NE(body, std::string::npos) << answer;
    // Searching from index 1 skips the first status line, so any further "HTTP/1.1" would be a
    // second answer.
    EXPECT_EQ(answer.find("HTTP/1.1", 1), std::string::npos) << "a second answer: " << answer;
  }
}

// Clients that give up on a held answer one after another, more of them than the service has
// serving threads: each is let go once its client has gone, whether it closed its connection or
// reset it, over IPv4 or IPv6, so every next request still arrives, and the service's other answers
// still come while the answer stays held.
TEST(SampleService, HeldAnswersWhoseClientsGaveUpTakeNoServingThread) {
  struct Case {
    std::string name;
    std::string host;
    bool reset;
  };
  const Case cases[] = {{"closed, IPv4", "127.0.0.1", false},
                        {"reset, IPv4", "127.0.0.1", true},
                        {"closed, IPv6", "::1", false},
                        {"reset, IPv6", "::1", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    sampleservice::Options options;
    options.host = c.host;
    SampleService service(options);
    // /held is stalled with no answer registered, and only /other has one; only the release at the
    // end ends the stall.
    service.on("GET", "/other", Answer::json(R"({"ret":"0"})"));
    service.stall("GET", "/held");
    ASSERT_TRUE(service.start()) << service.lastError();
    const std::string ask = "GET /held HTTP/1.1\r\nHost: " + c.host + "\r\n\r\n";
    // Twelve clients give up one after another. Each request must reach the log before its client
    // leaves, so a given-up request that kept its serving thread would stop a later request from
    // arriving.
    for (size_t client = 1; client <= 12; ++client) {
      const int fd = connectTo(c.host, service.httpPort());
      ASSERT_GE(fd, 0);
      ASSERT_EQ(::send(fd, ask.data(), ask.size(), MSG_NOSIGNAL), static_cast<ssize_t>(ask.size()));
      EXPECT_TRUE(service.waitForRequest(client)) << "request " << client << " never reached the service";
      if (c.reset) {
        // Closing with a zero linger time sends a reset: the connection leaves the tables at once,
        // never passing through CLOSE_WAIT.
        const linger abort{1, 0};
        ASSERT_EQ(::setsockopt(fd, SOL_SOCKET, SO_LINGER, &abort, sizeof abort), 0);
      }
      ::close(fd);  // gives up
    }
    // The ordinary answer still comes while /held stays stalled.
    auto other = get(service.httpBase() + "/other");
    EXPECT_EQ(other->responseStatusCode(), 200);
    service.releaseStalled();
  }
}

// Run only in a fresh process (the test below): with SIGPIPE at its default, the service starts and
// a write goes to a connection whose peer is gone; then a client gives up on a held HTTPS answer,
// which is released onto the closed connection. The process ends with 0 when it outlived both.
TEST(SampleService, DISABLED_AbandonedAnswerChild) {
  // The environment variable confines this body to the run started by the test below; any other
  // run skips it.
  if (!std::getenv("SAMPLE_SERVICE_ABANDONED_CHILD")) GTEST_SKIP();
  alarm(60);  // a child that hangs ends with SIGALRM
  ::signal(SIGPIPE, SIG_DFL);
  SampleService service;
  // 16 << 20 makes each body 16,777,216 bytes of 'x'.
  service.on("GET", "/held", Answer{200, {}, std::string(16 << 20, 'x')});
  service.on("GET", "/big", Answer{200, {}, std::string(16 << 20, 'x')});
  // Exit codes 3 to 7 each name the step that failed, and the parent reads them from the exit
  // status.
  if (!service.start()) _exit(3);
  // Its answers can meet a connection reset between the check that the peer is there and the
  // write (a window too short to hit on purpose): such a write fails in this process now, and the
  // process goes on.
  int pair[2];
  // The peer end is closed at once, so a write to pair[0] has no reader.
  if (::socketpair(AF_UNIX, SOCK_STREAM, 0, pair) != 0) _exit(6);
  ::close(pair[1]);
  // SIGPIPE was set to its default before start(), so this check passes only if the process
  // survives a write that raises it, getting -1 with EPIPE instead.
  if (::write(pair[0], "x", 1) != -1 || errno != EPIPE) _exit(7);
  ::close(pair[0]);
  // Given up on twice: once while the answer is held, once while it is being written.
  service.stall("GET", "/held");
  auto request = kit::HttpRequest::make(service.httpsBase() + "/held");
  request->setCAFile(service.caFile().string());
  std::thread client([&] { request->startSynchronous(); });
  if (!service.waitForRequest(1)) _exit(4);
  // Cancelling while the answer is held makes the release below write onto a connection whose
  // client has gone.
  request->cancel();
  client.join();
  service.releaseStalled();
  // The second abandonment, of the large /big answer over HTTPS, goes through the support helper;
  // its failure ends the child with 5.
  if (!testsupport::abandonTlsAnswer(service.httpsPort(), "/big")) _exit(5);
  service.stop();  // returns once the answers were written, or their writes failed
  // _exit skips static destructors and atexit handlers, so exit code 0 means the child got this
  // far without being killed by a signal.
  _exit(0);
}

TEST(SampleService, AnAnswerReleasedAfterItsClientGaveUpLeavesTheProcessRunning) {
  std::vector<char*> environment;
  // The child gets this process's environment plus the flag, terminated by a null pointer as
  // posix_spawn requires. flag must outlive the spawn, since the array holds a pointer into it.
  for (char** entry = environ; *entry; ++entry) environment.push_back(*entry);
  std::string flag = "SAMPLE_SERVICE_ABANDONED_CHILD=1";
  environment.push_back(flag.data());
  environment.push_back(nullptr);
  // /proc/self/exe runs this same test binary. The arguments are writable char arrays because the
  // argument vector takes char pointers.
  char program[] = "/proc/self/exe";
  char filter[] = "--gtest_filter=SampleService.DISABLED_AbandonedAnswerChild";
  char alsoDisabled[] = "--gtest_also_run_disabled_tests";
  char* arguments[] = {program, filter, alsoDisabled, nullptr};
  pid_t child = 0;
  ASSERT_EQ(posix_spawn(&child, program, nullptr, nullptr, arguments, environment.data()), 0);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // A child killed by a signal, such as SIGPIPE or the SIGALRM from its alarm, is reported with
  // that signal's number.
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
  // A non-zero code from 3 to 7 names the child's step that failed.
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
