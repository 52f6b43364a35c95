/*
 * Fills the slide-up card wheel from bankArray and turns the chosen row into a delegate call.
 * didSelectRow only stores the row in recordIndex, and clickDone later resolves it through
 * cardAtIndex.
 */
#include "cards/KTCardPickerViewController.h"

#include "cards/CardProductLookup.h"

namespace kestrova {

std::shared_ptr<KTCardPickerViewController> KTCardPickerViewController::create() {
  return std::make_shared<KTCardPickerViewController>();
}

// The add-card row needs a non-empty itemId for which cardProductFor finds a bank or insurance
// product; an unknown id gives no row.
bool KTCardPickerViewController::hasAddCardRow() const {
  if (itemId.empty()) return false;
  auto product = cardProductFor(itemId);
  return product && product->isBankOrInsurance();
}

// Every index outside bankArray, including -1 and the add-card row at bankArray.size(), yields
// null instead of reading past the vector.
std::shared_ptr<BankInfoItem> KTCardPickerViewController::cardAtIndex(int index) const {
  if (index < 0 || static_cast<size_t>(index) >= bankArray.size()) return nullptr;
  return bankArray[static_cast<size_t>(index)];
}

// Three cards for a bank product give four rows, the last at index 3.
int KTCardPickerViewController::numberOfRows(kit::PickerView&, int) {
  return static_cast<int>(bankArray.size()) + (hasAddCardRow() ? 1 : 0);
}

std::shared_ptr<kit::View> KTCardPickerViewController::viewForRow(kit::PickerView& picker, int row, int) {
  const double width = picker.bounds().size.width;
  auto card = cardAtIndex(row);
  if (card) return bankRowView(width, kRowHeight, card->bankCode, card->bankName, card->accountNumberDisplay);
  auto rowView = blankRowView(width, kRowHeight);
  auto label = rowLabel(kit::Rect(0, 0, width, kRowHeight));
  label->setTextAlignment(kit::TextAlignment::Center);
  label->setText("+添加银行卡");
  rowView->addSubview(label);
  return rowView;
}

void KTCardPickerViewController::didSelectRow(kit::PickerView&, int row, int) { recordIndex = row; }

void KTCardPickerViewController::willDisplayPicker() { pickerView()->selectRow(0, 0, false); }

// willDisplayPicker already shows row 0, so only a later row needs the animated move.
void KTCardPickerViewController::didDisplayPicker() {
  if (recordIndex > 0) pickerView()->selectRow(recordIndex, 0, true);
}

void KTCardPickerViewController::clickCancel() {
  if (auto d = delegate.lock()) d->selectIndex(-1);
}

void KTCardPickerViewController::clickDone() {
  auto d = delegate.lock();
  if (!d) return;
  // The add-card row (the index equal to the card count) names no card: it is never reported as
  // an index into the delegate's list.
  if (cardAtIndex(recordIndex)) {
    d->selectIndex(recordIndex);
  } else {
    d->selectAddCard();
  }
}

}  // namespace kestrova
