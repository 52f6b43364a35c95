/*
 * Lays out and draws a block of rows in 14-point text. setValueArray computes the view's height.
 * drawCommands lists the heading, each right-aligned value with its left title, and a closing
 * line. draw replays that list after the view's own drawing.
 */
#include "ui/InfoTableView.h"

#include <cmath>

#include "kit/ui/Text.h"
#include "ui/FormCellSupport.h"

namespace kestrova {

namespace {

const kit::Font kFont = kit::Font::system(14);

double lineHeight() { return std::ceil(kit::textSize("一行", kFont).height); }

double valueWidth() { return formScreenWidth() - 120; }

// A value's height when wrapped to the value column (screen width less 120), rounded up.
double rowHeight(const std::string& value) {
  return std::ceil(kit::textSize(value, kFont, kit::Size{valueWidth(), 1000}).height);
}

}  // namespace

void InfoTableView::setValueArray(std::vector<std::string> values) {
  valueArray_ = std::move(values);
  const double l = lineHeight();
  // Starts with 15 on top, or the heading line plus 30, then adds each row's height (at least one
  // line) plus 15. Two one-line values with no heading and 17-point lines give 15 + 32 + 32 = 79.
  double height = title_.empty() ? 15 : l + 30;
  for (const auto& value : valueArray_) height += std::max(rowHeight(value), l) + 15;
  kit::Rect frame = this->frame();
  frame.size.height = height;
  setFrame(frame);
  setNeedsDisplay();
}

DrawCommands InfoTableView::drawCommands() const {
  DrawCommands commands;
  const double w = bounds().size.width;
  const double l = lineHeight();
  const double v = valueWidth();
  double y = 15;
  if (!title_.empty()) {
    commands.texts.push_back(
        {title_, kit::Rect(15, 15, w - 30, l), textStyle(kit::Font::boldSystem(14), rgb255(102, 102, 102))});
    y = l + 30;
  }
  for (size_t i = 0; i < valueArray_.size(); ++i) {
    const double h = rowHeight(valueArray_[i]);
    // A colour list shorter than the rows leaves the rest in the default grey.
    const kit::Color color =
        !colorArray_.empty() && i < colorArray_.size() ? colorArray_[i] : rgb255(165, 165, 165);
    commands.texts.push_back(
        {valueArray_[i], kit::Rect(105, y, v, h),
         textStyle(kFont, color, kit::TextAlignment::Right, kit::LineBreakMode::CharWrap)});
    if (i < titleArray_.size()) {
      commands.texts.push_back(
          {titleArray_[i], kit::Rect(15, y, w - 30, h), textStyle(kFont, rgb255(165, 165, 165))});
    }
    y += h + 15;
  }
  // The closing line is half a point high and sits just above where a next row would start.
  commands.fills.push_back({kit::Rect(0, y - 0.5, w, 0.5), kit::Color::white(230 / 255.0)});
  return commands;
}

void InfoTableView::draw(kit::GraphicsContext& context) {
  kit::View::draw(context);
  drawCommands().drawInto(context);
}

}  // namespace kestrova
