#pragma once
// The table of request classes as the service must receive them, and its check: method, scheme,
// path, parameters decoded in their encoding, and the session ticket exactly on https.

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ApiTestSupport.h"
#include "api/KestrovaRequest.h"
#include "kit/net/TextEncoding.h"

namespace apitest {

using Params = std::map<std::string, std::string>;

struct RequestCase {
  const char* name;
  std::function<std::unique_ptr<kestrova::KestrovaRequest>()> make;
  const char* method;
  const char* scheme;
  const char* path;
  Params params;
  kit::TextEncoding encoding;
};

// Values that an address or form would garble unless encoded.
inline const std::string kTricky = "a&b=c?d#e+f%g h 中文";

template <class T>
std::unique_ptr<kestrova::KestrovaRequest> with(std::function<void(T&)> set) {
  auto request = std::make_unique<T>();
  set(*request);
  return request;
}

template <class T>
std::unique_ptr<kestrova::KestrovaRequest> plain() {
  return std::make_unique<T>();
}

// Sends every case to `service` (which answers success) with the ticket "TICKET" logged in, and
// checks what arrived.
inline void expectReceivedAsTabled(sampleservice::SampleService& service, const std::vector<RequestCase>& cases) {
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    service.on(c.method, c.path, sampleservice::Answer::json(R"({"ret":"0"})"));
    service.clearRequests();
    auto request = c.make();
    sendOffMain(*request);
    EXPECT_EQ(request->resultCode(), 0);
    auto received = service.waitForRequest(1);
    ASSERT_TRUE(received);
    EXPECT_EQ(received->method, c.method);
    EXPECT_EQ(received->scheme, c.scheme);
    EXPECT_EQ(received->path, c.path);
    if (std::string(c.method) == "GET") {
      EXPECT_TRUE(received->body.empty());
      EXPECT_EQ(decodePairs(received->query, c.encoding), c.params);
    } else {
      EXPECT_TRUE(received->query.empty());
      const std::string type = received->header("Content-Type").value_or("");
      EXPECT_EQ(type.find("application/x-www-form-urlencoded"), 0u) << type;
      EXPECT_EQ(decodePairs(received->body, c.encoding), c.params);
    }
    const bool secure = std::string(c.scheme) == "https";
    EXPECT_EQ(cookieNames(*received), secure ? std::vector<std::string>{"VRUSS=TICKET"} : std::vector<std::string>{});
  }
}

}  // namespace apitest
