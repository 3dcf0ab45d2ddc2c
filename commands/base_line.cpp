/*
 * Builds a triangle on a picked base line from the side lengths a and b, and can rebuild the last
 * such triangle with a and b exchanged. BuildTriangleOnPickedBase turns the pick into the base
 * ends s and e and a reference point q, then hands them to BuildTriangleOnBase.
 * BuildTriangleOnBase checks the lengths and the number field, asks for the side, stores the
 * triangle in LastBaseTriangle, switches the creation list on and draws it with AnnotateTriangle.
 * ReverseLastBaseTriangle works from that stored triangle and that list: it deletes the listed
 * entities, steps the number back and draws again.
 */
#include "commands/base_line.h"

#include <optional>
#include <utility>

#include "cad/connection.h"
#include "cad/database.h"
#include "cad/segment_picking.h"
#include "commands/common.h"
#include "geometry/plan.h"

namespace trivane::commands {
namespace {

constexpr std::string_view kBasePrompt = "基準線を選択 : ";
constexpr std::string_view kSidePrompt = "作成側を指示 : ";

// Of the two apexes, the one nearer to `toward`; x1 on a tie. Empty unless there are two.
std::optional<Point> NearerApex(const TriangleApexes& apexes, const Point& toward) {
  // TriangleApex reports how many apexes it found; only the two-apex case leaves a choice, so any
  // other result gives no apex.
  if (apexes.result != ApexResult::kTwo)
    return std::nullopt;
  // The strict comparison makes a tie go to x1.
  return Distance(apexes.x1, toward) > Distance(apexes.x2, toward) ? apexes.x2 : apexes.x1;
}

}  // namespace

void BuildTriangleOnPickedBase(CommandContext& c) {
  const CommandSettings settings = c.window.ReadSettings();
  // Unlike RunDrawingCommand, this does not call ResetCreationList, so the last base-line
  // triangle's list survives until a new build replaces it.
  if (!cad::IsCadRunning(c.link))
    return;
  // A CAD error or a setting that is no number ends the command here without a message.
  RunSilently([&] {
    const cad::Document document = cad::BeginCadCommand(c.link);
    // The pick, the prompts and every entity drawn fall into one undo step.
    const cad::UndoGroup undo(document);
    const cad::PickedEntity picked = document.Utility().GetEntity(kBasePrompt);
    const std::string name = picked.entity.EntityName();
    Point q, s, e;
    if (name == kLineEntity) {
      const cad::Line line(picked.entity.object());
      s = line.StartPoint();
      e = line.EndPoint();
      // When the foot of the perpendicular falls off the base, the pick point itself serves as q.
      q = PerpendicularFoot(picked.point, s, e, true).value_or(picked.point);
    } else if (name == kPolylineEntity) {
      const std::optional<cad::SegmentPick> segment =
          cad::PickedSegment(document, cad::Polyline(picked.entity.object()), picked.point);
      // A polyline pick that finds no segment ends the command with nothing drawn.
      if (!segment)
        return;
      q = segment->foot;
      s = segment->start;
      e = segment->end;
    } else {
      // Any other entity type ends the command silently.
      return;
    }
    BuildTriangleOnBase(c, settings, document, q, s, e);
  });
}

void BuildTriangleOnBase(CommandContext& c, const CommandSettings& settings,
                         const cad::Document& document, const Point& q, const Point& s,
                         const Point& e) {
  // These values are converted before any prompt, so a label height, scale or multiplier that is
  // no number ends the command at once.
  const double h = settings.labelHeight.Value();
  const double scale = settings.scale.Value();
  const double multiplier = settings.multiplier.Value();
  if (!cad::IsCadRunning(c.link))
    return;

  const double base = Distance(s, e);
  double a = settings.sideA.Value() * multiplier;
  double b = settings.sideB.Value() * multiplier;
  // For example, with s=(0,0), e=(10,0) and q=(8,0), 8 > 2 triggers the swap, so sideA is laid
  // from e, the end nearer q.
  if (Distance(q, s) > Distance(q, e))
    std::swap(a, b);
  // Written as a negated comparison so that a NaN area is refused along with zero and negative
  // ones; collinear lengths such as base 10, a 3, b 7 give area 0.
  if (!(AreaFromSides(base, a, b) > 0.0)) {
    ShowRefusal(c, kNoTriangleText, kNoTriangleCaption);
    return;
  }
  // One number must be free; a refusal leaves the drawing and the stored triangle unchanged.
  if (!NumbersFreeFor(c, document, 1))
    return;

  // The CAD window comes forward so the user can point to the side.
  cad::FrontCadWindow(c.link);
  const Point side = document.Utility().GetPoint(std::nullopt, kSidePrompt);
  // The two apexes mirror each other across the base; the one nearer the pointed spot decides the
  // side.
  const std::optional<Point> apex = NearerApex(TriangleApex(s, a, e, b), side);
  if (!apex)
    return;
  const annotate::AngleSettings angles = ReadAngleSettings(document);

  // From here on the state belongs to this triangle: its points, its entities, its reversal.
  // The reversal is offered only once the triangle is built: a build that stops on the way (a
  // marker setting that is no number) leaves nothing to reverse, and reversing would step the
  // number back onto the previous triangle's.
  c.LastBaseTriangle = {s, e, *apex};
  c.creation.CreatedObjectIds.clear();
  // With recording on, the writers that AnnotateTriangle uses log every new entity into this list,
  // and the reversal deletes those entities.
  c.creation.RecordCreatedObjects = true;
  c.window.SetReversalEnabled(false);

  AnnotateTriangle(c, settings, document, s, e, *apex, h, scale, angles);
  c.window.SetReversalEnabled(true);
  BringCadToFront(c);
  // The regen makes the new entities show in the drawing.
  document.Regen(0);
}

void ReverseLastBaseTriangle(CommandContext& c) {
  const CommandSettings settings = c.window.ReadSettings();
  if (!cad::IsCadRunning(c.link))
    return;
  RunSilently([&] {
    const cad::Document document = cad::BeginCadCommand(c.link);
    const cad::UndoGroup undo(document);
    const double h = settings.labelHeight.Value();
    const double scale = settings.scale.Value();
    const annotate::AngleSettings angles = ReadAngleSettings(document);

    const Point p1 = c.LastBaseTriangle.p1;
    const Point p2 = c.LastBaseTriangle.p2;
    const Point p3 = c.LastBaseTriangle.p3;
    const double da = Distance(p1, p3);
    const double db = Distance(p2, p3);
    // With the triangle's own side lengths, the nearer apex is p3 itself, up to rounding.
    const std::optional<Point> same = NearerApex(TriangleApex(p1, da, p2, db), p3);
    // With the lengths exchanged, the apex on p3's side of the base is the mirrored one.
    const std::optional<Point> exchanged = NearerApex(TriangleApex(p1, db, p2, da), p3);
    // A stored triangle that yields no two apexes, such as a degenerate one, ends the command with
    // nothing changed.
    if (!same || !exchanged)
      return;
    // The candidate farther from p3 is the exchanged apex. For example, with p1=(0,0), p2=(10,0)
    // and p3=(0,5), the exchanged apex is (10,5), 10 away, while same is about 0 away.
    const Point apex = Distance(*same, p3) > Distance(*exchanged, p3) ? *same : *exchanged;
    // Storing the new apex lets a second reversal swap the lengths back.
    c.LastBaseTriangle.p3 = apex;

    // As for the build: enabled again only once the reversed triangle is built.
    c.window.SetReversalEnabled(false);
    // The replaced triangle took the previous number, and AnnotateTriangle steps forward again.
    // For example, a build numbered 5 leaves 6; this sets 5, and the redraw leaves 6.
    c.window.SetNextNumber(c.window.NextNumber() - 1);
    bool deletionFailed = false;
    // The list is deleted only while recording is on, when it holds exactly the last triangle's
    // entities.
    if (c.creation.RecordCreatedObjects) {
      for (const std::int64_t id : c.creation.CreatedObjectIds) {
        try {
          document.ObjectIdToObject(id).Delete();
        } catch (const cad::AutomationError&) {
          // A failure does not stop the loop; the remaining entities are still deleted.
          deletionFailed = true;
        }
      }
    }
    // After a failure, recording stays off, so the rebuilt triangle goes unlisted and a later
    // reversal deletes nothing.
    c.creation.RecordCreatedObjects = !deletionFailed;
    c.creation.CreatedObjectIds.clear();

    // The base p1-p2 is untouched, so only the two sides and the labels are drawn again.
    AnnotateTriangle(c, settings, document, p1, p2, apex, h, scale, angles);
    c.window.SetReversalEnabled(true);
    document.Regen(0);
    BringCadToFront(c);
  });
}

void AnnotateTriangle(CommandContext& c, const CommandSettings& settings,
                      const cad::Document& document, const Point& p1, const Point& p2,
                      const Point& p3, double h, double scale,
                      const annotate::AngleSettings& angles) {
  // The number is taken from the field at this moment, and the radius and number height are
  // converted here, so a setting that is no number throws before anything is drawn.
  const annotate::MarkerStyle marker = MarkerStyleOf(c, settings);
  const annotate::LabelFormat format = LabelFormatOf(settings, h, scale);
  const annotate::WriterContext w = WriterFor(c, document, angles);
  const Triangle t{p1, p2, p3};

  cad::EnsureLayer(document, settings.sideLayer);
  // Only the two new sides are drawn, because the base p1-p2 already exists as the picked entity.
  annotate::PutSideLine(w, p1, p3, annotate::IfPresent::kSkip, settings.sideLayer);
  annotate::PutSideLine(w, p2, p3, annotate::IfPresent::kSkip, settings.sideLayer);
  // The labels go on the text layer, which a drawing need not have yet.
  cad::EnsureLayer(document, settings.textLayer);
  if (!settings.BaseHeight()) {
    annotate::PutSideLengths(w, t, format, settings.textLayer);
    annotate::PutThreeSideMarker(w, t, marker);
  } else {
    const BaseHeight bh = BaseAndHeight(t);
    const Point foot = annotate::HeightFoot(bh);
    const BaseHeightText printed = annotate::PrintedBaseHeightOf(t, format);
    annotate::PutLabelText(w, bh.start, bh.end, printed.base, format.height,
                           annotate::IfPresent::kSkip, settings.textLayer);
    annotate::PutLabelText(w, bh.apex, foot, printed.height, format.height,
                           annotate::IfPresent::kSkip, settings.textLayer);
    cad::EnsureLayer(document, settings.heightLayer);
    // The height line uses kWrite, where the sides and labels use kSkip.
    annotate::PutSideLine(w, bh.apex, foot, annotate::IfPresent::kWrite, settings.heightLayer);
    annotate::PutBaseHeightMarker(w, t, bh, marker);
  }
  // This must come last: StepTriangleNumber records c.creation.LastLogged as the last marker,
  // which is the entity the marker writer logged last.
  StepTriangleNumber(c);
}

}  // namespace trivane::commands
