#pragma once
// A view's transform about its centre: scale, then rotation, then translation.

#include <cmath>

#include "kit/foundation/Geometry.h"

namespace kit {

struct Transform {
  double scaleX = 1, scaleY = 1;
  double rotation = 0;  // radians, clockwise on screen (y points down)
  double translateX = 0, translateY = 0;

  static Transform identity() { return {}; }
  static Transform scale(double sx, double sy) { return Transform{sx, sy, 0, 0, 0}; }
  static Transform rotate(double radians) { return Transform{1, 1, radians, 0, 0}; }
  static Transform translate(double tx, double ty) { return Transform{1, 1, 0, tx, ty}; }

  Transform scaled(double sx, double sy) const {
    Transform t = *this;
    t.scaleX *= sx;
    t.scaleY *= sy;
    return t;
  }
  Transform rotated(double radians) const {
    Transform t = *this;
    t.rotation += radians;
    return t;
  }

  bool isIdentity() const { return *this == Transform{}; }

  // Maps an offset from the centre through the transform.
  Point apply(Point d) const {
    const double x = d.x * scaleX, y = d.y * scaleY;
    const double c = std::cos(rotation), s = std::sin(rotation);
    return Point{x * c - y * s + translateX, x * s + y * c + translateY};
  }
  // The inverse of apply; a zero scale maps everything to the centre.
  Point applyInverse(Point p) const {
    const double x = p.x - translateX, y = p.y - translateY;
    const double c = std::cos(rotation), s = std::sin(rotation);
    const double rx = x * c + y * s, ry = -x * s + y * c;
    return Point{scaleX == 0 ? 0 : rx / scaleX, scaleY == 0 ? 0 : ry / scaleY};
  }
  // Maps a vector (no translation).
  Point applyToVector(Point v) const {
    Transform t = *this;
    t.translateX = t.translateY = 0;
    return t.apply(v);
  }
  Point applyInverseToVector(Point v) const {
    Transform t = *this;
    t.translateX = t.translateY = 0;
    return t.applyInverse(v);
  }

  bool operator==(const Transform&) const = default;
};

}  // namespace kit
