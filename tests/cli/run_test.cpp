// `trivane run`: whole sessions on drawings made here, each button family played from a script,
// the result read back from the written DXF with the host's loader.
#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <numbers>

#include "cli/output.h"
#include "cli_fixture.h"

namespace trivane::cli::testing {
namespace {

const std::vector<Point> kSquare{{0, 0, 0}, {10000, 0, 0}, {10000, 10000, 0}, {0, 10000, 0}};

host::Drawing Square() {
  return Outline(kSquare);
}

host::Drawing SquareWithDiagonal() {
  host::Drawing d = Square();
  AddLine(d, {0, 0, 0}, {10000, 10000, 0});
  return d;
}

host::Drawing OneTriangleDrawing() {
  return Outline({{0, 0, 0}, {12000, 0, 0}, {4000, 9000, 0}});
}

host::Drawing TwoSides() {
  host::Drawing d;
  AddLine(d, {0, 0, 0}, {10000, 0, 0});
  AddLine(d, {0, 0, 0}, {0, 8000, 0});
  return d;
}

host::Drawing BaseLine() {
  host::Drawing d;
  AddLine(d, {0, 0, 0}, {10000, 0, 0});
  return d;
}

host::Drawing NumberedTexts() {
  host::Drawing d;
  AddNumberText(d, "3", 3000, 4000, 5000, {0, 0, 0});
  AddNumberText(d, "12", 6000, 8000, 10000, {5000, 0, 0});
  AddNumberText(d, "7", 5000, 5000, 6000, {10000, 0, 0});
  return d;
}

host::Drawing OneText() {
  host::Drawing d;
  AddText(d, "ABC", {1000, 1000, 0});
  return d;
}

host::Drawing Marker() {
  host::Drawing d;
  host::Entity circle;
  circle.shape = host::CircleShape{{1000, 1000, 0}, 500};
  d.AddEntity(std::move(circle));
  AddNumberText(d, "1", 3000, 4000, 5000, {1000, 1000, 0});
  return d;
}

host::Drawing LengthLine() {
  host::Drawing d;
  AddLine(d, {0, 0, 0}, {12340, 0, 0});
  return d;
}

double Length(const host::LineShape& l) {
  return std::hypot(l.end.x - l.start.x, l.end.y - l.start.y);
}

// The side lines drawn from `corner`, by length.
std::vector<double> SidesFrom(const host::Drawing& d, const Point& corner) {
  std::vector<double> lengths;
  for (const host::LineShape& l : ShapesOf<host::LineShape>(d, "H_HEN")) {
    if (std::hypot(l.start.x - corner.x, l.start.y - corner.y) < 1e-6 ||
        std::hypot(l.end.x - corner.x, l.end.y - corner.y) < 1e-6)
      lengths.push_back(Length(l));
  }
  std::sort(lengths.begin(), lengths.end());
  return lengths;
}

bool HasText(const host::Drawing& d, std::string_view text) {
  const auto texts = ShapesOf<host::TextShape>(d);
  return std::any_of(texts.begin(), texts.end(),
                     [&](const host::TextShape& t) { return t.string == text; });
}

struct FamilyCase {
  std::string name;
  std::function<host::Drawing()> drawing;
  std::string script;
  int records;       // number texts with a triangle record afterwards
  std::string next;  // the next number afterwards
  int sideLines;     // lines on H_HEN; -1: not checked
  int heightLines;   // lines on H_TAKASA
  std::function<void(const host::Drawing&)> check = {};
  std::string progId = {};
};

void PrintTo(const FamilyCase& c, std::ostream* os) {
  *os << c.name;
}

class RunFamilies : public CliTest, public ::testing::WithParamInterface<FamilyCase> {};

TEST_P(RunFamilies, ResultReadBackFromTheWrittenDrawing) {
  const FamilyCase& c = GetParam();
  const fs::path in = WriteDrawing("in.dxf", c.drawing());
  const fs::path script = WriteText("session.txt", c.script);
  std::vector<std::string> args{"run", in.string(), script.string()};
  if (!c.progId.empty())
    args.insert(args.end(), {"--as", c.progId});
  const CliResult r = Cli(args);
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(r.err, "");

  const host::Drawing out = ReadBack(Dir() / "in.out.dxf");
  EXPECT_EQ(static_cast<int>(RecordTexts(out).size()), c.records) << r.out;
  if (c.sideLines >= 0) {
    EXPECT_EQ(static_cast<int>(ShapesOf<host::LineShape>(out, "H_HEN").size()), c.sideLines)
        << r.out;
  }
  EXPECT_EQ(static_cast<int>(ShapesOf<host::LineShape>(out, "H_TAKASA").size()), c.heightLines);
  EXPECT_NE(r.out.find("next number " + c.next + "\n"), std::string::npos) << r.out;
  if (c.check)
    c.check(out);
}

INSTANTIATE_TEST_SUITE_P(
    Buttons, RunFamilies,
    ::testing::Values(
        FamilyCase{"SplitOnly", Square, "click 分割\npoint 3000,5000\n", 0, "1", 1, 0,
                   [](const host::Drawing& d) {
                     // The boundary polyline is made and erased again.
                     EXPECT_TRUE(ShapesOf<host::PolylineShape>(d).empty());
                   }},
        FamilyCase{"AutoHeron", Square, "number 7\nclick auto\npoint 3000,5000\n", 2, "9", 1, 0,
                   [](const host::Drawing& d) {
                     const auto records = RecordTexts(d);
                     ASSERT_EQ(records.size(), 2u);
                     EXPECT_EQ(records[0].string, "7");
                     EXPECT_EQ(records[1].string, "8");
                     // Four sides and the diagonal, each labelled once.
                     EXPECT_EQ(ShapesOf<host::TextShape>(d, "H_TEXT").size(), 5u + 2u);
                     EXPECT_TRUE(HasText(d, "14.14"));
                   }},
        FamilyCase{"AutoBaseHeight", Square, "set Kyuuseki 1\nclick 自動\npoint 3000,5000\n", 2,
                   "3", 1, 2},
        FamilyCase{"OnePointInATriangle", OneTriangleDrawing, "click １点指示\npoint 5000,3000\n",
                   1, "2", 0, 0},
        FamilyCase{"GroupOfLines", SquareWithDiagonal, "click 群選択\nselect all\n", 2, "3", -1, 0},
        FamilyCase{"TwoSides", TwoSides, "click two-sides\nentity 5000,0\nentity 0,4000\n", 1, "2",
                   1, 0,
                   [](const host::Drawing& d) {
                     const auto third = ShapesOf<host::LineShape>(d, "H_HEN");
                     ASSERT_EQ(third.size(), 1u);
                     EXPECT_NEAR(Length(third[0]), std::hypot(10000.0, 8000.0), 1e-6);
                   }},
        FamilyCase{"BaseLine", BaseLine, "click 基準線\nentity 2000,0\npoint 5000,5000\n", 1, "2",
                   2, 0,
                   [](const host::Drawing& d) {
                     // Side a (8.0 x 1000) stands at the end nearer the pick.
                     const std::vector<double> sides = SidesFrom(d, {0, 0, 0});
                     ASSERT_EQ(sides.size(), 1u);
                     EXPECT_NEAR(sides[0], 8000.0, 1e-6);
                   }},
        FamilyCase{"BaseLineSwapped", BaseLine,
                   "set A_Hen 6.0\nclick base\nentity 2000,0\npoint 5000,5000\nclick swap\n", 1,
                   "2", 2, 0,
                   [](const host::Drawing& d) {
                     // The rebuilt triangle has a and b exchanged and keeps its number.
                     const std::vector<double> sides = SidesFrom(d, {0, 0, 0});
                     ASSERT_EQ(sides.size(), 1u);
                     EXPECT_NEAR(sides[0], 10000.0, 1e-6);
                     ASSERT_EQ(RecordTexts(d).size(), 1u);
                     EXPECT_EQ(RecordTexts(d)[0].string, "1");
                   }},
        FamilyCase{"Max", NumberedTexts, "click max\n", 3, "13", 0, 0},
        FamilyCase{"Table", NumberedTexts, "click table\npoint 20000,10000\n", 3, "1", 0, 0,
                   [](const host::Drawing& d) {
                     EXPECT_TRUE(HasText(d, "合計"));
                     EXPECT_TRUE(HasText(d, "面積"));
                     // The table block is exploded and its definition deleted.
                     EXPECT_TRUE(ShapesOf<host::InsertShape>(d).empty());
                     EXPECT_EQ(d.FindBlock("Trivane_1"), nullptr);
                   }},
        FamilyCase{"RotateText", OneText, "click 文字回転\nentity 1000,1000\n", 0, "1", 0, 0,
                   [](const host::Drawing& d) {
                     const auto texts = ShapesOf<host::TextShape>(d);
                     ASSERT_EQ(texts.size(), 1u);
                     EXPECT_NEAR(texts[0].rotation, std::numbers::pi, 1e-9);
                     EXPECT_NEAR(texts[0].alignmentPoint.x, 1000, 1e-6);
                   }},
        FamilyCase{"MoveMarker", Marker,
                   "click move-marker\nselect window 400,400 1600,1600\npoint 5000,5000\n", 1, "1",
                   0, 0,
                   [](const host::Drawing& d) {
                     const auto circles = ShapesOf<host::CircleShape>(d);
                     ASSERT_EQ(circles.size(), 1u);
                     EXPECT_NEAR(circles[0].center.x, 5000, 1e-6);
                     EXPECT_NEAR(circles[0].center.y, 5000, 1e-6);
                     EXPECT_EQ(ShapesOf<host::LeaderShape>(d).size(), 1u);
                   }},
        FamilyCase{"Length", LengthLine, "click 長さ記入\nentity 6000,0\n", 0, "1", 0, 0,
                   [](const host::Drawing& d) {
                     const auto labels = ShapesOf<host::TextShape>(d, "H_TEXT");
                     ASSERT_EQ(labels.size(), 1u);
                     EXPECT_EQ(labels[0].string, "12.34");
                   }},
        // Another product's idle query answers the wait after the table's insert.
        FamilyCase{"TableOnAnotherProduct", NumberedTexts, "click table\npoint 20000,10000\n", 3,
                   "1", 0, 0, [](const host::Drawing& d) { EXPECT_TRUE(HasText(d, "合計")); },
                   "GCAD.Application"},
        // The "PCAD" products take the three-side marker as a DXF file inserted exploded.
        FamilyCase{"AutoThroughTheMarkerFile",
                   Square,
                   "click auto\npoint 3000,5000\n",
                   2,
                   "3",
                   1,
                   0,
                   {},
                   "PCAD.Application"}),
    [](const ::testing::TestParamInfo<FamilyCase>& info) { return info.param.name; });

// The 合計 row of a table printed as CSV; NaN when there is none.
double TableTotal(const std::string& csv) {
  const std::string_view row = ",合計,";
  const std::size_t at = csv.find(row);
  return at == std::string::npos ? std::nan("") : std::stod(csv.substr(at + row.size()));
}

// The rectangle with a notch whose tip lines up with its corners (150 m2): the split took the
// notch itself as a triangle and the table printed 250.00.
TEST_F(CliTest, NotchedLotTablesItsTrueArea) {
  const fs::path in = WriteDrawing(
      "in.dxf",
      Outline({{0, 0, 0}, {20000, 0, 0}, {20000, 10000, 0}, {0, 10000, 0}, {10000, 1000, 0}}));
  const fs::path script = WriteText("s.txt",
                                    "set Keta2 2\n"
                                    "click 自動\n"
                                    "point 15000,5000\n");
  const CliResult r = Cli({"run", in.string(), script.string()});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(RecordTexts(ReadBack(Dir() / "in.out.dxf")).size(), 3u) << r.out;
  const CliResult table = Cli({"table", (Dir() / "in.out.dxf").string(), "--csv"});
  ASSERT_EQ(table.status, 0) << table.err;
  // The areas come from the rounded side lengths, so the sum is 150 m2 to about 0.05.
  EXPECT_NEAR(TableTotal(table.out), 150.0, 0.1) << table.out;
}

// Two triangular lots drawn as two closed polylines share their diagonal, drawn twice: the line
// search numbered each lot twice and the table printed 200 m2 for 100 m2 of land.
TEST_F(CliTest, LotsDrawnAsPolylinesAreTabledOnce) {
  host::Drawing d;
  for (const std::vector<Point>& lot :
       {std::vector<Point>{{0, 0, 0}, {10000, 0, 0}, {10000, 10000, 0}},
        std::vector<Point>{{0, 0, 0}, {10000, 10000, 0}, {0, 10000, 0}}}) {
    host::Entity e;
    e.shape = host::PolylineShape{lot, true, 0.0, {}};
    d.AddEntity(std::move(e));
  }
  const fs::path in = WriteDrawing("in.dxf", d);
  const fs::path script = WriteText("s.txt", "click 群選択\nselect all\n");
  const CliResult r = Cli({"run", in.string(), script.string()});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(RecordTexts(ReadBack(Dir() / "in.out.dxf")).size(), 2u) << r.out;
  const CliResult table = Cli({"table", (Dir() / "in.out.dxf").string(), "--csv"});
  ASSERT_EQ(table.status, 0) << table.err;
  EXPECT_NEAR(TableTotal(table.out), 100.0, 0.1) << table.out;
}

// A star parcel stalls the 60-degree split. With "Keizoku" on it is cut by the print-stable
// triangulation of its corners: every triangle numbered, no stall to report.
TEST_F(CliTest, StalledSplitIsFinishedWithTheSetting) {
  std::vector<Point> star;
  const int m = 60;
  for (int k = 0; k < m; ++k) {
    const double a = 2 * std::numbers::pi * k / m, r = k % 2 ? 6000 : 10000;
    star.push_back({std::round(r * std::cos(a)), std::round(r * std::sin(a)), 0});
  }
  const fs::path in = WriteDrawing("in.dxf", Outline(star));
  for (const bool finish : {false, true}) {
    SCOPED_TRACE(finish);
    const std::string set = finish ? "set Keizoku 1\n" : "";
    const fs::path script = WriteText("s.txt", set + "click auto\npoint 100,100\n");
    const CliResult r = Cli({"run", in.string(), script.string()});
    // Without the setting the split fails: the drawing is written, the status says so.
    ASSERT_EQ(r.status, finish ? 0 : kSomeCommandFailed) << r.out << r.err;
    const std::size_t records = RecordTexts(ReadBack(Dir() / "in.out.dxf")).size();
    if (finish) {
      EXPECT_EQ(records, static_cast<std::size_t>(m - 2)) << r.out;
      EXPECT_EQ(r.out.find("] 分割の残りを"), std::string::npos) << r.out;
    } else {
      EXPECT_EQ(records, 0u) << r.out;
      EXPECT_NE(r.out.find("分割に失敗しました"), std::string::npos) << r.out;
    }
  }
}

// A surveyed lot (425.11 m2, in millimetres) whose left edge has a point 2 cm off the straight
// line. The 60-degree split leaves that point's ear for last: a triangle 2 cm high that the table,
// computing areas from the sides as printed, gives as 0.00, so the total is 0.26 m2 short. With
// "Keizoku" on, no cut grazes the point and the table adds up to the lot.
TEST_F(CliTest, WellShapedSplitKeepsSliversOutOfTheTable) {
  const fs::path in = WriteDrawing("in.dxf", Outline({{0, 0, 0},
                                                      {19244.0, -503.5, 0},
                                                      {18781.0, 13209.3, 0},
                                                      {18377.5, 25391.4, 0},
                                                      {9368.0, 23823.1, 0},
                                                      {2517.6, 22630.6, 0},
                                                      {944.4, 8678.3, 0}}));
  for (const bool wellShaped : {false, true}) {
    SCOPED_TRACE(wellShaped);
    const std::string set = wellShaped ? "set Keizoku 1\n" : "";
    const fs::path script = WriteText("s.txt", set + "click auto\npoint 9000,12000\n");
    const CliResult r = Cli({"run", in.string(), script.string()});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(RecordTexts(ReadBack(Dir() / "in.out.dxf")).size(), 5u) << r.out;
    const CliResult table = Cli({"table", (Dir() / "in.out.dxf").string(), "--csv"});
    ASSERT_EQ(table.status, 0) << table.err;
    if (wellShaped)
      EXPECT_NEAR(TableTotal(table.out), 425.11, 0.1) << table.out;
    else
      EXPECT_LT(TableTotal(table.out), 424.9) << table.out;
  }
}

// One U in the CAD takes a whole command back: the drawing saved after it is byte for byte the
// drawing saved without the command, whatever the command did (cuts, labels, markers, a table),
// and also after a command that was cancelled halfway.
TEST_F(CliTest, OneUndoTakesAWholeCommandBack) {
  const fs::path in = WriteDrawing("in.dxf", Square());
  const std::string split = "click auto\npoint 3000,5000\n";
  struct Case {
    const char* name;
    std::string before, undone;  // the script before, and the part the undo takes back
    int status = 0;              // the square is no triangle: "群選択" reports it
  };
  const Case cases[] = {
      {"自動", "", split},
      {"作成 after 自動", split, "click table\npoint 20000,10000\n"},
      {"作成 cancelled at the insertion point", split, "click table\ncancel\n"},
      {"群選択", "", "click group\nselect all\n", kSomeCommandFailed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path reference = Dir() / "reference.dxf", undone = Dir() / "undone.dxf";
    const CliResult r1 = Cli(
        {"run", in.string(), WriteText("a.txt", c.before).string(), "--out", reference.string()});
    ASSERT_EQ(r1.status, 0) << r1.out << r1.err;
    const CliResult r2 =
        Cli({"run", in.string(), WriteText("b.txt", c.before + c.undone + "undo\n").string(),
             "--out", undone.string()});
    ASSERT_EQ(r2.status, c.status) << r2.out << r2.err;
    EXPECT_NE(r2.out.find("> undo\n_U\nGROUP\n"), std::string::npos) << r2.out;
    EXPECT_EQ(ReadBytes(undone), ReadBytes(reference)) << r2.out;
  }
  // Nothing to take back.
  const CliResult none = Cli({"run", in.string(), WriteText("c.txt", "undo\n").string()});
  ASSERT_EQ(none.status, 0) << none.err;
  EXPECT_NE(none.out.find("Everything has been undone"), std::string::npos) << none.out;
}

// --- The next number at the top of its field ---

// At the top the field cannot step on, and every new triangle once took 32767 again. Numbering
// there is refused with a message and the drawing stays as it was; a command that would number
// past the top is refused whole.
struct TopCase {
  std::string name;
  std::function<host::Drawing()> drawing;
  std::string script;
  std::vector<std::string> numbers;  // the number texts afterwards, in drawing order
  std::string next;
  bool refused;  // the message was shown
};

void PrintTo(const TopCase& c, std::ostream* os) {
  *os << c.name;
}

class NumberAtTheTop : public CliTest, public ::testing::WithParamInterface<TopCase> {};

TEST_P(NumberAtTheTop, NumbersBelowTheTopOnly) {
  const TopCase& c = GetParam();
  const host::Drawing before = c.drawing();
  const fs::path in = WriteDrawing("in.dxf", before);
  const CliResult r = Cli({"run", in.string(), WriteText("s.txt", c.script).string()});
  ASSERT_EQ(r.status, c.refused ? kSomeCommandFailed : 0) << r.out << r.err;
  const host::Drawing out = ReadBack(Dir() / "in.out.dxf");
  std::vector<std::string> numbers;
  for (const host::TextShape& t : RecordTexts(out))
    numbers.push_back(t.string);
  EXPECT_EQ(numbers, c.numbers);
  EXPECT_NE(r.out.find("next number " + c.next + "\n"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("[Trivane] 三角形の番号が上限に達しました．") != std::string::npos,
            c.refused)
      << r.out;
  if (c.refused && c.numbers.empty()) {
    // Nothing drawn, and no empty layer made for it either.
    const host::Drawing read = ReadBack(in);
    EXPECT_EQ(out.entities.size(), read.entities.size());
    std::vector<std::string> layersBefore, layersAfter;
    for (const host::LayerRecord& l : read.layers)
      layersBefore.push_back(l.name);
    for (const host::LayerRecord& l : out.layers)
      layersAfter.push_back(l.name);
    EXPECT_EQ(layersAfter, layersBefore);
  }
}

host::Drawing TopRecord() {
  host::Drawing d = BaseLine();
  AddNumberText(d, "32767", 3000, 4000, 5000, {0, -5000, 0});
  return d;
}

INSTANTIATE_TEST_SUITE_P(
    Commands, NumberAtTheTop,
    ::testing::Values(TopCase{"AutoAtTheTop",
                              Square,
                              "number 32767\nclick auto\npoint 3000,5000\n",
                              {},
                              "32767",
                              true},
                      TopCase{"AutoThatWouldRunPastTheTop",
                              Square,
                              "number 32766\nclick auto\npoint 3000,5000\n",
                              {},
                              "32766",
                              true},
                      TopCase{"AutoJustBelowTheTop",
                              Square,
                              "number 32765\nclick auto\npoint 3000,5000\n",
                              {"32765", "32766"},
                              "32767",
                              false},
                      TopCase{"GroupThatWouldRunPastTheTop",
                              SquareWithDiagonal,
                              "number 32766\nclick group\nselect all\n",
                              {},
                              "32766",
                              true},
                      TopCase{"TwoSidesAtTheTop",
                              TwoSides,
                              "number 32767\nclick two-sides\nentity 5000,0\nentity 0,4000\n",
                              {},
                              "32767",
                              true},
                      TopCase{"BaseLineTakesTheLastNumberOnce",
                              BaseLine,
                              "number 32766\nclick base\nentity 2000,0\npoint 5000,5000\n"
                              "click base\nentity 2000,0\n",
                              {"32766"},
                              "32767",
                              true},
                      TopCase{"MaxOfTheTopNumberRefusesTheNext",
                              TopRecord,
                              "click max\nclick base\nentity 2000,0\n",
                              {"32767"},
                              "32767",
                              true}),
    [](const ::testing::TestParamInfo<TopCase>& info) { return info.param.name; });

// --calls: the automation calls of the script's commands, per member and in total, on the error
// stream; the totals add up. A command asks the CAD once for what does not change while it runs:
// the model space, the utility and the layers collection of each document it holds (the command's
// own and the one the split takes from the application).
TEST_F(CliTest, CallsAreCountedPerMemberAndInTotal) {
  const fs::path in = WriteDrawing("in.dxf", SquareWithDiagonal());
  const fs::path script = WriteText("s.txt", "click auto\npoint 7000,3000\n");
  const CliResult r = Cli({"run", in.string(), script.string(), "--calls"});
  ASSERT_EQ(r.status, 0) << r.err;
  std::istringstream lines(r.err);
  std::string line;
  std::int64_t sum = 0, total = -1;
  bool modelSpace = false;
  std::map<std::string, std::int64_t> calls;
  while (std::getline(lines, line)) {
    ASSERT_EQ(line.rfind("calls: ", 0), 0u) << line;
    const std::string member = line.substr(7, line.rfind(' ') - 7);
    const std::int64_t count = std::stoll(line.substr(line.rfind(' ') + 1));
    if (member == "total") {
      total = count;
    } else {
      sum += count;
      modelSpace = modelSpace || member == "ModelSpace";
      calls[member] = count;
    }
  }
  for (const char* once : {"ModelSpace", "Utility", "Layers"})
    EXPECT_LE(calls[once], 2) << once;
  EXPECT_EQ(total, sum);
  EXPECT_GT(total, 0);
  EXPECT_TRUE(modelSpace) << r.err;
  // Without the flag nothing is counted aloud.
  EXPECT_EQ(Cli({"run", in.string(), script.string()}).err, "");
}

// --- The transcript ---

TEST_F(CliTest, TranscriptShowsPromptsAnswersMessagesAndSummary) {
  const fs::path in = WriteDrawing("in.dxf", Square());
  const fs::path script = WriteText("s.txt",
                                    "click auto\n"
                                    "point 50000,50000\n"  // outside every region
                                    "click auto\n");       // no answer: the prompt is cancelled
  const CliResult r = Cli({"run", in.string(), script.string()});
  // The failed click is listed on the error stream with its line; the cancelled one is no failure.
  ASSERT_EQ(r.status, kSomeCommandFailed) << r.err;
  EXPECT_EQ(r.err, "trivane: " + script.string() + ":1: 自動: 境界を作成できません．\n");
  EXPECT_NE(r.out.find("> click auto\n領域内の１点を指示 : 50000,50000\n"), std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("[Trivane] 境界を作成できません．\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("領域内の１点を指示 : *Cancel*"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("0 triangles labelled (0 in the drawing), next number 1\n"),
            std::string::npos)
      << r.out;
}

TEST_F(CliTest, SettingsFileIsReadAndLeftAsItWas) {
  const fs::path in = WriteDrawing("in.dxf", Square());
  const std::string ini = "[LT_Trivane]\r\nKyuuseki=1\r\nKeta1=3\r\n";
  const fs::path settings = WriteText("trivane.ini", ini);
  const fs::path script = WriteText("s.txt", "set Keta1 1\nclick auto\npoint 3000,5000\n");
  const CliResult r = Cli({"run", in.string(), script.string(), "--settings", settings.string()});
  ASSERT_EQ(r.status, 0) << r.err;
  const host::Drawing out = ReadBack(Dir() / "in.out.dxf");
  EXPECT_EQ(ShapesOf<host::LineShape>(out, "H_TAKASA").size(), 2u);  // 三斜 from the file
  EXPECT_TRUE(HasText(out, "7.1"));                                  // the script's Keta1 1
  EXPECT_EQ(ReadBytes(settings), ini);
}

// --- Where the result goes ---

// Two lots sharing a kinked edge, split one after the other as surveyors do. Their corners have
// more decimals than a micrometre grid holds: a trace that moved them put the first lot's cuts
// a grid step off the shared corners, and the second lot then came out with a side of almost
// nothing, or failed to split.
TEST_F(CliTest, AdjacentLotsSplitInTurnKeepTheirSharedCorners) {
  const Point a0{1000.1234567, 2000.7654321, 0}, a1{1030.9876543, 2000.1111119, 0},
      m{1031.4567891, 2015.2222227, 0}, a3{1031.9999999, 2030.3333337, 0},
      a4{1000.5555551, 2029.8888889, 0}, b1{1060.4444447, 2000.3000003, 0},
      b2{1061.7777773, 2031.1000007, 0};
  host::Drawing d;
  host::Entity lotA;  // a closed polyline
  lotA.shape = host::PolylineShape{{a0, a1, m, a3, a4}, true, 0.0, {}};
  d.AddEntity(lotA);
  const std::vector<Point> lotB{a1, b1, b2, a3, m};  // loose lines: the shared edge twice
  for (std::size_t i = 0; i < lotB.size(); ++i)
    AddLine(d, lotB[i], lotB[(i + 1) % lotB.size()]);
  const fs::path in = WriteDrawing("lots.dxf", d);
  const fs::path script =
      WriteText("session.txt", "click 自動\npoint 1015,2015\nclick 自動\npoint 1046,2015\n");
  const CliResult r = Cli({"run", in.string(), script.string()});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(r.out.find("分割に失敗しました"), std::string::npos) << r.out;

  const auto area = [](const std::vector<Point>& ring) {
    double sum = 0.0;
    for (std::size_t i = 0; i < ring.size(); ++i) {
      const Point& p = ring[i];
      const Point& q = ring[(i + 1) % ring.size()];
      sum += p.x * q.y - q.x * p.y;
    }
    return std::abs(sum) / 2.0;
  };
  double covered = 0.0;
  int triangles = 0;
  for (const auto& [id, e] : ReadBack(Dir() / "lots.out.dxf").entities) {
    for (const host::XdataApp& app : e.xdata) {
      if (app.application != "LT_TRIVANE")
        continue;
      const Point sides = std::get<Point>(app.items.at(0).value);
      EXPECT_GE(std::min({sides.x, sides.y, sides.z}), 0.001) << r.out;
      const double s = (sides.x + sides.y + sides.z) / 2.0;
      covered += std::sqrt(s * (s - sides.x) * (s - sides.y) * (s - sides.z));
      ++triangles;
    }
  }
  EXPECT_EQ(triangles, 6) << r.out;
  // The records hold the sides rounded as labelled; the areas add up to well within that.
  EXPECT_NEAR(covered, area({a0, a1, m, a3, a4}) + area(lotB), 0.05);
}

TEST_F(CliTest, DrawingIsNeverOverwrittenUnlessOutNamesIt) {
  const fs::path in = WriteDrawing("parcel.dxf", Square());
  const std::string before = ReadBytes(in);
  const fs::path script = WriteText("s.txt", "click split\npoint 3000,5000\n");

  ASSERT_EQ(Cli({"run", in.string(), script.string()}).status, 0);
  EXPECT_EQ(ReadBytes(in), before);
  EXPECT_EQ(ShapesOf<host::LineShape>(ReadBack(Dir() / "parcel.out.dxf"), "H_HEN").size(), 1u);

  const fs::path other = Dir() / "other.dxf";
  ASSERT_EQ(Cli({"run", in.string(), script.string(), "--out", other.string()}).status, 0);
  EXPECT_EQ(ReadBytes(in), before);
  EXPECT_TRUE(fs::exists(other));

  ASSERT_EQ(Cli({"run", in.string(), script.string(), "--out", in.string()}).status, 0);
  EXPECT_EQ(ShapesOf<host::LineShape>(ReadBack(in), "H_HEN").size(), 1u);
}

TEST_F(CliTest, FailedSessionWritesNothing) {
  const fs::path in = WriteDrawing("parcel.dxf", Square());
  const std::string before = ReadBytes(in);
  // The split runs, then the script fails: no result is written.
  const fs::path script = WriteText("s.txt", "click split\npoint 3000,5000\nsysvar NOSUCHVAR 1\n");
  const CliResult r =
      Cli({"run", in.string(), script.string(), "--svg", (Dir() / "p.svg").string()});
  EXPECT_EQ(r.status, 2);
  EXPECT_FALSE(fs::exists(Dir() / "parcel.out.dxf"));
  EXPECT_FALSE(fs::exists(Dir() / "p.svg"));
  EXPECT_EQ(ReadBytes(in), before);
  for (const auto& entry : fs::directory_iterator(Dir()))
    EXPECT_TRUE(entry.path() == in || entry.path() == script) << entry.path();
}

TEST_F(CliTest, PicturesAreWrittenWhenAsked) {
  const fs::path in = WriteDrawing("parcel.dxf", Square());
  const fs::path script = WriteText("s.txt", "click auto\npoint 3000,5000\n");
  const fs::path svg = Dir() / "parcel.svg";
  const fs::path png = Dir() / "parcel.png";
  std::vector<std::string> args{"run", in.string(), script.string(), "--svg", svg.string()};
  if (PngAvailable())
    args.insert(args.end(), {"--png", png.string()});
  const CliResult r = Cli(args);
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string picture = ReadBytes(svg);
  EXPECT_NE(picture.find("<svg"), std::string::npos);
  EXPECT_NE(picture.find("</svg>"), std::string::npos);
  if (PngAvailable())
    EXPECT_EQ(ReadBytes(png).substr(0, 4), "\x89PNG");
  else
    EXPECT_EQ(Cli({"run", in.string(), script.string(), "--png", png.string()}).status, 2);
}

struct PdfCase {
  const char* what;
  std::vector<std::string> options;
  int status;
  std::string said;  // in the output (status 0) or the error (status 2)
};

// The 10 m square: portrait (not wider than tall), 1/100 on A4 when no scale is asked.
TEST_F(CliTest, PdfPrintsAtTheScaleThatFitsOrSaysWhichWould) {
  if (!PdfAvailable())
    GTEST_SKIP() << "this build has no PDF support";
  const fs::path in = WriteDrawing("parcel.dxf", Square());
  const fs::path script = WriteText("s.txt", "# nothing to do\n");
  const std::string pdf = (Dir() / "parcel.pdf").string();
  const PdfCase cases[] = {
      {"largest standard scale", {"--pdf", pdf}, 0, "wrote " + pdf + " (1/100, A4 portrait)"},
      {"asked scale on A3",
       {"--pdf", pdf, "--paper", "A3", "--scale", "50"},
       0,
       "(1/50, A3 portrait)"},
      {"too large for A4",
       {"--pdf", pdf, "--scale", "50"},
       2,
       "trivane: --pdf: the drawing (10.00 m by 10.00 m) does not fit on A4 at 1/50; 1/100 fits"},
      {"unknown paper", {"--pdf", pdf, "--paper", "A5"}, 2, "--paper"},
      {"on B4", {"--pdf", pdf, "--paper", "b4"}, 0, "(1/100, B4 portrait)"},
      {"scale without a print",
       {"--scale", "100"},
       2,
       "--paper and --scale go with --pdf or --tiff"},
      {"scale of nothing", {"--pdf", pdf, "--scale", "0"}, 2, "--scale"},
  };
  for (const PdfCase& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(pdf);
    fs::remove(Dir() / "parcel.out.dxf");
    std::vector<std::string> args{"run", in.string(), script.string()};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const CliResult r = Cli(args);
    EXPECT_EQ(r.status, c.status) << r.out << r.err;
    EXPECT_NE((c.status == 0 ? r.out : r.err).find(c.said), std::string::npos) << r.out << r.err;
    // A print that cannot be made stops the run before anything is written.
    EXPECT_EQ(fs::exists(pdf), c.status == 0);
    EXPECT_EQ(fs::exists(Dir() / "parcel.out.dxf"), c.status == 0);
    if (c.status == 0) {
      EXPECT_EQ(ReadBytes(pdf).substr(0, 5), "%PDF-");
    }
  }
}

// --tiff alone writes the print as a TIFF, on the paper and at the scale asked; a scale at which
// the drawing does not fit writes nothing.
TEST_F(CliTest, TiffPrintsThePageWithoutAPdf) {
  if (!TiffAvailable())
    GTEST_SKIP() << "this build has no TIFF support";
  const fs::path in = WriteDrawing("parcel.dxf", Square());
  const fs::path script = WriteText("s.txt", "# nothing to do\n");
  const fs::path tiff = Dir() / "parcel.tif";
  const CliResult r =
      Cli({"run", in.string(), script.string(), "--tiff", tiff.string(), "--paper", "B4"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("wrote " + tiff.string() + " (1/100, B4 portrait, 400 dpi)"),
            std::string::npos)
      << r.out;
  EXPECT_EQ(ReadBytes(tiff).substr(0, 4), std::string("II*\0", 4));
  fs::remove(tiff);
  fs::remove(Dir() / "parcel.out.dxf");
  const CliResult tooLarge =
      Cli({"run", in.string(), script.string(), "--tiff", tiff.string(), "--scale", "50"});
  EXPECT_EQ(tooLarge.status, 2);
  EXPECT_NE(tooLarge.err.find("--tiff: the drawing (10.00 m by 10.00 m) does not fit on A4"),
            std::string::npos)
      << tooLarge.err;
  EXPECT_FALSE(fs::exists(tiff));
  EXPECT_FALSE(fs::exists(Dir() / "parcel.out.dxf"));
}

// A file an old writer left with a stray ENDSEC in its header: read, repaired, said so on the
// error stream, and written back sound.
TEST_F(CliTest, DamagedDrawingIsRepairedAndTheRepairsReported) {
  std::string lines;
  for (int i = 0; i < 4; ++i) {
    const Point a = kSquare[i];
    const Point b = kSquare[(i + 1) % 4];
    lines += "  0\nLINE\n  8\n0\n 10\n" + std::to_string(a.x) + "\n 20\n" + std::to_string(a.y) +
             "\n 11\n" + std::to_string(b.x) + "\n 21\n" + std::to_string(b.y) + "\n";
  }
  const fs::path in = WriteText(
      "field.dxf",
      "  0\nSECTION\n  2\nHEADER\n  9\n$ACADVER\n  1\nAC1009\n  0\nENDSEC\n  9\n$INSUNITS\n"
      " 70\n4\n  0\nENDSEC\n  0\nSECTION\n  2\nENTITIES\n" +
          lines + "  0\nENDSEC\n");
  const fs::path script = WriteText("s.txt", "click auto\npoint 3000,5000\n");
  const CliResult r = Cli({"run", in.string(), script.string()});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("trivane: " + in.string() +
                       ": repaired: stray 0/ENDSEC removed, the section goes on: 1 time, first "
                       "at line 9\n"),
            std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("repaired: 0/EOF missing at the end of the file, added: 1 time"),
            std::string::npos)
      << r.err;
  const host::Drawing out = ReadBack(Dir() / "field.out.dxf");  // the strict reader takes it
  EXPECT_EQ(ShapesOf<host::LineShape>(out, "0").size(), 4u);
  EXPECT_EQ(RecordTexts(out).size(), 2u);
}

// --- Errors ---

struct ScriptErrorCase {
  std::string name;
  std::string script;
  std::string message;  // expected in the error output, after "s.txt:"
};

void PrintTo(const ScriptErrorCase& c, std::ostream* os) {
  *os << c.name;
}

class RunScriptErrors : public CliTest, public ::testing::WithParamInterface<ScriptErrorCase> {};

TEST_P(RunScriptErrors, ExitTwoWithFileLineAndNothingWritten) {
  const ScriptErrorCase& c = GetParam();
  const fs::path in = WriteDrawing("in.dxf", LengthLine());
  const fs::path script = WriteText("s.txt", c.script);
  const CliResult r = Cli({"run", in.string(), script.string()});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find(script.string() + ":" + c.message), std::string::npos) << r.err;
  EXPECT_FALSE(fs::exists(Dir() / "in.out.dxf"));
}

INSTANTIATE_TEST_SUITE_P(
    Scripts, RunScriptErrors,
    ::testing::Values(
        ScriptErrorCase{"UnknownKey", "# settings\nset Ketta1 3\n", "2: unknown settings key"},
        ScriptErrorCase{"ValueOutOfRange", "set Keta2 9\n",
                        "1: Keta2 takes a whole number from 0 to 6"},
        ScriptErrorCase{"TargetIsNotASetting", "set ProgId X.Application\n",
                        "1: ProgId is not set in a session"},
        ScriptErrorCase{"UnknownButton", "click 消しゴム\n", "1: unknown button"},
        ScriptErrorCase{"UnknownAction", "\n\ndraw 1,2\n", "3: unknown action"},
        ScriptErrorCase{"UnknownVariable", "sysvar FILLETRAD 5\n", "1: unknown system variable"},
        ScriptErrorCase{"VariableValue", "sysvar AUNITS 9\n", "1: the CAD refuses AUNITS"},
        ScriptErrorCase{"BadPoint", "click length\nentity 6000;0\n", "2: entity needs a point"},
        ScriptErrorCase{"BadWindow", "click group\nselect window 0,0\n",
                        "2: select window needs two corners"},
        ScriptErrorCase{"AnswerWithoutClick", "point 1,1\n", "1: an answer with no click"},
        ScriptErrorCase{"AnswerAfterASetting", "click length\nset Keta1 3\nentity 6000,0\n",
                        "3: an answer with no click"},
        ScriptErrorCase{"LeftoverAnswer", "click length\nentity 6000,0\npoint 1,1\n",
                        "3: answer left over"},
        ScriptErrorCase{"NumberOutOfRange", "number 0\n", "1: number needs a whole number"},
        ScriptErrorCase{"DisabledButton", "click a-b反転\n", "1: a-b反転 (Button9) is disabled"},
        ScriptErrorCase{"DisabledField", "set Haba2 1,2,3,4\n", "1: Haba2: Edit20 is disabled"}),
    [](const ::testing::TestParamInfo<ScriptErrorCase>& info) { return info.param.name; });

TEST_F(CliTest, MissingOrMalformedFilesExitTwo) {
  const fs::path in = WriteDrawing("in.dxf", Square());
  const fs::path script = WriteText("s.txt", "click max\n");
  const fs::path broken =
      WriteText("broken.dxf", "  0\nSECTION\n  2\nENTITIES\n  0\nLINE\n 10\nabc\n");
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  const Case cases[] = {
      {{"run", (Dir() / "none.dxf").string(), script.string()}, "none.dxf: no such drawing"},
      {{"run", in.string(), (Dir() / "none.txt").string()}, "none.txt: cannot read the script"},
      {{"run", broken.string(), script.string()}, "broken.dxf:"},
      {{"run", in.string(), script.string(), "--settings", (Dir() / "none.ini").string()},
       "none.ini: no such settings file"},
      {{"table", (Dir() / "none.dxf").string()}, "none.dxf: no such drawing"},
      {{"run", in.string()}, "SCRIPT"},
      {{"jump"}, ""},
  };
  for (const Case& c : cases) {
    const CliResult r = Cli(c.args);
    EXPECT_EQ(r.status, 2) << c.args[0] << " " << c.message;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  }
  EXPECT_FALSE(fs::exists(Dir() / "in.out.dxf"));
}

// A layer name with a TAB once passed the session and was refused only at save: exit 1, the whole
// result lost. The CAD refuses it when the command adds the layer; that command ends as commands
// end at a CAD error, and the session goes on. Answers the command never reached are blamed on the
// CAD's error, not on the script.
TEST_F(CliTest, LayerNameTheCadRefusesEndsOnlyThatCommand) {
  const fs::path in = WriteDrawing("in.dxf", Square());
  const fs::path tab = WriteText(
      "tab.txt", "click split\npoint 3000,5000\nset M_Layer a\tb\nclick split\npoint 7000,5000\n");
  const CliResult r = Cli({"run", in.string(), tab.string()});
  ASSERT_EQ(r.status, 0) << r.err;
  const host::Drawing out = ReadBack(Dir() / "in.out.dxf");
  EXPECT_EQ(ShapesOf<host::LineShape>(out, "H_HEN").size(), 1u);
  EXPECT_EQ(out.FindLayer("a\tb"), nullptr);

  const fs::path numbered = WriteDrawing("numbered.dxf", NumberedTexts());
  const fs::path angle = WriteText("angle.txt", "set M_Layer a<b>c\nclick table\npoint 1,1\n");
  const CliResult table = Cli({"run", numbered.string(), angle.string()});
  EXPECT_EQ(table.status, 2);
  EXPECT_NE(table.err.find(angle.string() +
                           ":3: 作成 ended at an error of the CAD before this answer: Add: "
                           "invalid layer name \"a<b>c\""),
            std::string::npos)
      << table.err;
}

TEST_F(CliTest, HelpAndVersion) {
  const CliResult help = Cli({"--help"});
  EXPECT_EQ(help.status, 0);
  for (const char* word : {"demo", "run", "table"})
    EXPECT_NE(help.out.find(word), std::string::npos) << help.out;
  const CliResult version = Cli({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, std::string(Version()) + "\n");
}

}  // namespace
}  // namespace trivane::cli::testing
