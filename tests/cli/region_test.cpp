// The region is the lot: lots drawn as a surveyor draws them (an arc frontage, a stray object far
// away, a dividing line a hair short), measured with `trivane coords` around a point and on the
// polyline, and split with "自動". Each gives the lot's area, computed here independently, or says
// where the triangles fall short.
#include <cmath>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>

#include "cli_fixture.h"

namespace trivane::cli::testing {
namespace {

// The segment between a 30 m chord and its arc of bulge b, by the sagitta h = b x 30 / 2:
// radius r = (c^2 / 4 + h^2) / 2h, sector less triangle.
double SegmentM2(double b) {
  const double c = 30, h = std::fabs(b) * c / 2;
  const double r = (c * c / 4 + h * h) / (2 * h);
  return r * r * std::asin(c / (2 * r)) - (c / 2) * (r - h);
}

// A 30 x 20 m lot (drawing units millimetres) drawn as one closed polyline whose north side, the
// frontage, is an arc of bulge b: positive bows out of the lot, negative into it.
host::Drawing ArcFrontageLot(double b) {
  host::Drawing d;
  host::PolylineShape lot;
  lot.vertices = {{0, 0, 0}, {30000, 0, 0}, {30000, 20000, 0}, {0, 20000, 0}};
  lot.bulges = {0, 0, b, 0};
  lot.closed = true;
  host::Entity e;
  e.shape = lot;
  d.AddEntity(std::move(e));
  return d;
}

// A lot of 400.3 m2 with two corners 6.7 cm apart, and a stray line 10^12 mm away.
host::Drawing NearCornersAndAStrayLine() {
  host::Drawing d =
      Outline({{0, 0, 0}, {20000, 0, 0}, {20000, 20000, 0}, {60, 20030, 0}, {0, 20000, 0}});
  AddLine(d, {1e12, 1e12, 0}, {1e12 + 1000, 1e12, 0});
  return d;
}
// Twice the area by the shoelace: 400 + (20 x 20.03 - 0.06 x 20) + 0.06 x 20 = 800.6.
constexpr double kNearCornersM2 = 400.3;

// 40 x 20 m under a slanted frontage (20 m at the east, 24 m at the west), divided at x = 20 m by
// a line that stops 0.27 um short of the frontage: the west lot is 20 x (22 + 24) / 2 = 460 m2.
host::Drawing DividedAHairShort() {
  host::Drawing d = Outline({{0, 0, 0}, {40000, 0, 0}, {40000, 20000, 0}, {0, 24000, 0}});
  AddLine(d, {20000, 0, 0}, {20000, 22000 - 2.7e-7, 0});
  return d;
}

// A lot of 40 m by 30 m enclosing a lot of 10 m square: 1,100 m2 of its own.
host::Drawing LotAroundALot() {
  host::Drawing d = Outline({{0, 0, 0}, {40000, 0, 0}, {40000, 30000, 0}, {0, 30000, 0}});
  host::PolylineShape inner;
  inner.vertices = {{10000, 10000, 0}, {20000, 10000, 0}, {20000, 20000, 0}, {10000, 20000, 0}};
  inner.closed = true;
  host::Entity e;
  e.shape = inner;
  d.AddEntity(std::move(e));
  return d;
}

// The value of the closing row `label` of a coordinate table printed as CSV, and its decimals.
std::optional<std::pair<double, int>> ClosingValue(const std::string& csv,
                                                   const std::string& label) {
  const std::string key = "," + label + ",";
  const std::size_t at = csv.find(key);
  if (at == std::string::npos)
    return std::nullopt;
  const std::size_t from = at + key.size();
  const std::string value = csv.substr(from, csv.find("\r\n", from) - from);
  const std::size_t point = value.find('.');
  return std::pair{std::stod(value),
                   point == std::string::npos ? 0 : static_cast<int>(value.size() - point - 1)};
}

struct RegionCase {
  std::string name;
  std::function<host::Drawing()> drawing;
  std::vector<std::string> where;  // coords arguments: "--at X,Y" or "--polyline X,Y"
  double land;                     // m2
};

void PrintTo(const RegionCase& c, std::ostream* os) {
  *os << c.name;
}

class Region : public CliTest, public ::testing::WithParamInterface<RegionCase> {};

TEST_P(Region, CoordinateTableGivesTheLotsArea) {
  const RegionCase& c = GetParam();
  const fs::path in = WriteDrawing("in.dxf", c.drawing());
  std::vector<std::string> args{"coords", in.string()};
  args.insert(args.end(), c.where.begin(), c.where.end());
  args.push_back("--csv");
  const CliResult r = Cli(args);
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  const auto area = ClosingValue(r.out, "面積");
  ASSERT_TRUE(area) << r.out;
  // Printed to its decimals, half up: within half a unit of the last one.
  EXPECT_NEAR(area->first, c.land, 0.5 * std::pow(10.0, -area->second) + 1e-9) << r.out;
}

INSTANTIATE_TEST_SUITE_P(
    Lots, Region,
    ::testing::Values(
        RegionCase{"ArcOutAroundAPoint",
                   [] { return ArcFrontageLot(0.2); },
                   {"--at", "15000,10000"},
                   600 + SegmentM2(0.2)},
        RegionCase{"ArcOutOnThePolyline",
                   [] { return ArcFrontageLot(0.2); },
                   {"--polyline", "15000,0"},
                   600 + SegmentM2(0.2)},
        RegionCase{"ArcInAroundAPoint",
                   [] { return ArcFrontageLot(-0.2); },
                   {"--at", "15000,10000"},
                   600 - SegmentM2(0.2)},
        RegionCase{"ArcInOnThePolyline",
                   [] { return ArcFrontageLot(-0.2); },
                   {"--polyline", "15000,0"},
                   600 - SegmentM2(0.2)},
        RegionCase{
            "StrayLineFarAway", NearCornersAndAStrayLine, {"--at", "10000,10000"}, kNearCornersM2},
        RegionCase{"DividingLineAHairShort", DividedAHairShort, {"--at", "10000,10000"}, 460},
        RegionCase{"LotAroundALot", LotAroundALot, {"--at", "5000,5000"}, 1100},
        RegionCase{"TheLotInside", LotAroundALot, {"--at", "15000,15000"}, 100}),
    [](const ::testing::TestParamInfo<RegionCase>& info) { return info.param.name; });

// "自動" on an arc lot splits the chord polygon and says how much land the segment holds beyond
// the triangles, added where the arc bows out and taken off where it bows in.
TEST_F(CliTest, AutoOnAnArcLotSaysWhatTheTrianglesLeaveOut) {
  for (const double b : {0.2, -0.2}) {
    const fs::path in = WriteDrawing("in.dxf", ArcFrontageLot(b));
    const CliResult r =
        Cli({"run", in.string(), WriteText("s.txt", "click auto\npoint 15000,10000\n").string()});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    char segment[32];
    std::snprintf(segment, sizeof segment, "%.4f", b > 0 ? SegmentM2(b) : -SegmentM2(b));
    EXPECT_NE(r.out.find(std::string("円弧の辺が1本あります．三角形は弦までです．弓形の面積 ") +
                         segment + " ㎡"),
              std::string::npos)
        << r.out;
  }
}

// A building drawn against the lot line on a layer of its own cuts into the region, unless the
// boundary set is the lot's layer.
TEST_F(CliTest, BoundaryLayersLeaveABuildingOnTheLotLineOut) {
  host::Drawing d;
  d.AddLayer("境界");
  d.AddLayer("建物");
  const std::vector<Point> lot{{0, 0, 0}, {40000, 0, 0}, {40000, 30000, 0}, {0, 30000, 0}};
  const std::vector<Point> building{
      {0, 10000, 0}, {10000, 10000, 0}, {10000, 20000, 0}, {0, 20000, 0}};
  for (std::size_t i = 0; i < 4; ++i) {
    AddLine(d, lot[i], lot[(i + 1) % 4], "境界");
    AddLine(d, building[i], building[(i + 1) % 4], "建物");
  }
  const fs::path in = WriteDrawing("in.dxf", d);
  const fs::path ini = WriteText("b.ini", "[LT_Trivane]\r\nB_Layers=境界\r\n");
  const struct {
    std::vector<std::string> settings;
    double land;
  } cases[] = {{{}, 1100}, {{"--settings", ini.string()}, 1200}};
  for (const auto& c : cases) {
    std::vector<std::string> args{"coords", in.string(), "--at", "30000,20000", "--csv"};
    args.insert(args.end(), c.settings.begin(), c.settings.end());
    const CliResult r = Cli(args);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    const auto area = ClosingValue(r.out, "面積");
    ASSERT_TRUE(area) << r.out;
    EXPECT_NEAR(area->first, c.land, 1e-9) << r.out;
  }
}

}  // namespace
}  // namespace trivane::cli::testing
