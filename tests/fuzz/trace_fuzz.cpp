// Fuzz target: boundary tracing among hard linework (lines and arcs whose ends sit on a lattice,
// nudged by amounts around the joining tolerance: touching, overlapping, nearly parallel, tiny
// gaps; any scale). A trace near the point must give what a trace of the whole set gives (its
// islands too), and an outline must keep its promises: at least two vertices, one bulge each,
// every number finite, the first vertex the lowest (leftmost on a tie); when all its sides are
// straight it turns anticlockwise and holds the point when the point stands clear of it.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "geometry/trace/trace.h"
#include "tests/fuzz/shape_input.h"

namespace {

using trivane::Point;

double Cross(const Point& o, const Point& a, const Point& b) {
  return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

double DistanceToSegment(const Point& p, const Point& a, const Point& b) {
  const double dx = b.x - a.x, dy = b.y - a.y;
  const double length2 = dx * dx + dy * dy;
  double t = length2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / length2 : 0.0;
  t = t < 0 ? 0 : (t > 1 ? 1 : t);
  return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

// Winding number of a straight ring around p.
int Winding(const std::vector<Point>& ring, const Point& p) {
  int w = 0;
  for (std::size_t i = 0; i < ring.size(); ++i) {
    const Point& a = ring[i];
    const Point& b = ring[(i + 1) % ring.size()];
    if (a.y <= p.y) {
      if (b.y > p.y && Cross(a, b, p) > 0)
        ++w;
    } else if (b.y <= p.y && Cross(a, b, p) < 0) {
      --w;
    }
  }
  return w;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace trivane;
  fuzz::ShapeInput in(std::span<const std::uint8_t>(data, size));
  const double scale = in.Scale();
  const Point pick = in.NextPoint(scale);
  std::vector<trace::Curve> curves;
  while (!in.empty() && curves.size() < 40) {
    const std::uint8_t kind = in.Byte();
    const Point a = in.NextPoint(scale);
    const Point b = in.NextPoint(scale);
    // Most curves straight; some arcs, up to nearly a full circle either way.
    const double bulge = (kind % 4 == 0) ? (static_cast<double>(kind) - 128.0) / 40.0 : 0.0;
    curves.push_back({a, b, bulge});
  }
  const trace::BoundarySet set(curves);
  const std::optional<trace::Region> region = set.TraceWithIslands(pick);
  if (region != set.TraceWholeWithIslands(pick))
    __builtin_trap();
  if (!region)
    return 0;
  const std::optional<trace::Outline> near = region->outline;

  const std::vector<Point>& v = near->vertices;
  if (v.size() < 2 || near->bulges.size() != v.size())
    __builtin_trap();
  bool straight = true;
  for (std::size_t i = 0; i < v.size(); ++i) {
    if (!std::isfinite(v[i].x) || !std::isfinite(v[i].y) || !std::isfinite(near->bulges[i]))
      __builtin_trap();
    if (v[i].y < v[0].y || (v[i].y == v[0].y && v[i].x < v[0].x))
      __builtin_trap();
    straight = straight && near->bulges[i] == 0.0;
  }
  if (!straight || v.size() < 3)
    return 0;
  double area = 0;
  for (std::size_t i = 0; i < v.size(); ++i)
    area += Cross(v[0], v[i], v[(i + 1) % v.size()]);
  if (!(area > 0))
    __builtin_trap();
  // A point clear of the outline by far more than the tolerance must be inside it.
  double magnitude = std::fmax(std::fabs(pick.x), std::fabs(pick.y));
  for (const Point& p : v)
    magnitude = std::fmax(magnitude, std::fmax(std::fabs(p.x), std::fabs(p.y)));
  double clearance = INFINITY;
  for (std::size_t i = 0; i < v.size(); ++i)
    clearance = std::fmin(clearance, DistanceToSegment(pick, v[i], v[(i + 1) % v.size()]));
  if (clearance > 1000 * trace::JoinTolerance(magnitude) && Winding(v, pick) == 0)
    __builtin_trap();
  return 0;
}
