// The land registry's rules for a lot's area, as pure functions of the figures:
//
// - 地積 (不動産登記規則 第100条): square metres, below 0.01 m² dropped; for land other than 宅地
//   and 鉱泉地 that exceeds 10 m², below 1 m² dropped.
// - The tolerance of an area (地積測定の公差, 国土調査法施行令 別表第四, which 不動産登記規則
//   第10条 applies to the registry's maps and survey drawings): (a + b·F^¼)·√F m² for the
//   accuracy class (精度区分) 甲一 … 乙三, F the lot's area in m².
// - The coordinate system named on a survey drawing: a zone of the plane rectangular coordinate
//   systems (I to XIX) or local coordinates.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace trivane {

// The land category as far as 地積 cares.
enum class LandCategory : int {
  kResidential = 0,  // 宅地 and 鉱泉地: to the hundredth of a square metre
  kOther = 1,        // 田, 畑, 山林, ...: whole square metres once above 10 m²
};

// The decimals 地積 keeps for an area of `m2`: `decimals` (the final decimals, 2 by the registry's
// rule) for 宅地 and 鉱泉地 and for any lot of 10 m² or less; 0 for other land above 10 m².
int RegistryAreaDecimals(double m2, LandCategory category, int decimals);

// 地積 as the registry writes it: `m2` truncated to RegistryAreaDecimals.
std::string RegistryArea(double m2, LandCategory category, int decimals);

// The accuracy classes of 国土調査法施行令 別表第四, in the table's order.
enum class AccuracyClass : int { kKou1, kKou2, kKou3, kOtsu1, kOtsu2, kOtsu3 };

// "甲一", "甲二", "甲三", "乙一", "乙二", "乙三"; the digit may also be written 1 to 3, half or
// full width ("乙1", "甲２"). Nothing for anything else.
std::optional<AccuracyClass> AccuracyClassByName(std::string_view name);
std::string_view AccuracyClassName(AccuracyClass c);

// The coefficients a and b of the class's tolerance.
struct ToleranceCoefficients {
  double a = 0.0;
  double b = 0.0;
};
ToleranceCoefficients CoefficientsOf(AccuracyClass c);

// The tolerance of an area of `f` m² in class `c`: (a + b·f^¼)·√f m²; 0 for f ≤ 0.
double AreaTolerance(double f, AccuracyClass c);

// A measured area against the registered one: F is the measured area.
struct ToleranceCheck {
  double area = 0.0;        // m², measured
  double registered = 0.0;  // m², as registered
  AccuracyClass accuracy = AccuracyClass::kKou1;
  double tolerance = 0.0;  // m², for the class and F = area
  double Difference() const { return area - registered; }
  // The difference is within the tolerance ("公差内"); decided on the unrounded figures.
  bool Within() const;
};
ToleranceCheck CheckTolerance(double area, double registered, AccuracyClass c);

// The plane rectangular coordinate systems number 1 to 19; 0 stands for local coordinates.
inline constexpr int kLocalCoordinates = 0;
inline constexpr int kMaxCoordinateZone = 19;

// "座標系 : 公共座標9系" for a zone, "任意座標系" for local coordinates; nothing for another
// number.
std::optional<std::string> CoordinateSystemTitle(int zone);

}  // namespace trivane
