/*
 * Applies the land registry's area rules: the decimals 地積 keeps and its truncated text, the
 * tolerance of an area by accuracy class, and a coordinate system's title. The class table is
 * indexed by the enum's value, so its rows must stay in the enum's order; names and coefficients
 * are read through RowOf.
 */
#include "geometry/registry.h"

#include <array>
#include <cmath>

#include "geometry/numbers.h"

namespace trivane {
namespace {

// Above this area, land other than 宅地 and 鉱泉地 is registered in whole square metres.
constexpr double kWholeMetresAbove = 10.0;

struct ClassRow {
  AccuracyClass accuracy;
  std::string_view name;
  ToleranceCoefficients coefficients;
};

// 国土調査法施行令 別表第四, 地積測定の公差.
constexpr std::array<ClassRow, 6> kClasses{{
    {AccuracyClass::kKou1, "甲一", {0.025, 0.003}},
    {AccuracyClass::kKou2, "甲二", {0.05, 0.01}},
    {AccuracyClass::kKou3, "甲三", {0.10, 0.02}},
    {AccuracyClass::kOtsu1, "乙一", {0.10, 0.04}},
    {AccuracyClass::kOtsu2, "乙二", {0.25, 0.07}},
    {AccuracyClass::kOtsu3, "乙三", {0.50, 0.14}},
}};

// at() throws std::out_of_range for a value outside the six classes instead of reading past the
// table.
const ClassRow& RowOf(AccuracyClass c) {
  return kClasses.at(static_cast<std::size_t>(c));
}

}  // namespace

int RegistryAreaDecimals(double m2, LandCategory category, int decimals) {
  // The test is strict: exactly 10 m² of other land still keeps `decimals`.
  return category == LandCategory::kOther && m2 > kWholeMetresAbove ? 0 : decimals;
}

std::string RegistryArea(double m2, LandCategory category, int decimals) {
  return FormatRounded(m2, RegistryAreaDecimals(m2, category, decimals), RoundingMode::kTruncate);
}

std::optional<AccuracyClass> AccuracyClassByName(std::string_view name) {
  // The digit after 甲 or 乙: 一二三, 123 or １２３.
  constexpr std::string_view kKou = "甲", kOtsu = "乙";
  int first = 0;
  if (name.starts_with(kKou)) {
    name.remove_prefix(kKou.size());
  } else if (name.starts_with(kOtsu)) {
    name.remove_prefix(kOtsu.size());
    // The 乙 classes follow the three 甲 classes in the enum, so "乙２" gives 3 + 1, kOtsu2.
    first = 3;
  } else {
    return std::nullopt;
  }
  constexpr std::array<std::array<std::string_view, 3>, 3> kDigits{{
      {"一", "二", "三"},
      {"1", "2", "3"},
      {"１", "２", "３"},
  }};
  for (const auto& digits : kDigits) {
    for (int k = 0; k < 3; ++k) {
      if (name == digits[static_cast<std::size_t>(k)])
        return static_cast<AccuracyClass>(first + k);
    }
  }
  return std::nullopt;
}

std::string_view AccuracyClassName(AccuracyClass c) {
  return RowOf(c).name;
}

ToleranceCoefficients CoefficientsOf(AccuracyClass c) {
  return RowOf(c).coefficients;
}

double AreaTolerance(double f, AccuracyClass c) {
  // The negated test also sends NaN to 0.
  if (!(f > 0.0))
    return 0.0;
  const ToleranceCoefficients k = CoefficientsOf(c);
  // For 甲一 and f = 10000: √f = 100 and f^¼ = 10, so (0.025 + 0.003·10)·100 = 5.5 m².
  return (k.a + k.b * std::sqrt(std::sqrt(f))) * std::sqrt(f);
}

bool ToleranceCheck::Within() const {
  return std::fabs(Difference()) <= tolerance;
}

ToleranceCheck CheckTolerance(double area, double registered, AccuracyClass c) {
  return {area, registered, c, AreaTolerance(area, c)};
}

std::optional<std::string> CoordinateSystemTitle(int zone) {
  if (zone == kLocalCoordinates)
    return "任意座標系";
  if (zone < 1 || zone > kMaxCoordinateZone)
    return std::nullopt;
  return "座標系 : 公共座標" + std::to_string(zone) + "系";
}

}  // namespace trivane
