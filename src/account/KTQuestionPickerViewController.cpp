/*
 * Fills the question picker's two lists from userCompleteInfo and keeps its chosen rows in step
 * with the rows the form recorded. Both row counts and titles come from entries(), which rebuilds
 * the list on each call. On display, the recorded rows are selected with animation, and the second
 * list is reloaded only after that finishes. Cancel puts the recorded rows back and reports -1,
 * -1, while Done reports the rows currently selected.
 */
#include "account/KTQuestionPickerViewController.h"

namespace kestrova {

// Entries that are neither strings nor numbers become empty strings, so row indices still match
// the source list; a missing or non-array value gives no rows.
std::vector<std::string> questionEntries(const std::optional<kit::Value>& list) {
  std::vector<std::string> out;
  if (!list || !list->is_array()) return out;
  for (const auto& entry : *list) {
    if (entry.is_string()) {
      out.push_back(entry.get<std::string>());
    } else if (entry.is_number()) {
      // A number shows as its dumped text, so 3 becomes "3".
      out.push_back(entry.dump());
    } else {
      out.emplace_back();
    }
  }
  return out;
}

std::shared_ptr<KTQuestionPickerViewController> KTQuestionPickerViewController::create() {
  return std::make_shared<KTQuestionPickerViewController>();
}

std::shared_ptr<KTQuestionPickerViewController> KTQuestionPickerViewController::self() {
  return std::static_pointer_cast<KTQuestionPickerViewController>(shared_from_this());
}

std::vector<std::string> KTQuestionPickerViewController::entries(int component) const {
  if (!userCompleteInfo) return {};
  // Component 0 reads the header array, and every other component reads the footer array.
  return questionEntries(component == 0 ? userCompleteInfo->questionHeaderArray : userCompleteInfo->questionFooterArray);
}

int KTQuestionPickerViewController::numberOfRows(kit::PickerView&, int component) {
  return static_cast<int>(entries(component).size());
}

std::optional<std::string> KTQuestionPickerViewController::titleForRow(kit::PickerView&, int row, int component) {
  const auto list = entries(component);
  if (row < 0 || static_cast<size_t>(row) >= list.size()) return std::nullopt;
  return list[static_cast<size_t>(row)];
}

void KTQuestionPickerViewController::didDisplayPicker() {
  // There is nothing to restore when neither index was recorded, since both are negative.
  if (recordHeaderIndex < 0 && recordFooterIndex < 0) return;
  std::weak_ptr<KTQuestionPickerViewController> weak = self();
  kit::View::animate(
      kAnimationDuration,
      [weak] {
        auto again = weak.lock();
        if (!again) return;
        // Rows outside a list are never recorded by the form; they are left alone.
        if (again->recordHeaderIndex >= 0 && again->recordHeaderIndex < again->pickerView()->numberOfRows(0)) {
          again->pickerView()->selectRow(again->recordHeaderIndex, 0, true);
        }
      },
      [weak](bool) {
        auto again = weak.lock();
        // The second list is filled only once the first has settled, and it is skipped when empty.
        if (!again || again->entries(1).empty()) return;
        again->pickerView()->reloadComponent(1);
        if (again->recordFooterIndex >= 0 && again->recordFooterIndex < again->pickerView()->numberOfRows(1)) {
          again->pickerView()->selectRow(again->recordFooterIndex, 1, true);
        }
      });
}

void KTQuestionPickerViewController::clickCancel() {
  (void)view();
  if (recordHeaderIndex >= 0 && recordHeaderIndex < pickerView()->numberOfRows(0)) {
    pickerView()->selectRow(recordHeaderIndex, 0, false);
  }
  if (recordFooterIndex >= 0 && recordFooterIndex < pickerView()->numberOfRows(1)) {
    pickerView()->selectRow(recordFooterIndex, 1, false);
  }
  // The picker is reset to the recorded rows, so it shows the last confirmed choice next time, and
  // -1, -1 tells the delegate nothing was chosen.
  if (auto d = delegate.lock()) d->selectPickerHeaderIndex(-1, -1);
}

void KTQuestionPickerViewController::clickDone() {
  (void)view();
  if (auto d = delegate.lock()) d->selectPickerHeaderIndex(pickerView()->selectedRow(0), pickerView()->selectedRow(1));
}

}  // namespace kestrova
