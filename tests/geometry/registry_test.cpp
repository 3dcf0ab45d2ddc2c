// The registry's rules: 地積 by land category, the tolerance of an area by accuracy class, the
// coordinate system's title.
#include "geometry/registry.h"

#include <gtest/gtest.h>

namespace trivane {
namespace {

// 不動産登記規則 第100条: below 0.01 m² is dropped; for land other than 宅地 and 鉱泉地 above 10
// m², below 1 m².
TEST(RegistryArea, DependsOnTheLandCategoryAboveTenSquareMetres) {
  const struct {
    double m2;
    LandCategory category;
    const char* expected;
  } cases[] = {
      {100.053245, LandCategory::kResidential, "100.05"},
      {100.053245, LandCategory::kOther, "100"},
      {9.053245, LandCategory::kResidential, "9.05"},
      {9.053245, LandCategory::kOther, "9.05"},
      // Never rounded up, also just below a whole metre.
      {100.999999, LandCategory::kResidential, "100.99"},
      {100.999999, LandCategory::kOther, "100"},
      // "Exceeds 10 m²": 10 m² itself keeps its hundredths, anything above does not.
      {10.0, LandCategory::kOther, "10.00"},
      {10.009, LandCategory::kOther, "10"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.m2);
    EXPECT_EQ(RegistryArea(c.m2, c.category, 2), c.expected);
  }
  // The category changes nothing but the cut above 10 m²: the final decimals stay the setting's.
  EXPECT_EQ(RegistryArea(100.053245, LandCategory::kResidential, 3), "100.053");
  EXPECT_EQ(RegistryAreaDecimals(100.053245, LandCategory::kOther, 3), 0);
}

// 地積測定の公差 of 国土調査法施行令 別表第四 (applied by 不動産登記規則 第10条):
// (a + b·F^¼)·√F m². Published figures: 乙一 at F = 400 m² gives 5.58 m²; 甲二 at 100 m² gives
// 0.82 (0.05 + 0.01·3.1623)·10; 乙三 at 1,000 m² 40.71 ((0.50 + 0.14·5.6234)·31.623).
TEST(AreaTolerance, FollowsTheTableOfAccuracyClasses) {
  const struct {
    const char* name;
    double f;
    double expected;
  } cases[] = {
      {"乙一", 400.0, 5.58}, {"乙一", 100.0, 2.26},   {"甲二", 100.0, 0.82},
      {"甲二", 400.0, 1.89}, {"乙三", 1000.0, 40.71}, {"乙三", 100.0, 9.43},
      {"甲一", 400.0, 0.77}, {"甲三", 400.0, 3.79},   {"乙二", 400.0, 11.26},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.f));
    const std::optional<AccuracyClass> k = AccuracyClassByName(c.name);
    ASSERT_TRUE(k);
    EXPECT_EQ(AccuracyClassName(*k), c.name);
    EXPECT_NEAR(AreaTolerance(c.f, *k), c.expected, 0.005);
  }
  EXPECT_EQ(AreaTolerance(0.0, AccuracyClass::kKou1), 0.0);
}

TEST(AreaTolerance, ClassNamesAndTheDecision) {
  EXPECT_EQ(AccuracyClassByName("乙1"), AccuracyClass::kOtsu1);
  EXPECT_EQ(AccuracyClassByName("甲３"), AccuracyClass::kKou3);
  for (const char* bad : {"", "甲", "甲四", "丙一", "乙 一", "kou1", "甲一 "})
    EXPECT_EQ(AccuracyClassByName(bad), std::nullopt) << bad;

  // 乙一 at 400 m²: up to 5.5777 m² either way is within, 5.58 (the tolerance as printed) not.
  const double t = AreaTolerance(400.0, AccuracyClass::kOtsu1);
  EXPECT_TRUE(CheckTolerance(400.0, 400.0 - (t - 1e-9), AccuracyClass::kOtsu1).Within());
  EXPECT_TRUE(CheckTolerance(400.0, 400.0 + (t - 1e-9), AccuracyClass::kOtsu1).Within());
  EXPECT_FALSE(CheckTolerance(400.0, 394.42, AccuracyClass::kOtsu1).Within());
  EXPECT_FALSE(CheckTolerance(400.0, 405.58, AccuracyClass::kOtsu1).Within());
  // F is the measured area.
  EXPECT_DOUBLE_EQ(CheckTolerance(400.0, 390.0, AccuracyClass::kKou2).tolerance,
                   AreaTolerance(400.0, AccuracyClass::kKou2));
  EXPECT_DOUBLE_EQ(CheckTolerance(400.0, 390.0, AccuracyClass::kKou2).Difference(), 10.0);
}

TEST(CoordinateSystemTitle, ZonesAndLocalCoordinates) {
  EXPECT_EQ(CoordinateSystemTitle(9), "座標系 : 公共座標9系");
  EXPECT_EQ(CoordinateSystemTitle(19), "座標系 : 公共座標19系");
  EXPECT_EQ(CoordinateSystemTitle(0), "任意座標系");
  EXPECT_EQ(CoordinateSystemTitle(20), std::nullopt);
  EXPECT_EQ(CoordinateSystemTitle(-1), std::nullopt);
}

}  // namespace
}  // namespace trivane
