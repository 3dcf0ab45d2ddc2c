/*
 * Provides two tools: turning a text and moving a number marker, both built on typed CAD commands.
 * RotateText picks one entity with snap off and rotates a text about the point its justification
 * anchors. MoveMarker selects a text-and-circle pair, moves that previous selection with MOVE and
 * reads LASTPOINT to learn where it went. It then joins the old centre to the moved circle with a
 * line or, with the leader option, a leader. The leader is drawn under temporary DIMASZ and
 * DIMLDRBLK values that are written back on success and on failure.
 */
#include "commands/tools.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <optional>

#include "cad/connection.h"
#include "cad/database.h"
#include "commands/angle_settings.h"
#include "commands/common.h"
#include "geometry/angle.h"
#include "geometry/numbers.h"
#include "geometry/plan.h"

namespace trivane::commands {
namespace {

constexpr std::string_view kRotatePrompt = "回転するTEXTを選択 : ";
constexpr std::string_view kTextEntity = "AcDbText";
constexpr std::string_view kCircleEntity = "AcDbCircle";
constexpr std::uint32_t kMoveWaitMs = 200;

// The marker the user selected: its circle's centre and radius before the move.
struct Marker {
  Point centre;
  double radius = 0.0;
};

// Exactly one text and one circle, in either order; anything else is no marker.
std::optional<Marker> SelectMarker(const cad::Document& document) {
  // The temporary set is cleared before use, so only this pick's entities are counted.
  const cad::ScopedSelectionSet set(cad::NewTempSelectionSet(document));
  set->Clear();
  set->SelectOnScreen(cad::SelectionFilter::EntityType("TEXT,CIRCLE"));
  // The filter admits only texts and circles, so two items with one of each type make up a marker.
  if (set->Count() != 2)
    return std::nullopt;
  const cad::Entity first = set->Item(0);
  const cad::Entity second = set->Item(1);
  const std::string firstName = first.EntityName();
  const std::string secondName = second.EntityName();
  const cad::Entity* circle = nullptr;
  if (firstName == kTextEntity && secondName == kCircleEntity)
    circle = &second;
  else if (firstName == kCircleEntity && secondName == kTextEntity)
    circle = &first;
  if (circle == nullptr)
    return std::nullopt;
  // Centre and radius are read now because MoveMarker needs where the circle was before the move.
  const cad::Circle c(circle->object());
  return Marker{c.Center(), c.Radius()};
}

std::string PlanPoint(const Point& p, int digits) {
  return FormatFixed(p.x, digits) + "," + FormatFixed(p.y, digits);
}

// The leader settings of the drawing, to be written back after the leader.
struct LeaderSettings {
  double arrowSize = 0.0;
  std::string arrowBlock;  // quotes removed; "." (closed filled) when that leaves nothing
};

void WriteLeaderSettings(const cad::Document& document, const LeaderSettings& s) {
  document.SetVariable("DIMASZ", cad::Value::Double(s.arrowSize));
  document.SetVariable("DIMLDRBLK", cad::Value::Text(s.arrowBlock));
}

}  // namespace

void RotateText(CommandContext& c) {
  const CommandSettings s = c.window.ReadSettings();
  RunDrawingCommand(c, [&](const cad::Document& document) {
    // The body's own error (a cancelled pick) ends the command silently; SNAPMODE is back.
    cad::WithSnapOff(document, [&] {
      const cad::PickedEntity picked = document.Utility().GetEntity(kRotatePrompt);
      if (picked.entity.EntityName() != kTextEntity) {
        ShowRefusal(c, kNotTextText, kNotTextCaption);
        return;
      }
      const cad::Text text(picked.entity.object());
      const Point base = text.Alignment() == cad::kAlignmentLeft ? text.InsertionPoint()
                                                                 : text.TextAlignmentPoint();
      // A rotation that is no number turns the text by 0 degrees.
      const double degrees = s.rotation.ValueOr(0.0);
      text.Rotate(base, DegreesToRadians(degrees));
    });
  });
}

std::string MoveMarkerCommand(const Point& base) {
  // PRE moves the previous selection, the one SelectMarker made, and the empty line ends
  // selection; base (12.5, 3, 0) gives "MOVE\rPRE\r\r12.500,3.000,0.000\r".
  return "MOVE\rPRE\r\r" + PlanPoint(base, 3) + "," + FormatFixed(base.z, 3) + "\r";
}

std::string MarkerLeaderCommand(const Point& arrow, const Point& end) {
  // Both points go at 4 decimals, separated by a space; the returns and N close the prompts with
  // no annotation.
  return "_LEADER\r" + PlanPoint(arrow, 4) + " " + PlanPoint(end, 4) + "\r\r\rN\r";
}

void MoveMarker(CommandContext& c) {
  const CommandSettings s = c.window.ReadSettings();
  RunDrawingCommand(c, [&](const cad::Document& document) {
    const std::optional<Marker> marker = SelectMarker(document);
    if (!marker)
      return;
    const Point centre = marker->centre;

    document.SendCommand(MoveMarkerCommand(centre));
    cad::WaitCadIdle(c.link, CadApplication(c), kMoveWaitMs);
    // Read after the wait, so it holds the second point the user gave the move.
    const Point moved = cad::PointFromValue(document.GetVariable("LASTPOINT"), "LASTPOINT");

    LeaderSettings saved;
    saved.arrowSize = document.GetVariable("DIMASZ").ToDouble();
    saved.arrowBlock = document.GetVariable("DIMLDRBLK").GetText();
    // The stored name loses its quotes; an empty result is written back as ".".
    std::erase(saved.arrowBlock, '"');
    if (saved.arrowBlock.empty())
      saved.arrowBlock = ".";
    double dimScale = document.GetVariable("DIMSCALE").ToDouble();
    // Treating 0 as 1 avoids a division by zero in the arrow size below.
    if (dimScale == 0.0)
      dimScale = 1.0;

    // The point of the moved circle that faces the old centre.
    const Point facing = PolarPoint(moved, LineAngle(moved, centre), marker->radius);

    if (!s.leader) {
      // No layer is set, so the line goes on the current layer.
      document.ModelSpace().AddLine(centre, facing).Update();
      return;
    }
    // DIMASZ is multiplied by DIMSCALE when drawn, so a setting of 2.5 with DIMSCALE 50 writes
    // 0.05. A non-numeric setting throws here, before any variable has changed.
    const double arrowSize = s.arrowSize.Value() / dimScale;
    // From here on the user's leader settings go back whatever happens.
    try {
      WriteLeaderSettings(document, {arrowSize, "."});
      document.SendCommand(MarkerLeaderCommand(centre, facing));
      cad::WaitCadIdle(c.link, CadApplication(c), kMoveWaitMs);
    } catch (...) {
      // Restores the saved values inside RunSilently, then rethrows the leader's own error.
      RunSilently([&] { WriteLeaderSettings(document, saved); });
      throw;
    }
    WriteLeaderSettings(document, saved);
  });
}

}  // namespace trivane::commands
