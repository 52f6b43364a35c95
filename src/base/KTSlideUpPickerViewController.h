#pragma once
// The base of the slide-up wheel panels that forms lay over themselves: a backdrop that dims as a
// white sheet rises from the bottom edge with "取消" and "完成" over a picker wheel, and slides out
// again on dismissPicker(). A subclass fills the wheel and says what cancel and done report; the
// opener lays the panel's view over its own, calls displayPicker(), and removes the view after
// dismissPicker()'s block has run.

#include <functional>
#include <memory>
#include <string>

#include "kit/ui/Label.h"
#include "kit/ui/PickerView.h"
#include "kit/ui/Toolbar.h"
#include "kit/ui/ViewController.h"

namespace kestrova {

class KTSlideUpPickerViewController : public kit::ViewController,
                                      public kit::PickerViewDataSource,
                                      public kit::PickerViewDelegate {
 public:
  static constexpr double kAnimationDuration = 0.3;
  static constexpr double kDimmedAlpha = 0.2;
  // The bank rows' logo, name and account-tail views.
  static constexpr int kLogoTag = 1;
  static constexpr int kBankNameTag = 2;
  static constexpr int kCardNumberTag = 3;

  void loadView() override;
  void viewDidLoad() override;

  // Reloads the wheel, then slides the sheet up and dims the backdrop.
  void displayPicker();
  // Slides the sheet out and clears the backdrop, then runs `block`.
  void dismissPicker(std::function<void()> block);
  virtual void clickCancel() = 0;
  virtual void clickDone() = 0;

  const std::shared_ptr<kit::View>& backView() const { return backView_; }
  const std::shared_ptr<kit::View>& alertView() const { return alertView_; }
  const std::shared_ptr<kit::PickerView>& pickerView() const { return pickerView_; }
  const std::shared_ptr<kit::Toolbar>& toolbar() const { return toolbar_; }

 protected:
  // After the wheel is reloaded and before the sheet rises.
  virtual void willDisplayPicker() {}
  // Once the sheet is up.
  virtual void didDisplayPicker() {}

  // A wheel row of a bank account: the bank's logo (by its code), its name and the account's tail.
  static std::shared_ptr<kit::View> bankRowView(double width, double height, const std::string& bankCode,
                                                const std::string& bankName, const std::string& account);
  // A clear custom wheel row, to fill.
  static std::shared_ptr<kit::View> blankRowView(double width, double height);
  // A label of a custom wheel row.
  static std::shared_ptr<kit::Label> rowLabel(const kit::Rect& frame);

 private:
  std::shared_ptr<kit::View> backView_;
  std::shared_ptr<kit::View> alertView_;
  std::shared_ptr<kit::Toolbar> toolbar_;
  std::shared_ptr<kit::PickerView> pickerView_;
};

}  // namespace kestrova
