// Boundary tracing: the region around a point among lines and polylines, its outline's vertices
// (anticlockwise from the lowest-then-leftmost) and the points that lie in no region.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <utility>
#include <vector>

#include "dxf/io.h"
#include "host/command_line/boundary.h"
#include "host/command_line/flattened.h"
#include "host/model/drawing.h"

namespace trivane::host::testing {
namespace {

using Ring = std::vector<Point>;

std::vector<SegmentPrimitive> Closed(const Ring& ring) {
  std::vector<SegmentPrimitive> out;
  for (std::size_t i = 0; i < ring.size(); ++i)
    out.push_back({ring[i], ring[(i + 1) % ring.size()]});
  return out;
}

std::vector<SegmentPrimitive> Join(std::vector<SegmentPrimitive> a,
                                   const std::vector<SegmentPrimitive>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

const Ring kSquare{{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}};

struct TraceCase {
  const char* name;
  std::vector<SegmentPrimitive> segments;
  Point pick;
  std::optional<Ring> expected;
};

class TraceTest : public ::testing::TestWithParam<TraceCase> {};

TEST_P(TraceTest, OutlineOfTheRegionAroundThePoint) {
  const TraceCase& c = GetParam();
  EXPECT_EQ(TraceBoundary(c.segments, c.pick), c.expected);
}

const TraceCase kTraceCases[] = {
    {"Square", Closed(kSquare), {5, 5, 0}, kSquare},
    {"SquareDrawnClockwiseFromAnotherCorner",
     Closed({{10, 10, 0}, {10, 0, 0}, {0, 0, 0}, {0, 10, 0}}),
     {5, 5, 0},
     kSquare},
    {"SideDrawnTwice", Join(Closed(kSquare), {{{0, 0, 0}, {10, 0, 0}}}), {5, 5, 0}, kSquare},
    // A line touching the bottom side from outside puts a vertex where it meets it.
    {"LineMeetingASideMakesAVertex",
     Join(Closed({{0, 0, 0}, {20, 0, 0}, {20, 10, 0}, {0, 10, 0}}), {{{10, 0, 0}, {10, -5, 0}}}),
     {5, 5, 0},
     Ring{{0, 0, 0}, {10, 0, 0}, {20, 0, 0}, {20, 10, 0}, {0, 10, 0}}},
    // A side drawn as two lines keeps the point where they meet.
    {"SideInTwoPieces",
     {{{0, 0, 0}, {10, 0, 0}},
      {{10, 0, 0}, {20, 0, 0}},
      {{20, 0, 0}, {20, 10, 0}},
      {{20, 10, 0}, {0, 10, 0}},
      {{0, 10, 0}, {0, 0, 0}}},
     {5, 5, 0},
     Ring{{0, 0, 0}, {10, 0, 0}, {20, 0, 0}, {20, 10, 0}, {0, 10, 0}}},
    {"LShape",
     Closed({{0, 20, 0}, {0, 0, 0}, {20, 0, 0}, {20, 10, 0}, {10, 10, 0}, {10, 20, 0}}),
     {5, 15, 0},
     Ring{{0, 0, 0}, {20, 0, 0}, {20, 10, 0}, {10, 10, 0}, {10, 20, 0}, {0, 20, 0}}},
    {"LeftOfTwoRegionsSharingAnEdge",
     Join(Closed({{0, 0, 0}, {20, 0, 0}, {20, 10, 0}, {0, 10, 0}}), {{{10, 0, 0}, {10, 10, 0}}}),
     {5, 5, 0},
     kSquare},
    {"RightOfTwoRegionsSharingAnEdge",
     Join(Closed({{0, 0, 0}, {20, 0, 0}, {20, 10, 0}, {0, 10, 0}}), {{{10, 0, 0}, {10, 10, 0}}}),
     {15, 5, 0},
     Ring{{10, 0, 0}, {20, 0, 0}, {20, 10, 0}, {10, 10, 0}}},
    // Four lines running past each other (#): the middle square, the loose ends bound nothing.
    {"CrossingLines",
     {{{-5, 0, 0}, {15, 0, 0}},
      {{-5, 10, 0}, {15, 10, 0}},
      {{0, -5, 0}, {0, 15, 0}},
      {{10, 15, 0}, {10, -5, 0}}},
     {3, 7, 0},
     kSquare},
    // A triangle cut by its median: the start is the lowest vertex, the leftmost on a tie.
    {"TriangleHalf",
     Join(Closed({{0, 0, 0}, {10, 0, 0}, {5, 10, 0}}), {{{5, 10, 0}, {5, 0, 0}}}),
     {6, 2, 0},
     Ring{{5, 0, 0}, {10, 0, 0}, {5, 10, 0}}},
    // An island inside the region is left out of the outline; inside the island, the island.
    {"AroundAnIsland",
     Join(Closed({{0, 0, 0}, {30, 0, 0}, {30, 30, 0}, {0, 30, 0}}),
          Closed({{10, 10, 0}, {20, 10, 0}, {20, 20, 0}, {10, 20, 0}})),
     {5, 5, 0},
     Ring{{0, 0, 0}, {30, 0, 0}, {30, 30, 0}, {0, 30, 0}}},
    {"InsideTheIsland",
     Join(Closed({{0, 0, 0}, {30, 0, 0}, {30, 30, 0}, {0, 30, 0}}),
          Closed({{10, 10, 0}, {20, 10, 0}, {20, 20, 0}, {10, 20, 0}})),
     {15, 15, 0},
     Ring{{10, 10, 0}, {20, 10, 0}, {20, 20, 0}, {10, 20, 0}}},
    // An end a rounding error short of its corner still closes the region; the corner is the end
    // drawn first, as it was drawn.
    {"EndsMeetWithinTheJoiningTolerance",
     {{{0, 0, 0}, {10, 1e-10, 0}},
      {{10, 0, 0}, {10, 10, 0}},
      {{10, 10, 0}, {0, 10, 0}},
      {{0, 10, 0}, {0, 0, 0}}},
     {5, 5, 0},
     Ring{{0, 0, 0}, {10, 1e-10, 0}, {10, 10, 0}, {0, 10, 0}}},
    // Vertices are the drawn points, never rounded.
    {"DecimalCoordinatesComeBackExact",
     Closed({{1234.567891, -5.1, 0}, {1234.667891, -5.1, 0}, {1234.667891, -5.000001, 0}}),
     {1234.64, -5.09, 0},
     Ring{{1234.567891, -5.1, 0}, {1234.667891, -5.1, 0}, {1234.667891, -5.000001, 0}}},
    {"OutsideEveryRegion", Closed(kSquare), {50, 50, 0}, std::nullopt},
    {"OnALine", Closed(kSquare), {5, 0, 0}, std::nullopt},
    {"OpenOutline",
     {{{0, 0, 0}, {10, 0, 0}}, {{10, 0, 0}, {10, 10, 0}}, {{10, 10, 0}, {0, 10, 0}}},
     {5, 5, 0},
     std::nullopt},
    {"NoSegments", {}, {5, 5, 0}, std::nullopt},
};

INSTANTIATE_TEST_SUITE_P(Boundary, TraceTest, ::testing::ValuesIn(kTraceCases),
                         [](const auto& info) { return info.param.name; });

TEST(BoundaryCurves, LinesPolylinesWithBulgesAndCirclesOfModelSpaceOnly) {
  Drawing d;
  Entity line;
  line.shape = LineShape{{0, 0, 0}, {1, 0, 0}};
  d.AddEntity(line);
  Entity closed;
  closed.shape = PolylineShape{{{0, 0, 0}, {2, 0, 0}, {2, 2, 0}}, true, 0.0, {0.0, 0.5, 0.0}};
  d.AddEntity(closed);
  Entity circle;
  circle.shape = CircleShape{{0, 0, 0}, 1};
  d.AddEntity(circle);
  Entity inBlock;
  inBlock.shape = LineShape{{5, 5, 0}, {6, 6, 0}};
  d.AddEntity(inBlock, d.AddBlock("B").id);

  const std::vector<trace::Curve> s = BoundaryCurves(d, {-100, -100, 100, 100});
  // The line, the polyline's three sides (the closing one too), the circle's two halves.
  ASSERT_EQ(s.size(), 6u);
  EXPECT_EQ(s[2], (trace::Curve{{2, 0, 0}, {2, 2, 0}, 0.5}));
  EXPECT_EQ(s[3], (trace::Curve{{2, 2, 0}, {0, 0, 0}, 0.0}));
  EXPECT_EQ(s[4], (trace::Curve{{1, 0, 0}, {-1, 0, 0}, 1.0}));
  EXPECT_EQ(s[5], (trace::Curve{{-1, 0, 0}, {1, 0, 0}, 1.0}));
}

// A polyline in a tilted plane, extrusion (0.6, 0, 0.8) at elevation 2, bounds what it covers in
// plan: its vertices where ezdxf puts them (LWPolyline.vertices_in_wcs()), z left out.
TEST(BoundaryCurves, ATiltedPolylineLiesWhereItsPlaneHoldsIt) {
  Drawing d;
  Entity tilted;
  tilted.shape = PolylineShape{{{1, 0, 0}, {0, 1, 0}, {3, 2, 0}}, false, 2.0, {}};
  tilted.extrusion = {0.6, 0, 0.8};
  d.AddEntity(tilted);
  const std::vector<trace::Curve> s = BoundaryCurves(d, {-100, -100, 100, 100});
  ASSERT_EQ(s.size(), 2u);
  const Point expected[3] = {{1.2, 1.0, 0}, {0.4, 0.0, 0}, {-0.4, 3.0, 0}};
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_NEAR(s[i].a.x, expected[i].x, 1e-15);
    EXPECT_NEAR(s[i].a.y, expected[i].y, 1e-15);
    EXPECT_NEAR(s[i].b.x, expected[i + 1].x, 1e-15);
    EXPECT_NEAR(s[i].b.y, expected[i + 1].y, 1e-15);
    EXPECT_EQ(s[i].bulge, 0.0);
  }
}

// An ELLIPSE mirrored by its extrusion, flattened for tracing: its ends where ezdxf puts them
// (Ellipse.start_point and end_point of the same record), every vertex on the ellipse, no chord
// further from it than the tolerance of 1e-4 units (measured at each chord's middle, along the
// direction from the centre).
TEST(FlattenedCurve, AMirroredEllipseRunsWhereTheCadDrawsIt) {
  const dxf::Entity ellipse = dxf::Read(
                                  "0\nSECTION\n2\nENTITIES\n0\nELLIPSE\n8\n0\n10\n10\n20\n5\n"
                                  "11\n4\n21\n3\n210\n0\n220\n0\n230\n-1\n40\n0.5\n"
                                  "41\n0.3\n42\n2.0\n0\nENDSEC\n0\nEOF\n")
                                  .Entities()
                                  .at(0);
  const std::vector<Point> v = FlattenedCurve(ellipse);
  ASSERT_GT(v.size(), 20u);
  EXPECT_NEAR(v.front().x, 14.264626266494432, 1e-12);
  EXPECT_NEAR(v.front().y, 7.274969054054139, 1e-12);
  EXPECT_NEAR(v.back().x, 9.699358794049953, 1e-12);
  EXPECT_NEAR(v.back().y, 1.932964636707209, 1e-12);
  // In the ellipse's axes: major (4, 3), minor (1.5, -2) (ezdxf's minor_axis), both of length
  // 5 and 2.5, perpendicular.
  const auto axes = [](const Point& p) {
    const double x = p.x - 10, y = p.y - 5;
    return std::pair{(x * 4 + y * 3) / 25, (x * 1.5 - y * 2) / 6.25};
  };
  for (std::size_t i = 0; i < v.size(); ++i) {
    const auto [c, s] = axes(v[i]);
    EXPECT_NEAR(c * c + s * s, 1.0, 1e-12) << i;
    if (i + 1 < v.size()) {
      const auto [mc, ms] = axes(Point{(v[i].x + v[i + 1].x) / 2, (v[i].y + v[i + 1].y) / 2, 0});
      // The chord's middle lies inside by its fraction of the way to the curve; 2.5 the least
      // radius.
      EXPECT_LE((1 - std::sqrt(mc * mc + ms * ms)) * 2.5, 1e-4) << i;
    }
  }
  EXPECT_TRUE(FlattenedCurve(dxf::Entity{"ELLIPSE", {}, {}}).empty());
}

}  // namespace
}  // namespace trivane::host::testing
