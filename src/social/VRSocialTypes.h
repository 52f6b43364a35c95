#pragma once
// Types the whole social SDK shares: the platform types, the result callback and the ordered
// parameter list of an open-API call.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "kit/foundation/Bytes.h"
#include "kit/foundation/Value.h"
#include "kit/graphics/Image.h"

namespace social {

// Platform types: short lower-case names of an outside service or a local way of sharing.
namespace platformtype {
inline constexpr const char* kSinaWeibo = "sinaweibo";
inline constexpr const char* kQQWeibo = "qqweibo";
inline constexpr const char* kQQDenglu = "qqdenglu";  // Qzone
inline constexpr const char* kRenren = "renren";
inline constexpr const char* kKaixin = "kaixin";
inline constexpr const char* kVarno = "varno";
inline constexpr const char* kWeixinSession = "weixin_session";
inline constexpr const char* kWeixinTimeline = "weixin_timeline";
inline constexpr const char* kQQFriend = "qqfriend";
inline constexpr const char* kSMS = "sms";
inline constexpr const char* kEmail = "email";
inline constexpr const char* kCopy = "copy";
inline constexpr const char* kMulti = "multi";
}  // namespace platformtype

// Outcome of an asynchronous operation.
enum VRSocialStatus : int { kStatusSuccess = 0, kStatusFailure = 1, kStatusCancel = 2 };

class VRSocialError;

// (status, platform type or several joined by ",", response, error). The response is a dictionary
// or a list as the server answered, or the raw bytes of a download (a binary value); null when none.
using VRSocialResultBlock = std::function<void(int status, std::optional<std::string> platform,
                                               kit::Value response, std::optional<VRSocialError> error)>;

// One parameter of an open-API call: text, a number, a picture, or raw data.
using ParamValue = std::variant<std::string, double, kit::Image, kit::Bytes>;

// Parameters in the order they were set; setting a present key replaces its value in place.
class Params {
 public:
  using Entry = std::pair<std::string, ParamValue>;

  Params() = default;
  Params(std::initializer_list<std::pair<std::string, std::string>> texts) {
    for (const auto& [key, value] : texts) set(key, value);
  }

  void set(const std::string& key, ParamValue value) {
    for (auto& entry : entries_) {
      if (entry.first == key) {
        entry.second = std::move(value);
        return;
      }
    }
    entries_.emplace_back(key, std::move(value));
  }
  void set(const std::string& key, const char* text) { set(key, ParamValue(std::string(text))); }
  const ParamValue* find(std::string_view key) const {
    for (const auto& entry : entries_)
      if (entry.first == key) return &entry.second;
    return nullptr;
  }
  std::optional<std::string> text(std::string_view key) const {
    const ParamValue* value = find(key);
    if (!value) return std::nullopt;
    if (const auto* s = std::get_if<std::string>(value)) return *s;
    return std::nullopt;
  }
  bool empty() const { return entries_.empty(); }
  size_t size() const { return entries_.size(); }
  std::vector<Entry>& entries() { return entries_; }
  const std::vector<Entry>& entries() const { return entries_; }

  // A picture or raw data, which only a multipart body can carry.
  static bool isUploadFile(const ParamValue& value) {
    return std::holds_alternative<kit::Image>(value) || std::holds_alternative<kit::Bytes>(value);
  }

 private:
  std::vector<Entry> entries_;
};

}  // namespace social
