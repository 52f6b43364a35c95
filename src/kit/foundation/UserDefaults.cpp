#include "kit/foundation/UserDefaults.h"

#include <mbedtls/base64.h>

#include <charconv>
#include <cmath>
#include <limits>

#include "kit/foundation/AppFolders.h"
#include "kit/foundation/FileIO.h"
#include "kit/foundation/Text.h"

namespace kit {

namespace {

// On disk, data becomes {"$data": "<base64>"}. So that no dictionary of the app can be mistaken for
// it, every dictionary key that starts with '$' is written with one more '$' in front.
constexpr const char* kDataTag = "$data";
// Deeper nesting than this is refused on the way in and treated as damage on the way back.
constexpr int kMaxDepth = 256;

std::string base64Encode(const Value::binary_t& bytes) {
  std::size_t needed = 0;
  mbedtls_base64_encode(nullptr, 0, &needed, bytes.data(), bytes.size());
  std::string out(needed, '\0');
  std::size_t written = 0;
  if (mbedtls_base64_encode(reinterpret_cast<unsigned char*>(out.data()), out.size(), &written, bytes.data(),
                            bytes.size()) != 0) {
    return {};
  }
  out.resize(written);
  return out;
}

std::optional<Bytes> base64Decode(const std::string& text) {
  std::size_t needed = 0;
  const auto* in = reinterpret_cast<const unsigned char*>(text.data());
  int rc = mbedtls_base64_decode(nullptr, 0, &needed, in, text.size());
  if (rc == MBEDTLS_ERR_BASE64_INVALID_CHARACTER) return std::nullopt;
  if (needed == 0) return Bytes{};
  Bytes out(needed);
  std::size_t written = 0;
  if (mbedtls_base64_decode(out.data(), out.size(), &written, in, text.size()) != 0) return std::nullopt;
  out.resize(written);
  return out;
}

Value encodeForFile(const Value& v) {
  switch (v.type()) {
    case Value::value_t::binary:
      return Value{{kDataTag, base64Encode(v.get_binary())}};
    case Value::value_t::object: {
      Value out = Value::object();
      for (const auto& [key, item] : v.items())
        out[key.starts_with('$') ? "$" + key : key] = encodeForFile(item);
      return out;
    }
    case Value::value_t::array: {
      Value out = Value::array();
      for (const auto& item : v) out.push_back(encodeForFile(item));
      return out;
    }
    default:
      return v;
  }
}

std::optional<Value> decodeFromFile(const Value& v, int depth = 0) {
  if (depth > kMaxDepth) return std::nullopt;
  switch (v.type()) {
    case Value::value_t::object: {
      if (v.size() == 1 && v.contains(kDataTag)) {
        const Value& text = v[kDataTag];
        if (!text.is_string()) return std::nullopt;
        auto bytes = base64Decode(text.get<std::string>());
        if (!bytes) return std::nullopt;
        return Value::binary(std::move(*bytes));
      }
      Value out = Value::object();
      for (const auto& [key, item] : v.items()) {
        if (key.starts_with('$') && !key.starts_with("$$")) return std::nullopt;
        auto decoded = decodeFromFile(item, depth + 1);
        if (!decoded) return std::nullopt;
        out[key.starts_with('$') ? key.substr(1) : key] = std::move(*decoded);
      }
      return out;
    }
    case Value::value_t::array: {
      Value out = Value::array();
      for (const auto& item : v) {
        auto decoded = decodeFromFile(item, depth + 1);
        if (!decoded) return std::nullopt;
        out.push_back(std::move(*decoded));
      }
      return out;
    }
    default:
      return v;
  }
}

// Whether the value survives the trip to the file and back unchanged.
bool storable(const Value& v, int depth = 0) {
  if (depth > kMaxDepth) return false;
  switch (v.type()) {
    case Value::value_t::null:
    case Value::value_t::discarded:
      return false;
    case Value::value_t::number_float:
      return std::isfinite(v.get<double>());
    case Value::value_t::string:
      return isValidUtf8(v.get_ref<const std::string&>());
    case Value::value_t::object:
      for (const auto& [key, item] : v.items()) {
        if (!isValidUtf8(key) || !storable(item, depth + 1)) return false;
      }
      return true;
    case Value::value_t::array:
      for (const auto& item : v) {
        if (!storable(item, depth + 1)) return false;
      }
      return true;
    default:
      return true;
  }
}

std::int64_t saturatingInteger(double d) {
  if (std::isnan(d)) return 0;
  if (d >= 9223372036854775807.0) return std::numeric_limits<std::int64_t>::max();
  if (d <= -9223372036854775808.0) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(d);
}

std::string shortestText(double d) {
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, d);
  return std::string(buffer, result.ptr);
}

std::mutex standardMutex;
UserDefaults* standardInstance = nullptr;  // lives for the whole process
bool standardStale = false;

std::filesystem::path standardPath() {
  return AppFolders::library() / "Preferences" / (AppFolders::bundleId() + ".json");
}

}  // namespace

UserDefaults& UserDefaults::standard() {
  std::lock_guard<std::mutex> guard(standardMutex);
  if (!standardInstance) {
    standardInstance = new UserDefaults(standardPath());
  } else if (standardStale) {
    standardInstance->reopen(standardPath());
  }
  standardStale = false;
  return *standardInstance;
}

void UserDefaults::resetStandard() {
  std::lock_guard<std::mutex> guard(standardMutex);
  standardStale = true;
}

UserDefaults::UserDefaults(std::filesystem::path file) : file_(std::move(file)) {
  std::lock_guard<std::mutex> guard(mutex_);
  loadLocked();
}

void UserDefaults::reopen(std::filesystem::path file) {
  std::lock_guard<std::mutex> guard(mutex_);
  file_ = std::move(file);
  loadLocked();
}

std::filesystem::path UserDefaults::path() const {
  std::lock_guard<std::mutex> guard(mutex_);
  return file_;
}

void UserDefaults::loadLocked() {
  values_ = Value::object();
  dirty_ = false;
  removeStaleTemporaries(file_);
  const auto text = readFile(file_);
  if (!text) return;
  const Value parsed = Value::parse(*text, nullptr, /*allow_exceptions=*/false);
  if (!parsed.is_object()) return;
  if (auto decoded = decodeFromFile(parsed); decoded && decoded->is_object()) values_ = std::move(*decoded);
}

bool UserDefaults::writeLocked() {
  const std::string text = encodeForFile(values_).dump(1, '\t', false, Value::error_handler_t::replace);
  AtomicWriteOptions options;
  options.beforeCommit = commitHook_;
  dirty_ = !writeFileAtomically(file_, text, options);
  return !dirty_;
}

bool UserDefaults::storeLocked(const std::string& key, Value value) {
  if (!isValidUtf8(key) || !storable(value)) return false;
  values_[key] = std::move(value);
  writeLocked();
  return true;
}

const Value* UserDefaults::findLocked(const std::string& key) const {
  const auto it = values_.find(key);
  return it == values_.end() ? nullptr : &*it;
}

bool UserDefaults::setBool(const std::string& key, bool value) { return setObject(key, Value(value)); }
bool UserDefaults::setInteger(const std::string& key, std::int64_t value) {
  return setObject(key, Value(value));
}
bool UserDefaults::setDouble(const std::string& key, double value) { return setObject(key, Value(value)); }
bool UserDefaults::setString(const std::string& key, const std::string& value) {
  return setObject(key, Value(value));
}
bool UserDefaults::setData(const std::string& key, const Bytes& value) {
  return setObject(key, Value::binary(Value::binary_t::container_type(value.begin(), value.end())));
}
bool UserDefaults::setArray(const std::string& key, const Value& array) {
  return array.is_array() && setObject(key, array);
}
bool UserDefaults::setDictionary(const std::string& key, const Value& dictionary) {
  return dictionary.is_object() && setObject(key, dictionary);
}

bool UserDefaults::setObject(const std::string& key, const Value& value) {
  if (value.is_null()) {
    removeObjectForKey(key);
    return true;
  }
  std::lock_guard<std::mutex> guard(mutex_);
  return storeLocked(key, value);
}

void UserDefaults::removeObjectForKey(const std::string& key) {
  std::lock_guard<std::mutex> guard(mutex_);
  if (values_.erase(key) > 0) writeLocked();
}

bool UserDefaults::boolForKey(const std::string& key) const {
  std::lock_guard<std::mutex> guard(mutex_);
  const Value* v = findLocked(key);
  if (!v) return false;
  if (v->is_boolean()) return v->get<bool>();
  if (v->is_number_float()) return v->get<double>() != 0.0;
  if (v->is_number_unsigned()) return v->get<std::uint64_t>() != 0;
  if (v->is_number_integer()) return v->get<std::int64_t>() != 0;
  if (v->is_string()) return boolValueOfText(v->get_ref<const std::string&>());
  return false;
}

std::int64_t UserDefaults::integerForKey(const std::string& key) const {
  std::lock_guard<std::mutex> guard(mutex_);
  const Value* v = findLocked(key);
  if (!v) return 0;
  if (v->is_boolean()) return v->get<bool>() ? 1 : 0;
  if (v->is_number_float()) return saturatingInteger(v->get<double>());
  if (v->is_number_unsigned()) {
    const auto u = v->get<std::uint64_t>();
    return u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())
               ? std::numeric_limits<std::int64_t>::max()
               : static_cast<std::int64_t>(u);
  }
  if (v->is_number_integer()) return v->get<std::int64_t>();
  if (v->is_string()) return integerValueOfText(v->get_ref<const std::string&>());
  return 0;
}

double UserDefaults::doubleForKey(const std::string& key) const {
  std::lock_guard<std::mutex> guard(mutex_);
  const Value* v = findLocked(key);
  if (!v) return 0.0;
  if (v->is_boolean()) return v->get<bool>() ? 1.0 : 0.0;
  if (v->is_number()) return v->get<double>();
  if (v->is_string()) return doubleValueOfText(v->get_ref<const std::string&>());
  return 0.0;
}

std::optional<std::string> UserDefaults::stringForKey(const std::string& key) const {
  std::lock_guard<std::mutex> guard(mutex_);
  const Value* v = findLocked(key);
  if (!v) return std::nullopt;
  if (v->is_string()) return v->get<std::string>();
  if (v->is_boolean()) return v->get<bool>() ? "1" : "0";
  if (v->is_number_float()) return shortestText(v->get<double>());
  if (v->is_number_unsigned()) return std::to_string(v->get<std::uint64_t>());
  if (v->is_number_integer()) return std::to_string(v->get<std::int64_t>());
  return std::nullopt;
}

std::optional<Bytes> UserDefaults::dataForKey(const std::string& key) const {
  std::lock_guard<std::mutex> guard(mutex_);
  const Value* v = findLocked(key);
  if (!v || !v->is_binary()) return std::nullopt;
  const auto& bytes = v->get_binary();
  return Bytes(bytes.begin(), bytes.end());
}

std::optional<Value> UserDefaults::arrayForKey(const std::string& key) const {
  std::lock_guard<std::mutex> guard(mutex_);
  const Value* v = findLocked(key);
  if (!v || !v->is_array()) return std::nullopt;
  return *v;
}

std::optional<Value> UserDefaults::dictionaryForKey(const std::string& key) const {
  std::lock_guard<std::mutex> guard(mutex_);
  const Value* v = findLocked(key);
  if (!v || !v->is_object()) return std::nullopt;
  return *v;
}

std::optional<Value> UserDefaults::objectForKey(const std::string& key) const {
  std::lock_guard<std::mutex> guard(mutex_);
  const Value* v = findLocked(key);
  if (!v) return std::nullopt;
  return *v;
}

Value UserDefaults::dictionaryRepresentation() const {
  std::lock_guard<std::mutex> guard(mutex_);
  return values_;
}

bool UserDefaults::synchronize() {
  std::lock_guard<std::mutex> guard(mutex_);
  return dirty_ ? writeLocked() : true;
}

void UserDefaults::setCommitHookForTesting(std::function<bool(const std::filesystem::path&)> hook) {
  std::lock_guard<std::mutex> guard(mutex_);
  commitHook_ = std::move(hook);
}

}  // namespace kit
