// The plane geometry of the curves a trace works with: lines and circular arcs given by their ends
// and bulge, their boxes and distances. Private to the trace library (trace.cpp).
#pragma once

#include <algorithm>
#include <cmath>
#include <numbers>

#include "geometry/point.h"

namespace trivane::trace {

constexpr double kPi = std::numbers::pi;
constexpr double kTwoPi = 2.0 * std::numbers::pi;

struct Vec {
  double x, y;
};
inline Vec Sub(const Point& a, const Point& b) {
  return {a.x - b.x, a.y - b.y};
}
inline double Dot(Vec a, Vec b) {
  return a.x * b.x + a.y * b.y;
}
inline double CrossV(Vec a, Vec b) {
  return a.x * b.y - a.y * b.x;
}
inline double Length(Vec a) {
  return std::hypot(a.x, a.y);
}
inline double Distance(const Point& a, const Point& b) {
  return Length(Sub(a, b));
}

// The circle of an arc from a to b with this bulge: centre, radius, start angle and the signed
// angle it turns through (4 atan(bulge)).
struct Arc {
  Point centre;
  double radius;
  double start;
  double sweep;
};

inline Arc ArcOf(const Point& a, const Point& b, double bulge) {
  const Vec d = Sub(b, a);
  // The centre lies off the chord's midpoint along its left normal by (1 - bulge^2) / (4 bulge)
  // of the chord (d's length folded in): to the left for an anticlockwise arc.
  const double f = (1.0 - bulge * bulge) / (4.0 * bulge);
  const Point c{(a.x + b.x) / 2.0 - f * d.y, (a.y + b.y) / 2.0 + f * d.x, 0.0};
  return {c, Distance(c, a), std::atan2(a.y - c.y, a.x - c.x), 4.0 * std::atan(bulge)};
}

// How far along the arc, from its start in its own direction, the direction to q lies: in
// [0, 2 pi), with angles a rounding error before the start taken as negative.
inline double ArcParameter(const Arc& arc, const Point& q) {
  const double phi = std::atan2(q.y - arc.centre.y, q.x - arc.centre.x);
  double u = arc.sweep >= 0.0 ? phi - arc.start : arc.start - phi;
  u = std::fmod(u, kTwoPi);
  if (u < 0.0)
    u += kTwoPi;
  if (u > (std::abs(arc.sweep) + kTwoPi) / 2.0)
    u -= kTwoPi;
  return u;
}

inline double DistanceToSegment(const Point& p, const Point& a, const Point& b) {
  const Vec d = Sub(b, a);
  const double len2 = Dot(d, d);
  double t = len2 > 0.0 ? Dot(Sub(p, a), d) / len2 : 0.0;
  t = std::clamp(t, 0.0, 1.0);
  return std::hypot(p.x - (a.x + t * d.x), p.y - (a.y + t * d.y));
}

inline double DistanceToArc(const Point& p, const Arc& arc, const Point& a, const Point& b) {
  const double u = ArcParameter(arc, p);
  if (u >= 0.0 && u <= std::abs(arc.sweep))
    return std::abs(Distance(p, arc.centre) - arc.radius);
  return std::min(Distance(p, a), Distance(p, b));
}

// Signed area between an arc and its chord: positive for an anticlockwise arc.
inline double SegmentArea(const Point& a, const Point& b, double bulge) {
  if (bulge == 0.0)
    return 0.0;
  const double theta = 4.0 * std::atan(bulge);
  const double chord = Distance(a, b);
  const double r = chord / (2.0 * std::sin(std::abs(theta) / 2.0));
  return r * r / 2.0 * (theta - std::sin(theta));
}

struct Box2 {
  double minX, minY, maxX, maxY;
};

inline void Include(Box2& box, const Point& p) {
  box.minX = std::min(box.minX, p.x);
  box.minY = std::min(box.minY, p.y);
  box.maxX = std::max(box.maxX, p.x);
  box.maxY = std::max(box.maxY, p.y);
}

// The box of a curve: its ends and the points of its circle at 0, 90, 180 and 270 degrees that it
// passes.
inline Box2 CurveBox(const Point& a, const Point& b, double bulge) {
  Box2 box{a.x, a.y, a.x, a.y};
  Include(box, b);
  if (bulge != 0.0) {
    const Arc arc = ArcOf(a, b, bulge);
    for (int k = 0; k < 4; ++k) {
      const double phi = k * kPi / 2.0;
      const Point q{arc.centre.x + arc.radius * std::cos(phi),
                    arc.centre.y + arc.radius * std::sin(phi), 0.0};
      const double u = ArcParameter(arc, q);
      if (u > 0.0 && u < std::abs(arc.sweep))
        Include(box, q);
    }
  }
  return box;
}

inline bool Finite(const Point& p) {
  return std::isfinite(p.x) && std::isfinite(p.y);
}

}  // namespace trivane::trace
