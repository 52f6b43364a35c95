#pragma once
// A chart's point marker: an outer disc and, when an inner colour is set, an inner disc inset by
// `radio` of the size on every side.
#include <optional>

#include "kit/foundation/Color.h"
#include "kit/ui/View.h"

namespace kestrova {

class KLGCircle : public kit::View {
 public:
  explicit KLGCircle(const kit::Rect& frame = kit::Rect());

  void draw(kit::GraphicsContext& context) override;

  kit::Color colorDot = kit::Color::clear();
  std::optional<kit::Color> colorInsetDot;
  float radio = 0;
};

}  // namespace kestrova
