#include <gtest/gtest.h>

#include <thread>

#include "ApiTestSupport.h"
#include "api/ApiHosts.h"
#include "api/KestrovaRequest.h"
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

  std::vector<std::string> cookiesOf(size_t index) {
    const auto requests = service.requests();
    if (index >= requests.size()) return {"<no request>"};
    return apitest::cookieNames(requests[index]);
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

TEST_F(SessionTicketWireTest, ATicketStoredByHandNeverGoesOverPlainHttp) {
  kit::CookieStorage::shared().setCookie(
      kit::Cookie{"VRUSS", "BY-HAND", "127.0.0.1", "/", false, false, std::nullopt});
  auto image = fetchImage();
  ASSERT_FALSE(image->error());
  EXPECT_EQ(cookiesOf(0), std::vector<std::string>{});
  ProbeRequest api;
  apitest::sendOffMain(api);
  EXPECT_EQ(cookiesOf(1), std::vector<std::string>{"VRUSS=BY-HAND"});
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

}  // namespace
