/*
 * For each triangle, finds the indexes of the points lying inside it or on its boundary.
 * PointsInTriangles sorts the point indexes by x once. For each triangle it binary-searches to the
 * first point at or past the left edge of the triangle's box and walks right until it leaves the
 * box. A cheap y check comes before Holds, whose exact orientation tests from predicates make a
 * point on a side or corner count as held.
 */
#include "geometry/points_in_triangles.h"

#include <algorithm>
#include <numeric>

#include "geometry/predicates.h"

namespace trivane {
namespace {

// p lies inside t or on its boundary, whichever way t turns. A flat triangle holds the points of
// its hull segment only.
bool Holds(const Triangle& t, const Point& p) {
  const Orientation a = Orient(t.p1, t.p2, p);
  const Orientation b = Orient(t.p2, t.p3, p);
  const Orientation c = Orient(t.p3, t.p1, p);
  const bool noneClockwise =
      a != Orientation::kClockwise && b != Orientation::kClockwise && c != Orientation::kClockwise;
  const bool noneCounter = a != Orientation::kCounterClockwise &&
                           b != Orientation::kCounterClockwise &&
                           c != Orientation::kCounterClockwise;
  // One clockwise and one counter-clockwise turn put p on opposite sides of two edges, so it is
  // outside. For example, a p beyond p1-p2 of a counter-clockwise triangle gives a clockwise, b
  // and c counter-clockwise.
  if (!noneClockwise && !noneCounter)
    return false;
  // For a proper triangle, no mixed turns means inside or on a side.
  if (Orient(t.p1, t.p2, t.p3) != Orientation::kCollinear)
    return true;
  // Flat: all three orientations are collinear; p must also lie within the box of the corners.
  const double minX = std::min({t.p1.x, t.p2.x, t.p3.x});
  const double maxX = std::max({t.p1.x, t.p2.x, t.p3.x});
  const double minY = std::min({t.p1.y, t.p2.y, t.p3.y});
  const double maxY = std::max({t.p1.y, t.p2.y, t.p3.y});
  return p.x >= minX && p.x <= maxX && p.y >= minY && p.y <= maxY;
}

}  // namespace

std::vector<std::vector<std::size_t>> PointsInTriangles(std::span<const Triangle> triangles,
                                                        std::span<const Point> points) {
  std::vector<std::size_t> byX(points.size());
  std::iota(byX.begin(), byX.end(), std::size_t{0});
  // Ties in x keep no particular order; the sort at the end of each triangle restores ascending
  // indexes.
  std::sort(byX.begin(), byX.end(),
            [&](std::size_t a, std::size_t b) { return points[a].x < points[b].x; });

  std::vector<std::vector<std::size_t>> held(triangles.size());
  for (std::size_t k = 0; k < triangles.size(); ++k) {
    const Triangle& t = triangles[k];
    const double minX = std::min({t.p1.x, t.p2.x, t.p3.x});
    const double maxX = std::max({t.p1.x, t.p2.x, t.p3.x});
    const double minY = std::min({t.p1.y, t.p2.y, t.p3.y});
    const double maxY = std::max({t.p1.y, t.p2.y, t.p3.y});
    // The first point with x >= minX.
    auto it = std::lower_bound(byX.begin(), byX.end(), minX,
                               [&](std::size_t i, double x) { return points[i].x < x; });
    for (; it != byX.end() && points[*it].x <= maxX; ++it) {
      const Point& p = points[*it];
      // The y bounds reject most points before the exact tests run.
      if (p.y >= minY && p.y <= maxY && Holds(t, p))
        held[k].push_back(*it);
    }
    std::sort(held[k].begin(), held[k].end());
  }
  return held;
}

}  // namespace trivane
