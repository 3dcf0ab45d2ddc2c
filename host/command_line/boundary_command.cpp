// The BOUNDARY command: closed polylines around the points picked.
#include <unordered_set>

#include "host/command_line/prompts.h"

namespace trivane::host::command_line {

namespace {

// "Select objects: " until Enter: the objects a boundary set holds. A selection typed (an AutoLISP
// selection set) adds to it, and the prompt comes again; the user's selection ends it.
std::unordered_set<ObjectId> SelectBoundarySet(CommandRun& s) {
  std::unordered_set<ObjectId> set;
  for (;;) {
    const Reply r = s.Ask("Select objects: ", Expect::Selection);
    if (r.kind == Reply::Kind::Selection) {
      std::size_t found = 0;
      for (const ObjectId id : r.ids)
        found += s.d().FindEntity(id) && set.insert(id).second ? 1 : 0;
      s.Message(std::to_string(found) + " found");
      if (!r.typed)
        break;
      continue;
    }
    if (r.text.empty())
      break;
    s.Message("*Invalid selection*");
  }
  return set;
}

// The advanced options: what the boundary set is, and whether islands get polylines of their own.
void AdvancedOptions(CommandRun& s, std::optional<std::unordered_set<ObjectId>>& boundarySet,
                     bool& islands) {
  for (;;) {
    const std::string option =
        s.AskKeyword("Enter an option [Boundary set/Island detection/Object type]: ",
                     {{"BOUNDARY", 1}, {"ISLAND", 1}, {"OBJECT", 1}}, true);
    if (option.empty())
      return;
    if (option == "OBJECT") {
      // Only polylines are made; a region is refused by asking again.
      s.AskKeyword(
          "Enter type of boundary object [Region/Polyline] <Polyline>: ", {{"POLYLINE", 1}}, true);
    } else if (option == "ISLAND") {
      islands =
          s.AskKeyword("Do you want island detection? [Yes/No] <Y>: ", {{"YES", 1}, {"NO", 1}},
                       true) != "NO";
    } else {
      // New: the objects selected now; Everything (or Enter): what the view shows.
      const std::string set =
          s.AskKeyword("Specify candidate set for boundary [New/Everything] <Everything>: ",
                       {{"NEW", 1}, {"EVERYTHING", 1}}, true);
      if (set == "NEW")
        boundarySet = SelectBoundarySet(s);
      else
        boundarySet.reset();
    }
  }
}

}  // namespace

void Boundary(CommandRun& s) {
  // The boundary set is what the view the command starts in shows.
  const Box view = ViewBox(s.d().vars);
  std::optional<std::unordered_set<ObjectId>> boundarySet;
  bool islands = true;
  std::vector<trace::Outline> outlines;
  for (;;) {
    const CommandRun::PointOrWord answer = s.AskPointOr(
        "Specify internal point or [Advanced options]: ", {{"ADVANCED", 1}}, true, false);
    if (answer.word == "ADVANCED") {
      AdvancedOptions(s, boundarySet, islands);
      continue;
    }
    if (!answer.point)
      break;
    std::optional<trace::Region> region =
        s.boundaryIndex.Trace(s.d(), view, *answer.point, boundarySet ? &*boundarySet : nullptr);
    if (!region) {
      s.Message("Valid boundary not found.");
      continue;
    }
    // The region's outline, then, with island detection, a polyline round each island.
    std::vector<trace::Outline> made{std::move(region->outline)};
    if (islands)
      made.insert(made.end(), std::make_move_iterator(region->islands.begin()),
                  std::make_move_iterator(region->islands.end()));
    for (trace::Outline& o : made) {
      if (std::find(outlines.begin(), outlines.end(), o) == outlines.end())
        outlines.push_back(std::move(o));
    }
  }
  for (trace::Outline& o : outlines) {
    PolylineShape outline;
    // Bulges only where the outline has an arc, as a CAD writes a polyline of straight segments.
    if (std::any_of(o.bulges.begin(), o.bulges.end(), [](double b) { return b != 0.0; }))
      outline.bulges = std::move(o.bulges);
    outline.vertices = std::move(o.vertices);
    outline.closed = true;
    s.host.CreateEntity(std::move(outline));
  }
  s.Message("BOUNDARY created " + std::to_string(outlines.size()) +
            (outlines.size() == 1 ? " polyline" : " polylines"));
}

}  // namespace trivane::host::command_line
