#include "geometry/print_error.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "geometry/plan.h"
#include "test_points.h"

namespace trivane {
namespace {

constexpr RoundingMode kModes[] = {RoundingMode::kTruncate, RoundingMode::kRoundHalfUp,
                                   RoundingMode::kRoundUp};

Point P(double x, double y) {
  return {x, y, 0};
}

// Where a printed length can lie, relative to the true one, by FormatRounded's rule (only the
// digit after the last kept one decides).
struct Interval {
  double lo, hi;
};
Interval RoundingInterval(int digits, RoundingMode mode) {
  const double unit = std::pow(10.0, -digits);
  switch (mode) {
    case RoundingMode::kRoundHalfUp:
      return {-unit / 2, unit / 2};
    case RoundingMode::kRoundUp:
      return {-unit / 10, unit};
    default:
      return {-unit, 0.0};
  }
}

// The largest change of the area over a grid of (steps + 1)^k points of the box the printed
// lengths can lie in (its corners included), k = 3 sides for Heron or 2 for base and height.
double BruteForceDeviation(const Triangle& t, const PrintRules& r, int steps) {
  const Interval box = RoundingInterval(r.digits, r.mode);
  const auto at = [&](int i) { return box.lo + (box.hi - box.lo) * i / steps; };
  const double a = Distance(t.p1, t.p2) / r.scale, b = Distance(t.p2, t.p3) / r.scale,
               c = Distance(t.p3, t.p1) / r.scale;
  double worst = 0.0;
  if (r.method == AreaMethod::kBaseHeight) {
    const double base = std::max({a, b, c}), height = 2 * TrueArea(t, r.scale) / base;
    for (int i = 0; i <= steps; ++i) {
      for (int j = 0; j <= steps; ++j)
        worst = std::max(worst, std::fabs((base + at(i)) * (height + at(j)) - base * height) / 2);
    }
    return worst;
  }
  const double exact = AreaFromSides(a, b, c);
  for (int i = 0; i <= steps; ++i) {
    for (int j = 0; j <= steps; ++j) {
      for (int k = 0; k <= steps; ++k)
        worst = std::max(worst, std::fabs(AreaFromSides(a + at(i), b + at(j), c + at(k)) - exact));
    }
  }
  return worst;
}

// The smallest and the largest angle of the triangle, radians.
std::pair<double, double> AngleRange(const Triangle& t) {
  const auto angle = [](const Point& v, const Point& p, const Point& q) {
    const double ux = p.x - v.x, uy = p.y - v.y, wx = q.x - v.x, wy = q.y - v.y;
    return std::atan2(std::fabs(ux * wy - uy * wx), ux * wx + uy * wy);
  };
  const double a = angle(t.p1, t.p2, t.p3), b = angle(t.p2, t.p3, t.p1),
               c = angle(t.p3, t.p1, t.p2);
  return {std::min({a, b, c}), std::max({a, b, c})};
}

bool ByPosition(const Point& a, const Point& b) {
  return a.x != b.x ? a.x < b.x : a.y < b.y;
}

// A random triangle in millimetres: sides of a few metres to tens of metres, smallest angle at
// least 0.5 rad (29 degrees) when wellShaped, else a base of 2 to 40 m and a height of 1 mm to 1 m.
Triangle RandomTriangle(std::mt19937& rng, bool wellShaped) {
  std::uniform_real_distribution<double> u(0.0, 1.0);
  for (;;) {
    const double base = 2000 + 38000 * u(rng), x0 = 1e5 * u(rng), y0 = 1e5 * u(rng);
    const double height = wellShaped ? base * (0.3 + 1.2 * u(rng)) : std::pow(10.0, 3 * u(rng));
    const double along = base * (-0.3 + 1.6 * u(rng)), turn = 6.283185307179586 * u(rng);
    const double c = std::cos(turn), s = std::sin(turn);
    const auto at = [&](double x, double y) {
      return P(std::round(x0 + c * x - s * y), std::round(y0 + s * x + c * y));
    };
    const Triangle t{at(0, 0), at(base, 0), at(along, height)};
    const double shortest =
        std::min({Distance(t.p1, t.p2), Distance(t.p2, t.p3), Distance(t.p3, t.p1)});
    if (!wellShaped || (AngleRange(t).first >= 0.5 && shortest >= 2000))
      return t;
  }
}

TEST(PrintedLengthTolerance, HalfAUnitForHalfUpAWholeOneOtherwise) {
  struct Case {
    int digits;
    RoundingMode mode;
    double expected;
  };
  const Case cases[] = {
      {2, RoundingMode::kRoundHalfUp, 0.005},
      {2, RoundingMode::kTruncate, 0.01},
      {2, RoundingMode::kRoundUp, 0.01},
      {0, RoundingMode::kRoundHalfUp, 0.5},
      {6, RoundingMode::kTruncate, 1e-6},
      {-3, RoundingMode::kRoundHalfUp, 0.5},    // clamped to 0 decimals
      {9, RoundingMode::kRoundUp, 1e-6},        // clamped to 6
      {3, static_cast<RoundingMode>(7), 1e-3},  // an unknown mode rounds like truncation
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.digits);
    EXPECT_DOUBLE_EQ(PrintedLengthTolerance(c.digits, c.mode), c.expected);
  }
}

// Triangles whose cotangents are known by hand: a 3-4-5 right triangle (cot 4/3, 3/4, 0), an
// equilateral one and an obtuse one (cot -3/4, 7/4, 37/16 opposite sqrt 65, 5 and 4). Drawn in
// millimetres at scale 1000 and in metres at scale 1, for the same printed values in metres.
TEST(PrintError, MatchesTheDerivativesWorkedOutByHand) {
  const double r3 = std::sqrt(3.0);
  struct Case {
    Triangle metres;
    double heron;       // error over the tolerance
    double baseHeight;  // the same
  };
  const Case cases[] = {
      {{P(0, 0), P(3, 0), P(0, 4)}, 1.5 * 4 / 3 + 2 * 0.75, (5 + 2.4) / 2},
      {{P(0, 0), P(10, 0), P(5, 5 * r3)}, 10 * r3 / 2, (10 + 5 * r3) / 2},
      {{P(0, 0), P(4, 0), P(-3, 4)},
       std::sqrt(65.0) / 2 * 0.75 + 2.5 * 1.75 + 2 * 37.0 / 16,
       (std::sqrt(65.0) + 16 / std::sqrt(65.0)) / 2},
  };
  for (const Case& c : cases) {
    const Triangle mm{P(c.metres.p1.x * 1000, c.metres.p1.y * 1000),
                      P(c.metres.p2.x * 1000, c.metres.p2.y * 1000),
                      P(c.metres.p3.x * 1000, c.metres.p3.y * 1000)};
    for (const RoundingMode mode : kModes) {
      const double tol = PrintedLengthTolerance(2, mode);
      SCOPED_TRACE(c.heron);
      EXPECT_NEAR(PrintError(mm, {AreaMethod::kHeron, 2, mode, 1000.0}), c.heron * tol, 1e-12);
      EXPECT_NEAR(PrintError(c.metres, {AreaMethod::kHeron, 2, mode, 1.0}), c.heron * tol, 1e-12);
      EXPECT_NEAR(PrintError(mm, {AreaMethod::kBaseHeight, 2, mode, 1000.0}), c.baseHeight * tol,
                  1e-12);
    }
  }
}

// The corners in any order give the same error; collinear corners give an infinite one from the
// sides (the area's derivative there has no bound) and half the base times the tolerance from
// base and height.
TEST(PrintError, CornerOrderDoesNotMatterAndFlatTrianglesCostTheMost) {
  std::mt19937 rng(7);
  for (int trial = 0; trial < 50; ++trial) {
    const Triangle t = RandomTriangle(rng, trial % 2 == 0);
    std::array<Point, 3> c = {t.p1, t.p2, t.p3};
    std::sort(c.begin(), c.end(), ByPosition);
    for (const AreaMethod method : {AreaMethod::kHeron, AreaMethod::kBaseHeight}) {
      const PrintRules r{method, 2, RoundingMode::kRoundHalfUp, 1000.0};
      const double first = PrintError({c[0], c[1], c[2]}, r);
      do {
        EXPECT_NEAR(PrintError({c[0], c[1], c[2]}, r), first, 1e-12 * first);
      } while (std::next_permutation(c.begin(), c.end(), ByPosition));
    }
  }
  const Triangle flats[] = {
      {P(0, 0), P(1000, 0), P(3000, 0)},
      {P(0, 0), P(1000, 3000), P(2000, 6000)},
      {P(0.1, 0.3), P(0.2, 0.6), P(0.1, 0.3 + 1e-17)},  // two corners in one place
  };
  for (const Triangle& t : flats) {
    EXPECT_EQ(PrintError(t, {AreaMethod::kHeron, 2, RoundingMode::kRoundHalfUp, 1000.0}),
              std::numeric_limits<double>::infinity());
  }
  EXPECT_NEAR(PrintError(flats[0], {AreaMethod::kBaseHeight, 2, RoundingMode::kRoundHalfUp, 1000}),
              3.0 / 2 * 0.005, 1e-15);
  // Nearly flat: 2 mm off a 29 m line, thousands of times the error of a fair triangle of it.
  const Triangle sliver{P(0, 0), P(14500, 2), P(29000, 0)};
  const Triangle fair{P(0, 0), P(14500, 15000), P(29000, 0)};
  const PrintRules heron{AreaMethod::kHeron, 2, RoundingMode::kRoundHalfUp, 1000.0};
  EXPECT_GT(PrintError(sliver, heron), 1000 * PrintError(fair, heron));
}

// First order against trying the printed lengths over their whole rounding box. Where every
// length may move both ways (round half up), the largest change of a well-shaped triangle is the
// first-order error within 1 %; where they all move one way (truncate, round up) the
// first-order error bounds it, and is reached when no angle is obtuse (every derivative has the
// same sign). Base times height: within the square term, tol^2 / 2.
TEST(PrintError, FirstOrderMatchesTheRoundingBoxOnWellShapedTriangles) {
  std::mt19937 rng(11);
  for (int trial = 0; trial < 300; ++trial) {
    const Triangle t = RandomTriangle(rng, true);
    const bool acute = AngleRange(t).second <= 1.5707963267948966;
    for (const int digits : {2, 3}) {
      for (const RoundingMode mode : kModes) {
        SCOPED_TRACE(testing::Message()
                     << trial << " digits " << digits << " mode " << static_cast<int>(mode));
        const PrintRules heron{AreaMethod::kHeron, digits, mode, 1000.0};
        const double first = PrintError(t, heron), brute = BruteForceDeviation(t, heron, 4);
        if (mode == RoundingMode::kRoundHalfUp || acute)
          EXPECT_NEAR(brute / first, 1.0, 0.01);
        else
          EXPECT_LT(brute / first, 1.01);
        const PrintRules bh{AreaMethod::kBaseHeight, digits, mode, 1000.0};
        const double tol = PrintedLengthTolerance(digits, mode);
        EXPECT_NEAR(BruteForceDeviation(t, bh, 4), PrintError(t, bh), tol * tol / 2 + 1e-12);
      }
    }
  }
}

// Slender triangles (1 mm to 1 m high on a 2 to 40 m base): the area from the sides is then
// like the square root of the triangle's gap to flatness. The box's largest change stays below
// about twice the first-order error (the area can fall to 0, which the first order counts as
// half); once the height is a few tolerances, the first-order error is above it, by far for a
// sliver, so such a triangle is never mistaken for a safe one.
TEST(PrintError, FirstOrderOnSlenderTrianglesIsAtLeastHalfTheTrueChange) {
  std::mt19937 rng(13);
  double worst = 0.0;
  for (int trial = 0; trial < 600; ++trial) {
    const Triangle t = RandomTriangle(rng, false);
    const PrintRules r{AreaMethod::kHeron, 2, kModes[trial % 3], 1000.0};
    const double first = PrintError(t, r), brute = BruteForceDeviation(t, r, 4);
    worst = std::max(worst, brute / first);
    const double height =
        2 * TrueArea(t, 1000.0) /
        (std::max({Distance(t.p1, t.p2), Distance(t.p2, t.p3), Distance(t.p3, t.p1)}) / 1000.0);
    if (height < 4 * PrintedLengthTolerance(2, r.mode)) {
      EXPECT_GT(first, brute) << trial;
    }
  }
  EXPECT_LT(worst, 2.1);
  EXPECT_GT(worst, 1.5);  // the bound is nearly reached: the first order is no upper bound here
}

// The lot's 29 m side bent 30 cm at its middle: the triangle on the bend prints its sides as
// 29.00, 14.50, 14.50, whose area is 0, for a true 4.35 m^2. Base and height print 29.00 and 0.30.
TEST(AreaAsPrinted, TheBendOfA29MetreSideLosesItsWholeArea) {
  const Triangle bend{P(0, 0), P(14500, -300), P(29000, 0)};
  const AsPrinted heron =
      AreaAsPrinted(bend, {AreaMethod::kHeron, 2, RoundingMode::kRoundHalfUp, 1000.0});
  EXPECT_EQ(heron.texts, (std::vector<std::string>{"14.50", "14.50", "29.00"}));
  EXPECT_EQ(heron.area, 0.0);
  EXPECT_NEAR(TrueArea(bend, 1000.0), 4.35, 1e-12);
  const PrintRules rules{AreaMethod::kHeron, 2, RoundingMode::kRoundHalfUp, 1000.0};
  EXPECT_GT(PrintError(bend, rules), TrueArea(bend, 1000.0));

  const AsPrinted bh =
      AreaAsPrinted(bend, {AreaMethod::kBaseHeight, 2, RoundingMode::kRoundHalfUp, 1000.0});
  EXPECT_EQ(bh.texts, (std::vector<std::string>{"29.00", "0.30"}));
  EXPECT_NEAR(bh.area, 4.35, 1e-12);
  // Truncated to whole metres: 29 times 0 for base and height, 14, 14, 29 for the sides.
  EXPECT_EQ(
      AreaAsPrinted(bend, {AreaMethod::kBaseHeight, 0, RoundingMode::kTruncate, 1000.0}).texts,
      (std::vector<std::string>{"29", "0"}));
  EXPECT_EQ(AreaAsPrinted(bend, {AreaMethod::kHeron, 0, RoundingMode::kTruncate, 1000.0}).area,
            0.0);
}

// What the table really prints lies in the rounding box, so its area stays within the error:
// the first-order error (and 1 %) for a well-shaped triangle, twice it for any.
TEST(AreaAsPrinted, StaysWithinThePrintErrorOfTheTrueArea) {
  std::mt19937 rng(17);
  for (int trial = 0; trial < 400; ++trial) {
    const bool wellShaped = trial % 2 == 0;
    const Triangle t = RandomTriangle(rng, wellShaped);
    for (const AreaMethod method : {AreaMethod::kHeron, AreaMethod::kBaseHeight}) {
      for (const int digits : {1, 2, 3}) {
        for (const RoundingMode mode : kModes) {
          const PrintRules r{method, digits, mode, 1000.0};
          const double deviation = std::fabs(AreaAsPrinted(t, r).area - TrueArea(t, 1000.0));
          const double tol = PrintedLengthTolerance(digits, mode);
          const double allowed =
              (wellShaped || method == AreaMethod::kBaseHeight ? 1.01 : 2.1) * PrintError(t, r) +
              tol * tol;
          EXPECT_LE(deviation, allowed) << trial << " " << digits;
        }
      }
    }
  }
}

}  // namespace
}  // namespace trivane
