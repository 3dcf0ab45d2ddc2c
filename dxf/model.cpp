/*
 * Reads entities and table records into typed data, updates them in place, builds new ones and
 * adds them to a document with the handles, owners and subclass markers its version needs. Each
 * entity kind has a table of fields; the templates Read, Write and PushFields walk that table, and
 * per-kind helpers handle the groups the table does not cover. Whether the document has subclass
 * markers decides the layout of every new record. Handles come from doc.NewHandle, the one shared
 * counter. New entities take two steps: NewEntity builds the tags, then AddEntity gives the handle
 * and owner and registers the applications of the extended data.
 */
#include "dxf/model.h"

#include <algorithm>
#include <initializer_list>
#include <set>
#include <type_traits>
#include <variant>

#include "dxf/entities/arc.h"
#include "dxf/entities/circle.h"
#include "dxf/entities/groups.h"
#include "dxf/entities/insert.h"
#include "dxf/entities/layer.h"
#include "dxf/entities/leader.h"
#include "dxf/entities/line.h"
#include "dxf/entities/lwpolyline.h"
#include "dxf/entities/point.h"
#include "dxf/entities/polyline.h"
#include "dxf/entities/text.h"
#include "dxf/number_format.h"

namespace trivane::dxf {

using entities::HasMarkers;
using entities::PastGroup;
using entities::PushPoint;
using entities::SetDouble;
using entities::SetInt;
using entities::SetPoint;
using entities::SetString;
using entities::Subclass;

namespace {

// The subclass SetLayer uses to put a missing layer tag inside the AcDbEntity group of a record
// with markers; its listed codes are 67, 410 and 8.
const Subclass kEntityCommon{"AcDbEntity", 0, {67, 410, 8}};

// Guards Write and the LWPOLYLINE update so a record of another type is never changed; it throws
// before any tag is touched.
void Expect(const Entity& e, std::string_view type) {
  if (e.type != type) {
    throw Error("cannot update a " + e.type + " record as " + std::string(type));
  }
}

// Rejects empty names, any of the listed characters and control bytes below 0x20. A '*' passes
// only at index 0 and only when allowLeadingStar is set. So "*Paper_Space" is accepted for a block
// but "A*B" is never accepted. Bytes from 0x80 up pass because the char is compared as unsigned.
bool ValidSymbolName(std::string_view name, bool allowLeadingStar) {
  if (name.empty())
    return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const char c = name[i];
    if (c == '*' && i == 0 && allowLeadingStar)
      continue;
    if (std::string_view("<>/\\\":;?*|=`").find(c) != std::string_view::npos)
      return false;
    if (static_cast<unsigned char>(c) < 0x20)
      return false;
  }
  return true;
}

// Starts a new entity: the common tags, then the subclass marker.
Entity Start(const Document& doc, std::string type, const Properties& props,
             std::string_view subclass) {
  // The tag order is 100 AcDbEntity, 8, optional 6, optional 62, then the kind's marker; R12 gets
  // only 8, 6 and 62. No handle or owner is written here; Adopt adds them later.
  Entity e;
  e.type = std::move(type);
  const bool markers = doc.HasSubclassMarkers();
  if (markers)
    e.tags.push_back(Tag{100, "AcDbEntity"});
  e.tags.push_back(Tag{8, props.layer});
  if (props.linetype)
    e.tags.push_back(Tag{6, *props.linetype});
  if (props.color)
    e.tags.push_back(IntTag(62, *props.color));
  if (markers)
    e.tags.push_back(Tag{100, std::string(subclass)});
  return e;
}

void RequireR13(const Document& doc, std::string_view type) {
  // LWPOLYLINE and LEADER call this before building anything, so an R12 drawing gets an error and
  // not a half-built record.
  if (!doc.HasSubclassMarkers()) {
    throw Error(std::string(type) + " needs DXF R13 or later; the drawing is " + doc.AcadVersion());
  }
}

// Gives a record its handle and owner as the document's version requires.
void Adopt(Document& doc, Entity& e, const std::string& owner) {
  // DIMSTYLE records keep their handle under code 105; every other record uses 5.
  const int handleCode = e.type == "DIMSTYLE" ? 105 : 5;
  const auto handleAt = std::find_if(e.tags.begin(), e.tags.end(),
                                     [&](const Tag& t) { return t.code == handleCode; });
  // Any handle the record already has is replaced by a fresh one, so copies stay unique. A new
  // handle goes first in the tags. Without handles, an old one is removed.
  if (doc.UsesHandles()) {
    const std::string handle = doc.NewHandle();
    if (handleAt != e.tags.end()) {
      handleAt->value = handle;
    } else {
      e.tags.insert(e.tags.begin(), Tag{handleCode, handle});
    }
  } else if (handleAt != e.tags.end()) {
    e.tags.erase(handleAt);
  }
  // Owners (330) exist only from R13 on, so R12 records return here and an empty owner is never
  // written.
  if (!doc.HasSubclassMarkers())
    return;
  // An existing owner is overwritten in place and is not inserted again.
  if (Tag* t = e.Find(330)) {
    t->value = owner;
    return;
  }
  // The owner goes after the handle and after the groups PastGroup steps over from there. The loop
  // stops where PastGroup no longer moves forward or at the end of the tags.
  std::size_t pos = 0;
  if (!e.tags.empty() && e.tags[0].code == handleCode)
    pos = 1;
  while (pos < e.tags.size() && PastGroup(e.tags, pos) != pos)
    pos = PastGroup(e.tags, pos);
  e.tags.insert(e.tags.begin() + static_cast<std::ptrdiff_t>(pos), Tag{330, owner});
}

// The rank of a table is its index here; a name not listed ranks 9, after all of these.
const std::vector<std::string_view> kTableOrder = {
    "VPORT", "LTYPE", "LAYER", "STYLE", "VIEW", "UCS", "APPID", "DIMSTYLE", "BLOCK_RECORD"};

// Returns the existing table, or builds a head with name, handle, owner "0" and marker (R13 on)
// and a count of 0. The new table goes before the first table ranked after it. Example: with VPORT
// and LAYER present, LTYPE (rank 1) goes before LAYER (rank 2). The insert can move the other
// tables in the vector, so references to them held by the caller no longer hold.
Table& EnsureTable(Document& doc, std::string_view name) {
  if (Table* t = doc.FindTable(name))
    return *t;
  Table table;
  table.head.type = "TABLE";
  table.head.tags.push_back(Tag{2, std::string(name)});
  if (doc.HasSubclassMarkers()) {
    table.head.tags.push_back(Tag{5, doc.NewHandle()});
    table.head.tags.push_back(Tag{330, "0"});
    table.head.tags.push_back(Tag{100, "AcDbSymbolTable"});
  }
  table.head.tags.push_back(Tag{70, "0"});
  if (doc.HasSubclassMarkers() && name == "DIMSTYLE") {
    table.head.tags.push_back(Tag{100, "AcDbDimStyleTable"});
  }
  table.end.type = "ENDTAB";
  std::vector<Table>& tables = doc.EnsureSection("TABLES").tables;
  const auto rank = [](std::string_view n) {
    return std::find(kTableOrder.begin(), kTableOrder.end(), n) - kTableOrder.begin();
  };
  const auto it = std::find_if(tables.begin(), tables.end(),
                               [&](const Table& t) { return rank(t.Name()) > rank(name); });
  return *tables.insert(it, std::move(table));
}

// The table head's handle becomes the record's owner. The count in 70 is only ever raised: a head
// saying 10 with 3 records keeps 10, and a head saying 2 becomes 3 when a third record is added.
Entity& AddTableRecord(Document& doc, std::string_view tableName, Entity record) {
  Table& table = EnsureTable(doc, tableName);
  Adopt(doc, record, table.head.Handle());
  table.records.push_back(std::move(record));
  if (Tag* count = table.head.Find(70)) {
    if (ParseInt(count->value).value_or(0) < static_cast<std::int64_t>(table.records.size())) {
      count->value = std::to_string(table.records.size());
    }
  }
  // Valid until the table's records grow again.
  return table.records.back();
}

// A symbol table record with its markers (from R13 on), and its name.
Entity NewRecord(const Document& doc, std::string type, std::string_view subclass) {
  Entity e;
  e.type = std::move(type);
  if (doc.HasSubclassMarkers()) {
    e.tags.push_back(Tag{100, "AcDbSymbolTableRecord"});
    e.tags.push_back(Tag{100, std::string(subclass)});
  }
  return e;
}

Entity NewRecord(const Document& doc, std::string type, std::string_view subclass,
                 std::string_view name) {
  // The name (2) follows the markers, so from R13 on it sits inside the record's own subclass.
  Entity e = NewRecord(doc, std::move(type), subclass);
  e.tags.push_back(Tag{2, std::string(name)});
  return e;
}

// A linetype record of a line without dashes (pattern length 0).
Entity ContinuousLinetype(const Document& doc, std::string_view name,
                          std::string_view description) {
  Entity lt = NewRecord(doc, "LTYPE", "AcDbLinetypeTableRecord", name);
  lt.tags.insert(lt.tags.end(), {Tag{70, "0"}, Tag{3, std::string(description)}, Tag{72, "65"},
                                 Tag{73, "0"}, Tag{40, "0.0"}});
  return lt;
}

// A text style record with the font of a new drawing's Standard style.
Entity StandardFontStyle(const Document& doc, std::string_view name) {
  Entity style = NewRecord(doc, "STYLE", "AcDbTextStyleTableRecord", name);
  style.tags.insert(style.tags.end(), {Tag{70, "0"}, Tag{40, "0.0"}, Tag{41, "1.0"}, Tag{50, "0.0"},
                                       Tag{71, "0"}, Tag{42, "2.5"}, Tag{3, "txt"}, Tag{4, ""}});
  return style;
}

std::string ResolveLinetype(Document& doc, const std::string& name) {
  // Returns the spelling stored in the found record, not the one asked for.
  if (const Entity* r = doc.FindTableRecord("LTYPE", name))
    return std::string(r->Value(2));
  // A drawing with no LTYPE table gets the name back without any check.
  if (!doc.FindTable("LTYPE"))
    return name;
  // Only Continuous is created on demand; any other missing linetype is an error.
  if (!SameName(name, "Continuous")) {
    throw Error("linetype " + name + " is not defined in the drawing");
  }
  AddTableRecord(doc, "LTYPE", ContinuousLinetype(doc, name, "Solid line"));
  return name;
}

// Declared ahead because EnsureAppId, defined before it, calls it.
Entity& AddAppId(Document& doc, std::string_view application);

// Each application named in the entity's extended data gets an APPID record. A name that fails
// validation throws here, before the caller stores the entity.
void RegisterXData(Document& doc, const Entity& e) {
  std::vector<std::string> apps;
  for (const XData& x : e.xdata)
    apps.push_back(x.application);
  for (const std::string& app : apps)
    EnsureAppId(doc, app);
}

// ---- An entity kind's table (entities/*.h): reading, updating and making its records.

template <typename Data>
std::optional<Data> Read(const entities::Kind<Data>& kind, const Entity& e) {
  // A record of another type gives nullopt. Each field is read by its member's type. Strings use
  // the text fallback; numbers use the first tag of the code and fall back when the tag is absent
  // or not a number. Other members are read as points from code, code+10 and code+20.
  if (e.type != kind.type)
    return std::nullopt;
  Data d;
  for (const entities::Field<Data>& f : kind.fields) {
    std::visit(
        [&](auto member) {
          using T = std::remove_reference_t<decltype(d.*member)>;
          // A field with no fallback of its own falls back to 0.
          const double fallback = f.fallback.value_or(0.0);
          if constexpr (std::is_same_v<T, std::string>) {
            d.*member = std::string(e.Value(f.code, f.textFallback));
          } else if constexpr (std::is_same_v<T, double>) {
            d.*member = GetDouble(e, f.code, fallback);
          } else if constexpr (std::is_same_v<T, int>) {
            // The 64-bit value read from the file is narrowed to int by the cast.
            d.*member = static_cast<int>(GetInt(e, f.code, static_cast<std::int64_t>(fallback)));
          } else if constexpr (std::is_same_v<T, bool>) {
            // Any nonzero value reads as true; for example, an absent tag with fallback 1 gives
            // true.
            d.*member = GetInt(e, f.code, static_cast<std::int64_t>(fallback)) != 0;
          } else {
            d.*member = GetPoint(e, f.code);
          }
        },
        f.member);
  }
  return d;
}

// Sets the groups of the table on a record of the kind, in the table's order.
template <typename Data>
void Write(const entities::Kind<Data>& kind, Entity& e, const Data& d) {
  // Checked first, so a record of the wrong type throws with none of its tags changed.
  Expect(e, kind.type);
  const Subclass sub = entities::SubclassOf(kind);
  for (const entities::Field<Data>& f : kind.fields) {
    std::visit(
        [&](auto member) {
          using T = std::remove_cvref_t<decltype(d.*member)>;
          // The default a record may go on lacking, if any.
          const std::optional<double> omitted = f.leftOut ? f.fallback : std::nullopt;
          if constexpr (std::is_same_v<T, std::string>) {
            SetString(e, sub, f.code, d.*member);
          } else if constexpr (std::is_same_v<T, double>) {
            // The omitted default is passed only for fields marked leftOut; other fields are
            // always written.
            SetDouble(e, sub, f.code, d.*member, omitted);
          } else if constexpr (std::is_same_v<T, int> || std::is_same_v<T, bool>) {
            // A bool is written as 0 or 1; the double default is cast to the integer form the
            // setter takes.
            SetInt(e, sub, f.code, static_cast<std::int64_t>(d.*member),
                   omitted ? std::optional(static_cast<std::int64_t>(*omitted)) : std::nullopt);
          } else {
            SetPoint(e, sub, f.code, d.*member);
          }
        },
        f.member);
  }
}

// Appends the groups of the table for a new record, in the table's order.
template <typename Data>
void PushFields(const entities::Kind<Data>& kind, const Data& d, Tags& tags) {
  // Strings and points are always written. A number is skipped when its field is marked leftOut
  // and the value equals its fallback; for example, a scale field with fallback 1.0 and value 1.0
  // adds no tag.
  for (const entities::Field<Data>& f : kind.fields) {
    std::visit(
        [&](auto member) {
          using T = std::remove_cvref_t<decltype(d.*member)>;
          if constexpr (std::is_same_v<T, std::string>) {
            tags.push_back(Tag{f.code, d.*member});
          } else if constexpr (std::is_same_v<T, Point>) {
            PushPoint(tags, f.code, d.*member);
          } else {
            // The comparison with the fallback is made in double for int and bool members alike.
            const double v = static_cast<double>(d.*member);
            if (f.leftOut && f.fallback && v == *f.fallback)
              return;
            if constexpr (std::is_same_v<T, double>)
              tags.push_back(DoubleTag(f.code, v));
            else
              tags.push_back(IntTag(f.code, static_cast<std::int64_t>(d.*member)));
          }
        },
        f.member);
  }
}

// Builds the common tags and the table's fields only; handle and owner come from AddEntity.
template <typename Data>
Entity Make(const Document& doc, const entities::Kind<Data>& kind, const Data& d,
            const Properties& props) {
  Entity e = Start(doc, std::string(kind.type), props, kind.subclass);
  PushFields(kind, d, e.tags);
  return e;
}

}  // namespace

double GetDouble(const Entity& e, int code, double fallback) {
  // Only the first tag of the code counts; text that does not parse gives the fallback.
  const Tag* t = e.Find(code);
  return t ? ParseDouble(t->value).value_or(fallback) : fallback;
}

std::int64_t GetInt(const Entity& e, int code, std::int64_t fallback) {
  const Tag* t = e.Find(code);
  return t ? ParseInt(t->value).value_or(fallback) : fallback;
}

Point GetPoint(const Entity& e, int code) {
  // For code 10 this reads 10, 20 and 30; each absent coordinate reads 0.
  return {GetDouble(e, code, 0.0), GetDouble(e, code + 10, 0.0), GetDouble(e, code + 20, 0.0)};
}

void SetFirstTag(Entity& e, const Tag& tag) {
  if (Tag* t = e.Find(tag.code)) {
    t->value = tag.value.view();  // the new value's text only, not the bytes a file had for it
    return;
  }
  // A missing tag is appended at the very end, after any subclass group.
  e.tags.push_back(tag);
}

// Example: 72 = 1 and 73 = 3 give kRows[3] + 1 = 6 + 1 = 7, top center. 72 = 2 and 73 = 1 give 12
// + 2 = 14, bottom right.
int AlignmentFromDxf(int h, int v) {
  if (h == 3 || h == 4 || h == 5)
    return h;
  if (h < 0 || h > 2 || v < 0 || v > 3)
    return kAlignLeft;
  // With 73 = 0, 72 from 0 to 2 is already the code: left, center or right.
  if (v == 0)
    return h;
  // 73: 1 bottom, 2 middle, 3 top.
  static constexpr int kRows[4] = {0, kAlignBottomLeft, kAlignMiddleLeft, kAlignTopLeft};
  return kRows[v] + h;
}

void DxfFromAlignment(int alignment, int& h, int& v) {
  h = 0;
  v = 0;
  if (alignment >= 1 && alignment <= 5) {
    h = alignment;
  } else if (alignment >= kAlignTopLeft && alignment <= kAlignBottomRight) {
    // Example: 11 (middle right) gives 11 - 6 = 5, so row 1 and h 2, and v = 3 - 1 = 2. Alignment
    // 0 and values outside 1 to 14 leave both at 0.
    const int row = (alignment - kAlignTopLeft) / 3;  // 0 top, 1 middle, 2 bottom
    h = (alignment - kAlignTopLeft) % 3;
    v = 3 - row;
  }
}

std::optional<LineData> AsLine(const Entity& e) {
  return Read(entities::kLine, e);
}

std::optional<LwPolylineData> AsLwPolyline(const Entity& e) {
  // The table covers only the flat fields; the head and vertex data are filled by the entity
  // helper after a successful read.
  auto d = Read(entities::kLwPolyline, e);
  if (d)
    entities::ReadLwHeadAndVertices(e, *d);
  return d;
}

std::optional<LwPolylineData> AsPolyline(const std::vector<Entity>& records, std::size_t index) {
  return entities::ReadPolyline(records, index);
}

std::optional<TextData> AsText(const Entity& e) {
  // Alignment (72/73) and the style are read after the table's fields, and only for a TEXT record.
  auto d = Read(entities::kText, e);
  if (d) {
    entities::ReadAlignment(e, *d);
    entities::ReadStyle(e, *d);
  }
  return d;
}

std::optional<CircleData> AsCircle(const Entity& e) {
  return Read(entities::kCircle, e);
}

std::optional<PointData> AsPoint(const Entity& e) {
  return Read(entities::kPoint, e);
}

std::optional<ArcData> AsArc(const Entity& e) {
  auto d = Read(entities::kArc, e);
  if (d)
    entities::ReadAngles(e, *d);
  return d;
}

std::optional<InsertData> AsInsert(const Entity& e) {
  return Read(entities::kInsert, e);
}

std::optional<LeaderData> AsLeader(const Entity& e) {
  auto d = Read(entities::kLeader, e);
  if (d)
    entities::ReadLeaderPath(e, *d);
  return d;
}

std::optional<LayerData> AsLayer(const Entity& e) {
  return Read(entities::kLayer, e);
}

BlockData AsBlock(const Block& block) {
  // The base point is read from 10/20/30 of the BLOCK record.
  return BlockData{std::string(block.begin.Value(2)), GetPoint(block.begin, 10)};
}

std::size_t RecordSpan(const std::vector<Entity>& records, std::size_t index) {
  // An index past the end spans nothing.
  if (index >= records.size())
    return 0;
  const Entity& head = records[index];
  // A POLYLINE always has followers; an INSERT has them only when 66 is exactly 1.
  const bool hasFollowers =
      head.type == "POLYLINE" || (head.type == "INSERT" && GetInt(head, 66, 0) == 1);
  if (!hasFollowers)
    return 1;
  std::size_t end = index + 1;
  // VERTEX and ATTRIB records are counted in any mix. Then one SEQEND is counted if present; a
  // missing SEQEND ends the span without error. Example: POLYLINE at 0, three VERTEX, SEQEND at 4
  // gives 5.
  while (end < records.size() && (records[end].type == "VERTEX" || records[end].type == "ATTRIB")) {
    ++end;
  }
  if (end < records.size() && records[end].type == "SEQEND")
    ++end;
  return end - index;
}

std::string LayerOf(const Entity& e) {
  return std::string(e.Value(8, "0"));
}

Point Extrusion(const Entity& e) {
  // A record with 210 but without 220 or 230 reads those coordinates as 0.
  if (!e.Find(210))
    return {0.0, 0.0, 1.0};
  return GetPoint(e, 210);
}

bool InPaperSpace(const Entity& e) {
  // Only the value 1 means paper space; an absent tag or any other value counts as model space.
  return GetInt(e, 67, 0) == 1;
}

void Update(Entity& e, const LineData& d) {
  Write(entities::kLine, e, d);
}

void Update(Entity& e, const LwPolylineData& d) {
  // Checked here because the head and vertices are changed before Write runs its own check.
  Expect(e, entities::kLwPolyline.type);
  entities::UpdateLwHeadAndVertices(e, d);
  Write(entities::kLwPolyline, e, d);
}

void Update(Entity& e, const TextData& d) {
  // Write runs first, so a wrong type throws before alignment or style are touched.
  Write(entities::kText, e, d);
  entities::UpdateAlignment(e, d);
  entities::UpdateStyle(e, d);
}

void Update(Entity& e, const CircleData& d) {
  Write(entities::kCircle, e, d);
}

void Update(Entity& e, const PointData& d) {
  Write(entities::kPoint, e, d);
}

void Update(Entity& e, const ArcData& d) {
  Write(entities::kArc, e, d);
  entities::UpdateAngles(e, d);
}

void Update(Entity& e, const InsertData& d) {
  Write(entities::kInsert, e, d);
}

void Update(Entity& e, const LeaderData& d) {
  Write(entities::kLeader, e, d);
  entities::UpdateLeaderPath(e, d);
}

void Update(Entity& e, const LayerData& d) {
  Write(entities::kLayer, e, d);
}

void UpdatePolylineHead(Entity& head, const LwPolylineData& d) {
  entities::UpdatePolylineHead(head, d);
}

void UpdateVertex(Entity& vertex, const LwVertex& d) {
  entities::UpdateVertex(vertex, d);
}

void SetLayer(Entity& e, std::string_view layer) {
  // An existing layer tag keeps its place. With markers, a new one goes into the AcDbEntity group.
  // Otherwise it goes after a leading handle, or first.
  if (Tag* t = e.Find(8)) {
    t->value = std::string(layer);
    return;
  }
  if (HasMarkers(e)) {
    SetString(e, kEntityCommon, 8, std::string(layer));
    return;
  }
  const std::size_t pos = (!e.tags.empty() && e.tags[0].code == 5) ? 1 : 0;
  e.tags.insert(e.tags.begin() + static_cast<std::ptrdiff_t>(pos), Tag{8, std::string(layer)});
}

void SetExtrusion(Entity& e, const Point& n) {
  // Returning on equal values keeps a record without 210 unchanged when (0, 0, 1) is set.
  if (Extrusion(e) == n)
    return;
  // Kinds not listed, and POLYLINE apart from its marker, use this subclass with its empty marker.
  Subclass sub{"", 0, {210, 220, 230}};
  if (e.type == entities::kLwPolyline.type)
    sub = entities::SubclassOf(entities::kLwPolyline);
  else if (e.type == entities::kText.type)
    sub = entities::SubclassOf(entities::kText);
  else if (e.type == entities::kCircle.type)
    sub = entities::SubclassOf(entities::kCircle);
  else if (e.type == entities::kArc.type)
    sub = entities::SubclassOf(entities::kArc);
  else if (e.type == entities::kInsert.type)
    sub = entities::SubclassOf(entities::kInsert);
  else if (e.type == "POLYLINE")
    sub.marker = "AcDb2dPolyline";
  else if (e.type == entities::kLine.type)
    sub = entities::SubclassOf(entities::kLine);
  SetPoint(e, sub, 210, n);
}

Entity NewEntity(const Document& doc, const LineData& d, const Properties& props) {
  return Make(doc, entities::kLine, d, props);
}

Entity NewEntity(const Document& doc, const LwPolylineData& d, const Properties& props) {
  // Tag order: the common tags, the head, the table's fields, then the vertices.
  RequireR13(doc, entities::kLwPolyline.type);
  Entity e =
      Start(doc, std::string(entities::kLwPolyline.type), props, entities::kLwPolyline.subclass);
  entities::PushLwHead(d, e.tags);
  PushFields(entities::kLwPolyline, d, e.tags);
  entities::PushLwVertices(d.vertices, e.tags);
  return e;
}

Entity NewEntity(const Document& doc, const TextData& d, const Properties& props) {
  Entity e = Make(doc, entities::kText, d, props);
  // The alignment groups follow the fields; the style is then set on the built record.
  entities::PushAlignment(d, doc.HasSubclassMarkers(), e.tags);
  entities::UpdateStyle(e, d);
  return e;
}

Entity NewEntity(const Document& doc, const CircleData& d, const Properties& props) {
  return Make(doc, entities::kCircle, d, props);
}

Entity NewEntity(const Document& doc, const PointData& d, const Properties& props) {
  return Make(doc, entities::kPoint, d, props);
}

Entity NewEntity(const Document& doc, const ArcData& d, const Properties& props) {
  Entity e = Make(doc, entities::kArc, d, props);
  // The angles are added after the table's fields, with the marker layout the version needs.
  entities::PushAngles(d, doc.HasSubclassMarkers(), e.tags);
  return e;
}

Entity NewEntity(const Document& doc, const InsertData& d, const Properties& props) {
  return Make(doc, entities::kInsert, d, props);
}

Entity NewEntity(const Document& doc, const LeaderData& d, const Properties& props) {
  RequireR13(doc, entities::kLeader.type);
  Entity e = Make(doc, entities::kLeader, d, props);
  entities::PushLeaderPath(d, e.tags);
  return e;
}

Entity NewPolylineHead(const Document& doc, const LwPolylineData& d, const Properties& props) {
  Entity e = Start(doc, "POLYLINE", props, "AcDb2dPolyline");
  entities::PushPolylineHead(d, e.tags);
  return e;
}

Entity NewVertex(const Document& doc, const std::string& layer) {
  return entities::NewVertex(doc.HasSubclassMarkers(), layer);
}

Entity NewSeqend(const Document& doc, const std::string& layer) {
  return entities::NewSeqend(doc.HasSubclassMarkers(), layer);
}

// From R13 on the owner is the model space block record; a drawing without one is refused before
// anything changes. In R12 the owner stays empty and Adopt never writes it. If an application name
// is invalid, RegisterXData throws and the entity is not stored. The returned reference is valid
// until the entity list grows.
Entity& AddEntity(Document& doc, Entity entity) {
  std::string owner;
  if (doc.HasSubclassMarkers()) {
    owner = doc.ModelSpaceHandle();
    if (owner.empty())
      throw Error("the drawing has no *Model_Space block record");
  }
  Adopt(doc, entity, owner);
  RegisterXData(doc, entity);
  std::vector<Entity>& records = doc.Entities();
  records.push_back(std::move(entity));
  return records.back();
}

Entity& AddEntity(Document& doc, Block& block, Entity entity) {
  std::string owner;
  if (doc.HasSubclassMarkers()) {
    // The BLOCK's own owner tag is preferred; the BLOCK_RECORD is looked up by name only when that
    // tag is empty or absent.
    owner = std::string(block.begin.Value(330));
    if (owner.empty()) {
      const Entity* record = doc.FindTableRecord("BLOCK_RECORD", block.Name());
      if (!record)
        throw Error("block " + block.Name() + " has no BLOCK_RECORD");
      owner = record->Handle();
    }
  }
  Adopt(doc, entity, owner);
  RegisterXData(doc, entity);
  block.entities.push_back(std::move(entity));
  return block.entities.back();
}

// An existing layer is returned as it is, even when its data differ from data. Only a new name is
// validated. The linetype is resolved first, which may add Continuous or throw.
Entity& EnsureLayer(Document& doc, const LayerData& data) {
  if (Entity* existing = doc.FindTableRecord("LAYER", data.name))
    return *existing;
  if (!ValidSymbolName(data.name, false))
    throw Error("invalid layer name \"" + data.name + "\"");
  LayerData resolved = data;
  resolved.linetype = ResolveLinetype(doc, data.linetype);
  Entity layer = NewRecord(doc, std::string(entities::kLayer.type), entities::kLayer.subclass);
  PushFields(entities::kLayer, resolved, layer.tags);
  entities::PushPlotGroups(doc, layer.tags);
  return AddTableRecord(doc, "LAYER", std::move(layer));
}

Entity& EnsureLinetype(Document& doc, std::string_view name) {
  if (Entity* existing = doc.FindTableRecord("LTYPE", name))
    return *existing;
  if (!ValidSymbolName(name, false))
    throw Error("invalid linetype name \"" + std::string(name) + "\"");
  // Only Continuous is described; other new linetypes get an empty description.
  const std::string_view description = SameName(name, "Continuous") ? "Solid line" : "";
  return AddTableRecord(doc, "LTYPE", ContinuousLinetype(doc, name, description));
}

Entity& EnsureTextStyle(Document& doc, std::string_view name) {
  if (Entity* existing = doc.FindTableRecord("STYLE", name))
    return *existing;
  if (!ValidSymbolName(name, false))
    throw Error("invalid text style name \"" + std::string(name) + "\"");
  return AddTableRecord(doc, "STYLE", StandardFontStyle(doc, name));
}

Block& AddBlock(Document& doc, const BlockData& data) {
  // A leading '*' is allowed here, so names such as *Model_Space pass.
  if (!ValidSymbolName(data.name, true))
    throw Error("invalid block name \"" + data.name + "\"");
  // A clash with either the BLOCKS section or the BLOCK_RECORD table counts, so a stray record
  // alone also blocks the name.
  if (doc.FindBlock(data.name) || doc.FindTableRecord("BLOCK_RECORD", data.name)) {
    throw Error("block " + data.name + " exists already");
  }
  const bool markers = doc.HasSubclassMarkers();
  std::string recordHandle;
  if (markers) {
    Entity record = NewRecord(doc, "BLOCK_RECORD", "AcDbBlockTableRecord", data.name);
    record.tags.push_back(Tag{340, "0"});
    // For version numbers from 1021 on, the record gets three more groups: 70, 280 and 281.
    if (doc.VersionNumber() >= 1021) {
      record.tags.insert(record.tags.end(), {Tag{70, "0"}, Tag{280, "1"}, Tag{281, "0"}});
    }
    // The record's handle becomes the owner of BLOCK and ENDBLK below; in R12 it stays empty and
    // Adopt does not use it.
    recordHandle = AddTableRecord(doc, "BLOCK_RECORD", std::move(record)).Handle();
  }
  Block block;
  block.begin.type = "BLOCK";
  block.end.type = "ENDBLK";
  if (markers)
    block.begin.tags.push_back(Tag{100, "AcDbEntity"});
  block.begin.tags.push_back(Tag{8, "0"});
  if (markers)
    block.begin.tags.push_back(Tag{100, "AcDbBlockBegin"});
  block.begin.tags.push_back(Tag{2, data.name});
  block.begin.tags.push_back(Tag{70, "0"});
  PushPoint(block.begin.tags, 10, data.basePoint);
  // The name is written twice, as 2 and as 3.
  block.begin.tags.push_back(Tag{3, data.name});
  if (markers) {
    block.begin.tags.push_back(Tag{1, ""});
    block.end.tags = {Tag{100, "AcDbEntity"}, Tag{8, "0"}, Tag{100, "AcDbBlockEnd"}};
  } else {
    block.end.tags = {Tag{8, "0"}};
  }
  Adopt(doc, block.begin, recordHandle);
  Adopt(doc, block.end, recordHandle);
  std::vector<Block>& blocks = doc.EnsureSection("BLOCKS").blocks;
  blocks.push_back(std::move(block));
  // The reference is valid until another block is added.
  return blocks.back();
}

bool RemoveBlock(Document& doc, std::string_view name) {
  Section* section = doc.FindSection("BLOCKS");
  if (!section)
    return false;
  auto& blocks = section->blocks;
  // Only the first block with a matching name is removed. Every BLOCK_RECORD with that name goes
  // too. INSERT records naming the block are left as they are.
  const auto it = std::find_if(blocks.begin(), blocks.end(),
                               [&](const Block& b) { return SameName(b.Name(), name); });
  // With no such block the BLOCK_RECORD table is left untouched, even if a record of that name
  // exists.
  if (it == blocks.end())
    return false;
  blocks.erase(it);
  if (Table* records = doc.FindTable("BLOCK_RECORD")) {
    std::erase_if(records->records, [&](const Entity& r) { return SameName(r.Value(2), name); });
  }
  return true;
}

Entity& EnsureAppId(Document& doc, std::string_view application) {
  if (Entity* existing = doc.FindTableRecord("APPID", application))
    return *existing;
  // Only a name not yet in the table is validated.
  if (!ValidSymbolName(application, false)) {
    throw Error("invalid application name \"" + std::string(application) + "\"");
  }
  return AddAppId(doc, application);
}

namespace {

// Adds without validation; RegisterApplications relies on this to keep names read from a file.
Entity& AddAppId(Document& doc, std::string_view application) {
  Entity record = NewRecord(doc, "APPID", "AcDbRegAppTableRecord", application);
  record.tags.push_back(Tag{70, "0"});
  return AddTableRecord(doc, "APPID", std::move(record));
}

}  // namespace

void SetXData(Document& doc, Entity& entity, XData xdata) {
  // The APPID comes first, so an invalid name throws before the entity's extended data change.
  EnsureAppId(doc, xdata.application);
  for (XData& x : entity.xdata) {
    // Only the first group of a matching application is replaced.
    if (SameName(x.application, xdata.application)) {
      x = std::move(xdata);
      return;
    }
  }
  entity.xdata.push_back(std::move(xdata));
}

void RegisterApplications(Document& doc, const LentRecords& lent) {
  // The set collects each name once, across all sections and the lent records. The names are then
  // added in the set's sorted order.
  std::set<std::string> apps;
  for (const Section& s : doc.sections) {
    ForEachRecordOf(s, lent, [&apps](const Entity& e) {
      for (const XData& x : e.xdata)
        apps.insert(x.application);
    });
  }
  for (const std::string& app : apps) {
    // Names from a file are taken as they stand; only new names from this program are checked.
    if (!doc.FindTableRecord("APPID", app))
      AddAppId(doc, app);
  }
}

}  // namespace trivane::dxf

namespace trivane::dxf {

namespace {

Entity BuilderRecord(const Document& doc, std::string type, std::string_view subclass,
                     std::string_view name, std::initializer_list<Tag> rest) {
  // The named record from NewRecord, followed by the given groups in their order.
  Entity e = NewRecord(doc, std::move(type), subclass, name);
  e.tags.insert(e.tags.end(), rest);
  return e;
}

}  // namespace

Document NewDocument(std::string_view acadVersion) {
  Document doc;
  doc.codePage = "ANSI_1252";
  doc.lineEnding = "\r\n";
  Section& header = doc.EnsureSection("HEADER");
  header.tags = {Tag{9, "$ACADVER"}, Tag{1, std::string(acadVersion)}, Tag{9, "$DWGCODEPAGE"},
                 Tag{3, "ANSI_1252"}};
  // Asked only once the header holds $ACADVER, the version the new drawing carries.
  const bool markers = doc.HasSubclassMarkers();
  if (markers) {
    header.tags.insert(header.tags.end(), {Tag{9, "$HANDSEED"}, Tag{5, "1"}});
    doc.EnsureSection("CLASSES");
  }
  // Every table a reader expects, in the usual order, with the records it needs.
  for (std::string_view name : kTableOrder) {
    // BLOCK_RECORD exists only from R13 on; every other table is created in kTableOrder.
    if (markers || name != "BLOCK_RECORD")
      EnsureTable(doc, name);
  }
  AddTableRecord(
      doc, "VPORT",
      BuilderRecord(doc, "VPORT", "AcDbViewportTableRecord", "*Active",
                    {Tag{70, "0"}, Tag{10, "0.0"}, Tag{20, "0.0"}, Tag{11, "1.0"}, Tag{21, "1.0"},
                     Tag{12, "0.0"}, Tag{22, "0.0"}, Tag{40, "100.0"}, Tag{41, "1.5"}}));
  if (markers) {
    for (std::string_view name : {"ByBlock", "ByLayer"})
      AddTableRecord(doc, "LTYPE", ContinuousLinetype(doc, name, ""));
  }
  // Continuous must be defined before layer 0, because EnsureLayer resolves the layer's linetype
  // and would throw without it.
  AddTableRecord(doc, "LTYPE",
                 ContinuousLinetype(doc, markers ? "Continuous" : "CONTINUOUS", "Solid line"));
  EnsureLayer(doc, LayerData{"0", 7, markers ? "Continuous" : "CONTINUOUS", 0});
  AddTableRecord(doc, "STYLE", StandardFontStyle(doc, markers ? "Standard" : "STANDARD"));
  EnsureAppId(doc, "ACAD");
  // Adopt stores this record's handle under 105, as it does for every DIMSTYLE record.
  AddTableRecord(doc, "DIMSTYLE",
                 BuilderRecord(doc, "DIMSTYLE", "AcDbDimStyleTableRecord",
                               markers ? "Standard" : "STANDARD", {Tag{70, "0"}}));
  doc.EnsureSection("BLOCKS");
  if (markers) {
    // The model space block comes first. AddEntity finds its record through ModelSpaceHandle.
    AddBlock(doc, BlockData{"*Model_Space", {}});
    Block& paper = AddBlock(doc, BlockData{"*Paper_Space", {}});
    // Paper-space blocks say so on their BLOCK and ENDBLK, as CADs write them.
    for (Entity* e : {&paper.begin, &paper.end}) {
      const auto marker = std::find_if(e->tags.begin(), e->tags.end(), [](const Tag& t) {
        return t.code == 100 && t.value == "AcDbEntity";
      });
      // From R13 on AddBlock always writes the AcDbEntity marker on BLOCK and ENDBLK, so the
      // search finds it and 67 goes right after it.
      e->tags.insert(marker + 1, Tag{67, "1"});
    }
  }
  doc.EnsureSection("ENTITIES");
  if (markers) {
    // The named-object dictionary with its one required entry, the group dictionary.
    const std::string root = doc.NewHandle();
    const std::string groups = doc.NewHandle();
    Section& objects = doc.EnsureSection("OBJECTS");
    objects.records.push_back(Entity{"DICTIONARY",
                                     {Tag{5, root}, Tag{330, "0"}, Tag{100, "AcDbDictionary"},
                                      Tag{281, "1"}, Tag{3, "ACAD_GROUP"}, Tag{350, groups}},
                                     {}});
    objects.records.push_back(
        Entity{"DICTIONARY",
               {Tag{5, groups}, Tag{330, root}, Tag{100, "AcDbDictionary"}, Tag{281, "1"}},
               {}});
  }
  return doc;
}

}  // namespace trivane::dxf
