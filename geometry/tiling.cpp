// The tiling check (TrianglesTilePolygon, see split.h): whether triangles tile a region exactly,
// each piece once, by the numbers of their corners and an area bound.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "geometry/predicates.h"
#include "geometry/split.h"

namespace trivane {

namespace {

// The magnitudes of the two products TwiceSignedArea(a, b, c) subtracts, added.
double ProductMagnitude(const Point& a, const Point& b, const Point& c) {
  return std::fabs((b.x - a.x) * (c.y - a.y)) + std::fabs((b.y - a.y) * (c.x - a.x));
}

constexpr double kUnitRoundoff = std::numeric_limits<double>::epsilon() / 2;

// The points of a region numbered, for the tiling check: equal points (x and y, 0 and -0 alike)
// get one number, the same whichever list they are read from. An open hash table (linear
// probing, at most half full) keyed by the coordinates' bits.
class PointNumbers {
 public:
  explicit PointNumbers(std::span<const Point> points) {
    std::size_t slots = 2;
    while (slots < 2 * points.size())
      slots *= 2;
    slots_.assign(slots, {});
    for (const Point& p : points) {
      Slot& slot = slots_[SlotOf(Key(p))];
      if (!slot.used)
        slot = {Key(p), count_++, true};
    }
  }

  std::size_t size() const { return count_; }

  // The number of p, or none when p is not one of the points.
  std::optional<std::size_t> Of(const Point& p) const {
    const Slot& slot = slots_[SlotOf(Key(p))];
    if (!slot.used)
      return std::nullopt;
    return slot.number;
  }

 private:
  using Bits = std::pair<std::uint64_t, std::uint64_t>;
  struct Slot {
    Bits key{};
    std::size_t number = 0;
    bool used = false;
  };

  // Finite coordinates only: equal values have equal bits once -0 is taken as 0.
  static Bits Key(const Point& p) {
    return {std::bit_cast<std::uint64_t>(p.x == 0 ? 0.0 : p.x),
            std::bit_cast<std::uint64_t>(p.y == 0 ? 0.0 : p.y)};
  }

  // The slot holding key, or the empty one where it would go.
  std::size_t SlotOf(const Bits& key) const {
    const std::uint64_t h =
        (key.first ^ (key.second * 0x9E3779B97F4A7C15ull)) * 0xBF58476D1CE4E5B9ull;
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t k = static_cast<std::size_t>(h ^ (h >> 31)) & mask;; k = (k + 1) & mask) {
      if (!slots_[k].used || slots_[k].key == key)
        return k;
    }
  }

  std::vector<Slot> slots_;
  std::size_t count_ = 0;
};

// A side of the region or of a triangle by the numbers of its ends, the lower first, so that a
// side and its reverse fall together.
struct NumberedSide {
  std::size_t lower, upper;
  bool fromLower;  // runs from `lower` to `upper`
  bool ofRegion;

  static NumberedSide Of(std::size_t from, std::size_t to, bool ofRegion) {
    return {std::min(from, to), std::max(from, to), from < to, ofRegion};
  }
};

}  // namespace

bool TrianglesTilePolygon(std::span<const Point> polygon, std::span<const Triangle> triangles) {
  if (polygon.size() < 3)
    return triangles.empty();
  if (!std::all_of(polygon.begin(), polygon.end(),
                   [](const Point& p) { return std::isfinite(p.x) && std::isfinite(p.y); }))
    return false;
  // Twice the polygon's area by the shoelace sum about its first vertex, and the sum of the
  // magnitudes of the products in its terms for the error bound: a term is the difference of two
  // products, which may cancel (a sliver between far corners), and its rounding is that of the
  // products, not of the small difference.
  const Point& o = polygon.front();
  double shoelace = 0.0, magnitude = 0.0;
  for (std::size_t k = 1; k + 1 < polygon.size(); ++k) {
    shoelace += TwiceSignedArea(o, polygon[k], polygon[k + 1]);
    magnitude += ProductMagnitude(o, polygon[k], polygon[k + 1]);
  }
  if (shoelace == 0)
    return false;
  const Orientation turning =
      shoelace > 0 ? Orientation::kCounterClockwise : Orientation::kClockwise;

  // Every side of the region in its own order, and every side of each triangle in the region's
  // turning direction, by the numbers of their ends.
  const PointNumbers numbers(polygon);
  std::vector<NumberedSide> sides;
  sides.reserve(polygon.size() + 3 * triangles.size());
  for (std::size_t k = 0; k < polygon.size(); ++k) {
    const std::size_t from = *numbers.Of(polygon[k]);
    const std::size_t to = *numbers.Of(polygon[(k + 1) % polygon.size()]);
    if (from != to)
      sides.push_back(NumberedSide::Of(from, to, true));
  }
  double sum = 0.0;
  for (const Triangle& t : triangles) {
    const Orientation turn = Orient(t.p1, t.p2, t.p3);
    const std::optional<std::size_t> c1 = numbers.Of(t.p1), c2 = numbers.Of(t.p2),
                                     c3 = numbers.Of(t.p3);
    if (turn == Orientation::kCollinear || !c1 || !c2 || !c3)
      return false;
    const bool listed = turn == turning;
    const std::size_t second = listed ? *c2 : *c3, third = listed ? *c3 : *c2;
    sides.push_back(NumberedSide::Of(*c1, second, false));
    sides.push_back(NumberedSide::Of(second, third, false));
    sides.push_back(NumberedSide::Of(third, *c1, false));
    sum += std::fabs(TwiceSignedArea(t.p1, t.p2, t.p3));
    magnitude += ProductMagnitude(t.p1, t.p2, t.p3);
  }

  // Each pair of points, both ways: the triangles' sides a -> b beyond the region's own must be
  // as many as their sides b -> a beyond the region's, and at most one. The sides are filed by
  // their lower end (a counting sort), then each end's few are sorted by their upper end.
  std::vector<std::size_t> start(numbers.size() + 1, 0);
  for (const NumberedSide& side : sides)
    ++start[side.lower + 1];
  for (std::size_t k = 0; k < numbers.size(); ++k)
    start[k + 1] += start[k];
  std::vector<NumberedSide> filed(sides.size());
  {
    std::vector<std::size_t> next(start.begin(), start.end() - 1);
    for (const NumberedSide& side : sides)
      filed[next[side.lower]++] = side;
  }
  for (std::size_t k = 0; k < numbers.size(); ++k) {
    const auto from = filed.begin() + static_cast<std::ptrdiff_t>(start[k]);
    const auto to = filed.begin() + static_cast<std::ptrdiff_t>(start[k + 1]);
    std::sort(from, to,
              [](const NumberedSide& a, const NumberedSide& b) { return a.upper < b.upper; });
  }
  for (std::size_t first = 0; first < filed.size();) {
    // triangle sides and region sides, towards the lower end and from it
    std::ptrdiff_t count[2][2] = {{0, 0}, {0, 0}};
    std::size_t last = first;
    for (; last < filed.size() && filed[last].lower == filed[first].lower &&
           filed[last].upper == filed[first].upper;
         ++last)
      ++count[filed[last].ofRegion][filed[last].fromLower];
    const std::ptrdiff_t towards = count[0][0] - count[1][0], from = count[0][1] - count[1][1];
    if (towards < 0 || towards > 1 || towards != from)
      return false;
    first = last;
  }

  // Both sums add about polygon.size() + triangles.size() rounded products; each product and
  // each addition is off by at most one unit roundoff of the magnitudes involved.
  const double bound =
      8.0 * static_cast<double>(polygon.size() + triangles.size()) * kUnitRoundoff * magnitude;
  return std::fabs(sum - std::fabs(shoelace)) <= bound;
}

}  // namespace trivane
