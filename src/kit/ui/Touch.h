#pragma once
// One finger on the screen, as the window delivers it to views and gesture recognizers.

#include <memory>
#include <vector>

#include "kit/dispatch/Clock.h"
#include "kit/foundation/Geometry.h"

namespace kit {

class View;
class Window;

enum class TouchPhase { Began, Moved, Stationary, Ended, Cancelled };

struct Touch {
  int id = 0;
  TouchPhase phase = TouchPhase::Began;
  Point locationInWindow;
  Point previousLocationInWindow;
  Clock::TimePoint timestamp{};
  int tapCount = 1;
  // The view hit when the finger went down; it keeps receiving this touch.
  std::shared_ptr<View> view;
  Window* window = nullptr;

  // The location in `view`'s coordinates (nullptr: the window's).
  Point locationIn(const View* view) const;
  Point previousLocationIn(const View* view) const;
};

using Touches = std::vector<Touch>;

}  // namespace kit
