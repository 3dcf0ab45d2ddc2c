/*
 * Holds the helpers the drawing commands share: resetting the creation list, messages, formats
 * built from the settings, triangle-number bookkeeping and side picking. NumbersFreeFor and
 * StepTriangleNumber share c.numbering and must be called in that order. NumbersFreeFor runs
 * before a command draws and sets commandFirst. StepTriangleNumber runs after each labelled
 * triangle and records where numbering stopped and the newest marker, so the next check can tell a
 * typed number from its own and notice an undo. ShowRefusal appends every refusal to c.failures
 * before the message box shows.
 */
#include "commands/common.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cad/segment_picking.h"
#include "geometry/numbers.h"

namespace trivane::commands {

void ResetCreationList(CommandContext& c) {
  c.creation.CreatedObjectIds.clear();
  // With recording off, the writers of the coming command log nothing that a reversal would
  // delete, so the reversal is withdrawn too.
  c.creation.RecordCreatedObjects = false;
  c.window.SetReversalEnabled(false);
}

cad::Application CadApplication(const CommandContext& c) {
  return cad::Application(c.link.CadApplication);
}

void BringCadToFront(CommandContext& c) {
  c.link.platform->SetForegroundWindow(CadApplication(c).HWND());
}

void ShowMessage(CommandContext& c, std::string_view text, std::string_view caption) {
  c.link.platform->MessageBox(text, caption);
  BringCadToFront(c);
}

void EnsureCommandLayers(const cad::Document& document, const CommandSettings& settings) {
  cad::EnsureLayer(document, settings.textLayer);
  cad::EnsureLayer(document, settings.sideLayer);
  cad::EnsureLayer(document, settings.heightLayer);
}

void ShowRefusal(CommandContext& c, std::string_view text, std::string_view caption) {
  c.failures.messages.emplace_back(text);
  ShowMessage(c, text, caption);
}

std::string FillIn(std::string_view text, std::initializer_list<std::string> values) {
  std::string filled;
  auto value = values.begin();
  for (std::size_t k = 0; k < text.size();) {
    // A "{}" beyond the last value is copied literally, and extra values go unused; for example,
    // "a{}b{}" with {"1"} gives "a1b{}". A "{" as the final character compares against a shorter
    // substring, fails the match and is copied.
    if (text.compare(k, 2, "{}") == 0 && value != values.end()) {
      filled += *value++;
      k += 2;
    } else {
      filled += text[k++];
    }
  }
  return filled;
}

std::string NumberList(std::span<const std::string> numbers) {
  constexpr std::size_t kListed = 20;
  std::string list;
  for (std::size_t k = 0; k < numbers.size() && k < kListed; ++k) {
    if (k > 0)
      list += ", ";
    list += numbers[k];
  }
  if (numbers.size() > kListed)
    list += " ほか" + std::to_string(numbers.size() - kListed) + "個";
  return list;
}

annotate::LabelFormat LabelFormatOf(const CommandSettings& s, double h, double scale) {
  return {h, s.numbers.lengthDecimals, s.numbers.lengthRounding, scale};
}

annotate::MarkerStyle MarkerStyleOf(const CommandContext& c, const CommandSettings& s) {
  annotate::MarkerStyle m;
  m.number = c.window.NextNumber();
  // Value throws NumberConversionError for a text that is no number.
  m.radius = s.markerRadius.Value();
  m.numberHeight = s.numberHeight.Value();
  m.textLayer = s.textLayer;
  return m;
}

namespace {

// The entity of that ObjectID is still in the drawing.
bool EntityExists(const cad::Document& document, std::int64_t id) {
  try {
    document.ObjectIdToObject(id);
    return true;
  } catch (const cad::AutomationError& e) {
    // Only a non-fault error means the entity is missing; a CAD fault is rethrown so that
    // RunSilently passes it on.
    if (cad::CadFaultOf(e.code()) != cad::CadFault::None)
      throw;
    return false;
  }
}

}  // namespace

bool NumbersFreeFor(CommandContext& c, const cad::Document& document, std::size_t count) {
  // This detects an undo: the field still shows where the last command left it, yet that command's
  // marker is gone. For example, if a command numbered 5 and 6, then firstOfLast is 5 and nextLeft
  // is 7; after an undo, the field goes back to 5.
  int next = c.window.NextNumber();
  if (next == c.numbering.nextLeft && c.numbering.lastMarkerId != 0 &&
      !EntityExists(document, c.numbering.lastMarkerId)) {
    // The last numbering command was taken back (U in the CAD): so is its numbering.
    c.window.SetNextNumber(c.numbering.firstOfLast);
    next = c.window.NextNumber();
    c.numbering.nextLeft = next;
    c.numbering.lastMarkerId = 0;
  }
  const auto first = static_cast<std::int64_t>(next);
  // The arithmetic is in 64 bits so a large count cannot overflow. For example, with next 32766, a
  // count of 1 gives last 32766 and passes, while a count of 2 gives 32767 and is refused.
  const std::int64_t last = first + static_cast<std::int64_t>(count) - 1;
  if (last >= kTopTriangleNumber) {
    ShowRefusal(c, kNumberAtTopText, kNumberAtTopCaption);
    return false;
  }
  // This is set before any success return so that StepTriangleNumber can record it as firstOfLast.
  c.numbering.commandFirst = next;
  // A field the last command left, or a count of zero, needs no scan of the drawing.
  if (next == c.numbering.nextLeft || count == 0)
    return true;
  // A number typed into the field: the records of the drawing must not use it already.
  const cad::ScopedSelectionSet set(cad::NewTempSelectionSet(document));
  set->Select(cad::kSelectAll, cad::SelectionFilter::EntityTypeWithData(
                                   "TEXT", std::string(annotate::kRecordApplication)));
  std::vector<std::string> used;
  const std::int32_t texts = set->Count();
  for (std::int32_t i = 0; i < texts; ++i) {
    const std::string number = cad::Text(set->Item(i).object()).TextString();
    const std::optional<int> key = ParseInteger(number);
    // Only texts that parse as integers within first..last count, and each number text is listed
    // once.
    if (key && *key >= first && *key <= last &&
        std::find(used.begin(), used.end(), number) == used.end())
      used.push_back(number);
  }
  if (!used.empty()) {
    ShowRefusal(c, FillIn(kNumberInUseText, {NumberList(used)}), kNumberAtTopCaption);
    return false;
  }
  // An accepted typed number becomes the command's own, so it is not scanned again.
  c.numbering.nextLeft = next;
  return true;
}

void StepTriangleNumber(CommandContext& c) {
  c.window.SetNextNumber(c.window.NextNumber() + 1);
  // The value is read back after the window applied its range limit, so nextLeft matches what the
  // field shows.
  c.numbering.nextLeft = c.window.NextNumber();
  c.numbering.firstOfLast = c.numbering.commandFirst;
  c.numbering.lastMarkerId = c.creation.LastLogged;
}

annotate::WriterContext WriterFor(CommandContext& c, const cad::Document& document,
                                  const annotate::AngleSettings& angles) {
  return annotate::WriterContext{document, angles, c.creation, c.link, c.programFolder};
}

std::optional<Segment> PickSide(const cad::Document& document, std::string_view prompt) {
  const cad::PickedEntity picked = document.Utility().GetEntity(prompt);
  const std::string name = picked.entity.EntityName();
  if (name == kLineEntity) {
    const cad::Line line(picked.entity.object());
    return Segment{line.StartPoint(), line.EndPoint()};
  }
  if (name == kPolylineEntity) {
    const cad::Polyline polyline(picked.entity.object());
    // A polyline of two vertices is one side, whichever point of it was picked.
    const std::vector<double> c = polyline.Coordinates();
    // Coordinates hold x,y pairs, so a size of 4 means two vertices.
    if (c.size() / 2 == 2)
      return Segment{{c[0], c[1], 0.0}, {c[2], c[3], 0.0}};
    const std::optional<cad::SegmentPick> segment =
        cad::PickedSegment(document, polyline, picked.point);
    if (segment)
      return Segment{segment->start, segment->end};
  }
  // Any other entity type, or a polyline pick that finds no segment, gives no side.
  return std::nullopt;
}

}  // namespace trivane::commands
