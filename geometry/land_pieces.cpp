#include "geometry/land_pieces.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <numeric>
#include <optional>
#include <queue>
#include <tuple>
#include <unordered_map>
#include <utility>

#include "geometry/land_network.h"
#include "geometry/plan.h"
#include "geometry/predicates.h"
#include "geometry/split.h"
#include "geometry/triangle_search.h"

namespace trivane {

namespace {

using land::Along;
using land::BuildNetwork;
using land::Cross;
using land::DistanceToSegment;
using land::Faces;
using land::KeyOf;
using land::kInfinity;
using land::kTol;
using land::Lower;
using land::Network;
using land::Seg;
using land::SegmentGrid;
using land::UnionFind;
using land::Vertices;

// A triangle face only the network finds is a sliver, not land, at a least height up to this: two
// drawings of one line, each end within the tolerance of where it belongs, stand up to twice the
// tolerance apart.
constexpr double kSliverHeight = 2 * kTol;

// Twice the signed area of the ring (anticlockwise positive), from its first point.
double TwiceArea(const std::vector<Point>& ring) {
  double sum = 0.0;
  const Point& o = ring.front();
  for (std::size_t k = 0; k < ring.size(); ++k) {
    const Point& a = ring[k];
    const Point& b = ring[(k + 1) % ring.size()];
    sum += Cross(a.x - o.x, a.y - o.y, b.x - o.x, b.y - o.y);
  }
  return sum;
}

// Twice the area over the longest side.
double LeastHeight(const Triangle& t) {
  const double longest =
      std::max({Distance(t.p1, t.p2), Distance(t.p2, t.p3), Distance(t.p3, t.p1)});
  return longest > 0 ? std::fabs(Cross(t.p2.x - t.p1.x, t.p2.y - t.p1.y, t.p3.x - t.p1.x,
                                       t.p3.y - t.p1.y)) /
                           longest
                     : 0.0;
}

// The distance of v from the segment u-w when its foot falls strictly between them; else
// infinite (v is a turn, not a point along a side).
double Straightness(const Point& u, const Point& v, const Point& w) {
  const double t = Along(v, u, w);
  if (!(t > 0.0 && t < 1.0))
    return kInfinity;
  return DistanceToSegment(v, u, w);
}

// The corners of a simple ring: while more than three are left, the straightest vertex within the
// tolerance is taken off. Indexes into the ring, in order.
std::vector<std::size_t> Corners(const std::vector<Point>& ring) {
  const std::size_t k = ring.size();
  std::vector<std::size_t> prev(k), next(k);
  std::vector<unsigned> version(k, 0);
  std::vector<char> gone(k, 0);
  for (std::size_t i = 0; i < k; ++i) {
    prev[i] = (i + k - 1) % k;
    next[i] = (i + 1) % k;
  }
  using Entry = std::tuple<double, std::size_t, unsigned>;
  std::priority_queue<Entry, std::vector<Entry>, std::greater<>> heap;
  const auto offer = [&](std::size_t i) {
    const double d = Straightness(ring[prev[i]], ring[i], ring[next[i]]);
    if (d < kTol)
      heap.emplace(d, i, version[i]);
  };
  for (std::size_t i = 0; i < k; ++i)
    offer(i);
  std::size_t left = k;
  while (left > 3 && !heap.empty()) {
    const auto [d, i, stamp] = heap.top();
    heap.pop();
    if (gone[i] || stamp != version[i])
      continue;
    gone[i] = 1;
    --left;
    const std::size_t p = prev[i], n = next[i];
    next[p] = n;
    prev[n] = p;
    ++version[p];
    ++version[n];
    offer(p);
    offer(n);
  }
  std::vector<std::size_t> corners;
  for (std::size_t i = 0; i < k; ++i) {
    if (!gone[i])
      corners.push_back(i);
  }
  return corners;
}

// Every vertex of the ring between two corners lies within the tolerance of the side joining them.
bool SidesStraight(const std::vector<Point>& ring, const std::vector<std::size_t>& corners) {
  for (std::size_t c = 0; c < corners.size(); ++c) {
    const Point& a = ring[corners[c]];
    const Point& b = ring[corners[(c + 1) % corners.size()]];
    for (std::size_t i = (corners[c] + 1) % ring.size(); i != corners[(c + 1) % corners.size()];
         i = (i + 1) % ring.size()) {
      if (!(DistanceToSegment(ring[i], a, b) < kTol))
        return false;
    }
  }
  return true;
}

// Three vertex ids in ascending order, as one key.
struct Triple {
  int v[3];
  friend bool operator==(const Triple&, const Triple&) = default;
};

Triple TripleOf(int a, int b, int c) {
  Triple t{{a, b, c}};
  std::sort(std::begin(t.v), std::end(t.v));
  return t;
}

struct TripleHash {
  std::size_t operator()(const Triple& t) const {
    std::uint64_t h = 0;
    for (const int v : t.v)
      h = (h ^ static_cast<std::uint32_t>(v)) * 0x9E3779B97F4A7C15ull;
    return static_cast<std::size_t>(h ^ (h >> 29));
  }
};

// The lowest of a ring's points first.
template <typename T>
void RotateToLowest(std::vector<T>& items, const std::vector<Point>& ring) {
  std::size_t lowest = 0;
  for (std::size_t k = 1; k < ring.size(); ++k) {
    if (Lower(ring[k], ring[lowest]))
      lowest = k;
  }
  std::rotate(items.begin(), items.begin() + static_cast<std::ptrdiff_t>(lowest), items.end());
}

}  // namespace

LandPieces FindLandPieces(std::span<const Segment> segments) {
  const std::vector<Triangle> found = FindLandTriangles(segments);
  LandPieces pieces;
  const Network net = BuildNetwork(segments);
  const auto incomplete = [&] {
    pieces.triangles = found;
    pieces.others.clear();
    pieces.otherArea = 0.0;
    pieces.complete = false;
    return pieces;
  };
  if (!net.planar)
    return incomplete();
  const Vertices& vs = net.vertices;
  const Faces faces(vs, net.edges);

  // Components, each with its lowest vertex (whose outer face lies below it) and its highest.
  const std::size_t halfEdges = faces.halfEdges();
  UnionFind linked(vs.size());
  for (std::size_t h = 0; h < halfEdges; h += 2)
    linked.Unite(static_cast<std::size_t>(faces.From(h)), static_cast<std::size_t>(faces.To(h)));
  std::unordered_map<std::size_t, std::size_t> componentOf;  // root -> component
  std::vector<int> lowest, highest;
  std::vector<std::size_t> vertexComponent(vs.size(), static_cast<std::size_t>(-1));
  for (std::size_t h = 0; h < halfEdges; ++h) {
    const int v = faces.From(h);
    const std::size_t root = linked.Find(static_cast<std::size_t>(v));
    const auto [it, fresh] = componentOf.emplace(root, lowest.size());
    if (fresh) {
      lowest.push_back(v);
      highest.push_back(v);
    }
    const std::size_t c = it->second;
    vertexComponent[static_cast<std::size_t>(v)] = c;
    if (Lower(vs[v], vs[lowest[c]]))
      lowest[c] = v;
    if (Lower(vs[highest[c]], vs[v]))
      highest[c] = v;
  }
  const std::size_t components = lowest.size();

  // The outer walk of each component: at its lowest vertex every edge leaves upward or along +x,
  // and the outside lies left of the one turned furthest anticlockwise.
  const std::size_t walks = faces.walks();
  std::vector<std::size_t> outerWalk(components);
  std::vector<std::size_t> outerOf(walks, static_cast<std::size_t>(-1));  // walk -> component
  for (std::size_t c = 0; c < components; ++c) {
    outerWalk[c] = faces.WalkAt(faces.Around(lowest[c]).back());
    outerOf[outerWalk[c]] = c;
  }
  // The faces of a plane network: V - E + W = 2C, counting each component's outer walk.
  std::size_t usedVertices = 0;
  for (std::size_t v = 0; v < vs.size(); ++v)
    usedVertices += faces.Around(static_cast<int>(v)).empty() ? 0 : 1;
  if (usedVertices + walks != halfEdges / 2 + 2 * components)
    return incomplete();

  std::vector<double> twiceArea(walks);
  for (std::size_t w = 0; w < walks; ++w)
    twiceArea[w] = TwiceArea(faces.Ring(w));

  // Each component lies in a face of the others, or in none: the first edge above its highest
  // vertex, on a ray just right of the vertex, has that face below it. Higher components first,
  // so that one found to lie beside another takes the face that one lies in.
  std::vector<Seg> segs;
  for (std::size_t h = 0; h < halfEdges; h += 2)
    segs.push_back({vs[faces.From(h)], vs[faces.To(h)]});
  const SegmentGrid grid(segs, kTol);
  std::vector<std::size_t> byHeight(components);
  std::iota(byHeight.begin(), byHeight.end(), 0);
  std::sort(byHeight.begin(), byHeight.end(),
            [&](std::size_t a, std::size_t b) { return Lower(vs[highest[b]], vs[highest[a]]); });
  constexpr std::size_t kOutside = static_cast<std::size_t>(-1);
  std::vector<std::size_t> container(components, kOutside);
  std::vector<double> islands(walks, 0.0);  // twice the area of the islands in each face (< 0)
  std::vector<char> enclosing(walks, 0);
  for (const std::size_t c : byHeight) {
    const Point& p = vs[highest[c]];
    const std::size_t column = grid.Column(p.x);
    std::size_t best = kOutside;
    double bestY = kInfinity;
    for (std::size_t row = grid.Row(p.y); row < grid.rows(); ++row) {
      for (const int item : grid.Items(column, row)) {
        const std::size_t e = static_cast<std::size_t>(item);
        if (vertexComponent[static_cast<std::size_t>(faces.From(2 * e))] == c)
          continue;
        const bool rightward = segs[e].a.x < segs[e].b.x;
        const Point& l = rightward ? segs[e].a : segs[e].b;
        const Point& r = rightward ? segs[e].b : segs[e].a;
        if (!(l.x <= p.x && p.x < r.x) || Orient(l, r, p) != Orientation::kClockwise)
          continue;
        const double y = l.x == p.x ? l.y : l.y + (p.x - l.x) / (r.x - l.x) * (r.y - l.y);
        bool lower = y < bestY;
        if (y == bestY) {
          // They meet there: the one rising less lies lower just right of it.
          const Seg& b = segs[best];
          const Point& bl = b.a.x < b.b.x ? b.a : b.b;
          const Point& br = b.a.x < b.b.x ? b.b : b.a;
          lower = l.x == bl.x && l.y == bl.y
                      ? Orient(l, r, br) == Orientation::kCounterClockwise
                      : (r.y - l.y) / (r.x - l.x) < (br.y - bl.y) / (br.x - bl.x);
        }
        if (best == kOutside || lower) {
          best = e;
          bestY = y;
        }
      }
      if (best != kOutside && bestY <= grid.RowTop(row))
        break;
    }
    if (best == kOutside)
      continue;
    // The face below the edge is on the left of its leftward half.
    const std::size_t below =
        faces.WalkAt(segs[best].a.x < segs[best].b.x ? 2 * best + 1 : 2 * best);
    const std::size_t beside = outerOf[below];
    container[c] = beside == kOutside ? below : container[beside];
    if (container[c] != kOutside) {
      islands[container[c]] += twiceArea[outerWalk[c]];
      enclosing[container[c]] = 1;
    }
  }

  // Which of FindLandTriangles' triangles stand on which three vertices.
  std::unordered_map<Triple, std::size_t, TripleHash> foundAt;
  for (std::size_t k = 0; k < found.size(); ++k) {
    int id[3];
    bool known = true;
    const Point corners[] = {found[k].p1, found[k].p2, found[k].p3};
    for (int m = 0; m < 3; ++m) {
      const auto it = net.vertexOfEnd.find(KeyOf(corners[m]));
      known = known && it != net.vertexOfEnd.end();
      id[m] = known ? it->second : -1;
    }
    if (known)
      foundAt.emplace(TripleOf(id[0], id[1], id[2]), k);
  }

  std::vector<char> kept(found.size(), 0);
  std::vector<Triangle> added;
  std::vector<char> visited(vs.size(), 0);
  for (std::size_t w = 0; w < walks; ++w) {
    if (outerOf[w] != kOutside)
      continue;
    const std::span<const std::size_t> walk = faces.WalkOf(w);
    std::vector<Point> ring = faces.Ring(w);
    std::vector<int> ids;
    for (const std::size_t h : walk)
      ids.push_back(faces.From(h));
    bool simple = true;
    for (const int v : ids) {
      simple = simple && !visited[static_cast<std::size_t>(v)];
      visited[static_cast<std::size_t>(v)] = 1;
    }
    for (const int v : ids)
      visited[static_cast<std::size_t>(v)] = 0;

    LandFace face;
    face.area = (twiceArea[w] + islands[w]) / 2;
    if (!simple || enclosing[w]) {
      face.kind = LandFace::Kind::kEnclosing;
    } else {
      std::vector<std::size_t> corners = Corners(ring);
      if (corners.size() == 3 && SidesStraight(ring, corners)) {
        const auto it = foundAt.find(TripleOf(ids[corners[0]], ids[corners[1]], ids[corners[2]]));
        if (it != foundAt.end() && !kept[it->second]) {
          kept[it->second] = 1;
          continue;
        }
        std::vector<Point> three = {ring[corners[0]], ring[corners[1]], ring[corners[2]]};
        RotateToLowest(three, std::vector<Point>(three));
        const Triangle t{three[0], three[1], three[2]};
        if (!IsFlatTriangle(t) && LeastHeight(t) > kSliverHeight) {
          added.push_back(t);
          continue;
        }
        face.kind = LandFace::Kind::kFlat;
      } else {
        face.kind = LandFace::Kind::kManySided;
      }
    }
    RotateToLowest(ring, std::vector<Point>(ring));
    face.boundary = std::move(ring);
    pieces.otherArea += face.area;
    pieces.others.push_back(std::move(face));
  }

  for (std::size_t k = 0; k < found.size(); ++k) {
    if (kept[k])
      pieces.triangles.push_back(found[k]);
  }
  pieces.triangles.insert(pieces.triangles.end(), added.begin(), added.end());
  return pieces;
}

}  // namespace trivane