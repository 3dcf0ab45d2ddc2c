// Saving, the records of one entity: a changed record brought to the entity's values, the
// records of an entity made in the session.
#include <algorithm>
#include <cmath>

#include "host/bridge/records.h"
#include "host/bridge/save.h"
#include "host/bridge/variables.h"
#include "host/bridge/xdata.h"
#include "host/model/shapes.h"

namespace trivane::host::bridge {

namespace {

// Gives a record written after its head (VERTEX, SEQEND) its handle and owner.
void AdoptFollower(dxf::Document& doc, dxf::Entity& e, const std::string& owner) {
  // Any old handle (5) and owner (330) are removed first, so a copied record never keeps the
  // handle of the record it was copied from; both are then put back at the front of the record,
  // handle first.
  std::erase_if(e.tags, [](const dxf::Tag& t) { return t.code == 5 || t.code == 330; });
  // pos is where the next group goes: the owner follows the handle when one was added, and
  // otherwise takes the first place.
  std::size_t pos = 0;
  if (doc.UsesHandles())
    e.tags.insert(e.tags.begin() + static_cast<std::ptrdiff_t>(pos++),
                  dxf::Tag{5, doc.NewHandle()});
  // The owner group is written only where the document carries subclass markers; without them the
  // follower keeps no 330 at all.
  if (doc.HasSubclassMarkers())
    e.tags.insert(e.tags.begin() + static_cast<std::ptrdiff_t>(pos), dxf::Tag{330, owner});
}

// The records of a 2D POLYLINE after its head, for these vertices: the existing VERTEX records
// are updated in order, extra ones made like the last, surplus ones dropped; SEQEND closes.
std::vector<dxf::Entity> PolylineFollowers(dxf::Document& doc, const dxf::Entity& head,
                                           const std::vector<dxf::Entity>& old,
                                           const std::vector<dxf::LwVertex>& wanted,
                                           const std::string& layer) {
  // The old followers are split by type: VERTEX records keep their order, and if several SEQENDs
  // are present the last one seen is kept.
  std::vector<dxf::Entity> vertices;
  std::optional<dxf::Entity> seqend;
  for (const dxf::Entity& r : old) {
    if (r.type == "VERTEX")
      vertices.push_back(r);
    else if (r.type == "SEQEND")
      seqend = r;
  }
  // Every follower made here takes the head's handle as its owner.
  const std::string owner = head.Handle();
  std::vector<dxf::Entity> out;
  for (std::size_t k = 0; k < wanted.size(); ++k) {
    dxf::Entity v;
    // Existing vertices are reused by position, so they keep their handles, extended data and
    // other groups. For example, with 3 old vertices and 5 wanted, indices 0–2 reuse the old ones
    // and 3 and 4 copy the last one. Old vertices beyond wanted.size() never reach out, so they
    // are dropped.
    if (k < vertices.size()) {
      v = vertices[k];
    } else {
      // A copy of the last vertex keeps its groups but loses its extended data and takes a new
      // handle, so no two vertices share a handle; with no old vertex at all, a new one is made on
      // the layer.
      v = vertices.empty() ? dxf::NewVertex(doc, layer) : vertices.back();
      v.xdata.clear();
      AdoptFollower(doc, v, owner);
    }
    dxf::UpdateVertex(v, wanted[k]);
    // The layer is set only when it differs, so an unchanged record keeps its groups as they were.
    if (dxf::LayerOf(v) != layer)
      dxf::SetLayer(v, layer);
    out.push_back(std::move(v));
  }
  // A head with no SEQEND among its followers gets a new one owned by the head, so the sequence is
  // always closed and the SEQEND is always the last record.
  if (!seqend) {
    seqend = dxf::NewSeqend(doc, layer);
    AdoptFollower(doc, *seqend, owner);
  } else if (dxf::LayerOf(*seqend) != layer) {
    dxf::SetLayer(*seqend, layer);
  }
  out.push_back(std::move(*seqend));
  return out;
}

dxf::TextData TextDataOf(const TextShape& t) {
  dxf::TextData d;
  d.text = t.string;
  d.insertion = t.insertion;
  d.alignmentPoint = t.alignmentPoint;
  // When the second point lies on the first, it is placed along the rotation at the estimated text
  // width; for example, insertion (0,0), rotation 0 and width 10 give (10,0). Other alignments, or
  // a distinct second point, keep the shape's point.
  if ((t.alignment == 3 || t.alignment == 5) && t.alignmentPoint == t.insertion) {
    // Aligned and fit texts run from the first point to the second: never a point.
    const double w = EstimatedTextWidth(t);
    d.alignmentPoint = Point{t.insertion.x + w * std::cos(t.rotation),
                             t.insertion.y + w * std::sin(t.rotation), t.insertion.z};
  }
  d.height = t.height;
  // The shape holds its rotation in radians; the record holds it in degrees.
  d.rotationDegrees = t.rotation * kDegreesPerRadian;
  d.alignment = t.alignment;
  d.widthFactor = t.widthFactor;
  d.style = t.style;
  return d;
}

std::string PaperSpaceHandle(const dxf::Document& doc) {
  // Empty when the document has no paper-space block record.
  const dxf::Entity* r = doc.FindTableRecord("BLOCK_RECORD", "*Paper_Space");
  return r ? r->Handle() : std::string();
}

}  // namespace

// Picks a style name that doc has. It takes $DIMSTYLE when the table holds that style, else the
// Standard record's own spelling, else the first DIMSTYLE record. As a last resort it returns the
// bare name "Standard" with no record behind it.
std::string Writer::DimStyleName() const {
  if (auto name = HeaderTag(doc, "$DIMSTYLE", 2); name && FindDimStyle(doc, *name))
    return *name;
  if (const dxf::Entity* standard = FindDimStyle(doc, "Standard"))
    return std::string(standard->Value(2));
  const dxf::Table* table = doc.FindTable("DIMSTYLE");
  if (table && !table->records.empty())
    return std::string(table->records.front().Value(2));
  return "Standard";
}

// Brings the record (and its followers) to the entity's values; `sourceXdata` is the extended
// data the record had, whose unchanged applications keep their bytes.
void Writer::Apply(dxf::Entity& rec, std::vector<dxf::Entity>& followers, const Entity& e,
                   const std::vector<dxf::XData>& sourceXdata) {
  // Each branch turns its shape into record data and writes that data over the record.
  std::visit(
      [&](const auto& shape) {
        using T = std::decay_t<decltype(shape)>;
        if constexpr (std::is_same_v<T, LineShape>) {
          dxf::Update(rec, DataOf(shape));
        } else if constexpr (std::is_same_v<T, PolylineShape>) {
          const dxf::LwPolylineData data = DataOf(shape);
          // A polyline shape sits either in an LWPOLYLINE, which holds its vertices inline, or in
          // a POLYLINE head whose vertices are follower records rebuilt by PolylineFollowers.
          if (rec.type == "LWPOLYLINE") {
            dxf::Update(rec, data);
          } else {
            dxf::UpdatePolylineHead(rec, data);
            followers = PolylineFollowers(doc, rec, followers, data.vertices, e.layer);
          }
        } else if constexpr (std::is_same_v<T, TextShape>) {
          dxf::Update(rec, TextDataOf(shape));
        } else if constexpr (std::is_same_v<T, CircleShape> || std::is_same_v<T, PointShape> ||
                             std::is_same_v<T, ArcShape>) {
          dxf::Update(rec, DataOf(shape));
        } else if constexpr (std::is_same_v<T, InsertShape>) {
          // The reference is read before the update so the attributes can be moved by the
          // difference; a record that does not read as an insert leaves its attributes as they
          // are.
          const auto before = dxf::AsInsert(rec);
          const dxf::InsertData data = DataOf(shape);
          dxf::Update(rec, data);
          if (before)
            MoveAttributes(followers, *before, data);
        } else {
          const auto before = dxf::AsLeader(rec);
          dxf::LeaderData data;
          data.vertices = shape.vertices;
          data.arrowhead = shape.arrowhead;
          // A leader keeps the dimension style its record already names; only a record that does
          // not read as a leader takes the style from DimStyleName.
          data.dimStyle = before ? before->dimStyle : DimStyleName();
          dxf::Update(rec, data);
        }
      },
      e.shape);
  if (dxf::LayerOf(rec) != e.layer)
    dxf::SetLayer(rec, e.layer);
  // Lines and leaders get no extrusion written here; every other shape has its extrusion written.
  if (!std::holds_alternative<LineShape>(e.shape) && !std::holds_alternative<LeaderShape>(e.shape))
    dxf::SetExtrusion(rec, e.extrusion);
  rec.xdata = ToDxfXdata(e.xdata, sourceXdata);
  // The arrow is set after Update, so ArrowOf reads the leader data just written.
  if (const auto* leader = std::get_if<LeaderShape>(&e.shape))
    SetArrow(rec, *leader);
}

// Attributes follow a moved, turned or uniformly scaled block reference.
void Writer::MoveAttributes(std::vector<dxf::Entity>& followers, const dxf::InsertData& from,
                            const dxf::InsertData& to) {
  // Only uniform scale is followed. Unequal x and y scales before or after, or an old scale of
  // zero (the divisor below), leave the attributes where they are.
  if (from.xScale != from.yScale || to.xScale != to.yScale || from.xScale == 0.0)
    return;
  // For example, a scale going from 2 to 3 and a rotation from 30° to 90° give k = 1.5 and turn =
  // π/3.
  const double k = to.xScale / from.xScale;
  const double turn = (to.rotationDegrees - from.rotationDegrees) / kDegreesPerRadian;
  if (from.insertion == to.insertion && k == 1.0 && turn == 0.0)
    return;
  const double c = std::cos(turn);
  const double sn = std::sin(turn);
  // A point's offset from the old insertion is scaled by k, turned, and added to the new
  // insertion; z moves only by the insertion's change. For example, with old insertion (0,0), new
  // insertion (10,0), k = 2 and no turn, (1,1) goes to (12,2).
  auto place = [&](const Point& p) {
    const double x = (p.x - from.insertion.x) * k;
    const double y = (p.y - from.insertion.y) * k;
    return Point{to.insertion.x + x * c - y * sn, to.insertion.y + x * sn + y * c,
                 p.z - from.insertion.z + to.insertion.z};
  };
  for (dxf::Entity& a : followers) {
    if (a.type != "ATTRIB")
      continue;
    // The insertion point (10/20/30) and the alignment point (11/21/31) both move, each only when
    // the attribute has it.
    for (int code : {10, 11}) {
      if (!a.Find(code))
        continue;
      const Point p = place(dxf::GetPoint(a, code));
      dxf::SetFirstTag(a, dxf::DoubleTag(code, p.x));
      dxf::SetFirstTag(a, dxf::DoubleTag(code + 10, p.y));
      dxf::SetFirstTag(a, dxf::DoubleTag(code + 20, p.z));
    }
    // Height scales with k, a missing height read as 1; rotation gains the turn in degrees, a
    // missing rotation read as 0.
    if (k != 1.0)
      dxf::SetFirstTag(a, dxf::DoubleTag(40, dxf::GetDouble(a, 40, 1.0) * k));
    if (turn != 0.0)
      dxf::SetFirstTag(a,
                       dxf::DoubleTag(50, dxf::GetDouble(a, 50, 0.0) + turn * kDegreesPerRadian));
  }
}

// The arrowhead as the leader's record and its style give it; an override where they differ.
void Writer::SetArrow(dxf::Entity& rec, const LeaderShape& leader) {
  const Arrow now = ArrowOf(doc, rec);
  // Each override is written only where the leader differs from what the record and style give.
  // The size is stored divided by now.scale; for example, arrow size 5 at scale 2 stores 2.5.
  if (now.size != leader.arrowSize)
    SetOverride(rec, 41, dxf::DoubleTag(1040, leader.arrowSize / now.scale));
  if (!dxf::SameName(now.block, leader.arrowBlock)) {
    const dxf::Entity* block = leader.arrowBlock.empty()
                                   ? nullptr
                                   : doc.FindTableRecord("BLOCK_RECORD", leader.arrowBlock);
    // An empty block name writes handle "0". A named block is written by its BLOCK_RECORD handle,
    // and a name with no record writes no override.
    if (block || leader.arrowBlock.empty())
      SetOverride(rec, 341, dxf::Tag{1005, block ? block->Handle() : std::string("0")});
  }
}

// The DXF type the entity takes in this document.
std::string Writer::TypeFor(const Entity& e) const {
  if (std::holds_alternative<PolylineShape>(e.shape))
    return doc.HasSubclassMarkers() ? "LWPOLYLINE" : "POLYLINE";
  return std::string(DxfTypeName(e));
}

dxf::Properties Writer::PropertiesOf(const Entity& e) const {
  dxf::Properties props;
  props.layer = e.layer;
  // Only the first usable colour (62) and linetype (6) are taken. A colour that does not parse as
  // an integer is skipped, and a linetype counts only when doc's LTYPE table holds it.
  for (const RawTag& t : e.passthrough.Groups()) {
    if (t.code == 62 && !props.color) {
      if (auto c = dxf::ParseInt(t.value))
        props.color = static_cast<int>(*c);
    } else if (t.code == 6 && !props.linetype && doc.FindTableRecord("LTYPE", t.value)) {
      props.linetype = t.value;
    }
  }
  return props;
}

// The records of an entity made in the session: head and followers, without handles yet.
std::vector<dxf::Entity> Writer::MakeRecords(const Entity& e) {
  const std::string type = TypeFor(e);
  std::vector<RawTag> raw = e.passthrough.Groups();
  // The passthrough groups are reused only when they start with this type and carry subclass
  // markers (100) exactly when doc does. Otherwise, for example with an LWPOLYLINE passthrough
  // going into an R12 document, the record is built from the shape.
  const bool fromPassthrough = !raw.empty() && raw[0].code == 0 && raw[0].value == type &&
                               std::any_of(raw.begin(), raw.end(), [](const RawTag& t) {
                                 return t.code == 100;
                               }) == doc.HasSubclassMarkers();
  dxf::Entity rec;
  if (fromPassthrough) {
    DropPlaceGroups(raw);
    rec = FromPassthrough(raw);
  } else {
    const dxf::Properties props = PropertiesOf(e);
    rec = std::visit(
        [&](const auto& shape) -> dxf::Entity {
          using T = std::decay_t<decltype(shape)>;
          if constexpr (std::is_same_v<T, LineShape>) {
            return dxf::NewEntity(doc, DataOf(shape), props);
          } else if constexpr (std::is_same_v<T, PolylineShape>) {
            // Only the head is made here, with no vertices; Apply below fills them in, inline or
            // as followers.
            const dxf::LwPolylineData head{{}, shape.closed, shape.elevation};
            if (!doc.HasSubclassMarkers())
              return dxf::NewPolylineHead(doc, head, props);
            return dxf::NewEntity(doc, head, props);
          } else if constexpr (std::is_same_v<T, TextShape>) {
            return dxf::NewEntity(doc, TextDataOf(shape), props);
          } else if constexpr (std::is_same_v<T, CircleShape> || std::is_same_v<T, PointShape> ||
                               std::is_same_v<T, ArcShape>) {
            return dxf::NewEntity(doc, DataOf(shape), props);
          } else if constexpr (std::is_same_v<T, InsertShape>) {
            return dxf::NewEntity(doc, DataOf(shape), props);
          } else {
            // Without subclass markers, a leader starts as an empty polyline head and its path is
            // filled in below.
            if (!doc.HasSubclassMarkers())
              return dxf::NewPolylineHead(doc, {}, props);
            dxf::LeaderData data;
            data.vertices = shape.vertices;
            data.arrowhead = shape.arrowhead;
            data.dimStyle = DimStyleName();
            return dxf::NewEntity(doc, data, props);
          }
        },
        e.shape);
  }
  std::vector<dxf::Entity> followers;
  if (const auto* leader = std::get_if<LeaderShape>(&e.shape); leader && rec.type == "POLYLINE") {
    // R12 has no leaders: the path as a polyline, the arrowhead as a solid.
    PolylineShape path;
    path.vertices = leader->vertices;
    Entity asPolyline = e;
    asPolyline.shape = path;
    // Applying the polyline form builds the vertices and the SEQEND; the arrowhead solid is then
    // placed after the SEQEND.
    std::vector<dxf::Entity> out{rec};
    Apply(out[0], followers, asPolyline, {});
    out.insert(out.end(), followers.begin(), followers.end());
    if (auto head = ArrowSolid(*leader, PropertiesOf(e)))
      out.push_back(std::move(*head));
    return out;
  }
  // Apply brings the new record to the entity's full values; there is no source extended data to
  // keep.
  Apply(rec, followers, e, {});
  std::vector<dxf::Entity> out{std::move(rec)};
  out.insert(out.end(), followers.begin(), followers.end());
  return out;
}

// A closed filled arrowhead: as long as the arrow size, a third of it wide, tip at the first
// vertex, pointing back along the first segment.
std::optional<dxf::Entity> Writer::ArrowSolid(const LeaderShape& l,
                                              const dxf::Properties& props) const {
  // No solid is made when the leader has no arrowhead, has fewer than two vertices, or has a size
  // that is not positive (NaN included, as the test is negated).
  if (!l.arrowhead || l.vertices.size() < 2 || !(l.arrowSize > 0.0))
    return std::nullopt;
  const Point tip = l.vertices[0];
  const double dx = l.vertices[1].x - tip.x;
  const double dy = l.vertices[1].y - tip.y;
  const double len = std::hypot(dx, dy);
  // Coinciding first and second vertices give no direction.
  if (len == 0.0)
    return std::nullopt;
  const double ux = dx / len;
  const double uy = dy / len;
  const double s = l.arrowSize;
  // The base lies s along the first segment from the tip, with corners s/6 to each side. For
  // example, tip (0,0), next vertex (10,0) and s = 3 give corners (3,0.5) and (3,-0.5).
  const Point base{tip.x + ux * s, tip.y + uy * s, tip.z};
  const Point left{base.x - uy * s / 6.0, base.y + ux * s / 6.0, tip.z};
  const Point right{base.x + uy * s / 6.0, base.y - ux * s / 6.0, tip.z};
  dxf::Entity e;
  e.type = "SOLID";
  e.tags.push_back(dxf::Tag{8, props.layer});
  if (props.color)
    e.tags.push_back(dxf::IntTag(62, *props.color));
  int code = 10;
  // A SOLID takes four corners in groups 10–13; the fourth repeats the third, which makes a
  // triangle.
  for (const Point& p : {tip, left, right, right}) {
    e.tags.push_back(dxf::DoubleTag(code, p.x));
    e.tags.push_back(dxf::DoubleTag(code + 10, p.y));
    e.tags.push_back(dxf::DoubleTag(code + 20, p.z));
    ++code;
  }
  return e;
}

// Appends the records of a new entity to model space, paper space or a block of doc.
void Writer::AddNew(const Entity& e, dxf::Block* block, bool paperSpace) {
  std::vector<dxf::Entity> recs = MakeRecords(e);
  // Adding any new entity marks the document as changed.
  changed = true;
  dxf::Entity& head = block ? dxf::AddEntity(doc, *block, std::move(recs[0]))
                            : dxf::AddEntity(doc, std::move(recs[0]));
  // Group 67 = 1 goes right after the AcDbEntity marker, or, without one, after the handle (or
  // first when there is no handle). An existing owner is repointed to the paper-space record when
  // one exists.
  if (paperSpace) {
    const auto marker = std::find_if(head.tags.begin(), head.tags.end(), [](const dxf::Tag& t) {
      return t.code == 100 && t.value == "AcDbEntity";
    });
    head.tags.insert(
        marker == head.tags.end() ? head.tags.begin() + (head.Find(5) ? 1 : 0) : marker + 1,
        dxf::Tag{67, "1"});
    if (dxf::Tag* owner = head.Find(330)) {
      if (const std::string ps = PaperSpaceHandle(doc); !ps.empty())
        owner->value = ps;
    }
  }
  const std::string headHandle = head.Handle();
  std::vector<dxf::Entity>& target = block ? block->entities : doc.Entities();
  for (std::size_t k = 1; k < recs.size(); ++k) {
    dxf::Entity& f = recs[k];
    // The arrowhead solid is added through AddEntity as an entity of its own, not pushed as a
    // follower of the head.
    const bool standalone = f.type == "SOLID";  // the arrowhead of an R12 leader
    if (standalone) {
      if (block)
        dxf::AddEntity(doc, *block, std::move(f));
      else
        dxf::AddEntity(doc, std::move(f));
      continue;
    }
    // Followers made for this entity got their handles when they were made (PolylineFollowers);
    // their owner is the head.
    if (doc.HasSubclassMarkers()) {
      if (dxf::Tag* owner = f.Find(330))
        owner->value = headHandle;
    }
    // Followers go straight after their head in the same container, in their order.
    target.push_back(std::move(f));
  }
}

}  // namespace trivane::host::bridge
