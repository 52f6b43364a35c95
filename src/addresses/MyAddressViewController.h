#pragma once
// "我的收货地址": the user's delivery addresses, one row each. A tap edits an address, the button
// under the list adds one (up to the server's limit), and a left swipe on a row offers "设为默认"
// and "删除". Opened from the address choice screen it works on that screen's own list object,
// changing it in place before it tells its edit delegate.

#include <cstdint>
#include <memory>

#include "addresses/EditAddressDelegate.h"
#include "addresses/MyAddressCell.h"
#include "api/AddressRequests.h"
#include "base/BaseViewController.h"
#include "kit/ui/AlertView.h"
#include "kit/ui/TableView.h"
#include "kit/ui/TapGuard.h"
#include "ui/RetryView.h"

namespace kestrova {

class MyAddressViewController : public BaseViewController,
                                public kit::TableViewDataSource,
                                public kit::TableViewDelegate,
                                public MyAddressCellDelegate,
                                public EditAddressDelegate,
                                public RetryViewDelegate,
                                public MyAddressOverlayViewDelegate,
                                public kit::AlertViewDelegate {
 public:
  static constexpr int32_t kUnlimited = 2147483647;

  std::string className() const override { return "MyAddressViewController"; }
  void viewDidLoad() override;

  // The list to show and change in place (the caller's own object); unset, the screen loads one.
  const std::shared_ptr<AddressList>& addressArray() const { return addressArray_; }
  void setAddressArray(std::shared_ptr<AddressList> list) { addressArray_ = std::move(list); }
  void setEditDelegate(std::weak_ptr<EditAddressDelegate> delegate) { editDelegate_ = std::move(delegate); }
  int32_t addressLimitCount() const { return addressLimitCount_; }
  bool customEditing() const { return customEditing_; }
  const std::shared_ptr<MyAddressCell>& editingCell() const { return editingCell_; }
  const std::shared_ptr<kit::TableView>& addressTable() const { return addressTable_; }
  const std::shared_ptr<kit::View>& coverView() const { return coverView_; }

  void updateData();
  void addAddress();
  void editAddress(const std::shared_ptr<AddressModel>& address);
  void deleteAddress();
  void setDefaultAddress();
  void closeCurrentEditCell();
  void setCustomEditing(bool editing);
  void endEdit();

  // --- Table.
  int numberOfRows(kit::TableView& tableView, int section) override;
  std::shared_ptr<kit::TableViewCell> cellForRow(kit::TableView& tableView,
                                                 kit::IndexPath indexPath) override;
  std::optional<double> heightForRow(kit::TableView& tableView, kit::IndexPath indexPath) override;
  bool shouldHighlightRow(kit::TableView& tableView, kit::IndexPath indexPath) override;
  void didSelectRow(kit::TableView& tableView, kit::IndexPath indexPath) override;
  void scrollViewDidScroll(kit::ScrollView& scrollView) override;

  // --- Rows.
  void addressCellBeginEditing(MyAddressCell& cell) override;
  void addressCellEndEditing(MyAddressCell& cell) override;
  void addressCellClickToDelete(MyAddressCell& cell) override;
  void addressCellClickToSetDefaultAdress(MyAddressCell& cell) override;
  kit::View* overlayViewDidHitTest(MyAddressOverlayView& overlay, kit::Point point) override;
  void alertViewClickedButton(kit::AlertView& alert, int buttonIndex) override;
  void didClickToResty(RetryView& retryView) override;

  // --- The editor's reports, passed on to the edit delegate.
  void didFinishAddNewAddress(const std::shared_ptr<AddressModel>& address) override;
  void didFinishEditAddress(const std::shared_ptr<AddressModel>& address) override;
  void didFinishSetDefaultAddress(const std::shared_ptr<AddressModel>& address) override;
  void didFinishDeleteAddress(const std::shared_ptr<AddressModel>& address) override;

  // Its saves and deletes go out once until their answer.
  kit::TapGuard& requestGuard() { return requestGuard_; }

 private:
  std::shared_ptr<MyAddressViewController> self();
  void setFooter();
  // After a row's delete or set-default went through: the open row closes, the table takes taps.
  void closeEditingRowAfterAction();
  // Takes the entry with this id out of the list (the server's identity, never a look-alike).
  void removeAddressWithId(const std::string& addressId);
  void hideMenuOptionsAnimated();

  std::shared_ptr<AddressList> addressArray_;
  int32_t addressLimitCount_ = kUnlimited;
  std::weak_ptr<EditAddressDelegate> editDelegate_;
  std::shared_ptr<MyAddressCell> editingCell_;
  bool customEditing_ = false;
  std::shared_ptr<kit::TableView> addressTable_;
  std::shared_ptr<kit::View> coverView_;
  std::shared_ptr<RetryView> retryView_;
  std::shared_ptr<MyAddressOverlayView> overlayView_;
  std::shared_ptr<kit::AlertView> deleteAlert_;
  kit::TapGuard requestGuard_;
};

}  // namespace kestrova
