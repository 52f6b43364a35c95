#pragma once
// What the address editor and the address book tell the screen that opened them. Every call comes
// on the main thread after the server accepted the change; the list entries are already changed.

#include <memory>

#include "api/AddressRecords.h"

namespace kestrova {

class EditAddressDelegate {
 public:
  virtual ~EditAddressDelegate() = default;
  virtual void didFinishAddNewAddress(const std::shared_ptr<AddressModel>& /*address*/) {}
  virtual void didFinishEditAddress(const std::shared_ptr<AddressModel>& /*address*/) {}
  virtual void didFinishSetDefaultAddress(const std::shared_ptr<AddressModel>& /*address*/) {}
  virtual void didFinishDeleteAddress(const std::shared_ptr<AddressModel>& /*address*/) {}
};

}  // namespace kestrova
