#pragma once
// The contact and delivery-address requests: the contact record with the address book and its
// limit, adding, changing, deleting an address and making one the default, the contact phone and
// e-mail, and the contact fields kept with the account.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "api/AddressRecords.h"
#include "api/KestrovaRequest.h"

namespace kestrova {

// The region names of a full area code (province, city, district), none when the local region
// table has no such code. The region table installs it; until then no code is known.
struct AreaNames {
  std::string province;  // the grandparent row
  std::string city;      // the parent row
  std::string county;    // the row itself
};
using AreaLookup = std::function<std::optional<AreaNames>(int64_t areaCode)>;
void setAreaLookup(AreaLookup lookup);
bool hasAreaLookup();

// The logged-in account's display name, empty when none. The account manager installs it; it is
// what an empty contact name falls back to.
using DisplayNameLookup = std::function<std::string()>;
void setDisplayNameLookup(DisplayNameLookup lookup);
bool hasDisplayNameLookup();

// Two addresses are the same entry when consignee, phone and street are equal.
bool isEqual(const AddressModel& one, const AddressModel& other);
size_t hash(const AddressModel& address);
// The same place: province, city and street equal (whoever receives there).
bool isEqualOnlyAddress(const AddressModel& one, const AddressModel& other);
size_t hashOnlyAddress(const AddressModel& address);

using AddressList = std::vector<std::shared_ptr<AddressModel>>;

class KTGetUserContactsRequest : public KestrovaRequest {
 public:
  std::optional<Endpoint> endpoint() const override {
    return Endpoint{HttpMethod::GET, Host::api, "/app/user/query_contact/"};
  }
  std::optional<RequestParams> requestParams() const override;

  std::shared_ptr<ContactsModel> contacts() const;
  std::optional<AddressList> addressArray() const;
  int32_t addressLimitCount() const;

  // The five texts of a contact, each the empty text unless the record gives text; none when
  // `dictionary` is not an object.
  std::shared_ptr<ContactsModel> parseContactsWithDict(const kit::Value& dictionary) const;
  AddressList parseAddressArrayWithDict(const kit::Value& answer) const;
};

class KTAddAddressRequest : public KestrovaRequest {
 public:
  std::optional<Endpoint> endpoint() const override {
    return Endpoint{HttpMethod::POST, Host::api, "/_u/app/user/add_delivery_address/", Encoding::utf8};
  }
  std::optional<RequestParams> requestParams() const override;
  bool requestSecretMethod() const override { return true; }

  // The new address: the service's id and everything else from paramAddress.
  std::shared_ptr<AddressModel> resultAddress() const;
  std::shared_ptr<AddressModel> parseAddressWithDict(const kit::Value& answer) const;

  std::shared_ptr<AddressModel> paramAddress;
};

class KTModifyAddressRequest : public KestrovaRequest {
 public:
  std::optional<Endpoint> endpoint() const override {
    return Endpoint{HttpMethod::POST, Host::api, "/_u/app/user/update_delivery_address/", Encoding::utf8};
  }
  std::optional<RequestParams> requestParams() const override;
  bool requestSecretMethod() const override { return true; }

  std::shared_ptr<AddressModel> paramAddress;
};

class KTDeleteAddressRequest : public KestrovaRequest {
 public:
  std::optional<Endpoint> endpoint() const override {
    return Endpoint{HttpMethod::POST, Host::api, "/_u/app/user/delete_delivery_address/"};
  }
  std::optional<RequestParams> requestParams() const override;
  bool requestSecretMethod() const override { return true; }

  std::string addressId;
};

class KTSetDefaultAddressRequest : public KestrovaRequest {
 public:
  std::optional<Endpoint> endpoint() const override {
    return Endpoint{HttpMethod::POST, Host::api, "/_u/app/user/set_default_delivery_address/"};
  }
  std::optional<RequestParams> requestParams() const override;
  bool requestSecretMethod() const override { return true; }

  std::string addressId;
};

class KTModifyUserContactsRequest : public KestrovaRequest {
 public:
  std::optional<Endpoint> endpoint() const override {
    return Endpoint{HttpMethod::POST, Host::api, "/_u/app/user/set_contact"};
  }
  std::optional<RequestParams> requestParams() const override;
  bool requestSecretMethod() const override { return true; }

  std::shared_ptr<ContactsModel> paramContacts;
};

class KTQueryAccountInfoRequest : public KestrovaRequest {
 public:
  std::optional<Endpoint> endpoint() const override {
    return Endpoint{HttpMethod::GET, Host::api, "/app/account/query_account_info"};
  }
  std::optional<RequestParams> requestParams() const override;

  std::shared_ptr<ContactsModel> contacts() const;
  // The account's contact fields from the whole answer: address, region and landline included,
  // a null read as the empty text.
  std::shared_ptr<ContactsModel> parseContactsWithDict(const kit::Value& dictionary) const;
};

class KTUpdateAccountInfoRequest : public KestrovaRequest {
 public:
  std::optional<Endpoint> endpoint() const override {
    return Endpoint{HttpMethod::POST, Host::api, "/_u/app/account/update_account_info", Encoding::utf8};
  }
  std::optional<RequestParams> requestParams() const override;
  bool requestSecretMethod() const override { return true; }

  std::shared_ptr<ContactsModel> paramContacts;
};

}  // namespace kestrova
