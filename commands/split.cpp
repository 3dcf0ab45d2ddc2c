#include "commands/split.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cad/connection.h"
#include "cad/database.h"
#include "commands/common.h"
#include "commands/numbered_land.h"
#include "geometry/coordinate_area.h"
#include "geometry/islands.h"
#include "geometry/numbers.h"
#include "geometry/plan.h"
#include "geometry/print_error.h"
#include "geometry/print_stable.h"
#include "geometry/split.h"

namespace trivane::commands {
namespace {

constexpr std::uint32_t kBoundaryWaitMs = 200;

// The boundary the command traced: the polylines it made, newest first, each erased once read,
// until the newest entity is the one from before the command. With island detection a CAD makes
// one polyline round the region and one round each island: the largest is the region's, the
// others its islands. Empty (no message) when a new entity is no lightweight polyline; it then
// stays, and so do the entities made before it.
RegionOutline TakeBoundary(const cad::Document& document, std::int64_t before, std::int64_t id) {
  std::vector<RegionOutline> made;
  while (id != before && id != 0) {
    const cad::Entity entity = document.ObjectIdToObject(id);
    if (entity.EntityName() != kPolylineEntity)
      return {};
    const cad::Polyline polyline(entity.object());
    made.push_back(OutlineOfPolyline(polyline));
    polyline.Erase();
    const std::int64_t next = cad::LastEntityId(document);
    // A CAD that still names the erased polyline the newest entity has made no other.
    if (next == id)
      break;
    id = next;
  }
  if (made.empty())
    return {};
  const auto largest = std::max_element(
      made.begin(), made.end(), [](const RegionOutline& a, const RegionOutline& b) {
        return std::fabs(TwiceRingArea(a.corners)) < std::fabs(TwiceRingArea(b.corners));
      });
  RegionOutline region = std::move(*largest);
  made.erase(largest);
  // The islands in the order the command made them. A circle (a polyline of two corners) is a
  // number marker or a symbol standing on the land, never a parcel: no island.
  std::reverse(made.begin(), made.end());
  std::erase_if(made, [](const RegionOutline& island) { return island.corners.size() < 3; });
  region.islands = std::move(made);
  return region;
}

// The print-stable triangulation of the region's corners (a vertex repeating the one before it
// within the tolerance dropped, as the split drops it), its diagonals the cuts, checked to tile
// the region like any split. A region that is no simple polygon (a boundary that touches itself)
// takes the split that finishes a stall by its constrained Delaunay triangulation instead.
std::optional<ContinuedSplit> PrintStableSplit(const std::vector<Point>& boundary,
                                               double viewHeight, const PrintRules& rules,
                                               std::vector<Segment>& cuts) {
  const std::vector<Point> corners = DropRepeatedVertices(boundary);
  if (const std::optional<StableTriangulation> stable = PrintStableTriangulation(corners, rules)) {
    if (!TrianglesTilePolygon(corners, stable->triangles))
      return std::nullopt;
    cuts.insert(cuts.end(), stable->diagonals.begin(), stable->diagonals.end());
    return ContinuedSplit{stable->triangles, 0};
  }
  return SplitPolygon(
      boundary, viewHeight,
      [&](const Point& from, const Point& to) {
        cuts.push_back({from, to});
      },
      WhenStalled::kTriangulateTheRest, Slivers::kAvoided);
}

// Tells the user how much land the arc sides' segments hold outside the triangles.
void ShowArcSides(CommandContext& c, const CommandSettings& s, const RegionOutline& outline) {
  const std::optional<CoordinateArea> area =
      CoordinateMethod(outline.corners, outline.bulges, s.scale.Value());
  if (!area || area->arcs.empty())
    return;
  ShowMessage(c,
              FillIn(kArcSidesText, {std::to_string(area->arcs.size()),
                                     FormatRounded(area->ArcsM2(), s.numbers.areaDecimals,
                                                   RoundingMode::kRoundHalfUp)}),
              kSplitFailedCaption);
}

}  // namespace

std::string BoundaryCommand(const Point& p) {
  return "_-BOUNDARY A O P \r" + FormatFixed(p.x, 4) + "," + FormatFixed(p.y, 4) + "\r\r";
}

bool RegionOutline::HasArcs() const {
  return std::any_of(bulges.begin(), bulges.end(), [](double b) { return b != 0.0; });
}

RegionOutline OutlineOfPolyline(const cad::Polyline& polyline) {
  const std::vector<double> c = polyline.Coordinates();
  RegionOutline outline;
  for (std::size_t k = 0; k + 1 < c.size(); k += 2) {
    outline.corners.push_back({c[k], c[k + 1], 0.0});
    const double bulge = polyline.Bulge(static_cast<std::int32_t>(k / 2));
    outline.bulges.push_back(std::isfinite(bulge) ? bulge : 0.0);
  }
  return outline;
}

namespace {

// A text inside an AutoLISP string: its quotes and backslashes escaped.
std::string LispString(std::string_view text) {
  std::string out = "\"";
  for (const char ch : text) {
    if (ch == '"' || ch == '\\')
      out += '\\';
    out += ch;
  }
  return out + "\"";
}

// A layer name as a wildcard pattern that matches it alone: every character with a meaning to
// the wildcards taken literally.
std::string LiteralPattern(std::string_view name) {
  std::string out;
  for (const char ch : name) {
    if (std::string_view("#@.*?~[]-,`").find(ch) != std::string_view::npos)
      out += '`';
    out += ch;
  }
  return out;
}

}  // namespace

std::string BoundaryCommand(const Point& p, const BoundaryLayers& layers) {
  if (layers.Everything())
    return BoundaryCommand(p);
  std::string filter = "(410 . \"Model\")";
  if (!layers.only.empty())
    filter += " (8 . " + LispString(layers.only) + ")";
  if (!layers.without.empty()) {
    std::string names;
    for (const std::string& name : layers.without)
      names += (names.empty() ? "" : ",") + LiteralPattern(name);
    filter += " (-4 . \"<NOT\") (8 . " + LispString(names) + ") (-4 . \"NOT>\")";
  }
  return "_-BOUNDARY A B N (ssget \"_X\" '(" + filter + ")) \rO P \r" + FormatFixed(p.x, 4) + "," +
         FormatFixed(p.y, 4) + "\r\r";
}

RegionOutline TraceBoundary(CommandContext& c, const cad::Application& application,
                            const cad::Document& document, const Point& p,
                            const BoundaryLayers& layers) {
  const std::int64_t before = cad::LastEntityId(document);
  document.SendCommand(BoundaryCommand(p, layers));
  cad::WaitCadIdle(c.link, application, kBoundaryWaitMs);
  const std::int64_t after = cad::LastEntityId(document);
  if (after == before) {
    ShowRefusal(c, kNoBoundaryText, kNoBoundaryCaption);
    return {};
  }
  return TakeBoundary(document, before, after);
}

namespace {

// The command of both buttons: the pick, then SplitRegionAtPoint.
void SplitAtPickedPoint(CommandContext& c, bool annotate) {
  const CommandSettings s = c.window.ReadSettings();
  RunDrawingCommand(c, [&](const cad::Document& document) {
    const Point p = document.Utility().GetPoint(std::nullopt, kRegionPrompt);
    document.Utility().Prompt(kPointTaken);
    SplitRegionAtPoint(c, s, CadApplication(c), p, annotate);
    document.Regen(0);
  });
}

}  // namespace

void SplitRegion(CommandContext& c) {
  SplitAtPickedPoint(c, false);
}

void SplitAndLabelRegion(CommandContext& c) {
  SplitAtPickedPoint(c, true);
}

void SplitRegionAtPoint(CommandContext& c, const CommandSettings& s,
                        const cad::Application& application, const Point& p, bool annotate) {
  const double h = s.labelHeight.Value();
  const double scale = s.scale.Value();

  const cad::Document document = application.ActiveDocument();
  const annotate::AngleSettings angles = ReadAngleSettings(document);
  const double viewHeight = document.GetVariable("VIEWSIZE").ToDouble();

  const RegionOutline outline =
      TraceBoundary(c, application, document, p, BoundaryLayers{s.boundaryLayers, {}});
  // A region with islands is split less its islands, each joined to the outline by a bridge.
  std::vector<Point> boundary = outline.corners;
  std::vector<Segment> bridges;
  if (!outline.islands.empty()) {
    std::vector<std::vector<Point>> islands;
    for (const RegionOutline& island : outline.islands)
      islands.push_back(island.corners);
    std::optional<JoinedIslands> joined = JoinIslands(outline.corners, islands);
    if (!joined) {
      ShowRefusal(c, FillIn(kIslandsText, {std::to_string(islands.size())}), kSplitFailedCaption);
      BringCadToFront(c);
      return;
    }
    boundary = std::move(joined->ring);
    bridges = std::move(joined->bridges);
  }

  // A polygon of n corners makes at most n - 2 triangles; refused before the first cut is drawn.
  if (!boundary.empty() && annotate &&
      !NumbersFreeFor(c, document, std::max<std::size_t>(boundary.size(), 3) - 2))
    return;
  if (!boundary.empty()) {
    // The cuts are drawn once the split is known to be sound and to number no land twice: a
    // split that fails or is refused leaves the drawing as it found it, so a second click is the
    // same attempt.
    // The bridges to the islands are cuts too: sides between triangles.
    std::vector<Segment> cuts = bridges;
    // "Well shaped" (細長い三角形を避ける): the triangulation whose areas survive printing best
    // for the method, decimals and rounding in force; off, the 60-degree passes alone.
    const PrintRules rules{s.method, s.numbers.lengthDecimals, s.numbers.lengthRounding, scale};
    const std::optional<ContinuedSplit> split =
        s.wellShaped ? PrintStableSplit(boundary, viewHeight, rules, cuts)
                     : SplitPolygon(
                           boundary, viewHeight,
                           [&](const Point& from, const Point& to) {
                             cuts.push_back({from, to});
                           },
                           WhenStalled::kFail, Slivers::kAllowed);
    if (!split) {
      ShowRefusal(c, kSplitFailedText, kSplitFailedCaption);
    } else if (!RefuseNumberedLand(c, document, split->triangles)) {
      // The layers are made once there is something to put on them: a refused split leaves none.
      EnsureCommandLayers(document, s);
      const cad::Block modelSpace = document.ModelSpace();
      for (const Segment& cut : cuts) {
        const cad::Line line = modelSpace.AddLine(cut.start, cut.end);
        line.Layer(s.sideLayer);
        line.Update();
      }
      if (annotate)
        LabelTriangles(c, s, document, split->triangles, h, scale, angles);
      if (split->continued > 0)
        ShowMessage(c, FillIn(kSplitContinuedText, {std::to_string(split->continued)}),
                    kSplitFailedCaption);
      if (outline.HasArcs())
        ShowArcSides(c, s, outline);
    }
  }
  BringCadToFront(c);
}

void LabelTriangles(CommandContext& c, const CommandSettings& s, const cad::Document& document,
                    std::span<const Triangle> triangles, double h, double scale,
                    const annotate::AngleSettings& angles) {
  constexpr double kSameSide = kNearTolerance;
  const annotate::WriterContext w = WriterFor(c, document, angles);
  const annotate::LabelFormat format = LabelFormatOf(s, h, scale);
  std::vector<Segment> labelled;

  for (const Triangle& t : triangles) {
    const std::string& textLayer = s.textLayer;
    if (s.BaseHeight()) {
      const BaseHeight bh = BaseAndHeight(t);
      const Point foot = annotate::HeightFoot(bh);
      // The texts the area table will print for this triangle's record.
      const BaseHeightText printed = annotate::PrintedBaseHeightOf(t, format);
      if (!SegmentInList(bh.start, bh.end, labelled, kSameSide)) {
        annotate::PutLabelText(w, bh.start, bh.end, printed.base, format.height,
                               annotate::IfPresent::kWrite, textLayer);
        labelled.push_back({bh.start, bh.end});
      }
      annotate::PutLabelText(w, bh.apex, foot, printed.height, format.height,
                             annotate::IfPresent::kWrite, textLayer);
      const cad::Line height = document.ModelSpace().AddLine(bh.apex, foot);
      height.Layer(s.heightLayer);
      height.Update();
      annotate::PutBaseHeightMarker(w, t, bh, MarkerStyleOf(c, s));
    } else {
      for (const Segment& side : {Segment{t.p1, t.p2}, Segment{t.p2, t.p3}, Segment{t.p3, t.p1}}) {
        if (SegmentInList(side.start, side.end, labelled, kSameSide))
          continue;
        annotate::PutLabelText(w, side.start, side.end, format, annotate::IfPresent::kWrite,
                               textLayer);
        labelled.push_back(side);
      }
      annotate::PutThreeSideMarker(w, t, MarkerStyleOf(c, s));
    }
    StepTriangleNumber(c);
  }
}

}  // namespace trivane::commands
