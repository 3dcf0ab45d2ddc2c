/*
 * Builds an orthonormal frame (Ax, Ay, N) from an extrusion direction and maps points between that
 * plane and the world. Of normalises the extrusion and picks one of three kinds: the world and the
 * exact downward normal take fast paths, and any other direction gets axes from cross products.
 * Because the three axes are orthonormal, FromWorld (dot products) undoes ToWorld (a combination
 * of the axes). OcsOf keeps lines, leaders and points in the world, and falls back to the world
 * when the extrusion gives no frame.
 */
#include "host/model/ocs.h"

#include <cmath>
#include <variant>

namespace trivane::host {

namespace {

Point Cross(const Point& a, const Point& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

std::optional<Point> Unit(const Point& p) {
  const double length = std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
  // Written as !(length > 0.0) so that a NaN length is rejected along with zero; an infinite
  // length from overflowing squares is rejected as well.
  if (!(length > 0.0) || !std::isfinite(length))
    return std::nullopt;
  return Point{p.x / length, p.y / length, p.z / length};
}

double Dot(const Point& a, const Point& b) {
  return a.x * b.x + a.y * b.y + a.z * b.z;
}

}  // namespace

std::optional<Ocs> Ocs::Of(const Point& extrusion) {
  const std::optional<Point> n = Unit(extrusion);
  if (!n)
    return std::nullopt;
  Ocs o;
  // Only an exactly vertical normal takes these paths. For N = (0, 0, -1), the general algorithm
  // would also give Ax = Wy x N = (-1, 0, 0) and Ay = (0, 1, 0), so ay_ keeps its default.
  if (n->x == 0.0 && n->y == 0.0) {
    if (n->z > 0.0)
      return o;
    o.kind_ = Kind::kMirrored;
    o.ax_ = {-1.0, 0.0, 0.0};
    o.az_ = {0.0, 0.0, -1.0};
    return o;
  }
  constexpr double kNearZ = 1.0 / 64.0;
  // Example: N = (0.01, 0, 0.99995) has |x| < 1/64, so Wy is crossed with it; N = (0.1, 0, 0.995)
  // uses Wz.
  const Point axis = std::fabs(n->x) < kNearZ && std::fabs(n->y) < kNearZ ? Point{0.0, 1.0, 0.0}
                                                                          : Point{0.0, 0.0, 1.0};
  const std::optional<Point> ax = Unit(Cross(axis, *n));
  // N and Ax are unit vectors and perpendicular, so their cross product is already unit length in
  // exact arithmetic; normalising again absorbs rounding.
  const std::optional<Point> ay = ax ? Unit(Cross(*n, *ax)) : std::nullopt;
  if (!ay)
    return std::nullopt;
  o.kind_ = Kind::kTilted;
  o.ax_ = *ax;
  o.ay_ = *ay;
  o.az_ = *n;
  return o;
}

Point Ocs::ToWorld(const Point& p) const {
  switch (kind_) {
    case Kind::kWorld:
      return p;
    case Kind::kMirrored:
      return {-p.x, p.y, -p.z};
    case Kind::kTilted:
      break;
  }
  // Column form: x·Ax + y·Ay + z·N, one world component per expression.
  return {p.x * ax_.x + p.y * ay_.x + p.z * az_.x, p.x * ax_.y + p.y * ay_.y + p.z * az_.y,
          p.x * ax_.z + p.y * ay_.z + p.z * az_.z};
}

Point Ocs::FromWorld(const Point& p) const {
  switch (kind_) {
    case Kind::kWorld:
      return p;
    case Kind::kMirrored:
      return {-p.x, p.y, -p.z};
    case Kind::kTilted:
      break;
  }
  // The transpose of the orthonormal axis matrix is its inverse. The function is linear, so it
  // serves for displacements as well as for points.
  return {Dot(p, ax_), Dot(p, ay_), Dot(p, az_)};
}

Ocs OcsOf(const Entity& e) {
  // Lines, leaders and points stand in world coordinates whatever their extrusion.
  if (std::holds_alternative<LineShape>(e.shape) || std::holds_alternative<LeaderShape>(e.shape) ||
      std::holds_alternative<PointShape>(e.shape))
    return Ocs();
  // An extrusion that Of rejects, such as zero or NaN, leaves the entity in world coordinates.
  return Ocs::Of(e.extrusion).value_or(Ocs());
}

}  // namespace trivane::host
