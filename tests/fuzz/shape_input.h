// Turns a fuzzer's bytes into plane points that are hard for geometry: corners on a coarse lattice
// (so that points coincide, stand on each other's lines and make parallel sides), each moved by
// nothing or by a tiny amount just below, at or above the tolerances the geometry uses, and the
// whole scaled by a power of ten from 1e-3 to 1e12 (or, rarely, to the ends of the double range).
#pragma once

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <span>

#include "geometry/point.h"

namespace trivane::fuzz {

class ShapeInput {
 public:
  explicit ShapeInput(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  bool empty() const { return next_ >= bytes_.size(); }
  std::uint8_t Byte() { return next_ < bytes_.size() ? bytes_[next_++] : 0; }

  // Once per shape: the scale every coordinate is multiplied by.
  double Scale() {
    const std::uint8_t b = Byte();
    if (b == 255)
      return 1e300;
    if (b == 254)
      return 1e-300;
    return std::pow(10.0, static_cast<double>(b % 16) - 3.0);
  }

  double Coordinate(double scale) {
    static constexpr std::array<double, 8> kNudges = {0.0,     1e-12, -1e-10, 1e-7,
                                                      -0.0005, 0.001, 0.0011, -0.3};
    const std::uint8_t b = Byte();
    const double lattice = static_cast<double>(b & 0x0F) * 10.0;
    return (lattice + kNudges[(b >> 4) & 0x07] * ((b & 0x80) ? 10.0 : 1.0)) * scale;
  }

  Point NextPoint(double scale) {
    const double x = Coordinate(scale);
    const double y = Coordinate(scale);
    return {x, y, 0.0};
  }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t next_ = 0;
};

}  // namespace trivane::fuzz
