#pragma once
// One behaviour record: what a platform call did on the app's behalf (action code, request and
// answer times in whole seconds, summaries, error code and message).

#include <cstdint>
#include <optional>
#include <string>

#include "kit/foundation/Value.h"

namespace orbitra {

class Behavior {
 public:
  Behavior() = default;
  explicit Behavior(const kit::Value& dictionary);
  virtual ~Behavior() = default;

  std::optional<std::string> actionName;
  std::int64_t timestamp = 0;
  std::int64_t resTimestamp = 0;
  std::optional<std::string> netStatus;
  std::optional<std::string> errCode;
  std::optional<std::string> errMsg;

  // The record's dictionary; a missing field leaves its key out.
  virtual kit::Value toDictionary() const;
};

class ApiBehavior : public Behavior {
 public:
  ApiBehavior() = default;
  explicit ApiBehavior(const kit::Value& dictionary);

  std::optional<std::string> requestParam;
  std::optional<std::string> responseParam;

  kit::Value toDictionary() const override;
};

// A form or JSON text with the values of credential fields (apikey, access_token, ak, token)
// replaced by "***", so that no key reaches a record, a debug line or an upload.
std::string redactCredentials(const std::string& text);

}  // namespace orbitra
