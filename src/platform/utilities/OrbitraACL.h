#pragma once
// Who may read and write a thing stored on the platform: one access value for everyone and one per
// account. Access values: bit 2 grants reading, bit 1 writing (0 none, 1 write, 2 read, 3 both).
// Its JSON form has the account keys ("user:<id>", "role:<name>") with their values, plus "role:*"
// with the public value when that is not 0.

#include <cstdint>
#include <optional>
#include <string>

#include "kit/foundation/Value.h"

namespace orbitra {

class OrbitraAccount;

class OrbitraACL {
 public:
  static constexpr const char* kPublicKey = "role:*";

  // Nobody may do anything.
  OrbitraACL() = default;
  // From the JSON form; members other than "role:*" are kept as they are.
  explicit OrbitraACL(const kit::Value& dictionary);

  static std::int32_t setRead(bool grant, std::int32_t oldValue);
  static std::int32_t setWrite(bool grant, std::int32_t oldValue);
  static bool checkReadable(std::int32_t value);
  static bool checkWritable(std::int32_t value);
  // "user:<accountId>" for a user, "role:<accountName>" for a role; none for any other kind.
  static std::optional<std::string> getAccountId(const OrbitraAccount& account);

  void setPublicReadable(bool canRead);
  void setPublicWritable(bool canWrite);
  bool isPublicReadable() const;
  bool isPublicWritable() const;

  // Without an account, or for an account without a key, nothing changes / false.
  void setAccountReadable(const OrbitraAccount* account, bool canRead);
  void setAccountWritable(const OrbitraAccount* account, bool canWrite);
  bool isAccountReadable(const OrbitraAccount* account) const;
  bool isAccountWritable(const OrbitraAccount* account) const;

  kit::Value toJSONObject() const;

  std::int32_t publicAccess() const { return publicAccess_; }
  // Account key -> access value.
  const kit::Value& role() const { return role_; }

 private:
  std::int32_t accessFor(const std::string& key) const;

  std::int32_t publicAccess_ = 0;
  kit::Value role_ = kit::Value::object();
};

}  // namespace orbitra
