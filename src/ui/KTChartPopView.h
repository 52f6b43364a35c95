#pragma once
// A chart's value bubble: a rounded box half the view's width with a small pointer whose tip is the
// view's bottom centre, and the value text in the box. `popType` shifts the box against the pointer.
#include <string>

#include "kit/foundation/Color.h"
#include "kit/ui/View.h"

namespace kestrova {

class KTChartPopView : public kit::View {
 public:
  explicit KTChartPopView(const kit::Rect& frame = kit::Rect());

  void draw(kit::GraphicsContext& context) override;
  // The text box within `rect` (the bounds in practice).
  kit::Rect boxRect(const kit::Rect& rect) const;

  int popType = 0;
  std::string text;
  bool needPopBubble = false;
  kit::Color backColor = kit::Color::clear();
  kit::Color textColor = kit::Color::black();
};

}  // namespace kestrova
