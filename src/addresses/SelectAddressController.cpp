/*
 * Runs the delivery address choice over a shared AddressList: the table lists it, marks the row
 * whose index equals selectedIndex_, and reports a tap to the delegate before going back.
 * selectedIndex_ is derived from selectedAddress_ with isEqual, so the list and the chosen address
 * must be set before the view loads. The pushed address book edits the same list object and calls
 * back through EditAddressDelegate. Each callback recomputes the chosen row, since additions and
 * deletions shift it, and then reloads the table.
 */
#include "addresses/SelectAddressController.h"

#include "addresses/AddressScreenSupport.h"
#include "addresses/MyAddressViewController.h"
#include "kit/ui/NavigationController.h"

namespace kestrova {

namespace {
constexpr const char* kCellIdentifier = "SelectAddressCell";
}

std::shared_ptr<SelectAddressController> SelectAddressController::self() {
  // Needs the controller to be owned by a shared_ptr, since shared_from_this fails otherwise; it
  // is used to hand out weak references.
  return std::static_pointer_cast<SelectAddressController>(shared_from_this());
}

void SelectAddressController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  setTitle("选择收货地址");
  view()->setBackgroundColor(addressui::kBackground);
  // Set once at load; -1 when nothing is chosen or the chosen address is not in the list.
  selectedIndex_ = selectedAddress_ ? rowOfSelected() : -1;

  auto me = self();
  setRightBarButton(XJNavigationBarView::createNavTextButtonWithTarget(
      [weak = std::weak_ptr(me)](kit::Control&) {
        if (auto s = weak.lock()) s->editAddressList();
      },
      "编辑"));
  const kit::Rect bounds = view()->bounds();
  const double top = heightNavBar();
  // The table starts below the navigation bar and loses that height, so its bottom meets the
  // view's.
  addressTable_ = std::make_shared<kit::TableView>(kit::Rect(0, top, bounds.width(), bounds.height() - top));
  addressTable_->setSeparatorStyle(kit::TableViewSeparatorStyle::None);
  addressTable_->setBackgroundColor(kit::Color::clear());
  addressTable_->setTableFooterView(std::make_shared<kit::View>(kit::Rect(0, 0, bounds.width(), 0)));
  addressTable_->setDataSource(std::weak_ptr<kit::TableViewDataSource>(me));
  addressTable_->setDelegate(std::weak_ptr<kit::TableViewDelegate>(me));
  // cellForRow casts the dequeued cell statically, which relies on this factory being the only one
  // registered for kCellIdentifier.
  addressTable_->registerCell(kCellIdentifier, [](const std::string& identifier) {
    auto cell = std::make_shared<SelectAddressCell>(identifier);
    cell->setSelectionStyle(kit::TableViewCellSelectionStyle::Gray);
    return cell;
  });
  view()->addSubview(addressTable_);
  bringNavigationBarToFront();
}

int32_t SelectAddressController::rowOfSelected() const {
  if (!selectedAddress_ || !addressArray_) return -1;
  for (size_t row = 0; row < addressArray_->size(); ++row) {
    const auto& entry = (*addressArray_)[row];
    // Null entries are skipped, and with duplicates the first equal entry wins.
    if (entry && isEqual(*entry, *selectedAddress_)) return static_cast<int32_t>(row);
  }
  return -1;
}

int SelectAddressController::numberOfRows(kit::TableView&, int) { return static_cast<int>(count()); }

std::shared_ptr<kit::TableViewCell> SelectAddressController::cellForRow(kit::TableView& tableView,
                                                                        kit::IndexPath indexPath) {
  auto cell = std::static_pointer_cast<SelectAddressCell>(tableView.dequeueReusableCell(kCellIdentifier));
  cell->updateWithAddress((*addressArray_)[static_cast<size_t>(indexPath.row)]);
  // selectedIndex_ of -1 matches no row, so every row shows the arrow.
  cell->setStatus(indexPath.row == selectedIndex_ ? 0 : 1);
  return cell;
}

std::optional<double> SelectAddressController::heightForRow(kit::TableView&, kit::IndexPath) {
  return SelectAddressCell::cellHeight();
}

void SelectAddressController::didSelectRow(kit::TableView& tableView, kit::IndexPath indexPath) {
  tableView.deselectRow(indexPath, true);
  // Guards the indexing into the list below.
  if (indexPath.row < 0 || static_cast<size_t>(indexPath.row) >= count()) return;
  if (selectedIndex_ >= 0) {
    // A cell that does not come back, or is not a SelectAddressCell, is skipped.
    if (auto old = std::dynamic_pointer_cast<SelectAddressCell>(
            tableView.cellForRow(kit::IndexPath{0, selectedIndex_}))) {
      old->setStatus(1);
    }
  }
  selectedIndex_ = indexPath.row;
  if (auto chosen = std::dynamic_pointer_cast<SelectAddressCell>(tableView.cellForRow(indexPath)))
    chosen->setStatus(0);
  // Holds the controller alive through the delegate call and backAction, either of which may drop
  // its other owners.
  auto keep = self();
  if (auto delegate = delegate_.lock())
    delegate->didFinishSelectAddress((*addressArray_)[static_cast<size_t>(indexPath.row)]);
  backAction();
}

void SelectAddressController::editAddressList() {
  auto book = std::make_shared<MyAddressViewController>();
  if (!addressArray_) addressArray_ = std::make_shared<AddressList>();
  book->setAddressArray(addressArray_);
  book->setEditDelegate(std::weak_ptr<EditAddressDelegate>(self()));
  if (auto* nav = navigationController()) nav->pushViewController(book, true);
}

void SelectAddressController::didFinishEditAddress(const std::shared_ptr<AddressModel>&) {
  // The delegate receives the chosen row's model, not the edited one passed in.
  addressTable_->reloadData();
  if (selectedIndex_ >= 0 && static_cast<size_t>(selectedIndex_) < count()) {
    if (auto delegate = delegate_.lock())
      delegate->didFinishEditAddress((*addressArray_)[static_cast<size_t>(selectedIndex_)]);
  }
}

void SelectAddressController::didFinishAddNewAddress(const std::shared_ptr<AddressModel>&) {
  // The first address added becomes the chosen one at row 0, and the delegate is told. Otherwise
  // an insertion may have moved the chosen address, so its row is found again.
  if (count() == 1) {
    selectedAddress_ = addressArray_->front();
    selectedIndex_ = 0;
    if (auto delegate = delegate_.lock()) delegate->didSelectAddress(selectedAddress_);
  } else if (count() > 0 && selectedAddress_) {
    selectedIndex_ = rowOfSelected();
  }
  addressTable_->reloadData();
}

void SelectAddressController::didFinishSetDefaultAddress(const std::shared_ptr<AddressModel>&) {}

void SelectAddressController::didFinishDeleteAddress(const std::shared_ptr<AddressModel>& address) {
  // Deleting the chosen address notifies the delegate twice: for a list [A, B] with A deleted, it
  // gets null and then B, at row 0.
  if (selectedAddress_ && address && isEqual(*selectedAddress_, *address)) {
    selectedAddress_.reset();
    selectedIndex_ = -1;
    if (auto delegate = delegate_.lock()) delegate->didSelectAddress(nullptr);
    if (count() > 0) {
      selectedAddress_ = addressArray_->front();
      selectedIndex_ = 0;
      if (auto delegate = delegate_.lock()) delegate->didSelectAddress(selectedAddress_);
    }
  }
  // A deletion above the chosen row shifts it: the chosen address at row 2 moves to row 1 when row
  // 0 is deleted.
  if (count() > 0 && selectedAddress_) selectedIndex_ = rowOfSelected();
  addressTable_->reloadData();
}

}  // namespace kestrova
