#pragma once
// The line chart's entrance: segments (and, for the small home line, dots) fade in from left to
// right on the clock; the last segment of a graph reports the end to the delegate.
#include <memory>

#include "kit/foundation/Geometry.h"

namespace kestrova {

class KLGAnimations;
class KLGCircle;
class KLGLine;

class KLGAnimationDelegate {
 public:
  virtual ~KLGAnimationDelegate() = default;
  virtual void animationsNeedPopupView(KLGAnimations& animator, kit::Point fromPoint) = 0;
};

class KLGAnimations : public std::enable_shared_from_this<KLGAnimations> {
 public:
  // Blinks a dot in and out.
  void animationForDot(int index, const std::shared_ptr<KLGCircle>& circleDot, int animationSpeed);
  // Fades a segment in; with needPopupView the delegate hears when it has appeared.
  void animationForLine(int index, const std::shared_ptr<KLGLine>& line, int animationSpeed,
                        bool needPopupView);
  // Fades a segment and a dot in together.
  void animationForLine(int index, const std::shared_ptr<KLGLine>& line, int animationSpeed,
                        const std::shared_ptr<KLGCircle>& dot);

  std::weak_ptr<KLGAnimationDelegate> delegate;
  kit::Point point;
};

}  // namespace kestrova
