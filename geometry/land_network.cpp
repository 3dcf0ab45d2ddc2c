// The plane network of the segments (land_network.h): their end points joined into vertices, the
// pieces split where they meet and where they still cross, until nothing crosses.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <numeric>
#include <optional>
#include <unordered_map>
#include <utility>

#include "geometry/land_network.h"
#include "geometry/predicates.h"

namespace trivane::land {

namespace {

// Rounds of splitting at what still crosses once the ends are joined; a round splits every such
// pair at once, and in practice one round settles them.
constexpr int kPlaneRounds = 8;

bool Finite(const Point& p) {
  return std::isfinite(p.x) && std::isfinite(p.y);
}

// a-b and c-d cross, each with both ends farther than the tolerance from the other's line, on
// either side of it: where.
std::optional<Point> CrossingAway(const Point& a, const Point& b, const Point& c, const Point& d) {
  const double rx = b.x - a.x, ry = b.y - a.y, qx = d.x - c.x, qy = d.y - c.y;
  const double det = Cross(rx, ry, qx, qy);
  if (det == 0.0)
    return std::nullopt;
  const double lr = std::hypot(rx, ry), lq = std::hypot(qx, qy);
  const double ca = Cross(rx, ry, c.x - a.x, c.y - a.y) / lr;
  const double da = Cross(rx, ry, d.x - a.x, d.y - a.y) / lr;
  const double ac = Cross(qx, qy, a.x - c.x, a.y - c.y) / lq;
  const double bc = Cross(qx, qy, b.x - c.x, b.y - c.y) / lq;
  const auto apart = [](double u, double v) {
    return std::fabs(u) > kTol && std::fabs(v) > kTol && (u > 0) != (v > 0);
  };
  if (!apart(ca, da) || !apart(ac, bc))
    return std::nullopt;
  const double u = Cross(c.x - a.x, c.y - a.y, qx, qy) / det;
  return Point{a.x + u * rx, a.y + u * ry, 0.0};
}

// v lies on the open segment a-b, exactly.
bool InsideSegment(const Point& v, const Point& a, const Point& b) {
  if (Orient(a, b, v) != Orientation::kCollinear)
    return false;
  if (a.x != b.x)
    return std::min(a.x, b.x) < v.x && v.x < std::max(a.x, b.x);
  return std::min(a.y, b.y) < v.y && v.y < std::max(a.y, b.y);
}

// a-b and c-d cross at a point inside both, exactly.
bool CrossExactly(const Point& a, const Point& b, const Point& c, const Point& d) {
  const auto sign = [](Orientation o) { return static_cast<int>(o); };
  return sign(Orient(a, b, c)) * sign(Orient(a, b, d)) < 0 &&
         sign(Orient(c, d, a)) * sign(Orient(c, d, b)) < 0;
}

std::uint64_t EdgeKey(int u, int v) {
  return static_cast<std::uint64_t>(static_cast<std::uint32_t>(std::min(u, v))) << 32 |
         static_cast<std::uint32_t>(std::max(u, v));
}

// Edges in drawing order, each pair of vertices once.
class EdgeList {
 public:
  void Add(int u, int v) {
    if (u != v && keys_.emplace(EdgeKey(u, v), edges_.size()).second)
      edges_.push_back({u, v});
  }
  // A run of vertices along one drawn line: the edges between neighbours.
  void AddRun(const std::vector<std::pair<double, int>>& run) {
    for (std::size_t k = 0; k + 1 < run.size(); ++k)
      Add(run[k].second, run[k + 1].second);
  }
  std::vector<Edge> Take() { return std::move(edges_); }

 private:
  std::vector<Edge> edges_;
  std::unordered_map<std::uint64_t, std::size_t> keys_;
};

// A run from a to b with the vertices on it, each where its foot falls along a -> b; a vertex
// whose foot falls beyond an end (one joined to a point near it) stands just inside that end.
std::vector<std::pair<double, int>> Run(int a, int b) {
  return {{-1.0, a}, {2.0, b}};
}

void AddToRun(std::vector<std::pair<double, int>>& run, double along, int v) {
  run.emplace_back(std::clamp(along, 0.0, 1.0), v);
}

// Sorts the vertices of a run by where they stand along it and drops the later copies of one.
void OrderRun(std::vector<std::pair<double, int>>& run) {
  std::stable_sort(run.begin(), run.end(),
                   [](const auto& x, const auto& y) { return x.first < y.first; });
  std::vector<int> ids;
  ids.reserve(run.size());
  for (const auto& entry : run)
    ids.push_back(entry.second);
  std::sort(ids.begin(), ids.end());
  if (std::adjacent_find(ids.begin(), ids.end()) == ids.end())
    return;
  std::unordered_map<int, char> seen;
  std::vector<std::pair<double, int>> kept;
  for (const auto& entry : run) {
    if (seen.emplace(entry.second, 1).second)
      kept.push_back(entry);
  }
  run = std::move(kept);
}

std::vector<Seg> SegsOf(const Vertices& vs, const std::vector<Edge>& edges) {
  std::vector<Seg> segs;
  segs.reserve(edges.size());
  for (const Edge& e : edges)
    segs.push_back({vs[e.a], vs[e.b]});
  return segs;
}

// Where the pieces i and j cross.
struct Crossing {
  Point at;
  std::size_t i, j;
};

// Crossings from the lowest (least y, then least x): a crossing joins the vertex near it found
// first, so the joins do not depend on the order the lines come in.
std::vector<Crossing> OrderedByPlace(std::vector<Crossing> crossings) {
  std::stable_sort(crossings.begin(), crossings.end(),
                   [](const Crossing& a, const Crossing& b) { return Lower(a.at, b.at); });
  return crossings;
}

// Splits what still crosses or overlaps, exactly, until nothing does; false when a few rounds do
// not settle it.
bool MakePlanar(Vertices& vs, std::vector<Edge>& edges) {
  for (int round = 0; round < kPlaneRounds; ++round) {
    const std::vector<Seg> segs = SegsOf(vs, edges);
    const SegmentGrid grid(segs, kTol);
    std::vector<std::pair<std::size_t, int>> splits;  // (edge, vertex to split it at)
    std::vector<Crossing> crossings;
    grid.ForEachPair(segs, [&](std::size_t i, std::size_t j) {
      const Edge e = edges[i], f = edges[j];
      for (const int v : {f.a, f.b}) {
        if (v != e.a && v != e.b && InsideSegment(vs[v], vs[e.a], vs[e.b]))
          splits.emplace_back(i, v);
      }
      for (const int v : {e.a, e.b}) {
        if (v != f.a && v != f.b && InsideSegment(vs[v], vs[f.a], vs[f.b]))
          splits.emplace_back(j, v);
      }
      if (e.a == f.a || e.a == f.b || e.b == f.a || e.b == f.b ||
          !CrossExactly(vs[e.a], vs[e.b], vs[f.a], vs[f.b]))
        return;
      const Point a = vs[e.a], b = vs[e.b], c = vs[f.a], d = vs[f.b];
      const double det = Cross(b.x - a.x, b.y - a.y, d.x - c.x, d.y - c.y);
      const double u =
          std::clamp(Cross(c.x - a.x, c.y - a.y, d.x - c.x, d.y - c.y) / det, 0.0, 1.0);
      crossings.push_back({{a.x + u * (b.x - a.x), a.y + u * (b.y - a.y), 0.0}, i, j});
    });
    for (const Crossing& x : OrderedByPlace(std::move(crossings))) {
      const int w = vs.FindOrAdd(x.at);
      for (const std::size_t k : {x.i, x.j}) {
        if (w != edges[k].a && w != edges[k].b)
          splits.emplace_back(k, w);
      }
    }
    if (splits.empty())
      return true;
    std::stable_sort(splits.begin(), splits.end(),
                     [](const auto& x, const auto& y) { return x.first < y.first; });
    EdgeList out;
    std::size_t next = 0;
    for (std::size_t k = 0; k < edges.size(); ++k) {
      const Edge e = edges[k];
      std::vector<std::pair<double, int>> run = Run(e.a, e.b);
      for (; next < splits.size() && splits[next].first == k; ++next)
        AddToRun(run, Along(vs[splits[next].second], vs[e.a], vs[e.b]), splits[next].second);
      OrderRun(run);
      out.AddRun(run);
    }
    edges = out.Take();
  }
  return false;
}

}  // namespace

Network BuildNetwork(std::span<const Segment> segments) {
  std::vector<std::size_t> used;  // the segments with finite ends
  double x0 = kInfinity, y0 = kInfinity, x1 = -kInfinity, y1 = -kInfinity;
  for (std::size_t k = 0; k < segments.size(); ++k) {
    const Segment& s = segments[k];
    if (!Finite(s.start) || !Finite(s.end))
      continue;
    used.push_back(k);
    x0 = std::min({x0, s.start.x, s.end.x});
    y0 = std::min({y0, s.start.y, s.end.y});
    x1 = std::max({x1, s.start.x, s.end.x});
    y1 = std::max({y1, s.start.y, s.end.y});
  }
  if (used.empty())
    x0 = y0 = x1 = y1 = 0.0;
  // Cells of the tolerance and more: cell numbers stay below 2^40 for any extent.
  const double cell = std::max(2 * kTol, std::max(x1 - x0, y1 - y0) * 0x1p-40);
  Network net{Vertices(x0, y0, cell), {}, {}, false};

  // End points: each distinct position once, then joined within the tolerance, through chains.
  std::vector<Point> distinct;
  std::vector<int> endOf;  // 2 per used segment
  std::unordered_map<PointKey, int, PointKeyHash> distinctOf;
  for (const std::size_t k : used) {
    for (const Point& p : {segments[k].start, segments[k].end}) {
      const auto [it, fresh] = distinctOf.emplace(KeyOf(p), static_cast<int>(distinct.size()));
      if (fresh)
        distinct.push_back(p);
      endOf.push_back(it->second);
    }
  }
  UnionFind joined(distinct.size());
  PointIndex near(x0, y0, cell);
  for (std::size_t u = 0; u < distinct.size(); ++u) {
    near.ForNear(distinct[u], [&](int q) {
      if (NearPoint(distinct[u], distinct[static_cast<std::size_t>(q)], kTol))
        joined.Unite(u, static_cast<std::size_t>(q));
    });
    near.Insert(static_cast<int>(u), distinct[u]);
  }
  // A vertex for each set, at its lowest point (whatever the order the lines come in): sets in the
  // order they first appear.
  std::vector<std::size_t> lowestOf(distinct.size());
  std::iota(lowestOf.begin(), lowestOf.end(), 0);
  for (std::size_t u = 0; u < distinct.size(); ++u) {
    std::size_t& low = lowestOf[joined.Find(u)];
    if (Lower(distinct[u], distinct[low]))
      low = u;
  }
  std::vector<int> vertexOf(distinct.size(), -1);
  for (std::size_t u = 0; u < distinct.size(); ++u) {
    const std::size_t root = joined.Find(u);
    if (vertexOf[root] < 0)
      vertexOf[root] = net.vertices.Add(distinct[lowestOf[root]]);
    vertexOf[u] = vertexOf[root];
  }
  for (const auto& [key, u] : distinctOf)
    net.vertexOfEnd.emplace(key, vertexOf[static_cast<std::size_t>(u)]);
  const std::size_t endVertices = net.vertices.size();

  // The segments between their vertices; those whose ends joined are gone.
  std::vector<Edge> pieces;
  for (std::size_t k = 0; k < used.size(); ++k) {
    const int a = vertexOf[static_cast<std::size_t>(endOf[2 * k])];
    const int b = vertexOf[static_cast<std::size_t>(endOf[2 * k + 1])];
    if (a != b)
      pieces.push_back({a, b});
  }
  const std::vector<Seg> segs = SegsOf(net.vertices, pieces);
  const SegmentGrid grid(segs, 2 * kTol);
  std::vector<std::vector<int>> on(pieces.size());  // vertices inside each piece
  // A vertex within the tolerance of a piece it does not end splits it.
  for (std::size_t v = 0; v < endVertices; ++v) {
    const Point& p = net.vertices[static_cast<int>(v)];
    for (const int i : grid.ItemsAt(p)) {
      const Edge& e = pieces[static_cast<std::size_t>(i)];
      if (e.a != static_cast<int>(v) && e.b != static_cast<int>(v) &&
          DistanceToSegment(p, segs[static_cast<std::size_t>(i)].a,
                            segs[static_cast<std::size_t>(i)].b) < kTol)
        on[static_cast<std::size_t>(i)].push_back(static_cast<int>(v));
    }
  }
  // Crossings away from the ends.
  std::vector<Crossing> crossings;
  grid.ForEachPair(segs, [&](std::size_t i, std::size_t j) {
    const Edge e = pieces[i], f = pieces[j];
    if (e.a == f.a || e.a == f.b || e.b == f.a || e.b == f.b)
      return;
    const std::optional<Point> x = CrossingAway(segs[i].a, segs[i].b, segs[j].a, segs[j].b);
    if (x)
      crossings.push_back({*x, i, j});
  });
  for (const Crossing& x : OrderedByPlace(std::move(crossings))) {
    const int w = net.vertices.FindOrAdd(x.at);
    on[x.i].push_back(w);
    on[x.j].push_back(w);
  }

  EdgeList edges;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    std::vector<std::pair<double, int>> run = Run(pieces[i].a, pieces[i].b);
    for (const int v : on[i])
      AddToRun(run, Along(net.vertices[v], segs[i].a, segs[i].b), v);
    OrderRun(run);
    edges.AddRun(run);
  }
  net.edges = edges.Take();
  net.planar = MakePlanar(net.vertices, net.edges);
  return net;
}

}  // namespace trivane::land
