/*
 * Keeps a multi-line text, a placeholder and a selection counted in UTF-16 units on a scroll view
 * whose content height follows the wrapped text. Editing starts only through becomeFirstResponder,
 * which asks the delegate and moves the caret to the end. Every key ends in replace, which asks
 * the delegate, splices the text, moves the caret, recomputes the content size and reports the
 * change.
 */
#include "kit/ui/TextView.h"

#include <algorithm>
#include <cmath>

#include "kit/ui/Window.h"

namespace kit {

TextView::TextView(const Rect& frame) : ScrollView(frame) {
  setBackgroundColor(Color::white());
  setAlwaysBounceVertical(false);
}

void TextView::setText(std::string text) {
  text_ = std::move(text);
  // The caret goes after the last UTF-16 unit, so "héllo" puts it at {5, 0}.
  selection_ = TextRange{utf16Length(text_), 0};
  updateContentSize();
  setNeedsDisplay();
}

void TextView::setPlaceholder(std::string placeholder) {
  placeholder_ = std::move(placeholder);
  setNeedsDisplay();
}

std::string TextView::drawnText() const {
  const std::string& shown = text_.empty() ? placeholder_ : text_;
  const Rect box = textBox();
  // A view not laid out yet draws nothing; it is told by all it holds.
  if (shown.empty() || box.width() <= 0) return shown;
  const auto lines = textLines(shown, font_, box.width(), LineBreakMode::WordWrap);
  const double lineHeight = font_.lineHeight();
  size_t count = 0;
  if (text_.empty()) {
    // The placeholder shows as many whole lines as fit, at least one. With a box height of 30 and
    // a line height of 14, floor(2.14) gives 2. The 1e-9 lets an exact multiple such as 28/14
    // count in full even if the division rounds just below 2.
    count = std::min(lines.size(),
                     static_cast<size_t>(std::max(1.0, std::floor(box.height() / lineHeight + 1e-9))));
  } else {
    // A line of the text counts while its middle is inside the view. With a box top of 8, a line
    // height of 14 and a view bottom of 40, the middles are 15 and 29, and the third is 43, so
    // count stops at 2.
    while (count < lines.size() &&
           box.minY() + (static_cast<double>(count) + 0.5) * lineHeight <= bounds().maxY())
      ++count;
  }
  if (count == 0) return std::string();
  if (count == lines.size()) return shown;
  // Cuts the string at the end of the last counted line, so it always ends on a line boundary.
  return shown.substr(0, lines[count - 1].offset + lines[count - 1].length);
}

std::optional<std::string> TextView::shownText() const {
  std::string shown = drawnText();
  return shown.empty() ? std::nullopt : std::optional<std::string>(std::move(shown));
}

void TextView::setFont(const Font& font) {
  font_ = font;
  updateContentSize();
}

void TextView::setEditable(bool editable) {
  editable_ = editable;
  // The delegate can still refuse this resign, and then the view stays focused although it is no
  // longer editable.
  if (!editable && isFirstResponder()) resignFirstResponder();
}

void TextView::setTextContainerInset(const EdgeInsets& inset) {
  textInset_ = inset;
  updateContentSize();
}

void TextView::setSelectedRange(TextRange range) {
  const size_t length = utf16Length(text_);
  // Location is clamped first, so the subtraction below cannot underflow. For a length of 5, {7,3}
  // becomes {5,0} and {3,10} becomes {3,2}.
  range.location = std::min(range.location, length);
  range.length = std::min(range.length, length - range.location);
  selection_ = range;
  if (auto d = delegate()) d->textViewDidChangeSelection(*this);
}

void TextView::updateContentSize() {
  const Rect b = bounds();
  // A width of zero or less measures without wrapping instead of wrapping at nothing.
  const double width = std::max(0.0, b.width() - textInset_.left - textInset_.right);
  const Size t =
      textSize(text_, font_, Size{width > 0 ? width : kUnlimited, kUnlimited}, LineBreakMode::WordWrap);
  setContentSize(Size{b.width(), t.height + textInset_.top + textInset_.bottom});
}

void TextView::boundsDidChange(const Rect& oldBounds) {
  // Only a width change alters the wrapping, so a height change does not remeasure.
  if (oldBounds.size.width != bounds().size.width) updateContentSize();
  ScrollView::boundsDidChange(oldBounds);
}

bool TextView::becomeFirstResponder() {
  if (isFirstResponder()) return true;
  if (!editable_ || !window()) return false;
  // Holds the view alive while delegate callbacks run.
  auto keep = weak_from_this().lock();
  auto d = delegate();
  if (d && !d->textViewShouldBeginEditing(*this)) return false;
  // The window can still refuse focus, and then editing does not start.
  if (!View::becomeFirstResponder()) return false;
  editing_ = true;
  selection_ = TextRange{utf16Length(text_), 0};
  if (d) d->textViewDidBeginEditing(*this);
  if (Window* w = window()) w->keyboardFocusChanged();
  return true;
}

bool TextView::resignFirstResponder() {
  if (!isFirstResponder()) return true;
  auto keep = weak_from_this().lock();
  Window* w = window();
  // A forced resign skips the delegate's veto, but the delegate is still told that editing ended.
  const bool forced = w && w->isForcingResign();
  auto d = delegate();
  if (!forced && d && !d->textViewShouldEndEditing(*this)) return false;
  View::resignFirstResponder();
  editing_ = false;
  if (d) d->textViewDidEndEditing(*this);
  if (w) w->keyboardFocusChanged();
  return true;
}

bool TextView::replace(TextRange range, const std::string& replacement) {
  if (!editing_) return false;
  auto keep = weak_from_this().lock();
  auto d = delegate();
  if (d && !d->textViewShouldChangeText(*this, range, replacement)) return false;
  // Checked again because the delegate may have ended editing inside its check.
  if (!editing_) return false;  // the delegate ended editing instead
  text_ = replaceUtf16Range(text_, range, replacement);
  // The caret goes after the inserted text. Replacing {2,3} of "abcdefg" with "XY" gives "abXYfg"
  // with the caret at 4.
  selection_ = TextRange{std::min(range.location + utf16Length(replacement), utf16Length(text_)), 0};
  updateContentSize();
  setNeedsDisplay();
  if (d) d->textViewDidChange(*this);
  return true;
}

bool TextView::insertText(const std::string& text) {
  // Clamps the stored selection to the current text before using it. This also sends the
  // selection-change callback on every keystroke.
  setSelectedRange(selection_);
  return replace(selection_, text);
}

bool TextView::deleteBackward() {
  TextRange range = selection_;
  if (range.length == 0) {
    // A caret at the very start has nothing before it, so nothing is deleted.
    if (range.location == 0) return false;
    range = lastCharacterRange(substringUtf16(text_, TextRange{0, range.location}));
  }
  return replace(range, "");
}

void TextView::touchesEnded(const Touches& touches) {
  // The first tap on an editable view only starts editing and is not passed on to the scroll view.
  if (editable_ && !isFirstResponder()) {
    becomeFirstResponder();
    return;
  }
  ScrollView::touchesEnded(touches);
}

}  // namespace kit
