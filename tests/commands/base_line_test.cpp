/*
 * Tests the command that builds a triangle on a base line the user picks, and the reversal that
 * redraws the last such triangle with its two sides exchanged. Each test answers the command's
 * prompts through the scripted user, calls the command functions directly on the shared context,
 * and then inspects the drawing, the creation list, the last base triangle and the window's number
 * and reversal flag. Reversal depends on the state the build leaves: `lastBase` and the creation
 * list. A failed or cancelled step must leave that state, and the drawing, as it was.
 */
#include "commands/base_line.h"

#include <gtest/gtest.h>

#include <cmath>

#include "command_fixture.h"
#include "commands/two_sides.h"
#include "geometry/plan.h"

namespace trivane::commands {
namespace {

using host::UserAnswer;
using testing::CommandTest;
using testing::ExpectTexts;

// Height of the apex above a base from (0,0) to (10,0) when the sides are 8 from the start and 10
// from the end. From x²+y²=64 and (10−x)²+y²=100 we get 100−20x=36, so x=3.2 and
// y²=64−10.24=53.76.
const double kApexY = std::sqrt(53.76);

class BaseLine : public CommandTest {
 protected:
  // A multiplier of 1 and a label height of 1 keep typed lengths in drawing units, so the expected
  // points can be checked by hand.
  BaseLine() {
    window.settings.multiplier.text = "1";
    window.settings.labelHeight.text = "1";
  }

  // The answers are queued in the order the command asks for them: first the pick on the base,
  // then the side to build on.
  void Build(const Point& pick, const Point& side) {
    user().Push(UserAnswer::Pick(pick));
    user().Push(UserAnswer::Point(side));
    BuildTriangleOnPickedBase(c);
  }

  // The apex the build drew: the far end of its first side line.
  Point DrawnApex() {
    const std::vector<host::ObjectId> lines = All<host::LineShape>();
    // lines[0] is the base the test added, so the first side line is lines[1]. A build that drew
    // nothing returns the origin, which fails every apex check.
    return lines.size() < 2 ? Point{} : ShapeOf<host::LineShape>(lines[1]).end;
  }

  // Used to show that a reversal erased the entities of the earlier build.
  bool Exists(host::ObjectId id) { return drawing().FindEntity(id) != nullptr; }
};

// Only x and y are compared, because every triangle here lies in the plane z=0.
void ExpectNear(const Point& actual, const Point& expected, double tol) {
  EXPECT_NEAR(actual.x, expected.x, tol);
  EXPECT_NEAR(actual.y, expected.y, tol);
}

TEST_F(BaseLine, SideAFromTheEndNearerThePickApexOnThePointedSide) {
  struct Case {
    const char* name;
    Point pick, side, apex;
  } cases[] = {
      {"near the start, above", {2, 0.3, 0}, {5, 5, 0}, {3.2, kApexY, 0}},
      {"near the start, below", {2, -0.3, 0}, {5, -5, 0}, {3.2, -kApexY, 0}},
      {"near the end", {8, 0, 0}, {5, 5, 0}, {6.8, kApexY, 0}},
      {"at the middle a stays at the start", {5, 0, 0}, {5, 5, 0}, {3.2, kApexY, 0}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // The drawing is cleared so that each case starts with only its own base line.
    drawing().entities.clear();
    // Resetting the number makes each case's text read "1", which is what RecordOf("1") and the
    // check of the next number rely on.
    window.SetNextNumber(1);
    const host::ObjectId base = AddLine({0, 0, 0}, {10, 0, 0});
    Build(k.pick, k.side);

    ExpectNear(DrawnApex(), k.apex, 1e-9);
    ExpectNear(lastBase.p3, k.apex, 1e-9);
    EXPECT_EQ(lastBase.p1, (Point{0, 0, 0}));
    EXPECT_EQ(lastBase.p2, (Point{10, 0, 0}));
    EXPECT_TRUE(window.reversalEnabled);
    EXPECT_TRUE(creation.RecordCreatedObjects);
    // Two side lines, three labels, the circle and the number text: everything but the base.
    std::vector<std::int64_t> written;
    // The creation list must hold every written entity except the base, in the drawing's iteration
    // order.
    for (const auto& [id, e] : drawing().entities) {
      if (id != base)
        written.push_back(id);
    }
    EXPECT_EQ(creation.CreatedObjectIds, written);
    // Seven entities: two side lines, three labels, the circle and the number text.
    EXPECT_EQ(written.size(), 7u);
    EXPECT_EQ(RecordOf("1").size(), 3u);
    EXPECT_EQ(window.NextNumber(), 2);
  }
}

TEST_F(BaseLine, MultiplierScalesTheTypedLengths) {
  window.settings.multiplier.text = "1000";
  AddLine({0, 0, 0}, {10000, 0, 0});
  Build({2000, 0, 0}, {5000, 5000, 0});
  ExpectNear(DrawnApex(), {3200, 1000 * kApexY, 0}, 1e-6);
  const std::vector<double> record = RecordOf("1");
  ASSERT_EQ(record.size(), 3u);
  EXPECT_NEAR(record[2], 8000, 1e-6);
}

TEST_F(BaseLine, PolylineSegmentAsBase) {
  AddPolyline({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}}, false);
  Build({2, 0.2, 0}, {5, 5, 0});
  ExpectNear(lastBase.p3, {3.2, kApexY, 0}, 1e-9);
  EXPECT_EQ(lastBase.p2, (Point{10, 0, 0}));
}

TEST_F(BaseLine, ImpossibleLengthsShowTheMessageBeforeTheSidePrompt) {
  window.settings.sideA.text = "3";
  window.settings.sideB.text = "4";
  AddLine({0, 0, 0}, {8, 0, 0});
  window.SetReversalEnabled(true);
  // This state is seeded before the build so the test can show that the failed build leaves all of
  // it untouched.
  creation.CreatedObjectIds = {42};
  creation.RecordCreatedObjects = true;
  lastBase = {{1, 1, 0}, {2, 2, 0}, {3, 3, 0}};
  // Sides of 3 and 4 cannot meet over a base of 8 because 3+4<8, so the command stops before
  // asking for the side.
  Build({2, 0, 0}, {5, 5, 0});

  const std::vector<cad::sim::Event> messages = Messages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].text, "三角が作成できません．");
  EXPECT_EQ(messages[0].caption, "IJcad_Trivane");
  // The side prompt never reached the command line.
  EXPECT_EQ(host->log().Text().find("作成側を指示"), std::string::npos);
  EXPECT_EQ(drawing().entities.size(), 1u);
  EXPECT_TRUE(window.reversalEnabled);
  EXPECT_EQ(creation.CreatedObjectIds, (std::vector<std::int64_t>{42}));
  EXPECT_EQ(lastBase, (Triangle{{1, 1, 0}, {2, 2, 0}, {3, 3, 0}}));
}

TEST_F(BaseLine, CancelledSidePromptChangesNothing) {
  AddLine({0, 0, 0}, {10, 0, 0});
  user().Push(UserAnswer::Pick({2, 0, 0}));
  user().Push(UserAnswer::Cancel());
  BuildTriangleOnPickedBase(c);
  EXPECT_EQ(drawing().entities.size(), 1u);
  EXPECT_FALSE(window.reversalEnabled);
  EXPECT_EQ(lastBase, Triangle{});
}

TEST_F(BaseLine, ReversalExchangesTheSidesAndKeepsTheNumber) {
  AddLine({0, 0, 0}, {10, 0, 0});
  window.SetNextNumber(5);
  Build({2, 0, 0}, {5, 5, 0});
  const std::vector<std::int64_t> first = creation.CreatedObjectIds;

  // The reversal erases the first build and draws the sides the other way round. That gives 8
  // entities in the drawing (the base plus 7), and the number 5 is drawn again rather than moving
  // on.
  ReverseLastBaseTriangle(c);
  for (std::int64_t id : first)
    EXPECT_FALSE(Exists(id)) << "entity of the first build still there";
  ExpectNear(DrawnApex(), {6.8, kApexY, 0}, 1e-9);
  ExpectNear(lastBase.p3, {6.8, kApexY, 0}, 1e-9);
  EXPECT_EQ(drawing().entities.size(), 8u);
  EXPECT_EQ(creation.CreatedObjectIds.size(), 7u);
  ASSERT_EQ(Numbers().size(), 1u);
  EXPECT_EQ(Numbers()[0].text, "5");
  EXPECT_EQ(window.NextNumber(), 6);

  // A second reversal brings the apex back to x=3.2.
  ReverseLastBaseTriangle(c);
  ExpectNear(lastBase.p3, {3.2, kApexY, 0}, 1e-9);
  ExpectNear(DrawnApex(), {3.2, kApexY, 0}, 1e-9);
  EXPECT_EQ(drawing().entities.size(), 8u);
  EXPECT_EQ(Numbers()[0].text, "5");
}

TEST_F(BaseLine, ReversalDeletesTheNumberTextThatCameFromTheMarkerFile) {
  UseProduct("PCAD.Application");
  AddLine({0, 0, 0}, {10, 0, 0});
  Build({2, 0, 0}, {5, 5, 0});
  ASSERT_EQ(Numbers().size(), 1u);
  EXPECT_EQ(creation.CreatedObjectIds.size(), 7u) << "the text from the file is listed too";
  ReverseLastBaseTriangle(c);
  ASSERT_EQ(Numbers().size(), 1u);
  // The number text is redrawn at the incentre of the reversed triangle.
  ExpectNear(Numbers()[0].at, Incenter({0, 0, 0}, {10, 0, 0}, {6.8, kApexY, 0}), 1e-9);
  EXPECT_EQ(RecordOf("1").size(), 3u);
}

TEST_F(BaseLine, ReversalOfEqualSidesRewritesTheSameTriangle) {
  window.settings.sideA.text = "10";
  window.settings.sideB.text = "10";
  AddLine({0, 0, 0}, {10, 0, 0});
  Build({2, 0, 0}, {5, 5, 0});
  const Point apex = lastBase.p3;
  const std::vector<std::int64_t> first = creation.CreatedObjectIds;
  ReverseLastBaseTriangle(c);
  ExpectNear(lastBase.p3, apex, 1e-9);
  EXPECT_EQ(creation.CreatedObjectIds.size(), first.size());
  // With equal sides the apex stays in place, but every entity is drawn anew under new ids.
  EXPECT_NE(creation.CreatedObjectIds, first);
  EXPECT_FALSE(Exists(first[0]));
}

TEST_F(BaseLine, ReversalAfterAFailedDeletionStopsListing) {
  AddLine({0, 0, 0}, {10, 0, 0});
  Build({2, 0, 0}, {5, 5, 0});
  // Because of this erase, the reversal's deletion of the listed entities fails.
  drawing().EraseEntity(creation.CreatedObjectIds.front());  // the user erased a side line

  ReverseLastBaseTriangle(c);
  EXPECT_FALSE(creation.RecordCreatedObjects);
  EXPECT_TRUE(creation.CreatedObjectIds.empty());
  ExpectNear(lastBase.p3, {6.8, kApexY, 0}, 1e-9);
  const std::size_t afterFirst = drawing().entities.size();

  // With listing off, nothing is deleted; the triangle is drawn again and listing starts afresh.
  ReverseLastBaseTriangle(c);  // deletes nothing, lists again
  EXPECT_TRUE(creation.RecordCreatedObjects);
  const std::vector<std::int64_t>& listed = creation.CreatedObjectIds;
  ASSERT_GE(listed.size(), 4u);
  for (std::int64_t id : listed)
    EXPECT_TRUE(Exists(id));
  // The shape indices 0, 2 and 3 stand for line, text and circle, as the variant's order is used
  // throughout this file.
  EXPECT_EQ(Get(listed[0]).shape.index(), 0u) << "a new side line first";
  EXPECT_EQ(Get(listed[listed.size() - 2]).shape.index(), 3u) << "the circle";
  EXPECT_EQ(Get(listed.back()).shape.index(), 2u) << "the number text last";
  EXPECT_GT(drawing().entities.size(), afterFirst);
}

TEST_F(BaseLine, AnotherDrawingCommandDisablesTheReversal) {
  AddLine({0, 0, 0}, {10, 0, 0});
  Build({2, 0, 0}, {5, 5, 0});
  user().Push(UserAnswer::Cancel());
  // A cancelled run of a different drawing command still clears the reversal and the list.
  CompleteTriangleOnTwoSides(c);
  EXPECT_FALSE(window.reversalEnabled);
  EXPECT_FALSE(creation.RecordCreatedObjects);
  EXPECT_TRUE(creation.CreatedObjectIds.empty());
}

TEST_F(BaseLine, BaseAndHeightListsItsEntitiesInWritingOrder) {
  window.settings.method = AreaMethod::kBaseHeight;
  AddLine({0, 0, 0}, {10, 0, 0});
  Build({2, 0, 0}, {5, 5, 0});

  struct Expected {
    std::size_t shape;  // index in host::Shape
    const char* layer;
  } expected[] = {{0, "H_HEN"},    {0, "H_HEN"},  {2, "H_TEXT"}, {2, "H_TEXT"},
                  {0, "H_TAKASA"}, {3, "H_TEXT"}, {2, "H_TEXT"}};
  ASSERT_EQ(creation.CreatedObjectIds.size(), std::size(expected));
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    SCOPED_TRACE(i);
    const host::Entity& e = Get(creation.CreatedObjectIds[i]);
    EXPECT_EQ(e.shape.index(), expected[i].shape);
    EXPECT_EQ(e.layer, expected[i].layer);
  }
  // The base label 10.00 sits at the base's midpoint, and the height label 7.33 sits halfway up
  // the height line.
  ExpectTexts(Labels(), {{{5, 0, 0}, "10.00"}, {{3.2, kApexY / 2, 0}, "7.33"}}, 1e-9);
}

TEST_F(BaseLine, TextLayerMadeBeforeTheLabels) {
  ASSERT_EQ(drawing().FindLayer("H_TEXT"), nullptr);
  AddLine({0, 0, 0}, {10, 0, 0});
  Build({2, 0, 0}, {5, 5, 0});
  EXPECT_EQ(Labels().size(), 3u);
  EXPECT_EQ(Numbers().size(), 1u);
}

TEST_F(BaseLine, MarkerSettingThatIsNoNumberDrawsNothing) {
  window.settings.markerRadius.text = "abc";
  AddLine({0, 0, 0}, {10, 0, 0});
  Build({2, 0, 0}, {5, 5, 0});
  // A marker radius that is not a number stops the build before anything is drawn, so the number
  // does not advance.
  EXPECT_EQ(drawing().entities.size(), 1u);
  EXPECT_EQ(window.NextNumber(), 1);
}

// The swap stayed enabled after a build that stopped at a marker setting, and then stepped the
// number back onto the triangle before: number 5 given twice.
TEST_F(BaseLine, BuildThatDidNotFinishDisablesTheReversal) {
  AddLine({0, 0, 0}, {10, 0, 0});
  // The second base, clear of the first triangle's marker (a number 400 high).
  AddLine({0, 2000, 0}, {10, 2000, 0});
  window.SetNextNumber(5);
  Build({2, 0, 0}, {5, 5, 0});
  ASSERT_TRUE(window.reversalEnabled);
  ASSERT_EQ(window.NextNumber(), 6);

  window.settings.markerRadius.text = "abc";
  // The failed build must clear a reversal enabled by the earlier build, or a reversal would reuse
  // number 5.
  Build({2, 2000, 0}, {5, 2005, 0});
  EXPECT_FALSE(window.reversalEnabled);
  EXPECT_EQ(window.NextNumber(), 6);

  // A reversal that stops on the way leaves it disabled too.
  window.settings.markerRadius.text = "500";
  Build({2, 2000, 0}, {5, 2005, 0});
  ASSERT_TRUE(window.reversalEnabled);
  window.settings.numberHeight.text = "x";
  // A number height that is not a number stops the reversal partway, and the reversal is then
  // disabled too.
  ReverseLastBaseTriangle(c);
  EXPECT_FALSE(window.reversalEnabled);
}

}  // namespace
}  // namespace trivane::commands
