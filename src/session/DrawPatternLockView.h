#pragma once
// The area of the pattern lock that holds the nine dots and draws the track line: from the first dot
// of the stroke through the others, in order, to where the finger is now.
#include <memory>
#include <optional>
#include <vector>

#include "kit/foundation/Geometry.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/View.h"

namespace kestrova {

class DrawPatternLockView : public kit::View {
 public:
  static constexpr double kLineWidth = 5;
  static constexpr double kLineAlpha = 0.3;

  explicit DrawPatternLockView(const kit::Rect& frame = kit::Rect());

  // The end of the track line; none until the next move once a drawing has used it.
  const std::optional<kit::Point>& trackPointValue() const { return trackPoint_; }
  const std::vector<std::shared_ptr<kit::ImageView>>& dotViews() const { return dotViews_; }

  // Moves the end of the line to `point`; a coordinate that is not above 0 becomes 1.
  void drawLineFromLastDotTo(kit::Point point);
  void addDotView(std::shared_ptr<kit::ImageView> dot);
  void clearDotViews();

  // The dots, in subview order (column by column), centred on a grid of a third of the width.
  void layoutSubviews() override;
  void draw(kit::GraphicsContext& context) override;

  std::string className() const override { return "DrawPatternLockView"; }

 private:
  std::optional<kit::Point> trackPoint_;
  std::vector<std::shared_ptr<kit::ImageView>> dotViews_;
};

}  // namespace kestrova
