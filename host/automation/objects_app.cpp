// Application, document, utility and idle-state objects of the host.
#include "host/automation/objects.h"

namespace trivane::host {

using cad::Value;

namespace {

// Answers IsQuiescent and nothing else. Any other member, or any put, falls to Unknown.
class StateObject final : public HostObject {
 public:
  using HostObject::HostObject;

 protected:
  Value Dispatch(Request& r) override {
    if (r.Reads("IsQuiescent")) {
      r.args.Expect(0, 0);
      return Value::Bool(host().PollQuiescent());
    }
    r.Unknown();
  }
};

// Each property read builds a new wrapper around the same shared host. Two reads of ActiveDocument
// therefore give distinct objects that see one drawing.
class ApplicationObject final : public HostObject {
 public:
  using HostObject::HostObject;

 protected:
  Value Dispatch(Request& r) override {
    if (r.Reads("ActiveDocument")) {
      r.args.Expect(0, 0);
      return Value::Ref(MakeDocument(hostRef()));
    }
    if (r.Reads("HWND")) {
      r.args.Expect(0, 0);
      // The window handle goes out as a 64-bit integer, whatever its native width.
      return Value::Int64(host().hwnd());
    }
    // Each product answers only its own idle-state query.
    static constexpr std::pair<std::string_view, StateQuery> kQueries[] = {
        {"GetAcadState", StateQuery::Acad},
        {"GetGcadState", StateQuery::Gcad},
        {"GetZcadState", StateQuery::Zcad},
    };
    // A state query answers only when its table entry equals what StateQueryFor gives for this
    // host's ProgID. The two other names fall through to Unknown, as a misspelt member would.
    for (const auto& [name, query] : kQueries) {
      if (r.Calls(name) && StateQueryFor(host().progId()) == query) {
        r.args.Expect(0, 0);
        return Value::Ref(MakeState(hostRef()));
      }
    }
    r.Unknown();
  }
};

class UtilityObject final : public HostObject {
 public:
  using HostObject::HostObject;

 protected:
  Value Dispatch(Request& r) override {
    if (r.Calls("GetEntity")) {
      // GetEntity(out entity, out pick point, [prompt])
      r.args.Expect(2, 3);
      // Has treats a left-out optional argument and an empty value alike, so both give an empty
      // prompt.
      const std::string prompt = r.args.Has(2) ? r.args.Text(2) : std::string();
      const PickResult pick = host().AskEntity(r.member, prompt);
      // The entity is written before the pick point, and the host has already been asked. If
      // argument 0 was not passed by reference, the call fails at this line after the pick, and
      // argument 1 is never written.
      r.args.SetOut(0, Value::Ref(MakeEntity(hostRef(), pick.entity)));
      r.args.SetOut(1, Value::Doubles({pick.point.x, pick.point.y, pick.point.z}));
      return Value();
    }
    if (r.Calls("GetPoint")) {
      // GetPoint([base point], [prompt]); the base point only rubber-bands on screen.
      r.args.Expect(0, 2);
      // The base point is read only so that a badly typed or wrongly sized one is refused with the
      // usual error. Its value is then dropped.
      if (r.args.Has(0))
        r.args.Coordinates(0);
      const std::string prompt = r.args.Has(1) ? r.args.Text(1) : std::string();
      const Point p = host().AskPoint(r.member, prompt);
      return Value::Doubles({p.x, p.y, p.z});
    }
    if (r.Calls("TranslateCoordinates")) {
      // TranslateCoordinates(point, from, to, displacement, [normal]) between the world (0) and
      // the current user coordinate system (1).
      r.args.Expect(4, 5);
      const Point p = r.args.Coordinates(0);
      const std::int64_t from = r.args.Integer(1);
      const std::int64_t to = r.args.Integer(2);
      const CoordinateKind kind =
          r.args.Boolean(3) ? CoordinateKind::Displacement : CoordinateKind::Position;
      // Range checks come after both integers are read. So a text in either place is a type
      // mismatch, while 2 or -1 is an invalid argument.
      if (from < 0 || from > 1 || to < 0 || to > 1)
        r.Fail("only the world (0) and the user coordinate system (1) are supported",
               cad::kErrorInvalidArg);
      const SystemVariables& v = host().drawing().vars;
      // Every conversion passes through world coordinates. From 1 to 1 goes UCS to world and back,
      // and from 0 to 0 returns the point unchanged.
      const Point world = from == 1 ? UcsToWorld(v, p, kind) : p;
      const Point out = to == 1 ? WorldToUcs(v, world, kind) : world;
      return Value::Doubles({out.x, out.y, out.z});
    }
    if (r.Calls("Prompt")) {
      r.args.Expect(1, 1);
      host().log().Write(r.args.Text(0));
      return Value();
    }
    r.Unknown();
  }
};

class DocumentObject final : public HostObject {
 public:
  using HostObject::HostObject;

 protected:
  Value Dispatch(Request& r) override {
    // The drawing is fetched once per call. Only the variable and ObjectIdToObject branches use
    // it; the others hand out new objects that fetch it themselves.
    Drawing& d = host().drawing();
    if (r.Reads("Utility")) {
      r.args.Expect(0, 0);
      return Value::Ref(MakeUtility(hostRef()));
    }
    if (r.Reads("ModelSpace")) {
      r.args.Expect(0, 0);
      return Value::Ref(MakeBlock(hostRef(), d.ModelSpaceId()));
    }
    if (r.Reads("PaperSpace")) {
      r.args.Expect(0, 0);
      return Value::Ref(MakeBlock(hostRef(), d.PaperSpaceId()));
    }
    if (r.Reads("Layers")) {
      r.args.Expect(0, 0);
      return Value::Ref(MakeLayers(hostRef()));
    }
    if (r.Reads("Blocks")) {
      r.args.Expect(0, 0);
      return Value::Ref(MakeBlocks(hostRef()));
    }
    if (r.Reads("SelectionSets")) {
      r.args.Expect(0, 0);
      return Value::Ref(MakeSelectionSets(hostRef()));
    }
    if (r.Calls("GetVariable")) {
      r.args.Expect(1, 1);
      // The name is folded inside GetSystemVariable, so "clayer" and "CLAYER" read the same
      // variable.
      return GetSystemVariable(d, r, r.args.Text(0));
    }
    if (r.Calls("SetVariable")) {
      r.args.Expect(2, 2);
      // The value goes through untouched. SetSystemVariable checks its type and range per
      // variable.
      SetSystemVariable(d, r, r.args.Text(0), r.args[1]);
      return Value();
    }
    if (r.Calls("SendCommand")) {
      r.args.Expect(1, 1);
      host().SendCommand(r.args.Text(0));
      return Value();
    }
    if (r.Calls("StartUndoMark")) {
      r.args.Expect(0, 0);
      host().StartUndoMark();
      return Value();
    }
    if (r.Calls("EndUndoMark")) {
      r.args.Expect(0, 0);
      host().EndUndoMark();
      return Value();
    }
    if (r.Calls("Regen")) {
      r.args.Expect(1, 1);
      const std::int64_t which = r.args.Integer(0);
      if (which < 0 || which > 1)
        r.Fail("expected 0 (active viewport) or 1 (all viewports)", cad::kErrorInvalidArg);
      return Value();
    }
    if (r.Calls("ObjectIdToObject")) {
      r.args.Expect(1, 1);
      // Existence is checked now, but the returned entity object looks its id up again on every
      // call. An erase after this point makes those later calls fail.
      const ObjectId id = r.args.Integer(0);
      const Entity* e = d.FindEntity(id);
      if (!e)
        r.Fail("no object with ID " + std::to_string(id), cad::kErrorInvalidArg);
      return Value::Ref(MakeEntity(hostRef(), id));
    }
    r.Unknown();
  }
};

}  // namespace

cad::ObjectRef Host::Application() {
  // shared_from_this needs the Host to be owned by a std::shared_ptr already; otherwise it throws
  // std::bad_weak_ptr.
  return MakeApplication(shared_from_this());
}

// Each factory returns a new object holding a share of the host. The host therefore lives at least
// as long as any object handed out.
cad::ObjectRef MakeApplication(std::shared_ptr<Host> host) {
  return std::make_shared<ApplicationObject>(std::move(host));
}
cad::ObjectRef MakeDocument(std::shared_ptr<Host> host) {
  return std::make_shared<DocumentObject>(std::move(host));
}
cad::ObjectRef MakeUtility(std::shared_ptr<Host> host) {
  return std::make_shared<UtilityObject>(std::move(host));
}
cad::ObjectRef MakeState(std::shared_ptr<Host> host) {
  return std::make_shared<StateObject>(std::move(host));
}

}  // namespace trivane::host
