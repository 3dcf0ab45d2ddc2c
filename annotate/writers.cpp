/*
 * Writes triangle annotations through the CAD automation objects: side lines, length labels and
 * numbered markers. Each entity is added to model space, set up, updated and then logged into the
 * creation list. Pure angle and centre helpers feed the writers. In skip mode, labels and lines
 * first probe the drawing with a temporary selection set. For three-side markers on a ProgId
 * containing PCAD, the number text travels instead through a DXF file, which a typed command
 * inserts.
 */
#include "annotate/writers.h"

#include <cstdint>
#include <vector>

#include "base/file.h"
#include "cad/connection.h"
#include "cad/database.h"
#include "geometry/angle.h"

namespace trivane::annotate {
namespace {

constexpr std::int16_t kXdataApplication = 1001;
constexpr std::int16_t kXdataPoint = 1010;
constexpr std::uint32_t kMarkerInsertWaitMs = 100;
constexpr std::string_view kMarkerFilePrefix = "TRIVANE_";

std::string PathText(const std::filesystem::path& p) {
  const std::u8string s = p.u8string();
  return std::string(s.begin(), s.end());
}

// The number text of a marker: middle centre on `centre`, carrying the record.
void AddNumberText(const WriterContext& w, const Point& centre, const TriangleRecord& record,
                   const MarkerStyle& marker) {
  const cad::Text text =
      w.document.ModelSpace().AddText(std::to_string(marker.number), centre, marker.numberHeight);
  text.Rotation(MarkerRotation(w.angles));
  text.Alignment(cad::kAlignmentMiddleCenter);
  text.TextAlignmentPoint(centre);
  text.Layer(marker.textLayer);
  // Code 1001 carries the application name, and code 1010 carries a, b and c as one point value,
  // matching groups 1010/1020/1030 of the marker DXF.
  text.SetXdata({kXdataApplication, kXdataPoint},
                {cad::Value::Text(std::string(kRecordApplication)),
                 cad::Value::Doubles({record.a, record.b, record.c})});
  text.Update();
  w.creation.Log(text.ObjectID());
}

std::int64_t AddMarkerCircle(const WriterContext& w, const Point& centre,
                             const MarkerStyle& marker) {
  const cad::Circle circle = w.document.ModelSpace().AddCircle(centre, marker.radius);
  circle.Layer(marker.textLayer);
  circle.Update();
  const std::int64_t id = circle.ObjectID();
  w.creation.Log(id);
  return id;
}

}  // namespace

double UprightAngle(double theta) {
  // Example: theta = pi (a side going left) gives 0, and theta = 3*pi/2 gives pi/2. theta = pi/2
  // stays as it is, because the lower bound is exclusive.
  return (theta > kHalfPi && theta <= kThreeHalfPi) ? theta - kPi : theta;
}

double LabelRotation(double thetaN, const AngleSettings& angles) {
  // Example: with base 0.5 and thetaN 0.2 the rotation is 0.3 when direction is 1, and 0.7
  // otherwise.
  return angles.direction == 1 ? angles.base - thetaN : angles.base + thetaN;
}

double MarkerRotation(const AngleSettings& angles) {
  return angles.direction == 1 ? angles.base : -angles.base;
}

Point HeightFoot(const BaseHeight& bh) {
  return bh.foot.value_or(bh.apex);
}

Point BaseHeightMarkerCentre(const BaseHeight& bh) {
  const Point& s = bh.start;
  const Point& e = bh.end;
  const Point& v = bh.apex;
  const Point f = HeightFoot(bh);
  const double vf = Distance(v, f);
  // Each part's area comes from its three side lengths. The strict > below sends ties, including
  // the two zero areas of a flat triangle, to E-V-F.
  const double a1 = AreaFromSides(vf, Distance(s, v), Distance(s, f));
  const double a2 = AreaFromSides(vf, Distance(e, v), Distance(e, f));
  return a1 > a2 ? Incenter(s, v, f) : Incenter(e, v, f);
}

void PutLabelText(const WriterContext& w, const Point& p, const Point& q, const LabelFormat& format,
                  IfPresent ifPresent, std::string_view layer) {
  PutLabelText(w, p, q, PrintedLength(Distance(p, q), format.decimals, format.mode, format.scale),
               format.height, ifPresent, layer);
}

void PutLabelText(const WriterContext& w, const Point& p, const Point& q, std::string_view value,
                  double height, IfPresent ifPresent, std::string_view layer) {
  const Point m = Midpoint(p, q);
  const double thetaN = UprightAngle(LineAngle(p, q));
  const double h = height;

  // a and b lie one text height along the side from the midpoint, and each window is shifted half
  // a height across it. Example: a horizontal side with m = (0,0) and h = 300 gives corners
  // (300,150)/(-300,150), then (300,-150)/(-300,-150).
  if (ifPresent == IfPresent::kSkip) {
    const Point a = PolarPoint(m, thetaN, h);
    const Point b = PolarPoint(m, thetaN, -h);
    const double across = thetaN + kHalfPi;
    const cad::SelectionFilter texts = cad::SelectionFilter::EntityType("TEXT");
    // The scoped set removes the temporary selection set on scope exit, including the early return
    // below.
    cad::ScopedSelectionSet set(cad::NewTempSelectionSet(w.document));
    set->Clear();
    set->Select(cad::kSelectCrossing, PolarPoint(a, across, h / 2), PolarPoint(b, across, h / 2),
                texts);
    const std::int32_t count1 = set->Count();
    set->Clear();
    set->Select(cad::kSelectCrossing, PolarPoint(a, across, -h / 2), PolarPoint(b, across, -h / 2),
                texts);
    const std::int32_t count2 = set->Count();
    if (count1 + count2 != 0)
      return;
  }

  const cad::Text text = w.document.ModelSpace().AddText(value, m, h);
  text.Rotation(LabelRotation(thetaN, w.angles));
  text.Alignment(cad::kAlignmentBottomCenter);
  text.TextAlignmentPoint(m);
  text.Layer(layer);
  text.Update();
  w.creation.Log(text.ObjectID());
}

BaseHeightText PrintedBaseHeightOf(const Triangle& t, const LabelFormat& format) {
  const TriangleRecord r = RecordOf(t);
  return PrintedBaseHeight(r.a, r.b, r.c, format.decimals, format.mode, format.scale);
}

void PutSideLengths(const WriterContext& w, const Triangle& t, const LabelFormat& format,
                    std::string_view layer) {
  PutLabelText(w, t.p1, t.p2, format, IfPresent::kSkip, layer);
  PutLabelText(w, t.p2, t.p3, format, IfPresent::kSkip, layer);
  PutLabelText(w, t.p3, t.p1, format, IfPresent::kSkip, layer);
}

void PutSideLine(const WriterContext& w, const Point& p, const Point& q, IfPresent ifPresent,
                 std::string_view layer) {
  if (ifPresent == IfPresent::kSkip) {
    cad::ScopedSelectionSet set(cad::NewTempSelectionSet(w.document));
    set->Clear();
    cad::SelectAtWorldPoint(w.document, *set, Midpoint(p, q),
                            cad::SelectionFilter::EntityType("*LINE"));
    const std::int32_t count = set->Count();
    set->Clear();
    if (count != 0)
      return;
  }
  const cad::Line line = w.document.ModelSpace().AddLine(p, q);
  line.Layer(layer);
  line.Update();
  w.creation.Log(line.ObjectID());
}

void PutBaseHeightMarker(const WriterContext& w, const Triangle& t, const BaseHeight& bh,
                         const MarkerStyle& marker) {
  const TriangleRecord record = RecordOf(t);
  const Point centre = BaseHeightMarkerCentre(bh);
  cad::EnsureLayer(w.document, marker.textLayer);
  AddMarkerCircle(w, centre, marker);
  AddNumberText(w, centre, record, marker);
}

bool MarkerViaDxf(std::string_view progId) {
  return progId.find("PCAD") != std::string_view::npos;
}

std::string MarkerInsertCommand(const std::filesystem::path& file) {
  // CR acts as Enter between the prompts. The leading * inserts the file exploded at 0,0, with
  // scale 1 and rotation 0, so the text keeps its own coordinates.
  return "_-INSERT\r\"*" + PathText(file) + "\"\r0.0,0.0 1.0 0.0\r";
}

void PutThreeSideMarker(const WriterContext& w, const Triangle& t, const MarkerStyle& marker) {
  const TriangleRecord record = RecordOf(t);
  const Point centre = Incenter(t.p1, t.p2, t.p3);
  const bool viaDxf = MarkerViaDxf(w.link.ProgId);

  cad::EnsureLayer(w.document, marker.textLayer);
  const std::int64_t circleId = AddMarkerCircle(w, centre, marker);
  if (!viaDxf) {
    AddNumberText(w, centre, record, marker);
    return;
  }

  // An empty encoder in the context falls back to ToAnsiCodePage, so the layer bytes follow the
  // file's code page.
  const AnsiEncoder& encode = w.encodeAnsi ? w.encodeAnsi : AnsiEncoder(ToAnsiCodePage);
  MarkerDxfText dxf;
  dxf.layer = encode(marker.textLayer);
  dxf.centre = centre;
  dxf.number = marker.number;
  dxf.height = marker.numberHeight;
  dxf.rotationDegrees = RadiansToDegrees(MarkerRotation(w.angles));
  dxf.record = record;

  // One name serves both as the file's stem and as the block definition that is deleted after the
  // insertion.
  const std::string name = cad::NextBlockName(w.document, kMarkerFilePrefix);
  const std::filesystem::path file = w.programFolder / (name + ".dxf");
  WriteFileReplacing(file, BuildMarkerDxf(dxf));

  w.document.SendCommand(MarkerInsertCommand(file));
  const cad::Application application(w.link.CadApplication);
  // The wait lets the typed insert finish before the block definition is deleted and the newest
  // entity is read.
  cad::WaitCadIdle(w.link, application, kMarkerInsertWaitMs);
  cad::DeleteBlockDefinition(w.document, name);
  // The exploded text is now the newest entity. When the insertion added nothing, the newest is
  // still the circle, which is listed already: listing it twice would make "a-b反転" fail on the
  // second deletion and drop the rebuilt triangle from the list.
  const std::int64_t id = cad::LastEntityId(w.document);
  // An id of 0 is skipped as well, so nothing is logged when no newest entity is reported.
  if (id != 0 && id != circleId)
    w.creation.Log(id);
}

}  // namespace trivane::annotate
