#pragma once
// A scrolling multi-line text input with a placeholder shown while it is empty. Keys arrive like a
// text field's; the return key types a line break (through the delegate's check).

#include <memory>
#include <optional>
#include <string>

#include "kit/ui/Font.h"
#include "kit/ui/ScrollView.h"
#include "kit/ui/Text.h"
#include "kit/ui/TextInput.h"

namespace kit {

class TextView;

class TextViewDelegate {
 public:
  virtual ~TextViewDelegate() = default;
  virtual bool textViewShouldBeginEditing(TextView& /*textView*/) { return true; }
  virtual void textViewDidBeginEditing(TextView& /*textView*/) {}
  virtual bool textViewShouldEndEditing(TextView& /*textView*/) { return true; }
  virtual void textViewDidEndEditing(TextView& /*textView*/) {}
  // `range` is in UTF-16 units of the current text.
  virtual bool textViewShouldChangeText(TextView& /*textView*/, TextRange /*range*/,
                                        const std::string& /*replacement*/) {
    return true;
  }
  virtual void textViewDidChange(TextView& /*textView*/) {}
  virtual void textViewDidChangeSelection(TextView& /*textView*/) {}
};

class TextView : public ScrollView {
 public:
  explicit TextView(const Rect& frame = Rect());

  const std::string& text() const { return text_; }
  // Without asking the delegate; the caret goes to the end.
  void setText(std::string text);
  const std::string& placeholder() const { return placeholder_; }
  void setPlaceholder(std::string placeholder);
  const Color& placeholderColor() const { return placeholderColor_; }
  void setPlaceholderColor(const Color& color) { placeholderColor_ = color; }
  bool showsPlaceholder() const { return text_.empty() && !placeholder_.empty(); }
  // Where the lines are drawn, in the view's own coordinates: they start at its top and break at its
  // width.
  Rect textBox() const { return bounds().insetBy(4, 8); }
  // The lines drawn, as one text from its start: of the placeholder while the view is empty, as many
  // as the text box holds (at least one); of the text, those whose middle lies within the view (it
  // clips what lies beyond). The renderer draws exactly this.
  std::string drawnText() const;
  // What a person reads in the view: drawnText(), none when it draws nothing.
  std::optional<std::string> shownText() const override;
  const Font& font() const { return font_; }
  void setFont(const Font& font);
  const Color& textColor() const { return textColor_; }
  void setTextColor(const Color& color) { textColor_ = color; }
  TextAlignment textAlignment() const { return alignment_; }
  void setTextAlignment(TextAlignment alignment) { alignment_ = alignment; }
  bool isEditable() const { return editable_; }
  void setEditable(bool editable);
  KeyboardType keyboardType() const { return keyboardType_; }
  void setKeyboardType(KeyboardType type) { keyboardType_ = type; }
  ReturnKeyType returnKeyType() const { return returnKeyType_; }
  void setReturnKeyType(ReturnKeyType type) { returnKeyType_ = type; }
  const EdgeInsets& textContainerInset() const { return textInset_; }
  void setTextContainerInset(const EdgeInsets& inset);

  void setDelegate(std::weak_ptr<TextViewDelegate> delegate) { textDelegate_ = std::move(delegate); }
  std::shared_ptr<TextViewDelegate> delegate() const { return textDelegate_.lock(); }

  bool isEditing() const { return editing_; }
  TextRange selectedRange() const { return selection_; }
  void setSelectedRange(TextRange range);

  // --- Keys (while editing).
  bool insertText(const std::string& text);
  bool deleteBackward();
  // Types a line break.
  bool pressReturn() { return insertText("\n"); }

  bool canBecomeFirstResponder() const override { return editable_; }
  bool wantsKeyboard() const override { return true; }
  bool becomeFirstResponder() override;
  bool resignFirstResponder() override;

 protected:
  void touchesEnded(const Touches& touches) override;
  void boundsDidChange(const Rect& oldBounds) override;

 private:
  bool replace(TextRange range, const std::string& replacement);
  void updateContentSize();

  std::string text_;
  std::string placeholder_;
  Color placeholderColor_ = Color::white(0.7);
  Font font_ = Font::system(12);
  Color textColor_ = Color::black();
  TextAlignment alignment_ = TextAlignment::Left;
  bool editable_ = true;
  KeyboardType keyboardType_ = KeyboardType::Default;
  ReturnKeyType returnKeyType_ = ReturnKeyType::Default;
  EdgeInsets textInset_{8, 5, 8, 5};
  std::weak_ptr<TextViewDelegate> textDelegate_;
  bool editing_ = false;
  TextRange selection_;
};

}  // namespace kit
