#pragma once
// A read-only text: font, colours, alignment, line count and break mode, with optional ranges
// styled in other colours or fonts.

#include <optional>
#include <string>
#include <vector>

#include "kit/ui/Font.h"
#include "kit/ui/Text.h"
#include "kit/ui/View.h"

namespace kit {

// A styled stretch of a label's text (UTF-16 range); unset parts keep the label's own style.
struct TextStyleRun {
  TextRange range;
  std::optional<Color> color;
  std::optional<Font> font;
  bool operator==(const TextStyleRun&) const = default;
};

class Label : public View {
 public:
  explicit Label(const Rect& frame = Rect());

  const std::string& text() const { return text_; }
  void setText(std::string text);
  std::optional<std::string> shownText() const override;
  // The text as it is drawn: one line shortened with "…" as the break mode says, or cut at the
  // width (what fits of a clip); of a wrap, the lines the label's height holds.
  std::string drawnText() const;
  const Font& font() const { return font_; }
  void setFont(const Font& font);
  const Color& textColor() const { return textColor_; }
  void setTextColor(const Color& color);
  const std::optional<Color>& highlightedTextColor() const { return highlightedTextColor_; }
  void setHighlightedTextColor(std::optional<Color> color) { highlightedTextColor_ = color; }
  bool isHighlighted() const { return highlighted_; }
  void setHighlighted(bool highlighted);
  // The colour the text shows in now.
  Color currentTextColor() const;
  TextAlignment textAlignment() const { return alignment_; }
  void setTextAlignment(TextAlignment alignment);
  // 0 = as many lines as the text needs.
  int numberOfLines() const { return numberOfLines_; }
  void setNumberOfLines(int lines);
  LineBreakMode lineBreakMode() const { return lineBreakMode_; }
  void setLineBreakMode(LineBreakMode mode);
  bool isEnabled() const { return enabled_; }
  void setEnabled(bool enabled) { enabled_ = enabled; }

  // Styled runs over the text; setText clears them.
  const std::vector<TextStyleRun>& styleRuns() const { return runs_; }
  void setStyledText(std::string text, std::vector<TextStyleRun> runs);
  void addStyleRun(const TextStyleRun& run);

  // The text's size under the label's font, lines and break mode, within `size` (a width of 0 or
  // less means unlimited).
  Size sizeThatFits(Size size) const override;
  // The box the text occupies inside the bounds, vertically centred as drawn.
  Rect textRect() const;

 private:
  std::string text_;
  Font font_ = Font::system(17);
  Color textColor_ = Color::black();
  std::optional<Color> highlightedTextColor_;
  bool highlighted_ = false;
  TextAlignment alignment_ = TextAlignment::Left;
  int numberOfLines_ = 1;
  LineBreakMode lineBreakMode_ = LineBreakMode::TruncateTail;
  bool enabled_ = true;
  std::vector<TextStyleRun> runs_;
};

}  // namespace kit
