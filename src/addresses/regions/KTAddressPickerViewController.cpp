#include "addresses/regions/KTAddressPickerViewController.h"

#include <algorithm>
#include <cstdio>

namespace kestrova {

namespace {

// The addressId of the index's row; an index outside the list (negative ones included) moves to
// the last row first, and to -1 with no row at all.
int32_t idInRange(int32_t& index, const std::vector<ProvinceCityItem>& list) {
  if (static_cast<uint32_t>(index) >= list.size()) index = static_cast<int32_t>(list.size()) - 1;
  return index < 0 ? 0 : list[static_cast<size_t>(index)].addressId;
}

const ProvinceCityItem* rowAt(const std::vector<ProvinceCityItem>& list, int32_t index) {
  return index >= 0 && index < static_cast<int32_t>(list.size()) ? &list[static_cast<size_t>(index)] : nullptr;
}

}  // namespace

void KTAddressPickerViewController::viewDidLoad() {
  std::weak_ptr<KTAddressPickerViewController> weak =
      std::static_pointer_cast<KTAddressPickerViewController>(shared_from_this());
  sheet_.build(
      *view(), [weak] { if (auto self = weak.lock()) self->cancelAction(); },
      [weak] { if (auto self = weak.lock()) self->doneAction(); });
  sheet_.pickerView->setDataSource(weak);
  sheet_.pickerView->setDelegate(weak);
  updateDataAtComponent(0);
  sheet_.pickerView->reloadAllComponents();
}

int32_t KTAddressPickerViewController::getFirstAddressId() { return idInRange(firstIndex_, firstArray_); }
int32_t KTAddressPickerViewController::getSecondAddressId() { return idInRange(secondIndex_, secondArray_); }
int32_t KTAddressPickerViewController::getThirdAddressId() { return idInRange(thirdIndex_, thirdArray_); }

void KTAddressPickerViewController::updateDataAtComponent(int component) {
  if (component < 0 || component > 2) return;
  // A list above this column that the store did not give leaves nothing to build on.
  if (unreadFrom_ < component) return;
  // The store did not answer: this list and those below stay empty, and no index is brought into
  // an empty list, so the rows the host set are the ones shown once the store answers.
  auto unread = [this](int from) {
    if (from <= 0) firstArray_.clear();
    if (from <= 1) secondArray_.clear();
    thirdArray_.clear();
    unreadFrom_ = from;
    showReadState();
  };
  const int wasUnreadFrom = unreadFrom_;
  if (component == 0) {
    auto provinces = ProvinceCityCoreDataHelper::readArrayByFatherId(0, 0);
    if (!provinces) return unread(0);
    firstArray_ = std::move(*provinces);
  }
  const int32_t province = getFirstAddressId();
  if (component <= 1) {
    auto cities = ProvinceCityCoreDataHelper::readArrayByFatherId(province, 0);
    if (!cities) return unread(1);
    secondArray_ = std::move(*cities);
  }
  const int32_t city = getSecondAddressId();
  auto districts = ProvinceCityCoreDataHelper::readArrayByFatherId(city, province);
  if (!districts) return unread(2);
  thirdArray_ = std::move(*districts);
  if (component == 2) getThirdAddressId();
  unreadFrom_ = kColumns;
  if (wasUnreadFrom != unreadFrom_) showReadState();
}

void KTAddressPickerViewController::loadRegions() {
  if (!regionsUnreadable()) return;
  updateDataAtComponent(0);
  if (regionsUnreadable()) return;
  sheet_.pickerView->reloadAllComponents();
  // Listed only now, with the sheet already up: the rows the host set, as at the opening.
  if (sheet_.opened()) applyPreselection();
}

void KTAddressPickerViewController::showReadState() {
  std::weak_ptr<KTAddressPickerViewController> weak =
      std::static_pointer_cast<KTAddressPickerViewController>(shared_from_this());
  sheet_.showUnreadable(regionsUnreadable(), [weak] {
    if (auto self = weak.lock(); self && self->view()->superview()) self->loadRegions();
  });
}

int KTAddressPickerViewController::numberOfRows(kit::PickerView&, int component) {
  switch (component) {
    case 0: return static_cast<int>(firstArray_.size());
    case 1: return static_cast<int>(secondArray_.size());
    case 2: return static_cast<int>(thirdArray_.size());
    default: return 0;
  }
}

std::optional<std::string> KTAddressPickerViewController::titleForRow(kit::PickerView&, int row, int component) {
  const std::vector<ProvinceCityItem>* list =
      component == 0 ? &firstArray_ : component == 1 ? &secondArray_ : component == 2 ? &thirdArray_ : nullptr;
  const ProvinceCityItem* item = list ? rowAt(*list, row) : nullptr;
  if (!item) return std::string();
  if (item->address == ProvinceCityCoreDataHelper::kNoName) return std::string(kUnnamedTitle);
  return item->address;
}

void KTAddressPickerViewController::didSelectRow(kit::PickerView& picker, int row, int component) {
  if (component == 2) {
    thirdIndex_ = row;
  } else if (component == 1) {
    secondIndex_ = row;
    updateDataAtComponent(2);
    picker.reloadComponent(2);
  } else if (component == 0) {
    firstIndex_ = row;
    updateDataAtComponent(1);
    picker.reloadComponent(1);
    picker.reloadComponent(2);
  }
}

void KTAddressPickerViewController::displayPicker() {
  std::weak_ptr<KTAddressPickerViewController> weak =
      std::static_pointer_cast<KTAddressPickerViewController>(shared_from_this());
  sheet_.display(*view(), [weak] {
    if (auto self = weak.lock(); self && !self->regionsUnreadable()) self->applyPreselection();
  });
  // A store that did not answer before is asked again at each opening.
  loadRegions();
}

void KTAddressPickerViewController::dismissPicker(std::function<void()> completion) {
  sheet_.dismiss(*view(), std::move(completion));
}

void KTAddressPickerViewController::selectInRange(int32_t row, int component) {
  auto& picker = *sheet_.pickerView;
  picker.reloadComponent(component);
  const int rows = picker.numberOfRows(component);
  if (rows <= 0) return;
  picker.selectRow(std::clamp<int>(row, 0, rows - 1), component, false);
}

void KTAddressPickerViewController::applyPreselection() {
  getFirstAddressId();
  selectInRange(firstIndex_, 0);
  updateDataAtComponent(1);
  selectInRange(secondIndex_, 1);
  updateDataAtComponent(2);
  selectInRange(thirdIndex_, 2);
}

void KTAddressPickerViewController::doneAction() {
  // Nothing listed to choose from: the user is told, and the sheet stays for 取消. (Checked before
  // any index is brought into a list, as an empty one would move it.)
  if (regionsUnreadable() || firstArray_.empty()) {
    sheet_.toastUnreadable(*view());
    return;
  }
  const int32_t province = getFirstAddressId();
  const int32_t city = getSecondAddressId();
  const int32_t district = getThirdAddressId();
  const ProvinceCityItem* first = rowAt(firstArray_, firstIndex_);
  const ProvinceCityItem* second = rowAt(secondArray_, secondIndex_);
  const ProvinceCityItem* third = rowAt(thirdArray_, thirdIndex_);
  if (!first) return;
  char code[16];
  std::snprintf(code, sizeof code, "%d", province * 10000 + city * 100 + district);
  auto delegate = delegate_.lock();
  if (!delegate) return;
  delegate->selectProvinces(first->address, firstIndex_, second ? second->address : std::string(), secondIndex_,
                            third ? third->address : std::string(), thirdIndex_, code);
}

void KTAddressPickerViewController::cancelAction() {
  if (auto delegate = delegate_.lock()) delegate->selectProvinces("", -1, "", -1, "", -1, "");
  firstIndex_ = secondIndex_ = thirdIndex_ = 0;
  updateDataAtComponent(0);
  auto& picker = *sheet_.pickerView;
  picker.reloadAllComponents();
  for (int component = 0; component < 3; ++component) {
    if (picker.numberOfRows(component) > 0) picker.selectRow(0, component, false);
  }
}

}  // namespace kestrova
