#include "kit/ui/Label.h"

#include <algorithm>
#include <functional>

namespace kit {

Label::Label(const Rect& frame) : View(frame) { setUserInteractionEnabled(false); }

namespace {

bool isWordCharacter(const std::string& character) {
  return character.size() == 1 && character[0] != ' ' && character[0] != '\t' && character[0] != '\n';
}

// The characters [from, to) as one text.
std::string joined(const std::vector<std::string>& characters, size_t from, size_t to) {
  std::string out;
  for (size_t i = from; i < to; ++i) out += characters[i];
  return out;
}

// The text as drawn. A label of one line too wide for it is shortened with "…" where the break mode
// says (the tail, head or middle), and a clipping one shows the characters that fit its width. A
// wrapping label shows the lines its height holds (one line: its first line only); when the text
// needs more, a shortening mode ends the last line shown with the rest of the text shortened.
std::string textAsDrawn(const Label& label) {
  const std::string& whole = label.text();
  const LineBreakMode mode = label.lineBreakMode();
  const bool shortens = mode == LineBreakMode::TruncateTail || mode == LineBreakMode::TruncateHead ||
                        mode == LineBreakMode::TruncateMiddle;
  const double width = label.bounds().width();
  if (whole.empty() || width <= 0) return whole;
  const auto characters = splitCodePoints(whole);
  const auto join = [&](size_t from, size_t to) { return joined(characters, from, to); };
  const bool oneLine = label.numberOfLines() == 1;
  // One line: drawn whole and cut at the label's edge (what fits can be read), or shortened with
  // "…" where the break mode says.
  if (oneLine && (mode == LineBreakMode::Clip || shortens))
    return lineAsDrawn(whole, label.font(), width, mode);
  // Wrapped within the width: the lines drawn are those the label's height (and its line limit)
  // holds, at least one.
  const auto wrappedHeight = [&](const std::string& text) {
    return textSize(text, label.font(), Size{width, kUnlimited}, shortens ? LineBreakMode::WordWrap : mode, 0)
        .height;
  };
  const double lineHeight = label.font().lineHeight();
  int shownLines =
      lineHeight > 0 ? std::max(1, static_cast<int>(label.bounds().height() / lineHeight + 1e-9)) : 1;
  if (label.numberOfLines() > 0) shownLines = std::min(shownLines, label.numberOfLines());
  // (A measured height is rounded up to a whole point.)
  const auto fitsLines = [&](const std::string& text, int count) {
    return wrappedHeight(text) < lineHeight * count + 1.0;
  };
  if (fitsLines(whole, shownLines)) return whole;
  // The longest start of the text that fits the lines before the last one shortened (all of them
  // when nothing is shortened): wrapping keeps a start's lines as they are, so it can be searched.
  const int keptLines = shortens ? shownLines - 1 : shownLines;
  size_t kept = 0;
  if (keptLines > 0) {
    size_t low = 1, high = characters.size() - 1;
    while (low <= high) {
      const size_t middle = low + (high - low) / 2;
      if (fitsLines(join(0, middle), keptLines)) {
        kept = middle;
        low = middle + 1;
      } else {
        high = middle - 1;
      }
    }
    // Word wrap does not cut a word: the line ends where the last word before the cut began.
    if ((mode == LineBreakMode::WordWrap || shortens) && kept > 0 && kept < characters.size() &&
        isWordCharacter(characters[kept]) && isWordCharacter(characters[kept - 1])) {
      size_t space = kept;
      while (space > 0 && isWordCharacter(characters[space - 1])) --space;
      if (space > 0) kept = space;
    }
  }
  if (shortens) {
    // The last line shown carries the rest of the text, shortened to the width; its line ends read
    // as spaces.
    std::string restText;
    for (size_t i = kept; i < characters.size(); ++i)
      restText += characters[i] == "\n" || characters[i] == "\r" ? std::string(" ") : characters[i];
    return join(0, kept) + lineAsDrawn(restText, label.font(), width, mode);
  }
  std::string lines = join(0, kept);
  while (!lines.empty() && (lines.back() == ' ' || lines.back() == '\n')) lines.pop_back();
  return lines;
}

}  // namespace

std::string Label::drawnText() const { return text_.empty() ? std::string() : textAsDrawn(*this); }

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
