/*
 * Works out how far a triangle's area can move when the area table computes it from rounded,
 * printed lengths, and what area the table actually gets. PrintedLengthTolerance turns digits and
 * mode into the largest error of one length. PrintError divides that by the scale and passes it to
 * PrintErrorOfCorners, which applies either the Heron or the base-and-height first-order formula.
 * TotalPrintError sums these errors and keeps the largest. AreaAsPrinted formats the lengths and
 * reads them back with ToDecimal, and TrueArea gives the shoelace area to compare against.
 */
#include "geometry/print_error.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <limits>
#include <string>

#include "base/text.h"
#include "geometry/plan.h"
#include "geometry/predicates.h"

namespace trivane {

namespace {

// kUnit[d] is one unit of the d-th decimal, indexed by the clamped digit count.
constexpr std::array<double, kMaxDigits + 1> kUnit = {1.0, 1e-1, 1e-2, 1e-3, 1e-4, 1e-5, 1e-6};

// The shortest text that reads back as exactly value, so that BaseHeightTexts sees the very
// length it would read from a record holding it.
std::string ExactText(double value) {
  // to_chars with no format gives the shortest text that reads back as the same double; 64 chars
  // is ample.
  std::array<char, 64> buffer{};
  const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
  return std::string(buffer.data(), result.ptr);
}

}  // namespace

double PrintedLengthTolerance(int digits, RoundingMode mode) {
  // With digits 2 this gives 0.005 for kRoundHalfUp and 0.01 for any other mode.
  const double unit = kUnit[static_cast<std::size_t>(std::clamp(digits, kMinDigits, kMaxDigits))];
  return mode == RoundingMode::kRoundHalfUp ? unit / 2 : unit;
}

double PrintErrorOfCorners(const Point& a, const Point& b, const Point& c, AreaMethod method,
                           double tolerancePerScale) {
  const double abx = b.x - a.x, aby = b.y - a.y;
  const double bcx = c.x - b.x, bcy = c.y - b.y;
  const double cax = a.x - c.x, cay = a.y - c.y;
  const double ab = std::sqrt(abx * abx + aby * aby);
  const double bc = std::sqrt(bcx * bcx + bcy * bcy);
  const double ca = std::sqrt(cax * cax + cay * cay);
  // The absolute cross product of a->b and a->c, that is, the doubled area.
  const double twice = std::fabs(abx * (-cay) - aby * (-cax));
  if (method == AreaMethod::kBaseHeight) {
    const double base = std::max({ab, bc, ca});
    // A base of 0 means all three corners coincide, so the height is taken as 0.
    const double height = base > 0 ? twice / base : 0.0;
    return tolerancePerScale * (base + height) / 2;
  }
  // Orient catches flat triangles whose rounded doubled area is not 0; a zero or straight angle
  // has an unbounded cotangent.
  if (twice == 0.0 || Orient(a, b, c) == Orientation::kCollinear)
    return std::numeric_limits<double>::infinity();
  // The dot product at a corner over the doubled area is the cotangent of its angle; the side
  // opposite the corner times half of it is the area's derivative by that side.
  const double dotA = -(abx * cax + aby * cay);
  const double dotB = -(abx * bcx + aby * bcy);
  const double dotC = -(bcx * cax + bcy * cay);
  // For the corners (0,0), (1,0), (0,1): dotA 0, dotB 1, dotC 1, so weighted 2 and twice 1, giving
  // tol, the same as 1/2 + 1/2 from the two 45-degree corners.
  const double weighted = bc * std::fabs(dotA) + ca * std::fabs(dotB) + ab * std::fabs(dotC);
  return tolerancePerScale * weighted / (2 * twice);
}

double PrintError(const Triangle& t, const PrintRules& rules) {
  return PrintErrorOfCorners(t.p1, t.p2, t.p3, rules.method,
                             PrintedLengthTolerance(rules.digits, rules.mode) / rules.scale);
}

PrintErrorTotals TotalPrintError(const std::vector<Triangle>& triangles, const PrintRules& rules) {
  PrintErrorTotals totals;
  for (const Triangle& t : triangles) {
    const double e = PrintError(t, rules);
    // Both start at 0, so an empty list gives 0 and 0, and an infinite error makes both infinite.
    totals.largest = std::max(totals.largest, e);
    totals.sum += e;
  }
  return totals;
}

AsPrinted AreaAsPrinted(const Triangle& t, const PrintRules& rules) {
  const double sides[3] = {Distance(t.p1, t.p2), Distance(t.p2, t.p3), Distance(t.p3, t.p1)};
  AsPrinted out;
  if (rules.method == AreaMethod::kBaseHeight) {
    // The unscaled sides go in as exact text; BaseHeightTexts applies digits, mode and scale
    // itself.
    const BaseHeightText bh =
        BaseHeightTexts(ExactText(sides[0]), ExactText(sides[1]), ExactText(sides[2]), rules.digits,
                        rules.mode, rules.scale);
    // The area comes from the parsed printed texts, so it carries their rounding.
    out.area = ToDecimal(bh.base) * ToDecimal(bh.height) / 2;
    out.texts = {bh.base, bh.height};
    return out;
  }
  for (const double s : sides)
    out.texts.push_back(FormatRounded(s / rules.scale, rules.digits, rules.mode));
  out.area =
      AreaFromSides(ToDecimal(out.texts[0]), ToDecimal(out.texts[1]), ToDecimal(out.texts[2]));
  return out;
}

double TrueArea(const Triangle& t, double scale) {
  // Dividing by scale twice gives printed units squared: 2e6 drawing units squared at scale 1000
  // is 2.
  return std::fabs(TwiceSignedArea(t.p1, t.p2, t.p3)) / 2 / scale / scale;
}

}  // namespace trivane
