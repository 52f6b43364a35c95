#pragma once
// A form row with a one-line input. Every keystroke is checked against the row's limits (decimal
// places, length) and the delegate hears whether the input is long enough.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "kit/ui/ImageView.h"
#include "kit/ui/TextField.h"
#include "ui/TransationCell.h"

namespace kestrova {

class TransationInputCell;

class TransationInputDelegate {
 public:
  virtual ~TransationInputDelegate() = default;
  // An edit was accepted and `text` (the field's text after it) is at least the minimum long.
  virtual void completeInputByCell(TransationInputCell& cell, const std::string& text) = 0;
  // An edit was accepted and `text` is shorter than the minimum.
  virtual void incompleteInputByCell(TransationInputCell& cell, const std::string& text) = 0;
  virtual void endInputByCell(TransationInputCell& cell) = 0;
  virtual void beginInputByCell(TransationInputCell& /*cell*/) {}
};

// Check bits of inputCheck.
enum TransationInputCheck : unsigned {
  kInputCheckDecimal = 1,  // at most one point and at most locDot digits after it
  kInputCheckLength = 2,   // no longer than maxLength, except by deleting
};

class TransationInputCell : public TransationCell, public kit::TextFieldDelegate {
 public:
  explicit TransationInputCell(kit::TableViewCellStyle style = kit::TableViewCellStyle::Default,
                               std::string reuseIdentifier = "");

  void initContentView() override;
  void updateView() override;

  virtual void resignInput();
  virtual void focusInput();
  void clearInput();
  // The live input (not the stored text given to updateView).
  virtual std::string valueText() const;
  void setValueText(std::optional<std::string> text) { valueText_ = std::move(text); }

  // Whether an edit of `range` (UTF-16 units) by `replacement` is taken; tells the delegate if so.
  bool textFieldShouldChangeCharacters(kit::TextField& field, kit::TextRange range,
                                       const std::string& replacement) override;
  void textFieldDidEndEditing(kit::TextField& field) override;
  bool textFieldShouldBeginEditing(kit::TextField& field) override;
  // The field's editing-changed handler: keeps only the leading digits when onlyNumber is set.
  void textChange();

  const std::optional<std::string>& placeholderText() const { return placeholderText_; }
  void setPlaceholderText(std::optional<std::string> text) { placeholderText_ = std::move(text); }
  kit::KeyboardType keyboardType() const { return keyboardType_; }
  void setKeyboardType(kit::KeyboardType type) { keyboardType_ = type; }
  bool secureTextEntry() const { return secureTextEntry_; }
  void setSecureTextEntry(bool secure) { secureTextEntry_ = secure; }
  std::int32_t maxLength() const { return maxLength_; }
  void setMaxLength(std::int32_t length) { maxLength_ = length; }
  std::int32_t minLength() const { return minLength_; }
  void setMinLength(std::int32_t length) { minLength_ = length; }
  unsigned locDot() const { return locDot_; }
  void setLocDot(unsigned places) { locDot_ = places; }
  unsigned inputCheck() const { return inputCheck_; }
  void setInputCheck(unsigned bits) { inputCheck_ = bits; }
  bool onlyNumber() const { return onlyNumber_; }
  void setOnlyNumber(bool on) { onlyNumber_ = on; }
  bool displayMode() const { return displayMode_; }
  void setDisplayMode(bool on) { displayMode_ = on; }
  std::shared_ptr<TransationInputDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<TransationInputDelegate> delegate) { delegate_ = std::move(delegate); }

  const std::shared_ptr<kit::TextField>& valueTextField() const { return valueTextField_; }
  const std::shared_ptr<kit::ImageView>& moreImageView() const { return moreImageView_; }

 protected:
  std::shared_ptr<kit::TextField> valueTextField_;
  std::shared_ptr<kit::ImageView> moreImageView_;

 private:
  std::optional<std::string> placeholderText_;
  std::optional<std::string> valueText_;
  kit::KeyboardType keyboardType_ = kit::KeyboardType::Default;
  bool secureTextEntry_ = false;
  std::int32_t maxLength_ = 2147483647;
  std::int32_t minLength_ = 1;
  unsigned locDot_ = 0;
  unsigned inputCheck_ = 0;
  bool onlyNumber_ = false;
  bool displayMode_ = false;
  bool listening_ = false;
  std::weak_ptr<TransationInputDelegate> delegate_;
  // The field holds its delegate weakly; the cell owns the forwarder it points at.
  std::shared_ptr<kit::TextFieldDelegate> fieldDelegate_;
};

// The candidate passes the decimal check: at most one point, at most `places` characters after it.
bool passesDecimalCheck(const std::string& candidate, unsigned places);
// The leading run of decimal digits after any leading white space.
std::string leadingDigits(const std::string& text);

}  // namespace kestrova
