#pragma once
// The multi-line variant of the form input row, for the contact address: a text view with a grey
// placeholder in a row of 60 points.
#include <memory>
#include <string>

#include "kit/ui/TextView.h"
#include "ui/InputTableViewCell.h"

namespace kestrova {

class InputMultiLineCell : public InputTableViewCell {
 public:
  static constexpr const char* kPlaceholder = "请输入联系地址";

  explicit InputMultiLineCell(kit::TableViewCellStyle style = kit::TableViewCellStyle::Default,
                              std::string reuseIdentifier = "InputMultiLineCell");

  void setMode(int mode) override;
  void setTextFieldText(std::string text) override;
  void updateView() override;
  void focusTextField() override;
  void hideKeyBoard() override;
  bool completeInput() const override;
  // The typed text; empty while the placeholder shows.
  std::string resultText() const override;

  bool textViewShouldBeginEditing(kit::TextView& textView);
  bool textViewShouldEndEditing(kit::TextView& textView);

  const std::shared_ptr<kit::TextView>& valueTextView() const { return valueTextView_; }

 private:
  class ViewDelegate;
  std::shared_ptr<kit::TextView> valueTextView_;
  std::shared_ptr<kit::TextViewDelegate> viewDelegate_;
};

}  // namespace kestrova
