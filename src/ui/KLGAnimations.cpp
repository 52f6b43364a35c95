/*
 * Runs the line chart's fade-ins through kit::View::animate, staggering each element by its index
 * so that segments appear from left to right. A speed of zero skips the animation and sets the
 * final alpha at once. Only the boolean line variant can report to the delegate, and only when
 * needPopupView is set.
 */
#include "ui/KLGAnimations.h"

#include "kit/ui/View.h"
#include "ui/KLGCircle.h"
#include "ui/KLGLine.h"

namespace kestrova {

namespace {

const kit::AnimationOptions kEaseOut{kit::AnimationCurve::EaseOut, false};

// Example: index 4 at speed 10 starts after 0.2 s, and at speed 4 after 0.5 s. Each caller returns
// before a speed of 0 reaches here.
double delayFor(int index, int speed) { return static_cast<double>(index) / (2.0 * speed); }

}  // namespace

void KLGAnimations::animationForDot(int index, const std::shared_ptr<KLGCircle>& circleDot,
                                    int animationSpeed) {
  if (!circleDot) return;
  if (animationSpeed == 0) {
    circleDot->setAlpha(0);
    return;
  }
  kit::View::animate(
      0.5, delayFor(index, animationSpeed), kEaseOut, [circleDot] { circleDot->setAlpha(0.8); },
      [circleDot](bool) { kit::View::animate(0.3, 0, kEaseOut, [circleDot] { circleDot->setAlpha(0); }); });
}

void KLGAnimations::animationForLine(int index, const std::shared_ptr<KLGLine>& line, int animationSpeed,
                                     bool needPopupView) {
  if (!line) return;
  if (animationSpeed == 0) {
    line->setAlpha(1);
    return;
  }
  // Capturing the animator keeps it alive until the fade ends; shared_from_this needs the animator
  // to be owned by a shared_ptr. With speed 0 the delegate is never called.
  std::shared_ptr<KLGAnimations> self = needPopupView ? shared_from_this() : nullptr;
  kit::View::animate(
      0.2, delayFor(index, animationSpeed), kEaseOut, [line] { line->setAlpha(1); },
      [line, self](bool) {
        if (!self) return;
        if (auto d = self->delegate.lock()) d->animationsNeedPopupView(*self, self->point);
      });
}

void KLGAnimations::animationForLine(int index, const std::shared_ptr<KLGLine>& line, int animationSpeed,
                                     const std::shared_ptr<KLGCircle>& dot) {
  if (!line) return;
  if (animationSpeed == 0) {
    line->setAlpha(1);
    return;
  }
  const double delay = delayFor(index, animationSpeed);
  kit::View::animate(
      0.5, delay, kEaseOut, [line] { line->setAlpha(1); }, [line](bool) {});
  if (dot)
    kit::View::animate(
        0.5, delay, kEaseOut, [dot] { dot->setAlpha(1); }, [dot](bool) {});
}

}  // namespace kestrova
