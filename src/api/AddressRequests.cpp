/*
 * Builds the parameters for the contact and delivery-address requests and parses their answers
 * into ContactsModel and AddressModel records. Two process-wide callbacks, an area-code lookup and
 * a display-name lookup, are installed through setAreaLookup and setDisplayNameLookup and share
 * one mutex. Parsing fills in province, city and county from the area lookup, and fills an empty
 * contact name from the display-name lookup. Two equality-and-hash pairs give two notions of the
 * same address: by contact and address text, or by province, city and address text.
 */
#include "api/AddressRequests.h"

#include <mutex>

#include "api/AnswerReading.h"
#include "api/ApiHosts.h"
#include "api/SafeValue.h"

namespace kestrova {

namespace {

// A contact field as a form parameter: left out when the record holds no value for it.
void addContactParam(RequestParams& params, std::string name, const ContactsModel& contacts,
                     contactfield::Field field) {
  // An absent field is left out entirely, while a present but empty field is sent as "", which
  // lets the server tell "not given" apart from "cleared".
  if (!contacts.isAbsent(field)) addParam(params, std::move(name), contacts.value(field));
}

}  // namespace

namespace {

// A single mutex guards both lookups, in the setters, the has-checks and the copies taken before
// calls.
std::mutex& lookupMutex() {
  static std::mutex mutex;
  return mutex;
}

AreaLookup& areaLookup() {
  static AreaLookup lookup;
  return lookup;
}

DisplayNameLookup& displayNameLookup() {
  static DisplayNameLookup lookup;
  return lookup;
}

std::optional<AreaNames> areaNamesOf(int64_t code) {
  // The lookup is copied under the lock and called outside it. A slow lookup then blocks no
  // setter, and a lookup that calls a setter does not deadlock.
  AreaLookup lookup;
  {
    std::lock_guard<std::mutex> guard(lookupMutex());
    lookup = areaLookup();
  }
  // With no lookup installed the result is none, and the address keeps empty area names.
  return lookup ? lookup(code) : std::nullopt;
}

std::string accountDisplayName() {
  DisplayNameLookup lookup;
  {
    std::lock_guard<std::mutex> guard(lookupMutex());
    lookup = displayNameLookup();
  }
  // With no lookup installed the display name reads as an empty text.
  return lookup ? lookup() : std::string();
}

// Only an empty name is replaced, and an empty display name leaves it as it is.
void fallBackToDisplayName(ContactsModel& contacts) {
  if (!contacts.name.empty()) return;
  if (std::string name = accountDisplayName(); !name.empty()) contacts.name = std::move(name);
}

// One text the parts of a key are joined into; the separator keeps ("ab", "c") and ("a", "bc") apart.
size_t hashOfParts(std::initializer_list<const std::string*> parts) {
  // Each part is followed by the separator: ("ab", "c") becomes "ab\x1fc\x1f" while ("a", "bc")
  // becomes "a\x1fbc\x1f".
  std::string key;
  for (const std::string* part : parts) {
    key += *part;
    key.push_back('\x1f');
  }
  return std::hash<std::string>()(key);
}

// An address without a contact reads as having an empty name and phone, so two such addresses
// match on those parts.
const std::string& contactName(const AddressModel& address) {
  static const std::string empty;
  return address.contact ? address.contact->name : empty;
}

const std::string& contactPhone(const AddressModel& address) {
  static const std::string empty;
  return address.contact ? address.contact->phone : empty;
}

// Every field the user edits goes out as it stands, an emptied one as the empty text, so that
// the server sees it cleared; only the postal code is left out when empty.
void addAddressParams(RequestParams& params, const AddressModel& address) {
  // Without a contact, name and mobile are left out entirely rather than sent empty.
  if (address.contact) {
    addParam(params, "name", address.contact->name);
    addParam(params, "mobile", address.contact->phone);
  }
  addParam(params, "address", address.address);
  addParam(params, "area_code", address.areaCode);
  addParamIfNotEmpty(params, "zip_code", address.zipCode);
}

}  // namespace

void setAreaLookup(AreaLookup lookup) {
  std::lock_guard<std::mutex> guard(lookupMutex());
  areaLookup() = std::move(lookup);
}

void setDisplayNameLookup(DisplayNameLookup lookup) {
  std::lock_guard<std::mutex> guard(lookupMutex());
  displayNameLookup() = std::move(lookup);
}

bool hasAreaLookup() {
  std::lock_guard<std::mutex> guard(lookupMutex());
  return static_cast<bool>(areaLookup());
}

bool hasDisplayNameLookup() {
  std::lock_guard<std::mutex> guard(lookupMutex());
  return static_cast<bool>(displayNameLookup());
}

// Compares the same three parts that hash() joins, so equal addresses always hash equal, as
// unordered containers require.
bool isEqual(const AddressModel& one, const AddressModel& other) {
  return contactName(one) == contactName(other) && contactPhone(one) == contactPhone(other) &&
         one.address == other.address;
}

size_t hash(const AddressModel& address) {
  return hashOfParts({&contactName(address), &contactPhone(address), &address.address});
}

// Pairs with hashOnlyAddress in the same way, over province, city and address only.
bool isEqualOnlyAddress(const AddressModel& one, const AddressModel& other) {
  return one.province == other.province && one.city == other.city && one.address == other.address;
}

size_t hashOnlyAddress(const AddressModel& address) {
  return hashOfParts({&address.province, &address.city, &address.address});
}

// --- Contact record and address book ---------------------------------------------------------------

std::optional<RequestParams> KTGetUserContactsRequest::requestParams() const { return fromOnly(); }

std::shared_ptr<ContactsModel> KTGetUserContactsRequest::contacts() const {
  const kit::Value* answer = successDictionary();
  if (!answer) return nullptr;
  auto info = valueForKeySafely(*answer, "user_info");
  // The contact lives under "user_info"; a missing or non-object value gives null.
  if (!info || !info->is_object()) return nullptr;
  auto contacts = parseContactsWithDict(*info);
  fallBackToDisplayName(*contacts);
  return contacts;
}

std::optional<AddressList> KTGetUserContactsRequest::addressArray() const {
  const kit::Value* answer = successDictionary();
  if (!answer) return std::nullopt;
  return parseAddressArrayWithDict(*answer);
}

int32_t KTGetUserContactsRequest::addressLimitCount() const {
  const kit::Value* answer = successDictionary();
  // Reads 0 without a successful answer.
  if (!answer) return 0;
  return static_cast<int32_t>(intValueOf(valueForKeySafely(*answer, "max_address_num")));
}

std::shared_ptr<ContactsModel> KTGetUserContactsRequest::parseContactsWithDict(
    const kit::Value& dictionary) const {
  if (!dictionary.is_object()) return nullptr;
  auto contacts = std::make_shared<ContactsModel>();
  // Every field here is set directly, so none is marked absent and every one of them would be
  // sent, even when empty.
  contacts->name = textOrEmpty(valueForKeySafely(dictionary, "name"));
  contacts->email = textOrEmpty(valueForKeySafely(dictionary, "email"));
  contacts->phone = textOrEmpty(valueForKeySafely(dictionary, "mobile"));
  contacts->displayPhone = textOrEmpty(valueForKeySafely(dictionary, "display_mobile"));
  contacts->displayEmail = textOrEmpty(valueForKeySafely(dictionary, "display_email"));
  return contacts;
}

AddressList KTGetUserContactsRequest::parseAddressArrayWithDict(const kit::Value& answer) const {
  AddressList addresses;
  if (!answer.is_object()) return addresses;
  auto list = valueForKeySafely(answer, "delivery_address_list");
  // A list of another shape cannot be read entry by entry: the book reads as empty.
  if (!list || !list->is_array()) return addresses;
  // Entries that are not objects are skipped and the rest are still read.
  for (const auto& element : *list) {
    if (!element.is_object()) continue;
    auto address = std::make_shared<AddressModel>();
    address->contact = parseContactsWithDict(element);
    address->addressId = textFormOf(valueForKeySafely(element, "address_id"));
    address->zipCode = textFormOf(valueForKeySafely(element, "zip_code"));
    address->address = textFormOf(valueForKeySafely(element, "address"));
    address->areaCode = textFormOf(valueForKeySafely(element, "area_code"));
    address->isDefault = boolValueOf(valueForKeySafely(element, "is_default"));
    // area_code is kept as text but looked up as an integer; when there is no lookup or no names
    // for the code, province, city and county stay empty.
    if (auto names = areaNamesOf(intValueOf(valueForKeySafely(element, "area_code")))) {
      address->province = names->province;
      address->city = names->city;
      address->county = names->county;
    }
    addresses.push_back(std::move(address));
  }
  return addresses;
}

// --- Address writes --------------------------------------------------------------------------------

std::optional<RequestParams> KTAddAddressRequest::requestParams() const {
  RequestParams params = fromOnly();
  if (paramAddress) addAddressParams(params, *paramAddress);
  return params;
}

std::shared_ptr<AddressModel> KTAddAddressRequest::resultAddress() const {
  const kit::Value* answer = successDictionary();
  if (!answer) return nullptr;
  return parseAddressWithDict(*answer);
}

std::shared_ptr<AddressModel> KTAddAddressRequest::parseAddressWithDict(const kit::Value& answer) const {
  // Works on a copy of paramAddress, so the request's own record is never changed. The result is
  // never the default address, and its id comes from the answer.
  auto address =
      paramAddress ? std::make_shared<AddressModel>(*paramAddress) : std::make_shared<AddressModel>();
  address->isDefault = false;
  address->addressId =
      answer.is_object() ? textFormOf(valueForKeySafely(answer, "address_id")) : std::string();
  return address;
}

std::optional<RequestParams> KTModifyAddressRequest::requestParams() const {
  RequestParams params = fromOnly();
  if (paramAddress) {
    // address_id is sent even when empty, unlike the optional zip code.
    addParam(params, "address_id", paramAddress->addressId);
    addAddressParams(params, *paramAddress);
  }
  return params;
}

std::optional<RequestParams> KTDeleteAddressRequest::requestParams() const {
  RequestParams params = fromOnly();
  // The id is sent as it stands, an empty one included.
  addParam(params, "address_id", addressId);
  return params;
}

std::optional<RequestParams> KTSetDefaultAddressRequest::requestParams() const {
  RequestParams params = fromOnly();
  addParam(params, "address_id", addressId);
  return params;
}

// --- Contact fields --------------------------------------------------------------------------------

std::optional<RequestParams> KTModifyUserContactsRequest::requestParams() const {
  RequestParams params = fromOnly();
  // Only mobile and email are sent, each left out when absent.
  if (paramContacts) {
    addContactParam(params, "mobile", *paramContacts, contactfield::phone);
    addContactParam(params, "email", *paramContacts, contactfield::email);
  }
  return params;
}

std::optional<RequestParams> KTQueryAccountInfoRequest::requestParams() const { return fromOnly(); }

std::shared_ptr<ContactsModel> KTQueryAccountInfoRequest::contacts() const {
  const kit::Value* answer = successDictionary();
  if (!answer) return nullptr;
  auto contacts = parseContactsWithDict(*answer);
  fallBackToDisplayName(*contacts);
  return contacts;
}

std::shared_ptr<ContactsModel> KTQueryAccountInfoRequest::parseContactsWithDict(
    const kit::Value& dictionary) const {
  if (!dictionary.is_object()) return nullptr;
  auto contacts = std::make_shared<ContactsModel>();
  // A null reads as ""; a key the answer leaves out leaves the field absent.
  const std::pair<const char*, contactfield::Field> keys[] = {
      {"name", contactfield::name},
      {"email", contactfield::email},
      {"mobile", contactfield::phone},
      {"address", contactfield::address},
      {"province_name", contactfield::province},
      {"city_name", contactfield::city},
      {"tel_province_code", contactfield::telProvince},
      {"tel_number", contactfield::telNumber},
  };
  // Each listed key either sets its field, an empty text included, or marks it absent. Fields not
  // in the list keep their defaults and are not marked absent.
  for (const auto& [key, field] : keys) {
    if (dictionary.contains(key)) {
      contacts->setValue(field, safeText(dictionary, key));
    } else {
      contacts->setAbsent(field);
    }
  }
  return contacts;
}

std::optional<RequestParams> KTUpdateAccountInfoRequest::requestParams() const {
  RequestParams params = fromOnly();
  // Sends five fields, each left out when absent. Name, telProvince and telNumber are read by the
  // parser but never sent.
  if (paramContacts) {
    addContactParam(params, "mobile", *paramContacts, contactfield::phone);
    addContactParam(params, "email", *paramContacts, contactfield::email);
    addContactParam(params, "address", *paramContacts, contactfield::address);
    addContactParam(params, "province_name", *paramContacts, contactfield::province);
    addContactParam(params, "city_name", *paramContacts, contactfield::city);
  }
  return params;
}

}  // namespace kestrova
