#pragma once
// The slide-up panel on which the account-opening form builds its security question from two
// wheels: who (the record's first list) and what (its second). It only reports the rows chosen; the
// form applies them, then closes the panel with dismissPicker() and removes its view.
//
// Set-up: make it once and keep it; before each opening set userCompleteInfo and the two recorded
// rows, lay the picker's view over the form's view and call displayPicker().

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "api/AccountRecords.h"
#include "kit/ui/PickerView.h"
#include "kit/ui/Toolbar.h"
#include "kit/ui/ViewController.h"

namespace kestrova {

class KTQuestionPickerDelegate {
 public:
  virtual ~KTQuestionPickerDelegate() = default;
  // The rows of the who and what wheels; -1 and -1 when the user cancelled.
  virtual void selectPickerHeaderIndex(int headerIndex, int footerIndex) = 0;
};

// The texts of one question list of the record; numbers as their text, other entries empty.
std::vector<std::string> questionEntries(const std::optional<kit::Value>& list);

class KTQuestionPickerViewController : public kit::ViewController,
                                       public kit::PickerViewDataSource,
                                       public kit::PickerViewDelegate {
 public:
  static std::shared_ptr<KTQuestionPickerViewController> create();
  std::string className() const override { return "KTQuestionPickerViewController"; }

  static constexpr double kAnimationDuration = 0.3;
  static constexpr double kDimmedAlpha = 0.2;

  std::weak_ptr<KTQuestionPickerDelegate> delegate;
  std::shared_ptr<UserCompleteInfoItem> userCompleteInfo;
  // The rows shown at the opening and restored by cancel.
  int recordHeaderIndex = 0;
  int recordFooterIndex = 0;

  void loadView() override;
  void viewDidLoad() override;

  void displayPicker();
  void dismissPicker(std::function<void()> block);
  void clickCancel();
  void clickDone();

  // --- Wheels.
  int numberOfComponents(kit::PickerView&) override { return 2; }
  int numberOfRows(kit::PickerView& picker, int component) override;
  std::optional<std::string> titleForRow(kit::PickerView& picker, int row, int component) override;

  const std::shared_ptr<kit::View>& backView() const { return backView_; }
  const std::shared_ptr<kit::View>& alertView() const { return alertView_; }
  const std::shared_ptr<kit::PickerView>& pickerView() const { return pickerView_; }
  const std::shared_ptr<kit::Toolbar>& toolbar() const { return toolbar_; }

 private:
  std::vector<std::string> entries(int component) const;
  std::shared_ptr<KTQuestionPickerViewController> self();

  std::shared_ptr<kit::View> backView_;
  std::shared_ptr<kit::View> alertView_;
  std::shared_ptr<kit::Toolbar> toolbar_;
  std::shared_ptr<kit::PickerView> pickerView_;
};

}  // namespace kestrova
