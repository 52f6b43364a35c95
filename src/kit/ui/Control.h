#pragma once
// Controls: views with enabled/selected/highlighted states that send actions for events, tracking
// a finger like the phone's controls do.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "kit/ui/View.h"

namespace kit {

enum class ControlEvent : std::uint32_t {
  TouchDown = 1u << 0,
  TouchDownRepeat = 1u << 1,
  TouchDragInside = 1u << 2,
  TouchDragOutside = 1u << 3,
  TouchDragEnter = 1u << 4,
  TouchDragExit = 1u << 5,
  TouchUpInside = 1u << 6,
  TouchUpOutside = 1u << 7,
  TouchCancel = 1u << 8,
  ValueChanged = 1u << 12,
  EditingDidBegin = 1u << 16,
  EditingChanged = 1u << 17,
  EditingDidEnd = 1u << 18,
  EditingDidEndOnExit = 1u << 19,
  AllTouchEvents = 0xFFFu,
  AllEditingEvents = 0xF0000u,
  AllEvents = 0xFFFFFFFFu,
};
constexpr ControlEvent operator|(ControlEvent a, ControlEvent b) {
  return static_cast<ControlEvent>(static_cast<std::uint32_t>(a) | static_cast<std::uint32_t>(b));
}
constexpr bool intersects(ControlEvent a, ControlEvent b) {
  return (static_cast<std::uint32_t>(a) & static_cast<std::uint32_t>(b)) != 0;
}

// A control's state as a bit set; a state's value (title, colour, image) falls back to Normal.
namespace controlstate {
enum State : unsigned { Normal = 0, Highlighted = 1, Disabled = 2, Selected = 4 };
}  // namespace controlstate

enum class HorizontalAlignment { Center, Left, Right, Fill };
enum class VerticalAlignment { Center, Top, Bottom, Fill };

class Control : public View {
 public:
  using Action = std::function<void(Control&)>;
  using ActionId = std::uint64_t;

  explicit Control(const Rect& frame = Rect());

  bool isEnabled() const { return enabled_; }
  virtual void setEnabled(bool enabled);
  bool isSelected() const { return selected_; }
  virtual void setSelected(bool selected);
  bool isHighlighted() const { return highlighted_; }
  virtual void setHighlighted(bool highlighted);
  unsigned state() const;

  HorizontalAlignment contentHorizontalAlignment() const { return horizontalAlignment_; }
  void setContentHorizontalAlignment(HorizontalAlignment a) {
    horizontalAlignment_ = a;
    setNeedsLayout();
  }
  VerticalAlignment contentVerticalAlignment() const { return verticalAlignment_; }
  void setContentVerticalAlignment(VerticalAlignment a) {
    verticalAlignment_ = a;
    setNeedsLayout();
  }

  // --- Actions per event.
  ActionId addAction(ControlEvent events, Action action);
  // Calls `method` on `target` while it lives.
  template <class T>
  ActionId addTarget(const std::shared_ptr<T>& target, void (T::*method)(Control&), ControlEvent events) {
    std::weak_ptr<T> weak = target;
    return addAction(events, [weak, method](Control& c) {
      if (auto t = weak.lock()) ((*t).*method)(c);
    });
  }
  template <class T>
  ActionId addTarget(const std::shared_ptr<T>& target, void (T::*method)(), ControlEvent events) {
    std::weak_ptr<T> weak = target;
    return addAction(events, [weak, method](Control&) {
      if (auto t = weak.lock()) ((*t).*method)();
    });
  }
  void removeAction(ActionId id);
  void removeAllActions(ControlEvent events = ControlEvent::AllEvents);
  size_t actionCount(ControlEvent events) const;
  // Runs the actions registered for any of `events`, in the order they were added.
  void sendActions(ControlEvent events);

  bool isTracking() const { return tracking_; }
  bool isTouchInside() const { return touchInside_; }

  View* hitTest(Point point) override;
  bool gestureRecognizerShouldBegin(GestureRecognizer& recognizer) override;

 protected:
  // Finger tracking; return false from begin/continue to stop tracking.
  virtual bool beginTracking(const Touch& touch);
  virtual bool continueTracking(const Touch& touch);
  virtual void endTracking(const Touch& touch);
  virtual void cancelTracking();
  // Whether a finger at `point` (own coordinates) counts as inside, for highlight and touch-up.
  virtual bool isInsideForTracking(Point point) const;

  void touchesBegan(const Touches& touches) override;
  void touchesMoved(const Touches& touches) override;
  void touchesEnded(const Touches& touches) override;
  void touchesCancelled(const Touches& touches) override;

 private:
  struct Target {
    ActionId id;
    ControlEvent events;
    Action action;
  };
  std::vector<Target> targets_;
  ActionId nextId_ = 1;
  bool enabled_ = true;
  bool selected_ = false;
  bool highlighted_ = false;
  bool tracking_ = false;
  bool touchInside_ = false;
  int trackedTouch_ = -1;
  HorizontalAlignment horizontalAlignment_ = HorizontalAlignment::Center;
  VerticalAlignment verticalAlignment_ = VerticalAlignment::Center;
};

}  // namespace kit
