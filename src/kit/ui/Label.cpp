#include "kit/ui/Label.h"

#include <algorithm>

namespace kit {

Label::Label(const Rect& frame) : View(frame) { setUserInteractionEnabled(false); }

namespace {

bool isWordCharacter(const std::string& character) {
  return character.size() == 1 && character[0] != ' ' && character[0] != '\t' && character[0] != '\n';
}

// The text as drawn on one line. A line too wide for the label is shortened with "…" where the break
// mode says (the tail, head or middle); a wrapping label shows its first line only, and a clipping one
// the characters that fit its width.
std::string lineAsDrawn(const Label& label) {
  const std::string& whole = label.text();
  const LineBreakMode mode = label.lineBreakMode();
  const bool shortens = mode == LineBreakMode::TruncateTail || mode == LineBreakMode::TruncateHead ||
                        mode == LineBreakMode::TruncateMiddle;
  const double width = label.bounds().width();
  if (label.numberOfLines() != 1 || whole.empty() || width <= 0) return whole;
  const auto measure = [&](const std::string& text) {
    return textSize(text, label.font(), Size{kUnlimited, kUnlimited}, mode, 1).width;
  };
  const auto characters = splitCodePoints(whole);
  const auto join = [&](size_t from, size_t to) {
    std::string out;
    for (size_t i = from; i < to; ++i) out += characters[i];
    return out;
  };
  if (!shortens) {
    if (mode == LineBreakMode::Clip) {
      // Drawn whole and cut at the label's edge: what can be read is what fits (a glyph cut by less
      // than a point still reads).
      if (measure(whole) <= width + 1.0) return whole;
      size_t kept = 0;
      while (kept + 1 < characters.size() && measure(join(0, kept + 1)) <= width + 1.0) ++kept;
      return join(0, kept);
    }
    // Wrapped within the width, of which only the first line is drawn.
    const double oneLine = textSize("X", label.font()).height;
    const auto lines = [&](const std::string& text) {
      return textSize(text, label.font(), Size{width, kUnlimited}, mode, 0).height;
    };
    if (lines(whole) <= oneLine) return whole;
    size_t kept = 1;
    while (kept + 1 < characters.size() && lines(join(0, kept + 1)) <= oneLine) ++kept;
    // Word wrap does not cut a word: the line ends where the last word before the cut began.
    if (mode == LineBreakMode::WordWrap && isWordCharacter(characters[kept]) && isWordCharacter(characters[kept - 1])) {
      size_t space = kept;
      while (space > 0 && isWordCharacter(characters[space - 1])) --space;
      if (space > 0) kept = space;
    }
    std::string line = join(0, kept);
    while (!line.empty() && line.back() == ' ') line.pop_back();
    return line;
  }
  // As drawn: a line that overhangs by less than a point keeps all its characters.
  if (measure(whole) <= width + 1.0) return whole;
  static const std::string kEllipsis = "…";
  // The most characters that fit with the ellipsis, kept where the break mode keeps them.
  for (size_t kept = characters.size() - 1; kept > 0; --kept) {
    std::string candidate;
    switch (mode) {
      case LineBreakMode::TruncateHead:
        candidate = kEllipsis + join(characters.size() - kept, characters.size());
        break;
      case LineBreakMode::TruncateMiddle: {
        const size_t front = (kept + 1) / 2;
        candidate = join(0, front) + kEllipsis + join(characters.size() - (kept - front), characters.size());
        break;
      }
      default:
        candidate = join(0, kept) + kEllipsis;
        break;
    }
    if (measure(candidate) <= width) return candidate;
  }
  return kEllipsis;
}

}  // namespace

std::string Label::drawnText() const { return text_.empty() ? std::string() : lineAsDrawn(*this); }

// What a person reads: the text as drawn, shortened when it does not fit.
std::optional<std::string> Label::shownText() const {
  if (text_.empty()) return std::nullopt;
  std::string drawn = drawnText();
  return drawn.empty() ? std::nullopt : std::optional<std::string>(std::move(drawn));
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
