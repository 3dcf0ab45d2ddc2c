// Fuzz target: the splits of a region into triangles on hard polygons (points on a lattice,
// nudged by amounts around the tolerances, any scale). Whatever comes out must tile the region
// exactly: the 60° split with its continuation and the print-stable triangulation. The
// print-stable one, where it searched every triangulation, has no larger print error than the
// other split's triangles when those use the same corners.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "geometry/print_error.h"
#include "geometry/print_stable.h"
#include "geometry/split.h"
#include "tests/fuzz/shape_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace trivane;
  fuzz::ShapeInput in(std::span<const std::uint8_t>(data, size));
  const std::uint8_t options = in.Byte();
  const double scale = in.Scale();
  std::vector<Point> boundary;
  while (!in.empty() && boundary.size() < 40)
    boundary.push_back(in.NextPoint(scale));

  const Slivers slivers = (options & 1) ? Slivers::kAvoided : Slivers::kAllowed;
  const auto split =
      SplitPolygon(boundary, 100.0 * scale, {}, WhenStalled::kTriangulateTheRest, slivers);
  const std::vector<Point> ring = DropRepeatedVertices(boundary);
  if (split) {
    if (!ring.empty() && split->triangles.size() != ring.size() - 2)
      __builtin_trap();
    if (!TrianglesTilePolygon(ring, split->triangles))
      __builtin_trap();
  }

  PrintRules rules;
  rules.method = (options & 2) ? AreaMethod::kBaseHeight : AreaMethod::kHeron;
  rules.digits = (options >> 2) % 4;
  rules.scale = scale;
  const auto stable = PrintStableTriangulation(boundary, rules);
  if (stable) {
    if (stable->triangles.size() != boundary.size() - 2 ||
        stable->diagonals.size() != boundary.size() - 3)
      __builtin_trap();
    if (!TrianglesTilePolygon(boundary, stable->triangles))
      __builtin_trap();
    // Both errors are computed in floating point: a hair's difference is no fault.
    if (stable->optimal && split && ring.size() == boundary.size() &&
        TotalPrintError(split->triangles, rules).largest < stable->error.largest * (1 - 1e-9))
      __builtin_trap();
  }
  return 0;
}
