/*
 * Turns the one-line input row into a 60-point row whose value is edited in a multi-line text
 * view. The text is kept in the base class's textFieldText_ and copied into the text view by
 * setTextFieldText and updateView. resultText and completeInput read the text view itself. A small
 * delegate object passes the text view's begin and end editing to the cell, which tells the cell's
 * delegate.
 */
#include "ui/InputMultiLineCell.h"

#include "kit/foundation/Text.h"
#include "ui/FormCellSupport.h"

namespace kestrova {

// Holds a reference to its cell, so it must not outlive it; the cell owns it through
// viewDelegate_.
class InputMultiLineCell::ViewDelegate : public kit::TextViewDelegate {
 public:
  explicit ViewDelegate(InputMultiLineCell& cell) : cell_(cell) {}
  bool textViewShouldBeginEditing(kit::TextView& view) override {
    return cell_.textViewShouldBeginEditing(view);
  }
  bool textViewShouldEndEditing(kit::TextView& view) override { return cell_.textViewShouldEndEditing(view); }

 private:
  InputMultiLineCell& cell_;
};

InputMultiLineCell::InputMultiLineCell(kit::TableViewCellStyle style, std::string reuseIdentifier)
    : InputTableViewCell(style, std::move(reuseIdentifier)),
      viewDelegate_(std::make_shared<ViewDelegate>(*this)) {
  // The one-line row's field and icon give way to a text view in a taller row.
  valueTextField_->removeFromSuperview();
  iconImageView_->removeFromSuperview();
  cellContentView_->setFrame(kit::Rect(0, 0, screenWidth_, 60));
  bottomLineView_->setFrame(kit::Rect(0, 59.5, screenWidth_, 0.5));
  const double h = titleLabel_->frame().size.height;
  // The title moves 7 points above the row's centre.
  titleLabel_->setFrame(kit::Rect(15, (60 - h) / 2 - 7, 90, h));

  valueTextView_ =
      std::make_shared<kit::TextView>(kit::Rect(titleLabel_->frame().maxX(), 5, screenWidth_ - 130, 50));
  valueTextView_->setFont(kit::Font::system(16));
  valueTextView_->setTextColor(rgb255(49, 49, 49));
  valueTextView_->setPlaceholder(kPlaceholder);
  valueTextView_->setPlaceholderColor(rgb255(198, 198, 198));
  valueTextView_->setDelegate(viewDelegate_);
  cellContentView_->addSubview(valueTextView_);

  const kit::Size arrow = moreImageView_->frame().size;
  moreImageView_->setFrame(
      kit::Rect(screenWidth_ - 15 - arrow.width, (60 - arrow.height) / 2, arrow.width, arrow.height));
}

void InputMultiLineCell::setMode(int mode) {
  InputTableViewCell::setMode(mode);
  // Only address mode changes the row: it sets a fixed title, hides the arrow, requires at least
  // one character and sets its own error text.
  if (mode != kModeAddress) return;
  setTitleText("联系地址");
  titleLabel_->setText("联系地址");
  moreImageView_->setHidden(true);
  setMinLength(1);
  setErrorString("请输入正确的联系地址");
}

void InputMultiLineCell::setTextFieldText(std::string text) {
  InputTableViewCell::setTextFieldText(std::move(text));
  valueTextView_->setText(textFieldText_);
}

void InputMultiLineCell::updateView() {
  InputTableViewCell::updateView();
  valueTextView_->setText(textFieldText_);
}

void InputMultiLineCell::focusTextField() { valueTextView_->becomeFirstResponder(); }

void InputMultiLineCell::hideKeyBoard() { valueTextView_->resignFirstResponder(); }

bool InputMultiLineCell::completeInput() const {
  // Length is counted in UTF-16 units of the text view's text and must lie within the minimum and
  // maximum, both inclusive.
  const auto length = static_cast<std::int64_t>(kit::utf16Length(resultText()));
  return minLength() <= length && length <= maxLength();
}

std::string InputMultiLineCell::resultText() const { return valueTextView_->text(); }

bool InputMultiLineCell::textViewShouldBeginEditing(kit::TextView&) {
  // Editing always begins; the delegate, when there is one, is only told about it.
  if (auto d = delegate()) d->beginInputByCell(*this);
  return true;
}

bool InputMultiLineCell::textViewShouldEndEditing(kit::TextView&) {
  if (auto d = delegate()) d->endInputByCell(*this);
  return true;
}

}  // namespace kestrova
