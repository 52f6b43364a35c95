#pragma once
// One asynchronous exchange with the open API, the map service or a picture's address: builds the
// request, runs it (callbacks on the main queue), decodes the answer and calls back once. A
// cancelled operation never calls back.

#include <memory>
#include <optional>
#include <string>

#include "kit/foundation/Bytes.h"
#include "kit/net/HttpRequest.h"
#include "social/VRSocialError.h"
#include "social/VRSocialTypes.h"

namespace social {

class VRSocialRequestOperation : public std::enable_shared_from_this<VRSocialRequestOperation> {
  struct Token {};

 public:
  static constexpr const char* kUserAgent = "Varno Social SDK";
  static constexpr const char* kBoundary = "6f0ccKjn7uVDqItiLdkyGiKyPeQVffRWTrky1";
  static constexpr double kTimeoutSeconds = 120;

  // The answer as the callback gets it.
  struct Outcome {
    bool failed = false;
    kit::Value response;  // null when none
    std::optional<VRSocialError> error;
  };

  // `params` none: a plain download whose response is the raw bytes.
  static std::shared_ptr<VRSocialRequestOperation> createRequest(std::optional<std::string> platform,
                                                                 std::string url, std::string httpMethod,
                                                                 std::optional<Params> params,
                                                                 VRSocialResultBlock callback);
  VRSocialRequestOperation(Token, std::optional<std::string> platform, std::string url, std::string httpMethod,
                           std::optional<Params> params, VRSocialResultBlock callback);

  // Starts the exchange (main thread); ignored once started or cancelled.
  void start();
  // Ends the exchange without a callback.
  void cancel();

  bool isExecuting() const { return executing_; }
  bool isFinished() const { return finished_; }
  bool isCancelled() const { return cancelled_; }
  const std::string& url() const { return url_; }
  const std::string& httpMethod() const { return httpMethod_; }
  const std::optional<Params>& params() const { return params_; }
  const std::optional<std::string>& platform() const { return platform_; }

  // --- Request builders --------------------------------------------------------------------------
  // The request to send: a form or multipart POST, or a query for any other method.
  static std::shared_ptr<kit::HttpRequest> getAlreadyRequest(const std::string& url, const std::string& httpMethod,
                                                             const Params& params);
  // The address with the text and number parameters as a query (files are left out).
  static std::string serializeURL(const std::string& url, const Params& params, const std::string& httpMethod);
  static bool isKindOfUploadFile(const ParamValue& value) { return Params::isUploadFile(value); }
  static kit::Bytes generateFilePostBody(const Params& params);
  static kit::Bytes generateNoFilePostBody(const Params& params);

  // What an answer's bytes mean: with parameters a JSON answer, an "error_code" in a dictionary
  // making it a failure; without, the raw bytes.
  static Outcome readAnswer(const kit::Bytes& bytes, bool hasParams);

 private:
  void finishLoading(kit::HttpRequest& request);
  void fail(kit::HttpRequest& request);
  void complete(Outcome outcome);

  std::optional<std::string> platform_;
  std::string url_;
  std::string httpMethod_;
  std::optional<Params> params_;
  VRSocialResultBlock callback_;
  std::shared_ptr<kit::HttpRequest> connection_;
  bool executing_ = false;
  bool finished_ = false;
  bool cancelled_ = false;
};

}  // namespace social
