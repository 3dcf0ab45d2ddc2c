// "文字回転" and "番号と円移動".
#include "commands/tools.h"

#include <gtest/gtest.h>

#include <numbers>
#include <string>

#include "tests/commands/tools_fixture.h"

namespace trivane::commands::testing {
namespace {

// Expected rotations are in radians.
constexpr double kPi = std::numbers::pi;

// --- "文字回転"
// -------------------------------------------------------------------------------------

struct RotationCase {
  const char* name;
  int alignment;
  const char* angle;  // Edit13
  double rotation;    // the text's rotation afterwards
  // Left texts (alignment 0) keep their insertion point; all others keep their alignment point.
  Point fixedPoint;   // the point that stays: alignment point, or insertion when left
  // A zero tolerance demands the exact value.
  double tol;
};

TEST_F(ToolsTest, RotationTurnsATextAboutItsOwnAlignmentPoint) {
  const RotationCase cases[] = {
      {"middle centre by 180", 10, "180.0", kPi, {100, 100, 0}, 1e-9},
      {"left by 90 about its insertion point", 0, "90", kPi / 2, {100, 100, 0}, 1e-9},
      {"bottom right by -45", 14, "-45", -kPi / 4, {100, 100, 0}, 1e-9},
      {"angle not a number turns by 0", 10, "1８0", 0.0, {100, 100, 0}, 0.0},
  };
  for (const RotationCase& k : cases) {
    SCOPED_TRACE(k.name);
    // Each case starts from an empty drawing, so its text is the only entity there.
    drawing().entities.clear();
    const host::ObjectId id = AddText("12", {100, 100, 0}, k.alignment, 40);
    const Point insertion = ShapeOf<host::TextShape>(id).insertion;
    form().SetText("Edit13", k.angle);
    // The pick lands within the text's height of 40 above its alignment point.
    user().Push(host::UserAnswer::Pick({101, 110, 0}));
    Click("Button2");
    const host::TextShape& t = ShapeOf<host::TextShape>(id);
    EXPECT_NEAR(t.rotation, k.rotation, k.tol);
    const Point& fixed = k.alignment == 0 ? t.insertion : t.alignmentPoint;
    EXPECT_NEAR(fixed.x, k.fixedPoint.x, 1e-9);
    EXPECT_NEAR(fixed.y, k.fixedPoint.y, 1e-9);
    // When nothing turns, the insertion point must stay exactly where it was.
    if (k.rotation == 0.0) {
      EXPECT_EQ(t.insertion, insertion);
    }
  }
  EXPECT_TRUE(Messages().empty());
}

TEST_F(ToolsTest, RotationOfSomethingElseShowsTheMessageAndRestoresSnap) {
  // With snap on, the pick at (105,100) on the circle's edge would be moved off it, so the command
  // must turn snap off to find the circle.
  drawing().vars.SNAPMODE = 1;
  const host::ObjectId circle = AddCircle({100, 100, 0}, 5);
  user().Push(
      host::UserAnswer::Pick({105, 100, 0}));  // off the snap grid: found only with snap off
  Click("Button2");
  ASSERT_EQ(Messages().size(), 1u);
  EXPECT_EQ(Messages()[0].text, "TEXTではありません．");
  // The message names the wrong kind of object, and the host window is fronted again afterwards.
  EXPECT_EQ(Messages()[0].caption, "IJcad_Trivane");
  EXPECT_EQ(os.foreground(), host->hwnd());
  EXPECT_EQ(ShapeOf<host::CircleShape>(circle).center, (Point{100, 100, 0}));
  EXPECT_EQ(drawing().vars.SNAPMODE, 1);

  // No answer is queued, so this pick is cancelled.
  Click("Button2");  // the pick is cancelled: SNAPMODE comes back all the same
  EXPECT_EQ(drawing().vars.SNAPMODE, 1);
  EXPECT_EQ(Messages().size(), 1u);
  EXPECT_FALSE(form().Enabled("Button9"));
}

// --- "番号と円移動"
// ------------------------------------------------------------------------------------

class MarkerMoveTest : public ToolsTest {
 protected:
  MarkerMoveTest() {
    // A marker is a number text carrying a record plus a radius-5 circle, both centred on
    // (100,100).
    text = AddNumberText("1", 3000, 4000, 5000, {100, 100, 0});
    circle = AddCircle({100, 100, 0}, 5);
    // Dimension settings chosen so the tests can check that they come back.
    drawing().vars.DIMASZ = 2.5;
    drawing().vars.DIMSCALE = 100;
    drawing().vars.DIMLDRBLK = "";
  }
  // The user selects the marker with a window and moves it to (130, 140).
  void Move() {
    // IDs above this mark belong to entities the move adds.
    mark = Mark();
    // The selection window encloses both the text and the circle.
    user().Push(host::UserAnswer::Window({90, 90, 0}, {110, 110, 0}));
    user().Push(host::UserAnswer::Point({130, 140, 0}));
    Click("Button5");
  }
  bool LeaderSent() { return host->log().Text().find("_LEADER") != std::string::npos; }
  bool MoveSent() { return host->log().Text().find("MOVE") != std::string::npos; }

  host::ObjectId text = 0;
  host::ObjectId circle = 0;
  host::ObjectId mark = 0;
};

// The leader ends on the moved circle's edge facing the old centre. From (130,140) toward
// (100,100) the direction is (-0.6,-0.8); times radius 5 that gives (127,136).
TEST_F(MarkerMoveTest, LeaderRunsFromTheOldCentreToTheMovedCircle) {
  Move();
  EXPECT_EQ(ShapeOf<host::CircleShape>(circle).center, (Point{130, 140, 0}));
  EXPECT_EQ(ShapeOf<host::TextShape>(text).alignmentPoint, (Point{130, 140, 0}));
  // MOVE acts on the previous selection, with its base point written to three decimals.
  EXPECT_TRUE(Logged({"MOVE", "PRE", "", "100.000,100.000,0.000"}));
  EXPECT_TRUE(Logged({"_LEADER", "100.0000,100.0000 127.0000,136.0000", "", "", "N"}));

  const std::vector<host::ObjectId> leaders = All<host::LeaderShape>(mark);
  ASSERT_EQ(leaders.size(), 1u);
  const host::LeaderShape& leader = ShapeOf<host::LeaderShape>(leaders[0]);
  ASSERT_EQ(leader.vertices.size(), 2u);
  EXPECT_NEAR(leader.vertices[0].x, 100, 1e-9);
  EXPECT_NEAR(leader.vertices[0].y, 100, 1e-9);
  EXPECT_NEAR(leader.vertices[1].x, 127, 1e-9);
  EXPECT_NEAR(leader.vertices[1].y, 136, 1e-9);
  // Drawn with DIMASZ = 400 / DIMSCALE 100 = 4 and the closed filled arrow.
  EXPECT_NEAR(leader.arrowSize, 4 * 100, 1e-9);
  EXPECT_EQ(leader.arrowBlock, "");

  // Both settings are back. The empty arrow block (closed filled) goes back as ".", which the CAD
  // reads as "" again.
  EXPECT_EQ(drawing().vars.DIMASZ, 2.5);
  EXPECT_EQ(drawing().vars.DIMLDRBLK, "");
  // A leader is drawn instead of a line, and every selection set is deleted.
  EXPECT_TRUE(All<host::LineShape>(mark).empty());
  EXPECT_TRUE(AllSelectionSetsDeleted());
}

TEST_F(MarkerMoveTest, ArrowBlockGoesBackWithoutItsQuotes) {
  // The stored value is quoted. The leader still uses the closed filled arrow, and the setting
  // comes back without the quotes.
  drawing().vars.DIMLDRBLK = "\"_DOT\"";
  Move();
  const std::vector<host::ObjectId> leaders = All<host::LeaderShape>(mark);
  ASSERT_EQ(leaders.size(), 1u);
  EXPECT_EQ(ShapeOf<host::LeaderShape>(leaders[0]).arrowBlock, "");
  EXPECT_EQ(drawing().vars.DIMLDRBLK, "_DOT");
}

TEST_F(MarkerMoveTest, WithoutArrowAPlainLineOnTheCurrentLayer) {
  // Unchecked, the command draws a plain line on the current layer instead of a leader.
  form().SetChecked("CheckBox3", false);
  drawing().vars.CLAYER = "0";
  Move();
  const std::vector<host::ObjectId> lines = All<host::LineShape>(mark);
  ASSERT_EQ(lines.size(), 1u);
  const host::LineShape& l = ShapeOf<host::LineShape>(lines[0]);
  EXPECT_EQ(l.start, (Point{100, 100, 0}));
  EXPECT_NEAR(l.end.x, 127, 1e-9);
  EXPECT_NEAR(l.end.y, 136, 1e-9);
  EXPECT_EQ(Get(lines[0]).layer, "0");
  EXPECT_TRUE(All<host::LeaderShape>(mark).empty());
  EXPECT_FALSE(LeaderSent());
}

TEST_F(MarkerMoveTest, ArrowSizeNotANumberStopsAfterTheMoveWithSettingsUntouched) {
  // "4OO" uses the letter O, so the arrow size is not a number. The move has already run, and the
  // leader step stops without changing any setting.
  form().SetText("Edit14", "4OO");
  Move();
  EXPECT_EQ(ShapeOf<host::CircleShape>(circle).center, (Point{130, 140, 0}));
  EXPECT_FALSE(LeaderSent());
  EXPECT_EQ(drawing().vars.DIMASZ, 2.5);
  EXPECT_EQ(drawing().vars.DIMLDRBLK, "");
}

TEST_F(MarkerMoveTest, AnythingButOneTextAndOneCircleMovesNothing) {
  // Two texts and two circles in the window: the selection is not exactly one of each, so nothing
  // moves.
  AddText("2", {104, 104, 0});  // two texts and a circle in the window
  AddCircle({100, 100, 0}, 3);  // and a second circle
  Move();
  EXPECT_EQ(ShapeOf<host::CircleShape>(circle).center, (Point{100, 100, 0}));
  EXPECT_FALSE(MoveSent());
  EXPECT_TRUE(AllSelectionSetsDeleted());

  // Two texts and no circle also move nothing.
  drawing().entities.clear();
  AddText("1", {100, 100, 0});
  AddText("2", {104, 104, 0});
  Move();
  EXPECT_FALSE(MoveSent());
  EXPECT_TRUE(AllSelectionSetsDeleted());
}

}  // namespace
}  // namespace trivane::commands::testing
