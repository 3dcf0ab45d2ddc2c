// The host as a session: the scripted user and the command log, snapping, the idle-state query
// per product, system variables, call counters and the command interpreter hook.
#include <cctype>
#include <cmath>
#include <numbers>

#include "tests/host/host_fixture.h"

namespace trivane::host::testing {
namespace {

using cad::Value;

constexpr double kPi = std::numbers::pi;

// The tests use host, doc, ms and app, which come from HostFixture; this empty subclass only gives
// the tests their suite name.
class Session : public HostFixture {};

TEST_F(Session, PromptsAndAnswersGoToTheLog) {
  // Answers are queued before the prompt that consumes them; GetPoint takes the queued point
  // instead of waiting.
  host->user().Push(UserAnswer::Point({1234.5, -5.5, 0}));
  cad::Utility u = doc.Utility();
  const Point p = u.GetPoint(std::nullopt, "領域内の１点を指示 : ");
  EXPECT_EQ(p, (Point{1234.5, -5.5, 0}));
  u.Prompt("\r\n点が指示されました.\r\n");
  // The prompt and its answer share one log line. The leading "\r\n" of the Prompt text yields the
  // empty line, and the trailing "\r\n" adds none.
  EXPECT_EQ(host->log().Lines(), (std::vector<std::string>{"領域内の１点を指示 : 1234.5,-5.5", "",
                                                           "点が指示されました."}));
  // Answering a point prompt also records the point in LASTPOINT as three doubles.
  EXPECT_EQ(doc.GetVariable("LASTPOINT"), Value::Doubles({1234.5, -5.5, 0}));
}

TEST_F(Session, APromptWithoutAnswerIsACancel) {
  cad::Utility u = doc.Utility();
  host->user().Push(UserAnswer::Cancel());
  // The queued Cancel is consumed here. The GetEntity below finds the queue empty, which is
  // treated the same way and logged as "*Cancel*".
  ExpectAutomationError([&] { u.GetPoint(std::nullopt, "作成側を指示 : "); }, "GetPoint",
                        cad::kErrorCancelled);
  ExpectAutomationError([&] { u.GetEntity("基準線を選択 : "); }, "GetEntity", cad::kErrorCancelled);
  EXPECT_EQ(host->log().Lines(),
            (std::vector<std::string>{"作成側を指示 : *Cancel*", "基準線を選択 : *Cancel*"}));
  // The same empty-queue cancel, checked this time through the exception's own flag rather than
  // its error code.
  try {
    u.GetPoint(std::nullopt, "");
  } catch (const cad::AutomationError& e) {
    EXPECT_TRUE(e.cancelled());
  }
}

TEST_F(Session, PickingEmptySpaceFailsWithoutCancelling) {
  ms.AddLine({0, 0, 0}, {10, 0, 0});
  // Answers are taken in the order pushed. The pick at (5, 50) lies far from the line on y = 0 and
  // finds nothing; the pick at (5, 0.2) is close enough to select it.
  host->user().Push(UserAnswer::Pick({5, 50, 0}));
  host->user().Push(UserAnswer::Pick({5, 0.2, 0}));
  cad::Utility u = doc.Utility();
  ExpectAutomationError([&] { u.GetEntity("三角形の1辺を選択 : "); }, "GetEntity",
                        cad::kErrorFailed);
  const cad::PickedEntity picked = u.GetEntity("三角形の1辺を選択 : ");
  EXPECT_EQ(picked.entity.EntityName(), "AcDbLine");
  // The picked point comes back as given, not projected onto the line.
  EXPECT_EQ(picked.point, (Point{5, 0.2, 0}));
  // An answer of the wrong kind is a script fault, not a cancel.
  host->user().Push(UserAnswer::All());
  ExpectAutomationError([&] { u.GetPoint(std::nullopt, "p: "); }, "GetPoint", cad::kErrorFailed);
}

TEST_F(Session, PicksSnapToTheGridWhileSnapModeIsOne) {
  host->drawing().vars.VIEWSIZE = 100.0;  // pick box 0.5 either side
  ms.AddLine({0, 3, 0}, {20, 3, 0});
  // The grid is 10 by 10. With SNAPMODE 1, the point (12.4, 17.6, 1) snaps to (10, 20, 1), and z
  // is kept.
  doc.SetVariable("SNAPUNIT", Value::Doubles({10, 10}));
  doc.SetVariable("SNAPMODE", Value::Int16(1));
  cad::Utility u = doc.Utility();
  host->user().Push(UserAnswer::Point({12.4, 17.6, 1}));
  EXPECT_EQ(u.GetPoint(std::nullopt, ""), (Point{10, 20, 1}));
  // The snapped pick lands at (10, 0), away from the line picked at (12, 3).
  host->user().Push(UserAnswer::Pick({12, 3, 0}));
  ExpectAutomationError([&] { u.GetEntity(""); }, "GetEntity", cad::kErrorFailed);

  doc.SetVariable("SNAPMODE", Value::Int16(0));
  host->user().Push(UserAnswer::Point({12.4, 17.6, 0}));
  // With snapping off, the raw point comes back, and the pick at (12, 3) lies on the line y = 3,
  // which runs from x 0 to 20.
  EXPECT_EQ(u.GetPoint(std::nullopt, ""), (Point{12.4, 17.6, 0}));
  host->user().Push(UserAnswer::Pick({12, 3, 0}));
  EXPECT_EQ(u.GetEntity("").entity.EntityName(), "AcDbLine");
}

struct StateCase {
  const char* progId;
  const char* answered;  // the one query the product answers
};

class IdleState : public ::testing::TestWithParam<StateCase> {};

// Of the three idle-state queries, each product answers exactly one. The other two fail as unknown
// members, so a caller cannot learn the product by trying them all and taking the first success.
TEST_P(IdleState, OnlyTheProductsOwnQueryIsAnswered) {
  auto host = Host::Create({.progId = GetParam().progId});
  cad::Application app(host->Application());
  const std::string queries[] = {"GetAcadState", "GetGcadState", "GetZcadState"};
  for (const std::string& q : queries) {
    if (q == GetParam().answered) {
      const Value state = cad::CallMethod(*app.object(), q);
      EXPECT_EQ(cad::GetProperty(*state.GetObject(), "IsQuiescent"), Value::Bool(true));
    } else {
      ExpectAutomationError([&] { cad::CallMethod(*app.object(), q); }, q,
                            cad::kErrorUnknownMember);
    }
  }
}

// The table pins the ProgID-to-query mapping case by case. For example, "GCAD.Application.24"
// answers GetAcadState, while "GCAD.Application.x24" and "Gcad.Application.23" answer
// GetGcadState.
INSTANTIATE_TEST_SUITE_P(Host, IdleState,
                         ::testing::Values(StateCase{"AutoCAD.Application", "GetAcadState"},
                                           StateCase{"BricscadApp.AcadApplication", "GetAcadState"},
                                           StateCase{"ZWCAD.Application", "GetZcadState"},
                                           StateCase{"zwcad.Application.2024", "GetZcadState"},
                                           StateCase{"GCAD.Application", "GetGcadState"},
                                           StateCase{"Gcad.Application.23", "GetGcadState"},
                                           StateCase{"GCAD.Application.24", "GetAcadState"},
                                           StateCase{"GCAD.Application.x24", "GetGcadState"}),
                         // The ProgID as the name, so that the test log reads at a glance.
                         [](const ::testing::TestParamInfo<StateCase>& info) {
                           std::string name;
                           // gtest names allow only letters, digits and underscores, so
                           // "zwcad.Application.2024" becomes "zwcad_Application_2024". The
                           // unsigned char cast keeps isalnum defined for bytes above 127.
                           for (const char ch : std::string(info.param.progId))
                             name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                           return name;
                         });

TEST_F(Session, BusyPollsReportNotQuiescentThenIdle) {
  // Two busy polls: the first two IsQuiescent calls report false and the third reports true. The
  // count runs across both State objects, so it lives on the host.
  host->SetBusyPolls(2);
  EXPECT_FALSE(app.GetAcadState().IsQuiescent());
  cad::State state = app.GetAcadState();
  EXPECT_FALSE(state.IsQuiescent());
  EXPECT_TRUE(state.IsQuiescent());
  EXPECT_EQ(host->CallCount("IsQuiescent"), 3);
}

TEST_F(Session, AngleBaseIsGivenInTheAngleUnits) {
  doc.SetVariable("AUNITS", Value::Int16(0));
  doc.SetVariable("ANGBASE", Value::Double(90.0));
  // With AUNITS 0 the value is taken in degrees and stored in radians, so 90 becomes π/2.
  EXPECT_NEAR(host->drawing().vars.ANGBASE, kPi / 2, 1e-15);
  EXPECT_EQ(doc.GetVariable("ANGBASE"), Value::Double(90.0));
  doc.SetVariable("AUNITS", Value::Int16(3));
  // Reading converts back into the current unit: π/2 in radians (AUNITS 3), and 100 in grads
  // (AUNITS 2).
  EXPECT_NEAR(doc.GetVariable("ANGBASE").ToDouble(), kPi / 2, 1e-15);
  doc.SetVariable("AUNITS", Value::Int16(2));
  EXPECT_NEAR(doc.GetVariable("ANGBASE").ToDouble(), 100.0, 1e-12);
  EXPECT_EQ(doc.GetVariable("AUNITS"), Value::Int16(2));
  EXPECT_EQ(doc.GetVariable("ANGDIR"), Value::Int16(0));
}

TEST_F(Session, SetVariableTakesOnlyTheVariablesOwnType) {
  // A variable accepts only its exact Value kind and range. Int32 is refused where Int16 is
  // wanted, SNAPMODE refuses 2, and LASTPOINT needs three doubles. VIEWSIZE and EXTMAX refuse even
  // a value of their own kind.
  struct Case {
    const char* name;
    Value value;
    bool accepted;
  } cases[] = {
      {"SNAPMODE", Value::Int16(1), true},
      {"SNAPMODE", Value::Int32(1), false},
      {"SNAPMODE", Value::Int16(2), false},
      {"AUNITS", Value::Double(0), false},
      {"ANGBASE", Value::Int16(0), false},
      {"DIMASZ", Value::Double(4), true},
      {"DIMASZ", Value::Text("4"), false},
      {"DIMSCALE", Value::Double(100), true},
      {"DIMLDRBLK", Value::Text("."), true},
      {"DIMLDRBLK", Value::Double(0), false},
      {"LASTPOINT", Value::Doubles({1, 2, 3}), true},
      {"LASTPOINT", Value::Doubles({1, 2}), false},
      {"VIEWSIZE", Value::Double(10), false},
      {"EXTMAX", Value::Doubles({1, 2, 3}), false},
      {"NOSUCHVAR", Value::Int16(0), false},
  };
  for (const Case& c : cases) {
    // Labels any failure with the case, for example "SNAPMODE = ...".
    SCOPED_TRACE(std::string(c.name) + " = " + c.value.Describe());
    if (c.accepted)
      EXPECT_NO_THROW(doc.SetVariable(c.name, c.value));
    else
      ExpectAutomationError([&] { doc.SetVariable(c.name, c.value); }, "SetVariable",
                            cad::kErrorInvalidArg);
  }
  // DIMLDRBLK set to "." reads back as empty text.
  EXPECT_EQ(doc.GetVariable("DIMLDRBLK"), Value::Text(""));
  ExpectAutomationError([&] { doc.GetVariable("NOSUCHVAR"); }, "GetVariable",
                        cad::kErrorInvalidArg);
}

TEST_F(Session, ExtentsFollowTheModelSpaceEntities) {
  // With an empty model space, EXTMIN reports 1e20 on every axis.
  EXPECT_EQ(doc.GetVariable("EXTMIN"), Value::Doubles({1e20, 1e20, 1e20}));
  ms.AddLine({-5, 2, 0}, {10, 4, 0});
  ms.AddCircle({20, 0, 0}, 3);
  doc.Blocks().Add({}, "FAR").AddLine({1000, 1000, 0}, {2000, 2000, 0});
  // The line spans x −5..10 and y 2..4; the circle, centred at (20, 0) with radius 3, spans x
  // 17..23 and y −3..3. That gives (−5, −3, 0) to (23, 4, 0). The line in block FAR is not
  // counted.
  EXPECT_EQ(doc.GetVariable("EXTMIN"), Value::Doubles({-5, -3, 0}));
  EXPECT_EQ(doc.GetVariable("EXTMAX"), Value::Doubles({23, 4, 0}));
}

TEST_F(Session, CallsAreCountedPerMember) {
  cad::Text t = ms.AddText("1", {}, 1);
  t.Alignment(10);
  t.TextAlignmentPoint({1, 1, 0});
  t.Update();
  t.Update();
  doc.Regen(0);
  EXPECT_EQ(host->CallCount("AddText"), 1);
  EXPECT_EQ(host->CallCount("Update"), 2);
  EXPECT_EQ(host->CallCount("Regen"), 1);
  // ActiveDocument, ModelSpace, AddText, Alignment, TextAlignmentPoint, 2 x Update, Regen.
  EXPECT_EQ(host->TotalCalls(), 8);
  // Resetting zeroes every per-member count as well as the total.
  host->ResetCallCounts();
  EXPECT_EQ(host->TotalCalls(), 0);
}

// An interpreter standing in for the host's command line: moves the previous selection by a
// displacement it asks for.
class MovePrevious : public CommandInterpreter {
 public:
  // Records the text verbatim, asks for the second point, moves each entity of the previous
  // selection by the displacement from the origin to that point, then marks the host busy for one
  // poll.
  void Run(Host& host, std::string_view text) override {
    texts.emplace_back(text);
    const Point base{0, 0, 0};
    // A cancelled answer here ends Run before anything moves, as the second SendCommand at the end
    // of the test shows.
    const Point to = host.AskPoint("SendCommand", "Specify second point: ");
    for (ObjectId id : host.previousSelection()) {
      // Ids from the selection that no longer resolve to an entity are skipped.
      if (Entity* e = host.drawing().FindEntity(id))
        ApplyPlacement(*e, Placement::Move(base, to));
    }
    // This makes the next IsQuiescent after the command report false.
    host.SetBusyPolls(1);
  }
  std::vector<std::string> texts;
};

TEST_F(Session, SendCommandEchoesAndHandsTheTextToTheInterpreter) {
  auto interpreter = std::make_unique<MovePrevious>();
  MovePrevious* seen = interpreter.get();
  host->SetInterpreter(std::move(interpreter));
  cad::Circle circle = ms.AddCircle({1, 1, 0}, 1);
  // The pick at (2, 1) lies on the circle of radius 1 around (1, 1), and the CIRCLE filter accepts
  // it. Deleting the set afterwards still leaves it as the previous selection.
  host->user().Push(UserAnswer::Pick({2, 1, 0}));
  cad::SelectionSet ss = doc.SelectionSets().Add("S");
  ss.SelectOnScreen(cad::SelectionFilter::EntityType("CIRCLE"));
  ss.Delete();

  host->user().Push(UserAnswer::Point({10, 20, 0}));
  // The whole string, including its "\r" separators and the typed base point, reaches the
  // interpreter unparsed. The interpreter uses the origin as its base.
  doc.SendCommand("MOVE\rPRE\r\r0.000,0.000,0.000\r");
  EXPECT_EQ(seen->texts, std::vector<std::string>{"MOVE\rPRE\r\r0.000,0.000,0.000\r"});
  // (1, 1) moved by (10, 20) gives (11, 21). The move also flags the entity as modified and sets
  // LASTPOINT from the answered point.
  EXPECT_EQ(circle.Center(), (Point{11, 21, 0}));
  EXPECT_TRUE(host->drawing().FindEntity(circle.ObjectID())->modified);
  EXPECT_EQ(doc.GetVariable("LASTPOINT"), Value::Doubles({10, 20, 0}));
  EXPECT_FALSE(app.GetAcadState().IsQuiescent());

  // A cancelled prompt ends the command; SendCommand itself succeeds.
  EXPECT_NO_THROW(doc.SendCommand("MOVE\rPRE\r\r"));
  const std::vector<std::string> lines = host->log().Lines();
  EXPECT_EQ(lines.back(), "Specify second point: *Cancel*");
  EXPECT_EQ(circle.Center(), (Point{11, 21, 0}));
}

}  // namespace
}  // namespace trivane::host::testing
