/*
 * Stores the progress clamped to 0...1 and asks for a redraw; the animated flag is ignored.
 */
#include "kit/ui/ProgressView.h"

#include <algorithm>

namespace kit {

ProgressView::ProgressView(const Rect& frame, ProgressViewStyle style) : View(frame), style_(style) {
  setUserInteractionEnabled(false);
}

void ProgressView::setProgress(double progress, bool) {
  progress_ = std::clamp(progress, 0.0, 1.0);
  setNeedsDisplay();
}

}  // namespace kit
