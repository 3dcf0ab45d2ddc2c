// "座標求積" and "ﾎﾟﾘ選択": the coordinate area table of a parcel, inserted as "作成" inserts its
// table, the corners named outside the parcel, and the numbered triangles inside it checked
// against its area.
#include "commands/coordinate_table.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "geometry/coordinate_area.h"
#include "geometry/numbers.h"
#include "tests/commands/tools_fixture.h"

namespace trivane::commands::testing {
namespace {

// The body rows and closing rows of a laid-out table, each row's texts left to right.
std::vector<std::vector<std::string>> RowsOf(const TableLayout& layout) {
  std::vector<std::vector<std::string>> rows;
  double y = 1.0;
  for (const TableText& t : layout.texts) {
    if (t.point.y != y) {
      rows.emplace_back();
      y = t.point.y;
    }
    rows.back().push_back(t.text);
  }
  return rows;
}

AreaTableInputs DefaultInputs() {
  AreaTableInputs in;
  in.widths = {1500, 3000, 3000, 3000, 4500};
  in.layer = "H_TEXT";
  return in;
}

// A survey corner (X north, Y east, metres) as a drawing point in millimetres (scale 1000).
Point Drawn(double northX, double eastY) {
  return {eastY * 1000, northX * 1000, 0};
}

// Worked example of the coordinate method from the teaching material "倍面積の求め方" of the
// Kagoshima Prefecture education centre (www.edu-s.pref.kagoshima.jp): A(0, 0),
// B(-11.052, 129.766), C(41.395, 76.858). Its table prints the products to 6 decimals:
// 5371.663570, 849.434616, 0; 総倍面積 6221.098186; 面積 3110.549093.
TEST(CoordinateTableLayout, PublishedWorkedExampleDigitForDigit) {
  const std::optional<CoordinateArea> area = CoordinateMethod(
      std::vector<Point>{Drawn(0, 0), Drawn(-11.052, 129.766), Drawn(41.395, 76.858)}, 1000);
  ASSERT_TRUE(area);
  struct Case {
    int areaDecimals, totalDecimals;
    std::vector<std::string> products;
    std::vector<std::string> closing;
  };
  const Case cases[] = {
      {6,
       2,
       {"5371.663570", "849.434616", "0.000000"},
       {"6221.098186", "3110.549093", "3110.54    "}},
      {4, 2, {"5371.6636", "849.4346", "0.0000"}, {"6221.0982", "3110.5491", "3110.54  "}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.areaDecimals);
    NumberSettings numbers;
    numbers.areaDecimals = c.areaDecimals;
    numbers.totalDecimals = c.totalDecimals;
    const auto rows = RowsOf(LayoutCoordinateTable(DefaultInputs(), numbers, *area, 7));
    ASSERT_EQ(rows.size(), 1u + 3u + 3u);
    EXPECT_EQ(rows[0], (std::vector<std::string>{"点名", "X", "Y", "Yn+1-Yn-1", "Xn×(Yn+1-Yn-1)"}));
    EXPECT_EQ(rows[1],
              (std::vector<std::string>{"P7", "41.395", "76.858", "129.766", c.products[0]}));
    EXPECT_EQ(rows[2],
              (std::vector<std::string>{"P8", "-11.052", "129.766", "-76.858", c.products[1]}));
    EXPECT_EQ(rows[3],
              (std::vector<std::string>{"P9", "0.000", "0.000", "-52.908", c.products[2]}));
    EXPECT_EQ(rows[4], (std::vector<std::string>{"倍面積", c.closing[0]}));
    EXPECT_EQ(rows[5], (std::vector<std::string>{"面積", c.closing[1]}));
    EXPECT_EQ(rows[6], (std::vector<std::string>{"地積", c.closing[2]}));
  }
}

// The registry truncates the 地積, whatever rule the final area of the triangle table uses.
TEST(CoordinateTableLayout, ChisekiIsTruncatedToTheFinalDecimals) {
  // 7.777 m by 15.875 m: 123.459875 m².
  const std::optional<CoordinateArea> area = CoordinateMethod(
      std::vector<Point>{Drawn(0, 0), Drawn(7.777, 0), Drawn(7.777, 15.875), Drawn(0, 15.875)},
      1000);
  ASSERT_TRUE(area);
  struct Case {
    int totalDecimals;
    RoundingMode totalRounding;
    const char* chiseki;
  };
  const Case cases[] = {
      {2, RoundingMode::kRoundHalfUp, "123.45  "},
      {2, RoundingMode::kRoundUp, "123.45  "},
      {3, RoundingMode::kRoundHalfUp, "123.459 "},
      {0, RoundingMode::kRoundHalfUp, "123    "},
  };
  for (const Case& c : cases) {
    NumberSettings numbers;
    numbers.totalDecimals = c.totalDecimals;
    numbers.totalRounding = c.totalRounding;
    const auto rows = RowsOf(LayoutCoordinateTable(DefaultInputs(), numbers, *area, 1));
    EXPECT_EQ(rows.back(), (std::vector<std::string>{"地積", c.chiseki})) << c.totalDecimals;
    EXPECT_EQ(rows[rows.size() - 2], (std::vector<std::string>{"面積", "123.4599"}));
  }
}

// 不動産登記規則 第100条: 宅地 and 鉱泉地 to 0.01 m², other land above 10 m² to whole square
// metres; the other rows stay as they are.
TEST(CoordinateTableLayout, ChisekiByLandCategory) {
  // 24.565 m by 4.073 m: 100.053245 m²; a 3 m square with a strip of 0.463 m by 0.115 m on it:
  // 9.053245 m².
  const std::vector<Point> field{Drawn(0, 0), Drawn(4.073, 0), Drawn(4.073, 24.565),
                                 Drawn(0, 24.565)};
  const std::vector<Point> plot{Drawn(0, 0),     Drawn(3.115, 0), Drawn(3.115, 0.463),
                                Drawn(3, 0.463), Drawn(3, 3),     Drawn(0, 3)};
  struct Case {
    const std::vector<Point>* lot;
    LandCategory category;
    const char* area;
    const char* chiseki;
  };
  const Case cases[] = {
      {&field, LandCategory::kResidential, "100.0532", "100.05  "},
      {&field, LandCategory::kOther, "100.0532", "100    "},
      {&plot, LandCategory::kResidential, "9.0532", "9.05  "},
      {&plot, LandCategory::kOther, "9.0532", "9.05  "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.area) + (c.category == LandCategory::kOther ? " その他" : " 宅地"));
    const std::optional<CoordinateArea> area = CoordinateMethod(*c.lot, 1000);
    ASSERT_TRUE(area);
    RegistryOptions registry;
    registry.landCategory = c.category;
    const auto rows = RowsOf(LayoutCoordinateTable(DefaultInputs(), {}, *area, 1, registry));
    EXPECT_EQ(rows[rows.size() - 2], (std::vector<std::string>{"面積", c.area}));
    EXPECT_EQ(rows.back(), (std::vector<std::string>{"地積", c.chiseki}));
  }
}

// "辺長": each corner's distance to the next after Y, computed here from the published survey
// coordinates; the title line of the coordinate system above the table.
TEST(CoordinateTableLayout, SideLengthsAndTheCoordinateSystem) {
  const double a[2] = {0, 0}, b[2] = {-11.052, 129.766}, c[2] = {41.395, 76.858};
  const std::optional<CoordinateArea> area = CoordinateMethod(
      std::vector<Point>{Drawn(a[0], a[1]), Drawn(b[0], b[1]), Drawn(c[0], c[1])}, 1000);
  ASSERT_TRUE(area);
  // The table runs C, B, A: the sides C-B, B-A and A-C.
  const auto side = [](const double* p, const double* q, int decimals) {
    char text[32];
    std::snprintf(text, sizeof text, "%.*f", decimals, std::hypot(q[0] - p[0], q[1] - p[1]));
    return std::string(text);
  };
  RegistryOptions registry;
  registry.sideLengths = true;
  registry.title = "座標系 : 公共座標9系";
  for (const int decimals : {2, 3}) {
    SCOPED_TRACE(decimals);
    NumberSettings numbers;
    numbers.lengthDecimals = decimals;
    const TableLayout layout = LayoutCoordinateTable(DefaultInputs(), numbers, *area, 1, registry);
    const auto rows = RowsOf(layout);
    // The header, three corners, three closing rows, then the title, which comes last.
    ASSERT_EQ(rows.size(), 1u + 3u + 3u + 1u);
    EXPECT_EQ(rows.back(), (std::vector<std::string>{"座標系 : 公共座標9系"}));
    EXPECT_EQ(rows[0],
              (std::vector<std::string>{"点名", "X", "Y", "辺長", "Yn+1-Yn-1", "Xn×(Yn+1-Yn-1)"}));
    EXPECT_EQ(rows[1][3], side(c, b, decimals));
    EXPECT_EQ(rows[2][3], side(b, a, decimals));
    EXPECT_EQ(rows[3][3], side(a, c, decimals));
    EXPECT_EQ(rows[1][4], "129.766");  // the columns after it are as before
    // The title stands middle-left half a row above the top-left corner; the new column is as wide
    // as Y's, so the table is 3000 wider.
    const TableText& title = layout.texts.back();
    EXPECT_EQ(title.alignment, cad::kAlignmentMiddleLeft);
    EXPECT_EQ(title.point.x, 0.0);
    EXPECT_EQ(title.point.y, 400.0);
    EXPECT_EQ(layout.rules.front().end.x, 18000.0);
  }
}

TEST(RegistryOptions, ReadFromTheSettingsAndRefusedWhenNone) {
  CommandSettings s;
  const RegistryOptions none = ReadRegistryOptions(s);
  EXPECT_FALSE(none.title || none.sideLengths || none.ChecksTolerance());
  s.coordinateSystem = "0";
  EXPECT_EQ(ReadRegistryOptions(s).title, "任意座標系");
  s.coordinateSystem = " 9 ";
  EXPECT_EQ(ReadRegistryOptions(s).title, "座標系 : 公共座標9系");
  s.registeredArea = "99.5";
  s.accuracyClass = "乙一";
  const RegistryOptions check = ReadRegistryOptions(s);
  EXPECT_EQ(check.registered, 99.5);
  EXPECT_EQ(check.accuracy, AccuracyClass::kOtsu1);

  const struct {
    const char* zone;
    const char* registered;
    const char* accuracy;
    const char* key;
  } bad[] = {
      {"20", "", "", "Zahyoukei"},
      {"IX", "", "", "Zahyoukei"},
      {"-1", "", "", "Zahyoukei"},
      {"", "0", "乙一", "Toukimenseki"},
      {"", "百", "乙一", "Toukimenseki"},
      {"", "100", "丙一", "Seidokubun"},
      {"", "100", "", "both"},
      {"", "", "甲二", "both"},
  };
  for (const auto& b : bad) {
    SCOPED_TRACE(std::string(b.zone) + "/" + b.registered + "/" + b.accuracy);
    CommandSettings t;
    t.coordinateSystem = b.zone;
    t.registeredArea = b.registered;
    t.accuracyClass = b.accuracy;
    try {
      ReadRegistryOptions(t);
      ADD_FAILURE() << "accepted";
    } catch (const RegistrySettingError& e) {
      EXPECT_NE(std::string(e.what()).find(b.key), std::string::npos) << e.what();
      EXPECT_FALSE(e.Text().empty());
    }
  }
}

// A rectangular lot of 20 m by 10 m drawn with lines (scale 1000: drawing units are millimetres).
class CoordinateTableTest : public ToolsTest {
 protected:
  CoordinateTableTest() {
    drawing().vars.VIEWSIZE = 30000;
    for (std::size_t i = 0; i < 4; ++i)
      AddLine(kLot[i], kLot[(i + 1) % 4]);
  }

  // Clicks `button` with the point inside the lot, then the table's corner.
  void Survey(std::string_view button = "Button15") {
    mark = Mark();
    if (button == "Button15")
      user().Push(host::UserAnswer::Point({5000, 5000, 0}));
    user().Push(host::UserAnswer::Point(kCorner));
    Click(button);
  }

  // The corner names added: middle-centred "P" texts outside the lot.
  std::vector<PlacedText> Names() {
    std::vector<PlacedText> out;
    for (const PlacedText& t : TextsAfter(mark)) {
      if (t.text.starts_with("P") && t.at.x < kCorner.x)
        out.push_back(t);
    }
    return out;
  }
  // The table's column of texts middle right at table x.
  std::vector<std::string> ColumnAt(double x) {
    std::vector<std::string> out;
    for (const PlacedText& t : TextsAfter(mark)) {
      if (t.alignment == 11 && t.at.x == kCorner.x + x)
        out.push_back(t.text);
    }
    return out;
  }
  bool NoTableBlock() {
    for (const host::BlockRecord& b : drawing().blocks) {
      if (b.name.starts_with("Trivane_"))
        return false;
    }
    return All<host::InsertShape>().empty();
  }

  static constexpr Point kLot[4] = {{0, 0, 0}, {20000, 0, 0}, {20000, 10000, 0}, {0, 10000, 0}};
  static constexpr Point kCorner{40000, 20000, 0};
  host::ObjectId mark = 0;
};

TEST_F(CoordinateTableTest, TableInsertedBesideTheLotAndCornersNamedOutsideIt) {
  Survey();
  // Clockwise from the north-west corner; X is north, Y east.
  EXPECT_EQ(ColumnAt(1100), (std::vector<std::string>{"P1", "P2", "P3", "P4"}));
  EXPECT_EQ(ColumnAt(4100), (std::vector<std::string>{"10.000", "10.000", "0.000", "0.000"}));
  EXPECT_EQ(ColumnAt(7100), (std::vector<std::string>{"0.000", "20.000", "20.000", "0.000"}));
  EXPECT_EQ(ColumnAt(10100), (std::vector<std::string>{"20.000", "20.000", "-20.000", "-20.000",
                                                       "倍面積", "面積", "地積"}));
  EXPECT_EQ(ColumnAt(14600), (std::vector<std::string>{"200.0000", "200.0000", "0.0000", "0.0000",
                                                       "400.0000", "200.0000", "200.00  "}));
  EXPECT_TRUE(NoTableBlock());
  EXPECT_TRUE(AllSelectionSetsDeleted());
  EXPECT_TRUE(Messages().empty());  // no triangles inside: no check

  // Each name stands one label height (300) out from its corner along the corner's bisector.
  const double d = 300 / std::sqrt(2.0);
  const std::vector<PlacedText> names = Names();
  ASSERT_EQ(names.size(), 4u);
  const Point expected[] = {
      {-d, 10000 + d, 0}, {20000 + d, 10000 + d, 0}, {20000 + d, -d, 0}, {-d, -d, 0}};
  for (std::size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(names[i].text, "P" + std::to_string(i + 1));
    EXPECT_EQ(names[i].alignment, 10);
    EXPECT_NEAR(names[i].at.x, expected[i].x, 1e-9);
    EXPECT_NEAR(names[i].at.y, expected[i].y, 1e-9);
  }
  for (host::ObjectId id : All<host::TextShape>(mark)) {
    EXPECT_EQ(Get(id).layer, "H_TEXT");
  }

  // The numbers run on: the next table starts at P5.
  Survey();
  EXPECT_EQ(ColumnAt(1100), (std::vector<std::string>{"P5", "P6", "P7", "P8"}));
  EXPECT_EQ(state().NextPointNumber, 9);
}

TEST_F(CoordinateTableTest, CancelledInsertLeavesNoBlockNoNamesAndTheNumbers) {
  const host::ObjectId before = Mark();
  user().Push(host::UserAnswer::Point({5000, 5000, 0}));
  user().Push(host::UserAnswer::Cancel());
  Click("Button15");
  EXPECT_EQ(Mark(), before);
  EXPECT_TRUE(NoTableBlock());
  EXPECT_TRUE(AllSelectionSetsDeleted());
  EXPECT_EQ(state().NextPointNumber, 1);
  for (const host::Entity& e : [&] {
         std::vector<host::Entity> all;
         for (const auto& [id, entity] : drawing().entities)
           all.push_back(entity);
         return all;
       }())
    EXPECT_FALSE(std::holds_alternative<host::PolylineShape>(e.shape));  // boundary erased
}

TEST_F(CoordinateTableTest, ClosedPolylinePickedAsItStandsAndOtherEntitiesRefused) {
  // A closed polyline over the lot's southern half, drawn anticlockwise.
  host::PolylineShape half;
  half.vertices = {{0, 0, 0}, {20000, 0, 0}, {20000, 5000, 0}, {0, 5000, 0}};
  half.closed = true;
  const host::ObjectId polyline = host->CreateEntity(half);
  mark = Mark();
  user().Push(host::UserAnswer::Pick({10000, 5000, 0}));
  user().Push(host::UserAnswer::Point(kCorner));
  Click("Button16");
  EXPECT_EQ(ColumnAt(14600).back(), "100.00  ");
  EXPECT_NE(drawing().FindEntity(polyline), nullptr);  // the user's polyline stays

  // An open polyline, and a line, are no parcel.
  std::get<host::PolylineShape>(Get(polyline).shape).closed = false;
  for (const Point& pick : {Point{10000, 5000, 0}, Point{10000, 10000, 0}}) {
    const host::ObjectId before = Mark();
    user().Push(host::UserAnswer::Pick(pick));
    Click("Button16");
    EXPECT_EQ(Mark(), before);
  }
  ASSERT_EQ(Messages().size(), 2u);
  EXPECT_EQ(Messages()[0].text, "閉じたポリラインではありません．");
  EXPECT_EQ(Messages()[0].caption, "座標求積");
  EXPECT_TRUE(NoTableBlock());
}

// A polyline whose sides cross (a figure of eight) bounds no one parcel: its loops would be added
// with opposite signs. It is refused with a message; the closing corner drawn again is no
// crossing.
TEST_F(CoordinateTableTest, PolylineWhoseSidesCrossIsRefused) {
  host::PolylineShape eight;
  eight.vertices = {{0, 0, 0}, {20000, 5000, 0}, {20000, 0, 0}, {0, 5000, 0}};
  eight.closed = true;
  host->CreateEntity(eight);
  const host::ObjectId before = Mark();
  user().Push(host::UserAnswer::Pick({10000, 2500, 0}));
  Click("Button16");
  EXPECT_EQ(Mark(), before);
  ASSERT_EQ(Messages().size(), 1u);
  EXPECT_EQ(Messages()[0].text, "ポリラインの辺が交差しています．面積を求められません．");
  EXPECT_TRUE(NoTableBlock());

  host::PolylineShape repeated;
  repeated.vertices = {
      {0, 10000, 0}, {20000, 10000, 0}, {20000, 15000, 0}, {0, 15000, 0}, {0, 10000, 0}};
  repeated.closed = true;
  host->CreateEntity(repeated);
  user().Push(host::UserAnswer::Pick({10000, 15000, 0}));
  user().Push(host::UserAnswer::Point(kCorner));
  Click("Button16");
  EXPECT_EQ(Messages().size(), 1u);
  EXPECT_GT(Mark(), before);  // measured: its table and corner names drawn
}

// The lot split along its diagonal into triangles 1 and 2 of 100 m² each; the check finds a
// missing triangle and a doubled one, and ignores markers outside the lot.
TEST_F(CoordinateTableTest, CoverageFindsAMissingAndADoubledTriangle) {
  const double diagonal = std::hypot(20000.0, 10000.0);
  struct Case {
    const char* name;
    std::vector<std::string> inside;
    std::string message;
  };
  const Case cases[] = {
      {"both",
       {"1", "2"},
       "三角形の合計 : 200.000000 ㎡\n座標面積 : 200.000000 ㎡\n差 : 0.000000 ㎡ (0.0000 %)\n"
       "三角形の番号 : 1, 2"},
      {"one missing",
       {"2"},
       "三角形の合計 : 100.000000 ㎡\n座標面積 : 200.000000 ㎡\n差 : -100.000000 ㎡ (-50.0000 %)\n"
       "三角形の番号 : 2"},
      {"one doubled",
       {"2", "1", "2"},
       "三角形の合計 : 300.000000 ㎡\n座標面積 : 200.000000 ㎡\n差 : 100.000000 ㎡ (50.0000 %)\n"
       "三角形の番号 : 1, 2, 2\n重複 : 2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    erase_if(drawing().entities, [](const auto& entry) {
      return std::holds_alternative<host::TextShape>(entry.second.shape);
    });
    for (std::size_t i = 0; i < c.inside.size(); ++i) {
      const Point at =
          c.inside[i] == "1" ? Point{15000, 3000, 0} : Point{5000 + 100.0 * i, 7000, 0};
      AddNumberText(c.inside[i], 20000, 10000, diagonal, at);
    }
    AddNumberText("9", 3000, 4000, 5000, {30000, 5000, 0});  // beside the lot
    os.ClearEvents();
    Survey();
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_EQ(Messages()[0].text, c.message);
    EXPECT_EQ(Messages()[0].caption, "座標求積");
  }
}

// With a registered area and a class in the settings, the message of "座標求積" ends with the
// tolerance check; a setting that is none is refused before the user picks anything.
TEST_F(CoordinateTableTest, ToleranceCheckInTheMessageWhenTheSettingsAskForIt) {
  form().SetText("Edit27", "甲二");  // 精度区分 on the page " 登記"
  // 200 m² at 甲二: ±(0.05 + 0.01·200^¼)·√200 = ±1.2389 m².
  const struct {
    const char* registered;
    const char* message;
  } cases[] = {
      {"199.00",
       "面積 : 200.0000 ㎡\n登記地積 : 199.00 ㎡\n差 : +1.00 ㎡\n"
       "公差 (甲二, F = 200.0000 ㎡) : ±1.24 ㎡\n公差内"},
      {"201.5",
       "面積 : 200.0000 ㎡\n登記地積 : 201.50 ㎡\n差 : -1.50 ㎡\n"
       "公差 (甲二, F = 200.0000 ㎡) : ±1.24 ㎡\n公差外"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.registered);
    form().SetText("Edit26", c.registered);  // 登記地積
    os.ClearEvents();
    Survey();
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_EQ(Messages()[0].text, c.message);
    EXPECT_EQ(Messages()[0].caption, "座標求積");
  }

  form().SetText("Edit27", "甲四");
  os.ClearEvents();
  mark = Mark();
  Click("Button15");  // refused before the pick: no point is asked for
  ASSERT_EQ(Messages().size(), 1u);
  EXPECT_EQ(Messages()[0].text, "精度区分は 甲一、甲二、甲三、乙一、乙二、乙三 のどれかです．");
  EXPECT_TRUE(TextsAfter(mark).empty());
}

}  // namespace
}  // namespace trivane::commands::testing
