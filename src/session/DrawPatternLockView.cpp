#include "session/DrawPatternLockView.h"

#include "kit/graphics/GraphicsContext.h"

namespace kestrova {

DrawPatternLockView::DrawPatternLockView(const kit::Rect& frame) : View(frame) {}

void DrawPatternLockView::drawLineFromLastDotTo(kit::Point point) {
  trackPoint_ = kit::Point{point.x > 0 ? point.x : 1, point.y > 0 ? point.y : 1};
  setNeedsDisplay();
}

void DrawPatternLockView::addDotView(std::shared_ptr<kit::ImageView> dot) {
  if (dot) dotViews_.push_back(std::move(dot));
}

void DrawPatternLockView::clearDotViews() { dotViews_.clear(); }

void DrawPatternLockView::layoutSubviews() {
  // Whole points, truncating, as the grid has always been measured; both axes follow the width so
  // the grid stays square.
  const int cell = static_cast<int>(bounds().size.width / 3);
  int k = 0;
  for (const auto& subview : subviews()) {
    if (!dynamic_cast<kit::ImageView*>(subview.get())) continue;
    subview->setCenter(kit::Point{static_cast<double>(cell / 2 + cell * (k / 3)),
                                  static_cast<double>(cell / 3 + cell * (k % 3))});
    ++k;
  }
}

void DrawPatternLockView::draw(kit::GraphicsContext& context) {
  View::draw(context);
  if (!trackPoint_) return;
  if (!dotViews_.empty()) {
    context.save();
    context.beginPath();
    context.moveTo(dotViews_.front()->center());
    for (size_t i = 1; i < dotViews_.size(); ++i) context.lineTo(dotViews_[i]->center());
    context.lineTo(*trackPoint_);
    context.setLineWidth(kLineWidth);
    context.setLineCap(kit::LineCap::Round);
    context.setLineJoin(kit::LineJoin::Round);
    context.setStrokeColor(kit::Color::white(1, kLineAlpha));
    context.strokePath();
    context.restore();
  }
  // The line belongs to the move that asked for it.
  trackPoint_.reset();
}

}  // namespace kestrova
