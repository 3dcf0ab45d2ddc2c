// The host's entity object: the members every entity has, then those of its kind.
#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>

#include "host/automation/objects.h"
#include "host/model/ocs.h"
#include "host/model/shapes.h"

namespace trivane::host {

using cad::Value;

namespace {

// This copy sits in its own anonymous namespace, so it does not clash with the one in the common
// file.
Value PointValue(const Point& p) {
  return Value::Doubles({p.x, p.y, p.z});
}

// --- Extended data -------------------------------------------------------------------------------

bool IsTextCode(std::int16_t code) {
  return code >= 1000 && code <= 1005;
}
bool IsPointCode(std::int16_t code) {
  return code >= 1010 && code <= 1013;
}
bool IsRealCode(std::int16_t code) {
  return code >= 1040 && code <= 1042;
}

XdataValue ReadXdataValue(const Request& r, std::int16_t code, const Value& v, std::size_t k) {
  // k counts from 0 in messages, unlike the 1-based argument positions elsewhere. Since Fail never
  // returns, neither does mismatch.
  const std::string where =
      "extended data item " + std::to_string(k) + " (group " + std::to_string(code) + ")";
  auto mismatch = [&](const char* wanted) {
    r.Fail(where + ": expected " + wanted + ", got " + v.Describe(), cad::kErrorTypeMismatch);
  };
  if (IsTextCode(code)) {
    if (v.type() != Value::Type::Text)
      mismatch("a text");
    const std::string& s = v.GetText();
    // A 1001 application name obeys the same rules as a layer name, and a 1002 string must be a
    // lone brace. Codes 1000 and 1003 to 1005 take any text.
    if (code == 1001 && !IsValidSymbolName(s))
      r.Fail(where + ": invalid application name \"" + s + "\"", cad::kErrorInvalidArg);
    if (code == 1002 && s != "{" && s != "}")
      r.Fail(where + ": a control string is \"{\" or \"}\"", cad::kErrorInvalidArg);
    return s;
  }
  if (IsPointCode(code)) {
    if (v.type() != Value::Type::DoubleArray)
      mismatch("an array of three doubles");
    const auto& a = v.GetDoubles();
    if (a.size() != 3)
      r.Fail(where + ": a point has three doubles, got " + v.Describe(), cad::kErrorInvalidArg);
    return Point{a[0], a[1], a[2]};
  }
  const bool integer = v.type() == Value::Type::Int16 || v.type() == Value::Type::Int32 ||
                       v.type() == Value::Type::Int64;
  if (IsRealCode(code)) {
    // Integer types are accepted for real codes and widened. An Int32 holding 5 is stored as 5.0
    // and reads back as a Double.
    if (v.type() != Value::Type::Double && !integer)
      mismatch("a number");
    return v.ToDouble();
  }
  if (code == 1070 || code == 1071) {
    if (!integer)
      mismatch("an integer");
    const std::int64_t i = v.ToInteger();
    // Range is checked on the 64-bit value before narrowing. So 40000 under 1070 is refused, where
    // the cast alone would wrap.
    if (code == 1070) {
      if (i < std::numeric_limits<std::int16_t>::min() ||
          i > std::numeric_limits<std::int16_t>::max())
        r.Fail(where + ": out of the 16-bit range", cad::kErrorInvalidArg);
      return static_cast<std::int16_t>(i);
    }
    if (i < std::numeric_limits<std::int32_t>::min() ||
        i > std::numeric_limits<std::int32_t>::max())
      r.Fail(where + ": out of the 32-bit range", cad::kErrorInvalidArg);
    return static_cast<std::int32_t>(i);
  }
  r.Fail(where + ": not an extended data group code", cad::kErrorInvalidArg);
}

Value XdataToValue(const XdataValue& v) {
  // The stored alternative decides the type returned. A 1070 item comes back as Int16 and a 1071
  // item as Int32, so GetXdata mirrors what SetXdata accepted.
  return std::visit(
      [](const auto& x) -> Value {
        using T = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<T, std::string>)
          return Value::Text(x);
        else if constexpr (std::is_same_v<T, double>)
          return Value::Double(x);
        else if constexpr (std::is_same_v<T, std::int16_t>)
          return Value::Int16(x);
        else if constexpr (std::is_same_v<T, std::int32_t>)
          return Value::Int32(x);
        else
          return PointValue(x);
      },
      v);
}

// SetXdata(types, values): replaces the data of each application named by a 1001 group; an
// application given without items loses its data.
void SetXdata(const Request& r, Entity& e) {
  r.args.Expect(2, 2);
  const Value& types = r.args[0];
  const Value& values = r.args[1];
  if (types.type() != Value::Type::Int16Array)
    r.Fail("the types must be an array of 16-bit integers, got " + types.Describe(),
           cad::kErrorTypeMismatch);
  if (values.type() != Value::Type::VariantArray)
    r.Fail("the values must be an array of variants, got " + values.Describe(),
           cad::kErrorTypeMismatch);
  const auto& codes = types.GetInt16s();
  const auto& items = values.GetArray();
  if (codes.size() != items.size())
    r.Fail("types and values differ in length", cad::kErrorInvalidArg);
  // Requiring 1001 first guarantees apps holds an element before any item is appended to
  // apps.back().
  if (codes.empty() || codes[0] != 1001)
    r.Fail("extended data begins with the application name (group 1001)", cad::kErrorInvalidArg);
  std::vector<XdataApp> apps;
  // Every item is read and checked before e.xdata is touched, so a failure anywhere leaves the
  // entity's extended data as it was.
  for (std::size_t k = 0; k < codes.size(); ++k) {
    XdataValue v = ReadXdataValue(r, codes[k], items[k], k);
    if (codes[k] == 1001)
      apps.push_back(XdataApp{std::get<std::string>(v), {}});
    else
      apps.back().items.push_back(XdataItem{codes[k], std::move(v)});
  }
  for (XdataApp& app : apps) {
    // Old data is dropped by NamesEqual, so the names compare without regard to case. With {1001
    // "A", 1001 "B", 1070 5}, A loses its data and B is replaced by one item. If one name appears
    // twice in a call, the later one erases the earlier.
    std::erase_if(
        e.xdata, [&](const XdataApp& old) { return NamesEqual(old.application, app.application); });
    if (!app.items.empty())
      e.xdata.push_back(std::move(app));
  }
}

// GetXdata(application, out types, out values): the data of that application ("" for all), each
// led by its 1001 group; both out values empty when there is none.
void GetXdata(Request& r, const Entity& e) {
  r.args.Expect(3, 3);
  const std::string app = r.args.Text(0);
  std::vector<std::int16_t> codes;
  Value::Variants values;
  for (const XdataApp& a : e.xdata) {
    // An empty name matches every application, and they are reported in their stored order.
    if (!app.empty() && !NamesEqual(a.application, app))
      continue;
    codes.push_back(1001);
    values.push_back(Value::Text(a.application));
    for (const XdataItem& item : a.items) {
      codes.push_back(item.code);
      values.push_back(XdataToValue(item.value));
    }
  }
  // With no matching data, both outputs become empty values rather than empty arrays.
  if (codes.empty()) {
    r.args.SetOut(1, Value());
    r.args.SetOut(2, Value());
  } else {
    r.args.SetOut(1, Value::Int16s(std::move(codes)));
    r.args.SetOut(2, Value::Array(std::move(values)));
  }
}

// --- Texts ---------------------------------------------------------------------------------------

bool JustifiedOnInsertion(std::int32_t alignment) {
  // For these three alignment codes the insertion point itself is the justification point. For the
  // other codes the separate alignment point is.
  return alignment == 0 || alignment == 3 || alignment == 5;
}

// After a change of string, height or rotation the text stays on its justification point.
void Rejustify(TextShape& t) {
  // Here the point that stays fixed is the one the alignment uses. The other point is copied or
  // recomputed from it.
  if (JustifiedOnInsertion(t.alignment))
    t.alignmentPoint = t.insertion;
  else
    t.insertion = InsertionFromAnchor(t, t.alignmentPoint);
}

std::string HexId(ObjectId id) {
  char buf[24];
  // to_chars gives lowercase digits, which are upper-cased below, so 255 becomes "FF". Twenty-four
  // characters exceed the 16 hex digits any 64-bit value needs.
  const auto end = std::to_chars(buf, buf + sizeof buf, static_cast<std::uint64_t>(id), 16).ptr;
  std::string s(buf, end);
  for (char& c : s)
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

class EntityObject final : public HostObject {
 public:
  EntityObject(std::shared_ptr<Host> host, ObjectId id) : HostObject(std::move(host)), id_(id) {}

 protected:
  Value Dispatch(Request& r) override {
    Drawing& d = host().drawing();
    // The entity is looked up on every call. A call after an erase fails with kErrorFailed, the
    // Fail default.
    Entity* e = d.FindEntity(id_);
    if (!e)
      r.Fail("the object was erased");
    if (r.Reads("EntityName") || r.Reads("ObjectName")) {
      r.args.Expect(0, 0);
      return Value::Text(std::string(AutomationName(*e)));
    }
    if (r.Reads("ObjectID")) {
      r.args.Expect(0, 0);
      return Value::Int64(id_);
    }
    if (r.Reads("Handle")) {
      r.args.Expect(0, 0);
      // An entity with no stored handle reports its id in upper-case hex.
      return Value::Text(e->handle.empty() ? HexId(id_) : e->handle);
    }
    if (r.Reads("OwnerID")) {
      r.args.Expect(0, 0);
      return Value::Int64(e->owner);
    }
    if (r.Reads("Layer")) {
      r.args.Expect(0, 0);
      return Value::Text(e->layer);
    }
    // Writes has already checked that exactly one value came. This branch returns before the
    // common tail, so it sets modified itself but does not call MarkEdited.
    if (r.Writes("Layer")) {
      const std::string name = r.args.Text(0);
      const LayerRecord* layer = d.FindLayer(name);
      if (!layer)
        r.Fail("no layer named " + name);
      e->layer = layer->name;
      e->modified = true;
      return Value();
    }
    if (r.Calls("Update")) {
      r.args.Expect(0, 0);
      return Value();
    }
    if (r.Calls("Delete") || r.Calls("Erase")) {
      r.args.Expect(0, 0);
      d.EraseEntity(id_);
      return Value();
    }
    if (r.Calls("Rotate")) {
      r.args.Expect(2, 2);
      // Rotate takes a base point, then an angle. Both are read and checked before the placement
      // is applied, so a bad argument changes nothing.
      ApplyPlacement(*e, Placement::Rotate(r.args.Coordinates(0), r.args.Number(1)));
      d.MarkEdited(id_, *e);
      return Value();
    }
    if (r.Calls("Move")) {
      r.args.Expect(2, 2);
      // Move reads a from point and a to point, and the displacement between them is applied.
      ApplyPlacement(*e, Placement::Move(r.args.Coordinates(0), r.args.Coordinates(1)));
      d.MarkEdited(id_, *e);
      return Value();
    }
    if (r.Calls("SetXdata")) {
      SetXdata(r, *e);
      e->modified = true;
      return Value();
    }
    if (r.Calls("GetXdata")) {
      GetXdata(r, *e);
      return Value();
    }
    // std::visit picks the Member overload for the entity's shape. nullopt means this shape has no
    // such member, which becomes Unknown.
    const std::optional<Value> v =
        std::visit([&](auto& shape) { return Member(r, *e, shape); }, e->shape);
    if (!v)
      r.Unknown();
    // A put marks the entity modified. Every kind but Get, method calls included, reaches
    // MarkEdited.
    if (r.kind == cad::InvokeKind::Put)
      e->modified = true;
    if (r.kind != cad::InvokeKind::Get)
      d.MarkEdited(id_, *e);
    return *v;
  }

 private:
  std::optional<Value> Member(Request& r, Entity&, LineShape& l) {
    if (r.Reads("StartPoint"))
      return Read(r, PointValue(l.start));
    // The assignment inside Write's argument stores the new value. Write then only returns an
    // empty Value, so the optional is engaged.
    if (r.Writes("StartPoint"))
      return Write(l.start = r.args.Coordinates(0));
    if (r.Reads("EndPoint"))
      return Read(r, PointValue(l.end));
    if (r.Writes("EndPoint"))
      return Write(l.end = r.args.Coordinates(0));
    if (r.Reads("Length"))
      return Read(r, Value::Double(std::hypot(l.end.x - l.start.x, l.end.y - l.start.y,
                                              l.end.z - l.start.z)));
    return std::nullopt;
  }

  std::optional<Value> Member(Request& r, Entity&, PolylineShape& p) {
    // Only x and y go out, as flat pairs. Stored z values are not reported.
    if (r.Reads("Coordinates")) {
      std::vector<double> a;
      for (const Point& v : p.vertices) {
        a.push_back(v.x);
        a.push_back(v.y);
      }
      return Read(r, Value::Doubles(std::move(a)));
    }
    if (r.Writes("Coordinates")) {
      // Indexing 0 is within range because Writes already checked that one value came.
      if (r.args[0].type() != Value::Type::DoubleArray)
        r.Fail("expected an array of doubles x0, y0, x1, y1, ...", cad::kErrorTypeMismatch);
      const auto& a = r.args[0].GetDoubles();
      // Six doubles give three vertices at z 0. Five doubles, or only two, are refused.
      if (a.size() < 4 || a.size() % 2 != 0)
        r.Fail("expected at least two vertices as x, y pairs", cad::kErrorInvalidArg);
      p.vertices.clear();
      for (std::size_t i = 0; i < a.size(); i += 2)
        p.vertices.push_back(Point{a[i], a[i + 1], 0.0});
      // Clearing bulges makes every segment straight. GetBulge then answers 0 for every vertex.
      p.bulges.clear();
      return Value();
    }
    if (r.Reads("Closed"))
      return Read(r, Value::Bool(p.closed));
    if (r.Writes("Closed"))
      return Write(p.closed = r.args.Boolean(0));
    if (r.Reads("Elevation"))
      return Read(r, Value::Double(p.elevation));
    if (r.Calls("GetBulge")) {
      const std::int64_t i = r.args.Integer(0);
      // The index must name an existing vertex. A vertex with no stored bulge reports 0.
      if (i < 0 || static_cast<std::size_t>(i) >= p.vertices.size())
        r.Fail("no vertex of that index", cad::kErrorInvalidArg);
      const auto k = static_cast<std::size_t>(i);
      return Value::Double(k < p.bulges.size() ? p.bulges[k] : 0.0);
    }
    return std::nullopt;
  }

  std::optional<Value> Member(Request& r, Entity&, TextShape& t) {
    if (r.Reads("TextString"))
      return Read(r, Value::Text(t.string));
    if (r.Writes("TextString")) {
      t.string = r.args.Text(0);
      Rejustify(t);
      return Value();
    }
    if (r.Reads("Height"))
      return Read(r, Value::Double(t.height));
    if (r.Writes("Height")) {
      const double h = r.args.Number(0);
      // The negated test also refuses NaN, so zero, negative and non-finite heights all fail.
      if (!(h > 0.0) || !std::isfinite(h))
        r.Fail("the text height must be positive", cad::kErrorInvalidArg);
      t.height = h;
      Rejustify(t);
      return Value();
    }
    if (r.Reads("Rotation"))
      return Read(r, Value::Double(t.rotation));
    if (r.Writes("Rotation")) {
      // Any number is accepted and stored as given. Rejustify then keeps the justification point
      // fixed.
      t.rotation = r.args.Number(0);
      Rejustify(t);
      return Value();
    }
    if (r.Reads("Alignment"))
      return Read(r, Value::Int32(t.alignment));
    if (r.Writes("Alignment")) {
      // The text stays where it stands; its justification point moves to the new place.
      const std::int64_t a = r.args.Integer(0);
      if (a < 0 || a > 14)
        r.Fail("alignment codes are 0 to 14", cad::kErrorInvalidArg);
      // The new anchor is computed from the current insertion with the new code, before the code
      // is replaced. The text therefore stays in place.
      t.alignmentPoint = AnchorFromInsertion(t, static_cast<std::int32_t>(a));
      t.alignment = static_cast<std::int32_t>(a);
      return Value();
    }
    if (r.Reads("TextAlignmentPoint"))
      return Read(r, PointValue(t.alignmentPoint));
    if (r.Writes("TextAlignmentPoint")) {
      // The point is read before the alignment check. A badly typed point is a type mismatch even
      // on a text aligned on its insertion.
      const Point p = r.args.Coordinates(0);
      if (JustifiedOnInsertion(t.alignment))
        r.Fail("a left-aligned text has no alignment point; set Alignment first");
      t.alignmentPoint = p;
      Rejustify(t);
      return Value();
    }
    if (r.Reads("InsertionPoint"))
      return Read(r, PointValue(t.insertion));
    if (r.Writes("InsertionPoint")) {
      const Point p = r.args.Coordinates(0);
      // The alignment point moves by the same displacement as the insertion. Moving the insertion
      // from (1,1,0) to (4,5,0) carries (2,1,0) to (5,5,0).
      const Placement move = Placement::Move(t.insertion, p);
      t.insertion = p;
      t.alignmentPoint = move.Apply(t.alignmentPoint);
      return Value();
    }
    if (r.Reads("ScaleFactor"))
      return Read(r, Value::Double(t.widthFactor));
    if (r.Reads("StyleName"))
      return Read(r, Value::Text(t.style));
    return std::nullopt;
  }

  std::optional<Value> Member(Request& r, Entity&, PointShape& p) {
    if (r.Reads("Coordinates"))
      return Read(r, PointValue(p.position));
    if (r.Writes("Coordinates"))
      return Write(p.position = r.args.Coordinates(0));
    return std::nullopt;
  }

  // A circle's and an arc's centre, start and end points are world points, as a CAD gives them;
  // an arc's angles are its own, about its extrusion (Normal).
  std::optional<Value> Member(Request& r, Entity& e, CircleShape& c) {
    if (r.Reads("Center"))
      return Read(r, PointValue(OcsOf(e).ToWorld(c.center)));
    if (r.Writes("Center"))
      return Write(c.center = OcsOf(e).FromWorld(r.args.Coordinates(0)));
    if (r.Reads("Normal"))
      return Read(r, PointValue(e.extrusion));
    if (r.Reads("Radius"))
      return Read(r, Value::Double(c.radius));
    if (r.Writes("Radius")) {
      const double radius = r.args.Number(0);
      // The negated test also refuses NaN. The centre stays where it is.
      if (!(radius > 0.0) || !std::isfinite(radius))
        r.Fail("the radius must be positive", cad::kErrorInvalidArg);
      c.radius = radius;
      return Value();
    }
    return std::nullopt;
  }

  std::optional<Value> Member(Request& r, Entity& e, ArcShape& a) {
    const Ocs ocs = OcsOf(e);
    // A point at angle is measured in object coordinates around the centre, at the centre's z,
    // then converted to world.
    const auto at = [&](double angle) {
      return ocs.ToWorld(Point{a.center.x + a.radius * std::cos(angle),
                               a.center.y + a.radius * std::sin(angle), a.center.z});
    };
    const auto angle = [&](double& member) {
      // Only finiteness is checked, and the angle is stored as given, not reduced into one turn.
      const double v = r.args.Number(0);
      if (!std::isfinite(v))
        r.Fail("the angle must be a finite number", cad::kErrorInvalidArg);
      member = v;
      return Value();
    };
    if (r.Reads("Center"))
      return Read(r, PointValue(ocs.ToWorld(a.center)));
    if (r.Writes("Center"))
      return Write(a.center = ocs.FromWorld(r.args.Coordinates(0)));
    if (r.Reads("Radius"))
      return Read(r, Value::Double(a.radius));
    if (r.Writes("Radius")) {
      const double radius = r.args.Number(0);
      if (!(radius > 0.0) || !std::isfinite(radius))
        r.Fail("the radius must be positive", cad::kErrorInvalidArg);
      a.radius = radius;
      return Value();
    }
    if (r.Reads("StartAngle"))
      return Read(r, Value::Double(a.startAngle));
    if (r.Writes("StartAngle"))
      return angle(a.startAngle);
    if (r.Reads("EndAngle"))
      return Read(r, Value::Double(a.endAngle));
    if (r.Writes("EndAngle"))
      return angle(a.endAngle);
    if (r.Reads("StartPoint"))
      return Read(r, PointValue(at(a.startAngle)));
    if (r.Reads("EndPoint"))
      return Read(r, PointValue(at(a.endAngle)));
    if (r.Reads("TotalAngle"))
      return Read(r, Value::Double(ArcSweep(a.startAngle, a.endAngle)));
    // The length is the radius times the sweep from ArcSweep. Radius 2 with a sweep of π/2 gives
    // π.
    if (r.Reads("ArcLength"))
      return Read(r, Value::Double(a.radius * ArcSweep(a.startAngle, a.endAngle)));
    if (r.Reads("Normal"))
      return Read(r, PointValue(e.extrusion));
    return std::nullopt;
  }

  std::optional<Value> Member(Request& r, Entity& e, InsertShape& i) {
    if (r.Reads("Name"))
      return Read(r, Value::Text(i.block));
    if (r.Reads("InsertionPoint"))
      return Read(r, PointValue(i.insertion));
    if (r.Writes("InsertionPoint"))
      return Write(i.insertion = r.args.Coordinates(0));
    if (r.Reads("Rotation"))
      return Read(r, Value::Double(i.rotation));
    if (r.Writes("Rotation"))
      return Write(i.rotation = r.args.Number(0));
    if (r.Reads("XScaleFactor"))
      return Read(r, Value::Double(i.xscale));
    if (r.Reads("YScaleFactor"))
      return Read(r, Value::Double(i.yscale));
    if (r.Reads("ZScaleFactor"))
      return Read(r, Value::Double(i.zscale));
    if (r.Calls("Explode")) {
      r.args.Expect(0, 0);
      (void)e;
      // An empty result from ExplodeInsert fails the call. Otherwise each new id is wrapped as an
      // entity, and the wrappers are returned in the order given.
      const auto ids = ExplodeInsert(host().drawing(), id_);
      if (!ids)
        r.Fail("the block reference cannot be exploded");
      Value::Variants parts;
      for (ObjectId id : *ids)
        parts.push_back(Value::Ref(MakeEntity(hostRef(), id)));
      return Value::Array(std::move(parts));
    }
    return std::nullopt;
  }

  std::optional<Value> Member(Request& r, Entity&, LeaderShape& l) {
    // A leader reports x, y, z triples, unlike the polyline's x, y pairs.
    if (r.Reads("Coordinates")) {
      std::vector<double> a;
      for (const Point& v : l.vertices) {
        a.push_back(v.x);
        a.push_back(v.y);
        a.push_back(v.z);
      }
      return Read(r, Value::Doubles(std::move(a)));
    }
    if (r.Reads("ArrowheadSize"))
      return Read(r, Value::Double(l.arrowSize));
    if (r.Writes("ArrowheadSize")) {
      const double s = r.args.Number(0);
      // Zero is allowed, while NaN fails the negated test.
      if (!(s >= 0.0) || !std::isfinite(s))
        r.Fail("the arrowhead size must not be negative", cad::kErrorInvalidArg);
      l.arrowSize = s;
      return Value();
    }
    return std::nullopt;
  }

  static Value Read(const Request& r, Value v) {
    // A property read that comes with arguments fails as a count error.
    r.args.Expect(0, 0);
    return v;
  }
  template <typename T>
  static Value Write(const T&) {
    return Value();
  }

  // Only the id is kept, never the Entity pointer. An erased entity then yields kErrorFailed
  // rather than a stale reference.
  ObjectId id_;
};

}  // namespace

cad::ObjectRef MakeEntity(std::shared_ptr<Host> host, ObjectId entity) {
  // The id is not checked here. Each later call checks it when it looks the entity up.
  return std::make_shared<EntityObject>(std::move(host), entity);
}

}  // namespace trivane::host
