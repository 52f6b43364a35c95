#pragma once
// The input row of the account-opening and bind-card forms. One call, setMode, makes it a name,
// identity-number, password, answer, card-number, phone, SMS-code, picker or address row with its
// title, placeholder, keyboard, length limits and error text. Card numbers are grouped in fours
// while typing; identity numbers take digits and X only.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "kit/ui/TableViewCell.h"
#include "kit/ui/TextField.h"
#include "ui/RemoteImageLoader.h"

namespace kestrova {

class InputTableViewCell;

class InputTableViewCellDelegate {
 public:
  virtual ~InputTableViewCellDelegate() = default;
  // After a keystroke, when the resulting input is at least the minimum long.
  virtual void completeInputByCell(InputTableViewCell& cell) = 0;
  // After a keystroke, when the resulting input is shorter than the minimum.
  virtual void inCompleteInputByCell(InputTableViewCell& cell) = 0;
  virtual void beginInputByCell(InputTableViewCell& /*cell*/) {}
  virtual void endInputByCell(InputTableViewCell& /*cell*/) {}
  // The clear button was pressed, or a password row became empty.
  virtual void clearInputByCell(InputTableViewCell& /*cell*/) {}
};

class InputTableViewCell : public kit::TableViewCell, public kit::TextFieldDelegate {
 public:
  // The row kinds of setMode.
  enum Mode : int {
    kModeName = 1,
    kModeIdentity = 2,
    kModePasswordCreate = 3,
    kModePassword = 4,
    kModeAnswer = 5,
    kModeCardNumber = 6,
    kModePhone = 7,
    kModeSmsCode = 8,
    kModeBank = 9,
    kModePhoneShown = 10,
    kModeBankCity = 11,
    kModeProvinceCity = 12,
    kModeAddress = 13,
  };

  explicit InputTableViewCell(kit::TableViewCellStyle style = kit::TableViewCellStyle::Default,
                              std::string reuseIdentifier = "InputTableViewCell");

  virtual void updateView();
  void drawSeprator();
  virtual void setMode(int mode);
  virtual void setTextFieldText(std::string text);
  void setHasAuthenticated(bool authenticated);
  void setDisplayPassword(bool display);
  void setIconUrlString(const std::string& address);

  virtual void hideKeyBoard();
  void clearTextField();
  virtual void focusTextField();
  // Whether the input's length lies within the limits.
  virtual bool completeInput() const;
  // The input; a card number without its spaces.
  virtual std::string resultText() const;

  // The field's editing-changed handler of the password rows.
  void textChange();
  bool textFieldShouldChangeCharacters(kit::TextField& field, kit::TextRange range,
                                       const std::string& replacement) override;
  void textFieldDidBeginEditing(kit::TextField& field) override;
  void textFieldDidEndEditing(kit::TextField& field) override;
  bool textFieldShouldClear(kit::TextField& field) override;

  int mode() const { return mode_; }
  const std::string& titleText() const { return titleText_; }
  void setTitleText(std::string text) { titleText_ = std::move(text); }
  const std::string& textFieldText() const { return textFieldText_; }
  std::int32_t maxLength() const { return maxLength_; }
  void setMaxLength(std::int32_t length) { maxLength_ = length; }
  std::int32_t minLength() const { return minLength_; }
  void setMinLength(std::int32_t length) { minLength_ = length; }
  const std::optional<std::string>& errorString() const { return errorString_; }
  void setErrorString(std::optional<std::string> error) { errorString_ = std::move(error); }
  unsigned sepratorState() const { return sepratorState_; }
  void setSepratorState(unsigned state) { sepratorState_ = state; }
  bool displayPassword() const { return displayPassword_; }
  std::shared_ptr<InputTableViewCellDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<InputTableViewCellDelegate> delegate) { delegate_ = std::move(delegate); }

  const std::shared_ptr<kit::View>& cellContentView() const { return cellContentView_; }
  const std::shared_ptr<kit::Label>& titleLabel() const { return titleLabel_; }
  const std::shared_ptr<kit::TextField>& valueTextField() const { return valueTextField_; }
  const std::shared_ptr<kit::ImageView>& moreImageView() const { return moreImageView_; }
  const std::shared_ptr<kit::View>& topLineView() const { return topLineView_; }
  const std::shared_ptr<kit::View>& bottomLineView() const { return bottomLineView_; }
  const std::shared_ptr<kit::ImageView>& iconImageView() const { return iconImageView_; }

 protected:
  double screenWidth_ = 0;
  std::shared_ptr<kit::View> cellContentView_;
  std::shared_ptr<kit::Label> titleLabel_;
  std::shared_ptr<kit::TextField> valueTextField_;
  std::shared_ptr<kit::ImageView> moreImageView_;
  std::shared_ptr<kit::View> topLineView_;
  std::shared_ptr<kit::View> bottomLineView_;
  std::shared_ptr<kit::ImageView> iconImageView_;
  std::string textFieldText_;

 private:
  class FieldDelegate;
  void initContentView();
  bool changeCardNumber(kit::TextField& field, kit::TextRange range, const std::string& replacement);
  void report(bool complete);

  int mode_ = 0;
  std::string titleText_;
  std::int32_t maxLength_ = 2147483647;
  std::int32_t minLength_ = -1;
  std::optional<std::string> errorString_;
  unsigned sepratorState_ = 0;
  bool displayPassword_ = false;
  bool listeningForChanges_ = false;
  std::weak_ptr<InputTableViewCellDelegate> delegate_;
  // The field holds its delegate weakly; the cell owns the forwarder it points at.
  std::shared_ptr<kit::TextFieldDelegate> fieldDelegate_;
  RemoteImageLoader iconLoader_;
};

// Digits cut into groups of four from the left, joined by single spaces.
std::string groupCardNumber(const std::string& digits);

}  // namespace kestrova
