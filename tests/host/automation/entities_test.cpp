// Entities, layers and blocks of the host: extended data, layer and block rules, text
// justification, explode, and the type checks of the members.
#include <cmath>
#include <numbers>

#include "dxf/io.h"
#include "host/bridge/dxf_bridge.h"
#include "host/model/shapes.h"
#include "tests/host/host_fixture.h"

namespace trivane::host::testing {
namespace {

using cad::Value;

// Angles in these tests are in radians, so quarter and half turns are kPi / 2 and kPi.
constexpr double kPi = std::numbers::pi;

// Compares each coordinate on its own, so a failure names the axis that is off by more than tol.
void ExpectNear(const Point& a, const Point& b, double tol) {
  EXPECT_NEAR(a.x, b.x, tol);
  EXPECT_NEAR(a.y, b.y, tol);
  EXPECT_NEAR(a.z, b.z, tol);
}

// gtest builds a new fixture for each test, so every Xdata test starts from a new text "12" at (1,
// 1, 0) with height 400.
class Xdata : public HostFixture {
 protected:
  cad::Text text = ms.AddText("12", {1, 1, 0}, 400);
};

TEST_F(Xdata, RoundTripKeepsCodesAndValueTypes) {
  // Type codes and values are parallel arrays; 1001 opens the application's group with its name,
  // and each later code fixes the variant type the value must have.
  text.SetXdata({1001, 1010, 1000, 1040, 1070, 1071},
                {Value::Text("LT_TRIVANE"), Value::Doubles({4, 5, 3}), Value::Text("メモ"),
                 Value::Double(2.5), Value::Int16(7), Value::Int32(70000)});
  // Looked up in lower case, yet the data stored under "LT_TRIVANE" is found.
  const cad::XdataValues got = text.GetXdata("lt_trivane");
  // Each value keeps its own type: 70000 comes back as a 32-bit integer and the 1010 point as an
  // array of three doubles, not as variants.
  EXPECT_EQ(got.types, Value::Int16s({1001, 1010, 1000, 1040, 1070, 1071}));
  EXPECT_EQ(got.values,
            Value::Array({Value::Text("LT_TRIVANE"), Value::Doubles({4, 5, 3}), Value::Text("メモ"),
                          Value::Double(2.5), Value::Int16(7), Value::Int32(70000)}));
  // Another application's data, or none: both out values come back empty.
  const cad::XdataValues none = text.GetXdata("OTHER");
  EXPECT_TRUE(none.types.IsEmpty());
  EXPECT_TRUE(none.values.IsEmpty());
  // A circle that never had extended data answers like an unknown application.
  EXPECT_TRUE(ms.AddCircle({}, 1).GetXdata("LT_TRIVANE").values.IsEmpty());
}

// A, then B, then A again: A's old group is gone, B's stays, and no third group appears.
TEST_F(Xdata, SettingAnApplicationAgainReplacesOnlyItsData) {
  text.SetXdata({1001, 1000}, {Value::Text("A"), Value::Text("a")});
  text.SetXdata({1001, 1000}, {Value::Text("B"), Value::Text("b")});
  text.SetXdata({1001, 1000}, {Value::Text("A"), Value::Text("a2")});
  EXPECT_EQ(text.GetXdata("A").values, Value::Array({Value::Text("A"), Value::Text("a2")}));
  // An empty application name returns every group, here A's and B's, so the codes appear twice.
  EXPECT_EQ(text.GetXdata("").types, Value::Int16s({1001, 1000, 1001, 1000}));
  EXPECT_TRUE(host->drawing().FindEntity(text.ObjectID())->modified);
}

// Every bad call in the table must fail with its code and leave the data set here untouched.
TEST_F(Xdata, WrongTypesAreRefusedAndTheOldDataStays) {
  text.SetXdata({1001, 1010}, {Value::Text("LT_TRIVANE"), Value::Doubles({4, 5, 3})});
  const Value app = Value::Text("LT_TRIVANE");
  // name only labels the trace; types and values go to the method unchecked, and code is the
  // automation error expected back.
  struct Case {
    const char* name;
    Value types, values;
    std::int32_t code;
  } cases[] = {
      {"types not 16-bit integers", Value::Doubles({1001, 1010}),
       Value::Array({app, Value::Doubles({1, 2, 3})}), cad::kErrorTypeMismatch},
      {"values not variants", Value::Int16s({1001, 1010}), Value::Doubles({1, 2}),
       cad::kErrorTypeMismatch},
      {"lengths differ", Value::Int16s({1001, 1010}), Value::Array({app}), cad::kErrorInvalidArg},
      {"no application first", Value::Int16s({1010}), Value::Array({Value::Doubles({1, 2, 3})}),
       cad::kErrorInvalidArg},
      {"point of two doubles", Value::Int16s({1001, 1010}),
       Value::Array({app, Value::Doubles({1, 2})}), cad::kErrorInvalidArg},
      {"point as a text", Value::Int16s({1001, 1010}), Value::Array({app, Value::Text("1,2,3")}),
       cad::kErrorTypeMismatch},
      {"point as variants", Value::Int16s({1001, 1010}),
       Value::Array({app, Value::Array({Value::Double(1), Value::Double(2), Value::Double(3)})}),
       cad::kErrorTypeMismatch},
      {"real as a text", Value::Int16s({1001, 1040}), Value::Array({app, Value::Text("2.5")}),
       cad::kErrorTypeMismatch},
      {"16-bit integer as a double", Value::Int16s({1001, 1070}),
       Value::Array({app, Value::Double(1)}), cad::kErrorTypeMismatch},
      {"16-bit integer out of range", Value::Int16s({1001, 1070}),
       Value::Array({app, Value::Int32(40000)}), cad::kErrorInvalidArg},
      {"application name as a number", Value::Int16s({1001}), Value::Array({Value::Int16(1)}),
       cad::kErrorTypeMismatch},
      {"not an extended data code", Value::Int16s({1001, 1099}),
       Value::Array({app, Value::Text("x")}), cad::kErrorInvalidArg},
  };
  // A wrong variant type gives a type mismatch; a wrong shape, length, range or code gives an
  // invalid argument. For example, 40000 is above the 16-bit maximum of 32767.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectAutomationError(
        [&] {
          // CallMethod is used instead of the typed wrapper, so malformed arrays reach SetXdata as
          // they are.
          cad::CallMethod(*text.object(), "SetXdata", {c.types, c.values});
        },
        "SetXdata", c.code);
  }
  EXPECT_EQ(text.GetXdata("LT_TRIVANE").values,
            Value::Array({Value::Text("LT_TRIVANE"), Value::Doubles({4, 5, 3})}));
}

// GetXdata's second and third arguments are out parameters, so plain in-values are refused with a
// type mismatch.
TEST_F(Xdata, GetXdataWritesOnlyThroughReferences) {
  text.SetXdata({1001, 1000}, {Value::Text("A"), Value::Text("a")});
  cad::Arg args[3] = {cad::Arg::In(Value::Text("A")), cad::Arg::In(Value()), cad::Arg::In(Value())};
  ExpectAutomationError([&] { cad::CallMethod(*text.object(), "GetXdata", args); }, "GetXdata",
                        cad::kErrorTypeMismatch);
}

class Tables : public HostFixture {};

// A line starts on layer "0" and cannot move to a layer that has not been added; the failed set
// leaves it where it was.
TEST_F(Tables, SettingALayerThatDoesNotExistFails) {
  cad::Line line = ms.AddLine({}, {1, 0, 0});
  EXPECT_EQ(line.Layer(), "0");
  ExpectAutomationError([&] { line.Layer("H_HEN"); }, "Layer", cad::kErrorFailed);
  EXPECT_EQ(line.Layer(), "0");

  cad::Layers layers = doc.Layers();
  layers.Add("H_HEN");
  // Names compare with only a-z folded: the same layer, not a new one.
  EXPECT_EQ(layers.Add("h_hen").Name(), "H_HEN");
  // Layer "0" plus H_HEN: the lower-case Add returned the existing layer with its stored spelling.
  EXPECT_EQ(layers.Count(), 2);
  // Setting the layer takes any a-z case, and the line then reports the layer's stored name.
  line.Layer("h_hen");
  EXPECT_EQ(line.Layer(), "H_HEN");
  // A full-width letter is a different name.
  layers.Add("Ｈ_HEN");
  // The full-width name counts as a new layer, giving "0", H_HEN and the full-width one.
  EXPECT_EQ(layers.Count(), 3);
  ExpectAutomationError([&] { layers.Add("A*B"); }, "Add", cad::kErrorInvalidArg);
}

// A name the host let through once came back only at save, as "invalid layer name", and the whole
// session's result was lost. The collection refuses it where a CAD does, and the drawing saves.
TEST_F(Tables, NamesADrawingFileCannotKeepAreRefusedByAdd) {
  // The literal is split after "\x01" because a hex escape takes every hex digit after it, and
  // "\x01b" would become a single character.
  const std::string refused[] = {"a\tb",
                                 "a\x01"
                                 "b",
                                 "\x1F",
                                 "a\x7F",
                                 "a<b>c",
                                 " a",
                                 "a ",
                                 ""};
  cad::Layers layers = doc.Layers();
  cad::Blocks blocks = doc.Blocks();
  // Each name is tried on both collections, and both must refuse it.
  for (const std::string& name : refused) {
    ExpectAutomationError([&] { layers.Add(name); }, "Add", cad::kErrorInvalidArg);
    ExpectAutomationError([&] { blocks.Add({}, name); }, "Add", cad::kErrorInvalidArg);
  }
  // Only layer "0" is left, since none of the refused names was added.
  EXPECT_EQ(layers.Count(), 1);
  EXPECT_NO_THROW(dxf::Write(ToDocument(host->drawing())));
  // The last error is the message of the final failed call, the block Add with the empty name.
  EXPECT_EQ(host->lastError().value_or(""), "Add: invalid block name \"\"");
}

TEST_F(Tables, ABlockIsDeletedOnlyWhileNothingReferencesIt) {
  cad::Blocks blocks = doc.Blocks();
  // The model and paper spaces take the first two block slots.
  EXPECT_EQ(blocks.Item(0).Name(), "*Model_Space");
  EXPECT_EQ(blocks.Item(1).Name(), "*Paper_Space");
  cad::Block table = blocks.Add({}, "Trivane_1");
  table.AddLine({0, 0, 0}, {10, 0, 0});
  // The reference is created with the name in a different case, yet it reports the spelling the
  // block was added with.
  cad::BlockReference insert = ms.InsertBlock({5, 5, 0}, "TRIVANE_1", 1, 1, 1, 0);
  EXPECT_EQ(insert.Name(), "Trivane_1");

  // Deleting fails for a block with a live reference and for a space block, and inserting an
  // unknown block fails too.
  ExpectAutomationError([&] { table.Delete(); }, "Delete", cad::kErrorFailed);
  ExpectAutomationError([&] { blocks.Item(0).Delete(); }, "Delete", cad::kErrorFailed);
  ExpectAutomationError([&] { ms.InsertBlock({}, "NONE", 1, 1, 1, 0); }, "InsertBlock",
                        cad::kErrorFailed);
  insert.Delete();
  table.Delete();
  // With the reference gone, the block can be deleted: the two spaces remain, and no entity is
  // left in the drawing.
  EXPECT_EQ(blocks.Count(), 2);
  EXPECT_TRUE(host->drawing().entities.empty());
}

TEST_F(Tables, ExplodePlacesCopiesByTheReferenceAndKeepsTheirData) {
  cad::Block def = doc.Blocks().Add({1, 0, 0}, "MARK");
  cad::Text part = def.AddText("7", {2, 0, 0}, 1.0);
  part.Alignment(cad::kAlignmentMiddleCenter);
  part.TextAlignmentPoint({2, 0, 0});
  part.SetXdata({1001, 1010}, {Value::Text("LT_TRIVANE"), Value::Doubles({3, 4, 5})});
  def.AddCircle({2, 0, 0}, 0.5);
  // The stored entity gets a handle and raw groups, 62 and 330, so the test can check which of
  // them the exploded copy keeps.
  Entity& stored = *host->drawing().FindEntity(part.ObjectID());
  stored.handle = "2A";
  stored.passthrough = Passthrough{{62, "1"}, {330, "1F"}};

  // At (100, 200), scale 2, a quarter turn: block point (2,0) lies 1 from the origin (1,0).
  cad::BlockReference ref = ms.InsertBlock({100, 200, 0}, "MARK", 2, 2, 2, kPi / 2);
  // The parts come back in the block's order, text first, then circle. (2,0) less the base (1,0)
  // is (1,0); scaled by 2 it is (2,0); a quarter turn makes it (0,2); adding (100,200) gives
  // (100,202).
  const std::vector<cad::Entity> parts = ref.Explode();
  ASSERT_EQ(parts.size(), 2u);
  cad::Text text(parts[0].object());
  EXPECT_EQ(text.TextString(), "7");
  ExpectNear(text.TextAlignmentPoint(), {100, 202, 0}, 1e-9);
  // Height 1 times scale 2, and the block's rotation is added to the text's rotation of 0.
  EXPECT_NEAR(text.Height(), 2.0, 1e-12);
  EXPECT_NEAR(text.Rotation(), kPi / 2, 1e-12);
  EXPECT_EQ(text.GetXdata("LT_TRIVANE").values,
            Value::Array({Value::Text("LT_TRIVANE"), Value::Doubles({3, 4, 5})}));
  // The copy keeps its colour, not the part's handle or owner.
  const Entity& copy = *host->drawing().FindEntity(text.ObjectID());
  EXPECT_EQ(copy.handle, "");
  // Only group 62 survives; the 330 group is dropped along with the handle.
  EXPECT_EQ(copy.passthrough.Groups(), (std::vector<RawTag>{{62, "1"}}));
  cad::Circle circle(parts[1].object());
  ExpectNear(circle.Center(), {100, 202, 0}, 1e-9);
  // Radius 0.5 times scale 2.
  EXPECT_NEAR(circle.Radius(), 1.0, 1e-12);

  // The parts are the newest entities; the reference stays until it is deleted.
  cad::SelectionSet ss = doc.SelectionSets().Add("S");
  // The last entity selected is the circle, the newest entity created by the explode.
  ss.Select(cad::kSelectLast);
  EXPECT_EQ(ss.Item(0).ObjectID(), circle.ObjectID());
  EXPECT_EQ(ref.EntityName(), "AcDbBlockReference");
}

class Texts : public HostFixture {};

// Left-aligned text has no alignment point of its own, so setting one fails until another
// justification is chosen.
TEST_F(Texts, JustificationKeepsTheAlignmentPointWhileTheTextChanges) {
  // "0.01" is 4 x 0.8 x 300 = 960 wide.
  cad::Text t = ms.AddText("0.01", {5, 0, 0}, 300);
  EXPECT_EQ(t.Alignment(), cad::kAlignmentLeft);
  ExpectAutomationError(
      [&] {
        t.TextAlignmentPoint({5, 0, 0});
      },
      "TextAlignmentPoint", cad::kErrorFailed);
  t.Rotation(kPi / 2);
  t.Alignment(cad::kAlignmentBottomCenter);
  t.TextAlignmentPoint({5, 0, 0});
  // Bottom centre lies half the width, 480, along the text direction from the insertion point. At
  // a quarter turn that direction is +y, so the insertion point is (5, 0 - 480).
  ExpectNear(t.InsertionPoint(), {5, -480, 0}, 1e-9);
  t.Rotation(0);
  ExpectNear(t.TextAlignmentPoint(), {5, 0, 0}, 1e-9);
  // Back at rotation 0 the alignment point stays fixed and the insertion point moves to 5 - 480 =
  // -475 on x.
  ExpectNear(t.InsertionPoint(), {-475, 0, 0}, 1e-9);
  t.Alignment(cad::kAlignmentMiddleCenter);  // stays in place: the point moves to the middle
  // Middle centre is half the height, 300 / 2 = 150, above the baseline, while the glyphs keep
  // their place.
  ExpectNear(t.TextAlignmentPoint(), {5, 150, 0}, 1e-9);
  ExpectNear(t.InsertionPoint(), {-475, 0, 0}, 1e-9);
}

TEST_F(Texts, RotateTurnsAboutTheBasePoint) {
  cad::Text t = ms.AddText("12", {0, 0, 0}, 400);
  t.Alignment(cad::kAlignmentMiddleCenter);
  t.TextAlignmentPoint({100, 100, 0});
  // A half turn about its own alignment point leaves that point fixed and only sets the rotation
  // to kPi.
  t.Rotate({100, 100, 0}, kPi);
  ExpectNear(t.TextAlignmentPoint(), {100, 100, 0}, 1e-9);
  EXPECT_NEAR(t.Rotation(), kPi, 1e-12);
  cad::Text left = ms.AddText("A", {10, 0, 0}, 1);
  left.Rotate({0, 0, 0}, kPi / 2);
  // Left-aligned text moves its insertion point: (10, 0) turned a quarter about the origin is (0,
  // 10).
  ExpectNear(left.InsertionPoint(), {0, 10, 0}, 1e-9);
}

class Members : public HostFixture {};

// Every call goes through CallMethod on the model space object, and the error must name the member
// called.
TEST_F(Members, ValuesOfTheWrongTypeFailNamingTheMember) {
  const Value p = cad::PointToValue({1, 2, 0});
  cad::Object& space = *ms.object();
  struct Case {
    const char* member;
    std::vector<Value> args;
    std::int32_t code;
  } cases[] = {
      {"AddLine", {Value::Doubles({1, 2}), p}, cad::kErrorInvalidArg},
      {"AddLine",
       {Value::Array({Value::Double(1), Value::Double(2), Value::Double(0)}), p},
       cad::kErrorTypeMismatch},
      {"AddLine", {p}, cad::kErrorBadArgCount},
      {"AddText", {Value::Double(12), p, Value::Double(1)}, cad::kErrorTypeMismatch},
      {"AddText", {Value::Text("12"), p, Value::Text("300")}, cad::kErrorTypeMismatch},
      {"AddText", {Value::Text("12"), p, Value::Double(0)}, cad::kErrorInvalidArg},
      {"AddCircle", {p, Value::Double(-1)}, cad::kErrorInvalidArg},
      {"AddPoint", {Value::Text("1,2")}, cad::kErrorTypeMismatch},
      {"AddPoint", {p, p}, cad::kErrorBadArgCount},
      {"AddArc", {p, Value::Double(1)}, cad::kErrorBadArgCount},
      {"AddArc", {p, Value::Double(0), Value::Double(0), Value::Double(1)}, cad::kErrorInvalidArg},
      {"AddArc",
       {p, Value::Double(1), Value::Text("0"), Value::Double(1)},
       cad::kErrorTypeMismatch},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.member);
    ExpectAutomationError([&] { cad::CallMethod(space, c.member, c.args); }, c.member, c.code);
  }
  // No failed call leaves a partly built entity behind.
  EXPECT_TRUE(host->drawing().entities.empty());

  cad::Line line = ms.AddLine({}, {1, 0, 0});
  // EntityName cannot be written, and a line has no Radius; both fail as an unknown member.
  ExpectAutomationError([&] { cad::PutProperty(*line.object(), "EntityName", Value::Text("x")); },
                        "EntityName", cad::kErrorUnknownMember);
  ExpectAutomationError([&] { cad::GetProperty(*line.object(), "Radius"); }, "Radius",
                        cad::kErrorUnknownMember);
}

// A point entity, as a CAD answers for one: its class, its position as Coordinates, moved by
// writing them.
TEST_F(Members, APointIsItsCoordinates) {
  const cad::Entity point = ms.AddPoint({1.5, -2.0, 3.0});
  EXPECT_EQ(point.EntityName(), "AcDbPoint");
  EXPECT_EQ(cad::GetProperty(*point.object(), "Coordinates"), cad::PointToValue({1.5, -2.0, 3.0}));
  // Writing Coordinates moves the stored point itself, as the check of its shape below shows.
  cad::PutProperty(*point.object(), "Coordinates", cad::PointToValue({4, 5, 0}));
  const Entity* e = host->drawing().FindEntity(point.ObjectID());
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(std::get<PointShape>(e->shape).position, (Point{4, 5, 0}));
  EXPECT_EQ(DxfTypeName(*e), "POINT");
}

// ModelSpace.AddArc(center, radius, start, end), angles in radians anticlockwise, and the arc's
// members as a CAD serves them: points in world coordinates, angles about its extrusion. A
// mirrored arc (extrusion (0, 0, -1)) keeps its own angles and gives its world points.
TEST_F(Members, AnArcAddedWithItsAnglesInRadians) {
  cad::Entity arc(cad::CallMethod(*ms.object(), "AddArc",
                                  {cad::PointToValue({1, 2, 0}), Value::Double(2), Value::Double(0),
                                   Value::Double(kPi / 2)})
                      .GetObject());
  cad::Object& o = *arc.object();
  EXPECT_EQ(cad::GetProperty(o, "ObjectName"), Value::Text("AcDbArc"));
  EXPECT_EQ(cad::GetProperty(o, "EntityName"), Value::Text("AcDbArc"));
  EXPECT_EQ(cad::GetProperty(o, "Layer"), Value::Text("0"));
  EXPECT_EQ(cad::GetProperty(o, "Center"), Value::Doubles({1, 2, 0}));
  EXPECT_EQ(cad::GetProperty(o, "Radius"), Value::Double(2));
  EXPECT_EQ(cad::GetProperty(o, "StartAngle"), Value::Double(0));
  EXPECT_EQ(cad::GetProperty(o, "EndAngle"), Value::Double(kPi / 2));
  // The start point is centre + r(cos 0, sin 0) = (3, 2, 0).
  EXPECT_EQ(cad::GetProperty(o, "StartPoint"), Value::Doubles({3, 2, 0}));
  const auto end = cad::GetProperty(o, "EndPoint").GetDoubles();
  // cos(kPi / 2) is not exactly 0 in doubles, so the end point is compared with a tolerance.
  ExpectNear({end[0], end[1], end[2]}, {1, 4, 0}, 1e-15);
  // The arc length is r times the swept angle: 2 x kPi / 2 = kPi.
  EXPECT_NEAR(cad::GetProperty(o, "ArcLength").ToDouble(), kPi, 1e-15);
  EXPECT_EQ(cad::GetProperty(o, "Normal"), Value::Doubles({0, 0, 1}));
  cad::PutProperty(o, "EndAngle", Value::Double(kPi));
  // Setting EndAngle to kPi makes the sweep kPi and marks the entity as modified.
  EXPECT_NEAR(cad::GetProperty(o, "TotalAngle").ToDouble(), kPi, 1e-15);
  EXPECT_EQ(host->drawing().FindEntity(arc.ObjectID())->modified, true);
  EXPECT_EQ(DxfTypeName(*host->drawing().FindEntity(arc.ObjectID())), "ARC");

  // The arc is stored in its own coordinates with extrusion (0, 0, -1), which flips x in world
  // terms: centre (1, 2) becomes (-1, 2) and start point (3, 2) becomes (-3, 2).
  Entity mirrored;
  mirrored.shape = ArcShape{{1, 2, 0}, 2, 0, kPi / 2};
  mirrored.extrusion = {0, 0, -1};
  cad::Entity m = doc.ObjectIdToObject(host->drawing().AddEntity(mirrored));
  EXPECT_EQ(cad::GetProperty(*m.object(), "Center"), Value::Doubles({-1, 2, 0}));
  EXPECT_EQ(cad::GetProperty(*m.object(), "StartPoint"), Value::Doubles({-3, 2, 0}));
  EXPECT_EQ(cad::GetProperty(*m.object(), "StartAngle"), Value::Double(0));
  EXPECT_EQ(cad::GetProperty(*m.object(), "Normal"), Value::Doubles({0, 0, -1}));
}

TEST_F(Members, NamesCompareWithoutCaseAsLateBindingDoes) {
  Drawing& d = host->drawing();
  PolylineShape p;
  p.vertices = {{0, 0, 0}, {10, 0, 0}};
  const ObjectId id = d.AddEntity(Entity{.shape = p});
  cad::Entity e = doc.ObjectIdToObject(id);
  // The lower-case name still finds Coordinates, and the polyline answers with flat x, y pairs.
  EXPECT_EQ(cad::GetProperty(*e.object(), "coordinates"), Value::Doubles({0, 0, 10, 0}));
  // The call is counted once, under the name exactly as it was passed.
  EXPECT_EQ(host->CallCount("coordinates"), 1);
}

TEST_F(Members, AnErasedObjectFailsAndItsIdIsNoLongerFound) {
  cad::Line line = ms.AddLine({}, {1, 0, 0});
  const std::int64_t id = line.ObjectID();
  line.Erase();
  // An erased object fails on every member with the failed code.
  ExpectAutomationError([&] { line.StartPoint(); }, "StartPoint", cad::kErrorFailed);
  // Its id no longer resolves, and it fails with the same invalid-argument code as an id never
  // handed out.
  ExpectAutomationError([&] { doc.ObjectIdToObject(id); }, "ObjectIdToObject",
                        cad::kErrorInvalidArg);
  ExpectAutomationError([&] { doc.ObjectIdToObject(12345); }, "ObjectIdToObject",
                        cad::kErrorInvalidArg);
}

}  // namespace
}  // namespace trivane::host::testing
