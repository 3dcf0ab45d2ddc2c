/*
 * Completes a triangle from two sides already drawn in the CAD drawing. CompleteTriangleOnTwoSides
 * reads the settings once, turns SNAPMODE off while the user picks two segments, and restores it
 * afterwards. It hands the picked endpoints to TriangleFromTwoSides, which checks that the
 * segments meet at a corner, draws the third side between their far ends, writes either
 * base-and-height labels or three side lengths, and steps the triangle number. Whatever happened,
 * the command ends by bringing the CAD window to the front and sending it one Esc.
 */
#include "commands/two_sides.h"

#include <cstdint>
#include <optional>

#include "cad/connection.h"
#include "cad/database.h"
#include "cad/segment_picking.h"
#include "commands/common.h"
#include "commands/numbered_land.h"
#include "geometry/plan.h"

namespace trivane::commands {
namespace {

constexpr std::string_view kFirstSidePrompt = "三角形の1辺を選択 : ";
constexpr std::string_view kSecondSidePrompt = "三角形の他の1辺を選択 : ";
// The Esc key stays down this many milliseconds between the key-down and the key-up event.
constexpr std::uint32_t kEscHoldMs = 5;

// The final step of the command: the CAD window to the front and, when it is there, one Esc.
void FrontAndEscape(CommandContext& c) {
  cad::Platform& platform = *c.link.platform;
  const cad::WindowHandle hwnd = CadApplication(c).HWND();
  platform.SetForegroundWindow(hwnd);
  // SetForegroundWindow may not succeed, so the Esc is sent only when the CAD window really holds
  // the foreground; otherwise the key would reach another application.
  if (platform.GetForegroundWindow() == hwnd) {
    platform.KeybdEvent(cad::kVirtualKeyEscape, 0);
    platform.Sleep(kEscHoldMs);
    platform.KeybdEvent(cad::kVirtualKeyEscape, cad::kKeyEventKeyUp);
  }
}

}  // namespace

void CompleteTriangleOnTwoSides(CommandContext& c) {
  // The settings are read before the drawing command starts, and the lambda below uses this copy
  // by reference.
  const CommandSettings s = c.window.ReadSettings();
  RunDrawingCommand(c, [&](const cad::Document& document) {
    const std::int64_t snapMode = document.GetVariable("SNAPMODE").ToInteger();
    document.SetVariable("SNAPMODE", cad::Value::Int16(0));
    std::optional<Segment> first;
    std::optional<Segment> second;
    // The second prompt is shown only after a first side was picked. A pick that yields no segment
    // leaves its optional empty, so nothing is drawn.
    RunSilently([&] {
      first = PickSide(document, kFirstSidePrompt);
      if (first)
        second = PickSide(document, kSecondSidePrompt);
    });
    if (snapMode == 1)
      document.SetVariable("SNAPMODE", cad::Value::Int16(1));
    // Both sides are needed; each is passed as start then end, in the order they were picked.
    if (first && second)
      TriangleFromTwoSides(c, s, document, first->start, first->end, second->start, second->end);
  });
  // Without an attached CAD (the attach failed at the first command) there is no window to front.
  RunSilently([&] { FrontAndEscape(c); });
}

void TriangleFromTwoSides(CommandContext& c, const CommandSettings& s,
                          const cad::Document& document, const Point& a1, const Point& a2,
                          const Point& b1, const Point& b2) {
  const double h = s.labelHeight.Value();
  const double scale = s.scale.Value();
  // When no CAD is running, this returns before anything is read from the document.
  if (!cad::IsCadRunning(c.link))
    return;
  const annotate::AngleSettings angles = ReadAngleSettings(document);

  // These are the lines through the segments, not the segments themselves, so X may lie beyond
  // both segments. An empty result ends in the same refusal as disjoint segments.
  const std::optional<Point> corner = LineIntersection(a1, a2, b1, b2);
  if (!corner) {
    ShowRefusal(c, kNotJoinedText, kNotJoinedCaption);
    return;
  }
  const Point x = *corner;
  const double d1 = Distance(x, a1);
  const double d2 = Distance(x, a2);
  const double d3 = Distance(x, b1);
  const double d4 = Distance(x, b2);
  // Each segment needs one end at X. For a1=(0,0), a2=(10,0), b1=(0,0), b2=(0,5): X=(0,0), d1=0,
  // d3=0, so this passes. With a1=(1,0) instead, d1=1 and d2=10 both exceed 0.01, and the command
  // is refused.
  if ((d1 > kJoinTolerance && d2 > kJoinTolerance) ||
      (d3 > kJoinTolerance && d4 > kJoinTolerance)) {
    ShowRefusal(c, kNotJoinedText, kNotJoinedCaption);
    return;
  }
  // The far end is the end farther from X. In the example above, farA=(10,0) and farB=(0,5), so
  // t=((0,0),(10,0),(0,5)).
  const Point farA = d2 > d1 ? a2 : a1;
  const Point farB = d4 > d3 ? b2 : b1;
  const Triangle t{x, farA, farB};

  // Every setting is read before the first entity is drawn: a text that is no number draws
  // nothing.
  const annotate::MarkerStyle marker = MarkerStyleOf(c, s);
  const annotate::LabelFormat format = LabelFormatOf(s, h, scale);
  const annotate::WriterContext w = WriterFor(c, document, angles);
  // Both checks run before anything is drawn; if either one refuses, the drawing stays untouched
  // and the number does not step.
  if (!NumbersFreeFor(c, document, 1) || RefuseNumberedLand(c, document, {&t, 1}))
    return;

  // The layer is ensured before the first entity is put on it.
  cad::EnsureLayer(document, s.sideLayer);
  annotate::PutSideLine(w, farA, farB, annotate::IfPresent::kSkip, s.sideLayer);
  // There are two label styles: base and height, with the height label written before the base
  // label; or else the three side lengths with the three-side marker.
  if (s.BaseHeight()) {
    const BaseHeight bh = BaseAndHeight(t);
    const Point foot = annotate::HeightFoot(bh);
    cad::EnsureLayer(document, s.textLayer);
    const BaseHeightText printed = annotate::PrintedBaseHeightOf(t, format);
    annotate::PutLabelText(w, bh.apex, foot, printed.height, format.height,
                           annotate::IfPresent::kSkip, s.textLayer);
    annotate::PutLabelText(w, bh.start, bh.end, printed.base, format.height,
                           annotate::IfPresent::kSkip, s.textLayer);
    annotate::PutSideLine(w, bh.apex, foot, annotate::IfPresent::kSkip, s.sideLayer);
    annotate::PutBaseHeightMarker(w, t, bh, marker);
  } else {
    cad::EnsureLayer(document, s.textLayer);
    annotate::PutSideLengths(w, t, format, s.textLayer);
    annotate::PutThreeSideMarker(w, t, marker);
  }
  // The number is reached only on the path that drew the triangle; every early return leaves it
  // unchanged.
  StepTriangleNumber(c);
}

}  // namespace trivane::commands
