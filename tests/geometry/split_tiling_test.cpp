// Whenever the split reports success, its triangles tile the polygon: checked here with exact
// integer arithmetic, independently of the split's own guard, on a few hundred random simple
// polygons of the shapes that broke the inside test (vertices lined up vertically, notches,
// collinear runs, sides bent slightly inwards) and of the shapes whose corners come closer than
// the tolerance (keyholes, necks, corners that touch). The split's own guard,
// TrianglesTilePolygon, is held to the same answer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "geometry/predicates.h"
#include "geometry/split.h"
#include "test_points.h"

namespace trivane {
namespace {

using Points = std::vector<Point>;

struct IPoint {
  std::int64_t x, y;
};

// The generators put every point on a grid of 1 / scale (scale a power of two, so the products
// below are exact); a triangle corner off the grid is a fault.
IPoint ToInt(const Point& p, double scale = 1) {
  const double x = p.x * scale, y = p.y * scale;
  EXPECT_EQ(x, std::round(x));
  EXPECT_EQ(y, std::round(y));
  return {static_cast<std::int64_t>(x), static_cast<std::int64_t>(y)};
}

std::int64_t Cross(IPoint o, IPoint a, IPoint b) {
  return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

std::int64_t TwiceArea(const std::vector<IPoint>& ring) {
  std::int64_t twice = 0;
  for (std::size_t k = 0; k < ring.size(); ++k) {
    const IPoint a = ring[k], b = ring[(k + 1) % ring.size()];
    twice += a.x * b.y - b.x * a.y;
  }
  return twice < 0 ? -twice : twice;
}

// Two triangles (counter-clockwise) share interior points unless an edge of one separates them.
bool InteriorsOverlap(std::vector<IPoint> a, std::vector<IPoint> b) {
  for (auto* t : {&a, &b}) {
    if (Cross((*t)[0], (*t)[1], (*t)[2]) < 0)
      std::swap((*t)[1], (*t)[2]);
  }
  const auto separates = [](const std::vector<IPoint>& t, const std::vector<IPoint>& other) {
    for (int e = 0; e < 3; ++e) {
      const IPoint s = t[e], f = t[(e + 1) % 3];
      if (std::all_of(other.begin(), other.end(), [&](IPoint q) { return Cross(s, f, q) <= 0; }))
        return true;
    }
    return false;
  };
  return !separates(a, b) && !separates(b, a);
}

bool SegmentsProperlyMeet(IPoint a, IPoint b, IPoint c, IPoint d) {
  const auto sign = [](std::int64_t v) { return (v > 0) - (v < 0); };
  const int d1 = sign(Cross(a, b, c)), d2 = sign(Cross(a, b, d));
  const int d3 = sign(Cross(c, d, a)), d4 = sign(Cross(c, d, b));
  if (d1 * d2 < 0 && d3 * d4 < 0)
    return true;
  const auto within = [](IPoint p, IPoint q, IPoint r) {  // r on the segment p-q, collinear
    return std::min(p.x, q.x) <= r.x && r.x <= std::max(p.x, q.x) && std::min(p.y, q.y) <= r.y &&
           r.y <= std::max(p.y, q.y);
  };
  return (d1 == 0 && within(a, b, c)) || (d2 == 0 && within(a, b, d)) ||
         (d3 == 0 && within(c, d, a)) || (d4 == 0 && within(c, d, b));
}

// Non-adjacent edges never meet, adjacent ones only at their shared vertex. With touching
// allowed, two edges that pass through one point of the ring (corners that touch) may meet there.
bool IsSimple(const std::vector<IPoint>& ring, bool touching = false) {
  const std::size_t n = ring.size();
  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t j = i + 1; j < n; ++j) {
      const bool adjacent = j == i + 1 || (i == 0 && j == n - 1);
      if (adjacent) {
        // Adjacent edges overlap only when they fold back on each other.
        const IPoint shared = j == i + 1 ? ring[j] : ring[0];
        const IPoint p = j == i + 1 ? ring[i] : ring[1];
        const IPoint q = j == i + 1 ? ring[(j + 1) % n] : ring[n - 1];
        if (Cross(shared, p, q) == 0 &&
            (p.x - shared.x) * (q.x - shared.x) + (p.y - shared.y) * (q.y - shared.y) > 0)
          return false;
        continue;
      }
      const IPoint a = ring[i], b = ring[(i + 1) % n], c = ring[j], d = ring[(j + 1) % n];
      const auto same = [](IPoint p, IPoint q) { return p.x == q.x && p.y == q.y; };
      const bool sharedEnd = same(a, c) || same(a, d) || same(b, c) || same(b, d);
      if (touching && sharedEnd && (Cross(a, b, c) != 0 || Cross(a, b, d) != 0))
        continue;  // two edges from one point meet only there unless they lie on one line
      if (SegmentsProperlyMeet(a, b, c, d))
        return false;
    }
  }
  return true;
}

// How often the ring winds around p (which lies on none of its edges).
int Winding(IPoint p, const std::vector<IPoint>& ring) {
  int winding = 0;
  for (std::size_t k = 0; k < ring.size(); ++k) {
    const IPoint a = ring[k], b = ring[(k + 1) % ring.size()];
    if (a.y <= p.y && b.y > p.y && Cross(a, b, p) > 0)
      ++winding;
    else if (a.y > p.y && b.y <= p.y && Cross(a, b, p) < 0)
      --winding;
  }
  return winding;
}

// The open triangle t (counter-clockwise) meets no edge of the ring: no corner of the ring lies
// inside t or in the middle of one of its sides, and no edge crosses a side. An edge that entered
// t through one of its corners would leave it through a side or end in it, so this is all.
bool ClearOfTheRing(const std::vector<IPoint>& t, const std::vector<IPoint>& ring) {
  const auto sign = [](std::int64_t v) { return (v > 0) - (v < 0); };
  for (std::size_t k = 0; k < ring.size(); ++k) {
    const IPoint u = ring[k], v = ring[(k + 1) % ring.size()];
    int inside = 0;
    for (int e = 0; e < 3; ++e) {
      const IPoint s = t[e], f = t[(e + 1) % 3];
      const std::int64_t side = Cross(s, f, u);
      inside += side > 0;
      const bool between = (u.x - s.x) * (f.x - s.x) + (u.y - s.y) * (f.y - s.y) > 0 &&
                           (u.x - f.x) * (s.x - f.x) + (u.y - f.y) * (s.y - f.y) > 0;
      if (side == 0 && between)
        return false;
      if (sign(Cross(s, f, u)) * sign(Cross(s, f, v)) < 0 &&
          sign(Cross(u, v, s)) * sign(Cross(u, v, f)) < 0)
        return false;
    }
    if (inside == 3)
      return false;
  }
  return true;
}

// The triangles cover the polygon (simple, or touching itself at corners) once: their areas add
// up to its area, no two overlap, and each lies inside it (its open interior meets no edge and
// its centroid is inside). Coordinates are taken on the grid of 1 / scale.
::testing::AssertionResult TilesExactly(const Points& polygon,
                                        const std::vector<Triangle>& triangles, double scale = 1) {
  std::vector<IPoint> ring;
  for (const Point& p : polygon)
    ring.push_back(ToInt(p, scale));
  std::vector<std::vector<IPoint>> tris;
  std::int64_t sum = 0;
  for (const Triangle& t : triangles) {
    tris.push_back({ToInt(t.p1, scale), ToInt(t.p2, scale), ToInt(t.p3, scale)});
    sum += TwiceArea(tris.back());
  }
  if (sum != TwiceArea(ring))
    return ::testing::AssertionFailure()
           << "twice the triangles' area " << sum << " != twice the polygon's " << TwiceArea(ring);
  for (std::size_t i = 0; i < tris.size(); ++i) {
    for (std::size_t j = i + 1; j < tris.size(); ++j) {
      if (InteriorsOverlap(tris[i], tris[j]))
        return ::testing::AssertionFailure() << "triangles " << i << " and " << j << " overlap";
    }
  }
  std::vector<IPoint> thrice;  // the ring at three times the scale, so centroids are on it
  for (const IPoint& p : ring)
    thrice.push_back({3 * p.x, 3 * p.y});
  for (std::size_t i = 0; i < tris.size(); ++i) {
    std::vector<IPoint> t = tris[i];
    if (Cross(t[0], t[1], t[2]) < 0)
      std::swap(t[1], t[2]);
    const IPoint centroid = {t[0].x + t[1].x + t[2].x, t[0].y + t[1].y + t[2].y};
    if (Cross(t[0], t[1], t[2]) == 0 || !ClearOfTheRing(t, ring) ||
        std::abs(Winding(centroid, thrice)) != 1)
      return ::testing::AssertionFailure() << "triangle " << i << " is not inside the polygon";
  }
  return ::testing::AssertionSuccess();
}

Point P(double x, double y) {
  return {x, y, 0};
}

// Star-shaped around the origin: sorted angles, integer radii; with collinear runs, some edges
// get their midpoint as an extra vertex.
Points Star(std::mt19937& rng, bool collinearRuns) {
  std::uniform_int_distribution<int> count(5, 24);
  std::uniform_real_distribution<double> angle(0, 6.283185307179586);
  std::uniform_int_distribution<int> radius(2, 20);
  std::vector<double> angles(static_cast<std::size_t>(count(rng)));
  for (double& a : angles)
    a = angle(rng);
  std::sort(angles.begin(), angles.end());
  Points ring;
  for (const double a : angles) {
    const double r = 2 * radius(rng);  // even, so that many midpoints stay integer
    ring.push_back(P(std::round(r * std::cos(a)) * 1000, std::round(r * std::sin(a)) * 1000));
  }
  if (!collinearRuns)
    return ring;
  Points withRuns;
  for (std::size_t k = 0; k < ring.size(); ++k) {
    const Point a = ring[k], b = ring[(k + 1) % ring.size()];
    withRuns.push_back(a);
    if (k % 2 == 0)
      withRuns.push_back(P((a.x + b.x) / 2, (a.y + b.y) / 2));
  }
  return withRuns;
}

// Teeth standing up from a base, with their corners lined up vertically.
Points Comb(std::mt19937& rng) {
  std::uniform_int_distribution<int> teeth(2, 6), height(2, 9), gap(1, 4);
  Points ring = {P(0, 0)};
  const int n = teeth(rng);
  double x = 0;
  std::vector<Point> top;
  for (int t = 0; t < n; ++t) {
    const double h = 1000.0 * height(rng) + 2000;
    top.push_back(P(x, h));
    x += 1000.0 * gap(rng);
    top.push_back(P(x, h));
    if (t + 1 < n) {
      top.push_back(P(x, 2000));
      x += 1000.0 * gap(rng);
      top.push_back(P(x, 2000));
    }
  }
  ring.push_back(P(x, 0));
  for (auto it = top.rbegin(); it != top.rend(); ++it)
    ring.push_back(*it);
  return ring;
}

// A rectangle with a notch in its left side, the notch's tip anywhere inside.
Points Chevron(std::mt19937& rng) {
  std::uniform_int_distribution<int> w(4, 30), h(4, 20);
  const double width = 1000.0 * w(rng), height = 1000.0 * h(rng);
  std::uniform_int_distribution<int> tipX(1, static_cast<int>(width / 1000) - 1);
  std::uniform_int_distribution<int> tipY(1, static_cast<int>(height / 1000) - 1);
  return {P(0, 0), P(width, 0), P(width, height), P(0, height),
          P(1000.0 * tipX(rng), 1000.0 * tipY(rng))};
}

// A rectangle whose sides carry extra vertices, one side dented inwards by a few millimetres up
// to a metre.
Points DentedLot(std::mt19937& rng) {
  std::uniform_int_distribution<int> size(5, 40), dent(1, 1000), steps(1, 4);
  const double w = 1000.0 * size(rng), h = 1000.0 * size(rng);
  Points ring = {P(0, 0)};
  const int k = steps(rng);
  for (int s = 1; s <= k; ++s)
    ring.push_back(P(w * s / (k + 1), s % 2 ? dent(rng) : 0));
  ring.push_back(P(w, 0));
  ring.push_back(P(w, h / 2));
  ring.push_back(P(w, h));
  ring.push_back(P(0, h));
  for (Point& p : ring)
    p = P(std::round(p.x), std::round(p.y));
  return ring;
}

// Shapes whose corners come closer than the tolerance, in metres on a grid of 1 / kGrid: the
// two corners of a keyhole's mouth, those of a neck, corners that touch. kGap is the width of the
// slit or the neck (and twice it), so the corners across it are nearer than kNearTolerance but
// are not neighbours in the ring.
constexpr double kGrid = 4096;
constexpr double kGap = 2 / kGrid;  // 0.00049
static_assert(2 * kGap < kNearTolerance);

// A lot with a slit from its bottom side up into a hole, the slit kGap or 2 kGap wide; corners
// on quarters and eighths of a metre.
Points Keyhole(std::mt19937& rng) {
  std::uniform_int_distribution<int> size(8, 16), jitter(-2, 2), quarter(0, 3), coin(0, 1);
  const double w = size(rng), h = size(rng), gap = coin(rng) ? kGap : 2 * kGap;
  const auto j = [&] { return jitter(rng) / 8.0; };
  std::uniform_int_distribution<int> slitX(3, static_cast<int>(w) - 4);
  const double x = slitX(rng) + quarter(rng) / 4.0, top = 1 + quarter(rng) / 2.0;
  const double left = x - 1 - quarter(rng) / 2.0, right = x + 1 + quarter(rng) / 2.0 + gap;
  const double holeTop = top + 1.5 + quarter(rng);
  return {P(j(), j()),      P(x, 0),           P(x, top),           P(left, top + j()),
          P(left, holeTop), P(right, holeTop), P(right, top + j()), P(x + gap, top),
          P(x + gap, 0),    P(w + j(), j()),   P(w + j(), h + j()), P(j(), h + j())};
}

// Two lots joined by a neck kGap or 2 kGap wide: a corridor between them, or a waist where
// their sides meet.
Points Neck(std::mt19937& rng) {
  std::uniform_int_distribution<int> size(4, 10), eighth(0, 7), coin(0, 1);
  const double a = size(rng), b = size(rng), h1 = size(rng), h2 = size(rng);
  const double gap = coin(rng) ? kGap : 2 * kGap;
  const double c = 1 + eighth(rng) / 4.0;  // the neck's height, below both lots' tops
  if (coin(rng)) {
    const double length = coin(rng) ? 1 / 8.0 : 1 + eighth(rng) / 8.0;
    const double x = a + length, y0 = c - 1 + eighth(rng) / 8.0;
    return {P(0, 0),           P(a, 0),       P(a, c),       P(x, c),       P(x, y0), P(x + b, y0),
            P(x + b, y0 + h2), P(x, y0 + h2), P(x, c + gap), P(a, c + gap), P(a, h1), P(0, h1)};
  }
  // The waist: both lots narrow to it from their far sides.
  return {P(0, 0), P(a, c), P(a + b, 0), P(a + b, c + h2), P(a, c + gap), P(0, c + h1)};
}

// Two rectangles meeting at a corner, passed through twice: at the same point, or at two points
// up to 2 kGap apart each way that keep the rectangles apart; some sides carry extra points.
Points TouchingCorners(std::mt19937& rng) {
  std::uniform_int_distribution<int> size(2, 12), offset(0, 2), perSide(1, 3);
  const double w1 = size(rng), h1 = size(rng), w2 = size(rng), h2 = size(rng);
  // Apart along one axis only, the rectangles' sides would run along each other.
  const int dx = offset(rng), dy = dx == 0 ? 0 : std::max(1, offset(rng));
  const Point twin = P(w1 + dx * kGap, h1 + dy * kGap);
  const Points corners = {P(0, 0),
                          P(w1, 0),
                          P(w1, h1),
                          P(twin.x + w2, twin.y),
                          P(twin.x + w2, twin.y + h2),
                          P(twin.x, twin.y + h2),
                          twin,
                          P(0, h1)};
  const int points = perSide(rng);
  Points ring;
  for (std::size_t k = 0; k < corners.size(); ++k) {
    const Point a = corners[k], b = corners[(k + 1) % corners.size()];
    for (int i = 0; i < points; ++i)
      ring.push_back(P(a.x + (b.x - a.x) * i / points, a.y + (b.y - a.y) * i / points));
  }
  // A third of a side is off the grid: such points move onto it, a little off their side.
  for (Point& q : ring)
    q = P(std::round(q.x * kGrid) / kGrid, std::round(q.y * kGrid) / kGrid);
  return ring;
}

TEST(SplitTiling, EverySuccessfulSplitTilesThePolygonExactly) {
  std::mt19937 rng(20261210);
  struct Kind {
    std::string name;
    Points (*make)(std::mt19937&);
    int tried = 0, simple = 0, split = 0;
  };
  Kind kinds[] = {
      {"star", [](std::mt19937& r) { return Star(r, false); }},
      {"star with collinear runs", [](std::mt19937& r) { return Star(r, true); }},
      {"comb", Comb},
      {"chevron", Chevron},
      {"dented lot", DentedLot},
  };
  for (Kind& kind : kinds) {
    for (int round = 0; round < 60; ++round) {
      Points polygon = kind.make(rng);
      ++kind.tried;
      std::vector<IPoint> ring;
      for (const Point& p : polygon)
        ring.push_back(ToInt(p));
      if (!IsSimple(ring) || TwiceArea(ring) == 0)
        continue;
      ++kind.simple;
      for (const bool reversed : {false, true}) {
        if (reversed)
          std::reverse(polygon.begin(), polygon.end());
        const auto triangles = SplitPolygon(polygon, 100000, {});
        if (!triangles)
          continue;
        ++kind.split;
        EXPECT_TRUE(TilesExactly(polygon, *triangles)) << kind.name << " #" << round;
      }
    }
    // Not vacuous: most of these polygons split.
    EXPECT_GT(kind.split, kind.simple)
        << kind.name << ": " << kind.split << " splits of " << 2 * kind.simple << " tries";
  }
}

// Corners nearer each other than the tolerance, where a vertex was taken for its near twin: every
// split that succeeds, from every starting corner and in both orientations, with and without the
// well-shaped setting, tiles the region by the exact check here and by the split's own guard.
TEST(SplitTiling, RegionsWithCornersCloserThanTheToleranceTileOrFail) {
  std::mt19937 rng(20270311);
  struct Kind {
    std::string name;
    Points (*make)(std::mt19937&);
    int regions = 0, tries = 0, split = 0;
  };
  Kind kinds[] = {{"keyhole", Keyhole}, {"neck", Neck}, {"touching corners", TouchingCorners}};
  struct Setting {
    WhenStalled whenStalled;
    Slivers slivers;
  };
  const Setting settings[] = {{WhenStalled::kFail, Slivers::kAllowed},
                              {WhenStalled::kTriangulateTheRest, Slivers::kAvoided}};
  for (Kind& kind : kinds) {
    for (int round = 0; round < 40; ++round) {
      Points polygon = kind.make(rng);
      std::vector<IPoint> ring;
      for (const Point& p : polygon)
        ring.push_back(ToInt(p, kGrid));
      if (!IsSimple(ring, true) || TwiceArea(ring) == 0)
        continue;
      ASSERT_EQ(DropRepeatedVertices(polygon), polygon) << kind.name << " #" << round;
      ++kind.regions;
      for (const bool reversed : {false, true}) {
        if (reversed)
          std::reverse(polygon.begin(), polygon.end());
        for (std::size_t start = 0; start < polygon.size(); ++start) {
          Points turned = polygon;
          std::rotate(turned.begin(), turned.begin() + static_cast<std::ptrdiff_t>(start),
                      turned.end());
          for (const Setting& setting : settings) {
            ++kind.tries;
            const auto split = SplitPolygon(turned, 100, {}, setting.whenStalled, setting.slivers);
            if (!split)
              continue;
            ++kind.split;
            EXPECT_TRUE(TilesExactly(turned, split->triangles, kGrid))
                << kind.name << " #" << round << (reversed ? " reversed" : "") << " from " << start
                << (setting.slivers == Slivers::kAvoided ? ", well shaped" : "");
            EXPECT_TRUE(TrianglesTilePolygon(turned, split->triangles));
          }
        }
      }
    }
    // Not vacuous: most regions of each kind are tried, and most of the tries split.
    EXPECT_GT(kind.regions, 30) << kind.name;
    EXPECT_GT(2 * kind.split, kind.tries)
        << kind.name << ": " << kind.split << " splits of " << kind.tries << " tries";
  }
}

// A lot of 10 m by 10 m with a keyhole: a slit from its bottom side, 0.0005 wide, up into a
// hole. The ear at the slit's top left corner (4, 1) was cut, and RemoveVertexNear took the top
// right corner (4.0005, 1) off the remainder instead, the earlier of the two near it. The
// remainder's side then ran from (4.0005, 0) straight to (6.0005, 1.5), leaving 1 m2 of the lot
// unnumbered, and the ear at (4, 1) was cut and numbered a second time: 1 m2 too, so the areas
// still added up. The same lot with a slit of 2^-11, whose corners the exact check here can read.
TEST(SplitTiling, NearTwinIsNotTakenOffInPlaceOfTheCutCorner) {
  const auto keyhole = [](double gap) {
    return Points{P(10, 10),       P(10, 0),      P(4 + gap, 0), P(4 + gap, 1),
                  P(6 + gap, 1.5), P(6 + gap, 2), P(2, 2),       P(2, 0.5),
                  P(4, 1),         P(4, 0),       P(0, 0),       P(0, 10)};
  };
  // What the split returned.
  const Points shipped = keyhole(0.0005);
  const std::vector<Triangle> earTwice = {
      {shipped[7], shipped[8], shipped[9]},  {shipped[7], shipped[8], shipped[9]},
      {shipped[1], shipped[2], shipped[4]},  {shipped[0], shipped[1], shipped[4]},
      {shipped[0], shipped[4], shipped[5]},  {shipped[11], shipped[0], shipped[5]},
      {shipped[6], shipped[5], shipped[11]}, {shipped[6], shipped[11], shipped[10]},
      {shipped[10], shipped[6], shipped[7]}, {shipped[7], shipped[9], shipped[10]}};
  double twice = 0;
  for (const Triangle& t : earTwice)
    twice += std::fabs(TwiceSignedArea(t.p1, t.p2, t.p3));
  EXPECT_NEAR(twice / 2, 95.999, 1e-9);  // the lot's area: a sum of areas cannot tell
  EXPECT_FALSE(TrianglesTilePolygon(shipped, earTwice));
  for (const double gap : {0.0005, 1 / 2048.0}) {
    for (const bool wellShaped : {false, true}) {
      SCOPED_TRACE(testing::Message() << "gap " << gap << (wellShaped ? ", well shaped" : ""));
      const Points lot = keyhole(gap);
      const auto split = SplitPolygon(
          lot, 100, {}, wellShaped ? WhenStalled::kTriangulateTheRest : WhenStalled::kFail,
          wellShaped ? Slivers::kAvoided : Slivers::kAllowed);
      ASSERT_TRUE(split.has_value());
      EXPECT_EQ(split->triangles.size(), lot.size() - 2);
      EXPECT_TRUE(TrianglesTilePolygon(lot, split->triangles));
      if (gap != 0.0005) {  // on the grid of 2^-11
        EXPECT_TRUE(TilesExactly(lot, split->triangles, 2048));
      }
      for (std::size_t i = 0; i < split->triangles.size(); ++i) {
        for (std::size_t j = i + 1; j < split->triangles.size(); ++j)
          EXPECT_NE(split->triangles[i], split->triangles[j]) << "triangles " << i << ", " << j;
      }
    }
  }
}

// A keyhole lot whose slit is 2^-11 wide: the cut from the slit's bottom left corner (2, 0) to
// (10, 12) crossed the slit's right side 0.0007 from (2, 0), within the tolerance of its end, and
// so was taken for a cut that only touches the boundary at its end. The cut went across the slit
// and the split failed.
TEST(SplitTiling, CutAcrossAKeyholeMouthIsRefused) {
  const double gap = 1 / 2048.0;
  const Points lot = {P(10, 12),    P(9.75, -0.125), P(2 + gap, 0),    P(2 + gap, 6),
                      P(5.5, 5.75), P(5.5, 9),       P(1.5, 9),        P(1.5, 6.125),
                      P(2, 6),      P(2, 0),         P(0.125, -0.375), P(0, 12)};
  EXPECT_TRUE(SegmentCrossesPolygon(P(2, 0), P(10, 12), lot));
  Points remainder = lot;  // the first ear, at (0.125, -0.375), cut off
  remainder.erase(remainder.begin() + 10);
  EXPECT_FALSE(CutIsValid(P(10, 12), P(0, 12), P(2, 0), lot, remainder, 100));
  for (const bool wellShaped : {false, true}) {
    SCOPED_TRACE(wellShaped ? "well shaped" : "as is");
    const auto split = SplitPolygon(
        lot, 100, {}, wellShaped ? WhenStalled::kTriangulateTheRest : WhenStalled::kFail,
        wellShaped ? Slivers::kAvoided : Slivers::kAllowed);
    ASSERT_TRUE(split.has_value());
    EXPECT_TRUE(TilesExactly(lot, split->triangles, 2048));
  }
}

// The split's guard on results whose areas add up but that do not tile: a piece counted twice,
// two pieces over each other where another is left out, a flat triangle besides a tiling; and,
// in both orientations and listed either way round, the tilings it must take (corners that touch
// pass through one point twice).
TEST(SplitTiling, GuardTellsATilingFromAreasThatAddUp) {
  const Points square = {P(0, 0), P(2, 0), P(2, 2), P(0, 2)};
  const Points withSidePoint = {P(0, 0), P(1, 0), P(2, 0), P(2, 2), P(0, 2)};
  const Points touching = {P(0, 0), P(1, 0), P(1, 1), P(2, 1), P(2, 2), P(1, 2), P(1, 1), P(0, 1)};
  // Two slivers between corners 3000 apart: each area term is a small difference of products of
  // 9e6, whose rounding the area check must allow for.
  const Points slivers = {P(3000.000000001, 3000.1), P(9.999999999999999e-05, 0), P(3000, 3000),
                          P(6000, 0), P(6000.0000000001, 0)};
  struct Case {
    const char* name;
    Points region;
    std::vector<Triangle> triangles;
    bool tiles;
  };
  const Case cases[] = {
      {"both halves", square, {{P(0, 0), P(2, 0), P(2, 2)}, {P(0, 0), P(2, 2), P(0, 2)}}, true},
      {"listed the other way round",
       square,
       {{P(0, 0), P(2, 2), P(2, 0)}, {P(0, 2), P(2, 2), P(0, 0)}},
       true},
      {"one half twice", square, {{P(0, 0), P(2, 0), P(2, 2)}, {P(2, 2), P(0, 0), P(2, 0)}}, false},
      {"two halves over each other",
       square,
       {{P(0, 0), P(2, 0), P(2, 2)}, {P(0, 0), P(2, 0), P(0, 2)}},
       false},
      {"a flat triangle along a side",
       withSidePoint,
       {{P(1, 0), P(2, 0), P(2, 2)},
        {P(1, 0), P(2, 2), P(0, 2)},
        {P(0, 0), P(1, 0), P(0, 2)},
        {P(0, 0), P(1, 0), P(2, 0)}},
       false},
      {"no triangle", square, {}, false},
      {"corners that touch",
       touching,
       {{P(0, 0), P(1, 0), P(1, 1)},
        {P(0, 0), P(1, 1), P(0, 1)},
        {P(1, 1), P(2, 1), P(2, 2)},
        {P(1, 1), P(2, 2), P(1, 2)}},
       true},
      {"corners that touch, one square twice",
       touching,
       {{P(0, 0), P(1, 0), P(1, 1)},
        {P(0, 0), P(1, 1), P(0, 1)},
        {P(1, 0), P(1, 1), P(0, 0)},
        {P(1, 1), P(0, 1), P(0, 0)}},
       false},
      {"slivers between far corners",
       slivers,
       {{slivers[0], slivers[1], slivers[2]},
        {slivers[0], slivers[2], slivers[4]},
        {slivers[2], slivers[3], slivers[4]}},
       true},
  };
  for (const Case& c : cases) {
    for (const bool reversed : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (reversed ? ", reversed" : ""));
      Points region = c.region;
      if (reversed)
        std::reverse(region.begin(), region.end());
      EXPECT_EQ(TrianglesTilePolygon(region, c.triangles), c.tiles);
    }
  }
}

// The rectangle with a notch whose tip lines up with its corners: the ray from the cut
// (0,0)-(0,10000) touched the corner (0,10000) and counted it, so the notch itself was taken as
// a triangle and the table printed 250 m2 for 150 m2 of land.
TEST(SplitTiling, NotchLinedUpWithTheCornersIsNotATriangle) {
  const Points chevron = {P(0, 0), P(20000, 0), P(20000, 10000), P(0, 10000), P(10000, 1000)};
  const Point notchCut[] = {P(0, 0), P(0, 10000)};
  std::vector<Segment> cuts;
  const auto triangles = SplitPolygon(chevron, 20000, [&](const Point& a, const Point& b) {
    cuts.push_back({a, b});
  });
  ASSERT_TRUE(triangles.has_value());
  EXPECT_TRUE(TilesExactly(chevron, *triangles));
  for (const Segment& cut : cuts) {
    const bool alongTheNotch = (cut.start == notchCut[0] && cut.end == notchCut[1]) ||
                               (cut.start == notchCut[1] && cut.end == notchCut[0]);
    EXPECT_FALSE(alongTheNotch);
  }
  EXPECT_FALSE(PointInPolygon(P(0, 5000), chevron, 200000));
}

// The guard on the ear split's own results: the old split of the rectangle with a notch (the
// notch counted as a triangle, the rest cut in two) adds up to more than the land.
TEST(SplitTiling, GuardRefusesTrianglesThatDoNotTile) {
  const Points chevron = {P(0, 0), P(20000, 0), P(20000, 10000), P(0, 10000), P(10000, 1000)};
  const std::vector<Triangle> notchCounted = {{P(0, 10000), P(10000, 1000), P(0, 0)},
                                              {P(0, 10000), P(0, 0), P(20000, 0)},
                                              {P(20000, 0), P(20000, 10000), P(0, 10000)}};
  const std::vector<Triangle> pieceMissing = {{P(0, 10000), P(0, 0), P(20000, 0)}};
  EXPECT_FALSE(TrianglesTilePolygon(chevron, notchCounted));
  EXPECT_FALSE(TrianglesTilePolygon(chevron, pieceMissing));
  const auto split = SplitPolygon(chevron, 20000, {});
  ASSERT_TRUE(split.has_value());
  EXPECT_TRUE(TrianglesTilePolygon(chevron, *split));
}

// A boundary with a vertex repeated within the tolerance (drawn data with a tiny overlap) gave a
// triangle of no area that was numbered and tabled.
TEST(SplitTiling, RepeatedVertexGivesNoFlatTriangle) {
  const Points withRepeats = {P(0, 0),  P(10, 0), P(10, 0.0004), P(10, 10),
                              P(0, 10), P(0, 10), P(0.0009, 0)};
  const auto triangles = SplitPolygon(withRepeats, 100, {});
  ASSERT_TRUE(triangles.has_value());
  ASSERT_EQ(triangles->size(), 2u);
  for (const Triangle& t : *triangles) {
    for (const Point& p : {t.p1, t.p2, t.p3})
      EXPECT_NE(p, P(10, 0.0004));
  }
  EXPECT_EQ(DropRepeatedVertices(withRepeats), (Points{P(0, 0), P(10, 0), P(10, 10), P(0, 10)}));
}

// A star of alternating spikes stalls the 60-degree split after a few cuts. Continued, the
// split keeps those cuts and triangles, cuts the rest into its constrained Delaunay
// triangulation, and tiles the star; without the setting it still fails as before.
TEST(SplitTiling, StalledStarIsFinishedWhenAsked) {
  Points star;
  const int m = 60;
  for (int k = 0; k < m; ++k) {
    const double a = 6.283185307179586 * k / m, r = k % 2 ? 600 : 1000;
    star.push_back(P(std::round(r * std::cos(a)), std::round(r * std::sin(a))));
  }
  std::vector<Segment> failedCuts, cuts;
  const auto plain = SplitPolygon(star, 5000, [&](const Point& a, const Point& b) {
    failedCuts.push_back({a, b});
  });
  ASSERT_FALSE(plain.has_value());
  const auto finished = SplitPolygon(
      star, 5000,
      [&](const Point& a, const Point& b) {
        cuts.push_back({a, b});
      },
      WhenStalled::kTriangulateTheRest);
  ASSERT_TRUE(finished.has_value());
  EXPECT_EQ(finished->triangles.size(), star.size() - 2);
  EXPECT_EQ(cuts.size(), star.size() - 3);
  EXPECT_GT(finished->continued, 0u);
  // The passes' own cuts come first, unchanged.
  ASSERT_GE(cuts.size(), failedCuts.size());
  EXPECT_TRUE(std::equal(failedCuts.begin(), failedCuts.end(), cuts.begin()));
  EXPECT_TRUE(TilesExactly(star, finished->triangles));
  // On a split that needs no continuation the setting changes nothing.
  const auto square = SplitPolygon(Points{P(0, 0), P(10, 0), P(10, 10), P(0, 10)}, 100, {},
                                   WhenStalled::kTriangulateTheRest);
  ASSERT_TRUE(square.has_value());
  EXPECT_EQ(square->continued, 0u);
}

}  // namespace
}  // namespace trivane
