/*
 * Tests the segment-based triangle search and the steps that feed it. FindTriangles is checked
 * against exact output vectors, so the order of the triangles and of the vertices in each one is
 * part of what is checked. The cases also cover duplicate input and the 0.001 joining of ends.
 * PolylinesToLines is checked for turning polyline and vertex records into line records appended
 * after the existing ones. A last test runs the grid-based searches, the point index and the split
 * at coordinates up to ±1e300.
 */
#include "geometry/triangle_search.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "geometry/land_pieces.h"
#include "geometry/points_in_triangles.h"
#include "geometry/split.h"

#include "test_points.h"

namespace trivane {
namespace {

using Segments = std::vector<Segment>;
using Triangles = std::vector<Triangle>;

// Every point here lies in the z = 0 plane.
Point P(double x, double y) {
  return {x, y, 0};
}

// Four sides plus the diagonal from (0,10) to (10,0), which splits the square into two triangles.
const Segments kSquareWithDiagonal = {
    {P(0, 0), P(10, 0)}, {P(10, 0), P(10, 10)}, {P(10, 10), P(0, 10)},
    {P(0, 10), P(0, 0)}, {P(0, 10), P(10, 0)},
};

// Takes s by value, so a shared constant such as kSquareWithDiagonal is left unchanged.
Segments Append(Segments s, const Segment& line) {
  s.push_back(line);
  return s;
}

TEST(FindTriangles, OrderAndDuplicates) {
  struct Case {
    const char* name;
    Segments segments;
    Triangles expected;
  };
  // In the first two cases the same five segments, listed in a different order, give triangles
  // whose vertices start differently. The ordering follows the input order. In the joined-ends
  // case, the expected triangle carries the coordinates of the segments listed earlier, for
  // example (10,0) rather than (10.0007,0.0007). A 0.0011 offset along a single axis is enough to
  // keep the ends apart.
  const Case cases[] = {
      {"square with diagonal",
       kSquareWithDiagonal,
       {{P(0, 0), P(10, 0), P(0, 10)}, {P(10, 10), P(10, 0), P(0, 10)}}},
      {"diagonal first, then the sides",
       {{P(0, 10), P(10, 0)},
        {P(0, 0), P(10, 0)},
        {P(10, 0), P(10, 10)},
        {P(10, 10), P(0, 10)},
        {P(0, 10), P(0, 0)}},
       {{P(10, 0), P(0, 10), P(0, 0)}, {P(10, 0), P(0, 10), P(10, 10)}}},
      {"collinear segments form a flat triangle",
       {{P(0, 0), P(5, 0)}, {P(5, 0), P(10, 0)}, {P(0, 0), P(10, 0)}},
       {{P(5, 0), P(0, 0), P(10, 0)}}},
      {"a side listed twice gives its triangle twice",
       Append(kSquareWithDiagonal, {P(0, 0), P(10, 0)}),
       {{P(0, 0), P(10, 0), P(0, 10)},
        {P(10, 10), P(10, 0), P(0, 10)},
        {P(0, 10), P(0, 0), P(10, 0)}}},
      {"ends joined within 0.001",
       {{P(0, 0), P(10, 0)}, {P(10.0007, 0.0007), P(0, 10)}, {P(0, 10.0009), P(0, 0)}},
       {{P(10, 0), P(0, 0), P(0, 10)}}},
      {"closing segment 0.0011 off in x does not close",
       {{P(0, 0), P(10, 0)}, {P(10, 0), P(0, 10)}, {P(0.0011, 0), P(0, 10)}},
       {}},
      {"closing segment 0.0011 off in y does not close",
       {{P(0, 0), P(10, 0)}, {P(10, 0), P(0, 10)}, {P(0, 0), P(0, 10.0011)}},
       {}},
      {"segments that never meet",
       {{P(0, 0), P(1, 0)}, {P(5, 5), P(6, 5)}, {P(9, 0), P(9, 1)}},
       {}},
      {"two segments", {{P(0, 0), P(1, 0)}, {P(1, 0), P(0, 1)}}, {}},
      {"none", {}, {}},
  };
  // SCOPED_TRACE adds the case name to any failure reported inside this iteration.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(FindTriangles(c.segments), c.expected);
  }
}

// When both ends of a and b coincide pairwise (a segment and its reverse), the last matching
// pair (end-start) decides the shared end.
TEST(FindTriangles, LastMatchingEndPairDecides) {
  // The third segment has zero length at (0,0), so the only triangle found is flat, with two
  // vertices at (0,0).
  const Segments s = {{P(0, 0), P(10, 0)}, {P(10, 0), P(0, 0)}, {P(0, 0), P(0, 0)}};
  // start-end: v = (0,0), other ends (10,0) and (10,0); end-start: v = (10,0), other ends (0,0),
  // (0,0).
  EXPECT_EQ(FindTriangles(s), (Triangles{{P(10, 0), P(0, 0), P(0, 0)}}));
}

// The segments the line records hold, in buffer order.
Segments LinesOf(const SelectionBuffers& b) {
  Segments s;
  for (const SelectedLine& r : b.LineRecords)
    s.push_back({r.start, r.end});
  return s;
}

// AddPolyline appends one polyline record, then one vertex record per point tagged with the same
// ihand. Any line records already in the buffers stay in front.
class PolylinesToLinesTest : public testing::Test {
 protected:
  void AddPolyline(std::int32_t ihand, bool closed, const std::vector<Point>& points) {
    SelectedPolyline pl;
    pl.ihand = ihand;
    // The tests expect a closed polyline (code70 1) to gain a side from its last vertex back to
    // its first; an open one (code70 0) does not.
    pl.code70 = closed ? 1 : 0;
    // The layer is built from ihand, so the lines of each polyline can be told apart later.
    pl.layer = "L" + std::to_string(ihand);
    pl.bname = "B";
    // These attribute values are distinct so the loop in
    // ClosedPolylineAfterALineFindsBothTriangles can check that each one is copied onto every
    // generated line.
    pl.ltype = "DASHED";
    pl.color = 3;
    pl.code67 = 1;
    pl.code210 = {0, 0, 1};
    buffers.PolylineRecords.push_back(pl);
    for (const Point& p : points)
      buffers.VertexRecords.push_back({ihand, p, 0.0, ""});
  }

  SelectionBuffers buffers;
};

TEST_F(PolylinesToLinesTest, ClosedPolylineAfterALineFindsBothTriangles) {
  SelectedLine diagonal;
  diagonal.start = P(0, 10);
  diagonal.end = P(10, 0);
  buffers.LineRecords.push_back(diagonal);
  AddPolyline(7, true, {P(0, 0), P(10, 0), P(10, 10), P(0, 10)});

  PolylinesToLines(buffers);

  // The original line stays first. The polyline's sides follow in vertex order, and the closing
  // side from (0,10) to (0,0) comes last.
  EXPECT_EQ(LinesOf(buffers), (Segments{{P(0, 10), P(10, 0)},
                                        {P(0, 0), P(10, 0)},
                                        {P(10, 0), P(10, 10)},
                                        {P(10, 10), P(0, 10)},
                                        {P(0, 10), P(0, 0)}}));
  // Only lines made from polylines get lwpflag set.
  EXPECT_FALSE(buffers.LineRecords[0].lwpflag);
  for (std::size_t k = 1; k < buffers.LineRecords.size(); ++k) {
    const SelectedLine& r = buffers.LineRecords[k];
    EXPECT_TRUE(r.lwpflag);
    EXPECT_EQ(r.layer, "L7");
    EXPECT_EQ(r.bname, "B");
    EXPECT_EQ(r.ltype, "DASHED");
    EXPECT_EQ(r.color, 3);
    EXPECT_EQ(r.code67, 1);
    EXPECT_EQ(r.code210, (Point{0, 0, 1}));
  }
  // The diagonal comes first in the buffer, so the vertex order matches the "diagonal first" case
  // in OrderAndDuplicates.
  EXPECT_EQ(FindTriangles(LinesOf(buffers)),
            (Triangles{{P(10, 0), P(0, 10), P(0, 0)}, {P(10, 0), P(0, 10), P(10, 10)}}));
}

TEST_F(PolylinesToLinesTest, OpenPolylineLacksTheClosingSegment) {
  SelectedLine diagonal;
  diagonal.start = P(0, 10);
  diagonal.end = P(10, 0);
  buffers.LineRecords.push_back(diagonal);
  AddPolyline(7, false, {P(0, 0), P(10, 0), P(10, 10), P(0, 10)});

  PolylinesToLines(buffers);

  // One line plus three sides: without the side from (0,10) to (0,0), only the upper-right
  // triangle closes.
  ASSERT_EQ(buffers.LineRecords.size(), 4u);
  EXPECT_EQ(FindTriangles(LinesOf(buffers)), (Triangles{{P(10, 0), P(0, 10), P(10, 10)}}));
}

TEST_F(PolylinesToLinesTest, EachPolylineTakesItsOwnRun) {
  AddPolyline(1, false, {P(0, 0), P(1, 0), P(2, 0)});
  AddPolyline(2, true, {P(5, 5), P(6, 5), P(6, 6)});
  AddPolyline(3, false, {P(9, 9), P(9, 8)});

  PolylinesToLines(buffers);

  // The runs are 2 + 3 + 1 lines, with the closed polyline's run ending in its closing side.
  // Indices 2 and 5 are therefore the first lines of polylines 2 and 3.
  EXPECT_EQ(LinesOf(buffers), (Segments{{P(0, 0), P(1, 0)},
                                        {P(1, 0), P(2, 0)},
                                        {P(5, 5), P(6, 5)},
                                        {P(6, 5), P(6, 6)},
                                        {P(6, 6), P(5, 5)},
                                        {P(9, 9), P(9, 8)}}));
  EXPECT_EQ(buffers.LineRecords[2].layer, "L2");
  EXPECT_EQ(buffers.LineRecords[5].layer, "L3");
}

TEST_F(PolylinesToLinesTest, BulgesAreTakenAsStraightChords) {
  AddPolyline(4, false, {P(0, 0), P(10, 0)});
  // The bulge is set on the first vertex record, yet the expected output holds the straight chord
  // only.
  buffers.VertexRecords[0].code42 = 1.0;  // a half circle from (0,0) to (10,0)

  PolylinesToLines(buffers);

  EXPECT_EQ(LinesOf(buffers), (Segments{{P(0, 0), P(10, 0)}}));
}

TEST_F(PolylinesToLinesTest, NoPolylinesLeavesTheLinesAlone) {
  SelectedLine line;
  line.start = P(1, 2);
  buffers.LineRecords.push_back(line);
  // This vertex's ihand matches no polyline record, and the expected output holds no line made
  // from it.
  buffers.VertexRecords.push_back({9, P(3, 3), 0.0, ""});  // a stray vertex without a polyline

  PolylinesToLines(buffers);

  ASSERT_EQ(buffers.LineRecords.size(), 1u);
  EXPECT_EQ(buffers.LineRecords[0].start, P(1, 2));
}

// The grids of the line search, the land pieces, the points-in-triangles index and the split
// take any finite coordinate: a lot beside one drawn at ±1e300 (where no cell number fits an
// integer and no area can be computed) is still found, and nothing overflows on the way (the
// sanitizer build checks that no conversion is out of range).
TEST(TriangleSearch, GridsTakeAnyFiniteCoordinate) {
  // 1e19 is just beyond the largest 64-bit signed integer, and at 1e300 squaring a coordinate
  // overflows a double.
  for (const double far : {1e300, -1e300, 1e200, 1e19}) {
    SCOPED_TRACE(far);
    // A huge triangle and a unit triangle share the corner (0,0) and part of the x and y axes.
    const std::vector<Segment> lines = {{P(0, 0), P(far, 0)}, {P(far, 0), P(0, far)},
                                        {P(0, far), P(0, 0)}, {P(0, 0), P(1, 0)},
                                        {P(1, 0), P(0, 1)},   {P(0, 1), P(0, 0)}};
    const Triangle small{P(0, 0), P(1, 0), P(0, 1)};
    // Any non-flat triangle inside the unit box counts, so the check does not depend on vertex
    // order or on whatever else is found.
    const auto hasSmall = [&](const std::vector<Triangle>& found) {
      return std::any_of(found.begin(), found.end(), [&](const Triangle& t) {
        return !IsFlatTriangle(t) && std::abs(t.p1.x) <= 1 && std::abs(t.p2.x) <= 1 &&
               std::abs(t.p3.x) <= 1 && std::abs(t.p1.y) <= 1 && std::abs(t.p2.y) <= 1 &&
               std::abs(t.p3.y) <= 1;
      });
    };
    EXPECT_TRUE(hasSmall(FindTriangles(lines)));
    EXPECT_TRUE(hasSmall(FindLandTriangles(lines)));
    EXPECT_TRUE(hasSmall(FindLandPieces(lines).triangles));
    const std::vector<Triangle> both = {small, {P(0, 0), P(far, 0), P(0, far)}};
    const std::vector<Point> points = {P(0.25, 0.25), P(far / 3, far / 3)};
    // Only the size of the result is compared with the triangle count.
    EXPECT_EQ(PointsInTriangles(both, points).size(), both.size());
    // The result is discarded; the call is made so the sanitizer build can watch the conversions
    // inside it.
    const std::vector<Point> square = {P(0, 0), P(far, 0), P(far, far), P(0, far)};
    (void)SplitPolygon(square, std::abs(far), {});
  }
}

}  // namespace
}  // namespace trivane
