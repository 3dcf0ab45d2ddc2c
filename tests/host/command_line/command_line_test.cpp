// The host's command line: typed answers and AutoLISP, the boundary, insert, move and leader
// commands as the system sends them, waiting commands and Esc, unknown commands.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>

#include "cad/connection.h"
#include "cad/link.h"
#include "cad/sim/sim_platform.h"
#include "dxf/io.h"
#include "dxf/tags.h"
#include "host/bridge/dxf_bridge.h"
#include "host/command_line/command_line.h"
#include "tests/host/host_fixture.h"

namespace trivane::host::testing {
namespace {

using Kind = TypedAnswer::Kind;

// --- Typing --------------------------------------------------------------------------------------

struct SplitCase {
  const char* name;
  std::string text;
  std::vector<TypedAnswer> answers;
  std::string unfinished;
};

class SplitTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitTest, AnswersEndAtCrOrBlank) {
  const SplitCase& c = GetParam();
  std::string unfinished;
  EXPECT_EQ(SplitAnswers(c.text, unfinished), c.answers);
  EXPECT_EQ(unfinished, c.unfinished);
}

const SplitCase kSplitCases[] = {
    {"Boundary",
     "_-BOUNDARY A O P \r1234.5679,-5.5000\r\r",
     {{Kind::Text, "_-BOUNDARY"},
      {Kind::Text, "A"},
      {Kind::Text, "O"},
      {Kind::Text, "P"},
      {Kind::Text, ""},
      {Kind::Text, "1234.5679,-5.5000"},
      {Kind::Text, ""}},
     ""},
    {"QuotedFileKeepsItsBlanks",
     "_-INSERT\r\"*C:\\Program Files\\TRIVANE_1.dxf\"\r0.0,0.0 1.0 0.0\r",
     {{Kind::Text, "_-INSERT"},
      {Kind::Text, "*C:\\Program Files\\TRIVANE_1.dxf"},
      {Kind::Text, "0.0,0.0"},
      {Kind::Text, "1.0"},
      {Kind::Text, "0.0"}},
     ""},
    {"LispIsOneAnswer",
     "(command \"_-INSERT\" \"Trivane_1\" \"S\" 1 \"R\" 0)(princ)\r",
     {{Kind::Lisp, "(command \"_-INSERT\" \"Trivane_1\" \"S\" 1 \"R\" 0)(princ)"}},
     ""},
    {"CrLfEndsOnce", "MOVE\r\nPRE\n\r\n", {{Kind::Text, "MOVE"}, {Kind::Text, "PRE"}, {}}, ""},
    {"TextNotYetEnteredWaits", "MOVE\rPR", {{Kind::Text, "MOVE"}}, "PR"},
    {"OpenLispWaits", "(command \"MOVE\"\r", {}, "(command \"MOVE\"\r"},
};

INSTANTIATE_TEST_SUITE_P(CommandLine, SplitTest, ::testing::ValuesIn(kSplitCases),
                         [](const auto& info) { return info.param.name; });

TEST(SplitAnswers, UnfinishedTextJoinsTheNextText) {
  std::string unfinished;
  EXPECT_TRUE(SplitAnswers("MO", unfinished).empty());
  EXPECT_EQ(SplitAnswers("VE\r", unfinished), (std::vector<TypedAnswer>{{Kind::Text, "MOVE"}}));
  EXPECT_EQ(unfinished, "");
}

TEST(EvaluateLisp, CommandTypesItsArgumentsPrincPrints) {
  std::string printed;
  EXPECT_EQ(
      EvaluateLisp("(command \"_-INSERT\" \"Trivane_1\" \"S\" 1 \"R\" 0.5 pause)(princ)", printed),
      (std::vector<TypedAnswer>{{Kind::Text, "_-INSERT"},
                                {Kind::Text, "Trivane_1"},
                                {Kind::Text, "S"},
                                {Kind::Text, "1"},
                                {Kind::Text, "R"},
                                {Kind::Text, "0.5"},
                                {Kind::Pause, ""}}));
  EXPECT_EQ(printed, "");
  EXPECT_TRUE(EvaluateLisp("(princ \"a \\\"b\\\"\")", printed).empty());
  EXPECT_EQ(printed, "a \"b\"");
}

TEST(EvaluateLisp, WhatItCannotEvaluateIsAnError) {
  const char* bad[] = {"(setq a 1)",
                       "(command \"MOVE\"",
                       "(command (ssget))",
                       "42",
                       ")",
                       "(ssget)",
                       "(ssget \"_W\")",
                       "(ssget \"_X\" '((62 . \"1\")))",
                       "(ssget \"_X\" '((8 \"A\")))",
                       "(ssget \"_X\" '((8 . \"A\" . \"B\")))"};
  for (const char* text : bad) {
    std::string printed;
    EXPECT_THROW(EvaluateLisp(text, printed), std::runtime_error) << text;
  }
}

// --- Commands ------------------------------------------------------------------------------------

class CommandLineTest : public HostFixture {
 protected:
  CommandLineTest() { InstallCommandLine(*host); }

  Drawing& drawing() { return host->drawing(); }
  ObjectId Add(Shape shape) { return host->CreateEntity(std::move(shape)); }
  const Entity& Get(ObjectId id) { return *drawing().FindEntity(id); }
  ObjectId Newest() { return drawing().Newest().value_or(0); }
  bool Logged(std::string_view line) {
    for (const std::string& l : host->log().Lines()) {
      if (l == line)
        return true;
    }
    return false;
  }
  bool LoggedStartingWith(std::string_view start) {
    for (const std::string& l : host->log().Lines()) {
      if (l.starts_with(start))
        return true;
    }
    return false;
  }
  bool Quiescent() { return app.GetAcadState().IsQuiescent(); }

  void AddRectangleHalves() {  // two squares sharing the edge x = 10
    Add(PolylineShape{{{0, 0, 0}, {20, 0, 0}, {20, 10, 0}, {0, 10, 0}}, true, 0.0, {}});
    Add(LineShape{{10, 10, 0}, {10, 0, 0}});
  }
};

// --- BOUNDARY

TEST_F(CommandLineTest, BoundaryMakesTheRegionsPolylineOnTheCurrentLayer) {
  AddRectangleHalves();
  drawing().AddLayer("WORK");
  drawing().vars.CLAYER = "WORK";
  drawing().vars.LASTPOINT = {1, 2, 3};

  doc.SendCommand("_-BOUNDARY A O P \r15.0000,5.0000\r\r");
  const Entity& made = Get(Newest());
  const auto* outline = std::get_if<PolylineShape>(&made.shape);
  ASSERT_NE(outline, nullptr);
  EXPECT_TRUE(outline->closed);
  EXPECT_EQ(outline->vertices,
            (std::vector<Point>{{10, 0, 0}, {20, 0, 0}, {20, 10, 0}, {10, 10, 0}}));
  EXPECT_EQ(made.layer, "WORK");
  EXPECT_EQ(drawing().vars.LASTPOINT, (Point{1, 2, 3}));
  EXPECT_TRUE(Logged("BOUNDARY created 1 polyline"));
  EXPECT_TRUE(Quiescent());

  // The other half gets its own region.
  doc.SendCommand("_-BOUNDARY A O P \r5.0000,5.0000\r\r");
  EXPECT_EQ(std::get<PolylineShape>(Get(Newest()).shape).vertices,
            (std::vector<Point>{{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}}));
}

// A boundary set of chosen layers, typed as an AutoLISP selection: the cut on its own layer is
// left out, and the lot is traced whole; a set of no lot lines traces nothing.
TEST_F(CommandLineTest, BoundarySetOfLayersLeavesTheOthersOut) {
  AddRectangleHalves();
  drawing().AddLayer("CUT-1");
  Entity& cut = *drawing().FindEntity(Newest());
  cut.layer = "CUT-1";
  doc.SendCommand(
      "_-BOUNDARY A B N (ssget \"_X\" '((410 . \"Model\") (-4 . \"<NOT\") (8 . \"CUT`-1\") "
      "(-4 . \"NOT>\"))) \rO P \r15.0000,5.0000\r\r");
  EXPECT_EQ(std::get<PolylineShape>(Get(Newest()).shape).vertices,
            (std::vector<Point>{{0, 0, 0}, {20, 0, 0}, {20, 10, 0}, {0, 10, 0}}));
  EXPECT_TRUE(Logged("1 found"));
  const ObjectId newest = Newest();
  doc.SendCommand("_-BOUNDARY A B N (ssget \"_X\" '((8 . \"CUT*\"))) \rO P \r15,5\r\r");
  EXPECT_EQ(Newest(), newest);
  EXPECT_TRUE(Logged("BOUNDARY created 0 polylines"));
  // Everything again: the cut counts.
  doc.SendCommand("_-BOUNDARY A B E O P \r15,5\r\r");
  EXPECT_EQ(std::get<PolylineShape>(Get(Newest()).shape).vertices,
            (std::vector<Point>{{10, 0, 0}, {20, 0, 0}, {20, 10, 0}, {10, 10, 0}}));
}

TEST_F(CommandLineTest, BoundaryOutsideEveryRegionMakesNothing) {
  AddRectangleHalves();
  const ObjectId newest = Newest();
  const std::size_t count = drawing().entities.size();
  doc.SendCommand("_-BOUNDARY A O P \r50.0000,5.0000\r\r");
  EXPECT_EQ(Newest(), newest);
  EXPECT_EQ(drawing().entities.size(), count);
  EXPECT_TRUE(Logged("Valid boundary not found."));
  EXPECT_TRUE(Logged("BOUNDARY created 0 polylines"));
}

TEST_F(CommandLineTest, BoundaryOfAClockwisePolylineRunsAnticlockwise) {
  Add(PolylineShape{{{0, 10, 0}, {10, 10, 0}, {10, 0, 0}, {0, 0, 0}}, true, 0.0, {}});
  doc.SendCommand("_-BOUNDARY A O P \r2.0000,3.0000\r\r");
  EXPECT_EQ(std::get<PolylineShape>(Get(Newest()).shape).vertices,
            (std::vector<Point>{{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}}));
}

// The boundary objects are kept from one command to the next: what was erased, added, moved or
// put in the drawing's place since counts at the next pick.
TEST_F(CommandLineTest, BoundaryFollowsTheDrawingBetweenCommands) {
  AddRectangleHalves();
  const ObjectId shared = Newest();
  const auto traced = [&](const char* pick) {
    doc.SendCommand(std::string("_-BOUNDARY A O P \r") + pick + "\r\r");
    const auto outline = std::get<PolylineShape>(Get(Newest()).shape).vertices;
    drawing().EraseEntity(Newest());
    return outline;
  };
  EXPECT_EQ(traced("15,5"), (std::vector<Point>{{10, 0, 0}, {20, 0, 0}, {20, 10, 0}, {10, 10, 0}}));
  drawing().EraseEntity(shared);
  EXPECT_EQ(traced("15,5"), (std::vector<Point>{{0, 0, 0}, {20, 0, 0}, {20, 10, 0}, {0, 10, 0}}));
  Add(LineShape{{12, 10, 0}, {12, 0, 0}});
  EXPECT_EQ(traced("15,5"), (std::vector<Point>{{12, 0, 0}, {20, 0, 0}, {20, 10, 0}, {12, 10, 0}}));
  doc.SendCommand("MOVE\r12,5\r\r0,0\r4,0\r");
  EXPECT_EQ(traced("15,5"), (std::vector<Point>{{0, 0, 0}, {16, 0, 0}, {16, 10, 0}, {0, 10, 0}}));
  drawing() = Drawing();
  Add(PolylineShape{{{0, 0, 0}, {30, 0, 0}, {30, 30, 0}, {0, 30, 0}}, true, 0.0, {}});
  EXPECT_EQ(traced("15,5"), (std::vector<Point>{{0, 0, 0}, {30, 0, 0}, {30, 30, 0}, {0, 30, 0}}));
}

// The boundary set is what the view shows: a long lot whose far end lies outside the view has no
// region until the view takes the end in. Its long sides, partly in view, take part.
TEST_F(CommandLineTest, BoundaryTakesOnlyTheObjectsInTheView) {
  Add(LineShape{{0, 0, 0}, {100, 0, 0}});
  Add(LineShape{{100, 0, 0}, {100, 10, 0}});
  Add(LineShape{{100, 10, 0}, {0, 10, 0}});
  Add(LineShape{{0, 10, 0}, {0, 0, 0}});
  drawing().vars.VIEWCTR = {5, 5, 0};
  drawing().vars.VIEWSIZE = 20;  // 32 wide: x from -11 to 21
  doc.SendCommand("_-BOUNDARY A O P \r5.0000,5.0000\r\r");
  EXPECT_TRUE(Logged("Valid boundary not found."));
  EXPECT_TRUE(Logged("BOUNDARY created 0 polylines"));

  drawing().vars.VIEWSIZE = 130;
  doc.SendCommand("_-BOUNDARY A O P \r5.0000,5.0000\r\r");
  EXPECT_EQ(std::get<PolylineShape>(Get(Newest()).shape).vertices,
            (std::vector<Point>{{0, 0, 0}, {100, 0, 0}, {100, 10, 0}, {0, 10, 0}}));
}

// A lot fronting a curved road: the arc of the file bounds it, and the outline carries the arc as
// the bulge of its segment; its ends are the lines' corners.
TEST_F(CommandLineTest, BoundaryOfALotWithAnArcFrontage) {
  const std::string file =
      "0\nSECTION\n2\nENTITIES\n"
      "0\nLINE\n8\n0\n10\n0\n20\n0\n11\n10\n21\n0\n"
      "0\nLINE\n8\n0\n10\n10\n20\n0\n11\n10\n21\n10\n"
      "0\nARC\n8\n0\n10\n5\n20\n5\n40\n7.0710678118654755\n50\n45\n51\n135\n"
      "0\nLINE\n8\n0\n10\n0\n20\n10\n11\n0\n21\n0\n"
      "0\nENDSEC\n0\nEOF\n";
  drawing() = LoadDrawing(dxf::Read(file));
  for (const char* pick : {"5.0000,5.0000", "5.0000,11.0000"}) {
    doc.SendCommand(std::string("_-BOUNDARY A O P \r") + pick + "\r\r");
    const auto& outline = std::get<PolylineShape>(Get(Newest()).shape);
    EXPECT_EQ(outline.vertices,
              (std::vector<Point>{{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}}))
        << pick;
    ASSERT_EQ(outline.bulges.size(), 4u) << pick;
    EXPECT_EQ(outline.bulges[0], 0.0);
    EXPECT_NEAR(outline.bulges[2], std::tan(std::numbers::pi / 8), 1e-15);
  }
}

// The area inside a closed outline with bulges: the polygon's, and each arc's segment beside its
// chord (the shoelace formula and the circular segment's (angle - sin angle) r^2 / 2).
double OutlineArea(const PolylineShape& p) {
  double area = 0.0;
  const std::size_t n = p.vertices.size();
  for (std::size_t i = 0; i < n; ++i) {
    const Point& a = p.vertices[i];
    const Point& b = p.vertices[(i + 1) % n];
    area += (a.x * b.y - b.x * a.y) / 2;
    const double bulge = i < p.bulges.size() ? p.bulges[i] : 0.0;
    if (bulge == 0.0)
      continue;
    const double angle = 4 * std::atan(bulge);
    const double r = std::hypot(b.x - a.x, b.y - a.y) / (2 * std::sin(std::fabs(angle) / 2));
    area += (angle - std::sin(angle)) * r * r / 2;
  }
  return area;
}

std::string Entities(const std::string& records) {
  return "0\nSECTION\n2\nENTITIES\n" + records + "0\nENDSEC\n0\nEOF\n";
}

std::string DxfLine(Point a, Point b) {
  const auto n = [](double v) { return std::string(dxf::DoubleTag(0, v).value.view()); };
  return "0\nLINE\n8\n0\n10\n" + n(a.x) + "\n20\n" + n(a.y) + "\n11\n" + n(b.x) + "\n21\n" +
         n(b.y) + "\n";
}

// A lot at a cul-de-sac: the turning circle is a CIRCLE, the lot lines run from points on it to
// the block's far side. The circle closes the lot; without it the lot lines would dangle and the
// pick would give the whole block. The side along the circle comes back as its arc, bent away
// from the lot (clockwise on the anticlockwise outline).
TEST_F(CommandLineTest, BoundaryOfALotAtACulDeSacDrawnAsACircle) {
  const double r = 15.2, top = 41.0;
  const double c = std::cos(std::numbers::pi / 3), sn = std::sin(std::numbers::pi / 3);
  const Point right{r * c, r * sn, 0}, left{-r * c, r * sn, 0};
  const Point rightTop{top / sn * c, top, 0}, leftTop{-top / sn * c, top, 0};
  const std::string file = Entities(
      "0\nCIRCLE\n8\n0\n10\n0\n20\n0\n40\n15.2\n" + DxfLine({-60, -60, 0}, {60, -60, 0}) +
      DxfLine({60, -60, 0}, {60, top, 0}) + DxfLine({60, top, 0}, {-60, top, 0}) +
      DxfLine({-60, top, 0}, {-60, -60, 0}) + DxfLine(right, rightTop) + DxfLine(left, leftTop));
  drawing() = LoadDrawing(dxf::Read(file));
  drawing().vars.VIEWSIZE = 200;
  doc.SendCommand("_-BOUNDARY A O P \r0.0000,30.0000\r\r");
  const auto& lot = std::get<PolylineShape>(Get(Newest()).shape);
  ASSERT_EQ(lot.vertices.size(), 4u);
  ASSERT_EQ(lot.bulges.size(), 4u);
  EXPECT_EQ(std::count(lot.bulges.begin(), lot.bulges.end(), 0.0), 3);
  EXPECT_NEAR(*std::min_element(lot.bulges.begin(), lot.bulges.end()),
              -std::tan(std::numbers::pi / 12), 1e-12);
  // The triangle from the centre less the circle's sixth: 849.56 square units.
  const double expected = top * top * c / sn - r * r * std::numbers::pi / 6;
  EXPECT_NEAR(OutlineArea(lot), expected, 1e-9);
  EXPECT_NEAR(expected, 849.56, 0.01);

  // The circle itself is a region too, its outline two halves.
  doc.SendCommand("_-BOUNDARY A O P \r0.0000,0.0000\r\r");
  const auto& bulb = std::get<PolylineShape>(Get(Newest()).shape);
  ASSERT_EQ(bulb.bulges.size(), 4u);  // split where the lot lines meet it
  EXPECT_NEAR(OutlineArea(bulb), std::numbers::pi * r * r, 1e-9);
}

// A lot whose back side is a SPLINE (a clamped cubic): its outline follows the spline through
// vertices on it, from the spline's end points exactly, and holds the area under the curve.
TEST_F(CommandLineTest, BoundaryFollowsASideDrawnAsASpline) {
  const std::string spline =
      "0\nSPLINE\n8\n0\n70\n8\n71\n3\n72\n8\n73\n4\n74\n0\n"
      "40\n0\n40\n0\n40\n0\n40\n0\n40\n1\n40\n1\n40\n1\n40\n1\n"
      "10\n30\n20\n20\n30\n0\n10\n20\n20\n26\n30\n0\n10\n10\n20\n26\n30\n0\n10\n0\n20\n20\n30\n0\n";
  drawing() = LoadDrawing(
      dxf::Read(Entities(DxfLine({0, 0, 0}, {30, 0, 0}) + DxfLine({30, 0, 0}, {30, 20, 0}) +
                         spline + DxfLine({0, 20, 0}, {0, 0, 0}))));
  doc.SendCommand("_-BOUNDARY A O P \r15.0000,10.0000\r\r");
  const auto& lot = std::get<PolylineShape>(Get(Newest()).shape);
  ASSERT_GT(lot.vertices.size(), 10u);
  EXPECT_TRUE(lot.bulges.empty());
  EXPECT_EQ(lot.vertices[2], (Point{30, 20, 0}));
  EXPECT_EQ(lot.vertices.back(), (Point{0, 20, 0}));
  // The Bezier's area over the chord: the integral of y dx along it, summed finely.
  double above = 0.0;
  const auto at = [](double t) {
    const double u = 1 - t;
    return Point{30 * u * u * u + 3 * 20 * u * u * t + 3 * 10 * u * t * t,
                 3 * 6 * u * u * t + 3 * 6 * u * t * t, 0};
  };
  constexpr int kSteps = 200000;
  for (int i = 0; i < kSteps; ++i) {
    const Point a = at(static_cast<double>(i) / kSteps),
                b = at(static_cast<double>(i + 1) / kSteps);
    above += (a.x - b.x) * (a.y + b.y) / 2;
  }
  // Flattened within 1e-4 units over a side about 32 long.
  EXPECT_NEAR(above, 90, 1e-6);  // x runs evenly from 30 to 0: 30 x the mean of 0, 6, 6, 0
  EXPECT_NEAR(OutlineArea(lot), 600 + above, 32 * 1e-4);
}

// Two lots of 600 divided by a polyline mirrored as exploding a mirrored block leaves it:
// extrusion (0, 0, -1), its points stored with x negated. The host places it at x = 30, where
// the CAD draws it, and traces two lots, not one over the whole block.
TEST_F(CommandLineTest, BoundarySeesAMirroredPolylineWhereItIsDrawn) {
  const std::string divider =
      "0\nLWPOLYLINE\n100\nAcDbEntity\n8\n0\n100\nAcDbPolyline\n90\n3\n70\n0\n38\n0.0\n"
      "10\n-30\n20\n0\n10\n-30\n20\n12\n10\n-30\n20\n20\n210\n0\n220\n0\n230\n-1\n";
  const std::string file =
      "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1015\n0\nENDSEC\n" +
      Entities(DxfLine({0, 0, 0}, {60, 0, 0}) + DxfLine({60, 0, 0}, {60, 20, 0}) +
               DxfLine({60, 20, 0}, {0, 20, 0}) + DxfLine({0, 20, 0}, {0, 0, 0}) + divider);
  drawing() = LoadDrawing(dxf::Read(file));
  for (const char* pick : {"15.0000,10.0000", "45.0000,10.0000"}) {
    doc.SendCommand(std::string("_-BOUNDARY A O P \r") + pick + "\r\r");
    ASSERT_TRUE(Logged("BOUNDARY created 1 polyline")) << pick;
    EXPECT_NEAR(OutlineArea(std::get<PolylineShape>(Get(Newest()).shape)), 600, 1e-9) << pick;
  }
}

// An arc drawn in the session (ModelSpace.AddArc, angles in radians) bounds as the file's arcs
// do, and so does a mirrored one: its ends and its run placed as the CAD places them.
TEST_F(CommandLineTest, BoundaryTakesArcsOfTheSessionAndMirroredArcs) {
  Add(LineShape{{0, 0, 0}, {10, 0, 0}});
  Add(LineShape{{10, 0, 0}, {10, 10, 0}});
  Add(LineShape{{0, 10, 0}, {0, 0, 0}});
  const double r = std::sqrt(50.0);
  cad::CallMethod(
      *ms.object(), "AddArc",
      {cad::Value::Doubles({5, 5, 0}), cad::Value::Double(r),
       cad::Value::Double(std::numbers::pi / 4), cad::Value::Double(3 * std::numbers::pi / 4)});
  doc.SendCommand("_-BOUNDARY A O P \r5.0000,11.0000\r\r");
  const PolylineShape lot = std::get<PolylineShape>(Get(Newest()).shape);
  ASSERT_EQ(lot.bulges.size(), 4u);
  EXPECT_NEAR(lot.bulges[2], std::tan(std::numbers::pi / 8), 1e-15);

  // The same arc stored mirrored: centre (-5, 5), from 45 to 135 degrees about (0, 0, -1).
  drawing().EraseEntity(Newest());  // the outline
  drawing().EraseEntity(Newest());  // the arc
  Entity mirrored;
  mirrored.shape = ArcShape{{-5, 5, 0}, r, std::numbers::pi / 4, 3 * std::numbers::pi / 4};
  mirrored.extrusion = {0, 0, -1};
  drawing().AddEntity(mirrored);
  doc.SendCommand("_-BOUNDARY A O P \r5.0000,11.0000\r\r");
  const auto& again = std::get<PolylineShape>(Get(Newest()).shape);
  ASSERT_EQ(again.bulges.size(), 4u);
  EXPECT_NEAR(OutlineArea(again), OutlineArea(lot), 1e-9);
}

// --- INSERT of a DXF file, exploded

// A file like the program's marker file: R12, one middle-centred TEXT on a Japanese layer (in code
// page 932, the file naming none) carrying the triangle record.
std::string MarkerLikeFile() {
  const std::string layer = "\x95\xb6\x8e\x9a";  // 文字 in code page 932
  std::string s;
  const auto add = [&](std::string_view code, std::string_view value) {
    s.append(code).append("\r\n").append(value).append("\r\n");
  };
  add("  0", "SECTION"), add("  2", "HEADER"), add("  9", "$ACADVER"), add("  1", "AC1009");
  add("  0", "ENDSEC");
  add("  0", "SECTION"), add("  2", "TABLES"), add("  0", "TABLE"), add("  2", "APPID");
  add("  0", "APPID"), add("  2", "LT_TRIVANE"), add(" 70", "0"), add("  0", "ENDTAB");
  add("  0", "ENDSEC");
  add("  0", "SECTION"), add("  2", "ENTITIES"), add("  0", "TEXT");
  add("  8", layer), add("  6", "BYLAYER"), add(" 62", "256"), add(" 48", "1.0");
  add(" 10", "1.0"), add(" 20", "1.0"), add(" 11", "1.0"), add(" 21", "1.0");
  add("  1", "7"), add(" 40", "0.4"), add(" 41", "1.0"), add(" 50", "0.0");
  add(" 72", "1"), add(" 73", "2");
  add("1001", "LT_TRIVANE"), add("1010", "4.0"), add("1020", "5.0"), add("1030", "3.0");
  add("  0", "ENDSEC"), add("  0", "EOF");
  return s;
}

class InsertFileTest : public CommandLineTest {
 protected:
  InsertFileTest() {
    std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::replace(name.begin(), name.end(), '/', '_');
    folder_ = std::filesystem::temp_directory_path() / ("trivane-cmdline-" + name);
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
  }
  ~InsertFileTest() override {
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }

  std::string Write(const std::string& fileName, const std::string& bytes) {
    const std::filesystem::path path = folder_ / fileName;
    std::ofstream(path, std::ios::binary) << bytes;
    return path.string();
  }
  static std::string InsertCommand(const std::string& path, std::string_view placement) {
    return "_-INSERT\r\"*" + path + "\"\r" + std::string(placement) + "\r";
  }

 private:
  std::filesystem::path folder_;
};

struct PlacementCase {
  const char* name;
  const char* typed;  // insertion point, scale, rotation
  Point at;           // where the text's alignment point lands
  double height;
  double rotation;
  double tolerance;
};

class InsertPlacementTest : public InsertFileTest,
                            public ::testing::WithParamInterface<PlacementCase> {};

TEST_P(InsertPlacementTest, TheTextArrivesWithItsRecordAndTheBlockStays) {
  const PlacementCase& c = GetParam();
  const ObjectId before = Newest();
  doc.SendCommand(InsertCommand(Write("TRIVANE_3.dxf", MarkerLikeFile()), c.typed));

  const ObjectId id = Newest();
  ASSERT_NE(id, before);
  const Entity& e = Get(id);
  const auto* text = std::get_if<TextShape>(&e.shape);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->string, "7");
  EXPECT_EQ(text->alignment, 10);
  EXPECT_NEAR(text->alignmentPoint.x, c.at.x, c.tolerance);
  EXPECT_NEAR(text->alignmentPoint.y, c.at.y, c.tolerance);
  EXPECT_NEAR(text->height, c.height, c.tolerance);
  EXPECT_NEAR(text->rotation, c.rotation, c.tolerance);
  EXPECT_EQ(e.layer, "文字");
  EXPECT_EQ(e.owner, drawing().ModelSpaceId());
  ASSERT_EQ(e.xdata.size(), 1u);
  EXPECT_EQ(e.xdata[0].application, "LT_TRIVANE");
  ASSERT_EQ(e.xdata[0].items.size(), 1u);
  EXPECT_EQ(e.xdata[0].items[0].code, 1010);
  EXPECT_EQ(e.xdata[0].items[0].value, (XdataValue{Point{4, 5, 3}}));

  // Exploded: no reference stays; the block definition named after the file does.
  for (const auto& [other, entity] : drawing().entities)
    EXPECT_FALSE(std::holds_alternative<InsertShape>(entity.shape));
  const BlockRecord* block = drawing().FindBlock("TRIVANE_3");
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(drawing().EntitiesOf(block->id).size(), 1u);
  EXPECT_TRUE(Quiescent());
}

const PlacementCase kPlacements[] = {
    {"AtTheOrigin", "0.0,0.0 1.0 0.0", {1, 1, 0}, 0.4, 0.0, 1e-12},
    // Scale 2 and a quarter turn about the insertion point (12, 20): (1, 1) -> (10, 22).
    {"MovedScaledTurned", "12,20 2 90", {10, 22, 0}, 0.8, std::numbers::pi / 2, 1e-9},
};

INSTANTIATE_TEST_SUITE_P(CommandLine, InsertPlacementTest, ::testing::ValuesIn(kPlacements),
                         [](const auto& info) { return info.param.name; });

TEST_F(InsertFileTest, AFileThatCannotBeReadAddsNothing) {
  const std::string files[] = {
      (std::filesystem::temp_directory_path() / "no-such-dir" / "TRIVANE_1.dxf").string(),
      Write("TRIVANE_2.dxf", "  0\r\nSECTION\r\n  2\r\nENTITIES\r\n  0")};
  for (const std::string& path : files) {
    host->log().Clear();
    const std::size_t count = drawing().entities.size();
    const std::size_t blocks = drawing().blocks.size();
    doc.SendCommand(InsertCommand(path, "0.0,0.0 1.0 0.0"));
    EXPECT_EQ(drawing().entities.size(), count) << path;
    EXPECT_EQ(drawing().blocks.size(), blocks) << path;
    EXPECT_TRUE(LoggedStartingWith("Cannot insert \"" + path + "\"")) << host->log().Text();
    // The answers typed after the file name are dropped, not run as commands.
    EXPECT_FALSE(LoggedStartingWith("Unknown command")) << host->log().Text();
  }
}

TEST_F(InsertFileTest, ADamagedFileIsRepairedAsOpeningRepairsItAndEachRepairIsTold) {
  // An old writer's stray 0/ENDSEC inside HEADER (line 9), with a variable after it.
  std::string text = MarkerLikeFile();
  const std::string endsec = "  0\r\nENDSEC\r\n";
  text.insert(text.find(endsec), endsec + "  9\r\n$INSUNITS\r\n 70\r\n4\r\n");
  const std::string path = Write("TRIVANE_4.dxf", text);
  host->log().Clear();
  const ObjectId before = Newest();
  doc.SendCommand(InsertCommand(path, "0.0,0.0 1.0 0.0"));
  ASSERT_NE(Newest(), before) << host->log().Text();
  EXPECT_TRUE(std::holds_alternative<TextShape>(Get(Newest()).shape));
  EXPECT_TRUE(Logged(path +
                     ": repaired: stray 0/ENDSEC removed, the section goes on: 1 time, first at "
                     "line 9"))
      << host->log().Text();
}

// --- INSERT of a block at the user's point

constexpr const char* kTableInsert =
    "(command \"_-INSERT\" \"Trivane_1\" \"S\" 1 \"R\" 0)(princ)\r";

TEST_F(CommandLineTest, BlockInsertTakesTheUsersPoint) {
  Add(LineShape{{0, 0, 0}, {1, 0, 0}});
  drawing().AddBlock("TRIVANE_1");
  host->user().Push(UserAnswer::Point({100, 200, 0}));
  doc.SendCommand(kTableInsert);

  const auto* ref = std::get_if<InsertShape>(&Get(Newest()).shape);
  ASSERT_NE(ref, nullptr);
  EXPECT_EQ(ref->block, "TRIVANE_1");
  EXPECT_EQ(ref->insertion, (Point{100, 200, 0}));
  EXPECT_EQ(ref->xscale, 1.0);
  EXPECT_EQ(ref->yscale, 1.0);
  EXPECT_EQ(ref->rotation, 0.0);
  EXPECT_TRUE(Logged("Specify insertion point: 100,200"));
  EXPECT_TRUE(Quiescent());
}

TEST_F(CommandLineTest, BlockInsertCancelledOrUnknownAddsNothing) {
  drawing().AddBlock("Trivane_1");
  const std::size_t count = drawing().entities.size();

  doc.SendCommand(kTableInsert);  // the user has no answer: a cancel
  EXPECT_EQ(drawing().entities.size(), count);
  EXPECT_EQ(host->log().Lines().back(), "Specify insertion point: *Cancel*");
  EXPECT_TRUE(Quiescent());

  host->user().Push(UserAnswer::Point({1, 2, 0}));
  doc.SendCommand("(command \"_-INSERT\" \"NOPE\" \"S\" 1 \"R\" 0)(princ)\r");
  EXPECT_EQ(drawing().entities.size(), count);
  EXPECT_TRUE(Logged("Block \"NOPE\" not found."));
  EXPECT_EQ(host->user().Remaining(), 1u) << "nothing was asked";
}

// --- MOVE and LEADER

TEST_F(CommandLineTest, MoveTakesThePreviousSelectionToTheUsersPoint) {
  const ObjectId circle = Add(CircleShape{{100, 100, 0}, 5});
  TextShape t;
  t.string = "3";
  t.alignment = 10;
  t.alignmentPoint = {100, 100, 0};
  t.insertion = InsertionFromAnchor(t, t.alignmentPoint);
  const ObjectId text = Add(t);
  const ObjectId other = Add(LineShape{{0, 0, 0}, {10, 0, 0}});
  host->SetPreviousSelection({text, circle});

  host->user().Push(UserAnswer::Point({130, 140, 0}));
  doc.SendCommand("MOVE\rPRE\r\r100.000,100.000,0.000\r");
  EXPECT_EQ(std::get<CircleShape>(Get(circle).shape).center, (Point{130, 140, 0}));
  EXPECT_EQ(std::get<TextShape>(Get(text).shape).alignmentPoint, (Point{130, 140, 0}));
  EXPECT_EQ(std::get<LineShape>(Get(other).shape).start, (Point{0, 0, 0}));
  EXPECT_EQ(drawing().vars.LASTPOINT, (Point{130, 140, 0}));
  EXPECT_TRUE(Logged("Specify second point: 130,140"));

  // Cancelled at the second point: nothing moves, LASTPOINT stays.
  doc.SendCommand("MOVE\rPRE\r\r130.000,140.000,0.000\r");
  EXPECT_EQ(std::get<CircleShape>(Get(circle).shape).center, (Point{130, 140, 0}));
  EXPECT_EQ(drawing().vars.LASTPOINT, (Point{130, 140, 0}));
  EXPECT_EQ(host->log().Lines().back(), "Specify second point: *Cancel*");
}

struct LeaderCase {
  const char* name;
  double dimasz;
  double dimscale;
  std::string dimldrblk;
  double arrowSize;
};

class LeaderTest : public CommandLineTest, public ::testing::WithParamInterface<LeaderCase> {};

TEST_P(LeaderTest, FromTheArrowheadToTheMarkerWithoutAnnotation) {
  const LeaderCase& c = GetParam();
  drawing().vars.DIMASZ = c.dimasz;
  drawing().vars.DIMSCALE = c.dimscale;
  drawing().vars.DIMLDRBLK = c.dimldrblk;
  doc.SendCommand("_LEADER\r100.0000,100.0000 127.0000,136.0000\r\r\rN\r");

  const auto* leader = std::get_if<LeaderShape>(&Get(Newest()).shape);
  ASSERT_NE(leader, nullptr);
  EXPECT_EQ(leader->vertices, (std::vector<Point>{{100, 100, 0}, {127, 136, 0}}));
  EXPECT_TRUE(leader->arrowhead);
  EXPECT_DOUBLE_EQ(leader->arrowSize, c.arrowSize);
  EXPECT_EQ(leader->arrowBlock, c.dimldrblk);
  EXPECT_TRUE(Quiescent());
}

const LeaderCase kLeaders[] = {
    {"ArrowSizeTimesDimScale", 4.0, 100.0, "", 400.0},
    {"DimScaleZeroCountsAsOne", 2.5, 0.0, "_DOT", 2.5},
};

INSTANTIATE_TEST_SUITE_P(CommandLine, LeaderTest, ::testing::ValuesIn(kLeaders),
                         [](const auto& info) { return info.param.name; });

TEST_F(CommandLineTest, UnknownCommandIsReportedAndChangesNothing) {
  AddRectangleHalves();
  const std::size_t count = drawing().entities.size();
  const Point last = drawing().vars.LASTPOINT;
  doc.SendCommand("_foo\rBAR 1,2\r");
  EXPECT_TRUE(Logged("Unknown command \"FOO\"."));
  EXPECT_TRUE(Logged("Unknown command \"BAR\"."));
  EXPECT_TRUE(Logged("Unknown command \"1,2\"."));
  EXPECT_EQ(drawing().entities.size(), count);
  EXPECT_EQ(drawing().vars.LASTPOINT, last);
  EXPECT_TRUE(Quiescent());
}

// The object model alone has no command line; the host made with one has the default options.
TEST(CommandLineInstall, OnlyTheHostMadeWithACommandLineHasOne) {
  EXPECT_EQ(CommandLineOf(*Host::Create()), nullptr);
  const std::shared_ptr<Host> host = CreateHostWithCommandLine();
  ASSERT_NE(CommandLineOf(*host), nullptr);
  EXPECT_EQ(CommandLineOf(*host)->options().dxfCodePage, "ANSI_932");
  EXPECT_FALSE(CommandLineOf(*host)->options().waitForInput);
}

// --- Waiting for input and Esc

class WaitingTest : public CommandLineTest {
 protected:
  WaitingTest() {
    InstallCommandLine(*host, {.waitForInput = true});
    drawing().AddBlock("Trivane_1");
    os.Run(host->progId(), host->Application(), host->hwnd());
    os.SetEscapeHook(host->hwnd(), EscapeHandler(host));
    link.ProgId = host->progId();
  }
  std::size_t Inserts() {
    std::size_t n = 0;
    for (const auto& [id, e] : drawing().entities)
      n += std::holds_alternative<InsertShape>(e.shape) ? 1 : 0;
    return n;
  }

  cad::sim::SimPlatform os;
  cad::CadLink link{os};
};

TEST_F(WaitingTest, EscOfTheNextCommandsPreambleCancelsTheWaitingInsert) {
  host->SetBusyPolls(1);
  doc.SendCommand(kTableInsert);
  ASSERT_TRUE(CommandLineOf(*host)->waiting());
  EXPECT_EQ(host->log().Lines().back(), "Specify insertion point: ");
  for (int poll = 0; poll < 5; ++poll)
    EXPECT_FALSE(Quiescent()) << poll;

  cad::BeginCadCommand(link);  // fronts the CAD and presses Esc
  EXPECT_FALSE(CommandLineOf(*host)->waiting());
  EXPECT_TRUE(Logged("Specify insertion point: *Cancel*"));
  EXPECT_EQ(Inserts(), 0u);
  // The busy polls a test had set are still there to count down.
  EXPECT_FALSE(Quiescent());
  EXPECT_TRUE(Quiescent());
  EXPECT_FALSE(CommandLineOf(*host)->Cancel(*host)) << "nothing waits any more";
}

TEST_F(WaitingTest, AnAnswerArrivingLaterCompletesTheWaitingInsert) {
  doc.SendCommand(kTableInsert);
  ASSERT_TRUE(CommandLineOf(*host)->waiting());
  doc.SendCommand("100,200\r");  // typed while the command waits
  EXPECT_FALSE(CommandLineOf(*host)->waiting());
  EXPECT_TRUE(Quiescent());
  ASSERT_EQ(Inserts(), 1u);
  EXPECT_EQ(std::get<InsertShape>(Get(Newest()).shape).insertion, (Point{100, 200, 0}));
  EXPECT_TRUE(Logged("Specify insertion point: 100,200"));

  doc.SendCommand(kTableInsert);
  host->user().Push(UserAnswer::Point({7, 8, 0}));  // the user clicks
  CommandLineOf(*host)->Continue(*host);
  EXPECT_FALSE(CommandLineOf(*host)->waiting());
  ASSERT_EQ(Inserts(), 2u);
  EXPECT_EQ(std::get<InsertShape>(Get(Newest()).shape).insertion, (Point{7, 8, 0}));
  EXPECT_EQ(drawing().vars.LASTPOINT, (Point{7, 8, 0}));
}

}  // namespace
}  // namespace trivane::host::testing
