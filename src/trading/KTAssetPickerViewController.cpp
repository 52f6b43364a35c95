#include "trading/KTAssetPickerViewController.h"

namespace kestrova {

std::shared_ptr<KTAssetPickerViewController> KTAssetPickerViewController::create() {
  return std::make_shared<KTAssetPickerViewController>();
}

std::shared_ptr<kit::View> KTAssetPickerViewController::viewForRow(kit::PickerView& picker, int row, int) {
  const double width = picker.bounds().size.width;
  if (row < 0 || static_cast<size_t>(row) >= assetArray.size()) return blankRowView(width, kRowHeight);
  const auto& channel = assetArray[static_cast<size_t>(row)];
  return bankRowView(width, kRowHeight, channel->channelID, channel->channelName, channel->displayAccount);
}

// The wheel opens on the first row and then turns to the one "完成" reports, so a wheel left
// elsewhere by "取消" never shows another channel than the one that would be sold from.
void KTAssetPickerViewController::willDisplayPicker() { pickerView()->selectRow(0, 0, false); }

void KTAssetPickerViewController::didDisplayPicker() {
  if (recordIndex > 0) pickerView()->selectRow(recordIndex, 0, true);
}

void KTAssetPickerViewController::clickCancel() {
  if (auto d = delegate.lock()) d->selectIndex(-1);
}

void KTAssetPickerViewController::clickDone() {
  auto d = delegate.lock();
  if (!d) return;
  // Only a row that names a channel is reported.
  if (recordIndex >= 0 && static_cast<size_t>(recordIndex) < assetArray.size()) {
    d->selectIndex(recordIndex);
  } else {
    d->selectIndex(-1);
  }
}

}  // namespace kestrova
