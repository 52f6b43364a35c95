#pragma once
// A path in points, kept as its elements so it can be built once and filled, stroked or clipped
// to on any context.

#include <vector>

#include "kit/foundation/Geometry.h"

namespace kit {

class Path {
 public:
  enum class Kind { MoveTo, LineTo, CurveTo, Arc, Close };
  struct Element {
    Kind kind;
    // MoveTo/LineTo: points[0]; CurveTo: two control points, then the end point; Arc: the centre.
    Point points[3];
    double radius = 0, startAngle = 0, endAngle = 0;
    bool clockwise = true;
  };

  void moveTo(Point p);
  void lineTo(Point p);
  // A cubic curve to `end` through two control points.
  void curveTo(Point control1, Point control2, Point end);
  // A quadratic curve, kept as the equivalent cubic one.
  void quadCurveTo(Point control, Point end);
  // An arc around `center` from `startAngle` to `endAngle` (radians, 0 along +x, growing clockwise
  // on screen where y points down), joined to the current point by a line.
  void addArc(Point center, double radius, double startAngle, double endAngle, bool clockwise = true);
  void close();

  // Closed shapes, each its own subpath.
  void addRect(const Rect& rect);
  void addRoundedRect(const Rect& rect, double cornerRadius);
  void addEllipse(const Rect& rect);
  void append(const Path& other);

  static Path rect(const Rect& rect);
  static Path roundedRect(const Rect& rect, double cornerRadius);
  static Path ellipse(const Rect& rect);

  bool isEmpty() const { return elements_.empty(); }
  const std::vector<Element>& elements() const { return elements_; }
  // The point the next element starts from; (0, 0) before any.
  Point currentPoint() const { return current_; }

 private:
  std::vector<Element> elements_;
  Point current_;
  Point subpathStart_;
};

}  // namespace kit
