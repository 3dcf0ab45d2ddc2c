/*
 * Joins each island into the outline's ring by a bridge cut, one island at a time in their order.
 * Turned sets each ring's direction, the outline anticlockwise and the islands clockwise, so the
 * spliced ring's area is the outline's less the islands'. Each join grows the ring that later
 * islands bridge from, and the bridges are collected alongside it.
 */
#include "geometry/islands.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>

#include "geometry/plan.h"
#include "geometry/split.h"

namespace trivane {
namespace {

// The ring turned the way asked: anticlockwise (positive area) or clockwise.
std::vector<Point> Turned(std::span<const Point> ring, bool anticlockwise) {
  std::vector<Point> out(ring.begin(), ring.end());
  // A ring of zero area counts as not anticlockwise, so it is reversed when anticlockwise is
  // asked.
  if ((TwiceRingArea(out) > 0.0) != anticlockwise)
    std::reverse(out.begin(), out.end());
  return out;
}

}  // namespace

std::optional<JoinedIslands> JoinIslands(std::span<const Point> outline,
                                         const std::vector<std::vector<Point>>& islands) {
  std::vector<Point> ring = Turned(outline, true);
  std::vector<Segment> bridges;
  if (ring.size() < 3)
    return std::nullopt;
  std::vector<std::vector<Point>> rest;
  for (const std::vector<Point>& island : islands) {
    if (island.size() < 3)
      return std::nullopt;
    rest.push_back(Turned(island, false));
  }
  // Rays of the inside test reach past everything.
  double extent = 1.0;
  for (const Point& p : ring)
    extent = std::max({extent, std::fabs(p.x), std::fabs(p.y)});
  const double rayLength = 4.0 * extent;

  for (std::size_t k = 0; k < rest.size(); ++k) {
    const std::vector<Point>& island = rest[k];
    const auto crossesAny = [&](const Point& a, const Point& b) {
      if (SegmentCrossesPolygon(a, b, ring) || SegmentCrossesPolygon(a, b, island))
        return true;
      for (std::size_t j = k + 1; j < rest.size(); ++j)
        if (SegmentCrossesPolygon(a, b, rest[j]))
          return true;
      return false;
    };
    std::size_t bestRing = 0;
    std::size_t bestIsland = 0;
    double best = std::numeric_limits<double>::infinity();
    for (std::size_t r = 0; r < ring.size(); ++r) {
      for (std::size_t i = 0; i < island.size(); ++i) {
        const Point& a = ring[r];
        const Point& b = island[i];
        const double d = std::hypot(b.x - a.x, b.y - a.y);
        // Strict less keeps the first of equally short pairs. Pairs no farther apart than
        // kNearTolerance, such as coincident corners, are skipped.
        if (!(d < best) || !(d > kNearTolerance))
          continue;
        const Point middle{(a.x + b.x) / 2.0, (a.y + b.y) / 2.0, 0.0};
        // The island is turned anticlockwise again for the inside test, so the middle must lie in
        // the ring and not in the island.
        if (!PointInPolygon(middle, ring, rayLength) ||
            PointInPolygon(middle, Turned(island, true), rayLength) || crossesAny(a, b))
          continue;
        best = d;
        bestRing = r;
        bestIsland = i;
      }
    }
    // A best that is still infinite means no pair passed, so this island has no bridge.
    if (!std::isfinite(best))
      return std::nullopt;
    // Splice example: ring of 4, island of 3, bestRing 1, bestIsland 2 gives r0 r1 i2 i0 i1 i2 r1
    // r2 r3, nine corners, with both bridge ends appearing twice.
    std::vector<Point> joined(ring.begin(),
                              ring.begin() + static_cast<std::ptrdiff_t>(bestRing) + 1);
    for (std::size_t i = 0; i <= island.size(); ++i)
      joined.push_back(island[(bestIsland + i) % island.size()]);
    joined.insert(joined.end(), ring.begin() + static_cast<std::ptrdiff_t>(bestRing), ring.end());
    bridges.push_back({ring[bestRing], island[bestIsland]});
    ring = std::move(joined);
  }
  return JoinedIslands{std::move(ring), std::move(bridges)};
}

}  // namespace trivane
