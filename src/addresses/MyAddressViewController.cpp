/*
 * Drives the address list screen: viewDidLoad builds the table, a hidden cover holding a retry
 * view, and then either shows a handed-in list with its footer or loads one through updateData.
 * Swiped rows report through the cell delegate methods, and the screen keeps at most one open row
 * in editingCell_. While a row is open, setCustomEditing lays an overlay over the screen whose hit
 * test sends touches inside that row to the row and closes it for any other touch. Delete and
 * set-default act on the open row through AddressManager, and additions, edits, deletes and
 * default changes are passed on to editDelegate_ after the table updates.
 */
#include "addresses/MyAddressViewController.h"

#include <algorithm>

#include "addresses/AddressManager.h"
#include "addresses/AddressScreenSupport.h"
#include "addresses/EditAddressController.h"
#include "api/CheckNetwork.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/ProgressOverlay.h"

namespace kestrova {

namespace {
constexpr const char* kCellIdentifier = "MyAddressCell";
}

std::shared_ptr<MyAddressViewController> MyAddressViewController::self() {
  // The cast relies on this object being a MyAddressViewController; every weak pointer the screen
  // hands out is made from this.
  return std::static_pointer_cast<MyAddressViewController>(shared_from_this());
}

void MyAddressViewController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  setTitle("我的收货地址");
  view()->setBackgroundColor(addressui::kBackground);
  const kit::Rect bounds = view()->bounds();
  const double top = heightNavBar();
  // The table fills the view below the navigation bar; for example, a 667-high view under a
  // 64-high bar gives a table 603 high starting at y 64.
  const kit::Rect below(0, top, bounds.width(), bounds.height() - top);

  addressTable_ = addressui::plainTable(below, std::weak_ptr<kit::TableViewDataSource>(self()),
                                       std::weak_ptr<kit::TableViewDelegate>(self()));
  addressTable_->setTableHeaderView(std::make_shared<kit::View>(kit::Rect(0, 0, bounds.width(), 0)));
  // The cell factory is kept by the table, so it captures the screen weakly; if the screen is
  // gone, new cells get no delegate.
  std::weak_ptr<MyAddressViewController> weak = self();
  addressTable_->registerCell(kCellIdentifier, [weak](const std::string& identifier) {
    auto cell = std::make_shared<MyAddressCell>(identifier);
    cell->setSelectionStyle(kit::TableViewCellSelectionStyle::Gray);
    if (auto screen = weak.lock()) cell->setDelegate(std::weak_ptr<MyAddressCellDelegate>(screen));
    return cell;
  });
  view()->addSubview(addressTable_);

  // The cover spans the same area as the table, in the screen's background colour, and stays
  // hidden until a first load fails.
  coverView_ = std::make_shared<kit::View>(below);
  coverView_->setBackgroundColor(view()->backgroundColor());
  coverView_->setHidden(true);
  retryView_ = std::make_shared<RetryView>(kit::Rect(0, 110, bounds.width(), 200));
  retryView_->setDelegate(std::weak_ptr<RetryViewDelegate>(self()));
  coverView_->addSubview(retryView_);
  view()->addSubview(coverView_);
  // The table and cover were added after the navigation bar, so the bar is raised again to stay on
  // top.
  bringNavigationBarToFront();

  // A non-empty list handed in by the caller is shown as it is; an unset or empty list triggers a
  // load.
  if (addressArray_ && !addressArray_->empty()) {
    setFooter();
  } else {
    updateData();
  }
}

void MyAddressViewController::setFooter() {
  const double width = view()->bounds().width();
  // Each call builds a new footer that replaces the old one: 85 high, with a 45-high button inset
  // 10 on each side, wired to addAddress.
  auto footer = std::make_shared<kit::View>(kit::Rect(0, 0, width, 85));
  auto button =
      addressui::plainButton(kit::Rect(10, 20, width - 20, 45), "+ 添加收货地址", addressui::grey(102));
  button->addTarget(self(), &MyAddressViewController::addAddress, kit::ControlEvent::TouchUpInside);
  footer->addSubview(button);
  addressTable_->setTableFooterView(footer);
}

// --- Loading -------------------------------------------------------------------------------------

void MyAddressViewController::updateData() {
  // The progress overlay shows only when no list exists yet; a handed-in list stays visible during
  // the refresh.
  if (!addressArray_) kit::ProgressOverlay::showOn(*view(), true);
  std::weak_ptr<MyAddressViewController> weak = self();
  AddressManager::sharedManager().getUserContactsWithBlock(
      [weak](const std::optional<kit::Error>& error, std::shared_ptr<ContactsModel>,
             std::shared_ptr<AddressList> addresses, int32_t maxAddressCount) {
        auto screen = weak.lock();
        if (!screen) return;
        kit::ProgressOverlay::hideAllOn(*screen->view(), true);
        // On failure, a screen that already has a list keeps showing it; only a screen without one
        // shows the cover with its retry view, plus a toast if the network check fails.
        if (error) {
          if (!screen->addressArray_) {
            screen->coverView_->setHidden(false);
            if (!CheckNetwork::checkNetWorkIsOk()) addressui::noNetworkToast();
          }
          return;
        }
        // A null list from the server is treated as empty, so the table still reloads with zero
        // rows.
        AddressList loaded = addresses ? *addresses : AddressList();
        if (screen->addressArray_) {
          // A list handed over by the choice screen is filled in place, so what is added here
          // reaches that screen too.
          *screen->addressArray_ = std::move(loaded);
        } else {
          screen->addressArray_ = std::make_shared<AddressList>(std::move(loaded));
        }
        // The server's maximum replaces kUnlimited, which stays in force until the first
        // successful load.
        screen->addressLimitCount_ = maxAddressCount;
        screen->setFooter();
        screen->addressTable_->reloadData();
      });
}

void MyAddressViewController::didClickToResty(RetryView&) {
  // Retry hides the cover and loads again; the list is still unset, so the progress overlay shows
  // again.
  coverView_->setHidden(true);
  updateData();
}

// --- Add and edit --------------------------------------------------------------------------------

void MyAddressViewController::addAddress() {
  endEdit();
  // The count is widened to int64_t before comparing with the 32-bit limit; for example, 10
  // addresses against a limit of 10 gives the toast and no editor.
  const size_t count = addressArray_ ? addressArray_->size() : 0;
  if (static_cast<int64_t>(count) >= addressLimitCount_) {
    addressui::toast("地址数已达最大上限");
    return;
  }
  auto editor = std::make_shared<EditAddressController>();
  // Type 0 is set with no address; editAddress passes the address with type 1.
  editor->setEditType(0);
  editor->setDelegate(std::weak_ptr<EditAddressDelegate>(self()));
  // Without a navigation controller the editor is built but never shown.
  if (auto* nav = navigationController()) nav->pushViewController(editor, true);
}

void MyAddressViewController::editAddress(const std::shared_ptr<AddressModel>& address) {
  auto editor = std::make_shared<EditAddressController>();
  editor->setAddress(address);
  editor->setEditType(1);
  editor->setDelegate(std::weak_ptr<EditAddressDelegate>(self()));
  if (auto* nav = navigationController()) nav->pushViewController(editor, true);
}

void MyAddressViewController::endEdit() { view()->endEditing(true); }

// --- Table ---------------------------------------------------------------------------------------

int MyAddressViewController::numberOfRows(kit::TableView&, int) {
  // No rows until a list exists; this also keeps cellForRow from dereferencing an unset list.
  return addressArray_ ? static_cast<int>(addressArray_->size()) : 0;
}

std::shared_ptr<kit::TableViewCell> MyAddressViewController::cellForRow(kit::TableView& tableView,
                                                                        kit::IndexPath indexPath) {
  // The cast assumes the registered factory made the cell, and the row index is assumed valid
  // because numberOfRows reports the list size.
  auto cell = std::static_pointer_cast<MyAddressCell>(tableView.dequeueReusableCell(kCellIdentifier));
  const auto& address = (*addressArray_)[static_cast<size_t>(indexPath.row)];
  cell->updateWithAddress(address);
  // setStatus takes 0 for the default address and 1 for any other.
  cell->setStatus(address->isDefault ? 0 : 1);
  return cell;
}

std::optional<double> MyAddressViewController::heightForRow(kit::TableView&, kit::IndexPath) {
  return MyAddressCell::cellHeight();
}

// Returning false also stops the selection, so a tap made to close a row never opens the editor.
bool MyAddressViewController::shouldHighlightRow(kit::TableView&, kit::IndexPath) {
  // While a row is open no row takes a tap: the tap closes the open row.
  if (customEditing_) {
    if (editingCell_) closeCurrentEditCell();
    return false;
  }
  return true;
}

void MyAddressViewController::didSelectRow(kit::TableView& tableView, kit::IndexPath indexPath) {
  tableView.deselectRow(indexPath, true);
  // An unset list or an out-of-range row is ignored rather than indexed.
  if (!addressArray_ || indexPath.row < 0 || static_cast<size_t>(indexPath.row) >= addressArray_->size())
    return;
  editAddress((*addressArray_)[static_cast<size_t>(indexPath.row)]);
}

// Any scroll closes the keyboard; while a row is open, scrolling is turned off in
// setCustomEditing.
void MyAddressViewController::scrollViewDidScroll(kit::ScrollView&) { endEdit(); }

// --- Row actions ---------------------------------------------------------------------------------

void MyAddressViewController::addressCellBeginEditing(MyAddressCell& cell) {
  // The delegate call passes a reference, so shared ownership is recovered from the cell itself;
  // the cell must already be held by a shared_ptr.
  auto opened = std::static_pointer_cast<MyAddressCell>(cell.shared_from_this());
  // Keeps the one-open-row rule: a different open row slides back and is marked not editing before
  // the new one opens.
  if (editingCell_ && editingCell_ != opened) {
    editingCell_->endEditAnimation();
    editingCell_->setCellEditing(false);
  }
  // editingCell_ must be set before setCustomEditing(true), which skips this cell when it disables
  // the table's other subviews.
  editingCell_ = opened;
  opened->beginEditAnimation();
  opened->setCellEditing(true);
  setCustomEditing(true);
}

// Clears the editing state at once without animating; setCustomEditing removes the overlay and
// re-enables the rows.
void MyAddressViewController::addressCellEndEditing(MyAddressCell&) {
  setCustomEditing(false);
  editingCell_.reset();
}

void MyAddressViewController::closeCurrentEditCell() {
  // The cell is copied before editingCell_ is reset, so the completion and the isSlidOpen check
  // below still reach it.
  auto cell = editingCell_;
  if (!cell) return;
  std::weak_ptr<MyAddressViewController> weak = self();
  // The overlay is dropped only when the slide-back finishes; the weak capture keeps a closed
  // screen from being held by the animation.
  cell->endEditAnimationWithBlock([weak] {
    if (auto screen = weak.lock()) screen->hideMenuOptionsAnimated();
  });
  cell->setCellEditing(false);
  editingCell_.reset();
  // A row that was never slid open has nothing to wait for.
  if (!cell->isSlidOpen()) hideMenuOptionsAnimated();
}

void MyAddressViewController::hideMenuOptionsAnimated() { setCustomEditing(false); }

void MyAddressViewController::setCustomEditing(bool editing) {
  // Repeated calls with the same value do nothing, so the completion and the direct call in
  // closeCurrentEditCell can both run safely.
  if (customEditing_ == editing) return;
  customEditing_ = editing;
  if (editing) {
    addressTable_->setScrollEnabled(false);
    if (!overlayView_) {
      // The overlay is created once, sized to the whole view and resized with it, then re-added on
      // top each time editing starts.
      overlayView_ = std::make_shared<MyAddressOverlayView>(view()->bounds());
      overlayView_->setAutoresizingMask(kit::autoresizing::FlexibleSize);
      overlayView_->setDelegate(std::weak_ptr<MyAddressOverlayViewDelegate>(self()));
    }
    view()->addSubview(overlayView_);
    for (const auto& subview : addressTable_->subviews()) {
      // Only the open cell and subviews that carry gesture recognizers keep taking touches; the
      // others are disabled until editing ends.
      if (subview == editingCell_ || !subview->gestureRecognizers().empty()) continue;
      subview->setUserInteractionEnabled(false);
    }
  } else {
    if (overlayView_) overlayView_->removeFromSuperview();
    addressTable_->setScrollEnabled(true);
    // Ending turns interaction back on for every table subview, whatever its state was before
    // editing began.
    for (const auto& subview : addressTable_->subviews()) subview->setUserInteractionEnabled(true);
  }
}

kit::View* MyAddressViewController::overlayViewDidHitTest(MyAddressOverlayView& overlay, kit::Point point) {
  // The overlay point is converted to table coordinates so the row under the touch can be found.
  const kit::Point inTable = overlay.convertPointTo(point, addressTable_.get());
  if (editingCell_) {
    auto row = addressTable_->indexPathForRow(inTable);
    auto open = addressTable_->indexPathForCell(*editingCell_);
    // A touch inside the open row is hit-tested in the cell's own coordinates, so its two buttons
    // and its swipe still work.
    if (row && open && *row == *open) {
      return editingCell_->hitTest(addressTable_->convertPointTo(inTable, editingCell_.get()));
    }
  }
  // Any other touch, including one outside every row, closes the open row and lands on the
  // overlay, so it reaches nothing underneath.
  closeCurrentEditCell();
  return &overlay;
}

// --- Delete --------------------------------------------------------------------------------------

void MyAddressViewController::addressCellClickToDelete(MyAddressCell& cell) {
  // Only the open row's button acts, and only while the network is available; the alert is kept in
  // deleteAlert_.
  if (!addressui::networkAvailable() || editingCell_.get() != &cell) return;
  deleteAlert_ = addressui::showConfirmAlert(*this, "确认删除收货地址？", "确定",
                                             std::weak_ptr<kit::AlertViewDelegate>(self()));
}

void MyAddressViewController::alertViewClickedButton(kit::AlertView& alert, int buttonIndex) {
  // Any button other than cancel confirms the delete.
  if (buttonIndex != alert.cancelButtonIndex()) deleteAddress();
}

void MyAddressViewController::deleteAddress() {
  endEdit();
  // The delete works on editingCell_ as it stands after the alert, so the row must still be open
  // when the user confirms.
  if (!addressui::networkAvailable() || !editingCell_ || !addressArray_) return;
  auto index = addressTable_->indexPathForCell(*editingCell_);
  auto address = editingCell_->addressView()->address();
  if (!index || !address) return;
  // beginRequest returning false stops a second request while one is pending.
  if (!addressui::beginRequest(*this)) return;
  // The row index is taken before the request so the delete animation can use it once the reply
  // arrives.
  const kit::IndexPath row = *index;
  AddressManager::sharedManager().deleteAddressWithId(
      address->addressId,
      addressui::afterRequest(std::weak_ptr(self()), [address, row](MyAddressViewController& screen) {
        addressui::toast("删除成功");
        // The open row closes and the overlay goes away before the row is removed from the table.
        screen.closeEditingRowAfterAction();
        const size_t before = screen.addressArray_->size();
        screen.removeAddressWithId(address->addressId);
        // The row is animated out only if an entry was actually removed; otherwise the table is
        // reloaded to match the list.
        if (screen.addressArray_->size() < before) {
          screen.addressTable_->deleteRows({row}, kit::TableViewRowAnimation::Fade);
        } else {
          screen.addressTable_->reloadData();
        }
        if (auto delegate = screen.editDelegate_.lock()) delegate->didFinishDeleteAddress(address);
      }));
}

void MyAddressViewController::removeAddressWithId(const std::string& addressId) {
  if (!addressArray_) return;
  auto& list = *addressArray_;
  // Only the first entry with this id is removed; null entries are skipped, and an unknown id
  // leaves the list unchanged.
  auto found = std::find_if(list.begin(), list.end(),
                            [&](const auto& entry) { return entry && entry->addressId == addressId; });
  if (found != list.end()) list.erase(found);
}

// --- Set default ---------------------------------------------------------------------------------

void MyAddressViewController::addressCellClickToSetDefaultAdress(MyAddressCell& cell) {
  // Uses the same gate as delete, but without a confirmation alert.
  if (addressui::networkAvailable() && editingCell_.get() == &cell) setDefaultAddress();
}

void MyAddressViewController::setDefaultAddress() {
  endEdit();
  if (!addressui::networkAvailable() || !editingCell_) return;
  auto address = editingCell_->addressView()->address();
  if (!address) return;
  // An address that is already default, or one without a phone number, is refused with a toast
  // before any request is sent.
  if (address->isDefault) {
    addressui::toast("已经是默认地址");
    return;
  }
  if (!address->contact || address->contact->phone.empty()) {
    addressui::toast("请先填写收货地址中的手机号");
    return;
  }
  if (!addressui::beginRequest(*this)) return;
  AddressManager::sharedManager().setDefaultAddressWithId(
      address->addressId, addressui::afterRequest(std::weak_ptr(self()), [address](MyAddressViewController& screen) {
        addressui::toast("设置成功");
        screen.closeEditingRowAfterAction();
        // The chosen address is marked default here; didFinishSetDefaultAddress then clears the
        // mark on the others by id.
        address->isDefault = true;
        screen.didFinishSetDefaultAddress(address);
      }));
}

void MyAddressViewController::closeEditingRowAfterAction() {
  // The slide-back starts, but the overlay is removed at once rather than after the animation as
  // in closeCurrentEditCell.
  if (auto cell = editingCell_) {
    cell->endEditAnimation();
    cell->setCellEditing(false);
  }
  editingCell_.reset();
  setCustomEditing(false);
}

// --- The editor's reports ------------------------------------------------------------------------

void MyAddressViewController::didFinishEditAddress(const std::shared_ptr<AddressModel>& address) {
  addressTable_->reloadData();
  if (auto delegate = editDelegate_.lock()) delegate->didFinishEditAddress(address);
}

void MyAddressViewController::didFinishAddNewAddress(const std::shared_ptr<AddressModel>& address) {
  // A new address goes first in the list, which is created if needed; the address limit is not
  // checked again here.
  if (!addressArray_) addressArray_ = std::make_shared<AddressList>();
  addressArray_->insert(addressArray_->begin(), address);
  addressTable_->reloadData();
  if (auto delegate = editDelegate_.lock()) delegate->didFinishAddNewAddress(address);
}

void MyAddressViewController::didFinishSetDefaultAddress(const std::shared_ptr<AddressModel>& address) {
  if (addressArray_) {
    // Every other entry loses its default mark; the passed address itself is left as it is, so
    // callers must set its flag.
    for (const auto& entry : *addressArray_) {
      if (entry && entry->addressId != address->addressId) entry->isDefault = false;
    }
  }
  addressTable_->reloadData();
  if (auto delegate = editDelegate_.lock()) delegate->didFinishSetDefaultAddress(address);
}

void MyAddressViewController::didFinishDeleteAddress(const std::shared_ptr<AddressModel>& address) {
  // An editor-side delete removes the entry by id and reloads without animation; an id already
  // gone changes nothing.
  removeAddressWithId(address->addressId);
  addressTable_->reloadData();
  if (auto delegate = editDelegate_.lock()) delegate->didFinishDeleteAddress(address);
}

}  // namespace kestrova
