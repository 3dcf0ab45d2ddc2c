/*
 * Finds the polyline segment nearest a pick point by trying each segment's perpendicular foot and
 * keeping the closest one found.
 */
#include "cad/segment_picking.h"

#include <vector>

#include "geometry/plan.h"

namespace trivane::cad {

std::optional<SegmentPick> PickedSegment(const Document& document, const Polyline& polyline,
                                         const Point& pick) {
  // The extents diagonal is the starting limit, so a foot farther away than it is never taken:
  // with EXTMIN (0,0) and EXTMAX (30,40) the limit is 50.
  double best = Distance(PointFromValue(document.GetVariable("EXTMIN"), "GetVariable"),
                         PointFromValue(document.GetVariable("EXTMAX"), "GetVariable"));
  const std::vector<double> coordinates = polyline.Coordinates();
  // Coordinates are x,y pairs, so 7 values give 3 vertices.
  const std::size_t n = coordinates.size() / 2;  // a stray last value belongs to no vertex
  if (n <= 2)
    return std::nullopt;
  auto vertex = [&](std::size_t i) {
    return Point{coordinates[2 * i], coordinates[2 * i + 1], 0.0};
  };

  std::optional<SegmentPick> found;
  auto tryRun = [&](const Point& a, const Point& b) {
    const std::optional<Point> foot = PerpendicularFoot(pick, a, b, true);
    if (!foot)
      return;
    const double d = Distance(pick, *foot);
    // Strictly less, so a later segment at the same distance keeps the earlier pick.
    if (d < best) {
      best = d;
      found = SegmentPick{*foot, a, b};
    }
  };
  for (std::size_t i = 0; i + 1 < n; ++i)
    tryRun(vertex(i), vertex(i + 1));
  if (polyline.Closed())
    tryRun(vertex(0), vertex(n - 1));
  return found;
}

}  // namespace trivane::cad
