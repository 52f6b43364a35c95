#include "addresses/regions/KTProvincePickerViewController.h"

#include <algorithm>

namespace kestrova {

void KTProvincePickerViewController::viewDidLoad() {
  std::weak_ptr<KTProvincePickerViewController> weak =
      std::static_pointer_cast<KTProvincePickerViewController>(shared_from_this());
  sheet_.build(
      *view(), [weak] { if (auto self = weak.lock()) self->cancelAction(); },
      [weak] { if (auto self = weak.lock()) self->doneAction(); });
  sheet_.pickerView->setDataSource(weak);
  sheet_.pickerView->setDelegate(weak);
  pickerDataProvinces_ = ProvincesCoreDataHelper::getProvincesFromCoreData();
  sheet_.pickerView->reloadAllComponents();
}

int KTProvincePickerViewController::numberOfRows(kit::PickerView& picker, int component) {
  // The city list follows the province wheel; it is read again at every count.
  const int province = picker.numberOfComponents() > 0 ? picker.selectedRow(0) : 0;
  if (province >= 0 && province < static_cast<int>(pickerDataProvinces_.size())) {
    pickerDataCity_ = ProvincesCoreDataHelper::getCityByProvince(pickerDataProvinces_[static_cast<size_t>(province)].cityID);
  }
  return static_cast<int>(component == 0 ? pickerDataProvinces_.size() : pickerDataCity_.size());
}

std::optional<std::string> KTProvincePickerViewController::titleForRow(kit::PickerView&, int row, int component) {
  const auto& list = component == 0 ? pickerDataProvinces_ : pickerDataCity_;
  if (row < 0 || row >= static_cast<int>(list.size())) return std::string();
  return list[static_cast<size_t>(row)].cityName;
}

void KTProvincePickerViewController::didSelectRow(kit::PickerView& picker, int, int component) {
  if (component == 0) picker.reloadComponent(1);
}

void KTProvincePickerViewController::displayPicker() {
  std::weak_ptr<KTProvincePickerViewController> weak =
      std::static_pointer_cast<KTProvincePickerViewController>(shared_from_this());
  sheet_.display(*view(), [weak] {
    if (auto self = weak.lock()) self->applyPreselection();
  });
}

void KTProvincePickerViewController::dismissPicker(std::function<void()> completion) {
  sheet_.dismiss(*view(), std::move(completion));
}

void KTProvincePickerViewController::selectClamped(int row, int component, bool animated) {
  const int rows = sheet_.pickerView->numberOfRows(component);
  if (rows <= 0) return;
  sheet_.pickerView->selectRow(std::clamp(row, 0, rows - 1), component, animated);
}

void KTProvincePickerViewController::applyPreselection() {
  if (recordProvinceIndex_ < 0 && recordCityIndex_ < 0) return;
  selectClamped(recordProvinceIndex_, 0, true);
  if (!pickerDataCity_.empty() || sheet_.pickerView->numberOfRows(1) > 0) {
    sheet_.pickerView->reloadComponent(1);
    selectClamped(recordCityIndex_, 1, true);
  }
}

void KTProvincePickerViewController::doneAction() {
  auto& picker = *sheet_.pickerView;
  const int provinceRow = picker.selectedRow(0);
  const int cityRow = picker.selectedRow(1);
  auto delegate = delegate_.lock();
  if (!delegate) return;
  // An empty column reports its row as -1 and no name.
  auto nameOf = [](const std::vector<AttributionItem>& list, int row) {
    return row >= 0 && row < static_cast<int>(list.size()) ? list[static_cast<size_t>(row)].cityName : std::string();
  };
  delegate->selectPicker(*this, nameOf(pickerDataProvinces_, provinceRow), provinceRow,
                         nameOf(pickerDataCity_, cityRow), cityRow);
}

void KTProvincePickerViewController::cancelAction() {
  selectClamped(recordProvinceIndex_, 0, false);
  sheet_.pickerView->reloadComponent(1);
  selectClamped(recordCityIndex_, 1, false);
  if (auto delegate = delegate_.lock()) delegate->selectPicker(*this, "", -1, "", -1);
}

}  // namespace kestrova
