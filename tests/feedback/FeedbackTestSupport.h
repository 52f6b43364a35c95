#pragma once
// A fresh device folder, the feedback service on the sample service's plain-HTTP port with its
// token set, a manual clock, a network that is up, and decoding of what the client posted.

#include <cstdlib>
#include <optional>
#include <string>

#include "kit/foundation/AppFolders.h"
#include "kit/foundation/Value.h"
#include "kit/net/Reachability.h"
#include "kit/security/Base64.h"
#include "sample-service/SampleService.h"
#include "support/TestSupport.h"

namespace feedbacktest {

using ScopedEnvironment = testsupport::ScopedEnvironment;

inline constexpr const char* kToken = "0123456789abcdef0123456789abcdef";

class FeedbackWorld {
 public:
  FeedbackWorld()
      : started_(service_.start()),
        host_("KESTROVA_FEEDBACK_HOST", "127.0.0.1:" + std::to_string(service_.httpsPort())),
        ca_("KESTROVA_CA_FILE", service_.caFile().string()),
        token_("KESTROVA_FEEDBACK_TOKEN", kToken) {
    kit::AppFolders::configure(dir_.path(), "com.varno.finance");
    kit::Reachability::forceFlags(std::optional<uint32_t>(kit::Reachability::kReachable));
  }
  ~FeedbackWorld() {
    kit::Reachability::forceFlags(std::nullopt);
    service_.stop();
  }

  bool started() const { return started_; }
  sampleservice::SampleService& service() { return service_; }
  const testsupport::TempDir& dir() const { return dir_; }
  kit::ManualClock& clock() { return time_.clock(); }

 private:
  testsupport::TempDir dir_;
  testsupport::ManualTime time_;
  sampleservice::SampleService service_;
  bool started_;
  ScopedEnvironment host_;
  ScopedEnvironment ca_;
  ScopedEnvironment token_;
};

// An answer as the service writes it: Base64 of the JSON text.
inline sampleservice::Answer encodedAnswer(const kit::Value& answer, int status = 200) {
  return sampleservice::Answer{status, {{"Content-Type", "text/html"}}, kit::base64Encode(answer.dump())};
}

// The envelope inside a posted multipart body (null when it is not one).
inline kit::Value envelopeOf(const std::string& body) {
  const std::string head = "Content-Disposition: form-data; name=\"query\"\r\n\r\n";
  const auto start = body.find(head);
  if (start == std::string::npos) return nullptr;
  const auto end = body.find("\r\n", start + head.size());
  const auto bytes = kit::base64Decode(body.substr(start + head.size(), end - start - head.size()));
  if (!bytes) return nullptr;
  return kit::Value::parse(kit::toString(*bytes), nullptr, false);
}

}  // namespace feedbacktest
