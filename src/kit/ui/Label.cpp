#include "kit/ui/Label.h"

#include <algorithm>

namespace kit {

Label::Label(const Rect& frame) : View(frame) { setUserInteractionEnabled(false); }

std::optional<std::string> Label::shownText() const {
  return text_.empty() ? std::nullopt : std::optional<std::string>(text_);
}

void Label::setText(std::string text) {
  text_ = std::move(text);
  runs_.clear();
  setNeedsDisplay();
}

void Label::setStyledText(std::string text, std::vector<TextStyleRun> runs) {
  text_ = std::move(text);
  runs_ = std::move(runs);
  setNeedsDisplay();
}

void Label::addStyleRun(const TextStyleRun& run) {
  runs_.push_back(run);
  setNeedsDisplay();
}

void Label::setFont(const Font& font) {
  font_ = font;
  setNeedsDisplay();
}

void Label::setTextColor(const Color& color) {
  textColor_ = color;
  setNeedsDisplay();
}

void Label::setHighlighted(bool highlighted) {
  highlighted_ = highlighted;
  setNeedsDisplay();
}

Color Label::currentTextColor() const {
  if (highlighted_ && highlightedTextColor_) return *highlightedTextColor_;
  return textColor_;
}

void Label::setTextAlignment(TextAlignment alignment) {
  alignment_ = alignment;
  setNeedsDisplay();
}

void Label::setNumberOfLines(int lines) {
  numberOfLines_ = std::max(0, lines);
  setNeedsDisplay();
}

void Label::setLineBreakMode(LineBreakMode mode) {
  lineBreakMode_ = mode;
  setNeedsDisplay();
}

Size Label::sizeThatFits(Size size) const {
  Size constraint{kUnlimited, kUnlimited};
  if (numberOfLines_ != 1 && size.width > 0) constraint.width = size.width;
  return textSize(text_, font_, constraint, lineBreakMode_, numberOfLines_);
}

Rect Label::textRect() const {
  const Rect b = bounds();
  Size s = textSize(text_, font_, Size{numberOfLines_ == 1 ? kUnlimited : b.width(), b.height()},
                    lineBreakMode_, numberOfLines_);
  s.width = std::min(s.width, b.width());
  s.height = std::min(s.height, b.height());
  double x = b.x();
  switch (alignment_) {
    case TextAlignment::Center:
      x += (b.width() - s.width) / 2;
      break;
    case TextAlignment::Right:
      x += b.width() - s.width;
      break;
    default:
      break;
  }
  return Rect(x, b.y() + (b.height() - s.height) / 2, s.width, s.height);
}

}  // namespace kit
