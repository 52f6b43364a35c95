#pragma once
// View animations on the clock. The changes made inside an animation block take effect when the
// clock passes the block's delay + duration; until then the model keeps its old values and
// View::presentation() gives the interpolated state for drawing.

#include <functional>

#include "kit/foundation/Color.h"
#include "kit/foundation/Geometry.h"
#include "kit/ui/Transform.h"

namespace kit {

enum class AnimationCurve { EaseInOut, EaseIn, EaseOut, Linear };

struct AnimationOptions {
  AnimationCurve curve = AnimationCurve::EaseInOut;
  // Start from what is shown now (the interpolated state of a running animation) instead of that
  // animation's end state.
  bool beginFromCurrentState = false;
};

using AnimationChanges = std::function<void()>;
using AnimationCompletion = std::function<void(bool finished)>;

// The animatable part of a view.
struct AnimatableState {
  Point position;  // top-left of the untransformed frame, in the superview
  Rect bounds;
  double alpha = 1;
  Color backgroundColor = Color::clear();
  Transform transform;
  bool operator==(const AnimatableState&) const = default;

  // A point of the view's own coordinates in its superview, the transform turning about the middle.
  Point pointToSuperview(Point p) const;
};

namespace animated {
enum Field : unsigned {
  Position = 1,
  Size = 2,
  BoundsOrigin = 4,
  Alpha = 8,
  Background = 16,
  TransformField = 32,
  All = 63,
};
}  // namespace animated

// Eases a linear progress 0..1 by the curve.
double easeProgress(AnimationCurve curve, double t);

}  // namespace kit
