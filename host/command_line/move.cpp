// The MOVE command.
#include "host/command_line/prompts.h"

namespace trivane::host::command_line {

// Moves chosen entities by a displacement, in two phases. First it gathers entity IDs through
// repeated "Select objects" prompts, which accept PREVIOUS, LAST, ALL, a typed point or the user's
// own selection, until Enter or a selection ends it. Then it asks for a base point and a second
// point, or for a displacement alone, and applies one Placement to each selected entity that still
// exists. Afterwards LASTPOINT and the host's previous selection are updated, so a later command's
// PREVIOUS and "@" answers follow this move.
void Move(CommandRun& s) {
  Drawing& d = s.d();
  std::vector<ObjectId> selected;
  // Returns how many of the given IDs exist, duplicates included, but appends only new ones,
  // keeping the order first picked. For example, {5, 5, 9} with 9 erased gives 2 and adds 5 once.
  // The non-const FindEntity also marks each entity as touched.
  const auto add = [&](const std::vector<ObjectId>& ids) {
    std::size_t found = 0;
    for (const ObjectId id : ids) {
      if (!d.FindEntity(id))
        continue;
      ++found;
      if (std::find(selected.begin(), selected.end(), id) == selected.end())
        selected.push_back(id);
    }
    return found;
  };
  for (;;) {
    const Reply r = s.Ask("Select objects: ", Expect::Selection);
    if (r.kind == Reply::Kind::Selection) {  // the user's selection ends the selecting
      add(r.ids);
      break;
    }
    // Enter ends selecting.
    if (r.text.empty())
      break;
    std::vector<ObjectId> ids;
    if (Matches(r.text, {"PREVIOUS", 1})) {
      ids = s.host.previousSelection();
    } else if (Matches(r.text, {"LAST", 1})) {
      if (const std::optional<ObjectId> last = d.Newest())
        ids.push_back(*last);
    } else if (Matches(r.text, {"ALL", 3})) {
      ids = SelectAll(d, EntityFilter{});
    } else if (const std::optional<Point> p = ParsePoint(r.text, d.vars.LASTPOINT)) {
      if (auto id = NearestEntity(d, *p, PickTolerance(d.vars), EntityFilter{}))
        ids.push_back(*id);
    } else {
      s.Message("*Invalid selection*");
      continue;
    }
    // The count is of entities found, including ones already selected.
    s.Message(std::to_string(add(ids)) + " found");
  }
  if (selected.empty())
    return;

  Point from;
  Point to;
  const CommandRun::PointOrWord base = s.AskPointOr(
      "Specify base point or [Displacement] <Displacement>: ", {{"DISPLACEMENT", 1}}, true);
  if (base.point) {
    from = *base.point;
    const CommandRun::PointOrWord second = s.AskPointOr("Specify second point: ", {}, true);
    // Enter: the base point is the displacement.
    if (second.point) {
      to = *second.point;
    } else {
      // With base (3,4) and Enter, from is the origin and to is (3,4,0), so the move is by
      // (3,4,0).
      to = from;
      from = {};
    }
  } else {
    const CommandRun::PointOrWord shift =
        s.AskPointOr("Specify displacement <0.0000, 0.0000, 0.0000>: ", {}, true);
    // In Displacement mode the answer is the vector itself. Enter gives zero, which still marks
    // each entity edited.
    to = shift.point.value_or(Point{});
  }

  const Placement move = Placement::Move(from, to);
  for (const ObjectId id : selected) {
    if (Entity* e = d.FindEntity(id)) {
      ApplyPlacement(*e, move);
      // MarkEdited follows the change so linework caches see the new geometry.
      d.MarkEdited(id, *e);
    }
  }
  // The next "@" answer is relative to this point.
  d.vars.LASTPOINT = to;
  s.host.SetPreviousSelection(selected);
}

}  // namespace trivane::host::command_line
