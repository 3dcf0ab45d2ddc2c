/*
 * Tests the command that completes a triangle from two picked sides meeting at a corner. The
 * TwoSides fixture queues both picks and runs the command. The tests then check the third side
 * drawn on H_HEN, the number text at the incenter with its side-length record, the labels and the
 * next number. Sides whose ends do not meet give a message and draw nothing. Snap mode is restored
 * after both picks and after a cancel.
 */
#include "commands/two_sides.h"

#include <gtest/gtest.h>

#include <cmath>

#include "command_fixture.h"
#include "geometry/plan.h"

namespace trivane::commands {
namespace {

using cad::sim::EventKind;
using host::UserAnswer;
using testing::CommandTest;
using testing::ExpectTexts;

// Hypotenuse of the 10 by 5 right triangle, about 11.18.
const double kHypotenuse = std::sqrt(125.0);

class TwoSides : public CommandTest {
 protected:
  TwoSides() {
    // Setting applied before every test.
    window.settings.labelHeight.text = "1";
  }  // labels small enough not to hide each other

  void Pick(const Point& first, const Point& second) {
    user().Push(UserAnswer::Pick(first));
    user().Push(UserAnswer::Pick(second));
    // Both picks are queued before the command starts, since it reads them in order.
    CompleteTriangleOnTwoSides(c);
  }
};

struct PickCase {
  const char* name;
  std::vector<host::Shape> sides;
  Point first, second;
  // As the cases show, the record is the first side, then the third, then the second: {10, √125,
  // 5} when the 10-long side is picked first.
  std::vector<double> record;  // of the triangle (corner, far end of the first, of the second)
  // The expected start and end of the third side: the first side's far end, then the second's.
  Point farFirst, farSecond;
};

TEST_F(TwoSides, CornerAndFarEndsInPickOrder) {
  const host::Shape along = host::LineShape{{0, 0, 0}, {10, 0, 0}};
  const host::Shape up = host::LineShape{{0, 5, 0}, {0, 0, 0}};
  const PickCase cases[] = {
      {"first along, then up",
       {along, up},
       {5, 0, 0},
       {0, 2.5, 0},
       {10, kHypotenuse, 5},
       {10, 0, 0},
       {0, 5, 0}},
      {"first up, then along",
       {along, up},
       {0, 2.5, 0},
       {5, 0, 0},
       {5, kHypotenuse, 10},
       {0, 5, 0},
       {10, 0, 0}},
      {"ends 0.005 from the corner",
       {host::LineShape{{0.005, 0, 0}, {10, 0, 0}}, host::LineShape{{0, 5, 0}, {0, 0.005, 0}}},
       {5, 0, 0},
       {0, 2.5, 0},
       {10, kHypotenuse, 5},
       {10, 0, 0},
       {0, 5, 0}},
      {"two segments of one polyline",
       {host::PolylineShape{{{10, 0, 0}, {0, 0, 0}, {0, 5, 0}}, false, 0.0, {}}},
       {5, 0, 0},
       {0, 2.5, 0},
       {10, kHypotenuse, 5},
       {10, 0, 0},
       {0, 5, 0}},
  };
  for (const PickCase& k : cases) {
    SCOPED_TRACE(k.name);
    drawing().entities.clear();
    // Resetting numbering gives every case number 1.
    window.SetNextNumber(1);
    for (const host::Shape& s : k.sides)
      host->CreateEntity(s);
    Pick(k.first, k.second);

    const std::vector<host::ObjectId> lines = All<host::LineShape>();
    ASSERT_FALSE(lines.empty());
    // The third side is the last line added.
    const host::LineShape& third = ShapeOf<host::LineShape>(lines.back());
    EXPECT_EQ(third.start, k.farFirst);
    EXPECT_EQ(third.end, k.farSecond);
    EXPECT_EQ(Get(lines.back()).layer, "H_HEN");
    const std::vector<double> record = RecordOf("1");
    ASSERT_EQ(record.size(), 3u);
    for (int i = 0; i < 3; ++i)
      EXPECT_NEAR(record[i], k.record[i], 1e-12);
    const Point corner{0, 0, 0};
    ExpectTexts(Numbers(), {{Incenter(corner, k.farFirst, k.farSecond), "1"}}, 1e-9);
    EXPECT_EQ(Labels().size(), 3u);
    EXPECT_EQ(window.NextNumber(), 2);
  }
}

TEST_F(TwoSides, SidesThatDoNotJoinShowTheMessage) {
  struct Case {
    const char* name;
    host::Shape first, second;
    Point pick1, pick2;
  } cases[] = {
      {"T joint",
       host::LineShape{{0, 0, 0}, {10, 0, 0}},
       host::LineShape{{5, 0, 0}, {5, 5, 0}},
       {2, 0, 0},
       {5, 3, 0}},
      {"the same line twice",
       host::LineShape{{0, 0, 0}, {10, 0, 0}},
       host::TextShape{},
       {2, 0, 0},
       {7, 0, 0}},
      {"lines meeting far from the ends",
       host::LineShape{{0, 0, 0}, {10, 0, 0}},
       host::LineShape{{20, 5, 0}, {20, 1, 0}},
       {2, 0, 0},
       {20, 3, 0}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    drawing().entities.clear();
    // Clearing the events limits Messages to the current case.
    os.ClearEvents();
    host->CreateEntity(k.first);
    host->CreateEntity(k.second);
    const std::size_t before = drawing().entities.size();
    Pick(k.pick1, k.pick2);
    const std::vector<cad::sim::Event> messages = Messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "2 線分の端点がつながっていません．");
    EXPECT_EQ(messages[0].caption, "Acad_Trivane");
    EXPECT_EQ(drawing().entities.size(), before);
    EXPECT_EQ(window.NextNumber(), 1);
  }
}

TEST_F(TwoSides, BaseAndHeightWritesTheHeightLabelFirstAndItsLineOnTheSideLayer) {
  window.settings.method = AreaMethod::kBaseHeight;
  AddLine({0, 0, 0}, {10, 0, 0});
  AddLine({0, 5, 0}, {0, 0, 0});
  Pick({5, 0, 0}, {0, 2.5, 0});

  // The triangle is given with the corner first. The height from the corner onto the 11.18 side is
  // 10·5/√125 ≈ 4.47.
  const BaseHeight bh = BaseAndHeight({{0, 0, 0}, {10, 0, 0}, {0, 5, 0}});
  const Point foot = *bh.foot;
  // The height label comes first, at the midpoint between the apex and the foot; the base label
  // follows at the hypotenuse's midpoint.
  ExpectTexts(Labels(), {{Midpoint(bh.apex, foot), "4.47"}, {{5, 2.5, 0}, "11.18"}}, 1e-9);
  const std::vector<host::ObjectId> lines = All<host::LineShape>();
  // The two picked sides, the third side and the height line, which starts at the corner and lies
  // on H_HEN.
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(ShapeOf<host::LineShape>(lines[3]).start, (Point{0, 0, 0}));
  EXPECT_EQ(Get(lines[3]).layer, "H_HEN");
  EXPECT_EQ(RecordOf("1").size(), 3u);
}

TEST_F(TwoSides, PicksAreNotSnappedAndSnapModeComesBack) {
  drawing().vars.SNAPMODE = 1;  // a 10-unit grid: (4,0) would snap onto the corner
  AddLine({0, 0, 0}, {10, 0, 0});
  AddLine({0, 5, 0}, {0, 0, 0});
  Pick({4, 0, 0}, {0, 4, 0});
  EXPECT_EQ(drawing().vars.SNAPMODE, 1);
  // An unsnapped result: a snapped pick would not give this record.
  EXPECT_EQ(RecordOf("1"), (std::vector<double>{10, kHypotenuse, 5}));
}

TEST_F(TwoSides, CancelledFirstPickRestoresSnapModeAndDrawsNothing) {
  drawing().vars.SNAPMODE = 1;
  AddLine({0, 0, 0}, {10, 0, 0});
  user().Push(UserAnswer::Cancel());
  window.SetReversalEnabled(true);
  // Cancelling the first pick draws nothing, keeps the number, restores snap and turns reversal
  // off.
  CompleteTriangleOnTwoSides(c);
  EXPECT_EQ(drawing().vars.SNAPMODE, 1);
  EXPECT_EQ(drawing().entities.size(), 1u);
  EXPECT_EQ(window.NextNumber(), 1);
  EXPECT_FALSE(window.reversalEnabled);
}

TEST_F(TwoSides, EndsWithOneEscWithoutWaitingAfterIt) {
  user().Push(UserAnswer::Cancel());
  CompleteTriangleOnTwoSides(c);
  const std::vector<cad::sim::Event>& events = os.events();
  ASSERT_GE(events.size(), 4u);
  // The command's last four events: the window is fronted, Esc (key code 27) goes down, a 5 ms
  // sleep, then Esc comes up, with nothing after it.
  const auto last = events.end() - 4;
  EXPECT_EQ(last[0].kind, EventKind::Fronted);
  EXPECT_EQ(last[1].kind, EventKind::KeyDown);
  EXPECT_EQ(last[2].kind, EventKind::Slept);
  EXPECT_EQ(last[2].value, 5u);
  EXPECT_EQ(last[3].kind, EventKind::KeyUp);
  EXPECT_EQ(last[3].value, 27u);
}

}  // namespace
}  // namespace trivane::commands
