#pragma once
// The headless view tree. Every view keeps its geometry, colours, flags and subviews, so tests, the
// simulator and the renderer can read and drive it. Views are owned by shared_ptr: a superview owns
// its subviews, a subview knows its superview without owning it.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/foundation/Color.h"
#include "kit/foundation/Geometry.h"
#include "kit/ui/Animation.h"
#include "kit/ui/Touch.h"
#include "kit/ui/Transform.h"

namespace kit {

class GraphicsContext;  // supplied by the graphics layer
class GestureRecognizer;
class ViewController;
class Window;

namespace autoresizing {
enum Mask : unsigned {
  None = 0,
  FlexibleLeftMargin = 1 << 0,
  FlexibleWidth = 1 << 1,
  FlexibleRightMargin = 1 << 2,
  FlexibleTopMargin = 1 << 3,
  FlexibleHeight = 1 << 4,
  FlexibleBottomMargin = 1 << 5,
  FlexibleSize = FlexibleWidth | FlexibleHeight,
};
}  // namespace autoresizing

enum class ContentMode {
  ScaleToFill,
  ScaleAspectFit,
  ScaleAspectFill,
  Redraw,
  Center,
  Top,
  Bottom,
  Left,
  Right,
  TopLeft,
  TopRight,
  BottomLeft,
  BottomRight,
};

struct Shadow {
  Color color = Color::black();
  Size offset{0, -3};
  double opacity = 0;
  double radius = 3;
  bool operator==(const Shadow&) const = default;
};

class View : public std::enable_shared_from_this<View> {
 public:
  explicit View(const Rect& frame = Rect());
  virtual ~View();
  View(const View&) = delete;
  View& operator=(const View&) = delete;

  // The most derived class's name without namespaces, as dumps show it.
  virtual std::string className() const;
  // The text this view shows a user, as screen tests, dumps and the simulator find it: a label's
  // text, a button's title, a field's text or its placeholder while empty. None when it shows no
  // text of its own; a view that draws text itself says so here.
  virtual std::optional<std::string> shownText() const { return std::nullopt; }

  // --- Geometry. The frame is in the superview's coordinates; with a transform it is the box
  // around the transformed bounds. Bounds origin is the scroll offset of the content.
  Rect frame() const;
  void setFrame(const Rect& frame);
  Rect bounds() const { return bounds_; }
  void setBounds(const Rect& bounds);
  Point center() const;
  void setCenter(Point center);
  const Transform& transform() const { return transform_; }
  void setTransform(const Transform& transform);

  // --- Appearance.
  double alpha() const { return alpha_; }
  void setAlpha(double alpha);
  bool isHidden() const { return hidden_; }
  void setHidden(bool hidden);
  // Whether an overlay (an alert, a sheet, a progress box, a toast) asks or shows something of the
  // signed-in user's: such overlays go when the session ends. Alerts, sheets and dialogs answer from
  // the asker they are made with (kit::Asker); any other view serves the account.
  virtual bool servesAccount() const { return true; }
  // The screen whose question this overlay asks, the one its answer goes to; none by default.
  virtual std::shared_ptr<ViewController> screenAskedFor() const { return nullptr; }
  const Color& backgroundColor() const { return backgroundColor_; }
  void setBackgroundColor(const Color& color);
  bool clipsToBounds() const { return clipsToBounds_; }
  void setClipsToBounds(bool clips) { clipsToBounds_ = clips; }
  double cornerRadius() const { return cornerRadius_; }
  void setCornerRadius(double radius) { cornerRadius_ = radius; }
  double borderWidth() const { return borderWidth_; }
  void setBorderWidth(double width) { borderWidth_ = width; }
  const Color& borderColor() const { return borderColor_; }
  void setBorderColor(const Color& color) { borderColor_ = color; }
  const Shadow& shadow() const { return shadow_; }
  void setShadow(const Shadow& shadow) { shadow_ = shadow; }
  ContentMode contentMode() const { return contentMode_; }
  void setContentMode(ContentMode mode) { contentMode_ = mode; }
  // The tint of the view or, when unset, of its nearest ancestor that has one.
  std::optional<Color> tintColor() const;
  void setTintColor(std::optional<Color> color) { tintColor_ = color; }
  int tag() const { return tag_; }
  void setTag(int tag) { tag_ = tag; }

  // --- Interaction.
  bool isUserInteractionEnabled() const { return userInteractionEnabled_; }
  void setUserInteractionEnabled(bool enabled) { userInteractionEnabled_ = enabled; }
  bool isMultipleTouchEnabled() const { return multipleTouchEnabled_; }
  void setMultipleTouchEnabled(bool enabled) { multipleTouchEnabled_ = enabled; }

  // --- Autoresizing: applied to the subviews when this view's size changes.
  unsigned autoresizingMask() const { return autoresizingMask_; }
  void setAutoresizingMask(unsigned mask) { autoresizingMask_ = mask; }
  bool autoresizesSubviews() const { return autoresizesSubviews_; }
  void setAutoresizesSubviews(bool on) { autoresizesSubviews_ = on; }

  // --- The tree.
  View* superview() const { return superview_; }
  const std::vector<std::shared_ptr<View>>& subviews() const { return subviews_; }
  // The window at the root of this view's tree, if any.
  Window* window() const;
  void addSubview(const std::shared_ptr<View>& view);
  void insertSubview(const std::shared_ptr<View>& view, size_t index);
  void insertSubviewAbove(const std::shared_ptr<View>& view, const View* sibling);
  void insertSubviewBelow(const std::shared_ptr<View>& view, const View* sibling);
  void removeFromSuperview();
  void bringSubviewToFront(const View* view);
  void sendSubviewToBack(const View* view);
  void exchangeSubviews(size_t first, size_t second);
  bool isDescendantOf(const View* view) const;  // true for the view itself
  // Depth-first search of this view and its descendants.
  std::shared_ptr<View> viewWithTag(int tag);
  // Index among the superview's subviews, if any.
  std::optional<size_t> indexInSuperview() const;

  // --- Hit testing and conversion.
  // The deepest visible, interactive descendant containing `point` (this view's coordinates).
  virtual View* hitTest(Point point);
  virtual bool pointInside(Point point) const;
  // Converts between this view's coordinates and `other`'s; nullptr means the window (the root).
  Point convertPointTo(Point point, const View* other) const;
  Point convertPointFrom(Point point, const View* other) const;
  Rect convertRectTo(const Rect& rect, const View* other) const;
  Rect convertRectFrom(const Rect& rect, const View* other) const;
  // Maps a point of this view's bounds to its superview's coordinates, and back.
  Point pointToSuperview(Point point) const;
  Point pointFromSuperview(Point point) const;

  // --- Layout.
  virtual void layoutSubviews() {}
  // Marks the view for the next layout pass; a view asking while it lays itself out is ignored, so
  // a layout that adds subviews or sets sizes does not start another pass of itself.
  void setNeedsLayout();
  bool needsLayout() const { return needsLayout_; }
  // Lays out this view (when marked) and then its subtree.
  void layoutIfNeeded();
  virtual Size sizeThatFits(Size size) const;
  void sizeToFit();

  // --- Drawing: the renderer calls draw() and clears the flag.
  virtual void draw(GraphicsContext& context);
  void setNeedsDisplay() { needsDisplay_ = true; }
  bool needsDisplay() const { return needsDisplay_; }
  void clearNeedsDisplay() { needsDisplay_ = false; }

  // --- Touches. The default passes them on to the next responder (the superview).
  virtual void touchesBegan(const Touches& touches);
  virtual void touchesMoved(const Touches& touches);
  virtual void touchesEnded(const Touches& touches);
  virtual void touchesCancelled(const Touches& touches);

  // --- Gesture recognizers attached to this view.
  void addGestureRecognizer(const std::shared_ptr<GestureRecognizer>& recognizer);
  void removeGestureRecognizer(const GestureRecognizer* recognizer);
  const std::vector<std::shared_ptr<GestureRecognizer>>& gestureRecognizers() const { return gestures_; }
  // Asked of the touched view before a recognizer begins; controls refuse their ancestors' taps.
  virtual bool gestureRecognizerShouldBegin(GestureRecognizer& recognizer);

  // --- Keyboard focus.
  virtual bool canBecomeFirstResponder() const { return false; }
  // Whether the keyboard shows while this view is the first responder.
  virtual bool wantsKeyboard() const { return false; }
  virtual bool becomeFirstResponder();
  virtual bool resignFirstResponder();
  bool isFirstResponder() const;
  // Ends editing of the first responder inside this subtree; `force` skips its should-end check.
  bool endEditing(bool force);

  // --- Animation.
  static void animate(double duration, const AnimationChanges& changes, AnimationCompletion completion = {});
  static void animate(double duration, double delay, AnimationOptions options,
                      const AnimationChanges& changes, AnimationCompletion completion = {});
  // What is shown now: the model with running animations interpolated on the clock.
  AnimatableState presentation() const;
  bool hasRunningAnimations() const;
  // Ends this view's animations at once: their end states apply, completions get finished=false.
  void cancelAnimations();

  // The controller whose root view this is.
  ViewController* viewController() const { return viewController_; }

  // --- Raw animatable state (for the animator).
  AnimatableState animatableState() const;
  void applyAnimatableState(const AnimatableState& state, unsigned fields);

 protected:
  virtual void willMoveToSuperview(View* /*newSuperview*/) {}
  virtual void didMoveToSuperview() {}
  virtual void willMoveToWindow(Window* /*newWindow*/) {}
  virtual void didMoveToWindow() {}
  virtual void didAddSubview(View* /*subview*/) {}
  virtual void willRemoveSubview(View* /*subview*/) {}
  // Called after the bounds changed (size or scroll origin).
  virtual void boundsDidChange(const Rect& /*oldBounds*/) {}

 private:
  friend class ViewController;
  void attach(const std::shared_ptr<View>& view, size_t index);
  void detachSubview(View* view);
  void notifyWillMoveToWindow(Window* newWindow);
  void notifyDidMoveToWindow();
  void setGeometry(Point position, const Rect& bounds);
  void resizeSubviews(Size oldSize);
  void willAnimate(unsigned fields);

  View* superview_ = nullptr;
  std::vector<std::shared_ptr<View>> subviews_;
  std::vector<std::shared_ptr<GestureRecognizer>> gestures_;
  ViewController* viewController_ = nullptr;

  Point position_;
  Rect bounds_;
  Transform transform_;
  double alpha_ = 1;
  bool hidden_ = false;
  Color backgroundColor_ = Color::clear();
  bool clipsToBounds_ = false;
  double cornerRadius_ = 0;
  double borderWidth_ = 0;
  Color borderColor_ = Color::black();
  Shadow shadow_;
  ContentMode contentMode_ = ContentMode::ScaleToFill;
  std::optional<Color> tintColor_;
  int tag_ = 0;
  bool userInteractionEnabled_ = true;
  bool multipleTouchEnabled_ = false;
  unsigned autoresizingMask_ = autoresizing::None;
  bool autoresizesSubviews_ = true;
  bool needsLayout_ = true;
  bool inLayout_ = false;
  bool needsDisplay_ = true;
};

// Demangled class name of `object` without namespaces.
std::string classNameOf(const std::type_info& type);

}  // namespace kit
