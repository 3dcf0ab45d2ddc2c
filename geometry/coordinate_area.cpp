#include "geometry/coordinate_area.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

#include "geometry/numbers.h"

namespace trivane {
namespace {

// Beyond this many metres from the origin a coordinate is refused rather than overflowing.
constexpr double kMaxMetres = 1e9;

// Metres rounded to the millimetre, as a whole number of millimetres: the digits
// FormatRounded prints, without their decimal point.
std::optional<std::int64_t> Millimetres(double metres) {
  if (!std::isfinite(metres) || std::fabs(metres) >= kMaxMetres)
    return std::nullopt;
  std::string digits = FormatRounded(metres, 3, RoundingMode::kRoundHalfUp);
  std::erase(digits, '.');
  std::int64_t mm = 0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), mm);
  if (ec != std::errc() || end != digits.data() + digits.size())
    return std::nullopt;
  return mm;
}

// Sum of X(n) * (Y(n+1) - Y(n-1)) over the corners, with the terms; empty on overflow.
bool FillProducts(std::vector<SurveyCorner>& corners, std::int64_t& sum) {
  const std::size_t n = corners.size();
  sum = 0;
  for (std::size_t i = 0; i < n; ++i) {
    SurveyCorner& c = corners[i];
    const SurveyCorner& next = corners[(i + 1) % n];
    const SurveyCorner& before = corners[(i + n - 1) % n];
    if (__builtin_sub_overflow(next.y, before.y, &c.dy) ||
        __builtin_mul_overflow(c.x, c.dy, &c.product) ||
        __builtin_add_overflow(sum, c.product, &sum))
      return false;
  }
  return true;
}

}  // namespace

std::optional<CoordinateArea> CoordinateMethod(std::span<const Point> boundary, double scale) {
  return CoordinateMethod(boundary, {}, scale);
}

CircularSegment SegmentOfArc(double chord, double bulge) {
  const double b = std::fabs(bulge);
  if (!(b > 0.0) || !(chord > 0.0) || !std::isfinite(b))
    return {};
  const double angle = 4.0 * std::atan(b);
  const double half = std::sin(angle / 2.0);
  const double radius = chord / (2.0 * half);
  // angle - sin(angle) loses its digits to cancellation for flat arcs: there its series.
  const double a2 = angle * angle;
  const double angleLessSine = angle < 1e-2
                                   ? angle * a2 / 6.0 * (1.0 - a2 / 20.0 * (1.0 - a2 / 42.0))
                                   : angle - std::sin(angle);
  return {radius, angle, radius * radius / 2.0 * angleLessSine};
}

double CoordinateArea::ArcsM2() const {
  double sum = 0.0;
  for (const ArcSegment& a : arcs)
    sum += a.area;
  return sum;
}

double CoordinateArea::LandM2() const {
  double land = AreaM2() + ArcsM2();
  for (const CoordinateArea& island : islands)
    land -= island.LandM2();
  return land;
}

std::optional<CoordinateArea> CoordinateMethod(std::span<const Point> boundary,
                                               std::span<const double> bulges, double scale) {
  if (!(scale > 0.0))
    return std::nullopt;
  const auto bulgeAt = [&](std::size_t i) {
    return i < bulges.size() && std::isfinite(bulges[i]) ? bulges[i] : 0.0;
  };
  std::vector<SurveyCorner> corners;
  for (std::size_t i = 0; i < boundary.size(); ++i) {
    const Point& p = boundary[i];
    const std::optional<std::int64_t> x = Millimetres(p.y / scale);
    const std::optional<std::int64_t> y = Millimetres(p.x / scale);
    if (!x || !y)
      return std::nullopt;
    if (!corners.empty() && corners.back().x == *x && corners.back().y == *y) {
      // The side to this corner has no length: the corner before goes on with this one's side.
      corners.back().bulge = bulgeAt(i);
      continue;
    }
    corners.push_back({p, *x, *y, 0, 0, bulgeAt(i)});
  }
  while (corners.size() > 1 && corners.front().x == corners.back().x &&
         corners.front().y == corners.back().y) {
    // The last corner is the first drawn again: its side is the first corner's.
    const double closing = corners.back().bulge;
    corners.pop_back();
    if (closing != 0.0)
      corners.back().bulge = closing;
  }
  if (corners.size() < 3)
    return std::nullopt;

  CoordinateArea area;
  if (!FillProducts(corners, area.doubleArea) || area.doubleArea == 0)
    return std::nullopt;
  if (area.doubleArea < 0) {
    // Anticlockwise on the map: the same corners the other way round, each side's arc with it
    // (the side from i to i + 1 is now the side from n - 2 - i to n - 1 - i, run backwards).
    const std::size_t n = corners.size();
    std::vector<double> reversed(n);
    for (std::size_t i = 0; i < n; ++i)
      reversed[(2 * n - 2 - i) % n] = -corners[i].bulge;
    std::reverse(corners.begin(), corners.end());
    for (std::size_t i = 0; i < n; ++i)
      corners[i].bulge = reversed[i];
    if (!FillProducts(corners, area.doubleArea))
      return std::nullopt;
  }
  const auto start = std::min_element(
      corners.begin(), corners.end(), [](const SurveyCorner& a, const SurveyCorner& b) {
        return a.x != b.x ? a.x > b.x : a.y < b.y;  // northernmost, then westernmost
      });
  std::rotate(corners.begin(), start, corners.end());
  FillProducts(corners, area.doubleArea);  // the same sum: only the terms' places moved
  const std::size_t n = corners.size();
  for (std::size_t i = 0; i < n; ++i) {
    if (corners[i].bulge == 0.0)
      continue;
    const SurveyCorner& a = corners[i];
    const SurveyCorner& b = corners[(i + 1) % n];
    const double chord =
        std::hypot(static_cast<double>(b.x - a.x), static_cast<double>(b.y - a.y)) / 1e3;
    const CircularSegment s = SegmentOfArc(chord, a.bulge);
    // Clockwise on the drawing the land lies right of each side, where an anticlockwise arc
    // (positive bulge) bows: it bows in and takes land off; a clockwise one bows out.
    area.arcs.push_back({i, s.radius, s.angle, a.bulge > 0.0 ? -s.area : s.area});
  }
  area.corners = std::move(corners);
  return area;
}

Point OutsideCorner(const Point& before, const Point& at, const Point& after, double distance) {
  // Going clockwise, the outside lies left of each side: the normal (-dy, dx).
  const auto leftNormal = [](const Point& from, const Point& to) {
    const double dx = to.x - from.x;
    const double dy = to.y - from.y;
    const double length = std::hypot(dx, dy);
    return length > 0.0 ? Point{-dy / length, dx / length, 0.0} : Point{};
  };
  const Point n1 = leftNormal(before, at);
  const Point n2 = leftNormal(at, after);
  Point d{n1.x + n2.x, n1.y + n2.y, 0.0};
  double length = std::hypot(d.x, d.y);
  if (length < 1e-9) {
    d = n1.x != 0.0 || n1.y != 0.0 ? n1 : n2;
    length = std::hypot(d.x, d.y);
  }
  if (length == 0.0)
    return at;
  return {at.x + d.x / length * distance, at.y + d.y / length * distance, at.z};
}

bool InsidePolygon(const Point& p, std::span<const Point> polygon) {
  bool inside = false;
  const std::size_t n = polygon.size();
  for (std::size_t i = 0, j = n - 1; i < n; j = i++) {
    const Point& a = polygon[i];
    const Point& b = polygon[j];
    if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x)
      inside = !inside;
  }
  return inside;
}

}  // namespace trivane
