/*
 * Implements the typed wrappers by turning each getter, setter and method into one late-bound Get,
 * Put or Call on the held object, named by the CAD member. Each answer is converted through strict
 * readers that rethrow a wrong type as an AutomationError naming that member. Points travel as
 * three-double arrays, filters as a parallel Int16 array and variant array, and out parameters as
 * Arg slots that are read back after the call. Document keeps its utility, model space, layers
 * collection and noted layer names in a shared Asked record, so copies of one Document share them.
 */
#include "cad/objects.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "base/text.h"

namespace trivane::cad {
namespace {

// Reads a value with a strict accessor and names the member when the type is wrong.
template <typename F>
auto Strict(const Value& v, std::string_view member, F&& read) -> decltype(read(v)) {
  // Only AutomationError is caught: it is rethrown with the member as its first argument and the
  // same reason and code. Any other exception passes through unchanged.
  try {
    return read(v);
  } catch (const AutomationError& e) {
    throw AutomationError(std::string(member), e.reason(), e.code());
  }
}

std::string TextOf(const Value& v, std::string_view member) {
  return Strict(v, member, [](const Value& x) { return x.GetText(); });
}
std::int64_t IntegerOf(const Value& v, std::string_view member) {
  return Strict(v, member, [](const Value& x) { return x.ToInteger(); });
}
std::int32_t Int32Of(const Value& v, std::string_view member) {
  const std::int64_t i = IntegerOf(v, member);
  // The value is read as 64-bit first so that out-of-range values are caught: 3000000000 exceeds
  // 2147483647 and throws a type mismatch instead of wrapping to a negative number.
  if (i < std::numeric_limits<std::int32_t>::min() || i > std::numeric_limits<std::int32_t>::max())
    throw AutomationError(std::string(member), "integer out of range", kErrorTypeMismatch);
  return static_cast<std::int32_t>(i);
}
double DoubleOf(const Value& v, std::string_view member) {
  return Strict(v, member, [](const Value& x) { return x.ToDouble(); });
}
bool BoolOf(const Value& v, std::string_view member) {
  // A Boolean property comes as VARIANT_BOOL; a CAD may also answer with an integer.
  if (v.type() == Value::Type::Bool)
    return v.GetBool();
  // Any nonzero integer reads as true, so both -1 and 1 count as true; a value that is neither
  // Bool nor integer throws through IntegerOf, naming the member.
  return IntegerOf(v, member) != 0;
}
ObjectRef ObjectOf(const Value& v, std::string_view member) {
  return Strict(v, member, [](const Value& x) { return x.GetObject(); });
}

Value FilterTypes(const SelectionFilter& f) {
  // Only a filter with both arrays empty goes as an empty Value, which the CAD takes as no filter.
  return f.empty() ? Value() : Value::Int16s(f.types);
}
Value FilterValues(const SelectionFilter& f) {
  return f.empty() ? Value() : Value::Array(f.values);
}

}  // namespace

Value PointToValue(const Point& p) {
  return Value::Doubles({p.x, p.y, p.z});
}

Point PointFromValue(const Value& v, std::string_view member) {
  const std::vector<double>& a = Strict(
      v, member, [](const Value& x) -> const std::vector<double>& { return x.GetDoubles(); });
  // Anything but exactly three doubles, such as a plan point of two, throws with the member and a
  // description of what came.
  if (a.size() != 3)
    throw AutomationError(std::string(member),
                          "expected a point of three doubles, got " + v.Describe(),
                          kErrorTypeMismatch);
  return Point{a[0], a[1], a[2]};
}

SelectionFilter SelectionFilter::EntityType(std::string pattern) {
  return SelectionFilter{{0}, {Value::Text(std::move(pattern))}};
}

SelectionFilter SelectionFilter::EntityTypeWithData(std::string pattern, std::string application) {
  // Each group code sits at the same index as its value: code 0 pairs with the pattern and 1001
  // with the application name.
  return SelectionFilter{{0, 1001},
                         {Value::Text(std::move(pattern)), Value::Text(std::move(application))}};
}

// --- Wrapper -------------------------------------------------------------------------------------

Object& Wrapper::Target(std::string_view member) const {
  // Every Get, Put and Call goes through here, so a default-constructed wrapper fails with
  // kErrorFailed naming the member instead of dereferencing nothing.
  if (!obj_)
    throw AutomationError(std::string(member), "no object", kErrorFailed);
  return *obj_;
}
Value Wrapper::Get(std::string_view member) const {
  return GetProperty(Target(member), member);
}
Value Wrapper::Get(std::string_view member, Value index) const {
  return GetProperty(Target(member), member, std::move(index));
}
void Wrapper::Put(std::string_view member, Value v) const {
  PutProperty(Target(member), member, std::move(v));
}
Value Wrapper::Call(std::string_view member, std::vector<Value> in) const {
  return CallMethod(Target(member), member, std::move(in));
}
Value Wrapper::Call(std::string_view member, std::span<Arg> args) const {
  // The span overload lets the callee write out parameters back into the caller's Arg array;
  // GetXdata and GetEntity read their results from it.
  return CallMethod(Target(member), member, args);
}

// --- Entities ------------------------------------------------------------------------------------

std::string Entity::EntityName() const {
  return TextOf(Get("EntityName"), "EntityName");
}
std::int64_t Entity::ObjectID() const {
  return IntegerOf(Get("ObjectID"), "ObjectID");
}
std::string Entity::Layer() const {
  return TextOf(Get("Layer"), "Layer");
}
void Entity::Layer(std::string_view name) const {
  Put("Layer", Value::Text(std::string(name)));
}
void Entity::Update() const {
  Call("Update");
}
void Entity::Delete() const {
  Call("Delete");
}
void Entity::Erase() const {
  Call("Erase");
}
void Entity::Rotate(const Point& base, double angle) const {
  Call("Rotate", {PointToValue(base), Value::Double(angle)});
}
void Entity::SetXdata(std::vector<std::int16_t> types, Value::Variants values) const {
  // The codes go as an Int16 array and the values as a variant array, the same shapes GetXdata
  // hands back.
  Call("SetXdata", {Value::Int16s(std::move(types)), Value::Array(std::move(values))});
}
XdataValues Entity::GetXdata(std::string_view application) const {
  Arg args[3] = {Arg::In(Value::Text(std::string(application))), Arg::Out(), Arg::Out()};
  // The application goes in first, and the two Out slots then hold the type codes and the values;
  // both are moved out unchecked, as XdataValues promises.
  Call("GetXdata", args);
  return XdataValues{std::move(args[1].value), std::move(args[2].value)};
}

Point Line::StartPoint() const {
  return PointFromValue(Get("StartPoint"), "StartPoint");
}
Point Line::EndPoint() const {
  return PointFromValue(Get("EndPoint"), "EndPoint");
}

std::vector<double> Polyline::Coordinates() const {
  const Value v = Get("Coordinates");
  // A lambda without a trailing return type returns by value, so the array is copied out of v,
  // which dies at the end of this method.
  return Strict(v, "Coordinates", [](const Value& x) { return x.GetDoubles(); });
}
double Polyline::Bulge(std::int32_t index) const {
  // The bulge is a method call taking the vertex index, not a property read.
  return DoubleOf(Call("GetBulge", {Value::Int32(index)}), "GetBulge");
}
bool Polyline::Closed() const {
  return BoolOf(Get("Closed"), "Closed");
}
void Polyline::Closed(bool closed) const {
  Put("Closed", Value::Bool(closed));
}

std::string Text::TextString() const {
  return TextOf(Get("TextString"), "TextString");
}
void Text::TextString(std::string_view s) const {
  Put("TextString", Value::Text(std::string(s)));
}
std::int32_t Text::Alignment() const {
  // Int32Of keeps the code within 32 bits; the value is a TextAlignment code.
  return Int32Of(Get("Alignment"), "Alignment");
}
void Text::Alignment(std::int32_t a) const {
  Put("Alignment", Value::Int32(a));
}
double Text::Rotation() const {
  return DoubleOf(Get("Rotation"), "Rotation");
}
void Text::Rotation(double r) const {
  Put("Rotation", Value::Double(r));
}
Point Text::TextAlignmentPoint() const {
  return PointFromValue(Get("TextAlignmentPoint"), "TextAlignmentPoint");
}
void Text::TextAlignmentPoint(const Point& p) const {
  Put("TextAlignmentPoint", PointToValue(p));
}
Point Text::InsertionPoint() const {
  return PointFromValue(Get("InsertionPoint"), "InsertionPoint");
}
void Text::InsertionPoint(const Point& p) const {
  Put("InsertionPoint", PointToValue(p));
}
double Text::Height() const {
  return DoubleOf(Get("Height"), "Height");
}

Point Circle::Center() const {
  return PointFromValue(Get("Center"), "Center");
}
double Circle::Radius() const {
  return DoubleOf(Get("Radius"), "Radius");
}

std::string BlockReference::Name() const {
  return TextOf(Get("Name"), "Name");
}
Point BlockReference::InsertionPoint() const {
  return PointFromValue(Get("InsertionPoint"), "InsertionPoint");
}
std::vector<Entity> BlockReference::Explode() const {
  const Value v = Call("Explode");
  std::vector<Entity> parts;
  // An empty answer means no parts and gives an empty vector.
  if (v.IsEmpty())
    return parts;
  const Value::Variants& items =
      Strict(v, "Explode", [](const Value& x) -> const Value::Variants& { return x.GetArray(); });
  parts.reserve(items.size());
  for (const Value& item : items)
    parts.emplace_back(ObjectOf(item, "Explode"));
  return parts;
}

// --- Blocks and tables ---------------------------------------------------------------------------

std::string Block::Name() const {
  return TextOf(Get("Name"), "Name");
}
void Block::Delete() const {
  Call("Delete");
}
std::int32_t Block::Count() const {
  return Int32Of(Get("Count"), "Count");
}
Entity Block::Item(std::int32_t index) const {
  return Entity(ObjectOf(Call("Item", {Value::Int32(index)}), "Item"));
}
Line Block::AddLine(const Point& start, const Point& end) const {
  // ObjectOf turns the CAD's answer into the new entity; an answer that is not an object throws
  // naming the method.
  return Line(ObjectOf(Call("AddLine", {PointToValue(start), PointToValue(end)}), "AddLine"));
}
Text Block::AddText(std::string_view text, const Point& insertion, double height) const {
  return Text(ObjectOf(Call("AddText", {Value::Text(std::string(text)), PointToValue(insertion),
                                        Value::Double(height)}),
                       "AddText"));
}

Entity Block::AddPoint(const Point& position) const {
  return Entity(ObjectOf(Call("AddPoint", {PointToValue(position)}), "AddPoint"));
}

Circle Block::AddCircle(const Point& center, double radius) const {
  return Circle(
      ObjectOf(Call("AddCircle", {PointToValue(center), Value::Double(radius)}), "AddCircle"));
}

Polyline Block::AddLightWeightPolyline(const std::vector<double>& coordinates) const {
  return Polyline(ObjectOf(Call("AddLightWeightPolyline", {Value::Doubles(coordinates)}),
                           "AddLightWeightPolyline"));
}
BlockReference Block::InsertBlock(const Point& point, std::string_view name, double xscale,
                                  double yscale, double zscale, double rotation) const {
  // The arguments go positionally, in the CAD's order: point, name, x, y and z scale, then
  // rotation.
  return BlockReference(
      ObjectOf(Call("InsertBlock",
                    {PointToValue(point), Value::Text(std::string(name)), Value::Double(xscale),
                     Value::Double(yscale), Value::Double(zscale), Value::Double(rotation)}),
               "InsertBlock"));
}

std::int32_t Blocks::Count() const {
  return Int32Of(Get("Count"), "Count");
}
Block Blocks::Item(std::int32_t index) const {
  return Block(ObjectOf(Call("Item", {Value::Int32(index)}), "Item"));
}
Block Blocks::Add(const Point& origin, std::string_view name) const {
  return Block(
      ObjectOf(Call("Add", {PointToValue(origin), Value::Text(std::string(name))}), "Add"));
}

std::string Layer::Name() const {
  return TextOf(Get("Name"), "Name");
}

std::int32_t Layers::Count() const {
  return Int32Of(Get("Count"), "Count");
}
cad::Layer Layers::Item(std::int32_t index) const {
  return cad::Layer(ObjectOf(Call("Item", {Value::Int32(index)}), "Item"));
}
cad::Layer Layers::Add(std::string_view name) const {
  return cad::Layer(ObjectOf(Call("Add", {Value::Text(std::string(name))}), "Add"));
}

// --- Selection sets ------------------------------------------------------------------------------

std::string SelectionSet::Name() const {
  return TextOf(Get("Name"), "Name");
}
void SelectionSet::Clear() const {
  Call("Clear");
}
void SelectionSet::Select(std::int32_t mode, const SelectionFilter& filter) const {
  // The two empty Values hold the point slots, so the filter arrays still arrive as the fourth and
  // fifth arguments.
  Call("Select", {Value::Int32(mode), Value(), Value(), FilterTypes(filter), FilterValues(filter)});
}
void SelectionSet::Select(std::int32_t mode, const Point& p1, const Point& p2,
                          const SelectionFilter& filter) const {
  Call("Select", {Value::Int32(mode), PointToValue(p1), PointToValue(p2), FilterTypes(filter),
                  FilterValues(filter)});
}
void SelectionSet::SelectOnScreen(const SelectionFilter& filter) const {
  Call("SelectOnScreen", {FilterTypes(filter), FilterValues(filter)});
}
void SelectionSet::SelectAtPoint(const Point& p, const SelectionFilter& filter) const {
  Call("SelectAtPoint", {PointToValue(p), FilterTypes(filter), FilterValues(filter)});
}
std::int32_t SelectionSet::Count() const {
  return Int32Of(Get("Count"), "Count");
}
Entity SelectionSet::Item(std::int32_t index) const {
  return Entity(ObjectOf(Call("Item", {Value::Int32(index)}), "Item"));
}
void SelectionSet::Delete() const {
  Call("Delete");
}

std::int32_t SelectionSets::Count() const {
  return Int32Of(Get("Count"), "Count");
}
SelectionSet SelectionSets::Item(std::int32_t index) const {
  return SelectionSet(ObjectOf(Call("Item", {Value::Int32(index)}), "Item"));
}
SelectionSet SelectionSets::Add(std::string_view name) const {
  return SelectionSet(ObjectOf(Call("Add", {Value::Text(std::string(name))}), "Add"));
}

// --- Utility, document, application --------------------------------------------------------------

PickedEntity Utility::GetEntity(std::string_view prompt) const {
  Arg args[3] = {Arg::Out(), Arg::Out(), Arg::In(Value::Text(std::string(prompt)))};
  // The prompt is the third argument, after two Out slots: slot 0 receives the entity and slot 1
  // the picked point, and either conversion throws naming GetEntity.
  Call("GetEntity", args);
  return PickedEntity{Entity(ObjectOf(args[0].value, "GetEntity")),
                      PointFromValue(args[1].value, "GetEntity")};
}
Point Utility::GetPoint(const std::optional<Point>& base, std::string_view prompt) const {
  // Without a base point an empty Value goes in its place.
  const Value b = base ? PointToValue(*base) : Value();
  return PointFromValue(Call("GetPoint", {b, Value::Text(std::string(prompt))}), "GetPoint");
}
Point Utility::TranslateCoordinates(const Point& p, CoordinateSystem from, CoordinateSystem to,
                                    Translated what) const {
  return PointFromValue(
      Call("TranslateCoordinates", {PointToValue(p), Value::Int32(from), Value::Int32(to),
                                    Value::Int16(what == Translated::Displacement ? 1 : 0)}),
      "TranslateCoordinates");
}
void Utility::Prompt(std::string_view text) const {
  Call("Prompt", {Value::Text(std::string(text))});
}

cad::Utility Document::Utility() const {
  // The first call asks the CAD and stores the wrapper in the shared Asked record; later calls on
  // this Document or its copies return the stored one without a round trip.
  if (!asked_->utility)
    asked_->utility = cad::Utility(ObjectOf(Get("Utility"), "Utility"));
  return *asked_->utility;
}
Block Document::ModelSpace() const {
  if (!asked_->modelSpace)
    asked_->modelSpace = Block(ObjectOf(Get("ModelSpace"), "ModelSpace"));
  return *asked_->modelSpace;
}
cad::Layers Document::Layers() const {
  if (!asked_->layers)
    asked_->layers = cad::Layers(ObjectOf(Get("Layers"), "Layers"));
  return *asked_->layers;
}
bool Document::KnowsLayer(std::string_view name) const {
  // Names are compared in folded form, so "Walls" and "WALLS" both match a noted "WALLS"; the
  // search is linear over the noted names.
  const std::string folded = FoldAsciiUpper(name);
  return std::find(asked_->layerNames.begin(), asked_->layerNames.end(), folded) !=
         asked_->layerNames.end();
}
void Document::NoteLayer(std::string_view name) const {
  // The check keeps the list free of duplicates: noting "Walls" and then "WALLS" stores one entry.
  if (!KnowsLayer(name))
    asked_->layerNames.push_back(FoldAsciiUpper(name));
}
cad::Blocks Document::Blocks() const {
  // Unlike the utility, model space and layers, Blocks and SelectionSets are asked of the CAD anew
  // on every call.
  return cad::Blocks(ObjectOf(Get("Blocks"), "Blocks"));
}
cad::SelectionSets Document::SelectionSets() const {
  return cad::SelectionSets(ObjectOf(Get("SelectionSets"), "SelectionSets"));
}
Value Document::GetVariable(std::string_view name) const {
  // The answer comes back as a raw Value; the caller checks its type.
  return Call("GetVariable", {Value::Text(std::string(name))});
}
void Document::SetVariable(std::string_view name, Value v) const {
  Call("SetVariable", {Value::Text(std::string(name)), std::move(v)});
}
void Document::SendCommand(std::string_view text) const {
  Call("SendCommand", {Value::Text(std::string(text))});
}
void Document::Regen(std::int32_t which) const {
  Call("Regen", {Value::Int32(which)});
}
void Document::StartUndoMark() const {
  Call("StartUndoMark");
}
void Document::EndUndoMark() const {
  Call("EndUndoMark");
}
Entity Document::ObjectIdToObject(std::int64_t id) const {
  return Entity(ObjectOf(Call("ObjectIdToObject", {Value::Int64(id)}), "ObjectIdToObject"));
}

bool State::IsQuiescent() const {
  // Read through BoolOf, so either a Bool or an integer answer is accepted.
  return BoolOf(Get("IsQuiescent"), "IsQuiescent");
}

Document Application::ActiveDocument() const {
  // Each call builds a new Document with its own empty Asked record, so nothing cached by an
  // earlier Document carries over.
  return Document(ObjectOf(Get("ActiveDocument"), "ActiveDocument"));
}
WindowHandle Application::HWND() const {
  // The handle is read through IntegerOf, so an answer that is not an integer throws naming HWND.
  return IntegerOf(Get("HWND"), "HWND");
}
State Application::GetAcadState() const {
  // The three state getters differ only in the member name they call; each wraps the returned
  // object as a State.
  return State(ObjectOf(Call("GetAcadState"), "GetAcadState"));
}
State Application::GetGcadState() const {
  return State(ObjectOf(Call("GetGcadState"), "GetGcadState"));
}
State Application::GetZcadState() const {
  return State(ObjectOf(Call("GetZcadState"), "GetZcadState"));
}

}  // namespace trivane::cad
