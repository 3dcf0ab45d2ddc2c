// Boundary tracing: the closed region around a point among lines and circular arcs, traced the way
// the boundary command of a CAD of the AutoCAD family finds it. Plane geometry only; no drawing.
//
//   const trace::BoundarySet set(curves);           // once per set of linework
//   std::optional<trace::Outline> o = set.Trace({5, 5, 0});
//
// The curves form a plane graph. Its vertices are the curves' own end points, bit for bit, and
// the crossings of two curves; nothing is rounded or moved onto a grid. A point closer than the
// joining tolerance to a vertex already found joins it and makes no vertex of its own: end points
// are taken first, in the order of the curves, then crossings. An end point within the tolerance
// of another curve splits that curve there (a line that stops a hair short of another still
// meets it). Pieces drawn twice count once.
//
// Joining tolerance: the region's own, never that of objects far away: 0.001 drawing units (the
// line search joins ends as near), or 1e-10 x the largest coordinate magnitude of the region's
// outline where that is more (0.03 mm in plane coordinates of 300 km drawn in millimetres), far
// below anything drawn, far above the rounding of a crossing's computation. A trace starts from
// the point's own magnitude and traces again with a larger tolerance while its outline asks for
// one. A gap wider than the tolerance is a gap.
//
// The region of a point is the face of the graph that holds it strictly inside; its outline is
// the face's outer boundary. Lines that end loose (dangles), lines that join an island to the
// outline (bridges) and islands inside the face (a building, a marker's circle) are left out. A
// point on a curve (within the tolerance), or in no bounded face, has no region.
//
// Outline: anticlockwise, starting at the lowest vertex (least y), the leftmost of those on a tie
// (least x); open (the first vertex is not repeated). Every vertex of the graph on the outline is
// a vertex of it, also in the middle of a straight side. The segment from vertex i to the next is
// straight (bulge 0) or a circular arc with bulge tan(angle / 4), the angle it turns through,
// positive anticlockwise, as a lightweight polyline stores it. z is 0.
//
// Work near the point: the set keeps its curves in a grid index. A trace takes the curves in a
// window around the point, finds the face there, and doubles the window until the face lies well
// inside it; curves wholly outside cannot touch such a face, so the answer is the one a trace of
// the whole set gives (TraceWhole), at the cost of the point's neighbourhood.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

#include "geometry/point.h"

namespace trivane::trace {

// A straight segment (bulge 0) or a circular arc from a to b; bulge = tan(angle / 4) with the
// arc's included angle, positive anticlockwise. z is ignored.
struct Curve {
  Point a;
  Point b;
  double bulge = 0.0;
  friend bool operator==(const Curve&, const Curve&) = default;
};

// A closed outline: bulges[i] is the bulge of the segment from vertices[i] to the next vertex.
struct Outline {
  std::vector<Point> vertices;
  std::vector<double> bulges;
  friend bool operator==(const Outline&, const Outline&) = default;
};

// A region: its outline and the outlines of its islands (components of the linework inside it
// that touch neither the outline nor each other: a lot enclosed by another, a building drawn apart
// from the lot lines), each anticlockwise from its lowest vertex. An island inside an island
// belongs to that island's region, not to this one.
struct Region {
  Outline outline;
  std::vector<Outline> islands;
  friend bool operator==(const Region&, const Region&) = default;
};

// The joining tolerance of a region whose largest coordinate magnitude is `magnitude`.
double JoinTolerance(double magnitude);

// The curves of a drawing, kept in a grid index for traces near a point. Curves can be added and
// removed between traces (a drawing's new lines, its erased ones), each known by the key Add gave.
class BoundarySet {
 public:
  // Which curves take part in a trace, by key (all when empty): the objects in a view, say.
  using Filter = std::function<bool(int key)>;

  BoundarySet() = default;
  // The curves' keys are their indexes.
  explicit BoundarySet(const std::vector<Curve>& curves);

  // Adds a curve and gives its key; -1 for a curve that bounds nothing (of zero plan length, an
  // arc whose ends coincide, a coordinate that is not finite), which is not kept.
  int Add(const Curve& c);
  // Takes the curve of that key out; nothing for a key not in the set.
  void Remove(int key);

  // The outline of the region holding p, or nullopt when p lies in none.
  std::optional<Outline> Trace(const Point& p, const Filter& filter = {}) const;
  // The same answer, from the whole set at once.
  std::optional<Outline> TraceWhole(const Point& p, const Filter& filter = {}) const;
  // The region holding p with its islands, near p and from the whole set.
  std::optional<Region> TraceWithIslands(const Point& p, const Filter& filter = {}) const;
  std::optional<Region> TraceWholeWithIslands(const Point& p, const Filter& filter = {}) const;

  std::size_t size() const { return live_; }

 private:
  struct Bounds {
    double minX, minY, maxX, maxY;
  };
  // An answer, and whether it is certain (a windowed trace that is not gets a wider window).
  struct Result {
    bool certain = true;
    std::optional<Region> region;
  };
  Result TraceIn(const std::vector<int>& keys, const Point& p, const Bounds* window,
                 double tol) const;
  // The answer of traceAt at the region's tolerance.
  std::optional<Region> TraceAtTolerance(
      const Point& p, const std::function<std::optional<Region>(double tol)>& traceAt) const;
  std::vector<int> AllKeys(const Filter& filter) const;
  std::vector<int> Query(const Bounds& window, const Filter& filter) const;
  // The cells a box covers, or false when they are too many (the curve goes on the long list).
  bool CellRange(const Bounds& b, std::int64_t range[4]) const;
  static std::uint64_t CellKey(std::int64_t column, std::int64_t row);

  std::vector<Curve> curves_;   // by key
  std::vector<Bounds> bounds_;  // each curve's box, by key
  std::vector<char> alive_;     // by key
  std::size_t live_ = 0;
  Bounds all_{};  // the box of every curve added
  bool anyAdded_ = false;
  // Grid index: square cells of `cell_` units, from the origin; curves over very many cells are
  // kept on a list of their own.
  double cell_ = 0.0;
  std::unordered_map<std::uint64_t, std::vector<int>> cells_;
  std::vector<int> long_;
};

// One trace of a set used once.
std::optional<Outline> TraceRegion(std::span<const Curve> curves, const Point& p);

}  // namespace trivane::trace
