// The faces of the plane network (land_network.h), walked with each on the left.
#include <algorithm>
#include <cstddef>
#include <vector>

#include "geometry/land_network.h"
#include "geometry/predicates.h"

namespace trivane::land {

Faces::Faces(const Vertices& vs, const std::vector<Edge>& edges) : vs_(vs) {
  std::vector<int> degree(vs.size(), 0);
  for (const Edge& e : edges) {
    ++degree[static_cast<std::size_t>(e.a)];
    ++degree[static_cast<std::size_t>(e.b)];
  }
  std::vector<std::size_t> first(vs.size() + 1, 0);  // edges at each vertex
  for (std::size_t v = 0; v < vs.size(); ++v)
    first[v + 1] = first[v] + static_cast<std::size_t>(degree[v]);
  std::vector<std::size_t> incident(first.back()), fill(first.begin(), first.end() - 1);
  for (std::size_t k = 0; k < edges.size(); ++k) {
    incident[fill[static_cast<std::size_t>(edges[k].a)]++] = k;
    incident[fill[static_cast<std::size_t>(edges[k].b)]++] = k;
  }
  std::vector<char> alive(edges.size(), 1);
  std::vector<std::size_t> loose;
  for (std::size_t v = 0; v < vs.size(); ++v) {
    if (degree[v] == 1)
      loose.push_back(v);
  }
  while (!loose.empty()) {
    const std::size_t v = loose.back();
    loose.pop_back();
    if (degree[v] != 1)
      continue;
    for (std::size_t k = first[v]; k < first[v + 1]; ++k) {
      const std::size_t e = incident[k];
      if (!alive[e])
        continue;
      alive[e] = 0;
      const std::size_t other =
          static_cast<std::size_t>(edges[e].a == static_cast<int>(v) ? edges[e].b : edges[e].a);
      --degree[v];
      if (--degree[other] == 1)
        loose.push_back(other);
      break;
    }
  }
  for (std::size_t k = 0; k < edges.size(); ++k) {
    if (alive[k]) {
      from_.push_back(edges[k].a);
      from_.push_back(edges[k].b);
    }
  }
  Walk();
}

void Faces::Walk() {
  // Half-edges round each vertex, anticlockwise from +x: the upper half-plane first (with +x),
  // then the lower (with -x), and within one half by exact orientation. Edges cross and overlap
  // nowhere, so no two leave in the same direction.
  const std::size_t n = vs_.size();
  aroundStart_.assign(n + 1, 0);
  for (const int v : from_)
    ++aroundStart_[static_cast<std::size_t>(v) + 1];
  for (std::size_t v = 0; v < n; ++v)
    aroundStart_[v + 1] += aroundStart_[v];
  around_.resize(from_.size());
  std::vector<std::size_t> fill(aroundStart_.begin(), aroundStart_.end() - 1);
  for (std::size_t h = 0; h < from_.size(); ++h)
    around_[fill[static_cast<std::size_t>(from_[h])]++] = h;
  std::vector<std::size_t> slot(from_.size());
  for (std::size_t v = 0; v < n; ++v) {
    const Point& o = vs_[static_cast<int>(v)];
    const auto half = [&](const Point& p) {
      return p.y > o.y || (p.y == o.y && p.x > o.x) ? 0 : 1;
    };
    const auto begin = around_.begin() + static_cast<std::ptrdiff_t>(aroundStart_[v]);
    const auto end = around_.begin() + static_cast<std::ptrdiff_t>(aroundStart_[v + 1]);
    std::sort(begin, end, [&](std::size_t x, std::size_t y) {
      const Point& p = vs_[To(x)];
      const Point& q = vs_[To(y)];
      const int hp = half(p), hq = half(q);
      if (hp != hq)
        return hp < hq;
      return Orient(o, p, q) == Orientation::kCounterClockwise;
    });
    for (std::size_t k = aroundStart_[v]; k < aroundStart_[v + 1]; ++k)
      slot[around_[k]] = k;
  }
  // The face on the left of u -> v goes on at v with the half-edge next clockwise from v -> u.
  const auto next = [&](std::size_t h) {
    const std::size_t twin = h ^ 1;
    const std::size_t v = static_cast<std::size_t>(From(twin));
    const std::size_t k = slot[twin];
    return around_[k == aroundStart_[v] ? aroundStart_[v + 1] - 1 : k - 1];
  };
  walkOf_.assign(from_.size(), kNone);
  walkStart_ = {0};
  for (std::size_t start = 0; start < from_.size(); ++start) {
    if (walkOf_[start] != kNone)
      continue;
    for (std::size_t h = start; walkOf_[h] == kNone; h = next(h)) {
      walkOf_[h] = walkStart_.size() - 1;
      walkHalfEdges_.push_back(h);
    }
    walkStart_.push_back(walkHalfEdges_.size());
  }
}

}  // namespace trivane::land
