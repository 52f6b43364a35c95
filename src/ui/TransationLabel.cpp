/*
 * Draws rows with a grey title on the left and a right-aligned value, colouring orange the values
 * whose index is in the highlight list. Values are measured in the 14-point system font over a
 * column of formScreenWidth() - 114 points. A value that fits on one line takes a 29-point row; a
 * wrapped value takes its own height plus an allowance. heightForValues adds up the same pitch
 * that drawCommands steps by, so a view sized with it fits its rows.
 */
#include "ui/TransationLabel.h"

#include <algorithm>
#include <cmath>

#include "kit/ui/Text.h"
#include "ui/FormCellSupport.h"

namespace kestrova {

namespace {

const kit::Font kFont = kit::Font::system(14);

double valueColumnWidth() { return formScreenWidth() - 114; }

// The height of one line of text, rounded up and measured from a short sample.
double lineHeight() { return std::ceil(kit::textSize("一行", kFont).height); }

double valueHeight(const std::string& value) {
  // The value is wrapped to the column width, with the height capped at 1000, and rounded up.
  return std::ceil(kit::textSize(value, kFont, kit::Size{valueColumnWidth(), 1000}).height);
}

double rowPitch(const std::string& value) {
  const double l = lineHeight();
  const double h = valueHeight(value);
  // With a line height of 17, a one-line value gives 29. A two-line value of height 34 gives 34 +
  // 15 - (17 - 14) = 46.
  return h <= l ? 29 : h + 15 - (l - 14);
}

}  // namespace

TransationLabel::TransationLabel(const kit::Rect& frame, std::vector<std::string> titles,
                                 std::vector<std::string> values, int highlightIndex)
    : TransationLabel(frame, std::move(titles), std::move(values), std::vector<int>{highlightIndex}) {}

TransationLabel::TransationLabel(const kit::Rect& frame, std::vector<std::string> titles,
                                 std::vector<std::string> values, std::vector<int> highlightIndexArray)
    : kit::View(frame),
      titles_(std::move(titles)),
      values_(std::move(values)),
      hilightIndexArray_(std::move(highlightIndexArray)) {
  setBackgroundColor(kit::Color::clear());
}

double TransationLabel::heightForTitles(const std::vector<std::string>& titles) {
  // Three titles give 29 * 3 + 15 = 102. The row heights of the values are not taken into account
  // here.
  return titles.empty() ? 0 : 29.0 * static_cast<double>(titles.size()) + 15;
}

double TransationLabel::heightForValues(const std::vector<std::string>& values) {
  if (values.empty()) return 0;
  // Starts from the same 15-point top margin that drawCommands starts its y at.
  double height = 15;
  for (const auto& value : values) height += rowPitch(value);
  return height;
}

DrawCommands TransationLabel::drawCommands() const {
  DrawCommands commands;
  const double w = bounds().size.width;
  const double v = valueColumnWidth();
  const double l = lineHeight();
  double y = 15;
  // The rows follow the values, so titles beyond the number of values are never drawn.
  for (size_t i = 0; i < values_.size(); ++i) {
    // A title missing for a row leaves its place empty.
    if (i < titles_.size()) {
      commands.texts.push_back(
          {titles_[i], kit::Rect(15, y, w - 30, 14), textStyle(kFont, rgb255(102, 102, 102))});
    }
    const double h = valueHeight(values_[i]);
    const bool hilight = std::find(hilightIndexArray_.begin(), hilightIndexArray_.end(),
                                   static_cast<int>(i)) != hilightIndexArray_.end();
    const kit::TextStyle style =
        textStyle(kFont, hilight ? rgb255(255, 114, 0) : rgb255(165, 165, 165), kit::TextAlignment::Right);
    // The value's box ends 15 points from the right edge. A one-line value is 14 points tall; a
    // wrapped value gets its measured height.
    commands.texts.push_back({values_[i], kit::Rect(w - 15 - v, y, v, h > l ? h : 14), style});
    y += rowPitch(values_[i]);
  }
  return commands;
}

void TransationLabel::draw(kit::GraphicsContext& context) {
  // The base view draws first, so the texts paint over its background.
  kit::View::draw(context);
  drawCommands().drawInto(context);
}

}  // namespace kestrova
