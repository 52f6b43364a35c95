/*
 * Runs one HTTP exchange and turns its answer into a single callback. createRequest stores the
 * request's parts; start builds the kit::HttpRequest with getAlreadyRequest, or as a plain address
 * when there are no parameters, and wires its completion and failure to finishLoading or fail.
 * Both of those route through complete, which marks the operation finished before calling back.
 * cancel marks it finished too, and drops the callback, so neither path can report afterwards. The
 * executing_, finished_ and cancelled_ flags together make start and complete act at most once.
 */
#include "social/VRSocialRequestOperation.h"

#include <cmath>
#include <cstdio>

#include "kit/graphics/ImageCodec.h"
#include "social/VRSocialJSON.h"
#include "social/VRSocialUtility.h"

namespace social {

namespace {

// Whole numbers below 1e15 are printed without a fraction, so 3.0 becomes "3"; others use %g, so
// 2.5 becomes "2.5". Infinities and NaN become "0".
std::string numberText(double value) {
  if (!std::isfinite(value)) return "0";
  char buffer[64];
  if (value == std::floor(value) && std::fabs(value) < 1e15) {
    std::snprintf(buffer, sizeof buffer, "%.0f", value);
  } else {
    std::snprintf(buffer, sizeof buffer, "%g", value);
  }
  return buffer;
}

// A text or number parameter as text; none for a file.
std::optional<std::string> textOf(const ParamValue& value) {
  if (const auto* s = std::get_if<std::string>(&value)) return *s;
  if (const auto* d = std::get_if<double>(&value)) return numberText(*d);
  return std::nullopt;
}

void append(kit::Bytes& out, std::string_view text) { out.insert(out.end(), text.begin(), text.end()); }

}  // namespace

std::shared_ptr<VRSocialRequestOperation> VRSocialRequestOperation::createRequest(
    std::optional<std::string> platform, std::string url, std::string httpMethod, std::optional<Params> params,
    VRSocialResultBlock callback) {
  return std::make_shared<VRSocialRequestOperation>(Token{}, std::move(platform), std::move(url),
                                                    std::move(httpMethod), std::move(params), std::move(callback));
}

VRSocialRequestOperation::VRSocialRequestOperation(Token, std::optional<std::string> platform, std::string url,
                                                   std::string httpMethod, std::optional<Params> params,
                                                   VRSocialResultBlock callback)
    : platform_(std::move(platform)),
      url_(std::move(url)),
      httpMethod_(std::move(httpMethod)),
      params_(std::move(params)),
      callback_(std::move(callback)) {}

std::string VRSocialRequestOperation::serializeURL(const std::string& url, const Params& params,
                                                   const std::string& httpMethod) {
  // Appends to an existing query with "&" when the address already has a "?".
  const char* separator = url.find('?') != std::string::npos ? "&" : "?";
  std::string pairs;
  for (const auto& [key, value] : params.entries()) {
    const auto text = textOf(value);
    // File values have no text form, so they are left out of the query and only logged for GET.
    if (!text) {
      if (httpMethod == "GET") std::fprintf(stderr, "can not use GET to upload a file\n");
      continue;
    }
    // Pairs are joined with "&", with no leading separator, in the order entries() yields them.
    if (!pairs.empty()) pairs += '&';
    pairs += key;
    pairs += '=';
    pairs += VRSocialUtility::escapeURLValue(*text);
  }
  return url + separator + pairs;
}

kit::Bytes VRSocialRequestOperation::generateNoFilePostBody(const Params& params) {
  std::string body;
  for (const auto& [key, value] : params.entries()) {
    const auto text = textOf(value);
    if (!text) continue;
    if (!body.empty()) body += '&';
    body += key;
    body += '=';
    // The form body uses encodeString, while the query in serializeURL uses escapeURLValue.
    body += VRSocialUtility::encodeString(*text);
  }
  return kit::toBytes(body);
}

kit::Bytes VRSocialRequestOperation::generateFilePostBody(const Params& params) {
  // The multipart body holds every text and number part first, each followed by a boundary line,
  // and then the file parts in a second pass over the same entries.
  const std::string boundary = kBoundary;
  kit::Bytes body;
  append(body, "--" + boundary + "\r\n");
  for (const auto& [key, value] : params.entries()) {
    const auto text = textOf(value);
    if (!text) continue;
    append(body, "Content-Disposition: form-data; name=\"" + key + "\"\r\n\r\n");
    append(body, *text);
    append(body, "\r\n--" + boundary + "\r\n");
  }
  for (const auto& [key, value] : params.entries()) {
    if (const auto* image = std::get_if<kit::Image>(&value)) {
      append(body, "Content-Disposition: form-data; name=\"" + key + "\";filename=\"file.png\"\r\n");
      append(body, "Content-Type: image/png\r\nContent-Transfer-Encoding: binary\r\n\r\n");
      const kit::Bytes jpeg = kit::encodeJpeg(*image, 1.0);
      body.insert(body.end(), jpeg.begin(), jpeg.end());
      append(body, "\r\n--" + boundary + "--");
    } else if (const auto* data = std::get_if<kit::Bytes>(&value)) {
      append(body, "Content-Disposition: form-data; name=\"" + key + "\";filename=\"file\"\r\n");
      append(body, "Content-Type: content/unknown\r\nContent-Transfer-Encoding: binary\r\n\r\n");
      body.insert(body.end(), data->begin(), data->end());
      append(body, "\r\n--" + boundary + "--");
    }
  }
  return body;
}

std::shared_ptr<kit::HttpRequest> VRSocialRequestOperation::getAlreadyRequest(const std::string& url,
                                                                              const std::string& httpMethod,
                                                                              const Params& params) {
  std::shared_ptr<kit::HttpRequest> request;
  if (httpMethod == "POST") {
    request = kit::HttpRequest::make(url);
    bool hasFile = false;
    // One file-valued entry is enough to make the whole body multipart.
    for (const auto& entry : params.entries()) hasFile = hasFile || isKindOfUploadFile(entry.second);
    if (hasFile) {
      std::string type = "multipart/form-data; boundary=";
      type += kBoundary;
      request->setBody(generateFilePostBody(params), type);
    } else {
      request->setBody(generateNoFilePostBody(params), "application/x-www-form-urlencoded");
    }
  } else {
    // Any method other than POST sends its parameters in the query, and files are dropped.
    request = kit::HttpRequest::make(serializeURL(url, params, httpMethod));
  }
  request->setTimeout(kTimeoutSeconds);
  request->setMethod(httpMethod);
  return request;
}

VRSocialRequestOperation::Outcome VRSocialRequestOperation::readAnswer(const kit::Bytes& bytes, bool hasParams) {
  Outcome outcome;
  // With no parameters this is a plain download: the bytes come back as binary and are never read
  // as JSON.
  if (!hasParams) {
    outcome.response = kit::Value::binary(bytes);
    return outcome;
  }
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  auto decoded = readAnswerJSON(text);
  // Bytes that do not decode within the limits give a non-failed outcome with a null response.
  if (!decoded) return outcome;
  // Only a dictionary with an "error_code" key counts as an API failure; arrays and other values
  // pass through as success.
  if (decoded->is_object() && decoded->contains("error_code")) {
    outcome.failed = true;
    outcome.error = VRSocialError::errorWithResponseInfo(*decoded);
    return outcome;
  }
  outcome.response = std::move(*decoded);
  return outcome;
}

void VRSocialRequestOperation::start() {
  // Guards against a second start and against starting after cancel or completion.
  if (executing_ || finished_ || cancelled_) return;
  executing_ = true;
  connection_ = params_ ? getAlreadyRequest(url_, httpMethod_, *params_) : kit::HttpRequest::make(url_);
  connection_->setHeader("User-Agent", kUserAgent);
  // The request's handlers hold the operation only weakly, so an operation released by its owner
  // simply drops the late answer.
  std::weak_ptr<VRSocialRequestOperation> weak = weak_from_this();
  connection_->setCompletion([weak](kit::HttpRequest& request) {
    if (auto self = weak.lock()) self->finishLoading(request);
  });
  connection_->setFailure([weak](kit::HttpRequest& request) {
    if (auto self = weak.lock()) self->fail(request);
  });
  connection_->startAsynchronous();
}

void VRSocialRequestOperation::cancel() {
  // Once finished, cancel changes nothing, so a completed operation never reports as cancelled.
  if (finished_) return;
  cancelled_ = true;
  // Clearing the request's handlers before cancelling keeps finishLoading and fail from running
  // afterwards.
  if (connection_) connection_->clearDelegatesAndCancel();
  connection_.reset();
  callback_ = nullptr;
  finished_ = true;
  executing_ = false;
}

void VRSocialRequestOperation::finishLoading(kit::HttpRequest& request) {
  complete(readAnswer(request.responseData(), params_.has_value()));
}

void VRSocialRequestOperation::fail(kit::HttpRequest& request) {
  Outcome outcome;
  outcome.failed = true;
  const auto& error = request.error();
  // Without an error object the code is -1 and the message empty.
  outcome.error = VRSocialError::networkError(error ? error->urlErrorCode() : -1, error ? error->message : "");
  complete(std::move(outcome));
}

void VRSocialRequestOperation::complete(Outcome outcome) {
  // Drops an answer that arrives after cancel or after a first completion, which keeps the
  // callback to one call at most.
  if (finished_ || cancelled_) return;
  // Finished before the callback runs, so a callback that cancels or starts new work sees it done.
  auto callback = std::move(callback_);
  callback_ = nullptr;
  connection_.reset();
  executing_ = false;
  finished_ = true;
  // Status follows only outcome.failed, and the platform passed in at creation is handed back
  // unchanged.
  if (callback)
    callback(outcome.failed ? kStatusFailure : kStatusSuccess, platform_, std::move(outcome.response),
             std::move(outcome.error));
}

}  // namespace social
