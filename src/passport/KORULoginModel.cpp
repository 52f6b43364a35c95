/*
 * Reads and writes the login models as flat dictionaries of texts. Every value is read through
 * stringFromObject(), and toDictionary() writes back only the fields that are set. The transfer
 * form adds portrait, email and phonenum on top of the eight shared fields, and its portrait
 * getter stamps a fresh version on every read.
 */
#include "passport/KORULoginModel.h"

#include <cmath>
#include <cstdint>

#include "kit/dispatch/Clock.h"
#include "kit/foundation/Json.h"

namespace koru {

namespace {

// A missing key and a null value both leave the field empty.
OptionalText readKey(const kit::Value& dictionary, const char* key) {
  auto it = dictionary.find(key);
  if (it == dictionary.end()) return std::nullopt;
  return KORULoginModel::stringFromObject(*it);
}

// Only set fields are written, so reading a dictionary and writing it back drops keys that were
// absent or null.
void writeKey(kit::Value& dictionary, const char* key, const OptionalText& value) {
  if (value) dictionary[key] = *value;
}

}  // namespace

OptionalText KORULoginModel::stringFromObject(const kit::Value& object) {
  if (object.is_null()) return std::nullopt;
  if (object.is_string()) return object.get<std::string>();
  // Booleans become "1" or "0".
  if (object.is_boolean()) return object.get<bool>() ? "1" : "0";
  if (object.is_number_integer()) {
    // Unsigned values are read as unsigned, so numbers above the signed range keep their digits.
    return object.is_number_unsigned() ? std::to_string(object.get<std::uint64_t>())
                                       : std::to_string(object.get<std::int64_t>());
  }
  if (object.is_number_float()) {
    // A formatter without style shows the integer form, rounded half to even.
    double rounded = std::nearbyint(object.get<double>());
    // A value that is not finite or lies outside the int64 range falls back to its JSON text.
    if (std::isfinite(rounded) && std::fabs(rounded) < 9.2e18) {
      return std::to_string(static_cast<std::int64_t>(rounded));
    }
    return object.dump();
  }
  return object.dump();
}

void KORULoginModel::readCommon(const kit::Value& dictionary) {
  vruss = readKey(dictionary, "vruss");
  displayname = readKey(dictionary, "displayname");
  ptoken = readKey(dictionary, "ptoken");
  stoken = readKey(dictionary, "stoken");
  uid = readKey(dictionary, "uid");
  uname = readKey(dictionary, "uname");
  app = readKey(dictionary, "app");
  oauthType = readKey(dictionary, "os_type");
}

void KORULoginModel::copyCommonTo(KORULoginModel& target) const {
  target.uname = uname;
  target.vruss = vruss;
  target.ptoken = ptoken;
  target.stoken = stoken;
  target.uid = uid;
  target.displayname = displayname;
  target.oauthType = oauthType;
  target.app = app;
}

std::shared_ptr<KORULoginModel> KORULoginModel::initWithDictionary(const kit::Value& dictionary) {
  // Input that is not an object gives null rather than an empty model.
  if (!dictionary.is_object()) return nullptr;
  auto model = std::make_shared<KORULoginModel>();
  model->readCommon(dictionary);
  return model;
}

kit::Value KORULoginModel::toDictionary() const {
  kit::Value dictionary = kit::Value::object();
  writeKey(dictionary, "uname", uname);
  writeKey(dictionary, "vruss", vruss);
  writeKey(dictionary, "ptoken", ptoken);
  writeKey(dictionary, "stoken", stoken);
  writeKey(dictionary, "uid", uid);
  writeKey(dictionary, "displayname", displayname);
  writeKey(dictionary, "app", app);
  writeKey(dictionary, "os_type", oauthType);
  return dictionary;
}

// Copies the eight common fields into a fresh base model.
std::shared_ptr<KORULoginModel> KORULoginModel::copy() const {
  auto model = std::make_shared<KORULoginModel>();
  copyCommonTo(*model);
  return model;
}

std::shared_ptr<KORUTOLoginModel> KORUTOLoginModel::initWithDictionary(const kit::Value& dictionary) {
  if (!dictionary.is_object()) return nullptr;
  auto model = std::make_shared<KORUTOLoginModel>();
  model->readCommon(dictionary);
  model->portrait_ = readKey(dictionary, "portrait");
  model->email = readKey(dictionary, "email");
  model->phonenum = readKey(dictionary, "phonenum");
  return model;
}

kit::Value KORUTOLoginModel::toDictionary() const {
  kit::Value dictionary = KORULoginModel::toDictionary();
  // Writes the stamped address, so a model read back from this dictionary stores a cdnversion
  // query, which its own portrait() then strips.
  writeKey(dictionary, "portrait", portrait());
  writeKey(dictionary, "phonenum", phonenum);
  writeKey(dictionary, "email", email);
  return dictionary;
}

// Returns the transfer form, so copying through a base pointer keeps the subclass and its three
// extra fields.
std::shared_ptr<KORULoginModel> KORUTOLoginModel::copy() const { return copyTransfer(); }

std::shared_ptr<KORUTOLoginModel> KORUTOLoginModel::copyTransfer() const {
  auto model = std::make_shared<KORUTOLoginModel>();
  copyCommonTo(*model);
  model->email = email;
  // Stores the stamped address, e.g. a.jpg?cdnversion=100; the copy's next portrait() strips that
  // query and stamps a new one.
  model->portrait_ = portrait();
  model->phonenum = phonenum;
  return model;
}

OptionalText KORUTOLoginModel::portrait() const {
  if (!portrait_) return std::nullopt;
  // An empty address comes back without a version.
  if (portrait_->empty()) return portrait_;
  if (portrait_->find("cdnversion") != std::string::npos) {
    auto query = portrait_->find('?');
    // Everything from the first ? is cut, not only the version, e.g. a.jpg?x=1&cdnversion=5 is
    // stored as a.jpg.
    if (query != std::string::npos) portrait_ = portrait_->substr(0, query);
  }
  // Seconds come from the kit clock and are saturated into 64 bits.
  const std::int64_t seconds = kit::saturatedInt64(kit::clock().timeIntervalSince1970());
  return *portrait_ + "?cdnversion=" + std::to_string(seconds);
}

}  // namespace koru
