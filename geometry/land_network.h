// The plane network of drawn segments that FindLandPieces (land_pieces.h) counts the land of:
// its vertices, the grid that finds segments near a place, the network built from the segments
// (land_network.cpp) and its faces (land_faces.cpp). Private to those files.
#pragma once

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <numeric>
#include <span>
#include <unordered_map>
#include <vector>

#include "geometry/grid_cell.h"
#include "geometry/plan.h"
#include "geometry/split.h"

namespace trivane::land {

inline constexpr double kTol = kNearTolerance;
inline constexpr double kEpsilon = std::numeric_limits<double>::epsilon();
inline constexpr double kInfinity = std::numeric_limits<double>::infinity();

inline double Cross(double ax, double ay, double bx, double by) {
  return ax * by - ay * bx;
}

// Where p's foot falls along a -> b: 0 at a, 1 at b.
inline double Along(const Point& p, const Point& a, const Point& b) {
  const double dx = b.x - a.x, dy = b.y - a.y;
  const double len2 = dx * dx + dy * dy;
  return len2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / len2 : 0.0;
}

inline double DistanceToSegment(const Point& p, const Point& a, const Point& b) {
  const double t = std::clamp(Along(p, a, b), 0.0, 1.0);
  return std::hypot(p.x - (a.x + t * (b.x - a.x)), p.y - (a.y + t * (b.y - a.y)));
}

// Lowest first: least y, then least x.
inline bool Lower(const Point& a, const Point& b) {
  return a.y < b.y || (a.y == b.y && a.x < b.x);
}

class UnionFind {
 public:
  explicit UnionFind(std::size_t n) : parent_(n) { std::iota(parent_.begin(), parent_.end(), 0); }
  std::size_t Find(std::size_t x) {
    while (parent_[x] != x) {
      parent_[x] = parent_[parent_[x]];
      x = parent_[x];
    }
    return x;
  }
  // The lower root stays the root, so a set's root is its first member.
  void Unite(std::size_t a, std::size_t b) {
    a = Find(a);
    b = Find(b);
    if (a != b)
      parent_[std::max(a, b)] = std::min(a, b);
  }

 private:
  std::vector<std::size_t> parent_;
};

struct PointKey {
  double x, y;
  friend bool operator==(const PointKey&, const PointKey&) = default;
};

struct PointKeyHash {
  std::size_t operator()(const PointKey& k) const {
    // + 0.0 makes -0 the +0 it equals.
    const auto bits = [](double v) { return std::bit_cast<std::uint64_t>(v + 0.0); };
    return std::hash<std::uint64_t>()(bits(k.x) * 0x9E3779B97F4A7C15ull ^ bits(k.y));
  }
};

inline PointKey KeyOf(const Point& p) {
  return {p.x, p.y};
}

// Points by square cells of at least the tolerance from an origin: the points within the
// tolerance of p (per axis) lie in p's cell or a neighbouring one.
class PointIndex {
 public:
  PointIndex(double originX, double originY, double cell)
      : originX_(originX), originY_(originY), cell_(cell) {}

  void Insert(int id, const Point& p) { cells_[CellOf(p)].push_back(id); }

  template <typename F>
  void ForNear(const Point& p, F&& f) const {
    ForCellsAround(CellOf(p), [&](const CellKey& cell) {
      const auto it = cells_.find(cell);
      if (it == cells_.end())
        return;
      for (const int id : it->second)
        f(id);
    });
  }

 private:
  CellKey CellOf(const Point& p) const {
    return {static_cast<std::int64_t>(std::floor((p.x - originX_) / cell_)),
            static_cast<std::int64_t>(std::floor((p.y - originY_) / cell_))};
  }

  double originX_, originY_, cell_;
  std::unordered_map<CellKey, std::vector<int>, CellKeyHash> cells_;
};

// The vertices of the network.
class Vertices {
 public:
  Vertices(double originX, double originY, double cell) : index_(originX, originY, cell) {}

  int Add(const Point& p) {
    const int id = static_cast<int>(at_.size());
    at_.push_back(p);
    index_.Insert(id, p);
    return id;
  }

  // The vertex nearest p of those within the tolerance per axis, or a new one at p.
  int FindOrAdd(const Point& p) {
    int best = -1;
    double bestDistance = kInfinity;
    index_.ForNear(p, [&](int v) {
      const Point& q = at_[static_cast<std::size_t>(v)];
      if (!NearPoint(p, q, kTol))
        return;
      const double d = Distance(p, q);
      if (d < bestDistance || (d == bestDistance && v < best)) {
        bestDistance = d;
        best = v;
      }
    });
    return best >= 0 ? best : Add({p.x, p.y, 0.0});
  }

  const Point& operator[](int v) const { return at_[static_cast<std::size_t>(v)]; }
  std::size_t size() const { return at_.size(); }

 private:
  std::vector<Point> at_;
  PointIndex index_;
};

struct Seg {
  Point a, b;
};

// Segments by the cells of a uniform grid that they pass within `margin` of, cells about as many
// as the segments over their box. Points beyond the grid fall in its edge cells.
class SegmentGrid {
 public:
  SegmentGrid(const std::vector<Seg>& segs, double margin) {
    double x0 = kInfinity, y0 = kInfinity, x1 = -kInfinity, y1 = -kInfinity, length = 0.0;
    for (const Seg& s : segs) {
      x0 = std::min({x0, s.a.x, s.b.x});
      y0 = std::min({y0, s.a.y, s.b.y});
      x1 = std::max({x1, s.a.x, s.b.x});
      y1 = std::max({y1, s.a.y, s.b.y});
      length += Distance(s.a, s.b);
    }
    if (segs.empty())
      x0 = y0 = x1 = y1 = 0.0;
    const double n = static_cast<double>(std::max<std::size_t>(segs.size(), 1));
    const double width = x1 - x0, height = y1 - y0;
    // Cells no smaller than a quarter of the mean length either, so that a segment covers a few.
    size_ = std::max(
        {std::sqrt(width * height / n), length / (4 * n), width / 2048, height / 2048, 4 * margin});
    originX_ = x0;
    originY_ = y0;
    cols_ = static_cast<std::size_t>(width / size_) + 1;
    rows_ = static_cast<std::size_t>(height / size_) + 1;
    // Room for the rounding of the cover's interpolation.
    margin_ = margin +
              8 * kEpsilon * std::max({std::fabs(x0), std::fabs(y0), std::fabs(x1), std::fabs(y1)});

    start_.assign(cols_ * rows_ + 1, 0);
    for (const Seg& s : segs)
      Cover(s, [&](std::size_t c) { ++start_[c + 1]; });
    for (std::size_t c = 0; c + 1 < start_.size(); ++c)
      start_[c + 1] += start_[c];
    items_.resize(start_.back());
    std::vector<std::size_t> fill(start_.begin(), start_.end() - 1);
    for (std::size_t k = 0; k < segs.size(); ++k)
      Cover(segs[k], [&](std::size_t c) { items_[fill[c]++] = static_cast<int>(k); });
  }

  std::size_t Column(double x) const { return GridCell(x, originX_, size_, cols_); }
  std::size_t Row(double y) const { return GridCell(y, originY_, size_, rows_); }
  std::size_t rows() const { return rows_; }
  // The upper bound of a row's cells (the last row reaches on without end).
  double RowTop(std::size_t row) const {
    return row + 1 == rows_ ? kInfinity : originY_ + static_cast<double>(row + 1) * size_;
  }

  std::span<const int> Items(std::size_t column, std::size_t row) const {
    const std::size_t c = row * cols_ + column;
    return {items_.data() + start_[c], start_[c + 1] - start_[c]};
  }
  std::span<const int> ItemsAt(const Point& p) const { return Items(Column(p.x), Row(p.y)); }

  // f(i, j) once for every pair i < j of segments that share a cell, by i ascending.
  template <typename F>
  void ForEachPair(const std::vector<Seg>& segs, F&& f) const {
    std::vector<int> seen(segs.size(), -1);
    for (std::size_t i = 0; i < segs.size(); ++i) {
      const int me = static_cast<int>(i);
      Cover(segs[i], [&](std::size_t c) {
        for (std::size_t k = start_[c]; k < start_[c + 1]; ++k) {
          const int j = items_[k];
          if (j > me && seen[static_cast<std::size_t>(j)] != me) {
            seen[static_cast<std::size_t>(j)] = me;
            f(i, static_cast<std::size_t>(j));
          }
        }
      });
    }
  }

 private:
  // f(cell) for every cell that s passes within the margin of (and a few more): column by column,
  // the rows of the part of s over the column widened by the margin.
  template <typename F>
  void Cover(const Seg& s, F&& f) const {
    const double m = margin_;
    const double sx0 = std::min(s.a.x, s.b.x), sx1 = std::max(s.a.x, s.b.x);
    const double sy0 = std::min(s.a.y, s.b.y), sy1 = std::max(s.a.y, s.b.y);
    const double dx = s.b.x - s.a.x, dy = s.b.y - s.a.y;
    const std::size_t c0 = Column(sx0 - m), c1 = Column(sx1 + m);
    for (std::size_t c = c0; c <= c1; ++c) {
      double ylo = sy0, yhi = sy1;
      if (dx != 0.0 && c0 != c1) {
        const double lo = c == 0 ? -kInfinity : originX_ + static_cast<double>(c) * size_ - m;
        const double hi =
            c + 1 == cols_ ? kInfinity : originX_ + static_cast<double>(c + 1) * size_ + m;
        const double xa = std::clamp(lo, sx0, sx1), xb = std::clamp(hi, sx0, sx1);
        const double ya = s.a.y + (xa - s.a.x) / dx * dy;
        const double yb = s.a.y + (xb - s.a.x) / dx * dy;
        // The interpolation's rounding grows with the slope.
        const double slack =
            8 * kEpsilon * (std::fabs(xa) + std::fabs(xb) + std::fabs(s.a.x)) * std::fabs(dy / dx);
        ylo = std::max(sy0, std::min(ya, yb) - slack);
        yhi = std::min(sy1, std::max(ya, yb) + slack);
      }
      const std::size_t r0 = Row(ylo - m), r1 = Row(yhi + m);
      for (std::size_t r = r0; r <= r1; ++r)
        f(r * cols_ + c);
    }
  }

  double originX_ = 0.0, originY_ = 0.0, size_ = 1.0, margin_ = 0.0;
  std::size_t cols_ = 1, rows_ = 1;
  std::vector<std::size_t> start_;
  std::vector<int> items_;
};

struct Edge {
  int a, b;  // in the direction the first segment that draws it runs
};

// The plane network of the segments.
struct Network {
  Vertices vertices;
  std::vector<Edge> edges;  // in drawing order
  // The vertex of each end point of the segments, by its coordinates.
  std::unordered_map<PointKey, int, PointKeyHash> vertexOfEnd;
  bool planar = false;
};

// The network of the segments: end points joined, pieces split where they meet, what still
// crosses split again (planar false when a few rounds do not settle it).
Network BuildNetwork(std::span<const Segment> segments);

// The faces of a plane network, found by walking round each with it on the left.
class Faces {
 public:
  // Takes the edges that bound land: those left once loose ends are taken off, again and again.
  Faces(const Vertices& vs, const std::vector<Edge>& edges);

  std::size_t halfEdges() const { return from_.size(); }
  int From(std::size_t h) const { return from_[h]; }
  int To(std::size_t h) const { return from_[h ^ 1]; }
  std::size_t walks() const { return walkStart_.size() - 1; }
  std::span<const std::size_t> WalkOf(std::size_t w) const {
    return {walkHalfEdges_.data() + walkStart_[w], walkStart_[w + 1] - walkStart_[w]};
  }
  std::size_t WalkAt(std::size_t h) const { return walkOf_[h]; }
  // The half-edges leaving v, anticlockwise from the direction +x.
  std::span<const std::size_t> Around(int v) const {
    const std::size_t s = static_cast<std::size_t>(v);
    return {around_.data() + aroundStart_[s], aroundStart_[s + 1] - aroundStart_[s]};
  }
  std::vector<Point> Ring(std::size_t w) const {
    std::vector<Point> ring;
    for (const std::size_t h : WalkOf(w))
      ring.push_back(vs_[From(h)]);
    return ring;
  }

 private:
  void Walk();

  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  const Vertices& vs_;
  std::vector<int> from_;  // half-edge 2k runs along edge k as drawn, 2k + 1 back
  std::vector<std::size_t> aroundStart_, around_;
  std::vector<std::size_t> walkOf_, walkStart_, walkHalfEdges_;
};

}  // namespace trivane::land
