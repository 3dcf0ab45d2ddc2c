/*
 * Turns a double into DXF number text, refusing NaN and infinities and passing finite values to
 * FormatRoundTrip.
 */
#include "dxf/number_format.h"

#include <cmath>

#include "dxf/tags.h"
#include "geometry/numbers.h"

namespace trivane::dxf::detail {

std::string FormatGeneral(double value) {
  // Both infinities and NaN fail isfinite; isnan then picks the message's word.
  if (!std::isfinite(value)) {
    throw Error("a DXF file cannot hold the number " +
                std::string(std::isnan(value) ? "NaN" : "infinity"));
  }
  return trivane::FormatRoundTrip(value);
}

}  // namespace trivane::dxf::detail
