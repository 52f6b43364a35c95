/*
 * Implements the form input row. setMode looks the mode up in a table of row setups and applies
 * its title, placeholder, keyboard, limits and error text to the views that initContentView builds
 * once. The text field's delegate callbacks reach the cell through a small forwarder the cell
 * owns. Each proposed edit is checked, and the resulting length is reported to the cell's delegate
 * as complete or incomplete. Card-number rows rewrite the field themselves to keep the digits
 * grouped in fours, and completeInput and resultText read the field with those spaces stripped.
 */
#include "ui/InputTableViewCell.h"

#include <algorithm>

#include "kit/foundation/Localized.h"
#include "kit/foundation/Text.h"
#include "ui/FormCellSupport.h"

namespace kestrova {

namespace {

// Removes every ASCII space and keeps all other characters, so a card number shown as "1234 5678"
// comes back as "12345678".
std::string withoutSpaces(std::string text) {
  text.erase(std::remove(text.begin(), text.end(), ' '), text.end());
  return text;
}

// One row kind's setup. setMode only switches settings on: a nullopt keyboard or maxLength, a
// false clearButton or masked, and a null error all leave the field's earlier value. A cell reused
// across modes therefore keeps whatever a previous mode set there.
struct ModeSetup {
  int mode;
  const char* title;
  bool titleIsKey;
  const char* placeholder;
  bool placeholderIsKey;
  std::optional<kit::KeyboardType> keyboard;
  bool clearButton;
  bool masked;
  std::int32_t minLength;
  std::optional<std::int32_t> maxLength;
  const char* error;  // nullptr leaves the error text as it was
};

using KT = kit::KeyboardType;
// setMode scans the whole table without stopping at a match, so with duplicate mode numbers the
// last entry would win; each mode from 1 to 13 appears once. The IsKey flags say whether a text is
// a key for the localized-string lookup or is shown as written.
const ModeSetup kModes[] = {
    {1, "open_account_cell_title_name", true, "请输入真实姓名", false, std::nullopt, true, false, 2, 20,
     nullptr},
    {2, "open_account_cell_title_identify", true, "请输入身份证号", false, KT::NumbersAndPunctuation, true,
     false, 15, 18, nullptr},
    {3, "open_account_cell_title_password_create", true, "请输入6-20位支付密码", false,
     KT::NumbersAndPunctuation, false, true, 6, 20, nullptr},
    {4, "open_account_cell_title_password_vertify", true, "瓦诺钱包支付密码", false,
     KT::NumbersAndPunctuation, false, true, 6, 20, nullptr},
    {5, "open_account_cell_title_answer", true, "请输入答案", false, std::nullopt, true, false, 2, 20,
     nullptr},
    {6, "bind_card_cell_title_card_num", true, "bind_card_cell_placeholder_card_num", true, KT::NumberPad,
     true, false, 10, 20, "请输入正确的银行卡号"},
    {7, "bind_card_cell_title_phone", true, "bind_card_cell_placeholder_phone", true, KT::NumberPad, true,
     false, 11, 11, "请输入正确的手机号码"},
    {8, "bind_card_cell_title_vertify_code", true, "bind_card_cell_placeholder_vertify_code", true,
     KT::NumberPad, false, false, 6, 6, "请输入正确的短信验证码"},
    {9, "bind_card_cell_title_bank_name", true, "bind_card_cell_placeholder_bank_name", true, std::nullopt,
     false, false, 1, std::nullopt, "请选择银行"},
    {10, "bind_card_cell_title_phone", true, "bind_card_cell_placeholder_phone", true, KT::NumberPad, true,
     false, 11, 11, nullptr},
    {11, "开户行所在地", false, "请选择开户行所在地", false, std::nullopt, false, false, 1, std::nullopt,
     "请选择开户行所在地"},
    {12, "省市", false, "请选择所在省市", false, std::nullopt, false, false, 1, std::nullopt,
     "请选择所在省市"},
    {13, "联系地址", false, "请输入联系地址", false, std::nullopt, false, false, 1, std::nullopt,
     "请输入正确的联系地址"},
};

// Key texts go through kit::localizedString; plain texts are copied unchanged.
std::string textOf(const char* text, bool isKey) {
  return isKey ? kit::localizedString(text) : std::string(text);
}

}  // namespace

// Example: "12345678901" becomes "1234 5678 901"; an empty input gives an empty string.
std::string groupCardNumber(const std::string& digits) {
  std::string out;
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && i % 4 == 0) out += ' ';
    out += digits[i];
  }
  return out;
}

// Passes each text-field callback on to the cell. It holds the cell by reference, which stays
// valid because the cell owns this forwarder through fieldDelegate_.
class InputTableViewCell::FieldDelegate : public kit::TextFieldDelegate {
 public:
  explicit FieldDelegate(InputTableViewCell& cell) : cell_(cell) {}
  void textFieldDidBeginEditing(kit::TextField& field) override { cell_.textFieldDidBeginEditing(field); }
  void textFieldDidEndEditing(kit::TextField& field) override { cell_.textFieldDidEndEditing(field); }
  bool textFieldShouldChangeCharacters(kit::TextField& field, kit::TextRange range,
                                       const std::string& replacement) override {
    return cell_.textFieldShouldChangeCharacters(field, range, replacement);
  }
  bool textFieldShouldClear(kit::TextField& field) override { return cell_.textFieldShouldClear(field); }

 private:
  InputTableViewCell& cell_;
};

InputTableViewCell::InputTableViewCell(kit::TableViewCellStyle style, std::string reuseIdentifier)
    : kit::TableViewCell(style, std::move(reuseIdentifier)),
      fieldDelegate_(std::make_shared<FieldDelegate>(*this)) {
  setSelectionStyle(kit::TableViewCellSelectionStyle::None);
  // All subviews are built here, so every setter below can use them.
  initContentView();
}

// Lays the row out in a 44 pt band of the form's screen width. The title takes x 15 to 105, and
// the text field starts 5 pt after it at x 110 with width screenWidth - 130. The arrow sits 15 pt
// from the right edge, and the icon shares the field's x until setIconUrlString shows it.
void InputTableViewCell::initContentView() {
  screenWidth_ = formScreenWidth();
  cellContentView_ = std::make_shared<kit::View>(kit::Rect(0, 0, screenWidth_, 44));
  cellContentView_->setBackgroundColor(kit::Color::white());
  contentView()->addSubview(cellContentView_);

  // Hairlines of 0.5 pt sit at the top (y 0) and bottom (y 43.5) of the 44 pt row; drawSeprator
  // decides which of them show.
  topLineView_ = makeSepratorLine(kit::Rect(0, 0, screenWidth_, 0.5), 200 / 255.0);
  bottomLineView_ = makeSepratorLine(kit::Rect(0, 43.5, screenWidth_, 0.5), 200 / 255.0);

  const kit::Font titleFont = kit::Font::boldSystem(15);
  const double h = oneLineLabelHeight(titleFont);
  // Centres the one-line title vertically in the row, one point below exact centre.
  titleLabel_ = std::make_shared<kit::Label>(kit::Rect(15, (44 - h) / 2 + 1, 90, h));
  titleLabel_->setFont(titleFont);
  titleLabel_->setTextColor(rgb255(102, 102, 102));

  valueTextField_ =
      std::make_shared<kit::TextField>(kit::Rect(titleLabel_->frame().maxX() + 5, 2, screenWidth_ - 130, 42));
  valueTextField_->setFont(kit::Font::system(16));
  valueTextField_->setDelegate(fieldDelegate_);
  valueTextField_->setTextColor(rgb255(49, 49, 49));

  moreImageView_ = std::make_shared<kit::ImageView>(kit::imageNamed("more_right_image.png"));
  // The arrow keeps its image's own size; only its origin is moved.
  const kit::Size arrow = moreImageView_->frame().size;
  moreImageView_->setFrame(
      kit::Rect(screenWidth_ - 15 - arrow.width, (44 - arrow.height) / 2, arrow.width, arrow.height));

  iconImageView_ = std::make_shared<kit::ImageView>(kit::Rect(titleLabel_->frame().maxX() + 5, 9, 26, 26));
  iconImageView_->setHidden(true);

  for (const auto& view : std::initializer_list<std::shared_ptr<kit::View>>{
           topLineView_, bottomLineView_, titleLabel_, valueTextField_, moreImageView_, iconImageView_}) {
    cellContentView_->addSubview(view);
  }
}

// Pushes the stored title and text into the views, overwriting any text set on the label or field
// directly.
void InputTableViewCell::updateView() {
  titleLabel_->setText(titleText_);
  valueTextField_->setText(textFieldText_);
  drawSeprator();
}

void InputTableViewCell::drawSeprator() {
  applySepratorState(sepratorState_, *topLineView_, *bottomLineView_);
}

// mode_ is stored even for a number not in the table. The early return then leaves every view as
// it was, while later checks of mode_, such as in completeInput, still use it.
void InputTableViewCell::setMode(int mode) {
  mode_ = mode;
  const ModeSetup* setup = nullptr;
  for (const auto& m : kModes) {
    if (m.mode == mode) setup = &m;
  }
  if (!setup) return;
  titleText_ = textOf(setup->title, setup->titleIsKey);
  titleLabel_->setText(titleText_);
  valueTextField_->setPlaceholder(textOf(setup->placeholder, setup->placeholderIsKey));
  if (setup->keyboard) valueTextField_->setKeyboardType(*setup->keyboard);
  if (setup->clearButton) valueTextField_->setClearButtonMode(kit::TextFieldViewMode::WhileEditing);
  if (setup->masked) valueTextField_->setSecureTextEntry(true);
  minLength_ = setup->minLength;
  if (setup->maxLength) maxLength_ = *setup->maxLength;
  if (setup->error) errorString_ = setup->error;
  // The three picker rows show the arrow and disable typing; every other mode hides the arrow.
  const bool picker = mode == kModeBank || mode == kModeBankCity || mode == kModeProvinceCity;
  moreImageView_->setHidden(!picker);
  if (picker) valueTextField_->setEnabled(false);
  // An address row is re-enabled, which undoes a disable left on a reused cell by an earlier
  // picker mode.
  if (mode == kModeAddress) valueTextField_->setEnabled(true);
  // Password rows narrow the field by 20 pt. The editing-changed handler is added once per cell,
  // guarded by listeningForChanges_, and it captures the cell weakly. It therefore does nothing if
  // the cell is not owned by a shared_ptr or has gone.
  if (mode == kModePasswordCreate || mode == kModePassword) {
    kit::Rect frame = valueTextField_->frame();
    frame.size.width = screenWidth_ - 150;
    valueTextField_->setFrame(frame);
    if (!listeningForChanges_) {
      listeningForChanges_ = true;
      std::weak_ptr<kit::View> weak = weak_from_this();
      valueTextField_->addAction(kit::ControlEvent::EditingChanged, [weak](kit::Control&) {
        if (auto self = weak.lock()) static_cast<InputTableViewCell&>(*self).textChange();
      });
    }
  }
  // The shown-phone row re-shows the stored text, greyed and read-only.
  if (mode == kModePhoneShown) {
    valueTextField_->setText(textFieldText_);
    valueTextField_->setEnabled(false);
    valueTextField_->setTextColor(rgb255(165, 165, 165));
  }
}

void InputTableViewCell::setTextFieldText(std::string text) {
  textFieldText_ = std::move(text);
  valueTextField_->setText(textFieldText_);
}

// Only name and identity rows lock once authenticated; other modes ignore the call.
void InputTableViewCell::setHasAuthenticated(bool authenticated) {
  if (mode_ == kModeName || mode_ == kModeIdentity) valueTextField_->setEnabled(!authenticated);
}

void InputTableViewCell::setDisplayPassword(bool display) {
  displayPassword_ = display;
  valueTextField_->setEnabled(false);
  valueTextField_->setSecureTextEntry(!display);
  valueTextField_->setEnabled(true);
}

// Moves the field to start 5 pt right of the 26 pt icon (x 141 instead of 110) while keeping its
// width. img_bank is passed to the loader as its placeholder image.
void InputTableViewCell::setIconUrlString(const std::string& address) {
  iconImageView_->setHidden(false);
  valueTextField_->setFrame(kit::Rect(iconImageView_->frame().maxX() + 5, 2, screenWidth_ - 130, 42));
  iconLoader_.load(iconImageView_, address, kit::imageNamed("img_bank"));
}

void InputTableViewCell::hideKeyBoard() { valueTextField_->resignFirstResponder(); }

void InputTableViewCell::clearTextField() { valueTextField_->setText(""); }

void InputTableViewCell::focusTextField() { valueTextField_->becomeFirstResponder(); }

// Card numbers are measured without their grouping spaces, so "1234 5678 90" counts as 10. Lengths
// are in UTF-16 units. With the default minimum of -1, this signed comparison accepts even an
// empty field.
bool InputTableViewCell::completeInput() const {
  const std::string text =
      mode_ == kModeCardNumber ? withoutSpaces(valueTextField_->text()) : valueTextField_->text();
  const auto length = static_cast<std::int64_t>(kit::utf16Length(text));
  return minLength_ <= length && length <= maxLength_;
}

std::string InputTableViewCell::resultText() const {
  return mode_ == kModeCardNumber ? withoutSpaces(valueTextField_->text()) : valueTextField_->text();
}

// Emptying a password field by deleting tells the delegate the same thing the clear button does.
void InputTableViewCell::textChange() {
  if ((mode_ == kModePasswordCreate || mode_ == kModePassword) && valueTextField_->text().empty()) {
    if (auto d = delegate()) d->clearInputByCell(*this);
  }
}

// Nothing is reported once the delegate has gone, since the cell holds it weakly.
void InputTableViewCell::report(bool complete) {
  if (auto d = delegate()) {
    if (complete)
      d->completeInputByCell(*this);
    else
      d->inCompleteInputByCell(*this);
  }
}

// Takes over the edit. The replacement, with spaces removed, may hold only digits or '\b'. The new
// text is built and stripped of spaces, and unless it is longer than maxLength_ it is written back
// grouped in fours. The false result stops the field applying the raw edit. Example: with the
// field at "1234 567", typing "8" gives digits "12345678" and the text "1234 5678".
bool InputTableViewCell::changeCardNumber(kit::TextField& field, kit::TextRange range,
                                          const std::string& replacement) {
  const std::string cleaned = withoutSpaces(replacement);
  for (char c : cleaned) {
    if (!((c >= '0' && c <= '9') || c == '\b')) return false;
  }
  const std::string digits = withoutSpaces(kit::replaceUtf16Range(field.text(), range, cleaned));
  const auto count = static_cast<std::int64_t>(kit::utf16Length(digits));
  if (count > maxLength_) return false;
  // Completion is judged on the digit count alone and reported before the text is written.
  report(count >= minLength_);
  field.setText(groupCardNumber(digits));
  return false;
}

bool InputTableViewCell::textFieldShouldChangeCharacters(kit::TextField& field, kit::TextRange range,
                                                         const std::string& replacement) {
  // Card-number rows return here; the checks below apply to every other mode.
  if (mode_ == kModeCardNumber) return changeCardNumber(field, range, replacement);
  // Identity rows accept only digits, x or X in the replacement; a deletion has an empty
  // replacement and always passes.
  if (mode_ == kModeIdentity) {
    for (char c : replacement) {
      if (!((c >= '0' && c <= '9') || c == 'x' || c == 'X')) return false;
    }
  }
  // Length is judged on the text as it would be after the edit, counted in UTF-16 units.
  const std::string candidate = kit::replaceUtf16Range(field.text(), range, replacement);
  const size_t length = kit::utf16Length(candidate);
  // The default minimum of -1 compares as the largest unsigned number: never complete.
  report(static_cast<std::uint32_t>(length) >= static_cast<std::uint32_t>(minLength_));
  // Over the maximum, insertions are refused but deletions still go through, so a field already
  // over the limit can be shortened. Example: with maxLength 11 and 11 characters typed, a 12th
  // digit returns false and a backspace returns true. The report above has already run on the
  // over-long candidate.
  if (static_cast<std::int64_t>(length) > maxLength_) return replacement.empty();
  return true;
}

void InputTableViewCell::textFieldDidBeginEditing(kit::TextField&) {
  if (auto d = delegate()) d->beginInputByCell(*this);
}

void InputTableViewCell::textFieldDidEndEditing(kit::TextField&) {
  if (auto d = delegate()) d->endInputByCell(*this);
}

// Clearing is always allowed; the delegate is told first.
bool InputTableViewCell::textFieldShouldClear(kit::TextField&) {
  if (auto d = delegate()) d->clearInputByCell(*this);
  return true;
}

}  // namespace kestrova
