#pragma once
// A contact and a delivery address, as the service describes them. Plain records; the address
// book fills every field, the card list fills an address's province, city and address.

#include <memory>
#include <string>

namespace kestrova {

// The fields of a contact, as bits: which of them the record holds no value for.
namespace contactfield {
enum Field : unsigned {
  name = 1u << 0,
  email = 1u << 1,
  phone = 1u << 2,
  displayPhone = 1u << 3,
  displayEmail = 1u << 4,
  telProvince = 1u << 5,
  telNumber = 1u << 6,
  province = 1u << 7,
  city = 1u << 8,
  county = 1u << 9,
  address = 1u << 10,
  areaCode = 1u << 11,
};
}  // namespace contactfield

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

  // A field may be absent (no value: the service left it out) or empty (an empty text); requests
  // leave an absent field out and send an empty one as "". A field with text is never absent.
  bool isAbsent(contactfield::Field field) const {
    return (absentFields_ & field) != 0 && value(field).empty();
  }
  void setAbsent(contactfield::Field field) {
    absentFields_ |= field;
    mutableValue(field).clear();
  }
  // The field holds `text`, an empty text included.
  void setValue(contactfield::Field field, std::string text) {
    absentFields_ &= ~static_cast<unsigned>(field);
    mutableValue(field) = std::move(text);
  }
  unsigned absentFields() const { return absentFields_; }
  void setAbsentFields(unsigned fields) { absentFields_ = fields; }

  const std::string& value(contactfield::Field field) const {
    return const_cast<ContactsModel*>(this)->mutableValue(field);
  }

 private:
  std::string& mutableValue(contactfield::Field field) {
    switch (field) {
      case contactfield::name:
        return name;
      case contactfield::email:
        return email;
      case contactfield::phone:
        return phone;
      case contactfield::displayPhone:
        return displayPhone;
      case contactfield::displayEmail:
        return displayEmail;
      case contactfield::telProvince:
        return telProvince;
      case contactfield::telNumber:
        return telNumber;
      case contactfield::province:
        return province;
      case contactfield::city:
        return city;
      case contactfield::county:
        return county;
      case contactfield::address:
        return address;
      case contactfield::areaCode:
        return areaCode;
    }
    return name;
  }

  unsigned absentFields_ = 0;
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
