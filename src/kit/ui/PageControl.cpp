/*
 * Keeps a page count and a current page clamped to it, lays the dots out as a centred row, and
 * turns a tap beside the current dot into a one-page step that sends ValueChanged.
 */
#include "kit/ui/PageControl.h"

#include <algorithm>

namespace kit {

PageControl::PageControl(const Rect& frame) : Control(frame) {}

void PageControl::setNumberOfPages(int pages) {
  pages_ = std::max(0, pages);
  setCurrentPage(current_);
}

void PageControl::setCurrentPage(int page) {
  current_ = std::clamp(page, 0, std::max(0, pages_ - 1));
  setNeedsDisplay();
}

Size PageControl::sizeForNumberOfPages(int pages) {
  // The last dot's trailing spacing is dropped, so three pages give 3 × 16 − 9 = 39 points of
  // width; zero or negative counts give width 0.
  return Size{pages > 0 ? pages * (kDotSize + kDotSpacing) - kDotSpacing : 0, 37};
}

Point PageControl::dotCenter(int page) const {
  const Rect b = bounds();
  const double width = sizeForNumberOfPages(pages_).width;
  const double x0 = b.midX() - width / 2;
  return Point{x0 + page * (kDotSize + kDotSpacing) + kDotSize / 2, b.midY()};
}

void PageControl::endTracking(const Touch& touch) {
  const Point p = touch.locationIn(this);
  if (!isInsideForTracking(p) || pages_ == 0) return;
  const int next = std::clamp(current_ + (p.x < dotCenter(current_).x ? -1 : 1), 0, pages_ - 1);
  if (next == current_) return;
  setCurrentPage(next);
  sendActions(ControlEvent::ValueChanged);
}

}  // namespace kit
