// Layers, blocks (model space among them) and selection sets of the host.
#include <algorithm>
#include <cmath>
#include <optional>

#include "host/automation/objects.h"

namespace trivane::host {

using cad::Value;

namespace {

// Item results are wrapped with Value::Ref, but Origin returns a point as this three-double array
// x, y, z.
Value PointValue(const Point& p) {
  return Value::Doubles({p.x, p.y, p.z});
}

// The index argument of Item: a position counted from 0, or a name.
template <typename Records, typename NameOf>
std::size_t ItemIndex(const Request& r, const Records& records, NameOf nameOf) {
  r.args.Expect(1, 1);
  if (r.args[0].type() == Value::Type::Text) {
    const std::string& name = r.args[0].GetText();
    // Name lookup compares with NamesEqual in record order and takes the first match. A text
    // argument that matches nothing fails here rather than being read as a position below.
    for (std::size_t i = 0; i < records.size(); ++i) {
      if (NamesEqual(nameOf(records[i]), name))
        return i;
    }
    r.Fail("no item named " + name, cad::kErrorInvalidArg);
  }
  const std::int64_t i = r.args.Integer(0);
  // The bound is checked in int64, so a negative argument is caught instead of wrapping to a huge
  // size_t. Example: with 3 records, 0 to 2 pass, while -1 and 3 fail.
  if (i < 0 || i >= static_cast<std::int64_t>(records.size()))
    r.Fail("index " + std::to_string(i) + " out of range", cad::kErrorInvalidArg);
  return static_cast<std::size_t>(i);
}

// Count and Item, which every collection answers alike (Item by position or by name, giving
// make(record)); nullopt for any other member.
template <typename Records, typename NameOf, typename Make>
std::optional<Value> CollectionMember(const Request& r, const Records& records, NameOf nameOf,
                                      Make make) {
  if (r.Reads("Count")) {
    r.args.Expect(0, 0);
    return Value::Int32(static_cast<std::int32_t>(records.size()));
  }
  // ItemIndex checks the position or name before records is indexed, so the subscript only sees an
  // index below records.size().
  if (r.Calls("Item"))
    return Value::Ref(make(records[ItemIndex(r, records, nameOf)]));
  // Returning nullopt lets each collection go on to its own members, such as Add, and then to
  // Unknown.
  return std::nullopt;
}

// Holds only the layer's ObjectId, not a reference to its record. Each call looks the layer up
// again, so a deleted layer is reported instead of being read through a stale pointer.
class LayerObject final : public HostObject {
 public:
  LayerObject(std::shared_ptr<Host> host, ObjectId id) : HostObject(std::move(host)), id_(id) {}

 protected:
  Value Dispatch(Request& r) override {
    // A linear search by id over the drawing's layer vector on every property read.
    auto& layers = host().drawing().layers;
    auto it = std::find_if(layers.begin(), layers.end(),
                           [&](const LayerRecord& l) { return l.id == id_; });
    if (it == layers.end())
      r.Fail("the layer was deleted");
    if (r.Reads("Name")) {
      r.args.Expect(0, 0);
      return Value::Text(it->name);
    }
    if (r.Reads("ObjectID")) {
      r.args.Expect(0, 0);
      return Value::Int64(it->id);
    }
    r.Unknown();
  }

 private:
  ObjectId id_;
};

class LayersObject final : public HostObject {
 public:
  using HostObject::HostObject;

 protected:
  Value Dispatch(Request& r) override {
    Drawing& d = host().drawing();
    if (const std::optional<Value> v = CollectionMember(
            r, d.layers, [](const LayerRecord& l) { return l.name; },
            [&](const LayerRecord& l) { return MakeLayer(hostRef(), l.id); }))
      return *v;
    if (r.Calls("Add")) {
      // An existing name gives the existing layer.
      r.args.Expect(1, 1);
      const std::string name = r.args.Text(0);
      if (!IsValidSymbolName(name))
        r.Fail("invalid layer name \"" + name + "\"", cad::kErrorInvalidArg);
      // The existence check must come before AddLayer, because once AddLayer has run the name is
      // always found. For the same reason, Add on an existing name returns that layer rather than
      // failing.
      const bool existed = d.FindLayer(name) != nullptr;
      LayerRecord& layer = d.AddLayer(name);
      // Only a newly made layer is marked modified. The OR keeps an existing layer's flag as it
      // was, so Add on an unchanged layer that already exists leaves it unmodified.
      layer.modified = layer.modified || !existed;
      return Value::Ref(MakeLayer(hostRef(), layer.id));
    }
    r.Unknown();
  }
};

// Serves property reads, entity enumeration, deletion and shape creation for one block. It finds
// the block again by id on each call.
class BlockObject final : public HostObject {
 public:
  BlockObject(std::shared_ptr<Host> host, ObjectId id) : HostObject(std::move(host)), id_(id) {}

 protected:
  Value Dispatch(Request& r) override {
    Drawing& d = host().drawing();
    BlockRecord* block = d.FindBlock(id_);
    if (!block)
      r.Fail("the block was deleted");
    if (r.Reads("Name")) {
      r.args.Expect(0, 0);
      return Value::Text(block->name);
    }
    if (r.Reads("Origin")) {
      r.args.Expect(0, 0);
      return PointValue(block->origin);
    }
    if (r.Reads("ObjectID")) {
      r.args.Expect(0, 0);
      return Value::Int64(block->id);
    }
    // The dereference is sound because this branch is taken only for Count or Item, which are the
    // two members CollectionMember answers. Entities have no names here, so the name function
    // gives an empty string.
    if (r.Reads("Count") || r.Calls("Item")) {
      return *CollectionMember(
          r, d.EntitiesOf(id_), [](ObjectId) { return std::string(); },
          [&](ObjectId entity) { return MakeEntity(hostRef(), entity); });
    }
    if (r.Calls("Delete")) {
      r.args.Expect(0, 0);
      // Model space and paper space are layouts and stay. An ordinary block is deleted only when
      // nothing refers to it by name.
      if (id_ == d.ModelSpaceId() || id_ == d.PaperSpaceId())
        r.Fail("a layout block cannot be deleted");
      if (d.IsReferenced(block->name))
        r.Fail("the block " + block->name + " is referenced");
      d.DeleteBlock(id_);
      return Value();
    }
    if (r.Calls("AddLine")) {
      r.args.Expect(2, 2);
      return Added(LineShape{r.args.Coordinates(0), r.args.Coordinates(1)});
    }
    if (r.Calls("AddText")) {
      r.args.Expect(3, 3);
      TextShape t;
      t.string = r.args.Text(0);
      // The alignment point starts at the insertion point, so the text is placed at the given
      // coordinates.
      t.insertion = t.alignmentPoint = r.args.Coordinates(1);
      t.height = r.args.Number(2);
      // The negated comparison also rejects NaN, since comparisons with NaN are false, and
      // isfinite rejects infinity. Example: heights 0, -1, NaN and inf fail, while 2.5 passes.
      if (!(t.height > 0.0) || !std::isfinite(t.height))
        r.Fail("the text height must be positive", cad::kErrorInvalidArg);
      return Added(std::move(t));
    }
    if (r.Calls("AddPoint")) {
      r.args.Expect(1, 1);
      return Added(PointShape{r.args.Coordinates(0)});
    }
    if (r.Calls("AddCircle")) {
      r.args.Expect(2, 2);
      CircleShape c{r.args.Coordinates(0), r.args.Number(1)};
      if (!(c.radius > 0.0) || !std::isfinite(c.radius))
        r.Fail("the radius must be positive", cad::kErrorInvalidArg);
      return Added(c);
    }
    if (r.Calls("AddArc")) {
      // AddArc(center, radius, start angle, end angle): radians, anticlockwise.
      r.args.Expect(4, 4);
      ArcShape a{r.args.Coordinates(0), r.args.Number(1), r.args.Number(2), r.args.Number(3)};
      if (!(a.radius > 0.0) || !std::isfinite(a.radius))
        r.Fail("the radius must be positive", cad::kErrorInvalidArg);
      // Only finiteness is checked. Any finite start and end angle pass without being reduced to
      // one turn.
      if (!std::isfinite(a.startAngle) || !std::isfinite(a.endAngle))
        r.Fail("the angles must be finite numbers", cad::kErrorInvalidArg);
      return Added(a);
    }
    if (r.Calls("AddLightWeightPolyline")) {
      r.args.Expect(1, 1);
      if (r.args[0].type() != Value::Type::DoubleArray)
        r.Fail("expected an array of doubles x0, y0, x1, y1, ...", cad::kErrorTypeMismatch);
      const auto& a = r.args[0].GetDoubles();
      // The flat array must hold whole x, y pairs for at least two vertices. Example: 6 doubles
      // give 3 vertices, while 5 or 2 doubles fail.
      if (a.size() < 4 || a.size() % 2 != 0)
        r.Fail("expected at least two vertices as x, y pairs", cad::kErrorInvalidArg);
      PolylineShape p;
      for (std::size_t i = 0; i < a.size(); i += 2)
        p.vertices.push_back(Point{a[i], a[i + 1], 0.0});
      return Added(std::move(p));
    }
    if (r.Calls("InsertBlock")) {
      // InsertBlock(point, name, x scale, y scale, z scale, rotation)
      r.args.Expect(6, 6);
      InsertShape ins;
      ins.insertion = r.args.Coordinates(0);
      const std::string name = r.args.Text(1);
      const BlockRecord* target = d.FindBlock(name);
      // A reference may only target an ordinary block. Model space and paper space are refused as
      // if they did not exist.
      if (!target || target->id == d.ModelSpaceId() || target->id == d.PaperSpaceId())
        r.Fail("no block named " + name);
      // Stores the found block's recorded name rather than the argument as typed.
      ins.block = target->name;
      ins.xscale = r.args.Number(2);
      ins.yscale = r.args.Number(3);
      ins.zscale = r.args.Number(4);
      ins.rotation = r.args.Number(5);
      // Only an exact zero is refused. Negative scale factors and any rotation pass.
      if (ins.xscale == 0.0 || ins.yscale == 0.0 || ins.zscale == 0.0)
        r.Fail("a scale factor is 0", cad::kErrorInvalidArg);
      return Added(std::move(ins));
    }
    r.Unknown();
  }

 private:
  // Every Add... member ends here: the host creates the entity owned by this block, and the caller
  // gets an entity wrapper for the new id.
  Value Added(Shape shape) {
    return Value::Ref(MakeEntity(hostRef(), host().CreateEntity(std::move(shape), id_)));
  }

  ObjectId id_;
};

class BlocksObject final : public HostObject {
 public:
  using HostObject::HostObject;

 protected:
  Value Dispatch(Request& r) override {
    Drawing& d = host().drawing();
    if (const std::optional<Value> v = CollectionMember(
            r, d.blocks, [](const BlockRecord& b) { return b.name; },
            [&](const BlockRecord& b) { return MakeBlock(hostRef(), b.id); }))
      return *v;
    if (r.Calls("Add")) {
      // Add(origin, name); an existing name gives the existing block.
      r.args.Expect(2, 2);
      const Point origin = r.args.Coordinates(0);
      const std::string name = r.args.Text(1);
      if (!IsValidSymbolName(name))
        r.Fail("invalid block name \"" + name + "\"", cad::kErrorInvalidArg);
      // Same order as for layers: test for the name first, then add, then mark modified only what
      // was new.
      const bool existed = d.FindBlock(name) != nullptr;
      BlockRecord& block = d.AddBlock(name, origin);
      block.modified = block.modified || !existed;
      return Value::Ref(MakeBlock(hostRef(), block.id));
    }
    r.Unknown();
  }
};

// Shares its SelectionSetData with the host's list of sets and with any other wrapper of the same
// set. So Clear, Select and Delete made through one wrapper are seen through all of them.
class SelectionSetObject final : public HostObject {
 public:
  SelectionSetObject(std::shared_ptr<Host> host, std::shared_ptr<SelectionSetData> set)
      : HostObject(std::move(host)), set_(std::move(set)) {}

 protected:
  Value Dispatch(Request& r) override {
    // A set removed through Delete keeps its data alive in other wrappers. The deleted flag makes
    // each of them refuse further use.
    if (set_->deleted)
      r.Fail("the selection set " + set_->name + " was deleted");
    Drawing& d = host().drawing();
    if (r.Reads("Name")) {
      r.args.Expect(0, 0);
      return Value::Text(set_->name);
    }
    if (r.Reads("Count")) {
      r.args.Expect(0, 0);
      return Value::Int32(static_cast<std::int32_t>(set_->items.size()));
    }
    if (r.Calls("Item")) {
      r.args.Expect(1, 1);
      // Unlike the collections, a selection set answers Item only by position, never by name.
      const std::int64_t i = r.args.Integer(0);
      if (i < 0 || i >= static_cast<std::int64_t>(set_->items.size()))
        r.Fail("index " + std::to_string(i) + " out of range", cad::kErrorInvalidArg);
      return Value::Ref(MakeEntity(hostRef(), set_->items[static_cast<std::size_t>(i)]));
    }
    if (r.Calls("Clear")) {
      r.args.Expect(0, 0);
      set_->items.clear();
      return Value();
    }
    if (r.Calls("Select")) {
      // Select(mode, [point 1], [point 2], [filter types], [filter values])
      r.args.Expect(1, 5);
      const std::int64_t mode = r.args.Integer(0);
      // The filter is built from the optional arguments at 3 and 4, so every mode applies the same
      // type and value filter.
      const EntityFilter filter = r.args.Filter(3);
      // Mode 0 takes entities inside the window, 1 takes those crossing it, 3 the previous
      // selection, 4 the newest entity and 5 all. Mode 2 and any other value fail.
      switch (mode) {
        case 0:  // window
        case 1: {
          if (!r.args.Has(1) || !r.args.Has(2))
            r.Fail("a window needs two corner points", cad::kErrorInvalidArg);
          const Box box = Box::FromCorners(r.args.Coordinates(1), r.args.Coordinates(2));
          Append(mode == 0 ? SelectWindow(d, box, filter) : SelectCrossing(d, box, filter));
          break;
        }
        case 3: {  // previous
          std::vector<ObjectId> ids;
          // The previous selection is filtered again. Ids whose entity is no longer found are
          // dropped.
          for (ObjectId id : host().previousSelection()) {
            const Entity* e = d.FindEntity(id);
            if (e && filter.Accepts(*e))
              ids.push_back(id);
          }
          Append(ids);
          break;
        }
        case 4: {  // last: the newest entity, through the filter
          const std::optional<ObjectId> id = d.Newest();
          // An empty drawing gives no newest id, and then nothing is appended.
          if (id && filter.Accepts(*d.FindEntity(*id)))
            Append({*id});
          break;
        }
        case 5:  // all
          Append(SelectAll(d, filter));
          break;
        default:
          r.Fail("selection mode " + std::to_string(mode) + " is not supported",
                 cad::kErrorInvalidArg);
      }
      return Value();
    }
    if (r.Calls("SelectOnScreen")) {
      r.args.Expect(0, 2);
      const EntityFilter filter = r.args.Filter(0);
      // The request's member name is passed to the interactive pick, together with the filter from
      // arguments 0 and 1.
      Append(host().AskSelection(r.member, filter));
      return Value();
    }
    if (r.Calls("SelectAtPoint")) {
      // The point is in the current user coordinate system.
      r.args.Expect(1, 3);
      // Converted to world coordinates before the nearest-entity search, which works in the
      // drawing's world space.
      const Point p = UcsToWorld(d.vars, r.args.Coordinates(0), CoordinateKind::Position);
      const EntityFilter filter = r.args.Filter(1);
      // Only the nearest entity within the pick tolerance that passes the filter is added. When
      // there is none, the set stays unchanged.
      if (auto id = NearestEntity(d, p, PickTolerance(d.vars), filter))
        Append({*id});
      return Value();
    }
    if (r.Calls("Erase")) {
      r.args.Expect(0, 0);
      // Every entity of the set is erased and then the set is emptied, so it keeps no ids of
      // erased entities.
      for (ObjectId id : set_->items)
        d.EraseEntity(id);
      set_->items.clear();
      return Value();
    }
    if (r.Calls("Delete")) {
      r.args.Expect(0, 0);
      // The flag is set before the set leaves the host's list. Wrappers still holding the data
      // then fail on their next call instead of acting on a set that is no longer listed.
      set_->deleted = true;
      std::erase(host().selectionSets(), set_);
      return Value();
    }
    r.Unknown();
  }

 private:
  // Appends in the given order and skips ids already present, so a set never holds duplicates.
  // Example: items {7, 9} plus {9, 4} give {7, 9, 4}.
  void Append(const std::vector<ObjectId>& ids) {
    for (ObjectId id : ids) {
      if (std::find(set_->items.begin(), set_->items.end(), id) == set_->items.end())
        set_->items.push_back(id);
    }
  }

  std::shared_ptr<SelectionSetData> set_;
};

class SelectionSetsObject final : public HostObject {
 public:
  using HostObject::HostObject;

 protected:
  Value Dispatch(Request& r) override {
    auto& sets = host().selectionSets();
    using Set = std::shared_ptr<SelectionSetData>;
    if (const std::optional<Value> v = CollectionMember(
            r, sets, [](const Set& s) { return s->name; },
            [&](const Set& s) { return MakeSelectionSet(hostRef(), s); }))
      return *v;
    if (r.Calls("Add")) {
      r.args.Expect(1, 1);
      const std::string name = r.args.Text(0);
      // Unlike layers and blocks, a selection set needs a non-empty name, and a name already in
      // use fails instead of returning the existing set.
      if (name.empty())
        r.Fail("a selection set needs a name", cad::kErrorInvalidArg);
      for (const auto& s : sets) {
        if (NamesEqual(s->name, name))
          r.Fail("the selection set name " + name + " is in use");
      }
      auto set = std::make_shared<SelectionSetData>();
      set->name = name;
      // The host's list and the returned wrapper share this one SelectionSetData.
      sets.push_back(set);
      return Value::Ref(MakeSelectionSet(hostRef(), set));
    }
    r.Unknown();
  }
};

}  // namespace

// Each call makes a new wrapper. Wrappers keep ids or the shared set data rather than records, so
// two wrappers of the same object see the same state.
cad::ObjectRef MakeLayers(std::shared_ptr<Host> host) {
  return std::make_shared<LayersObject>(std::move(host));
}
cad::ObjectRef MakeLayer(std::shared_ptr<Host> host, ObjectId layer) {
  return std::make_shared<LayerObject>(std::move(host), layer);
}
cad::ObjectRef MakeBlocks(std::shared_ptr<Host> host) {
  return std::make_shared<BlocksObject>(std::move(host));
}
cad::ObjectRef MakeBlock(std::shared_ptr<Host> host, ObjectId block) {
  return std::make_shared<BlockObject>(std::move(host), block);
}
cad::ObjectRef MakeSelectionSets(std::shared_ptr<Host> host) {
  return std::make_shared<SelectionSetsObject>(std::move(host));
}
cad::ObjectRef MakeSelectionSet(std::shared_ptr<Host> host, std::shared_ptr<SelectionSetData> set) {
  return std::make_shared<SelectionSetObject>(std::move(host), std::move(set));
}

}  // namespace trivane::host
