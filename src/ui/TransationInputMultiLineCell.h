#pragma once
// The multi-line variant of the form input row (the contact address): a text view with a grey
// placeholder in place of the one-line field, laid out for a row of 60 points.
#include <memory>
#include <string>

#include "kit/ui/TextView.h"
#include "ui/TransationInputCell.h"

namespace kestrova {

class TransationInputMultiLineCell : public TransationInputCell, public kit::TextViewDelegate {
 public:
  static constexpr const char* kPlaceholder = "请输入联系地址";

  explicit TransationInputMultiLineCell(kit::TableViewCellStyle style = kit::TableViewCellStyle::Default,
                                        std::string reuseIdentifier = "");

  void initContentView() override;
  void updateView() override;
  void resignInput() override;
  void focusInput() override;
  // The typed text; empty while the placeholder shows.
  std::string valueText() const override;

  bool textViewShouldBeginEditing(kit::TextView& textView) override;
  bool textViewShouldEndEditing(kit::TextView& textView) override;

  const std::string& multiLineText() const { return multiLineText_; }
  void setMultiLineText(std::string text) { multiLineText_ = std::move(text); }
  const std::shared_ptr<kit::TextView>& textView() const { return textView_; }

 private:
  std::string multiLineText_;
  std::shared_ptr<kit::TextView> textView_;
  std::shared_ptr<kit::TextViewDelegate> viewDelegate_;
};

}  // namespace kestrova
