// Triangles by the indexes of their corners in a list of points, and their sides by the indexes
// of their ends: what the triangulations that flip diagonals work on (triangulate.cpp,
// print_stable.cpp).
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <utility>

namespace trivane::indexed {

using Index = std::size_t;
using Tri = std::array<Index, 3>;
using Edge = std::pair<Index, Index>;  // the lower vertex first

struct EdgeHash {
  std::size_t operator()(const Edge& e) const {
    return std::hash<Index>()(e.first * 0x9E3779B97F4A7C15ull ^ e.second);
  }
};

// The corner of t facing its side e: the one that is not an end of e.
inline Index CornerFacing(const Tri& t, const Edge& e) {
  for (const Index v : t) {
    if (v != e.first && v != e.second)
      return v;
  }
  return t[0];
}

}  // namespace trivane::indexed
