// A region with islands as one ring: each island joined to the outline by a bridge, a cut walked
// there and back, so that the region less its islands can be split like any polygon.
#pragma once

#include <optional>
#include <span>
#include <vector>

#include "geometry/point.h"

namespace trivane {

// The ring of `outline` (the region's corners, either way round) with each of `islands` (each a
// ring of corners inside it, either way round, apart from the outline and from each other) joined
// in: the outline anticlockwise, then at the bridge's outline corner the island clockwise from its
// bridge corner back to it, and the outline corner again. A bridge is the shortest segment from an
// outline corner (or a corner of an island joined before) to a corner of the island that crosses
// no side of the ring so far, of the island or of any island still to join (SegmentCrossesPolygon)
// and whose middle lies in the region. Islands are joined in their order. Its shoelace area is the
// outline's less the islands'. Nothing when an island has fewer than three corners or no bridge is
// found. The bridges come too, in the order they were made: sides of the ring's triangles, to be
// drawn as cuts like the split's own.
struct JoinedIslands {
  std::vector<Point> ring;
  std::vector<Segment> bridges;
};
std::optional<JoinedIslands> JoinIslands(std::span<const Point> outline,
                                         const std::vector<std::vector<Point>>& islands);

}  // namespace trivane
