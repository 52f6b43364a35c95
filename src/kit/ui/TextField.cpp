/*
 * A one-line text field whose text is UTF-8 while its selection and caret count UTF-16 units.
 * Every key ends in replace, which asks the delegate, edits through replaceUtf16Range, puts the
 * caret after the new text and sends EditingChanged. Beginning and ending editing pair the
 * first-responder change with the editing flag, side-view layout, delegate calls, control events
 * and a keyboard-focus notice to the window. What is drawn comes from textRect, which depends on
 * the side-view frames set in layoutSubviews, and from repeated textSize measuring.
 */
#include "kit/ui/TextField.h"

#include <algorithm>

#include "kit/ui/Window.h"

namespace kit {

namespace {
constexpr double kClearButtonSize = 19;
constexpr double kClearButtonMargin = 6;
// One dot stands for each code point in secure entry.
const char* const kSecureDot = "\u2022";
}  // namespace

TextField::TextField(const Rect& frame) : Control(frame) {
  setContentVerticalAlignment(VerticalAlignment::Center);
}

void TextField::setText(std::string text) {
  text_ = std::move(text);
  // The caret goes to the end as an empty selection.
  selection_ = TextRange{utf16Length(text_), 0};
  setNeedsDisplay();
}

void TextField::setPlaceholder(std::string placeholder) {
  placeholder_ = std::move(placeholder);
  setNeedsDisplay();
}

void TextField::setFont(const Font& font) {
  font_ = font;
  setNeedsDisplay();
}

void TextField::setTextColor(const Color& color) {
  textColor_ = color;
  setNeedsDisplay();
}

void TextField::setSecureTextEntry(bool secure) {
  secure_ = secure;
  setNeedsDisplay();
}

void TextField::setLeftView(std::shared_ptr<View> view, TextFieldViewMode mode) {
  if (leftView_) leftView_->removeFromSuperview();
  leftView_ = std::move(view);
  leftViewMode_ = mode;
  if (leftView_) addSubview(leftView_);
  layoutSubviews();
}

void TextField::setRightView(std::shared_ptr<View> view, TextFieldViewMode mode) {
  if (rightView_) rightView_->removeFromSuperview();
  rightView_ = std::move(view);
  rightViewMode_ = mode;
  if (rightView_) addSubview(rightView_);
  layoutSubviews();
}

void TextField::setSelectedRange(TextRange range) {
  const size_t length = utf16Length(text_);
  // Keeps the range inside the text: with 4 units, {6, 2} becomes {4, 0}.
  range.location = std::min(range.location, length);
  range.length = std::min(range.length, length - range.location);
  selection_ = range;
}

bool TextField::showsIn(TextFieldViewMode mode, bool editing) {
  switch (mode) {
    case TextFieldViewMode::Never:
      return false;
    case TextFieldViewMode::WhileEditing:
      return editing;
    case TextFieldViewMode::UnlessEditing:
      return !editing;
    case TextFieldViewMode::Always:
      return true;
  }
  // Reached only for a value outside the enumeration.
  return false;
}

bool TextField::showsClearButton() const { return !text_.empty() && showsIn(clearButtonMode_, editing_); }

Rect TextField::clearButtonRect() const {
  const Rect b = bounds();
  double right = b.maxX();
  // The clear button sits left of a shown right view, vertically centred.
  if (rightView_ && showsIn(rightViewMode_, editing_)) right -= rightView_->frame().width();
  return Rect(right - kClearButtonMargin - kClearButtonSize, b.midY() - kClearButtonSize / 2,
              kClearButtonSize, kClearButtonSize);
}

Rect TextField::textRect() const {
  Rect b = bounds();
  double left = b.x(), right = b.maxX();
  // Any border style insets the text by 7 points on each side.
  if (borderStyle_ != TextBorderStyle::None) {
    left += 7;
    right -= 7;
  }
  // Uses the side views' frames as layoutSubviews placed them.
  if (leftView_ && showsIn(leftViewMode_, editing_)) left = std::max(left, leftView_->frame().maxX());
  if (rightView_ && showsIn(rightViewMode_, editing_)) right = std::min(right, rightView_->frame().x());
  if (showsClearButton()) right = std::min(right, clearButtonRect().x());
  return Rect(left, b.y(), std::max(0.0, right - left), b.height());
}

std::optional<std::string> TextField::shownText() const {
  std::string shown = drawnText();
  return shown.empty() ? std::nullopt : std::optional<std::string>(std::move(shown));
}

std::string TextField::drawnText(bool* scrolled) const {
  if (scrolled) *scrolled = false;
  // A field not laid out yet draws nothing; it is told by all it holds.
  if (bounds().width() <= 0) return text_.empty() ? placeholder_ : displayText();
  if (!text_.empty()) return visibleText(scrolled);
  return lineAsDrawn(placeholder_, font_, textRect().width(), LineBreakMode::TruncateTail);
}

std::string TextField::displayText() const {
  if (!secure_) return text_;
  std::string dots;
  // n is computed once, so splitCodePoints runs a single time.
  for (size_t i = 0, n = splitCodePoints(text_).size(); i < n; ++i) dots += kSecureDot;
  return dots;
}

std::string TextField::visibleText(bool* scrolled) const {
  if (scrolled) *scrolled = false;
  const std::string shown = displayText();
  const double width = textRect().width();
  // Allows half a point of overhang.
  const auto fits = [&](const std::string& text) { return textSize(text, font_).width <= width + 0.5; };
  if (shown.empty() || fits(shown)) return shown;
  const auto characters = splitCodePoints(shown);
  const auto join = [&](size_t from, size_t to) {
    std::string out;
    for (size_t i = from; i < to; ++i) out += characters[i];
    return out;
  };
  // The caret stands after this many characters (a character beyond the basic plane counts two
  // UTF-16 units; a dot stands for one character).
  size_t caret = characters.size();
  if (editing_) {
    size_t units = 0;
    caret = 0;
    const auto source = splitCodePoints(text_);
    while (caret < source.size() && units < selection_.location) units += utf16Length(source[caret++]);
  }
  size_t from = 0;
  if (editing_) {
    while (from < caret && !fits(join(from, caret))) ++from;
  }
  size_t to = from;
  while (to < characters.size() && fits(join(from, to + 1))) ++to;
  if (scrolled) *scrolled = from > 0;
  return join(from, to);
}

Size TextField::sizeThatFits(Size size) const {
  const Size t = textSize(text_.empty() ? placeholder_ : displayText(), font_);
  // Keeps at least the given width and at least one line's height.
  return Size{std::max(size.width, t.width), std::max(t.height, font_.lineHeight())};
}

void TextField::layoutSubviews() {
  const Rect b = bounds();
  if (leftView_) {
    const Rect f = leftView_->frame();
    // The side views keep their sizes, pinned to their edges and vertically centred.
    leftView_->setFrame(Rect(b.x(), b.midY() - f.height() / 2, f.width(), f.height()));
    leftView_->setHidden(!showsIn(leftViewMode_, editing_));
  }
  if (rightView_) {
    const Rect f = rightView_->frame();
    rightView_->setFrame(Rect(b.maxX() - f.width(), b.midY() - f.height() / 2, f.width(), f.height()));
    rightView_->setHidden(!showsIn(rightViewMode_, editing_));
  }
}

bool TextField::becomeFirstResponder() {
  if (isFirstResponder()) return true;
  if (!isEnabled() || !window()) return false;
  // Holds the field alive while delegate callbacks and actions run.
  auto keep = weak_from_this().lock();
  auto d = delegate();
  if (d && !d->textFieldShouldBeginEditing(*this)) return false;
  if (!View::becomeFirstResponder()) return false;
  // Set before layoutSubviews so the side views show for the editing state.
  editing_ = true;
  // Clearing on begin neither asks the delegate nor sends EditingChanged.
  if (clearsOnBeginEditing_) text_.clear();
  selection_ = TextRange{utf16Length(text_), 0};
  layoutSubviews();
  if (d) d->textFieldDidBeginEditing(*this);
  sendActions(ControlEvent::EditingDidBegin);
  if (Window* w = window()) w->keyboardFocusChanged();
  return true;
}

bool TextField::resignFirstResponder() {
  if (!isFirstResponder()) return true;
  auto keep = weak_from_this().lock();
  Window* w = window();
  // A forced resign from the window skips the delegate's veto.
  const bool forced = w && w->isForcingResign();
  auto d = delegate();
  if (!forced && d && !d->textFieldShouldEndEditing(*this)) return false;
  View::resignFirstResponder();
  editing_ = false;
  layoutSubviews();
  if (d) d->textFieldDidEndEditing(*this);
  sendActions(ControlEvent::EditingDidEnd);
  if (w) w->keyboardFocusChanged();
  return true;
}

bool TextField::replace(TextRange range, const std::string& replacement) {
  if (!editing_) return false;
  auto keep = weak_from_this().lock();
  if (auto d = delegate(); d && !d->textFieldShouldChangeCharacters(*this, range, replacement)) return false;
  text_ = replaceUtf16Range(text_, range, replacement);
  // The caret goes after the inserted text, clamped to the new length: "abc" with {1, 1} replaced
  // by "XY" becomes "aXYc" with the caret at 3.
  selection_ = TextRange{std::min(range.location + utf16Length(replacement), utf16Length(text_)), 0};
  setNeedsDisplay();
  sendActions(ControlEvent::EditingChanged);
  return true;
}

bool TextField::insertText(const std::string& text) {
  // Clamping first means the delegate sees a range inside the text.
  setSelectedRange(selection_);
  return replace(selection_, text);
}

bool TextField::deleteBackward() {
  setSelectedRange(selection_);
  TextRange range = selection_;
  if (range.length == 0) {
    if (range.location == 0) return false;
    // Deletes the code point before the caret: in "a😀" with the caret at 3 the range is {1, 2},
    // leaving "a".
    const TextRange last = lastCharacterRange(substringUtf16(text_, TextRange{0, range.location}));
    range = last;
  }
  return replace(range, "");
}

void TextField::pressReturn() {
  if (!editing_) return;
  auto keep = weak_from_this().lock();
  if (auto d = delegate(); d && !d->textFieldShouldReturn(*this)) return;
  // With no listener for EditingDidEndOnExit, return keeps the field editing.
  if (actionCount(ControlEvent::EditingDidEndOnExit) > 0) {
    sendActions(ControlEvent::EditingDidEndOnExit);
    resignFirstResponder();
  }
}

// Works whether or not the field is editing, and leaves the caret at 0.
bool TextField::clear() {
  auto keep = weak_from_this().lock();
  if (auto d = delegate(); d && !d->textFieldShouldClear(*this)) return false;
  text_.clear();
  selection_ = TextRange{};
  setNeedsDisplay();
  sendActions(ControlEvent::EditingChanged);
  return true;
}

void TextField::endTracking(const Touch& touch) {
  const Point p = touch.locationIn(this);
  if (!isInsideForTracking(p)) return;
  // The clear button's touch area extends 5 points past its drawn square; clearing this way does
  // not begin editing.
  if (showsClearButton() && clearButtonRect().insetBy(-5, -5).contains(p)) {
    clear();
    return;
  }
  if (!isFirstResponder()) becomeFirstResponder();
}

}  // namespace kit
