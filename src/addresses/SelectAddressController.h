#pragma once
// "选择收货地址": picks the delivery address of an order from the caller's list. A tap chooses a
// row and closes the screen; "编辑" opens the address book on the very same list, whose changes
// come back here to keep the mark and the caller in step. It sends nothing to the server.

#include <cstdint>
#include <memory>

#include "addresses/EditAddressDelegate.h"
#include "addresses/SelectAddressCell.h"
#include "api/AddressRequests.h"
#include "base/BaseViewController.h"
#include "kit/ui/TableView.h"

namespace kestrova {

class SelectAddressDelegate {
 public:
  virtual ~SelectAddressDelegate() = default;
  // The chosen address changed without a tap (null when none is chosen any more).
  virtual void didSelectAddress(const std::shared_ptr<AddressModel>& /*address*/) {}
  // The user tapped this address; the screen closes right after.
  virtual void didFinishSelectAddress(const std::shared_ptr<AddressModel>& /*address*/) {}
  // An address was edited in the address book; the argument is the chosen one.
  virtual void didFinishEditAddress(const std::shared_ptr<AddressModel>& /*address*/) {}
};

class SelectAddressController : public BaseViewController,
                                public kit::TableViewDataSource,
                                public kit::TableViewDelegate,
                                public EditAddressDelegate {
 public:
  std::string className() const override { return "SelectAddressController"; }
  void viewDidLoad() override;

  void setDelegate(std::weak_ptr<SelectAddressDelegate> delegate) { delegate_ = std::move(delegate); }
  const std::shared_ptr<AddressList>& addressArray() const { return addressArray_; }
  void setAddressArray(std::shared_ptr<AddressList> list) { addressArray_ = std::move(list); }
  const std::shared_ptr<AddressModel>& selectedAddress() const { return selectedAddress_; }
  void setSelectedAddress(std::shared_ptr<AddressModel> address) { selectedAddress_ = std::move(address); }
  int32_t selectedIndex() const { return selectedIndex_; }
  const std::shared_ptr<kit::TableView>& addressTable() const { return addressTable_; }

  void editAddressList();

  int numberOfRows(kit::TableView& tableView, int section) override;
  std::shared_ptr<kit::TableViewCell> cellForRow(kit::TableView& tableView,
                                                 kit::IndexPath indexPath) override;
  std::optional<double> heightForRow(kit::TableView& tableView, kit::IndexPath indexPath) override;
  void didSelectRow(kit::TableView& tableView, kit::IndexPath indexPath) override;

  void didFinishAddNewAddress(const std::shared_ptr<AddressModel>& address) override;
  void didFinishEditAddress(const std::shared_ptr<AddressModel>& address) override;
  void didFinishSetDefaultAddress(const std::shared_ptr<AddressModel>& address) override;
  void didFinishDeleteAddress(const std::shared_ptr<AddressModel>& address) override;

 private:
  std::shared_ptr<SelectAddressController> self();
  size_t count() const { return addressArray_ ? addressArray_->size() : 0; }
  // The row of the first entry equal to the chosen address, -1 when none is.
  int32_t rowOfSelected() const;

  std::shared_ptr<AddressList> addressArray_;
  std::shared_ptr<AddressModel> selectedAddress_;
  int32_t selectedIndex_ = -1;
  std::weak_ptr<SelectAddressDelegate> delegate_;
  std::shared_ptr<kit::TableView> addressTable_;
};

}  // namespace kestrova
