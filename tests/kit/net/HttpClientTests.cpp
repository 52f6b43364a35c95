#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <zlib.h>

#include <condition_variable>
#include <cstdlib>
#include <map>
#include <mutex>
#include <thread>

#include "kit/dispatch/Dispatch.h"
#include "kit/net/HttpClient.h"
#include "kit/net/HttpRequest.h"
#include "sample-service/SampleService.h"
#include "support/PercentDecoding.h"
#include "support/TestSupport.h"

using namespace std::chrono_literals;
using kit::HttpError;
using kit::HttpRequest;
using kit::TextEncoding;
using sampleservice::Answer;
using testsupport::ManualTime;

namespace {

using testsupport::percentDecode;

// name → value of a URL-encoded form body, both still in the form's bytes.
std::vector<std::pair<std::string, std::string>> parseForm(const std::string& body) {
  std::vector<std::pair<std::string, std::string>> out;
  size_t start = 0;
  while (start <= body.size()) {
    size_t end = body.find('&', start);
    if (end == std::string::npos) end = body.size();
    const std::string pair = body.substr(start, end - start);
    const size_t eq = pair.find('=');
    out.emplace_back(percentDecode(pair.substr(0, eq)), percentDecode(pair.substr(eq + 1)));
    start = end + 1;
  }
  return out;
}

struct Part {
  std::map<std::string, std::string> headers;  // lower-case names
  std::string content;
};

std::vector<Part> parseMultipart(const std::string& body, const std::string& contentType) {
  const std::string boundary = "--" + contentType.substr(contentType.find("boundary=") + 9);
  std::vector<Part> parts;
  size_t pos = body.find(boundary);
  while (pos != std::string::npos) {
    pos += boundary.size();
    if (body.compare(pos, 2, "--") == 0) break;
    pos += 2;  // CR LF
    const size_t headersEnd = body.find("\r\n\r\n", pos);
    const size_t next = body.find("\r\n" + boundary, headersEnd);
    if (headersEnd == std::string::npos || next == std::string::npos) break;
    Part part;
    std::string headers = body.substr(pos, headersEnd - pos);
    size_t line = 0;
    while (line < headers.size()) {
      size_t lineEnd = headers.find("\r\n", line);
      if (lineEnd == std::string::npos) lineEnd = headers.size();
      std::string h = headers.substr(line, lineEnd - line);
      std::string name = h.substr(0, h.find(':'));
      for (auto& ch : name) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
      part.headers[name] = h.substr(h.find(':') + 2);
      line = lineEnd + 2;
    }
    part.content = body.substr(headersEnd + 4, next - headersEnd - 4);
    parts.push_back(std::move(part));
    pos = next + 2;
  }
  return parts;
}

// `size` bytes of `fill`, compressed as gzip (windowBits 31) or deflate (15: zlib-wrapped, -15: raw)
// without ever holding them whole.
std::string compressedFill(size_t size, char fill, int windowBits = 15 + 16) {
  z_stream stream{};
  deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, windowBits, 9, Z_DEFAULT_STRATEGY);
  const std::string chunk(1 << 20, fill);
  std::string out;
  std::vector<unsigned char> buffer(1 << 16);
  size_t left = size;
  int rc = Z_OK;
  do {
    const size_t take = std::min(left, chunk.size());
    left -= take;
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(chunk.data()));
    stream.avail_in = static_cast<uInt>(take);
    const int flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
    do {
      stream.next_out = buffer.data();
      stream.avail_out = static_cast<uInt>(buffer.size());
      rc = deflate(&stream, flush);
      out.append(reinterpret_cast<const char*>(buffer.data()), buffer.size() - stream.avail_out);
    } while (stream.avail_out == 0);
  } while (left > 0);
  deflateEnd(&stream);
  EXPECT_EQ(rc, Z_STREAM_END);
  return out;
}

// An address where nothing listens: the port is held (bound, not listening) so no one else takes it.
class RefusingPort {
 public:
  RefusingPort() {
    socket_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    socklen_t length = sizeof(address);
    getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
  }
  ~RefusingPort() { close(socket_); }
  std::string url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }

 private:
  int socket_ = -1;
  int port_ = 0;
};

class HttpClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    kit::CookieStorage::shared().clear();
    ASSERT_TRUE(service.start()) << service.lastError();
  }
  void TearDown() override {
    service.stop();
    kit::CookieStorage::shared().clear();
  }

  std::string url(const std::string& pathAndQuery) const { return service.httpBase() + pathAndQuery; }

  // A synchronous exchange, run off the main thread as the app does.
  static void sendSync(const std::shared_ptr<HttpRequest>& request) {
    std::thread worker([&] { request->startSynchronous(); });
    worker.join();
  }

  ManualTime time;
  sampleservice::SampleService service;
};

TEST_F(HttpClientTest, QueryBytesArriveExactlyAsSent) {
  service.on("GET", "/app/list", Answer::json(R"({"ret":"0"})"));
  const std::string query = "a=1&b=2/3&c=%2F&d=x+y&e=%E4%B8%AD&f=";
  auto request = HttpRequest::make(url("/app/list?" + query));
  sendSync(request);

  EXPECT_FALSE(request->error());
  EXPECT_EQ(request->responseStatusCode(), 200);
  EXPECT_EQ(request->responseString(), R"({"ret":"0"})");
  auto received = service.waitForRequest(1);
  ASSERT_TRUE(received);
  EXPECT_EQ(received->method, "GET");
  EXPECT_EQ(received->path, "/app/list");
  EXPECT_EQ(received->query, query);
}

TEST_F(HttpClientTest, AnAddressWithCharactersNotAllowedFailsWithoutSending) {
  for (const std::string bad : {"/app/list?name=a b", "/app/list?name=中", "/app/\tlist", ""}) {
    auto request = HttpRequest::make(bad.empty() ? "" : url(bad));
    request->startSynchronous();
    ASSERT_TRUE(request->error()) << bad;
    EXPECT_EQ(request->error()->kind, HttpError::Kind::kOther);
    EXPECT_EQ(request->responseStatusCode(), 0);
  }
  EXPECT_TRUE(service.requests().empty());
}

TEST_F(HttpClientTest, UnknownPathGetsTheDefault404) {
  auto request = HttpRequest::make(url("/nowhere"));
  sendSync(request);
  EXPECT_FALSE(request->error());
  EXPECT_EQ(request->responseStatusCode(), 404);
}

TEST_F(HttpClientTest, FormTextArrivesInItsEncoding) {
  const std::vector<std::pair<std::string, std::string>> fields{
      {"true_name", "张三"}, {"city", "北京 & 上海=100%"}, {"plain", "a+b=c"}, {"empty", ""}};
  for (TextEncoding encoding : {TextEncoding::kGBK, TextEncoding::kGB18030, TextEncoding::kUTF8}) {
    service.clearRequests();
    auto request = HttpRequest::make(url("/_u/app/user/info_repair"));
    request->setFormEncoding(encoding);
    for (const auto& [name, value] : fields) request->addFormField(name, value);
    sendSync(request);
    ASSERT_FALSE(request->error());

    auto received = service.waitForRequest(1);
    ASSERT_TRUE(received);
    EXPECT_EQ(received->method, "POST");
    const std::string contentType = received->header("Content-Type").value_or("");
    EXPECT_EQ(contentType,
              "application/x-www-form-urlencoded; charset=" + std::string(kit::charsetName(encoding)));
    // Decoded on the server with the charset the request declares.
    auto declared = kit::textEncodingForCharset(contentType.substr(contentType.find("charset=") + 8));
    ASSERT_TRUE(declared);
    auto form = parseForm(received->body);
    ASSERT_EQ(form.size(), fields.size());
    for (size_t i = 0; i < fields.size(); ++i) {
      EXPECT_EQ(kit::decodeText(std::string_view(form[i].first), *declared), fields[i].first);
      EXPECT_EQ(kit::decodeText(std::string_view(form[i].second), *declared), fields[i].second);
    }
  }
  // The GB form carries the GB bytes themselves.
  EXPECT_NE(service.requests().front().body.find("true_name=%E5%BC%A0%E4%B8%89"), std::string::npos);
}

TEST_F(HttpClientTest, FormTextTheEncodingCannotHoldFailsWithoutSending) {
  auto request = HttpRequest::make(url("/form"));
  request->setFormEncoding(TextEncoding::kISOLatin1);
  request->addFormField("name", "张三");
  request->startSynchronous();
  ASSERT_TRUE(request->error());
  EXPECT_EQ(request->error()->kind, HttpError::Kind::kOther);
  EXPECT_TRUE(service.requests().empty());
}

TEST_F(HttpClientTest, MultipartCarriesFieldsAndTheFilePart) {
  service.on("POST", "/_u/app/auth/id_img_upload", Answer::json(R"({"ret":"0","is_upload_success":"1"})"));
  kit::Bytes photo;
  for (int i = 0; i < 3000; ++i) photo.push_back(static_cast<uint8_t>(i * 7));
  photo.insert(photo.end(), {'\r', '\n', '-', '-', 0, 0xff});
  auto request = HttpRequest::make(url("/_u/app/auth/id_img_upload"));
  request->setFormEncoding(TextEncoding::kGB18030);
  request->addFormField("front_or_back", "1");
  request->addFormField("名字", "正面");
  request->addFile("upload_file", photo, "phone.jpg", "image/jpeg");
  sendSync(request);
  ASSERT_FALSE(request->error());
  EXPECT_EQ(request->responseStatusCode(), 200);

  auto received = service.waitForRequest(1);
  ASSERT_TRUE(received);
  const std::string contentType = received->header("Content-Type").value_or("");
  ASSERT_EQ(contentType.rfind("multipart/form-data; boundary=", 0), 0u) << contentType;
  auto parts = parseMultipart(received->body, contentType);
  ASSERT_EQ(parts.size(), 3u);
  EXPECT_EQ(parts[0].headers["content-disposition"], "form-data; name=\"front_or_back\"");
  EXPECT_EQ(parts[0].content, "1");
  const std::string gbName = kit::toString(*kit::encodeText("名字", TextEncoding::kGB18030));
  EXPECT_EQ(parts[1].headers["content-disposition"], "form-data; name=\"" + gbName + "\"");
  EXPECT_EQ(kit::decodeText(std::string_view(parts[1].content), TextEncoding::kGB18030), "正面");
  EXPECT_EQ(parts[2].headers["content-disposition"],
            "form-data; name=\"upload_file\"; filename=\"phone.jpg\"");
  EXPECT_EQ(parts[2].headers["content-type"], "image/jpeg");
  EXPECT_EQ(kit::toBytes(parts[2].content), photo);
}

TEST_F(HttpClientTest, RawBodyAnyMethodAndHeadersGoOutUnchanged) {
  service.on("PUT", "/rest/2.0/channel/bind", [](const sampleservice::RecordedRequest& r) {
    return Answer{201, {{"Content-Type", "application/json"}, {"X-Request-Id", "42"}}, r.body};
  });
  const std::string gzipped = sampleservice::gzip(R"({"he":{"os":"linux"}})");
  auto request = HttpRequest::make(url("/rest/2.0/channel/bind"));
  request->setMethod("PUT");
  request->setHeader("Authorization", "Basic QXBwbGljYXRpb246a2V5");
  request->addHeader("X-Orbitra-Agent", "platform=linux");
  request->addHeader("Content-Encoding", "gzip");
  request->setBody(kit::toBytes(gzipped), "application/json");
  sendSync(request);
  ASSERT_FALSE(request->error());
  EXPECT_EQ(request->responseStatusCode(), 201);
  EXPECT_EQ(request->responseHeader("x-request-id"), "42");
  EXPECT_EQ(request->responseData(), kit::toBytes(gzipped));

  auto received = service.waitForRequest(1);
  ASSERT_TRUE(received);
  EXPECT_EQ(received->method, "PUT");
  EXPECT_EQ(received->header("Authorization"), "Basic QXBwbGljYXRpb246a2V5");
  EXPECT_EQ(received->header("X-Orbitra-Agent"), "platform=linux");
  EXPECT_EQ(received->header("Content-Type"), "application/json");
  EXPECT_EQ(received->header("Content-Encoding"), "gzip");
  EXPECT_EQ(received->body, gzipped);  // the bytes as sent, not unzipped
  EXPECT_FALSE(received->header("Expect"));
}

TEST_F(HttpClientTest, MethodsWithoutABodySendNone) {
  service.on("DELETE", "/rest/item", Answer{204, {}, ""});
  service.on("GET", "/rest/item", Answer{200, {{"Content-Type", "text/plain"}, {"X-Size", "5"}}, "hello"});
  auto remove = HttpRequest::make(url("/rest/item"));
  remove->setMethod("DELETE");
  sendSync(remove);
  EXPECT_EQ(remove->responseStatusCode(), 204);
  auto head = HttpRequest::make(url("/rest/item"));
  head->setMethod("HEAD");
  sendSync(head);
  EXPECT_FALSE(head->error());
  EXPECT_EQ(head->responseStatusCode(), 200);
  EXPECT_EQ(head->responseHeader("X-Size"), "5");
  EXPECT_TRUE(head->responseData().empty());

  auto requests = service.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].method, "DELETE");
  EXPECT_FALSE(requests[0].header("Content-Type"));
  EXPECT_TRUE(requests[0].body.empty());
  EXPECT_EQ(requests[1].method, "HEAD");
}

TEST_F(HttpClientTest, AHeaderValueWithALineBreakIsRefused) {
  auto request = HttpRequest::make(url("/rest"));
  request->addHeader("authorization", "Basic abc\r\nX-Injected: 1");
  request->startSynchronous();
  ASSERT_TRUE(request->error());
  EXPECT_EQ(request->error()->kind, HttpError::Kind::kOther);
  EXPECT_TRUE(service.requests().empty());
}

TEST_F(HttpClientTest, HeaderNamesMustBeTokensAndValuesFreeOfControlCharacters) {
  const std::vector<std::pair<std::string, std::string>> bad{
      {"X(a)@b", "1"},
      {"X a", "1"},
      {"X:a", "1"},
      {"", "1"},
      {"X-A",
       "a\x01"
       "b"},
      {"X-A", "a\x0b"},
      {"X-A", "a\x7f"},
      {"X-A", std::string("a\0b", 3)},
      {"X-A", "a\rb"},
      {"X\xc3\xa9", "1"},
      {"X{A}", "1"},
  };
  for (const auto& [name, value] : bad) {
    service.clearRequests();
    auto request = HttpRequest::make(url("/rest"));
    request->addHeader(name, value);
    request->startSynchronous();
    ASSERT_TRUE(request->error()) << name;
    EXPECT_EQ(request->error()->kind, HttpError::Kind::kOther);
    EXPECT_TRUE(service.requests().empty()) << name;
  }
  // A tab and text beyond ASCII may stand in a value; every token mark in a name.
  service.on("GET", "/rest", Answer{200, {}, "ok"});
  auto request = HttpRequest::make(url("/rest"));
  request->addHeader("X-!#$%&'*+.^_`|~9", "a\tb \xc3\xa9");
  sendSync(request);
  ASSERT_FALSE(request->error()) << request->error()->message;
  auto received = service.waitForRequest(1);
  ASSERT_TRUE(received);
  EXPECT_EQ(received->header("X-!#$%&'*+.^_`|~9"), "a\tb \xc3\xa9");
}

TEST_F(HttpClientTest, CookiesSetByAnAnswerAreSentBackWithTheRequestCookies) {
  service.on("GET", "/login",
             Answer{200, {{"Set-Cookie", "VRUSS=ticket-1; Path=/"}, {"Set-Cookie", "lang=zh"}}, "ok"});
  auto login = HttpRequest::make(url("/login"));
  sendSync(login);
  ASSERT_FALSE(login->error());
  ASSERT_EQ(kit::CookieStorage::shared().cookiesForURL(url("/app")).size(), 2u);

  auto next = HttpRequest::make(url("/app/user/get_account_info/"));
  next->addCookie(kit::Cookie{"extra", "1", "api.kestrova.example", "/", false, false, std::nullopt});
  sendSync(next);
  auto received = service.waitForRequest(2);
  ASSERT_TRUE(received);
  EXPECT_EQ(received->header("Cookie"), "extra=1; VRUSS=ticket-1; lang=zh");
}

TEST_F(HttpClientTest, ARequestCookieReplacesTheStoredOneOfItsName) {
  kit::CookieStorage::shared().setCookie(
      kit::Cookie{"VRUSS", "stored", "127.0.0.1", "/", false, false, std::nullopt});
  auto request = HttpRequest::make(url("/app"));
  request->addCookie(kit::Cookie{"VRUSS", "own", "127.0.0.1", "/", false, false, std::nullopt});
  sendSync(request);
  auto received = service.waitForRequest(1);
  ASSERT_TRUE(received);
  EXPECT_EQ(received->header("Cookie"), "VRUSS=own");
}

TEST_F(HttpClientTest, RedirectsAreFollowedAndTheirCookiesKept) {
  service.on("POST", "/start", Answer{302, {{"Location", "/landing"}, {"Set-Cookie", "hop=1"}}, ""});
  service.on("GET", "/landing", Answer{200, {{"Content-Type", "text/plain; charset=utf-8"}}, "arrived"});
  auto request = HttpRequest::make(url("/start"));
  request->addFormField("a", "1");
  sendSync(request);
  ASSERT_FALSE(request->error());
  EXPECT_EQ(request->responseStatusCode(), 200);
  EXPECT_EQ(request->responseString(), "arrived");
  EXPECT_EQ(request->responseURL(), url("/landing"));

  auto landing = service.waitForRequest(2);
  ASSERT_TRUE(landing);
  EXPECT_EQ(landing->method, "GET");  // a POST answered 302 continues as a GET, without its body
  EXPECT_TRUE(landing->body.empty());
  EXPECT_EQ(landing->header("Cookie"), "hop=1");
}

// The process's cookie rule: each request takes its gate when it is made, and the gate decides
// which cookies of each answer are kept, a redirect hop's and a cookie sink's alike.
TEST_F(HttpClientTest, TheCookieGateTakenWhenTheRequestIsMadeDecidesWhatEachAnswerKeeps) {
  struct Seen {
    std::string madeIn;
    std::vector<std::string> values;
    bool operator==(const Seen&) const = default;
  };
  std::mutex mutex;
  std::vector<Seen> seen;
  std::string moment = "made";
  // Keeps every cookie but those named "ticket", and notes what it was shown.
  HttpRequest::setCookieGateMaker([&] {
    const std::string madeIn = moment;
    return HttpRequest::CookieGates{
        .keep = [&, madeIn](const std::vector<std::string>& values, const HttpRequest::KeepCookies& keep) {
          {
            std::lock_guard<std::mutex> guard(mutex);
            seen.push_back(Seen{madeIn, values});
          }
          std::vector<std::string> kept;
          for (const auto& value : values) {
            if (kit::CookieStorage::nameInSetCookie(value) != "ticket") kept.push_back(value);
          }
          keep(kept);
        },
        .send = {}};
  });
  struct NoGateAfter {
    ~NoGateAfter() { HttpRequest::setCookieGateMaker(nullptr); }
  } noGateAfter;
  service.on(
      "GET", "/start",
      Answer{302, {{"Location", "/landing"}, {"Set-Cookie", "ticket=hop"}, {"Set-Cookie", "hop=1"}}, ""});
  service.on("GET", "/landing",
             Answer{200, {{"Set-Cookie", "ticket=end; Path=/"}, {"Set-Cookie", "lang=zh"}}, "ok"});

  auto request = HttpRequest::make(url("/start"));
  moment = "sent";  // a gate made now would say so
  sendSync(request);
  ASSERT_FALSE(request->error());
  std::vector<std::string> stored;
  for (const auto& cookie : kit::CookieStorage::shared().allCookies())
    stored.push_back(cookie.name + "=" + cookie.value);
  EXPECT_EQ(stored, (std::vector<std::string>{"hop=1", "lang=zh"}));
  EXPECT_EQ(seen, (std::vector<Seen>{{"made", {"ticket=hop", "hop=1"}},
                                     {"made", {"ticket=end; Path=/", "lang=zh"}}}));

  // A request that takes its answers' cookies itself gets what the gate lets through, no more.
  std::vector<std::string> sunk;
  auto own = HttpRequest::make(url("/landing"));
  own->setCookieSink([&](const std::string&, const std::vector<std::string>& values) {
    sunk.insert(sunk.end(), values.begin(), values.end());
  });
  sendSync(own);
  ASSERT_FALSE(own->error());
  EXPECT_EQ(sunk, std::vector<std::string>{"lang=zh"});
}

// The process's rule for sending: each request takes its send gate when it is made, and the gate
// decides afresh at each hop which stored cookies go; the others in the store go as ever.
TEST_F(HttpClientTest, TheSendGateTakenWhenTheRequestIsMadeDecidesWhichStoredCookiesEachHopSends) {
  std::mutex mutex;
  std::string era = "first";
  const auto eraNow = [&] {
    std::lock_guard<std::mutex> guard(mutex);
    return era;
  };
  // A stored "ticket" goes only while the era the request was made in lasts.
  HttpRequest::setCookieGateMaker([&] {
    return HttpRequest::CookieGates{.keep = {}, .send = [&, madeIn = eraNow()](const HttpRequest::ReadCookies& read) {
      auto cookies = read();
      if (eraNow() != madeIn) std::erase_if(cookies, [](const kit::Cookie& c) { return c.name == "ticket"; });
      return cookies;
    }};
  });
  struct NoGateAfter {
    ~NoGateAfter() { HttpRequest::setCookieGateMaker(nullptr); }
  } noGateAfter;
  auto& store = kit::CookieStorage::shared();
  store.setCookie(kit::Cookie{"ticket", "one", "127.0.0.1", "/", false, false, std::nullopt});
  store.setCookie(kit::Cookie{"lang", "zh", "127.0.0.1", "/", false, false, std::nullopt});
  service.on("GET", "/start", Answer{302, {{"Location", "/landing"}}, ""});
  service.on("GET", "/landing", Answer{200, {}, "ok"});
  service.stall("GET", "/start");

  auto request = HttpRequest::make(url("/start"));
  std::thread worker([&] { request->startSynchronous(); });
  const auto first = service.waitForRequest(1);
  {
    std::lock_guard<std::mutex> guard(mutex);
    era = "next";
  }
  service.releaseStalled();
  worker.join();
  ASSERT_TRUE(first);
  ASSERT_EQ(request->responseStatusCode(), 200);
  EXPECT_EQ(first->header("Cookie"), "ticket=one; lang=zh");
  const auto hop = service.waitForRequest(2);
  ASSERT_TRUE(hop);
  EXPECT_EQ(hop->header("Cookie"), "lang=zh");

  // Made in the era now, a request sends it.
  auto now = HttpRequest::make(url("/landing"));
  sendSync(now);
  const auto sent = service.waitForRequest(3);
  ASSERT_TRUE(sent);
  EXPECT_EQ(sent->header("Cookie"), "ticket=one; lang=zh");
}

TEST_F(HttpClientTest, TheRequestsOwnCookiesAndAuthorizationStayWithItsHost) {
  // Same server, another host name: the redirect leaves the request's host.
  const std::string elsewhere = "http://localhost:" + std::to_string(service.httpPort()) + "/landing";
  service.on("GET", "/start", Answer{307, {{"Location", elsewhere}}, ""});
  auto request = HttpRequest::make(url("/start"));
  request->addCookie(kit::Cookie{"VRUSS", "secret", "127.0.0.1", "/", false, false, std::nullopt});
  request->setHeader("Authorization", "Basic c2VjcmV0");
  sendSync(request);
  ASSERT_FALSE(request->error());
  auto first = service.waitForRequest(1);
  auto second = service.waitForRequest(2);
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->header("Cookie"), "VRUSS=secret");
  EXPECT_EQ(first->header("Authorization"), "Basic c2VjcmV0");
  EXPECT_EQ(second->path, "/landing");
  EXPECT_FALSE(second->header("Cookie"));
  EXPECT_FALSE(second->header("Authorization"));
}

TEST_F(HttpClientTest, ARedirectFromHttpsToPlainHttpFailsWithoutFollowing) {
  testsupport::ScopedEnvironment ca("KESTROVA_CA_FILE", service.caFile().string());
  kit::CookieStorage::shared().setCookie(
      kit::Cookie{"session", "s1", "127.0.0.1", "/", false, false, std::nullopt});
  const std::vector<std::string> targets{
      service.httpBase() + "/landing",                                        // same host
      "http://localhost:" + std::to_string(service.httpPort()) + "/landing",  // another host
  };
  for (const auto& target : targets) {
    service.clearRequests();
    service.on("GET", "/start", Answer{302, {{"Location", target}}, ""});
    auto request = HttpRequest::make(service.httpsBase() + "/start");
    request->setHeader("Authorization", "Basic c2VjcmV0");
    request->addCookie(kit::Cookie{"VRUSS", "ticket", "127.0.0.1", "/", true, false, std::nullopt});
    sendSync(request);
    ASSERT_TRUE(request->error()) << target;
    EXPECT_EQ(request->error()->kind, HttpError::Kind::kOther);
    EXPECT_NE(request->error()->message.find("plain http"), std::string::npos) << request->error()->message;
    EXPECT_EQ(request->responseStatusCode(), 0);
    // Only the https request ever went out.
    auto sent = service.requests();
    ASSERT_EQ(sent.size(), 1u) << target;
    EXPECT_EQ(sent[0].scheme, "https");
  }
}

TEST_F(HttpClientTest, OnlyHarmlessHeadersFollowARedirectToAnotherOrigin) {
  sampleservice::SampleService other;  // same host, another port: another origin
  ASSERT_TRUE(other.start()) << other.lastError();
  other.on("GET", "/landing", Answer{200, {}, "elsewhere"});
  service.on("GET", "/landing", Answer{200, {}, "here"});
  service.on("GET", "/away", Answer{307, {{"Location", other.httpBase() + "/landing"}}, ""});
  service.on("GET", "/stay", Answer{302, {{"Location", "/landing"}}, ""});

  auto make = [&](const std::string& path) {
    auto request = HttpRequest::make(url(path));
    request->addHeader("ak", "platform-key");
    request->addHeader("Authorization", "Basic c2VjcmV0");
    request->addHeader("X-Session-Token", "t0k3n");
    request->addHeader("Cookie", "raw=1");
    request->addHeader("Accept", "application/json");
    request->addHeader("User-Agent", "kestrova-test");
    request->addCookie(kit::Cookie{"own", "2", "127.0.0.1", "/", false, false, std::nullopt});
    return request;
  };

  // Within the origin everything follows.
  auto stay = make("/stay");
  sendSync(stay);
  ASSERT_FALSE(stay->error());
  auto landed = service.waitForRequest(2);
  ASSERT_TRUE(landed);
  EXPECT_EQ(landed->header("ak"), "platform-key");
  EXPECT_EQ(landed->header("Authorization"), "Basic c2VjcmV0");
  EXPECT_EQ(landed->header("Cookie"), "raw=1; own=2");

  auto away = make("/away");
  sendSync(away);
  ASSERT_FALSE(away->error());
  EXPECT_EQ(away->responseString(), "elsewhere");
  auto arrived = other.waitForRequest(1);
  ASSERT_TRUE(arrived);
  for (const char* name : {"ak", "Authorization", "X-Session-Token", "Cookie"})
    EXPECT_FALSE(arrived->header(name)) << name;
  EXPECT_EQ(arrived->header("Accept"), "application/json");
  EXPECT_EQ(arrived->header("User-Agent"), "kestrova-test");
}

TEST_F(HttpClientTest, ABodyIsNeverResentToAnotherOrigin) {
  sampleservice::SampleService other;  // same host, another port: another origin
  ASSERT_TRUE(other.start()) << other.lastError();
  struct Case {
    int status;
    std::string method;
    bool followed;            // the other origin is reached
    std::string methodThere;  // as it arrives there
  };
  const std::vector<Case> cases = {
      {307, "POST", false, ""},   {308, "POST", false, ""},  {307, "PUT", false, ""},
      {303, "POST", true, "GET"}, {303, "PUT", true, "GET"}, {301, "POST", true, "GET"},
      {302, "POST", true, "GET"},
  };
  for (const auto& c : cases) {
    service.clearRequests();
    other.clearRequests();
    other.on(c.methodThere.empty() ? c.method : c.methodThere, "/landing", Answer{200, {}, "elsewhere"});
    service.on(c.method, "/away", Answer{c.status, {{"Location", other.httpBase() + "/landing"}}, ""});
    auto request = HttpRequest::make(url("/away"));
    request->setMethod(c.method);
    request->addFormField("vruss", "ticket");
    sendSync(request);
    const std::string label = std::to_string(c.status) + " " + c.method;
    ASSERT_EQ(service.requests().size(), 1u) << label;
    EXPECT_EQ(service.requests()[0].body, "vruss=ticket") << label;
    if (!c.followed) {
      ASSERT_TRUE(request->error()) << label;
      EXPECT_TRUE(other.requests().empty()) << label;
      continue;
    }
    ASSERT_FALSE(request->error()) << label;
    EXPECT_EQ(request->responseString(), "elsewhere") << label;
    auto arrived = other.waitForRequest(1);
    ASSERT_TRUE(arrived) << label;
    EXPECT_EQ(arrived->method, c.methodThere) << label;
    EXPECT_TRUE(arrived->body.empty()) << label;
    EXPECT_FALSE(arrived->header("Content-Type")) << label;
  }
  // Within the origin a 307 keeps its method and body.
  service.clearRequests();
  service.on("POST", "/here", Answer{307, {{"Location", "/there"}}, ""});
  service.on("POST", "/there", Answer{200, {}, "kept"});
  auto same = HttpRequest::make(url("/here"));
  same->addFormField("a", "1");
  sendSync(same);
  ASSERT_FALSE(same->error());
  auto second = service.waitForRequest(2);
  ASSERT_TRUE(second);
  EXPECT_EQ(second->method, "POST");
  EXPECT_EQ(second->body, "a=1");
}

TEST_F(HttpClientTest, ACookieThatCouldBreakTheHeaderFailsWithoutSending) {
  const std::vector<kit::Cookie> bad{
      {"VRUSS", "ticket\r\nX-Injected: 1", "127.0.0.1", "/", false, false, std::nullopt},
      {"VRUSS", "ticket\x01", "127.0.0.1", "/", false, false, std::nullopt},
      {"VRUSS", "ticket; admin=1", "127.0.0.1", "/", false, false, std::nullopt},
      {"VR\r\nUSS", "ticket", "127.0.0.1", "/", false, false, std::nullopt},
  };
  for (const auto& cookie : bad) {
    auto request = HttpRequest::make(url("/app"));
    request->addCookie(cookie);
    request->startSynchronous();
    ASSERT_TRUE(request->error());
    EXPECT_EQ(request->error()->kind, HttpError::Kind::kOther);
    EXPECT_EQ(request->error()->message.find("ticket"), std::string::npos);  // the value is not echoed
  }
  auto nulInHeader = HttpRequest::make(url("/app"));
  nulInHeader->addHeader("X-A", std::string("1\0", 2));
  nulInHeader->startSynchronous();
  EXPECT_TRUE(nulInHeader->error());
  EXPECT_TRUE(service.requests().empty());
}

TEST_F(HttpClientTest, SecureOwnCookiesAndSecureOnlyNamesStayOffPlainHttp) {
  kit::CookieStorage::shared().addSecureOnlyName("https-only-ticket");
  testsupport::ScopedEnvironment ca("KESTROVA_CA_FILE", service.caFile().string());
  for (const std::string& base : {service.httpBase(), service.httpsBase()}) {
    service.clearRequests();
    auto request = HttpRequest::make(base + "/app");
    request->addCookie(kit::Cookie{"secureOwn", "1", "127.0.0.1", "/", true, false, std::nullopt});
    request->addCookie(kit::Cookie{"https-only-ticket", "2", "127.0.0.1", "/", false, false, std::nullopt});
    request->addCookie(kit::Cookie{"plain", "3", "127.0.0.1", "/", false, false, std::nullopt});
    request->addHeader("Cookie", "https-only-ticket=4; raw=5");
    sendSync(request);
    ASSERT_FALSE(request->error());
    auto received = service.waitForRequest(1);
    ASSERT_TRUE(received);
    if (received->scheme == "http") {
      EXPECT_EQ(received->header("Cookie"), "raw=5; plain=3");
    } else {
      EXPECT_EQ(received->header("Cookie"),
                "https-only-ticket=4; raw=5; secureOwn=1; https-only-ticket=2; plain=3");
    }
  }
}

TEST_F(HttpClientTest, AnAnswerLargerThanTheLimitFailsAsItArrives) {
  // About 1 MB on the wire that inflates to 1 GiB.
  const std::string bomb = compressedFill(size_t{1} << 30, 'a');
  EXPECT_LT(bomb.size(), 1100u * 1024);
  service.on("GET", "/bomb", Answer{200, {{"Content-Encoding", "gzip"}}, bomb});
  service.on("GET", "/plain", Answer{200, {}, std::string(3000, 'p')});

  auto request = HttpRequest::make(url("/bomb"));
  sendSync(request);
  ASSERT_TRUE(request->error());
  EXPECT_EQ(request->error()->kind, HttpError::Kind::kOther);
  EXPECT_NE(request->error()->message.find("larger than"), std::string::npos);
  EXPECT_EQ(request->responseStatusCode(), 0);
  EXPECT_TRUE(request->responseData().empty());
  EXPECT_LE(request->bytesReceived(), HttpRequest::kDefaultMaxResponseSize);

  // The limit is the request's: a smaller one holds for plain answers too, a larger one lets it in.
  auto small = HttpRequest::make(url("/plain"));
  small->setMaxResponseSize(2048);
  sendSync(small);
  ASSERT_TRUE(small->error());
  auto enough = HttpRequest::make(url("/plain"));
  enough->setMaxResponseSize(3000);
  sendSync(enough);
  ASSERT_FALSE(enough->error());
  EXPECT_EQ(enough->responseData().size(), 3000u);
}

TEST_F(HttpClientTest, ACompressedAnswerCutShortIsATransportError) {
  std::string text;
  for (int i = 0; i < 500; ++i) text += R"({"ret":"0","ret_msg":"成功","i":)" + std::to_string(i) + "}";
  const std::string zipped = sampleservice::gzip(text);
  struct Case {
    std::string name;
    std::string encoding;
    std::string body;
    bool complete;
  };
  const std::vector<Case> table{
      {"whole gzip", "gzip", zipped, true},
      {"gzip without its trailer", "gzip", zipped.substr(0, zipped.size() - 8), false},
      {"half a gzip", "gzip", zipped.substr(0, zipped.size() / 2), false},
      {"zlib deflate", "deflate", compressedFill(5000, 'z', 15), true},
      {"raw deflate", "deflate", compressedFill(5000, 'z', -15), true},
      {"zlib deflate cut", "deflate", compressedFill(5000, 'z', 15).substr(0, 10), false},
      {"gzip that is not", "gzip", "not compressed at all", false},
  };
  for (size_t i = 0; i < table.size(); ++i) {
    const auto& c = table[i];
    const std::string path = "/zipped/" + std::to_string(i);
    service.on("GET", path, Answer{200, {{"Content-Encoding", c.encoding}}, c.body});
    auto request = HttpRequest::make(url(path));
    sendSync(request);
    if (c.complete) {
      ASSERT_FALSE(request->error()) << c.name << ": " << request->error()->message;
      EXPECT_EQ(request->responseData().size(), c.encoding == "gzip" ? text.size() : 5000u) << c.name;
    } else {
      ASSERT_TRUE(request->error()) << c.name;
      EXPECT_EQ(request->error()->kind, HttpError::Kind::kConnection) << c.name;
      EXPECT_EQ(request->responseStatusCode(), 0) << c.name;
      EXPECT_TRUE(request->responseData().empty()) << c.name;
    }
  }
}

TEST_F(HttpClientTest, MultipartFileNamesTravelInTheFormsEncoding) {
  service.on("POST", "/upload", Answer::json(R"({"ret":"0"})"));
  for (TextEncoding encoding : {TextEncoding::kGB18030, TextEncoding::kUTF8}) {
    service.clearRequests();
    auto request = HttpRequest::make(url("/upload"));
    request->setFormEncoding(encoding);
    request->addFormField("备注", "身份证");
    request->addFile("照片", kit::toBytes(std::string("JPEG")), "身份证正面.jpg", "image/jpeg");
    sendSync(request);
    ASSERT_FALSE(request->error());
    auto received = service.waitForRequest(1);
    ASSERT_TRUE(received);
    const auto parts = parseMultipart(received->body, received->header("Content-Type").value_or(""));
    ASSERT_EQ(parts.size(), 2u);
    const std::string name = kit::toString(*kit::encodeText("照片", encoding));
    const std::string fileName = kit::toString(*kit::encodeText("身份证正面.jpg", encoding));
    EXPECT_EQ(parts[1].headers.at("content-disposition"),
              "form-data; name=\"" + name + "\"; filename=\"" + fileName + "\"");
    EXPECT_EQ(parts[1].content, "JPEG");
  }
  // A file name the form's encoding cannot hold fails without sending.
  service.clearRequests();
  auto request = HttpRequest::make(url("/upload"));
  request->setFormEncoding(TextEncoding::kISOLatin1);
  request->addFile("photo", kit::toBytes(std::string("JPEG")), "照片.jpg", "image/jpeg");
  sendSync(request);
  ASSERT_TRUE(request->error());
  EXPECT_TRUE(service.requests().empty());
}

TEST_F(HttpClientTest, TooManyRedirectsFail) {
  service.on("GET", "/loop", Answer{302, {{"Location", "/loop"}}, ""});
  auto request = HttpRequest::make(url("/loop"));
  sendSync(request);
  ASSERT_TRUE(request->error());
  EXPECT_EQ(request->error()->kind, HttpError::Kind::kOther);
  EXPECT_EQ(request->responseStatusCode(), 0);
  EXPECT_EQ(service.requests().size(), static_cast<size_t>(HttpRequest::kMaxRedirects + 1));
}

TEST_F(HttpClientTest, StalledAnswerEndsByTheTimeoutOnTheClock) {
  service.stall("GET", "/slow");
  auto request = HttpRequest::make(url("/slow"));
  request->setTimeout(15.0);
  bool failed = false;
  bool completed = false;
  request->setFailure([&](HttpRequest&) { failed = true; });
  request->setCompletion([&](HttpRequest&) { completed = true; });
  request->startAsynchronous();
  ASSERT_TRUE(service.waitForRequest(1));

  time.fastForward(14.9);
  std::this_thread::sleep_for(30ms);  // give a wrongly early time-out the chance to show
  kit::RunLoop::main().fastForward();
  EXPECT_FALSE(request->isFinished());
  EXPECT_FALSE(failed);

  time.fastForward(0.2);
  ASSERT_TRUE(kit::RunLoop::main().runUntil([&] { return failed; }));
  EXPECT_FALSE(completed);
  ASSERT_TRUE(request->error());
  EXPECT_EQ(request->error()->kind, HttpError::Kind::kTimeout);
  EXPECT_EQ(request->responseStatusCode(), 0);
}

// A one-connection server that answers by hand, byte by byte, when the test says so.
class HandServer {
 public:
  // `receiveBuffer`: the size of the server's receive buffer, when it should be small.
  explicit HandServer(int receiveBuffer = 0) {
    listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (receiveBuffer > 0)
      setsockopt(listener_, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof(receiveBuffer));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    listen(listener_, 1);
    socklen_t length = sizeof(address);
    getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
  }
  ~HandServer() {
    if (connection_ >= 0) close(connection_);
    close(listener_);
  }
  int port() const { return port_; }
  // Accepts the client and reads its request head; answers how many bytes of the body came with it.
  size_t acceptRequest() {
    connection_ = accept(listener_, nullptr, nullptr);
    std::string head;
    char buffer[1024];
    while (head.find("\r\n\r\n") == std::string::npos) {
      ssize_t n = read(connection_, buffer, sizeof(buffer));
      if (n <= 0) break;
      head.append(buffer, static_cast<size_t>(n));
    }
    const size_t end = head.find("\r\n\r\n");
    return end == std::string::npos ? 0 : head.size() - end - 4;
  }
  void send(const std::string& bytes) {
    ASSERT_EQ(write(connection_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  // Reads what has come of the request, waiting up to `waitMs` for some; how much (0 when nothing
  // came, or the client has gone).
  size_t readSome(int waitMs = -1) {
    pollfd readable{connection_, POLLIN, 0};
    if (poll(&readable, 1, waitMs) != 1) return 0;
    char buffer[65536];
    const ssize_t n = read(connection_, buffer, sizeof(buffer));
    return n > 0 ? static_cast<size_t>(n) : 0;
  }
  // The client's own end of the connection, found among this process's descriptors.
  int clientSocket() const {
    sockaddr_in peer{};
    socklen_t length = sizeof(peer);
    if (getpeername(connection_, reinterpret_cast<sockaddr*>(&peer), &length) != 0) return -1;
    for (int fd = 0; fd < 4096; ++fd) {
      sockaddr_in local{};
      socklen_t size = sizeof(local);
      if (fd == connection_ || getsockname(fd, reinterpret_cast<sockaddr*>(&local), &size) != 0) continue;
      if (local.sin_family == AF_INET && local.sin_port == peer.sin_port) return fd;
    }
    return -1;
  }
  // Whether the client's whole request, with a body of `bodySize` bytes, has arrived; reads
  // nothing and never waits (the client is taken in once it has connected).
  bool hasWholeRequest(size_t bodySize) {
    if (connection_ < 0) {
      pollfd waiting{listener_, POLLIN, 0};
      if (poll(&waiting, 1, 0) != 1) return false;
      connection_ = accept(listener_, nullptr, nullptr);
    }
    char buffer[4096];
    const ssize_t n = recv(connection_, buffer, sizeof(buffer), MSG_PEEK | MSG_DONTWAIT);
    if (n <= 0) return false;
    const std::string_view seen(buffer, static_cast<size_t>(n));
    const size_t headEnd = seen.find("\r\n\r\n");
    return headEnd != std::string_view::npos && seen.size() >= headEnd + 4 + bodySize;
  }

 private:
  int listener_ = -1;
  int connection_ = -1;
  int port_ = 0;
};

TEST_F(HttpClientTest, TimeoutCountsFromTheLastProgress) {
  HandServer server;
  auto request = HttpRequest::make("http://127.0.0.1:" + std::to_string(server.port()) + "/half");
  request->setTimeout(10.0);
  std::thread worker([&] { request->startSynchronous(); });
  server.acceptRequest();

  time.fastForward(9.0);
  server.send("HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabc");
  const auto giveUp = std::chrono::steady_clock::now() + 10s;
  while (request->bytesReceived() < 3 && std::chrono::steady_clock::now() < giveUp) std::this_thread::yield();
  ASSERT_EQ(request->bytesReceived(), 3u);

  time.fastForward(9.0);  // 18 s after the start, 9 s after the last bytes
  std::this_thread::sleep_for(30ms);
  EXPECT_FALSE(request->isFinished());
  time.fastForward(1.0);
  worker.join();
  ASSERT_TRUE(request->error());
  EXPECT_EQ(request->error()->kind, HttpError::Kind::kTimeout);
  EXPECT_EQ(request->responseStatusCode(), 0);
}

// A clock that only moves once: by `jump`, at the first reading on another thread than the test's
// after the server has the whole request. That is the worst moment for the exchange: the test saw
// the request at the service and moved time on before the exchange's thread looked at the clock.
class ClockMovedOnceTheServerHasTheRequest final : public kit::Clock {
 public:
  ClockMovedOnceTheServerHasTheRequest(std::shared_ptr<HandServer> server, size_t bodySize, Duration jump)
      : server_(std::move(server)), bodySize_(bodySize), jump_(jump) {}

  TimePoint now() const override {
    {
      std::lock_guard<std::mutex> guard(mutex_);
      if (moved_ || std::this_thread::get_id() == testThread_ || !server_->hasWholeRequest(bodySize_))
        return now_;
      moved_ = true;
      now_ += jump_;
    }
    for (auto& observer : observersSnapshot()) observer->timeChanged();
    std::lock_guard<std::mutex> guard(mutex_);
    return now_;
  }
  WallTime wallNow() const override { return WallTime(std::chrono::seconds(1425546420)); }
  std::optional<TimePoint> realTimeOf(TimePoint) const override { return std::nullopt; }
  bool hasMoved() const {
    std::lock_guard<std::mutex> guard(mutex_);
    return moved_;
  }

 private:
  std::shared_ptr<HandServer> server_;
  size_t bodySize_;
  Duration jump_;
  std::thread::id testThread_ = std::this_thread::get_id();
  mutable std::mutex mutex_;
  mutable bool moved_ = false;
  mutable TimePoint now_ = TimePoint(std::chrono::hours(1));
};

// Time moved on after the server has the request but before the exchange reads its clock again
// still ends the exchange: the request's bytes count from before they were sent.
TEST(HttpClientTimeout, ARequestTheServerHasSeenTimesOutHoweverLateTheClientReadsTheClock) {
  auto server = std::make_shared<HandServer>();
  const std::string body = "ping";
  auto clock = std::make_shared<ClockMovedOnceTheServerHasTheRequest>(server, body.size(), 21s);
  kit::setClock(clock);
  auto request = HttpRequest::make("http://127.0.0.1:" + std::to_string(server->port()) + "/silent");
  request->setMethod("POST");
  request->setBody(kit::toBytes(body), "text/plain");
  request->setTimeout(20.0);
  std::thread worker([&] { request->startSynchronous(); });
  const auto giveUp = std::chrono::steady_clock::now() + 10s;
  while (!request->isFinished() && std::chrono::steady_clock::now() < giveUp) std::this_thread::yield();
  const bool ended = request->isFinished();
  request->cancel();  // an exchange that missed the move would wait for ever
  worker.join();
  kit::setClock(std::make_shared<kit::SystemClock>());
  EXPECT_TRUE(clock->hasMoved());
  ASSERT_TRUE(ended);
  ASSERT_TRUE(request->error());
  EXPECT_EQ(request->error()->kind, HttpError::Kind::kTimeout);
}

// A clock that moves only once: armed, it holds the exchange's thread at its next reading until
// let go; then, at the first reading of that thread that finds the client's socket read out (the
// answer's bytes taken in, so the reading is one of the step in which they arrived), it moves on by
// `jump`.
class ClockMovedWhileTheAnswerArrives final : public kit::Clock {
 public:
  explicit ClockMovedWhileTheAnswerArrives(Duration jump) : jump_(jump) {}

  TimePoint now() const override {
    std::unique_lock<std::mutex> lock(mutex_);
    if (std::this_thread::get_id() != exchange_) return now_;
    if (state_ == State::armed) {
      state_ = State::holding;
      changed_.notify_all();
      changed_.wait(lock, [this] { return state_ == State::letGo; });
      return now_;
    }
    if (state_ != State::letGo || !readOut()) return now_;
    state_ = State::moved;
    now_ += jump_;
    lock.unlock();
    for (auto& observer : observersSnapshot()) observer->timeChanged();
    lock.lock();
    return now_;
  }
  WallTime wallNow() const override { return WallTime(std::chrono::seconds(1425546420)); }
  std::optional<TimePoint> realTimeOf(TimePoint) const override { return std::nullopt; }

  // The thread of the exchange: only its readings hold or move the clock.
  void follow(std::thread::id exchange) {
    std::lock_guard<std::mutex> guard(mutex_);
    exchange_ = exchange;
  }
  void arm(int clientSocket) {
    std::lock_guard<std::mutex> guard(mutex_);
    client_ = clientSocket;
    state_ = State::armed;
  }
  bool waitUntilHolding() {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, 30s, [this] { return state_ == State::holding; });
  }
  void letGo() {
    std::lock_guard<std::mutex> guard(mutex_);
    state_ = State::letGo;
    changed_.notify_all();
  }
  bool hasMoved() const {
    std::lock_guard<std::mutex> guard(mutex_);
    return state_ == State::moved;
  }

 private:
  enum class State { still, armed, holding, letGo, moved };
  bool readOut() const {
    int unread = 0;
    return ioctl(client_, FIONREAD, &unread) == 0 && unread == 0;
  }

  Duration jump_;
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  mutable State state_ = State::still;
  std::thread::id exchange_;
  int client_ = -1;
  mutable TimePoint now_ = TimePoint(std::chrono::hours(1));
};

// In one step of the exchange the answer's first bytes arrive, after time has moved on past the
// whole time-out, and more of the request goes out. The bytes sent count from the step's start,
// earlier than the arrival: the time-out counts from the arrival all the same, and the exchange
// goes on to its answer.
TEST(HttpClientTimeout, BytesSentInTheStepOfALaterArrivalNeverBringTheTimeOutForward) {
  auto server = std::make_shared<HandServer>(64 * 1024);
  auto clock = std::make_shared<ClockMovedWhileTheAnswerArrives>(25s);
  kit::setClock(clock);
  // More than the connection holds: the request is still going out when the answer begins.
  const std::string body(16 * 1024 * 1024, 'x');
  auto request = HttpRequest::make("http://127.0.0.1:" + std::to_string(server->port()) + "/upload");
  request->setMethod("POST");
  request->setBody(kit::toBytes(body), "application/octet-stream");
  request->setTimeout(20.0);
  std::thread worker([&] {
    clock->follow(std::this_thread::get_id());
    request->startSynchronous();
  });
  size_t taken = server->acceptRequest();
  const int client = server->clientSocket();
  ASSERT_GE(client, 0);
  // The answer's head and first bytes wait at the client while its thread is held; the server takes
  // in enough of the request that the client can send more. Both are ready when the step begins.
  clock->arm(client);
  server->send("HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nab");
  const bool held = clock->waitUntilHolding();
  auto bothReady = [client] {
    pollfd ready{client, POLLIN | POLLOUT, 0};
    return poll(&ready, 1, 0) == 1 && (ready.revents & POLLIN) && (ready.revents & POLLOUT);
  };
  const auto giveUp = std::chrono::steady_clock::now() + 30s;
  while (held && !bothReady() && std::chrono::steady_clock::now() < giveUp) taken += server->readSome(10);
  clock->letGo();
  // The rest of the request, then the rest of the answer.
  while (held && taken < body.size()) {
    const size_t n = server->readSome();
    if (n == 0) break;
    taken += n;
  }
  if (taken >= body.size()) server->send("cdefghij");
  worker.join();
  kit::setClock(std::make_shared<kit::SystemClock>());
  ASSERT_TRUE(held);
  EXPECT_TRUE(clock->hasMoved());
  ASSERT_FALSE(request->error()) << request->error()->message;
  EXPECT_EQ(request->responseStatusCode(), 200);
  EXPECT_EQ(request->responseString(), "abcdefghij");
}

TEST_F(HttpClientTest, RefusedConnectionHasStatusZero) {
  RefusingPort nobody;
  auto request = HttpRequest::make(nobody.url("/app"));
  request->startSynchronous();
  ASSERT_TRUE(request->error());
  EXPECT_EQ(request->error()->kind, HttpError::Kind::kConnection);
  EXPECT_EQ(request->responseStatusCode(), 0);
}

TEST_F(HttpClientTest, WithTheNetworkOffNothingIsSentUntilItComesBack) {
  service.on("GET", "/app", Answer::json(R"({"ret":"0"})"));
  kit::HttpClient::shared().setOffline(true);
  auto offline = HttpRequest::make(url("/app"));
  sendSync(offline);
  kit::HttpClient::shared().setOffline(false);
  ASSERT_TRUE(offline->error());
  EXPECT_EQ(offline->error()->kind, HttpError::Kind::kConnection);
  EXPECT_EQ(offline->responseStatusCode(), 0);
  EXPECT_TRUE(service.requests().empty());

  auto online = HttpRequest::make(url("/app"));
  sendSync(online);
  EXPECT_FALSE(online->error());
  EXPECT_EQ(online->responseStatusCode(), 200);
  EXPECT_EQ(service.requests().size(), 1u);
}

class ScopedEnvironment {
 public:
  ScopedEnvironment(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    setenv(name, value.c_str(), 1);
  }
  ~ScopedEnvironment() {
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

TEST_F(HttpClientTest, TlsTrustsOnlyTheGivenCAFile) {
  unsetenv("KESTROVA_CA_FILE");
  sampleservice::SampleService other;  // its own throw-away CA
  ASSERT_TRUE(other.start()) << other.lastError();
  service.on("GET", "/secure", Answer::json(R"({"ret":"0"})"));
  other.on("GET", "/secure", Answer::json(R"({"ret":"0"})"));

  struct Case {
    std::string base;
    std::string caFile;
    bool validate;
    std::optional<HttpError::Kind> error;
  };
  const std::vector<Case> table{
      {service.httpsBase(), service.caFile(), true, std::nullopt},
      {"https://localhost:" + std::to_string(service.httpsPort()), service.caFile(), true, std::nullopt},
      {other.httpsBase(), service.caFile(), true, HttpError::Kind::kTLS},
      {service.httpsBase(), "", true, HttpError::Kind::kTLS},  // not in the system's store
      {other.httpsBase(), service.caFile(), false, std::nullopt},
  };
  for (const auto& c : table) {
    auto request = HttpRequest::make(c.base + "/secure");
    request->setCAFile(c.caFile);
    request->setValidatesCertificate(c.validate);
    sendSync(request);
    if (c.error) {
      ASSERT_TRUE(request->error()) << c.base;
      EXPECT_EQ(request->error()->kind, *c.error) << c.base << ": " << request->error()->message;
      EXPECT_EQ(request->responseStatusCode(), 0);
    } else {
      EXPECT_FALSE(request->error()) << c.base << ": " << request->error()->message;
      EXPECT_EQ(request->responseStatusCode(), 200);
    }
  }
  auto received = service.waitForRequest(1);
  ASSERT_TRUE(received);
  EXPECT_EQ(received->scheme, "https");

  // The environment names the default trust file.
  ScopedEnvironment environment("KESTROVA_CA_FILE", service.caFile().string());
  auto viaEnvironment = HttpRequest::make(service.httpsBase() + "/secure");
  sendSync(viaEnvironment);
  EXPECT_FALSE(viaEnvironment->error());
  auto refused = HttpRequest::make(other.httpsBase() + "/secure");
  sendSync(refused);
  ASSERT_TRUE(refused->error());
  EXPECT_EQ(refused->error()->kind, HttpError::Kind::kTLS);
}

struct CharsetCase {
  std::string contentType;
  std::string body;
  TextEncoding defaultEncoding;
  std::string expected;
};

TEST_F(HttpClientTest, AnswerTextUsesItsCharsetElseTheDefault) {
  const std::string gbk = kit::toString(*kit::encodeText("中文", TextEncoding::kGBK));
  const std::string utf8 = "中文";
  const std::vector<CharsetCase> table{
      {"text/plain; charset=gbk", gbk, TextEncoding::kUTF8, "中文"},
      {"text/html; charset=\"UTF-8\"", utf8, TextEncoding::kISOLatin1, "中文"},
      {"application/json", utf8, TextEncoding::kUTF8, "中文"},
      // The client's own default is ISO Latin-1: each byte becomes one character.
      {"application/json", utf8, TextEncoding::kISOLatin1, *kit::decodeText(utf8, TextEncoding::kISOLatin1)},
      {"application/json; charset=unknown-charset", gbk, TextEncoding::kGBK, "中文"},
      {"text/plain; charset=utf-8", gbk, TextEncoding::kGBK, ""},  // not valid in the declared charset
  };
  for (size_t i = 0; i < table.size(); ++i) {
    const auto& c = table[i];
    const std::string path = "/text/" + std::to_string(i);
    service.on("GET", path, Answer{200, {{"Content-Type", c.contentType}}, c.body});
    auto request = HttpRequest::make(url(path));
    request->setDefaultResponseEncoding(c.defaultEncoding);
    sendSync(request);
    ASSERT_FALSE(request->error());
    EXPECT_EQ(request->responseString(), c.expected) << c.contentType;
    EXPECT_EQ(kit::toString(request->responseData()), c.body);
  }
}

TEST_F(HttpClientTest, GzipAnswerIsDecoded) {
  std::string text;
  for (int i = 0; i < 200; ++i) text += R"({"ret":"0","ret_msg":"成功"})";
  service.on("GET", "/zipped",
             Answer{200,
                    {{"Content-Type", "application/json; charset=utf-8"}, {"Content-Encoding", "gzip"}},
                    sampleservice::gzip(text)});
  auto request = HttpRequest::make(url("/zipped"));
  sendSync(request);
  ASSERT_FALSE(request->error());
  EXPECT_EQ(request->responseString(), text);
  auto received = service.waitForRequest(1);
  ASSERT_TRUE(received);
  EXPECT_NE(received->header("Accept-Encoding").value_or("").find("gzip"), std::string::npos);
}

TEST_F(HttpClientTest, AsynchronousUploadReportsProgressThenCompletesOnTheMainQueue) {
  service.on("POST", "/upload", Answer::json(R"({"ret":"0"})"));
  kit::Bytes photo(512 * 1024, 0x5a);
  auto request = HttpRequest::make(url("/upload"));
  request->addFormField("from", "2.3.0");
  request->addFile("upload_file", photo, "phone.jpg", "image/jpeg");

  std::vector<std::pair<uint64_t, uint64_t>> progress;
  bool progressOffMain = false;
  bool completed = false;
  bool completedOnMain = false;
  size_t progressBeforeCompletion = 0;
  request->setUploadProgress([&](uint64_t sent, uint64_t total) {
    progressOffMain = progressOffMain || !kit::isMainThread();
    progress.emplace_back(sent, total);
  });
  request->setCompletion([&](HttpRequest& finished) {
    completedOnMain = kit::isMainThread();
    completed = finished.responseStatusCode() == 200;
    progressBeforeCompletion = progress.size();
  });
  request->setFailure([&](HttpRequest&) { ADD_FAILURE() << "failed"; });
  request->startAsynchronous();
  ASSERT_TRUE(kit::RunLoop::main().runUntil([&] { return completed; }));

  EXPECT_TRUE(completedOnMain);
  EXPECT_FALSE(progressOffMain);
  ASSERT_FALSE(progress.empty());
  EXPECT_EQ(progressBeforeCompletion, progress.size());
  const uint64_t total = progress.back().second;
  EXPECT_GT(total, photo.size());
  EXPECT_EQ(progress.back().first, total);
  for (size_t i = 1; i < progress.size(); ++i) {
    EXPECT_GE(progress[i].first, progress[i - 1].first);
    EXPECT_EQ(progress[i].second, total);
  }
  EXPECT_EQ(service.waitForRequest(1)->body.size(), total);
}

TEST_F(HttpClientTest, FailureCallbackOnTheMainQueue) {
  RefusingPort nobody;
  auto request = HttpRequest::make(nobody.url("/app"));
  bool failedOnMain = false;
  bool failed = false;
  request->setFailure([&](HttpRequest&) {
    failedOnMain = kit::isMainThread();
    failed = true;
  });
  request->startAsynchronous();
  ASSERT_TRUE(kit::RunLoop::main().runUntil([&] { return failed; }));
  EXPECT_TRUE(failedOnMain);
}

TEST_F(HttpClientTest, AfterClearDelegatesAndCancelNoCallbackComes) {
  service.stall("POST", "/upload");
  auto request = HttpRequest::make(url("/upload"));
  request->addFile("upload_file", kit::Bytes(64 * 1024, 1), "phone.jpg", "image/jpeg");
  int calls = 0;
  request->setCompletion([&](HttpRequest&) { ++calls; });
  request->setFailure([&](HttpRequest&) { ++calls; });
  request->setUploadProgress([&](uint64_t, uint64_t) { ++calls; });
  request->startAsynchronous();
  ASSERT_TRUE(service.waitForRequest(1));

  // Progress reports may already wait on the main queue; they must not arrive either.
  request->clearDelegatesAndCancel();
  ASSERT_TRUE(kit::RunLoop::main().runUntil([&] { return request->isFinished(); }));
  kit::RunLoop::main().fastForward();
  EXPECT_EQ(calls, 0);
  ASSERT_TRUE(request->error());
  EXPECT_EQ(request->error()->kind, HttpError::Kind::kCancelled);
  EXPECT_EQ(request->responseStatusCode(), 0);
}

TEST_F(HttpClientTest, CancelEndsASynchronousExchangeFromAnotherThread) {
  service.stall("GET", "/slow");
  auto request = HttpRequest::make(url("/slow"));
  std::thread worker([&] { request->startSynchronous(); });
  ASSERT_TRUE(service.waitForRequest(1));
  request->cancel();
  worker.join();
  ASSERT_TRUE(request->error());
  EXPECT_EQ(request->error()->kind, HttpError::Kind::kCancelled);
}

TEST_F(HttpClientTest, ARequestCanBeSentAgain) {
  int count = 0;
  service.on("GET", "/poll", [&](const sampleservice::RecordedRequest&) {
    return Answer::json(R"({"ret":")" + std::to_string(++count) + R"("})");
  });
  auto request = HttpRequest::make(url("/poll"));
  sendSync(request);
  EXPECT_EQ(request->responseString(), R"({"ret":"1"})");
  sendSync(request);
  EXPECT_EQ(request->responseString(), R"({"ret":"2"})");
  EXPECT_FALSE(request->error());
}

}  // namespace
