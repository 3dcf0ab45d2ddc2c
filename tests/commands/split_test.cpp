/*
 * Tests the command that traces the region around a picked point with _-BOUNDARY, cuts it into
 * triangles along diagonals on layer H_HEN, and labels and numbers each triangle. Button12 only
 * splits, while Button10 and Button6 split and label. The Split fixture draws a region's sides,
 * records how many entities that made, queues the pick and presses a button. Each test then reads
 * back the cut lines, height lines on H_TAKASA, labels, number texts with their side-length
 * records, and the next number. Other tests cover failure paths: a pick outside every region, a
 * failed split, unreadable settings and a CAD that is not running.
 */
#include "commands/split.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "command_fixture.h"
#include "commands/angle_settings.h"
#include "geometry/plan.h"

namespace trivane::commands {
namespace {

using host::LineShape;
using host::PolylineShape;
using host::TextShape;
using host::UserAnswer;
using testing::CommandTest;
using testing::ExpectTexts;
using testing::TextAt;

// A 10 by 10 square, which the tests expect to be cut along its diagonal from (0,10) to (10,0).
const std::vector<Point> kSquare{{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}};
// A right triangle, which needs no cut.
const std::vector<Point> kTriangle{{0, 0, 0}, {10, 0, 0}, {0, 10, 0}};
// The square's diagonal, about 14.142, which labels show as "14.14".
const double kDiagonal = std::sqrt(200.0);

class Split : public CommandTest {
 protected:
  // Draws the region's sides as lines on layer 0, then clicks with the pick inside it.
  void ClickInside(const std::vector<Point>& region, const Point& pick, std::string_view button) {
    // Each side joins corner i to corner (i + 1) modulo the size, so the last side closes the
    // region: for the square, (0,10) back to (0,0).
    for (std::size_t i = 0; i < region.size(); ++i)
      AddLine(region[i], region[(i + 1) % region.size()]);
    // The count taken after the sides are drawn and before the command runs, so tests can check
    // that the command left nothing new behind.
    regionLines = drawing().entities.size();
    // The pick must be queued before the button is pressed, because the command asks for it while
    // it runs.
    user().Push(UserAnswer::Point(pick));
    Press(button);
  }

  // The lines the command drew on a layer.
  std::vector<host::ObjectId> LinesOn(std::string_view layer) {
    std::vector<host::ObjectId> ids;
    // Keeps only the lines whose layer matches, in the order All returns them.
    for (host::ObjectId id : All<LineShape>()) {
      if (Get(id).layer == layer)
        ids.push_back(id);
    }
    return ids;
  }

  std::size_t regionLines = 0;

  // Number texts are expected at the incenter of their triangle.
  Point IncenterOf(const Triangle& t) { return Incenter(t.p1, t.p2, t.p3); }
};

TEST_F(Split, SplitOnlyDrawsTheCutAndErasesTheBoundary) {
  // Reversal is enabled and the creation list is non-empty beforehand, so the test can see the
  // split-only run clear both.
  window.SetReversalEnabled(true);
  creation.CreatedObjectIds = {42};
  ClickInside(kSquare, {5, 5, 0}, "Button12");

  // One boundary command is sent, with the pick written to four decimals.
  EXPECT_EQ(commandLine->commands,
            (std::vector<std::string>{"_-BOUNDARY A O P \r5.0000,5.0000\r\r"}));
  const std::vector<host::ObjectId> lines = LinesOn("H_HEN");
  ASSERT_EQ(lines.size(), 1u);
  // The single cut is the diagonal from (0,10) to (10,0).
  EXPECT_EQ(ShapeOf<LineShape>(lines[0]).start, (Point{0, 10, 0}));
  EXPECT_EQ(ShapeOf<LineShape>(lines[0]).end, (Point{10, 0, 0}));
  EXPECT_EQ(Get(lines[0]).layer, "H_HEN");
  // The traced boundary polyline is erased, and split-only draws no texts, so numbering stays at
  // 1.
  EXPECT_TRUE(All<PolylineShape>().empty());
  EXPECT_TRUE(All<TextShape>().empty());
  EXPECT_EQ(window.NextNumber(), 1);
  EXPECT_FALSE(window.reversalEnabled);
  EXPECT_TRUE(creation.CreatedObjectIds.empty());
  EXPECT_NE(host->log().Text().find("領域内の１点を指示 : "), std::string::npos);
  // The three layers are created even when nothing is labelled.
  for (const char* layer : {"H_TEXT", "H_HEN", "H_TAKASA"})
    EXPECT_NE(drawing().FindLayer(layer), nullptr) << layer;
}

// Runs the same expectations for both buttons named in the instantiation below.
class SplitAndLabel : public Split, public ::testing::WithParamInterface<const char*> {};

// The square has five distinct sides. The four outer ones read 10.00 at their midpoints, and the
// diagonal both triangles share reads 14.14 at (5,5) just once.
TEST_P(SplitAndLabel, HeronLabelsTheSharedDiagonalOnce) {
  // Starting at 7, the two triangles get 7 and 8, which leaves 9 as the next number.
  window.SetNextNumber(7);
  ClickInside(kSquare, {5, 5, 0}, GetParam());

  ExpectTexts(Labels(), {{{0, 5, 0}, "10.00"},
                         {{5, 0, 0}, "10.00"},
                         {{5, 5, 0}, "14.14"},
                         {{10, 5, 0}, "10.00"},
                         {{5, 10, 0}, "10.00"}});
  const Triangle t7{{0, 10, 0}, {0, 0, 0}, {10, 0, 0}};
  const Triangle t8{{10, 0, 0}, {10, 10, 0}, {0, 10, 0}};
  ExpectTexts(Numbers(), {{IncenterOf(t7), "7"}, {IncenterOf(t8), "8"}});
  // Each record holds the three side lengths, 10, 10 and √200, for both halves of the square.
  EXPECT_EQ(RecordOf("7"), (std::vector<double>{10, 10, kDiagonal}));
  EXPECT_EQ(RecordOf("8"), (std::vector<double>{10, 10, kDiagonal}));
  EXPECT_EQ(window.NextNumber(), 9);
  EXPECT_EQ(LinesOn("H_HEN").size(), 1u);
}

// The name generator appends the button name to each test name, e.g. Button10.
INSTANTIATE_TEST_SUITE_P(AutoAndOnePoint, SplitAndLabel, ::testing::Values("Button10", "Button6"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           return std::string(info.param);
                         });

TEST_F(Split, BaseAndHeightLabelsTheSharedBaseOnceAndDrawsHeightLines) {
  // With base and height, the shared diagonal serves as the base once, and each triangle's height
  // reads 7.07 at the midpoint of its height line.
  window.settings.method = AreaMethod::kBaseHeight;
  window.SetNextNumber(7);
  ClickInside(kSquare, {5, 5, 0}, "Button10");

  // Distance from (0,0) or (10,10) to the line x+y=10 is 10/√2 = √200/2 ≈ 7.0711.
  const double h = kDiagonal / 2;
  ExpectTexts(Labels(), {{{5, 5, 0}, "14.14"}, {{2.5, 2.5, 0}, "7.07"}, {{7.5, 7.5, 0}, "7.07"}});
  EXPECT_NEAR(h, 7.0710678, 1e-6);
  std::vector<std::pair<Point, Point>> heights;
  // Height lines run from each apex to its foot at (5,5). Their order follows the triangles.
  for (host::ObjectId id : LinesOn("H_TAKASA")) {
    heights.emplace_back(ShapeOf<LineShape>(id).start, ShapeOf<LineShape>(id).end);
  }
  ASSERT_EQ(heights.size(), 2u);
  EXPECT_EQ(heights[0].first, (Point{0, 0, 0}));
  EXPECT_NEAR(heights[0].second.x, 5, 1e-9);
  EXPECT_NEAR(heights[0].second.y, 5, 1e-9);
  EXPECT_EQ(heights[1].first, (Point{10, 10, 0}));
  EXPECT_NEAR(heights[1].second.x, 5, 1e-9);
  ASSERT_EQ(Numbers().size(), 2u);
  EXPECT_EQ(RecordOf("8"), (std::vector<double>{10, 10, kDiagonal}));
  EXPECT_EQ(window.NextNumber(), 9);
}

// A triangle needs no cut, so Button6 only adds its three side labels and number 1 at its
// incenter.
TEST_F(Split, OnePointInATriangleLabelsItWithoutACut) {
  ClickInside(kTriangle, {2, 2, 0}, "Button6");
  EXPECT_TRUE(LinesOn("H_HEN").empty());
  EXPECT_EQ(Labels().size(), 3u);
  ExpectTexts(Numbers(), {{IncenterOf({{10, 0, 0}, {0, 10, 0}, {0, 0, 0}}), "1"}}, 1e-9);
  EXPECT_EQ(window.NextNumber(), 2);
}

TEST_F(Split, SplitOnlyInATriangleLeavesTheDrawingAsItWas) {
  // Split-only on a triangle removes even its own boundary, so the entity count is the sides'
  // count again.
  ClickInside(kTriangle, {2, 2, 0}, "Button12");
  EXPECT_EQ(drawing().entities.size(), regionLines);
  EXPECT_EQ(All<LineShape>().size(), regionLines);
}

TEST_F(Split, PickOutsideEveryRegionShowsTheBoundaryMessage) {
  // A pick at (50,50) lies outside the square, so one message box is shown, the host window is
  // brought back to the front, and nothing is added or numbered.
  ClickInside(kSquare, {50, 50, 0}, "Button10");
  const std::vector<cad::sim::Event> messages = Messages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].text, "境界を作成できません．");
  EXPECT_EQ(messages[0].caption, "Trivane");
  EXPECT_EQ(os.events().back().kind, cad::sim::EventKind::Fronted);
  EXPECT_EQ(os.foreground(), host->hwnd());
  EXPECT_EQ(drawing().entities.size(), regionLines);
  EXPECT_EQ(window.NextNumber(), 1);
}

// A failed split once left its cuts behind, so that a second click at the same point traced a
// smaller region and "succeeded" on part of the lot. Now it leaves the drawing as it found it.
TEST_F(Split, FailedSplitLeavesNoCutsSoTheRetryIsTheSameAttempt) {
  // An L whose long arm reaches far above every cut: with rays of 1 unit only the first cut is
  // seen inside. The view that small shows only the L's corner at the origin, so the L is one
  // polyline: an object partly in view bounds regions as a whole.
  drawing().vars.VIEWSIZE = 0.1;
  // A closed six-vertex polyline in the shape of an L.
  AddPolyline({{0, 0, 0}, {10, 0, 0}, {10, 1, 0}, {1, 1, 0}, {1, 10, 0}, {0, 10, 0}}, true);
  // Both attempts must fail alike. Messages pile up across attempts, hence attempt + 1.
  for (int attempt = 0; attempt < 2; ++attempt) {
    SCOPED_TRACE(attempt);
    user().Push(UserAnswer::Point({0.5, 0.5, 0}));
    SplitAndLabelRegion(c);
    const std::vector<cad::sim::Event> messages = Messages();
    ASSERT_EQ(messages.size(), attempt + 1u);
    EXPECT_EQ(messages.back().text, "分割に失敗しました．");
    EXPECT_EQ(messages.back().caption, "IJ_Trivane");
    EXPECT_TRUE(LinesOn("H_HEN").empty());
    EXPECT_TRUE(All<TextShape>().empty());
    EXPECT_EQ(window.NextNumber(), 1);
    EXPECT_EQ(failures.messages.size(), attempt + 1u);
  }
}

TEST_F(Split, AngleBaseReadInDegreesAndAngleUnitsRestored) {
  drawing().vars.AUNITS = 2;  // grads: ANGBASE would read 100
  // π/2 radians.
  drawing().vars.ANGBASE = std::acos(0.0);
  ClickInside(kTriangle, {2, 2, 0}, "Button10");
  // AUNITS is back to grads after the command.
  EXPECT_EQ(drawing().vars.AUNITS, 2);
  const std::vector<host::ObjectId> texts = All<TextShape>();
  // Three side labels and one number text.
  ASSERT_EQ(texts.size(), 4u);
  // The label of (0,0)-(10,0) reads along it from the base; the number text turns back by it.
  EXPECT_NEAR(ShapeOf<TextShape>(texts[0]).rotation, std::acos(0.0), 1e-12);
  EXPECT_NEAR(ShapeOf<TextShape>(texts[3]).rotation, -std::acos(0.0), 1e-12);
}

// Forwards to a document but fails GetVariable("ANGBASE").
class AngbaseRefused final : public cad::Object {
 public:
  // Wraps an existing document object. Every call except the one refused below is forwarded to it
  // unchanged.
  explicit AngbaseRefused(cad::ObjectRef inner) : inner_(std::move(inner)) {}
  cad::Value Invoke(std::string_view member, cad::InvokeKind kind,
                    std::span<cad::Arg> args) override {
    // Only a one-argument GetVariable asking for ANGBASE throws.
    if (member == "GetVariable" && args.size() == 1 && args[0].value.GetText() == "ANGBASE")
      throw cad::AutomationError("GetVariable", "refused by the test");
    return inner_->Invoke(member, kind, args);
  }

 private:
  cad::ObjectRef inner_;
};

// Even when ReadAngleSettings throws, AUNITS must still hold its earlier value of 3.
TEST_F(Split, AngleUnitsRestoredWhenAngbaseCannotBeRead) {
  drawing().vars.AUNITS = 3;
  const cad::Document document(std::make_shared<AngbaseRefused>(
      cad::Application(host->Application()).ActiveDocument().object()));
  EXPECT_THROW(ReadAngleSettings(document), cad::AutomationError);
  EXPECT_EQ(drawing().vars.AUNITS, 3);
}

TEST_F(Split, SettingThatIsNoNumberEndsBeforeTheBoundaryCommand) {
  // "3,5" uses a comma, so it is not read as a number, and the command ends silently before
  // sending _-BOUNDARY.
  window.settings.labelHeight.text = "3,5";
  ClickInside(kSquare, {5, 5, 0}, "Button10");
  EXPECT_TRUE(commandLine->commands.empty());
  EXPECT_EQ(drawing().entities.size(), regionLines);
  EXPECT_TRUE(Messages().empty());
}

TEST_F(Split, NumberHeightThatIsNoNumberEndsAtTheFirstMarker) {
  // An empty number height fails only at the first number marker. By then the cut and the first
  // triangle's three labels are already drawn.
  window.settings.numberHeight.text = "";
  ClickInside(kSquare, {5, 5, 0}, "Button10");
  EXPECT_EQ(LinesOn("H_HEN").size(), 1u);
  EXPECT_EQ(Labels().size(), 3u) << "the first triangle's labels stay";
  EXPECT_TRUE(Numbers().empty());
  EXPECT_EQ(window.NextNumber(), 1);
}

TEST_F(Split, NumbersRunOnAsFarAsTheNumberFieldGoes) {
  // With topNumber at 5000, numbering runs past 999: 1000 and 1001 are used and 1002 comes next.
  window.topNumber = 5000;
  window.SetNextNumber(1000);
  ClickInside(kSquare, {5, 5, 0}, "Button10");
  EXPECT_EQ(RecordOf("1001").size(), 3u);
  EXPECT_EQ(window.NextNumber(), 1002);
}

TEST_F(Split, NothingHappensWhenTheCadIsNotRunning) {
  // With the CAD gone, the queued pick is never consumed and reversal stays enabled.
  os.Quit("ZWCAD.Application");
  window.SetReversalEnabled(true);
  ClickInside(kSquare, {5, 5, 0}, "Button10");
  EXPECT_TRUE(window.reversalEnabled) << "the creation list is reset only for a running CAD";
  EXPECT_EQ(user().Remaining(), 1u);
}

// The CAD that takes its number texts from a DXF file: the texts and their records arrive through
// the CAD's own insert of the file.
TEST_F(Split, MarkerFilesInsertedExplodedCarryNumberAndRecord) {
  // Under this product, number texts come from a DXF file the CAD inserts and explodes, and they
  // land on the configured text layer.
  UseProduct("PCAD.Application");
  window.settings.textLayer = "文字";
  window.SetNextNumber(7);
  ClickInside(kSquare, {5, 5, 0}, "Button10");

  const Triangle t7{{0, 10, 0}, {0, 0, 0}, {10, 0, 0}};
  const Triangle t8{{10, 0, 0}, {10, 10, 0}, {0, 10, 0}};
  ExpectTexts(Numbers(), {{IncenterOf(t7), "7"}, {IncenterOf(t8), "8"}}, 1e-12);
  for (const char* number : {"7", "8"}) {
    const std::vector<double> record = RecordOf(number);
    ASSERT_EQ(record.size(), 3u) << number;
    EXPECT_EQ(record[0], 10);
    EXPECT_EQ(record[1], 10);
    EXPECT_NEAR(record[2], kDiagonal, 1e-12);
  }
  for (host::ObjectId id : All<TextShape>())
    EXPECT_EQ(Get(id).layer, "文字");
  // Each insertion's block is deleted, so the next marker takes the same file name again.
  EXPECT_TRUE(std::filesystem::exists(folder.path() / "TRIVANE_1.dxf"));
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "TRIVANE_2.dxf"));
  EXPECT_EQ(drawing().FindBlock("TRIVANE_1"), nullptr);
  EXPECT_EQ(window.NextNumber(), 9);
}

TEST(BoundaryCommandText, PointWithFourDecimals) {
  // Each coordinate is rounded to four decimals (1234.56789 becomes 1234.5679, -5.5 becomes
  // -5.5000), z is dropped, and two carriage returns follow.
  EXPECT_EQ(BoundaryCommand({1234.56789, -5.5, 0}), "_-BOUNDARY A O P \r1234.5679,-5.5000\r\r");
}

}  // namespace
}  // namespace trivane::commands
