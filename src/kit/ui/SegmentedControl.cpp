/*
 * Keeps one label per segment in a vector, with the index of the selected segment, which
 * insertions and removals shift so it keeps naming the same segment. After a selection or
 * enablement change styleLabels recolours from the vector, and after a structure or width change
 * layoutSubviews reframes. segmentRect splits the width between fixed and flexible segments, and
 * endTracking uses it to find the segment under the lifted finger and select it.
 */
#include "kit/ui/SegmentedControl.h"

#include <algorithm>

namespace kit {

// 60 points per title and 29 high; three titles make a control 180 wide.
SegmentedControl::SegmentedControl(std::vector<std::string> titles) : Control(Rect(0, 0, 0, 29)) {
  setFrame(Rect(0, 0, static_cast<double>(titles.size()) * 60, 29));
  for (size_t i = 0; i < titles.size(); ++i) insertSegment(titles[i], i);
}

void SegmentedControl::insertSegment(const std::string& title, size_t index) {
  Segment s;
  s.label = std::make_shared<Label>();
  s.label->setText(title);
  s.label->setFont(Font::system(13));
  s.label->setTextAlignment(TextAlignment::Center);
  // An index past the end appends.
  index = std::min(index, segments_.size());
  segments_.insert(segments_.begin() + static_cast<long>(index), s);
  addSubview(s.label);
  // A selection at or after the insertion point moves up one; kNoSegment (-1) is never reached by
  // this test. Example: selected 2, insert at 1, selected becomes 3.
  if (selected_ >= static_cast<int>(index)) ++selected_;
  styleLabels();
  layoutSubviews();
}

void SegmentedControl::removeSegment(size_t index) {
  if (index >= segments_.size()) return;
  segments_[index].label->removeFromSuperview();
  segments_.erase(segments_.begin() + static_cast<long>(index));
  // Removing the selected segment clears the selection; a later selected segment moves down one.
  if (selected_ == static_cast<int>(index)) {
    selected_ = kNoSegment;
  } else if (selected_ > static_cast<int>(index)) {
    --selected_;
  }
  styleLabels();
  layoutSubviews();
}

void SegmentedControl::removeAllSegments() {
  for (auto& s : segments_) s.label->removeFromSuperview();
  segments_.clear();
  selected_ = kNoSegment;
}

void SegmentedControl::setTitle(const std::string& title, size_t segment) {
  if (segment < segments_.size()) segments_[segment].label->setText(title);
}

std::string SegmentedControl::titleForSegment(size_t segment) const {
  return segment < segments_.size() ? segments_[segment].label->text() : std::string();
}

void SegmentedControl::setSegmentEnabled(bool enabled, size_t segment) {
  if (segment < segments_.size()) segments_[segment].enabled = enabled;
  styleLabels();
}

bool SegmentedControl::isSegmentEnabled(size_t segment) const {
  return segment < segments_.size() && segments_[segment].enabled;
}

// Negative widths become 0, which makes the segment flexible.
void SegmentedControl::setWidth(double width, size_t segment) {
  if (segment < segments_.size()) segments_[segment].width = std::max(0.0, width);
  layoutSubviews();
}

void SegmentedControl::setSelectedSegmentIndex(int index) {
  // Anything outside 0..count-1 clears the selection.
  selected_ = (index >= 0 && index < static_cast<int>(segments_.size())) ? index : kNoSegment;
  styleLabels();
}

void SegmentedControl::styleLabels() {
  const Color tint = tintColor().value_or(Color::hex(0x007AFF));
  for (size_t i = 0; i < segments_.size(); ++i) {
    // A momentary control shows every label in the tint, selected or not.
    const bool on = static_cast<int>(i) == selected_ && !momentary_;
    Color c = on ? Color::white() : tint;
    if (!segments_[i].enabled) c = c.withAlpha(0.4);
    segments_[i].label->setTextColor(c);
  }
  setNeedsDisplay();
}

// Fixed widths are taken first and the rest is shared by the flexible segments; an index out of
// range gives an empty rect. Example: bounds width 200, widths {50, 0, 0} give a share of 75 and
// rects starting at 0, 50 and 125.
Rect SegmentedControl::segmentRect(size_t segment) const {
  const Rect b = bounds();
  double fixed = 0;
  size_t flexible = 0;
  for (auto& s : segments_) {
    if (s.width > 0) {
      fixed += s.width;
    } else {
      ++flexible;
    }
  }
  // When fixed widths exceed the bounds, flexible segments get 0 rather than a negative width.
  const double share = flexible ? std::max(0.0, b.width() - fixed) / static_cast<double>(flexible) : 0;
  double x = b.x();
  for (size_t i = 0; i < segments_.size(); ++i) {
    const double w = segments_[i].width > 0 ? segments_[i].width : share;
    if (i == segment) return Rect(x, b.y(), w, b.height());
    x += w;
  }
  return Rect();
}

void SegmentedControl::layoutSubviews() {
  // Each label sits 4 points in from its segment's sides.
  for (size_t i = 0; i < segments_.size(); ++i) segments_[i].label->setFrame(segmentRect(i).insetBy(4, 0));
}

void SegmentedControl::endTracking(const Touch& touch) {
  const Point p = touch.locationIn(this);
  // A finger lifted outside the tracking area changes nothing.
  if (!isInsideForTracking(p)) return;
  for (size_t i = 0; i < segments_.size(); ++i) {
    if (!segmentRect(i).contains(p)) continue;
    // A tap on a disabled segment is consumed without a change.
    if (!segments_[i].enabled) return;
    // Tapping the shown selection again sends nothing; a momentary control sends ValueChanged on
    // every tap.
    if (static_cast<int>(i) == selected_ && !momentary_) return;
    selected_ = static_cast<int>(i);
    styleLabels();
    sendActions(ControlEvent::ValueChanged);
    return;
  }
}

}  // namespace kit
