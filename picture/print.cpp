// The layout of a print: the paper, its orientation and the scale.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <iterator>
#include <utility>

#include "picture/drawn.h"
#include "picture/picture.h"

namespace trivane::picture {

using host::Drawing;
using namespace detail;

namespace {

constexpr double kPrintMargin = 10.0;  // mm of paper kept free on every side

// Width and height of the sheet upright, in millimetres.
std::pair<double, double> SheetOf(Paper paper) {
  switch (paper) {
    case Paper::A3:
      return {297.0, 420.0};
    case Paper::B4:
      return {257.0, 364.0};
    case Paper::A4:
      break;
  }
  return {210.0, 297.0};
}

// The scale bar's lengths on paper, in millimetres: 10 m when it measures from the shortest to
// the longest of them.
constexpr double kShortestBar = 30.0;
constexpr double kLongestBar = 60.0;

std::string Metres(double mm) {
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, mm / 1000.0, std::chars_format::fixed, 2);
  return std::string(buf, r.ptr) + " m";
}

}  // namespace

std::optional<Paper> PaperByName(std::string_view name) {
  if (name == "A4" || name == "a4")
    return Paper::A4;
  if (name == "A3" || name == "a3")
    return Paper::A3;
  if (name == "B4" || name == "b4")
    return Paper::B4;
  return std::nullopt;
}

std::string_view PaperName(Paper paper) {
  switch (paper) {
    case Paper::A3:
      return "A3";
    case Paper::B4:
      return "B4";
    case Paper::A4:
      break;
  }
  return "A4";
}

ScaleBar ScaleBarFor(int scale) {
  const ScaleBar ten{10, 10};
  if (ten.LengthMm(scale) >= kShortestBar && ten.LengthMm(scale) <= kLongestBar)
    return ten;
  // 1, 2, 5 times a power of ten, up to the longest that fits.
  ScaleBar best{1, 10};
  for (int power = 1; power <= 100'000'000; power *= 10) {
    for (const auto& [factor, divisions] : {std::pair{1, 10}, std::pair{2, 4}, std::pair{5, 5}}) {
      const ScaleBar bar{factor * power, divisions};
      if (bar.LengthMm(scale) > kLongestBar)
        return best;
      best = bar;
    }
  }
  return best;
}

std::string PrintLayout::Caption() const {
  return "縮尺 1/" + std::to_string(scale) + " " + std::string(PaperName(paper));
}

PrintLayout LayOutPrint(const Drawing& drawing, const PrintOptions& options) {
  if (options.scale && *options.scale < 1)
    throw PictureError("the scale must be 1/N with N a whole number of 1 or more");
  std::vector<SourceMText> mtexts;
  CollectSource(drawing, mtexts);
  const Bounds bounds = DrawnBounds(drawing, mtexts);
  const double width = bounds.Empty() ? 0.0 : bounds.hi.x - bounds.lo.x;
  const double height = bounds.Empty() ? 0.0 : bounds.hi.y - bounds.lo.y;

  PrintLayout layout;
  layout.paper = options.paper;
  layout.landscape = width > height;
  const auto [shortSide, longSide] = SheetOf(options.paper);
  layout.widthMm = layout.landscape ? longSide : shortSide;
  layout.heightMm = layout.landscape ? shortSide : longSide;
  const double roomX = layout.widthMm - 2 * kPrintMargin;
  const double roomY = layout.heightMm - 2 * kPrintMargin;
  // The smallest N with the drawing inside the margins at 1/N (a hair of slack for rounding).
  const double needed = std::max(width / roomX, height / roomY);
  const auto fits = [&](int n) { return needed <= n * (1.0 + 1e-9); };
  int fitting = static_cast<int>(std::ceil(needed * (1.0 - 1e-9)));
  for (const int n : kStandardScales) {
    if (fits(n)) {
      fitting = n;
      break;
    }
  }
  fitting = std::max(fitting, 1);
  const std::string what = "the drawing (" + Metres(width) + " by " + Metres(height) +
                           ") does not fit on " + std::string(PaperName(options.paper));
  if (options.scale) {
    if (!fits(*options.scale)) {
      throw PrintFitError(what + " at 1/" + std::to_string(*options.scale) + "; 1/" +
                              std::to_string(fitting) + " fits",
                          fitting);
    }
    layout.scale = *options.scale;
  } else {
    if (!fits(fitting) || fitting > kStandardScales[std::size(kStandardScales) - 1]) {
      throw PrintFitError(what + " at any standard scale down to 1/" +
                              std::to_string(kStandardScales[std::size(kStandardScales) - 1]) +
                              "; 1/" + std::to_string(fitting) + " fits",
                          fitting);
    }
    layout.scale = fitting;
  }
  return layout;
}

}  // namespace trivane::picture
