/*
 * Builds a path by appending elements to one vector while tracking the current point and the start
 * of the current subpath, which `close` returns to. Rectangles, rounded rectangles and ellipses
 * are composed from these primitives, and the static factories wrap them on a fresh path. A path
 * made here only records geometry; nothing is drawn.
 */
#include "kit/graphics/Path.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kit {

void Path::moveTo(Point p) {
  elements_.push_back(Element{Kind::MoveTo, {p, {}, {}}});
  current_ = subpathStart_ = p;
}

void Path::lineTo(Point p) {
  elements_.push_back(Element{Kind::LineTo, {p, {}, {}}});
  current_ = p;
}

void Path::curveTo(Point control1, Point control2, Point end) {
  elements_.push_back(Element{Kind::CurveTo, {control1, control2, end}});
  current_ = end;
}

void Path::quadCurveTo(Point control, Point end) {
  // The start is `current_`, so a quadratic curve before any `moveTo` begins at (0, 0).
  const Point start = current_;
  // Each cubic control lies two thirds of the way from an end point toward the quadratic control;
  // for start (0, 0), control (3, 0) and end (3, 3) this gives c1 (2, 0) and c2 (3, 1).
  const Point c1{start.x + 2.0 / 3.0 * (control.x - start.x), start.y + 2.0 / 3.0 * (control.y - start.y)};
  const Point c2{end.x + 2.0 / 3.0 * (control.x - end.x), end.y + 2.0 / 3.0 * (control.y - end.y)};
  curveTo(c1, c2, end);
}

void Path::addArc(Point center, double radius, double startAngle, double endAngle, bool clockwise) {
  Element e{Kind::Arc, {center, {}, {}}};
  e.radius = radius;
  e.startAngle = startAngle;
  e.endAngle = endAngle;
  e.clockwise = clockwise;
  elements_.push_back(e);
  // The next element starts where the arc ends, at `endAngle` on the circle, whatever the
  // `clockwise` flag.
  current_ = Point{center.x + radius * std::cos(endAngle), center.y + radius * std::sin(endAngle)};
}

void Path::close() {
  elements_.push_back(Element{Kind::Close, {}});
  current_ = subpathStart_;
}

void Path::addRect(const Rect& r) {
  moveTo({r.minX(), r.minY()});
  lineTo({r.maxX(), r.minY()});
  lineTo({r.maxX(), r.maxY()});
  lineTo({r.minX(), r.maxY()});
  close();
}

void Path::addRoundedRect(const Rect& r, double cornerRadius) {
  // The radius is kept within half the shorter side, so a 10 x 4 rect asked for radius 5 gets 2;
  // zero or negative falls back to a plain rect.
  const double radius = std::clamp(cornerRadius, 0.0, std::min(r.width(), r.height()) / 2);
  if (radius <= 0) {
    addRect(r);
    return;
  }
  const double pi = std::numbers::pi;
  moveTo({r.minX() + radius, r.minY()});
  // Each arc turns one corner clockwise on screen, starting at the top edge; the straight sides
  // come from the line that joins each arc to the current point.
  addArc({r.maxX() - radius, r.minY() + radius}, radius, -pi / 2, 0);
  addArc({r.maxX() - radius, r.maxY() - radius}, radius, 0, pi / 2);
  addArc({r.minX() + radius, r.maxY() - radius}, radius, pi / 2, pi);
  addArc({r.minX() + radius, r.minY() + radius}, radius, pi, 3 * pi / 2);
  close();
}

void Path::addEllipse(const Rect& r) {
  // Four cubic quarter arcs; the control distance makes each a close fit to a quarter ellipse.
  const double k = 0.5522847498;
  const double cx = r.midX(), cy = r.midY(), rx = r.width() / 2, ry = r.height() / 2;
  moveTo({cx + rx, cy});
  curveTo({cx + rx, cy + k * ry}, {cx + k * rx, cy + ry}, {cx, cy + ry});
  curveTo({cx - k * rx, cy + ry}, {cx - rx, cy + k * ry}, {cx - rx, cy});
  curveTo({cx - rx, cy - k * ry}, {cx - k * rx, cy - ry}, {cx, cy - ry});
  curveTo({cx + k * rx, cy - ry}, {cx + rx, cy - k * ry}, {cx + rx, cy});
  close();
}

void Path::append(const Path& other) {
  elements_.insert(elements_.end(), other.elements_.begin(), other.elements_.end());
  // Appending an empty path leaves this path's current point and subpath start as they were.
  if (!other.elements_.empty()) {
    current_ = other.current_;
    subpathStart_ = other.subpathStart_;
  }
}

Path Path::rect(const Rect& r) {
  Path p;
  p.addRect(r);
  return p;
}

Path Path::roundedRect(const Rect& r, double cornerRadius) {
  Path p;
  p.addRoundedRect(r, cornerRadius);
  return p;
}

Path Path::ellipse(const Rect& r) {
  Path p;
  p.addEllipse(r);
  return p;
}

}  // namespace kit
