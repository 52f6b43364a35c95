#pragma once
// The slide-up panel on which the account-opening form builds its security question from two
// wheels: who (the record's first list) and what (its second). It only reports the rows chosen; the
// form applies them, then closes the panel with dismissPicker() and removes its view.
//
// Set-up: make it once and keep it; before each opening set userCompleteInfo and the two recorded
// rows, lay the picker's view over the form's view and call displayPicker().

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "api/AccountRecords.h"
#include "base/KTSlideUpPickerViewController.h"

namespace kestrova {

class KTQuestionPickerDelegate {
 public:
  virtual ~KTQuestionPickerDelegate() = default;
  // The rows of the who and what wheels; -1 and -1 when the user cancelled.
  virtual void selectPickerHeaderIndex(int headerIndex, int footerIndex) = 0;
};

// The texts of one question list of the record; numbers as their text, other entries empty.
std::vector<std::string> questionEntries(const std::optional<kit::Value>& list);

class KTQuestionPickerViewController : public KTSlideUpPickerViewController {
 public:
  static std::shared_ptr<KTQuestionPickerViewController> create();
  std::string className() const override { return "KTQuestionPickerViewController"; }

  std::weak_ptr<KTQuestionPickerDelegate> delegate;
  std::shared_ptr<UserCompleteInfoItem> userCompleteInfo;
  // The rows shown at the opening and restored by cancel.
  int recordHeaderIndex = 0;
  int recordFooterIndex = 0;

  void clickCancel() override;
  void clickDone() override;

  // --- Wheels.
  int numberOfComponents(kit::PickerView&) override { return 2; }
  int numberOfRows(kit::PickerView& picker, int component) override;
  std::optional<std::string> titleForRow(kit::PickerView& picker, int row, int component) override;

 protected:
  // Turns the wheels to the recorded rows once the panel is up.
  void didDisplayPicker() override;

 private:
  std::vector<std::string> entries(int component) const;
  std::shared_ptr<KTQuestionPickerViewController> self();
};

}  // namespace kestrova
