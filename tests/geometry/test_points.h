// Point comparison helpers for the geometry tests.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>

#include "geometry/point.h"

namespace trivane {

// gtest finds these PrintTo overloads by argument lookup in trivane, so failing checks show Points
// and Triangles as coordinates.
inline void PrintTo(const Point& p, std::ostream* os) {
  *os << "(" << p.x << ", " << p.y << ", " << p.z << ")";
}

inline void PrintTo(const Triangle& t, std::ostream* os) {
  *os << "{";
  // The vertices run together with no separator, so a triangle prints as {(x, y, z)(x, y, z)(x, y,
  // z)}.
  PrintTo(t.p1, os);
  PrintTo(t.p2, os);
  PrintTo(t.p3, os);
  *os << "}";
}

// Each axis is checked on its own, so the accepted zone is a box of half-width tol rather than a
// sphere. The bound is inclusive: a difference of exactly tol passes.
inline ::testing::AssertionResult PointNear(const Point& actual, const Point& expected,
                                            double tol) {
  if (std::fabs(actual.x - expected.x) <= tol && std::fabs(actual.y - expected.y) <= tol &&
      std::fabs(actual.z - expected.z) <= tol) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure()
         << "(" << actual.x << ", " << actual.y << ", " << actual.z << ") is not within " << tol
         << " of (" << expected.x << ", " << expected.y << ", " << expected.z << ")";
}

}  // namespace trivane
