#include "commands/coordinate_table.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <numbers>
#include <utility>

#include "cad/connection.h"
#include "cad/database.h"
#include "commands/common.h"
#include "commands/split.h"
#include "geometry/numbers.h"
#include "geometry/plan.h"
#include "geometry/print_stable.h"

namespace trivane::commands {
namespace {

// Coordinates and their differences: metres to the millimetre, as they are measured.
constexpr int kCoordinateDecimals = 3;
// The check's figures: as many decimals as the numbers print, so that no difference hides.
constexpr int kCoverageDecimals = kMaxDigits;
constexpr int kPercentDecimals = 4;

// An angle in radians as whole degrees, minutes and seconds: 45°30′15″.
std::string DegreesMinutesSeconds(double radians) {
  const auto seconds =
      static_cast<std::int64_t>(std::llround(radians * 180.0 / std::numbers::pi * 3600.0));
  return std::to_string(seconds / 3600) + "°" + std::to_string(seconds / 60 % 60) + "′" +
         std::to_string(seconds % 60) + "″";
}

std::string Metres(std::int64_t millimetres) {
  return FormatRounded(static_cast<double>(millimetres) / 1e3, kCoordinateDecimals,
                       RoundingMode::kRoundHalfUp);
}

// A number text stands where it is justified: a left-aligned text on its insertion point, any
// other on its alignment point (a marker's text on its circle's centre).
Point JustificationPoint(const cad::Text& text) {
  return text.Alignment() == cad::kAlignmentLeft ? text.InsertionPoint()
                                                 : text.TextAlignmentPoint();
}

std::vector<Point> DrawingCorners(const CoordinateArea& area) {
  std::vector<Point> corners;
  for (const SurveyCorner& c : area.corners)
    corners.push_back(c.drawing);
  return corners;
}

// Writes the corners' names outside the parcel on the text layer, numbered from the next point
// number, which then steps past them.
void PutCornerNames(CommandContext& c, const cad::Document& document, const CoordinateArea& area,
                    double height, std::string_view layer) {
  cad::EnsureLayer(document, layer);
  const cad::Block modelSpace = document.ModelSpace();
  const std::size_t n = area.corners.size();
  for (std::size_t i = 0; i < n; ++i) {
    const Point at = OutsideCorner(area.corners[(i + n - 1) % n].drawing, area.corners[i].drawing,
                                   area.corners[(i + 1) % n].drawing, height);
    const cad::Text text =
        modelSpace.AddText(PointName(c.NextPointNumber + static_cast<int>(i)), at, height);
    text.Layer(layer);
    text.Alignment(cad::kAlignmentMiddleCenter);
    text.TextAlignmentPoint(at);
    text.Update();
  }
  c.NextPointNumber += static_cast<int>(n);
}

}  // namespace

namespace {

// The ring without corners repeated in place (the closing corner drawn again included) is a
// simple polygon; fewer than three corners cross nothing here (SurveyRegion refuses them).
bool SidesCrossNot(const std::vector<Point>& corners) {
  std::vector<Point> ring;
  for (const Point& p : corners) {
    if (ring.empty() || p.x != ring.back().x || p.y != ring.back().y)
      ring.push_back(p);
  }
  while (ring.size() > 1 && ring.back().x == ring.front().x && ring.back().y == ring.front().y)
    ring.pop_back();
  return ring.size() < 3 || IsSimplePolygon(ring);
}

}  // namespace

RegionOutline PickClosedPolyline(CommandContext& c, const cad::Document& document) {
  const cad::PickedEntity picked = document.Utility().GetEntity(kClosedPolylinePrompt);
  if (picked.entity.EntityName() == kPolylineEntity) {
    const cad::Polyline polyline(picked.entity.object());
    if (polyline.Closed()) {
      RegionOutline outline = OutlineOfPolyline(polyline);
      if (!SidesCrossNot(outline.corners)) {
        ShowRefusal(c, kCrossingPolylineText, kCoordinateCaption);
        return {};
      }
      return outline;
    }
  }
  ShowRefusal(c, kNotClosedPolylineText, kCoordinateCaption);
  return {};
}

BoundaryLayers CoordinateBoundaryLayers(const CommandSettings& s) {
  // The cuts, labels, markers and tables of the program are no sides of the parcel: a lot split
  // into triangles is measured whole.
  return {s.boundaryLayers, {s.textLayer, s.sideLayer, s.heightLayer}};
}

std::string PointName(int number) {
  return "P" + std::to_string(number);
}

TableLayout LayoutCoordinateTable(const AreaTableInputs& in, const NumberSettings& numbers,
                                  const CoordinateArea& area, int firstNumber) {
  const std::vector<std::string> header{"点名", "X", "Y", "Yn+1-Yn-1", "Xn×(Yn+1-Yn-1)"};
  std::vector<std::vector<std::string>> body;
  int number = firstNumber;
  for (const SurveyCorner& corner : area.corners) {
    body.push_back({PointName(number++), Metres(corner.x), Metres(corner.y), Metres(corner.dy),
                    FormatRounded(static_cast<double>(corner.product) / 1e6, numbers.areaDecimals,
                                  numbers.areaRounding)});
  }
  const auto m2 = [&](double value) {
    return FormatRounded(value, numbers.areaDecimals, numbers.areaRounding);
  };
  // Each arc side's segment, a row of its own: the side's corners, the arc's radius and central
  // angle (they give the segment's area back well also for a flat arc, where a sagitta of a few
  // centimetres would not), and the area, taken off where the arc bows in.
  const int corners = static_cast<int>(area.corners.size());
  for (const ArcSegment& arc : area.arcs) {
    const int from = static_cast<int>(arc.from);
    body.push_back(
        {"弓形",
         PointName(firstNumber + from) + "-" + PointName(firstNumber + (from + 1) % corners),
         "R " + FormatRounded(arc.radius, kCoordinateDecimals, RoundingMode::kRoundHalfUp),
         "θ " + DegreesMinutesSeconds(arc.angle), m2(arc.area)});
  }
  std::vector<ClosingRow> closing{{"倍面積", m2(area.DoubleAreaM2())}};
  if (!area.arcs.empty())
    closing.push_back({"弓形", m2(area.ArcsM2())});
  // Each island's land, taken off: a parcel enclosed by this one is measured on its own.
  for (std::size_t i = 0; i < area.islands.size(); ++i)
    closing.push_back({"島" + std::to_string(i + 1), m2(-area.islands[i].LandM2())});
  closing.push_back({"面積", m2(area.LandM2())});
  // The registry's figure: cut, never rounded up.
  closing.push_back(
      {"地積", FormatRounded(area.LandM2(), numbers.totalDecimals, RoundingMode::kTruncate) +
                   FinalPad(numbers)});
  return LayoutRuledTable(in.widths, in.rowHeight, header, std::move(body), closing);
}

TriangleRecords RecordsInside(const cad::SelectionSet& set, std::span<const Point> polygon) {
  TriangleRecords records;
  const std::int32_t count = set.Count();
  for (std::int32_t i = 0; i < count; ++i) {
    const cad::Text text(set.Item(i).object());
    std::optional<std::string> record = TriangleRecordOf(text);
    if (record && InsidePolygon(JustificationPoint(text), polygon))
      records.push_back(std::move(*record));
  }
  SortRecordsByNumber(records);
  return records;
}

std::optional<Coverage> CoverageOf(const CoordinateArea& area, const TriangleRecords& records,
                                   double scale) {
  if (records.empty())
    return std::nullopt;
  Coverage coverage;
  coverage.coordinate = area.LandM2();
  for (const std::string& record : records) {
    const TriangleRecordFields f = SplitTriangleRecord(record);
    coverage.numbers.push_back(f.number);
    coverage.triangles +=
        AreaFromSides(ToDecimal(f.a) / scale, ToDecimal(f.b) / scale, ToDecimal(f.c) / scale);
  }
  return coverage;
}

CoverageTexts CoverageTextsOf(const Coverage& coverage) {
  const auto m2 = [](double v) {
    return FormatRounded(v, kCoverageDecimals, RoundingMode::kRoundHalfUp);
  };
  CoverageTexts t;
  t.triangles = m2(coverage.triangles);
  t.coordinate = m2(coverage.coordinate);
  t.difference = m2(coverage.Difference());
  t.percent = FormatRounded(coverage.Percent(), kPercentDecimals, RoundingMode::kRoundHalfUp);
  const std::vector<std::string>& n = coverage.numbers;
  for (std::size_t i = 0; i < n.size(); ++i) {
    t.numbers += (i == 0 ? "" : ", ") + n[i];
    if (std::count(n.begin(), n.begin() + static_cast<std::ptrdiff_t>(i), n[i]) == 1)
      t.twice += (t.twice.empty() ? "" : ", ") + n[i];
  }
  return t;
}

std::string CoverageMessage(const Coverage& coverage) {
  const CoverageTexts t = CoverageTextsOf(coverage);
  std::string text = "三角形の合計 : " + t.triangles + " ㎡\n";
  text += "座標面積 : " + t.coordinate + " ㎡\n";
  text += "差 : " + t.difference + " ㎡ (" + t.percent + " %)\n";
  text += "三角形の番号 : " + t.numbers;
  if (!t.twice.empty())
    text += "\n重複 : " + t.twice;
  return text;
}

std::optional<RegionSurvey> SurveyRegion(const cad::Document& document,
                                         const RegionOutline& boundary, double scale) {
  std::optional<CoordinateArea> area = CoordinateMethod(boundary.corners, boundary.bulges, scale);
  if (!area)
    return std::nullopt;
  for (const RegionOutline& island : boundary.islands) {
    std::optional<CoordinateArea> inner = CoordinateMethod(island.corners, island.bulges, scale);
    if (!inner)
      return std::nullopt;
    area->islands.push_back(std::move(*inner));
  }
  const cad::ScopedSelectionSet set(cad::NewTempSelectionSet(document));
  set->Clear();
  set->Select(cad::kSelectAll, cad::SelectionFilter::EntityType("TEXT"));
  TriangleRecords inside = RecordsInside(*set, DrawingCorners(*area));
  // The triangles of an island are the island's land.
  for (const CoordinateArea& island : area->islands) {
    const TriangleRecords ofIsland = RecordsInside(*set, DrawingCorners(island));
    std::erase_if(inside, [&](const std::string& r) {
      return std::find(ofIsland.begin(), ofIsland.end(), r) != ofIsland.end();
    });
  }
  RegionSurvey survey{std::move(*area), std::nullopt};
  survey.coverage = CoverageOf(survey.area, inside, scale);
  return survey;
}

std::optional<CoordinateTablePlan> ComputeCoordinateTable(CommandContext& c,
                                                          const cad::Document& document,
                                                          const CommandSettings& settings,
                                                          const RegionOutline& boundary) {
  AreaTableInputs inputs = ReadAreaTableInputs(settings, TableColumns::kHeron);
  std::optional<RegionSurvey> survey = SurveyRegion(document, boundary, inputs.scale);
  if (!survey) {
    ShowRefusal(c, kNoCoordinateAreaText, kCoordinateCaption);
    return std::nullopt;
  }
  TableLayout layout =
      LayoutCoordinateTable(inputs, settings.numbers, survey->area, c.NextPointNumber);
  return CoordinateTablePlan{std::move(inputs), std::move(*survey), std::move(layout)};
}

namespace {

// Where the parcel of the coordinate table comes from.
enum class ParcelFrom { kPointInside, kClosedPolyline };

void CoordinateTable(CommandContext& c, ParcelFrom from) {
  const CommandSettings s = c.window.ReadSettings();
  RunDrawingCommand(c, [&](const cad::Document& document) {
    RegionOutline boundary;
    if (from == ParcelFrom::kClosedPolyline) {
      boundary = PickClosedPolyline(c, document);
    } else {
      const Point p = document.Utility().GetPoint(std::nullopt, kRegionPrompt);
      document.Utility().Prompt(kPointTaken);
      boundary = TraceBoundary(c, CadApplication(c), document, p, CoordinateBoundaryLayers(s));
    }
    if (boundary.empty())
      return;

    // Everything is read and computed before anything is drawn.
    const double nameHeight = s.labelHeight.Value();
    const std::optional<CoordinateTablePlan> plan =
        ComputeCoordinateTable(c, document, s, boundary);
    if (!plan)
      return;

    // The names go with the table: a cancelled insert leaves the drawing and the numbers as
    // they were.
    if (!InsertTableBlock(c, document, plan->layout, plan->inputs.layer, plan->inputs.textHeight))
      return;
    PutCornerNames(c, document, plan->survey.area, nameHeight, plan->inputs.layer);
    if (plan->survey.coverage)
      ShowMessage(c, CoverageMessage(*plan->survey.coverage), kCoordinateCaption);
  });
}

}  // namespace

void CoordinateTableAroundPoint(CommandContext& c) {
  CoordinateTable(c, ParcelFrom::kPointInside);
}

void CoordinateTableOfPolyline(CommandContext& c) {
  CoordinateTable(c, ParcelFrom::kClosedPolyline);
}

}  // namespace trivane::commands
