/*
 * Tests PickedSegment, which looks at the polyline segments whose perpendicular foot from the pick
 * lies on the segment. It returns the one whose foot is nearest the pick, with that segment's ends
 * and the foot. Each PickCase builds one polyline in the fresh host that LinkTest starts and wraps
 * it as a Polyline. The result is compared within the case's tolerance, and cases with found false
 * expect no result at all. The closing segment counts only when the polyline is closed, and ties
 * go to the earlier segment. The foot keeps the pick's z, and a foot farther away than the
 * extents' diagonal finds nothing.
 */
#include "cad/segment_picking.h"

#include <gtest/gtest.h>

#include <vector>

#include "link_fixture.h"

namespace trivane::cad {
namespace {

using testing::LinkTest;

// tolerance and expected matter only when found is true; otherwise the test returns after checking
// that no result came back.
struct PickCase {
  const char* name;
  std::vector<Point> vertices;
  bool closed;
  Point pick;
  bool found;
  SegmentPick expected;  // when found
  double tolerance;
};

class SegmentPickingTest : public LinkTest, public ::testing::WithParamInterface<PickCase> {};

// Each coordinate is compared on its own within the tolerance.
void ExpectNear(const Point& a, const Point& b, double tol, const char* what) {
  EXPECT_NEAR(a.x, b.x, tol) << what;
  EXPECT_NEAR(a.y, b.y, tol) << what;
  EXPECT_NEAR(a.z, b.z, tol) << what;
}

TEST_P(SegmentPickingTest, NearestSegmentWhoseFootLiesOnIt) {
  const PickCase& c = GetParam();
  host::PolylineShape shape;
  shape.vertices = c.vertices;
  shape.closed = c.closed;
  const host::ObjectId id = host->CreateEntity(shape);
  // Looks up the host object for the new id and wraps it as a Polyline.
  const Polyline polyline(doc.ObjectIdToObject(id).object());

  const std::optional<SegmentPick> pick = PickedSegment(doc, polyline, c.pick);

  ASSERT_EQ(pick.has_value(), c.found);
  if (!pick)
    return;
  ExpectNear(pick->start, c.expected.start, c.tolerance, "start");
  ExpectNear(pick->end, c.expected.end, c.tolerance, "end");
  ExpectNear(pick->foot, c.expected.foot, c.tolerance, "foot");
}

// Two segments, (0,0)-(10,0) and (10,0)-(10,10); BeyondTheEnds picks (12,-2), whose feet (12,0)
// and (10,-2) fall outside both.
const std::vector<Point> kOpenL = {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}};
const std::vector<Point> kSquare = {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}};

// The test name of each case is taken from its name field.
INSTANTIATE_TEST_SUITE_P(
    Picks, SegmentPickingTest,
    ::testing::Values(
        PickCase{"SecondSegment",
                 kOpenL,
                 false,
                 {10.2, 5, 0},
                 true,
                 {{10, 5, 0}, {10, 0, 0}, {10, 10, 0}},
                 1e-9},
        PickCase{"FirstSegment",
                 kOpenL,
                 false,
                 {5, 0.1, 0},
                 true,
                 {{5, 0, 0}, {0, 0, 0}, {10, 0, 0}},
                 1e-9},
        PickCase{"FootKeepsThePickHeight",
                 kOpenL,
                 false,
                 {10.2, 5, 3.5},
                 true,
                 {{10, 5, 3.5}, {10, 0, 0}, {10, 10, 0}},
                 1e-9},
        PickCase{"SharedVertexGoesToTheEarlierSegment",
                 kOpenL,
                 false,
                 {10, 0, 0},
                 true,
                 {{10, 0, 0}, {0, 0, 0}, {10, 0, 0}},
                 1e-9},
        PickCase{"ClosingSegmentFirstToLast",
                 kSquare,
                 true,
                 {-0.1, 5, 0},
                 true,
                 {{0, 5, 0}, {0, 0, 0}, {0, 10, 0}},
                 1e-9},
        // Open, the left side is no segment: the nearest foot on a segment is on the right side.
        PickCase{"NoClosingSegmentWhenOpen",
                 kSquare,
                 false,
                 {-0.1, 5, 0},
                 true,
                 {{10, 5, 0}, {10, 0, 0}, {10, 10, 0}},
                 1e-9},
        // At the corner (0,0) the first segment and the closing one tie: the earlier wins.
        PickCase{"ClosingSegmentLosesATie",
                 kSquare,
                 true,
                 {0, 0, 0},
                 true,
                 {{0, 0, 0}, {0, 0, 0}, {10, 0, 0}},
                 1e-9},
        PickCase{"TwoVertices", {{0, 0, 0}, {10, 0, 0}}, false, {5, 0, 0}, false, {}, 0},
        PickCase{"BeyondTheEnds", kOpenL, false, {12, -2, 0}, false, {}, 0},
        // The foot (5,0) lies on the first segment but 100 away, beyond the extents' diagonal.
        PickCase{"FartherThanTheExtentsDiagonal", kOpenL, false, {5, -100, 0}, false, {}, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// A polyline wrapper around a line has no Coordinates to read, so PickedSegment lets the
// AutomationError through instead of returning no result.
TEST_F(LinkTest, SegmentPickingPassesErrorsOn) {
  // A line has no Coordinates.
  const host::ObjectId id = host->CreateEntity(host::LineShape{{0, 0, 0}, {10, 0, 0}});
  const Polyline notAPolyline(doc.ObjectIdToObject(id).object());
  EXPECT_THROW(PickedSegment(doc, notAPolyline, {5, 0, 0}), AutomationError);
}

}  // namespace
}  // namespace trivane::cad
