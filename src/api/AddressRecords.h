#pragma once
// A contact and a delivery address, as the service describes them. Plain records; the address
// book fills every field, the card list fills an address's province, city and address.

#include <memory>
#include <string>

namespace kestrova {

class ContactsModel {
 public:
  std::string name;
  std::string email;
  std::string phone;
  std::string displayPhone;
  std::string displayEmail;
  std::string telProvince;
  std::string telNumber;
  std::string province;
  std::string city;
  std::string county;
  std::string address;
  std::string areaCode;
};

class AddressModel {
 public:
  std::shared_ptr<ContactsModel> contact;
  std::string addressId;
  std::string zipCode;
  std::string province;
  std::string city;
  std::string county;
  std::string address;
  std::string areaCode;
  bool isDefault = false;
};

}  // namespace kestrova
