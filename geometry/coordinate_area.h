// The coordinate method of land area: a parcel's corners as survey coordinates, in the order and
// from the corner the area table lists them, with each corner's term of the double area.
//
// Survey axes: X points north (the drawing's y) and Y east (the drawing's x). Coordinates are
// metres: drawing units divided by the scale, rounded to the millimetre (3 decimals, half up,
// by FormatRounded). Every value below is computed exactly from those rounded coordinates, in
// whole millimetres and whole square millimetres, so the area is the exact area of the polygon
// the table prints.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "geometry/point.h"

namespace trivane {

// One corner of the table, n counting from the first row.
struct SurveyCorner {
  Point drawing;             // the corner in the drawing, as given
  std::int64_t x = 0;        // X (north) in millimetres
  std::int64_t y = 0;        // Y (east) in millimetres
  std::int64_t dy = 0;       // Y(n+1) - Y(n-1) in millimetres, wrapping round the parcel
  std::int64_t product = 0;  // X(n) * (Y(n+1) - Y(n-1)) in square millimetres
  double bulge = 0.0;        // of the side to the next corner, as a polyline stores it; 0 straight
};

// An arc side: the circular segment between the side's chord and its arc (弓形), from the chord
// between the corners' rounded coordinates and the arc's included angle.
struct ArcSegment {
  std::size_t from = 0;  // the side from corners[from] to the next corner
  double radius = 0.0;   // metres
  double angle = 0.0;    // the central angle, radians, in (0, 2 pi)
  double area = 0.0;     // square metres: positive where the arc bows out (land added)
};

struct CoordinateArea {
  std::vector<SurveyCorner> corners;  // clockwise in survey axes, from the start corner
  std::int64_t doubleArea = 0;        // the sum of the products, square millimetres; above 0

  std::vector<ArcSegment> arcs;  // the arc sides, in corner order; none for straight sides
  // The islands the parcel holds (a parcel it encloses, measured on its own): not its land.
  std::vector<CoordinateArea> islands;

  double DoubleAreaM2() const { return static_cast<double>(doubleArea) / 1e6; }
  // The polygon of the corners.
  double AreaM2() const { return static_cast<double>(doubleArea) / 2e6; }
  // The arc segments, signed: added where an arc bows out, taken off where it bows in.
  double ArcsM2() const;
  // The land: the polygon and its arc segments, less the islands' land.
  double LandM2() const;
};

// The parcel bounded by `boundary` (the corners in their order round it, either way round; a
// last corner equal to the first is dropped), its coordinates drawing units / scale. Corners
// that fall on the same millimetre as the one before are one corner. The order is made
// clockwise in survey axes, which is clockwise on a drawing with north up, so the double area is
// positive; the first corner is the northernmost, of equally north ones the westernmost.
// Empty when fewer than three corners remain, the area is zero, the scale is not above 0, or a
// value does not fit the exact arithmetic (coordinates beyond about a million kilometres).
std::optional<CoordinateArea> CoordinateMethod(std::span<const Point> boundary, double scale);
// The same with arc sides: bulges[i] (tan of a quarter of the included angle, positive
// anticlockwise, as a lightweight polyline stores it) for the side from boundary[i] to the next
// corner; empty for a boundary of straight sides. A corner dropped as the same as the one before
// hands its side's bulge on. Each arc side gets its segment (ArcSegment) in `arcs`.
std::optional<CoordinateArea> CoordinateMethod(std::span<const Point> boundary,
                                               std::span<const double> bulges, double scale);

// The area of the circular segment between a chord of `chord` units and its arc with bulge
// `bulge` (unsigned: square units), its radius and central angle; 0 for bulge 0.
struct CircularSegment {
  double radius = 0.0;
  double angle = 0.0;
  double area = 0.0;
};
CircularSegment SegmentOfArc(double chord, double bulge);

// Where a corner's name goes: `distance` from the corner `at`, outwards along the bisector of
// the corner between `before` and `after` (the corners next to it in clockwise order). A corner
// whose sides fold back on each other takes the outward normal of the side before it.
Point OutsideCorner(const Point& before, const Point& at, const Point& after, double distance);

// p lies inside the polygon (even-odd rule, plan coordinates). A point exactly on a side may
// count either way.
bool InsidePolygon(const Point& p, std::span<const Point> polygon);

}  // namespace trivane
