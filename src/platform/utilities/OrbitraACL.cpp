/*
 * Keeps one public access value and a JSON object that maps account keys to access values, and
 * edits both bit by bit. The setters leave values outside 0 to 3 unchanged. The account methods
 * first turn an account into its key, and do nothing for accounts of other kinds.
 */
#include "platform/utilities/OrbitraACL.h"

#include "platform/utilities/JSONValue.h"
#include "platform/utilities/OrbitraObject.h"

namespace orbitra {

namespace {
constexpr std::int32_t kRead = 2;
constexpr std::int32_t kWrite = 1;

bool isAccessValue(std::int32_t value) { return value >= 0 && value <= 3; }
}  // namespace

OrbitraACL::OrbitraACL(const kit::Value& dictionary) {
  if (!dictionary.is_object()) return;
  for (auto it = dictionary.begin(); it != dictionary.end(); ++it) {
    if (it.key() == kPublicKey) {
      // The public entry is read through integerValue, so a text such as "3" or a truth value is
      // accepted. Every other member is copied untouched.
      publicAccess_ = static_cast<std::int32_t>(integerValue(&it.value()));
    } else {
      role_[it.key()] = it.value();
    }
  }
}

std::int32_t OrbitraACL::setRead(bool grant, std::int32_t oldValue) {
  if (!isAccessValue(oldValue)) return oldValue;
  // Example: granting read on 1 gives 3, and revoking read on 3 gives 1. A value of 5 comes back
  // as 5.
  return grant ? (oldValue | kRead) : (oldValue & ~kRead);
}

std::int32_t OrbitraACL::setWrite(bool grant, std::int32_t oldValue) {
  if (!isAccessValue(oldValue)) return oldValue;
  return grant ? (oldValue | kWrite) : (oldValue & ~kWrite);
}

// Only exact values count, so 6, although it has the read bit set, is neither readable nor
// writable.
bool OrbitraACL::checkReadable(std::int32_t value) { return value == 2 || value == 3; }
bool OrbitraACL::checkWritable(std::int32_t value) { return value == 1 || value == 3; }

std::optional<std::string> OrbitraACL::getAccountId(const OrbitraAccount& account) {
  switch (account.accounType()) {
    case OrbitraAccount::kUser:
      // Example: a user with id "42" gives "user:42"; a role named "admin" gives "role:admin".
      return "user:" + account.accountId();
    case OrbitraAccount::kRole:
      return "role:" + account.accountName();
    default:
      return std::nullopt;
  }
}

void OrbitraACL::setPublicReadable(bool canRead) { publicAccess_ = setRead(canRead, publicAccess_); }
void OrbitraACL::setPublicWritable(bool canWrite) { publicAccess_ = setWrite(canWrite, publicAccess_); }
bool OrbitraACL::isPublicReadable() const { return checkReadable(publicAccess_); }
bool OrbitraACL::isPublicWritable() const { return checkWritable(publicAccess_); }

std::int32_t OrbitraACL::accessFor(const std::string& key) const {
  auto it = role_.find(key);
  // A missing key reads as 0, meaning no access. A stored text value is read by its leading
  // integer.
  return it == role_.end() ? 0 : static_cast<std::int32_t>(integerValue(&*it));
}

void OrbitraACL::setAccountReadable(const OrbitraAccount* account, bool canRead) {
  if (!account) return;
  const auto key = getAccountId(*account);
  if (!key) return;
  const std::int32_t value = setRead(canRead, accessFor(*key));
  // Writes the new value under the account key, creating the key when absent. This happens even
  // when the value becomes 0, so the key stays in the JSON form.
  role_[*key] = static_cast<std::uint32_t>(value);
}

void OrbitraACL::setAccountWritable(const OrbitraAccount* account, bool canWrite) {
  if (!account) return;
  const auto key = getAccountId(*account);
  if (!key) return;
  const std::int32_t value = setWrite(canWrite, accessFor(*key));
  role_[*key] = static_cast<std::uint32_t>(value);
}

bool OrbitraACL::isAccountReadable(const OrbitraAccount* account) const {
  if (!account) return false;
  const auto key = getAccountId(*account);
  return key && checkReadable(accessFor(*key));
}

bool OrbitraACL::isAccountWritable(const OrbitraAccount* account) const {
  if (!account) return false;
  const auto key = getAccountId(*account);
  return key && checkWritable(accessFor(*key));
}

kit::Value OrbitraACL::toJSONObject() const {
  kit::Value json = role_;
  // A "role:*" member read from JSON never lands in role_, since the constructor moves it to
  // publicAccess_.
  if (publicAccess_ != 0) json[kPublicKey] = publicAccess_;
  return json;
}

}  // namespace orbitra
