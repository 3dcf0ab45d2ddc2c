/*
 * Shared helpers for loading, saving and appending: space-name tests, a range check for 16-bit
 * values, and the leader arrowhead drawn from the dimension style, the header and the DSTYLE
 * overrides in ACAD extended data. Conversions go both ways between drawing shapes and dxf data,
 * turning degrees into radians on the way in and back on the way out. A passthrough holds a record
 * as a list of (code, value) tags, with the type at the front under code 0. FromPassthrough and
 * PassthroughMatches read that layout back, and DropPlaceGroups strips the tags that tie a record
 * to one drawing.
 */
#include "host/bridge/records.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "cad/objects.h"
#include "dxf/model.h"
#include "host/bridge/variables.h"

namespace trivane::host::bridge {

// ---- Names

bool IsModelSpaceName(std::string_view name) {
  // Either spelling names model space. Any other name, including other '*' names, is treated as an
  // ordinary block by the loader.
  return dxf::SameName(name, "*Model_Space") || dxf::SameName(name, "$MODEL_SPACE");
}

bool IsPaperSpaceName(std::string_view name) {
  // Only the active layout; "*Paper_Space0" and on are blocks like any other.
  return dxf::SameName(name, "*Paper_Space") || dxf::SameName(name, "$PAPER_SPACE");
}

// The static_cast truncates toward zero, so 3.7 gives 3 and -2.9 gives -2. A value of 40000,
// -32768.5 or NaN gives `fallback`, which the layer code sets to 7.
std::int16_t ClampToInt16(double v, std::int16_t fallback) {
  if (!std::isfinite(v) || v < std::numeric_limits<std::int16_t>::min() ||
      v > std::numeric_limits<std::int16_t>::max())
    return fallback;
  return static_cast<std::int16_t>(v);
}

// ---- Leader arrowheads: DIMASZ x DIMSCALE of the leader's dimension style, overridden by the
// "DSTYLE" list of the ACAD extended data as CADs of the family write it.

namespace {

// A field stays empty when the DSTYLE list does not carry its code, so ArrowOf falls back to the
// dimension style or the header.
struct DimOverride {
  std::optional<double> dimasz;       // 41
  std::optional<double> dimscale;     // 40
  std::optional<std::string> ldrblk;  // 341: handle of the arrowhead's block record
};

// The list is read as pairs: a 1070 tag holding the variable's number, then one tag holding its
// value. For example 1070 "41", 1040 "2.5" sets dimasz to 2.5. Reading stops at 1002 "}". Only the
// first DSTYLE list is read. A DSTYLE tag that comes last has no room for a pair and is ignored.
DimOverride ReadOverride(const dxf::Entity& e) {
  DimOverride o;
  const dxf::XData* acad = e.FindXData("ACAD");
  if (!acad)
    return o;
  const dxf::Tags& t = acad->tags;
  for (std::size_t i = 0; i + 1 < t.size(); ++i) {
    if (t[i].code != 1000 || t[i].value != "DSTYLE")
      continue;
    for (std::size_t k = i + 1; k + 1 < t.size(); ++k) {
      if (t[k].code == 1002 && t[k].value == "}")
        break;
      if (t[k].code != 1070)
        continue;
      // Any number other than 41, 40 or 341 still consumes its value tag below, so that value is
      // never read as the next variable number.
      const auto which = dxf::ParseInt(t[k].value);
      const dxf::Tag& v = t[k + 1];
      if (which == 41) {
        o.dimasz = dxf::ParseDouble(v.value);
      } else if (which == 40) {
        o.dimscale = dxf::ParseDouble(v.value);
      } else if (which == 341) {
        o.ldrblk = v.value;
      }
      // This skips the value tag. Without it, a value such as 1070 "41" could be taken for a
      // variable number.
      ++k;
    }
    break;
  }
  return o;
}

}  // namespace

// Sets one value of the DSTYLE list (creating the ACAD data and the list when missing).
void SetOverride(dxf::Entity& e, int which, const dxf::Tag& value) {
  // Only the first ACAD entry is used. When there is none, an empty one is appended and then
  // filled like any other.
  auto acad = std::find_if(e.xdata.begin(), e.xdata.end(),
                           [](const dxf::XData& x) { return x.application == "ACAD"; });
  if (acad == e.xdata.end()) {
    e.xdata.push_back(dxf::XData{"ACAD", {}});
    acad = e.xdata.end() - 1;
  }
  dxf::Tags& t = acad->tags;
  auto list = std::find_if(t.begin(), t.end(),
                           [](const dxf::Tag& x) { return x.code == 1000 && x.value == "DSTYLE"; });
  if (list == t.end()) {
    // A new list is appended whole, as three tags. `list` then points at its "DSTYLE" tag, which
    // is three from the end.
    t.insert(t.end(), {dxf::Tag{1000, "DSTYLE"}, dxf::Tag{1002, "{"}, dxf::Tag{1002, "}"}});
    list = t.end() - 3;
  }
  // The scan starts two tags past "DSTYLE", skipping the tag expected to be "{". It ends at the
  // closing "}" or at the end of the tags.
  std::size_t k = static_cast<std::size_t>(list - t.begin()) + 2;
  for (; k < t.size() && !(t[k].code == 1002 && t[k].value == "}"); ++k) {
    // When the variable is already present, only its value tag is replaced, so the list keeps its
    // order and length.
    if (t[k].code == 1070 && dxf::ParseInt(t[k].value) == which && k + 1 < t.size()) {
      t[k + 1] = value;
      return;
    }
  }
  // A new pair goes just before "}". For example, setting 40 in a list of {, 1070 41, 1040 2.5, }
  // gives {, 1070 41, 1040 2.5, 1070 40, value, }.
  t.insert(t.begin() + static_cast<std::ptrdiff_t>(k), {dxf::IntTag(1070, which), value});
}

// The first DIMSTYLE record whose group 2 matches `name` is returned. The result is nullptr when
// the table or the name is missing.
const dxf::Entity* FindDimStyle(const dxf::Document& doc, std::string_view name) {
  const dxf::Table* table = doc.FindTable("DIMSTYLE");
  if (!table)
    return nullptr;
  for (const dxf::Entity& r : table->records) {
    if (dxf::SameName(r.Value(2), name))
      return &r;
  }
  return nullptr;
}

namespace {

// A null handle, empty or "0", gives an empty name without scanning the table. So does a handle
// that no BLOCK_RECORD carries.
std::string BlockRecordName(const dxf::Document& doc, std::string_view handle) {
  const dxf::Table* table = doc.FindTable("BLOCK_RECORD");
  if (!table || handle.empty() || handle == "0")
    return {};
  for (const dxf::Entity& r : table->records) {
    if (dxf::SameName(r.Handle(), handle))
      return std::string(r.Value(2));
  }
  return {};
}

}  // namespace

// Each value is taken from the first source that has it: the DSTYLE override, then the style's
// group (41 for size, 40 for scale), then the header, then the default. For example, style DIMASZ
// 2.5 with header DIMSCALE 10 and no overrides gives size 25 and scale 10. A scale of 0, a
// negative scale or NaN becomes 1, so the size is then DIMASZ alone.
Arrow ArrowOf(const dxf::Document& doc, const dxf::Entity& leader) {
  const dxf::Entity* style =
      FindDimStyle(doc, dxf::AsLeader(leader).value_or(dxf::LeaderData{}).dimStyle);
  const DimOverride o = ReadOverride(leader);
  const double headerSize = HeaderNumber(doc, "$DIMASZ", 40).value_or(SystemVariables{}.DIMASZ);
  const double headerScale = HeaderNumber(doc, "$DIMSCALE", 40).value_or(1.0);
  const double size =
      o.dimasz.value_or(style ? dxf::GetDouble(*style, 41, headerSize) : headerSize);
  double scale = o.dimscale.value_or(style ? dxf::GetDouble(*style, 40, headerScale) : headerScale);
  if (!(scale > 0.0))
    scale = 1.0;
  Arrow a;
  a.size = size * scale;
  a.scale = scale;
  a.block = BlockRecordName(
      doc, o.ldrblk ? *o.ldrblk : (style ? std::string(style->Value(341)) : std::string()));
  return a;
}

// ---- Shapes compared field by field

namespace {

// Comparing the index first ensures std::get on `b` below picks the alternative `a` holds. The
// comparison is exact on doubles, so any rounding makes two shapes differ.
bool SameShape(const Shape& a, const Shape& b) {
  if (a.index() != b.index())
    return false;
  return std::visit(
      [&](const auto& x) {
        using T = std::decay_t<decltype(x)>;
        const T& y = std::get<T>(b);
        if constexpr (std::is_same_v<T, LineShape>) {
          return x.start == y.start && x.end == y.end;
        } else if constexpr (std::is_same_v<T, PolylineShape>) {
          return x.vertices == y.vertices && x.closed == y.closed && x.elevation == y.elevation &&
                 x.bulges == y.bulges;
        } else if constexpr (std::is_same_v<T, TextShape>) {
          return x.string == y.string && x.insertion == y.insertion &&
                 x.alignmentPoint == y.alignmentPoint && x.height == y.height &&
                 x.rotation == y.rotation && x.alignment == y.alignment &&
                 x.widthFactor == y.widthFactor && x.style == y.style;
        } else if constexpr (std::is_same_v<T, CircleShape>) {
          return x.center == y.center && x.radius == y.radius;
        } else if constexpr (std::is_same_v<T, PointShape>) {
          return x.position == y.position;
        } else if constexpr (std::is_same_v<T, ArcShape>) {
          return x.center == y.center && x.radius == y.radius && x.startAngle == y.startAngle &&
                 x.endAngle == y.endAngle;
        } else if constexpr (std::is_same_v<T, InsertShape>) {
          return x.block == y.block && x.insertion == y.insertion && x.xscale == y.xscale &&
                 x.yscale == y.yscale && x.zscale == y.zscale && x.rotation == y.rotation;
        } else {
          // The final branch serves every alternative the earlier tests do not name, and it
          // compares the leader's fields.
          return x.vertices == y.vertices && x.arrowSize == y.arrowSize &&
                 x.arrowhead == y.arrowhead && x.arrowBlock == y.arrowBlock;
        }
      },
      a);
}

}  // namespace

// A text's alignment passes between the drawing and the file as it is: the drawing holds the
// CAD's Alignment codes (cad/objects.h), and dxf/, which does not see cad/, names the same
// codes again for the pair 72/73.
constexpr std::pair<int, int> kSameAlignment[] = {
    {dxf::kAlignLeft, cad::kAlignmentLeft},
    {dxf::kAlignCenter, cad::kAlignmentCenter},
    {dxf::kAlignRight, cad::kAlignmentRight},
    {dxf::kAlignAligned, cad::kAlignmentAligned},
    {dxf::kAlignMiddle, cad::kAlignmentMiddle},
    {dxf::kAlignFit, cad::kAlignmentFit},
    {dxf::kAlignTopLeft, cad::kAlignmentTopLeft},
    {dxf::kAlignTopCenter, cad::kAlignmentTopCenter},
    {dxf::kAlignTopRight, cad::kAlignmentTopRight},
    {dxf::kAlignMiddleLeft, cad::kAlignmentMiddleLeft},
    {dxf::kAlignMiddleCenter, cad::kAlignmentMiddleCenter},
    {dxf::kAlignMiddleRight, cad::kAlignmentMiddleRight},
    {dxf::kAlignBottomLeft, cad::kAlignmentBottomLeft},
    {dxf::kAlignBottomCenter, cad::kAlignmentBottomCenter},
    {dxf::kAlignBottomRight, cad::kAlignmentBottomRight},
};
// This compile-time check requires each dxf code to equal its cad code, entry by entry. Without
// it, copying the alignment unchanged in either direction would be unsound.
static_assert(std::ranges::all_of(kSameAlignment, [](auto p) { return p.first == p.second; }));

LineShape ShapeOf(const dxf::LineData& d) {
  return LineShape{d.start, d.end};
}

CircleShape ShapeOf(const dxf::CircleData& d) {
  return CircleShape{d.center, d.radius};
}

PointShape ShapeOf(const dxf::PointData& d) {
  return PointShape{d.position};
}

ArcShape ShapeOf(const dxf::ArcData& d) {
  // For example, 90 degrees divided by kDegreesPerRadian (180/π) gives π/2.
  return ArcShape{d.center, d.radius, d.startDegrees / kDegreesPerRadian,
                  d.endDegrees / kDegreesPerRadian};
}

InsertShape ShapeOf(const dxf::InsertData& d) {
  return InsertShape{d.name,   d.insertion, d.xScale,
                     d.yScale, d.zScale,    d.rotationDegrees / kDegreesPerRadian};
}

// Vertices take z 0, and the height is kept separately in elevation. An all-zero bulge list is
// cleared, so an empty `bulges` means every segment is straight.
PolylineShape ShapeOf(const dxf::LwPolylineData& d) {
  PolylineShape p;
  p.closed = d.closed;
  p.elevation = d.elevation;
  bool curved = false;
  for (const dxf::LwVertex& v : d.vertices) {
    p.vertices.push_back(Point{v.x, v.y, 0.0});
    p.bulges.push_back(v.bulge);
    curved = curved || v.bulge != 0.0;
  }
  if (!curved)
    p.bulges.clear();
  return p;
}

dxf::LineData DataOf(const LineShape& s) {
  return dxf::LineData{s.start, s.end};
}

dxf::CircleData DataOf(const CircleShape& s) {
  return dxf::CircleData{s.center, s.radius};
}

dxf::PointData DataOf(const PointShape& s) {
  return dxf::PointData{s.position};
}

dxf::ArcData DataOf(const ArcShape& s) {
  return dxf::ArcData{s.center, s.radius, s.startAngle * kDegreesPerRadian,
                      s.endAngle * kDegreesPerRadian};
}

dxf::InsertData DataOf(const InsertShape& s) {
  return dxf::InsertData{s.block,  s.insertion, s.xscale,
                         s.yscale, s.zscale,    s.rotation * kDegreesPerRadian};
}

// This is the reverse of ShapeOf. A vertex past the end of `bulges` gets bulge 0, and the z of
// each vertex is dropped.
dxf::LwPolylineData DataOf(const PolylineShape& s) {
  dxf::LwPolylineData d;
  d.closed = s.closed;
  d.elevation = s.elevation;
  for (std::size_t k = 0; k < s.vertices.size(); ++k) {
    d.vertices.push_back(
        dxf::LwVertex{s.vertices[k].x, s.vertices[k].y, k < s.bulges.size() ? s.bulges[k] : 0.0});
  }
  return d;
}

// Handle and owner are not compared, so a copy with a new handle can still equal the entity loaded
// from the record.
bool SameEntity(const Entity& a, const Entity& b) {
  return SameShape(a.shape, b.shape) && a.extrusion == b.extrusion && a.layer == b.layer &&
         a.xdata == b.xdata && a.passthrough == b.passthrough;
}

// ---- Passthrough

std::vector<RawTag> ToPassthrough(const dxf::Entity& e) {
  std::vector<RawTag> raw;
  // The +1 makes room for the type, which goes first under code 0.
  raw.reserve(e.tags.size() + 1);
  raw.push_back(RawTag{0, e.type});
  for (const dxf::Tag& t : e.tags)
    raw.push_back(RawTag{t.code, t.value.view()});  // the text only, not the file's bytes
  return raw;
}

dxf::Entity FromPassthrough(const std::vector<RawTag>& raw) {
  dxf::Entity e;
  // Only a leading code-0 tag becomes the type. Without one, the type stays empty and every tag,
  // including index 0, becomes a group.
  for (std::size_t i = 0; i < raw.size(); ++i) {
    if (i == 0 && raw[i].code == 0) {
      e.type = raw[i].value;
      continue;
    }
    e.tags.push_back(dxf::Tag{raw[i].code, raw[i].value});
  }
  return e;
}

bool PassthroughMatches(const dxf::Entity& record, const std::vector<RawTag>& raw) {
  // A match needs the same type, the same number of tags, and the same code and value at each
  // position, in order.
  if (raw.empty() || raw[0].code != 0 || raw[0].value != record.type ||
      raw.size() != record.tags.size() + 1)
    return false;
  for (std::size_t i = 0; i < record.tags.size(); ++i) {
    if (record.tags[i].code != raw[i + 1].code || record.tags[i].value != raw[i + 1].value)
      return false;
  }
  return true;
}

// The groups that tie a record to its place in one drawing: handle, owner, reactors and extension
// dictionary, paper-space flag. A copy placed elsewhere drops them.
void DropPlaceGroups(std::vector<RawTag>& raw) {
  // The result is built separately and swapped in at the end, so `raw` is never erased from while
  // it is being iterated.
  std::vector<RawTag> kept;
  bool inGroup = false;
  for (const RawTag& t : raw) {
    // A 102 tag whose value begins with '{' opens a group, and any other 102 tag closes it. The
    // 102 tags themselves are dropped along with everything between them.
    if (t.code == 102) {
      inGroup = !t.value.empty() && t.value.front() == '{';
      continue;
    }
    if (inGroup)
      continue;
    // The single tags dropped are the handle (5 and 105), the owner (330), the extension
    // dictionary (360) and the paper-space flag (67).
    if (t.code == 5 || t.code == 105 || t.code == 330 || t.code == 360 || t.code == 67)
      continue;
    kept.push_back(t);
  }
  raw = std::move(kept);
}

}  // namespace trivane::host::bridge
