/*
 * Builds the input row on top of the base row and enforces its input rules. The text field's
 * delegate is a private forwarder that hands begin, end and change events back to the cell. The
 * change check builds the text the edit would produce and rejects it when the decimal or length
 * bits fail. Otherwise it reports the text to the delegate as complete or incomplete, measured
 * against minLength. A separate editing-changed action trims the text to its leading digits when
 * onlyNumber is set, and updateView copies stored settings into the field.
 */
#include "ui/TransationInputCell.h"

#include <cctype>

#include "kit/foundation/Text.h"
#include "ui/FormCellSupport.h"

namespace kestrova {

bool passesDecimalCheck(const std::string& candidate, unsigned places) {
  const auto point = candidate.find('.');
  if (point == std::string::npos) return true;
  // A second point anywhere after the first rejects the candidate, so "1.2.3" fails.
  if (candidate.find('.', point + 1) != std::string::npos) return false;
  // Counts UTF-16 units after the point. With places 2, "3.14" passes and "3.141" fails. With
  // places 0, "3." passes but "3.1" fails.
  return kit::utf16Length(std::string_view(candidate).substr(point + 1)) <= places;
}

std::string leadingDigits(const std::string& text) {
  size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  size_t end = i;
  while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end]))) ++end;
  // Nothing after the digit run is kept: "  12a3" gives "12", and text without leading digits
  // gives "".
  return text.substr(i, end - i);
}

namespace {

// Holds a plain reference to the cell, which owns this object through fieldDelegate_.
class FieldForwarder : public kit::TextFieldDelegate {
 public:
  explicit FieldForwarder(TransationInputCell& cell) : cell_(cell) {}
  bool textFieldShouldBeginEditing(kit::TextField& field) override {
    return cell_.textFieldShouldBeginEditing(field);
  }
  void textFieldDidEndEditing(kit::TextField& field) override { cell_.textFieldDidEndEditing(field); }
  bool textFieldShouldChangeCharacters(kit::TextField& field, kit::TextRange range,
                                       const std::string& replacement) override {
    return cell_.textFieldShouldChangeCharacters(field, range, replacement);
  }

 private:
  TransationInputCell& cell_;
};

}  // namespace

TransationInputCell::TransationInputCell(kit::TableViewCellStyle style, std::string reuseIdentifier)
    : TransationCell(style, std::move(reuseIdentifier)),
      fieldDelegate_(std::make_shared<FieldForwarder>(*this)) {}

void TransationInputCell::initContentView() {
  TransationCell::initContentView();
  valueTextField_ =
      std::make_shared<kit::TextField>(kit::Rect(titleLabel_->frame().maxX(), 0, screenWidth_ - 156, 44));
  valueTextField_->setFont(kit::Font::system(16));
  // The field gets the forwarder rather than the cell itself.
  valueTextField_->setDelegate(fieldDelegate_);
  valueTextField_->setTextColor(rgb255(49, 49, 49));
  cellContentView_->addSubview(valueTextField_);

  moreImageView_ = std::make_shared<kit::ImageView>(kit::imageNamed("more_right_image.png"));
  const kit::Size size = moreImageView_->frame().size;
  moreImageView_->setFrame(
      kit::Rect(screenWidth_ - 15 - size.width, (44 - size.height) / 2, size.width, size.height));
  cellContentView_->addSubview(moreImageView_);
}

void TransationInputCell::updateView() {
  TransationCell::updateView();
  valueTextField_->setText(valueText_.value_or(""));
  valueTextField_->setKeyboardType(keyboardType_);
  valueTextField_->setPlaceholder(placeholderText_.value_or(""));
  valueTextField_->setSecureTextEntry(secureTextEntry_);
  // listening_ keeps the editing-changed action from being added again on each update.
  if (!listening_) {
    listening_ = true;
    // Captured weakly so the field's action does not keep the cell alive. weak_from_this yields a
    // View pointer, hence the cast back.
    std::weak_ptr<kit::View> weak = weak_from_this();
    valueTextField_->addAction(kit::ControlEvent::EditingChanged, [weak](kit::Control&) {
      if (auto cell = weak.lock()) static_cast<TransationInputCell&>(*cell).textChange();
    });
  }
  moreImageView_->setHidden(!displayMode_);
  valueTextField_->setEnabled(!displayMode_);
  kit::Rect frame = valueTextField_->frame();
  // Display mode hides nothing of the field but disables it, shows the arrow and narrows the field
  // by 20 points.
  frame.size.width = screenWidth_ - (displayMode_ ? 156 : 136);
  valueTextField_->setFrame(frame);
}

void TransationInputCell::resignInput() {
  if (valueTextField_) valueTextField_->resignFirstResponder();
}

void TransationInputCell::focusInput() {
  if (valueTextField_) valueTextField_->becomeFirstResponder();
}

void TransationInputCell::clearInput() {
  if (valueTextField_) valueTextField_->setText("");
}

std::string TransationInputCell::valueText() const {
  // Before the first updateView there is no field, so the stored text is returned.
  return valueTextField_ ? valueTextField_->text() : valueText_.value_or("");
}

void TransationInputCell::textChange() {
  if (!onlyNumber_ || !valueTextField_) return;
  const std::string digits = leadingDigits(valueTextField_->text());
  // Writes back only when trimming removed something.
  if (digits != valueTextField_->text()) valueTextField_->setText(digits);
}

bool TransationInputCell::textFieldShouldChangeCharacters(kit::TextField& field, kit::TextRange range,
                                                          const std::string& replacement) {
  // The text as it would be after the edit, checked before the field changes.
  const std::string candidate = kit::replaceUtf16Range(field.text(), range, replacement);
  const auto length = static_cast<std::int64_t>(kit::utf16Length(candidate));
  if ((inputCheck_ & kInputCheckDecimal) && !passesDecimalCheck(candidate, locDot_)) return false;
  // Deletions (an empty replacement) pass even over the limit, so text that is already too long
  // can still be shortened.
  if ((inputCheck_ & kInputCheckLength) && length > maxLength_ && !replacement.empty()) return false;
  if (auto d = delegate()) {
    // With minLength 6, a 5-unit candidate is reported incomplete and a 6-unit one complete.
    if (length >= minLength_)
      d->completeInputByCell(*this, candidate);
    else
      d->incompleteInputByCell(*this, candidate);
  }
  // An edit that passes the checks is always taken; the delegate is informed but cannot refuse it.
  return true;
}

void TransationInputCell::textFieldDidEndEditing(kit::TextField&) {
  if (auto d = delegate()) d->endInputByCell(*this);
}

bool TransationInputCell::textFieldShouldBeginEditing(kit::TextField&) {
  if (auto d = delegate()) d->beginInputByCell(*this);
  return true;
}

}  // namespace kestrova
