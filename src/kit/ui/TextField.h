#pragma once
// A one-line text input. Keys arrive through insertText/deleteBackward/pressReturn (from the
// screen tester or the simulator), each asking the delegate first: a refused key leaves the text
// as it was.

#include <memory>
#include <optional>
#include <string>

#include "kit/ui/Control.h"
#include "kit/ui/Font.h"
#include "kit/ui/Text.h"
#include "kit/ui/TextInput.h"

namespace kit {

class TextField;

class TextFieldDelegate {
 public:
  virtual ~TextFieldDelegate() = default;
  virtual bool textFieldShouldBeginEditing(TextField& /*field*/) { return true; }
  virtual void textFieldDidBeginEditing(TextField& /*field*/) {}
  virtual bool textFieldShouldEndEditing(TextField& /*field*/) { return true; }
  virtual void textFieldDidEndEditing(TextField& /*field*/) {}
  // `range` is in UTF-16 units of the current text.
  virtual bool textFieldShouldChangeCharacters(TextField& /*field*/, TextRange /*range*/,
                                               const std::string& /*replacement*/) {
    return true;
  }
  virtual bool textFieldShouldClear(TextField& /*field*/) { return true; }
  virtual bool textFieldShouldReturn(TextField& /*field*/) { return true; }
};

enum class TextFieldViewMode { Never, WhileEditing, UnlessEditing, Always };
enum class TextBorderStyle { None, Line, Bezel, RoundedRect };

class TextField : public Control {
 public:
  explicit TextField(const Rect& frame = Rect());

  const std::string& text() const { return text_; }
  // Sets the text without asking the delegate or sending actions; the caret goes to the end.
  void setText(std::string text);
  const std::string& placeholder() const { return placeholder_; }
  void setPlaceholder(std::string placeholder);
  const std::optional<Color>& placeholderColor() const { return placeholderColor_; }
  void setPlaceholderColor(std::optional<Color> color) { placeholderColor_ = color; }
  const Font& font() const { return font_; }
  void setFont(const Font& font);
  const Color& textColor() const { return textColor_; }
  void setTextColor(const Color& color);
  TextAlignment textAlignment() const { return alignment_; }
  void setTextAlignment(TextAlignment alignment) { alignment_ = alignment; }
  TextBorderStyle borderStyle() const { return borderStyle_; }
  void setBorderStyle(TextBorderStyle style) { borderStyle_ = style; }
  KeyboardType keyboardType() const { return keyboardType_; }
  void setKeyboardType(KeyboardType type) { keyboardType_ = type; }
  ReturnKeyType returnKeyType() const { return returnKeyType_; }
  void setReturnKeyType(ReturnKeyType type) { returnKeyType_ = type; }
  bool isSecureTextEntry() const { return secure_; }
  void setSecureTextEntry(bool secure);
  TextFieldViewMode clearButtonMode() const { return clearButtonMode_; }
  void setClearButtonMode(TextFieldViewMode mode) { clearButtonMode_ = mode; }
  bool clearsOnBeginEditing() const { return clearsOnBeginEditing_; }
  void setClearsOnBeginEditing(bool clears) { clearsOnBeginEditing_ = clears; }
  const std::shared_ptr<View>& leftView() const { return leftView_; }
  void setLeftView(std::shared_ptr<View> view, TextFieldViewMode mode = TextFieldViewMode::Always);
  const std::shared_ptr<View>& rightView() const { return rightView_; }
  void setRightView(std::shared_ptr<View> view, TextFieldViewMode mode = TextFieldViewMode::Always);

  void setDelegate(std::weak_ptr<TextFieldDelegate> delegate) { delegate_ = std::move(delegate); }
  std::shared_ptr<TextFieldDelegate> delegate() const { return delegate_.lock(); }

  bool isEditing() const { return editing_; }
  TextRange selectedRange() const { return selection_; }
  void setSelectedRange(TextRange range);

  // --- Keys (while editing). Each returns whether the text took the key.
  bool insertText(const std::string& text);
  bool deleteBackward();
  // The return key: asks the delegate; when it agrees and someone listens for
  // EditingDidEndOnExit, sends it and ends editing.
  void pressReturn();
  // The clear button: asks the delegate, empties the text and sends EditingChanged.
  bool clear();

  // What is drawn: the text (dots when secure) or, when empty, nothing (the placeholder is
  // drawn separately).
  std::string displayText() const;
  // The part of the display text drawn in textRect(): whole characters only. While editing, the
  // text scrolls so the caret stays in view (`scrolled` true when characters before it are out of
  // view); otherwise it shows from its start.
  std::string visibleText(bool* scrolled = nullptr) const;
  // The one line drawn in textRect(): the placeholder while the field is empty, shortened with "…"
  // when it is wider (lineAsDrawn), else visibleText(). The renderer draws exactly this.
  std::string drawnText(bool* scrolled = nullptr) const;
  // What a person reads in the field: drawnText(), none when it draws nothing.
  std::optional<std::string> shownText() const override;
  bool showsPlaceholder() const { return text_.empty() && !placeholder_.empty(); }
  bool showsClearButton() const;
  Rect clearButtonRect() const;
  Rect textRect() const;

  bool canBecomeFirstResponder() const override { return isEnabled(); }
  bool wantsKeyboard() const override { return true; }
  bool becomeFirstResponder() override;
  bool resignFirstResponder() override;
  Size sizeThatFits(Size size) const override;
  void layoutSubviews() override;

 protected:
  void endTracking(const Touch& touch) override;

 private:
  bool replace(TextRange range, const std::string& replacement);
  static bool showsIn(TextFieldViewMode mode, bool editing);

  std::string text_;
  std::string placeholder_;
  std::optional<Color> placeholderColor_;
  Font font_ = Font::system(17);
  Color textColor_ = Color::black();
  TextAlignment alignment_ = TextAlignment::Left;
  TextBorderStyle borderStyle_ = TextBorderStyle::None;
  KeyboardType keyboardType_ = KeyboardType::Default;
  ReturnKeyType returnKeyType_ = ReturnKeyType::Default;
  bool secure_ = false;
  TextFieldViewMode clearButtonMode_ = TextFieldViewMode::Never;
  bool clearsOnBeginEditing_ = false;
  std::shared_ptr<View> leftView_, rightView_;
  TextFieldViewMode leftViewMode_ = TextFieldViewMode::Never, rightViewMode_ = TextFieldViewMode::Never;
  std::weak_ptr<TextFieldDelegate> delegate_;
  bool editing_ = false;
  TextRange selection_;
};

}  // namespace kit
