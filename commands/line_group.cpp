/*
 * Turns the lines and lightweight polylines the user selects into numbered triangles, passing them
 * through the context's shared buffers. LabelSelectedLines clears c.buffers and fills them through
 * TakeObject, then hands over to TrianglesFromLineGroup, which reads only those buffers. Polyline
 * records are first turned into line records, then the faces of the segments are found and
 * triangles already numbered in the drawing are dropped. The rest are labelled. Faces that are not
 * triangles, and a search that did not finish, are reported after the labelling or instead of it.
 */
#include "commands/line_group.h"

#include <cstddef>
#include <cstdint>
#include <vector>

#include "cad/connection.h"
#include "cad/database.h"
#include "commands/common.h"
#include "commands/numbered_land.h"
#include "commands/split.h"
#include "geometry/land_pieces.h"
#include "geometry/numbers.h"
#include "geometry/triangle_search.h"

namespace trivane::commands {
namespace {

// Appends what one selected object contributes to the buffers; true for a line or a polyline.
bool TakeObject(SelectionBuffers& buffers, const cad::Entity& entity, std::int32_t index) {
  const std::string name = entity.EntityName();
  if (name == kLineEntity) {
    const cad::Line line(entity.object());
    SelectedLine record;
    record.start = line.StartPoint();
    record.end = line.EndPoint();
    buffers.LineRecords.push_back(record);
    return true;
  }
  if (name == kPolylineEntity) {
    const cad::Polyline polyline(entity.object());
    SelectedPolyline record;
    record.ihand = index;
    // Coordinates gives x and y in turn: {1, 2, 3, 4} makes vertices (1, 2) and (3, 4). Each
    // vertex carries its polyline's selection index as ihand, tying it to the record pushed above,
    // and a bulge (code42) of 0.
    record.code70 = polyline.Closed() ? 1 : 0;
    const std::vector<double> c = polyline.Coordinates();
    buffers.PolylineRecords.push_back(record);
    for (std::size_t k = 0; k + 1 < c.size(); k += 2) {
      SelectedVertex vertex;
      vertex.ihand = index;
      vertex.code10 = {c[k], c[k + 1], 0.0};
      vertex.code42 = 0.0;
      buffers.VertexRecords.push_back(vertex);
    }
    return true;
  }
  return false;
}

}  // namespace

void LabelSelectedLines(CommandContext& c) {
  const CommandSettings s = c.window.ReadSettings();
  RunDrawingCommand(c, [&](const cad::Document& document) {
    const cad::ScopedSelectionSet set(cad::NewTempSelectionSet(document));
    set->SelectOnScreen();
    bool taken = false;
    const std::int32_t count = set->Count();
    if (count > 0) {
      // Cleared only when the selection holds something; an empty selection leaves taken false, so
      // nothing is labelled.
      c.buffers.Clear();
      // TakeObject stands left of ||, so every object is still taken after the first line is
      // found.
      for (std::int32_t i = 0; i < count; ++i)
        taken = TakeObject(c.buffers, set->Item(i), i) || taken;
    }
    if (taken)
      TrianglesFromLineGroup(c, s, CadApplication(c));
  });
}

void TrianglesFromLineGroup(CommandContext& c, const CommandSettings& s,
                            const cad::Application& application) {
  const double h = s.labelHeight.Value();
  const double scale = s.scale.Value();
  if (!cad::IsCadRunning(c.link))
    return;

  const cad::Document document = application.ActiveDocument();
  const annotate::AngleSettings angles = ReadAngleSettings(document);

  // After this conversion, LineRecords holds every side, and only it is read below.
  if (!c.buffers.PolylineRecords.empty())
    PolylinesToLines(c.buffers);
  const std::size_t n = c.buffers.LineRecords.size();
  if (n == 0) {
    ShowRefusal(c, kNoSegmentsText, kNoSegmentsCaption);
    return;
  }
  // One or two lines enclose no land: they end the command without a message, while none at all is
  // refused above.
  if (n < 3)
    return;
  std::vector<Segment> segments;
  segments.reserve(n);
  for (const SelectedLine& record : c.buffers.LineRecords)
    segments.push_back({record.start, record.end});
  // Each piece of land once: the faces of the network the lines draw. Those that are triangles are
  // numbered; the others are counted and reported, so that no land goes missing without a word.
  const LandPieces pieces = FindLandPieces(segments);
  std::vector<Triangle> triangles = pieces.triangles;
  const auto reportOthers = [&] {
    if (!pieces.complete)
      ShowRefusal(c, kLinesNotSortedText, kNoSegmentsCaption);
    if (pieces.others.empty())
      return;
    // Scaled back like a length squared: with scale 2, 8 square drawing units print as 2.
    const double area = pieces.otherArea / (scale * scale);
    ShowRefusal(c,
                FillIn(kLandNotTriangleText,
                       {std::to_string(pieces.others.size()),
                        FormatRounded(area, s.numbers.areaDecimals, s.numbers.areaRounding)}),
                kNoSegmentsCaption);
  };
  if (triangles.empty() && pieces.others.empty() && pieces.complete) {
    ShowRefusal(c, kNoLandText, kNoSegmentsCaption);
    return;
  }
  // A selection often reaches into lots numbered before: their triangles are left as they are.
  const NumberedLand numbered = FindNumberedLand(document, triangles);
  // The indices are erased from the last one down; with the indices ascending, each erase leaves
  // those still to come pointing at their triangles.
  for (auto k = numbered.triangles.rbegin(); k != numbered.triangles.rend(); ++k)
    triangles.erase(triangles.begin() + static_cast<std::ptrdiff_t>(*k));
  // Every triangle found was numbered before: the user is told which numbers, and any non-triangle
  // land is still reported.
  if (!numbered.empty() && triangles.empty()) {
    ShowRefusal(c, FillIn(kLandNumberedText, {NumberList(numbered.numbers)}), kLandNumberedCaption);
    reportOthers();
    return;
  }
  if (triangles.empty()) {
    reportOthers();
    return;
  }
  // Refused here, the command ends before any layer is made.
  if (!NumbersFreeFor(c, document, triangles.size()))
    return;

  // The layers are made once there is something to put on them: a refused command leaves none.
  EnsureCommandLayers(document, s);
  LabelTriangles(c, s, document, triangles, h, scale, angles);
  if (!numbered.empty())
    ShowMessage(c,
                FillIn(kLandNumberedSkippedText,
                       {std::to_string(numbered.triangles.size()), NumberList(numbered.numbers)}),
                kLandNumberedCaption);
  reportOthers();
  BringCadToFront(c);
  // The drawing is regenerated after the CAD window comes forward, so the new labels are shown.
  document.Regen(0);
}

}  // namespace trivane::commands
