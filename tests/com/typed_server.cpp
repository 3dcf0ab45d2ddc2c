/*
 * Builds a type library in memory at run time and serves automation objects through it, so that
 * the system's DispInvoke checks and coerces each argument of a declared member before any of this
 * code sees it. TypeLibrary declares one interface each for the utility, selection set, entity,
 * block and application kinds, and gives their functions DISPIDs from kFirstDeclaredId upward.
 * TypedServer wraps one ObjectRef. For a declared DISPID it hands the call to DispInvoke on a
 * Face, whose vtable matches the library's layout. Each Face method turns the arguments into
 * Values and forwards them by name to the object. Every other call goes to an untyped
 * DispatchServer, and ChildKind decides the kind each returned object is served as.
 */
#include "tests/com/typed_server.h"

#include <array>
#include <exception>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "cad/com/dispatch_server.h"
#include "cad/com/text.h"
#include "cad/com/variant.h"
#include "cad/names.h"

namespace trivane::cad::com::testing {
namespace {

// --- The interfaces the library declares, as C++ vtables ---------------------------------------
// Each derives from IDispatch and lists its members in the order the library declares them, so
// that DispInvoke finds each at the offset the library lays out.

struct IUtilityMembers : IDispatch {
  // The members must stay in the order of the ITestUtility function list. AddFuncDesc index f and
  // LayOut put function f in the slot after IDispatch's seven, and DispInvoke calls that slot.
  virtual HRESULT STDMETHODCALLTYPE GetEntity(IDispatch** object, VARIANT* pickedPoint,
                                              VARIANT prompt) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetPoint(VARIANT point, VARIANT prompt,
                                             VARIANT* inputPoint) = 0;
  // LONG matches the VT_I4 HasSpaces. BSTR* is the VT_BSTR retval, declared with one pointer.
  virtual HRESULT STDMETHODCALLTYPE GetString(LONG hasSpaces, VARIANT prompt, BSTR* value) = 0;
};

// Only Mode is required. DispInvoke supplies the four optional VARIANTs when the caller leaves
// them out.
struct ISelectionSetMembers : IDispatch {
  virtual HRESULT STDMETHODCALLTYPE Select(LONG mode, VARIANT point1, VARIANT point2,
                                           VARIANT filterType, VARIANT filterData) = 0;
  virtual HRESULT STDMETHODCALLTYPE SelectOnScreen(VARIANT filterType, VARIANT filterData) = 0;
  virtual HRESULT STDMETHODCALLTYPE SelectAtPoint(VARIANT point, VARIANT filterType,
                                                  VARIANT filterData) = 0;
};

struct IEntityMembers : IDispatch {
  // AppName arrives as a BSTR by value; the two VARIANT* are out parameters the face must fill.
  virtual HRESULT STDMETHODCALLTYPE GetXData(BSTR appName, VARIANT* xdataType,
                                             VARIANT* xdataValue) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetXData(VARIANT xdataType, VARIANT xdataValue) = 0;
};

struct IBlockMembers : IDispatch {
  // The three numbers are declared VT_R8, so DispInvoke converts whatever the caller sends to a
  // double before this runs, or refuses it.
  virtual HRESULT STDMETHODCALLTYPE AddArc(VARIANT center, double radius, double startAngle,
                                           double endAngle, IDispatch** arc) = 0;
};

struct IApplicationMembers : IDispatch {
  // The library gives this single slot the name of the idle query chosen for the library, so the
  // slot is the same whatever that name is.
  virtual HRESULT STDMETHODCALLTYPE GetState(IDispatch** state) = 0;
};

// What an object is, as far as the library is concerned: the kinds with declared members, and
// the kinds that lead to them.
enum class Kind {
  // Any parent and member pair not in ChildKind's table gives Plain. Such objects have no declared
  // interface and are answered only by the untyped server.
  Plain,
  Application,
  // Document, SelectionSets and Blocks have no declared members, but their members lead to kinds
  // that do.
  Document,
  Utility,
  SelectionSets,
  SelectionSet,
  Blocks,
  Block,
  Entity,
};

// The kind of the object that member `member` of a `parent` hands out.
Kind ChildKind(Kind parent, std::string_view member) {
  struct Rule {
    Kind parent;
    std::string_view member;
    Kind child;
  };
  // Looked up by parent kind and member name. For example, Document's "ModelSpace" gives Block, so
  // the block handed out answers AddArc through its declared interface.
  static constexpr Rule kRules[] = {
      {Kind::Application, "ActiveDocument", Kind::Document},
      {Kind::Document, "Utility", Kind::Utility},
      {Kind::Document, "SelectionSets", Kind::SelectionSets},
      {Kind::Document, "ModelSpace", Kind::Block},
      {Kind::Document, "PaperSpace", Kind::Block},
      {Kind::Document, "Blocks", Kind::Blocks},
      {Kind::Document, "ObjectIdToObject", Kind::Entity},
      {Kind::Document, "HandleToObject", Kind::Entity},
      {Kind::SelectionSets, "Add", Kind::SelectionSet},
      {Kind::SelectionSets, "Item", Kind::SelectionSet},
      {Kind::SelectionSet, "Item", Kind::Entity},
      {Kind::Blocks, "Add", Kind::Block},
      {Kind::Blocks, "Item", Kind::Block},
      {Kind::Block, "Item", Kind::Entity},
      {Kind::Block, "AddLine", Kind::Entity},
      {Kind::Block, "AddText", Kind::Entity},
      {Kind::Block, "AddCircle", Kind::Entity},
      {Kind::Block, "AddArc", Kind::Entity},
      {Kind::Block, "AddLightWeightPolyline", Kind::Entity},
      {Kind::Block, "InsertBlock", Kind::Entity},
      {Kind::Utility, "GetEntity", Kind::Entity},
      {Kind::Entity, "Explode", Kind::Entity},
  };
  // Names are compared with NamesEqual, and the first matching row wins.
  for (const Rule& r : kRules) {
    if (r.parent == parent && NamesEqual(r.member, member))
      return r.child;
  }
  return Kind::Plain;
}

// None falls through with GetAcadState, so a library made with None declares "GetAcadState".
constexpr const char* IdleQueryName(IdleQuery q) {
  switch (q) {
    case IdleQuery::GetGcadState:
      return "GetGcadState";
    case IdleQuery::GetZcadState:
      return "GetZcadState";
    case IdleQuery::GetAcadState:
    case IdleQuery::None:
      break;
  }
  return "GetAcadState";
}

// Turns any failing step of building the library into an AutomationError carrying hr as its code,
// so the TypeLibrary constructor stops at the first failure.
void Check(HRESULT hr, const char* what) {
  if (FAILED(hr))
    throw AutomationError(
        "", std::string("building the type library: ") + what + ": " + HresultText(hr),
        static_cast<std::int32_t>(hr));
}

// --- The type library ------------------------------------------------------------------------

// One parameter as the library declares it.
struct Param {
  const wchar_t* name;
  VARTYPE type;  // VT_VARIANT, VT_I4, VT_BSTR...
  // The chain built in Interface has three links, so two pointers is the most a Param can declare.
  int pointers;  // 0: by value, 1: a pointer (VT_DISPATCH is one already: IDispatch** is 1)
  USHORT flags;  // PARAMFLAG_*
};
// The parameters are listed in declared order, with a retval parameter last, as the face methods
// expect it.
struct Func {
  const wchar_t* name;
  std::vector<Param> params;
};

// kOpt marks a VARIANT parameter as one DispInvoke may fill in when it is left out. kRetval marks
// the parameter whose value becomes the result of Invoke.
constexpr USHORT kIn = PARAMFLAG_FIN;
constexpr USHORT kOpt = PARAMFLAG_FIN | PARAMFLAG_FOPT;
constexpr USHORT kOut = PARAMFLAG_FOUT;
constexpr USHORT kRetval = PARAMFLAG_FOUT | PARAMFLAG_FRETVAL;

// The first DISPID of the declared members; names served without declaration get small ones.
constexpr DISPID kFirstDeclaredId = 0x60010000;

// One instance per ServeTyped call, shared through shared_ptr by every TypedServer reached from
// that application. The servers keep raw ITypeInfo pointers into it.
class TypeLibrary {
 public:
  // Steps run in order: create the library, fetch IDispatch's type info, then build the interfaces
  // that inherit from it.
  explicit TypeLibrary(IdleQuery idle) : idle_(idle) {
    // SYS_WIN64 or SYS_WIN32 follows the pointer size so that the laid-out vtable offsets match
    // this process. The file name is never written to here.
    Check(CreateTypeLib2(sizeof(void*) == 8 ? SYS_WIN64 : SYS_WIN32, L"trivane_test_cad.tlb",
                         library_.Receive()),
          "CreateTypeLib2");
    // Each library gets a new GUID.
    GUID libraryId{};
    CoCreateGuid(&libraryId);
    Check(library_->SetGuid(libraryId), "SetGuid");
    Check(library_->SetName(const_cast<LPOLESTR>(L"TrivaneTestCad")), "SetName");
    // Tries the registered stdole2 first and falls back to loading stdole2.tlb by file name. Only
    // IDispatch's type info is taken from it, as the base of every interface.
    ComPtr<ITypeLib> stdole;
    if (FAILED(LoadRegTypeLib(IID_StdOle, STDOLE2_MAJORVERNUM, STDOLE2_MINORVERNUM, STDOLE2_LCID,
                              stdole.Receive())))
      Check(LoadTypeLib(L"stdole2.tlb", stdole.Receive()), "LoadTypeLib(stdole2.tlb)");
    Check(stdole->GetTypeInfoOfGuid(IID_IDispatch, dispatchInfo_.Receive()), "IDispatch");

    // Object and PickedPoint are declared as out parameters, so DispInvoke, not the face, decides
    // what a caller may pass in those slots.
    utility_ = Interface(L"ITestUtility", {{L"GetEntity",
                                            {{L"Object", VT_DISPATCH, 1, kOut},
                                             {L"PickedPoint", VT_VARIANT, 1, kOut},
                                             {L"Prompt", VT_VARIANT, 0, kOpt}}},
                                           {L"GetPoint",
                                            {{L"Point", VT_VARIANT, 0, kOpt},
                                             {L"Prompt", VT_VARIANT, 0, kOpt},
                                             {L"InputPoint", VT_VARIANT, 1, kRetval}}},
                                           {L"GetString",
                                            {{L"HasSpaces", VT_I4, 0, kIn},
                                             {L"Prompt", VT_VARIANT, 0, kOpt},
                                             {L"Value", VT_BSTR, 1, kRetval}}}});
    // The parameter order and optionality here must match ISelectionSetMembers.
    selectionSet_ =
        Interface(L"ITestSelectionSet",
                  {{L"Select",
                    {{L"Mode", VT_I4, 0, kIn},
                     {L"Point1", VT_VARIANT, 0, kOpt},
                     {L"Point2", VT_VARIANT, 0, kOpt},
                     {L"FilterType", VT_VARIANT, 0, kOpt},
                     {L"FilterData", VT_VARIANT, 0, kOpt}}},
                   {L"SelectOnScreen",
                    {{L"FilterType", VT_VARIANT, 0, kOpt}, {L"FilterData", VT_VARIANT, 0, kOpt}}},
                   {L"SelectAtPoint",
                    {{L"Point", VT_VARIANT, 0, kIn},
                     {L"FilterType", VT_VARIANT, 0, kOpt},
                     {L"FilterData", VT_VARIANT, 0, kOpt}}}});
    // Both SetXData arguments are required, so In refuses none of them for being VT_EMPTY.
    entity_ = Interface(
        L"ITestEntity",
        {{L"GetXData",
          {{L"AppName", VT_BSTR, 0, kIn},
           {L"XDataType", VT_VARIANT, 1, kOut},
           {L"XDataValue", VT_VARIANT, 1, kOut}}},
         {L"SetXData", {{L"XDataType", VT_VARIANT, 0, kIn}, {L"XDataValue", VT_VARIANT, 0, kIn}}}});
    // The retval pArc is what the caller receives as the Invoke result.
    block_ = Interface(L"ITestBlock", {{L"AddArc",
                                        {{L"Center", VT_VARIANT, 0, kIn},
                                         {L"Radius", VT_R8, 0, kIn},
                                         {L"StartAngle", VT_R8, 0, kIn},
                                         {L"EndAngle", VT_R8, 0, kIn},
                                         {L"pArc", VT_DISPATCH, 1, kRetval}}}});
    // The application declares only the idle query chosen for this library, so only that query
    // gets a declared DISPID on it.
    const std::wstring idleName = Utf8ToWide(IdleQueryName(idle));
    application_ =
        Interface(L"ITestApplication", {{idleName.c_str(), {{L"State", VT_DISPATCH, 1, kRetval}}}});
    // All three query names enter declared_ whichever one was declared. GetIDsOfNames then refuses
    // the other two on the application instead of letting the untyped server answer them.
    for (const char* name : {"GetAcadState", "GetGcadState", "GetZcadState"})
      declared_.insert(FoldAsciiUpper(name));
  }

  IdleQuery idle() const { return idle_; }
  // The declared interface of a kind; null for the kinds without declared members.
  ITypeInfo* InfoOf(Kind kind) const {
    // Returns null for Plain, Document, SelectionSets and Blocks; servers of those kinds have no
    // type info.
    switch (kind) {
      case Kind::Utility:
        return utility_.get();
      case Kind::SelectionSet:
        return selectionSet_.get();
      case Kind::Entity:
        return entity_.get();
      case Kind::Block:
        return block_.get();
      case Kind::Application:
        return application_.get();
      default:
        return nullptr;
    }
  }
  // Declared by some interface of the library (case as GetIDsOfNames ignores it).
  bool Declares(std::wstring_view name) const {
    // WideToUtf8 throws AutomationError on a name it cannot convert, and such a name counts as not
    // declared.
    try {
      return declared_.contains(FoldAsciiUpper(WideToUtf8(name)));
    } catch (const AutomationError&) {
      return false;
    }
  }

 private:
  // Makes one interface inheriting IDispatch, adds each Func at its index with consecutive
  // DISPIDs, lays it out and returns its ITypeInfo.
  ComPtr<ITypeInfo> Interface(const wchar_t* name, const std::vector<Func>& funcs) {
    ComPtr<ICreateTypeInfo> create;
    Check(library_->CreateTypeInfo(const_cast<LPOLESTR>(name), TKIND_INTERFACE, create.Receive()),
          "CreateTypeInfo");
    GUID id{};
    CoCreateGuid(&id);
    Check(create->SetGuid(id), "SetGuid");
    Check(create->SetTypeFlags(TYPEFLAG_FOLEAUTOMATION), "SetTypeFlags");
    // IDispatch is referenced from stdole and made implemented type 0, the base interface.
    HREFTYPE base = 0;
    Check(create->AddRefTypeInfo(dispatchInfo_.get(), &base), "AddRefTypeInfo");
    Check(create->AddImplType(0, base), "AddImplType");
    for (std::size_t f = 0; f < funcs.size(); ++f) {
      const Func& func = funcs[f];
      // Each parameter's type chain: T, T*, T** (the chain's links outlive AddFuncDesc).
      std::vector<std::array<TYPEDESC, 3>> chains(func.params.size());
      std::vector<ELEMDESC> elems(func.params.size());
      std::vector<LPOLESTR> names{const_cast<LPOLESTR>(func.name)};
      for (std::size_t i = 0; i < func.params.size(); ++i) {
        const Param& p = func.params[i];
        std::array<TYPEDESC, 3>& chain = chains[i];
        chain[0] = TYPEDESC{};
        chain[0].vt = p.type;
        // For example, pointers 1 with VT_VARIANT gives chain[1] as VT_PTR pointing to chain[0] as
        // VT_VARIANT, which declares a VARIANT*.
        for (int k = 1; k <= p.pointers; ++k) {
          chain[static_cast<std::size_t>(k)] = TYPEDESC{};
          chain[static_cast<std::size_t>(k)].vt = VT_PTR;
          chain[static_cast<std::size_t>(k)].lptdesc = &chain[static_cast<std::size_t>(k - 1)];
        }
        elems[i] = ELEMDESC{};
        // The ELEMDESC copies the top link, and that copy still points into chain for the rest of
        // the chain.
        elems[i].tdesc = chain[static_cast<std::size_t>(p.pointers)];
        elems[i].paramdesc.wParamFlags = p.flags;
        // The function name comes first, then each parameter's name, the order
        // SetFuncAndParamNames takes.
        names.push_back(const_cast<LPOLESTR>(p.name));
      }
      FUNCDESC desc{};
      // The id comes from the count of names declared so far, so ids rise across the whole
      // library. The utility's functions get 0x60010000 to 0x60010002, the selection set's
      // 0x60010003 to 0x60010005, the entity's 0x60010006 and 0x60010007, AddArc 0x60010008 and
      // the idle query 0x60010009.
      desc.memid = kFirstDeclaredId + static_cast<DISPID>(declared_.size());
      // A pure virtual function is called through the vtable slot LayOut assigns, which is the
      // matching virtual of the Members struct.
      desc.funckind = FUNC_PUREVIRTUAL;
      desc.invkind = INVOKE_FUNC;
      // CC_STDCALL matches STDMETHODCALLTYPE on the Members declarations.
      desc.callconv = CC_STDCALL;
      desc.cParams = static_cast<SHORT>(func.params.size());
      desc.lprgelemdescParam = elems.data();
      // Each member returns an HRESULT, and DispInvoke passes a failing one back from Invoke.
      desc.elemdescFunc.tdesc.vt = VT_HRESULT;
      Check(create->AddFuncDesc(static_cast<UINT>(f), &desc), "AddFuncDesc");
      Check(create->SetFuncAndParamNames(static_cast<UINT>(f), names.data(),
                                         static_cast<UINT>(names.size())),
            "SetFuncAndParamNames");
      // Inserted only after memid is computed, so the function's own name does not raise its id.
      declared_.insert(FoldAsciiUpper(WideToUtf8(func.name)));
    }
    // LayOut fixes the vtable offsets and makes the type info usable.
    Check(create->LayOut(), "LayOut");
    // The object that builds the type info is asked for its ITypeInfo; a null result is turned
    // into an E_NOINTERFACE failure.
    ComPtr<ITypeInfo> info = create.As<ITypeInfo>();
    if (!info)
      Check(E_NOINTERFACE, "ITypeInfo");
    return info;
  }

  IdleQuery idle_;
  ComPtr<ICreateTypeLib2> library_;
  // The base interface every declared interface refers to.
  ComPtr<ITypeInfo> dispatchInfo_;
  ComPtr<ITypeInfo> utility_;
  ComPtr<ITypeInfo> selectionSet_;
  ComPtr<ITypeInfo> entity_;
  ComPtr<ITypeInfo> block_;
  ComPtr<ITypeInfo> application_;
  // Holds every declared function name plus the three idle queries; std::less<> lets Declares look
  // up without a copy.
  std::set<std::string, std::less<>> declared_;  // upper case
};

// --- The served object ------------------------------------------------------------------------

class TypedServer;

// One declared interface of a TypedServer: its IUnknown and IDispatch are the server's own.
template <typename Members>
class Face : public Members {
 public:
  // A Face has no reference count of its own. It lives inside its server's faces_ and hands
  // IUnknown and IDispatch calls to that server.
  explicit Face(TypedServer& server) : server_(server) {}
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override;
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID locale, ITypeInfo** info) override;
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID locale,
                                          DISPID* ids) override;
  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID riid, LCID locale, WORD flags,
                                   DISPPARAMS* params, VARIANT* result, EXCEPINFO* excep,
                                   UINT* argError) override;

 protected:
  // The face is stored inside the server it refers to, so the reference lives exactly as long as
  // the face does.
  TypedServer& server_;
};

// Implements the declared utility members; DispInvoke calls them through this vtable.
class UtilityFace final : public Face<IUtilityMembers> {
 public:
  using Face<IUtilityMembers>::Face;
  HRESULT STDMETHODCALLTYPE GetEntity(IDispatch** object, VARIANT* pickedPoint,
                                      VARIANT prompt) override;
  HRESULT STDMETHODCALLTYPE GetPoint(VARIANT point, VARIANT prompt, VARIANT* inputPoint) override;
  HRESULT STDMETHODCALLTYPE GetString(LONG hasSpaces, VARIANT prompt, BSTR* value) override;
};

// Implements the declared selection-set members.
class SelectionSetFace final : public Face<ISelectionSetMembers> {
 public:
  using Face<ISelectionSetMembers>::Face;
  HRESULT STDMETHODCALLTYPE Select(LONG mode, VARIANT point1, VARIANT point2, VARIANT filterType,
                                   VARIANT filterData) override;
  HRESULT STDMETHODCALLTYPE SelectOnScreen(VARIANT filterType, VARIANT filterData) override;
  HRESULT STDMETHODCALLTYPE SelectAtPoint(VARIANT point, VARIANT filterType,
                                          VARIANT filterData) override;
};

// Implements the declared entity members for extended data.
class EntityFace final : public Face<IEntityMembers> {
 public:
  using Face<IEntityMembers>::Face;
  HRESULT STDMETHODCALLTYPE GetXData(BSTR appName, VARIANT* xdataType,
                                     VARIANT* xdataValue) override;
  HRESULT STDMETHODCALLTYPE SetXData(VARIANT xdataType, VARIANT xdataValue) override;
};

// Implements AddArc, the single declared block member.
class BlockFace final : public Face<IBlockMembers> {
 public:
  using Face<IBlockMembers>::Face;
  HRESULT STDMETHODCALLTYPE AddArc(VARIANT center, double radius, double startAngle,
                                   double endAngle, IDispatch** arc) override;
};

// Implements the application's single declared slot, the idle query.
class ApplicationFace final : public Face<IApplicationMembers> {
 public:
  using Face<IApplicationMembers>::Face;
  HRESULT STDMETHODCALLTYPE GetState(IDispatch** state) override;
};

// An argument refused before the member runs.
struct Refused {
  HRESULT code;
  std::string reason;
};

// Serves one object. Its reference count starts at 1, and Create adopts that count.
class TypedServer final : public IDispatch {
 public:
  static ComPtr<IDispatch> Create(ObjectRef object, Kind kind,
                                  std::shared_ptr<const TypeLibrary> library) {
    return ComPtr<IDispatch>::Adopt(new TypedServer(std::move(object), kind, std::move(library)));
  }

  // Only IUnknown and IDispatch resolve to this object; the faces are never handed out here, and
  // DispInvoke reaches them through face_.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
    if (!object)
      return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IDispatch) {
      *object = static_cast<IDispatch*>(this);
      AddRef();
      return S_OK;
    }
    // The untyped server answers the rest (it is how this process recognises its own objects).
    return plain_->QueryInterface(riid, object);
  }
  ULONG STDMETHODCALLTYPE AddRef() override {
    return static_cast<ULONG>(InterlockedIncrement(&refs_));
  }
  // Reaching zero deletes the server along with its face and its untyped server.
  ULONG STDMETHODCALLTYPE Release() override {
    const LONG left = InterlockedDecrement(&refs_);
    if (left == 0)
      delete this;
    return static_cast<ULONG>(left);
  }
  // Reports 1 only for kinds that have a declared interface.
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
    if (!count)
      return E_POINTER;
    *count = info_ ? 1 : 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID, ITypeInfo** info) override {
    if (!info)
      return E_POINTER;
    *info = nullptr;
    if (!info_ || index != 0)
      return DISP_E_BADINDEX;
    info_->AddRef();
    *info = info_;
    return S_OK;
  }
  // Only IID_NULL is accepted. The declared interface is searched first, then names declared
  // elsewhere, then the untyped server.
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID locale,
                                          DISPID* ids) override {
    if (riid != IID_NULL)
      return DISP_E_UNKNOWNINTERFACE;
    if (!names || !ids || count == 0)
      return E_INVALIDARG;
    // Only the first name is looked up in the type info. Any further names, such as parameter
    // names, are set to DISPID_UNKNOWN and make the whole call report DISP_E_UNKNOWNNAME.
    if (info_ && SUCCEEDED(info_->GetIDsOfNames(names, 1, ids))) {
      for (UINT i = 1; i < count; ++i)
        ids[i] = DISPID_UNKNOWN;
      return count == 1 ? S_OK : DISP_E_UNKNOWNNAME;
    }
    // A member the library declares for other objects is not one of this object's.
    if (names[0] && library_->Declares(names[0])) {
      for (UINT i = 0; i < count; ++i)
        ids[i] = DISPID_UNKNOWN;
      return DISP_E_UNKNOWNNAME;
    }
    return plain_->GetIDsOfNames(riid, names, count, locale, ids);
  }
  // A declared id goes to DispInvoke, which checks and coerces the DISPPARAMS against info_ and
  // calls the face's vtable slot. Every other id goes to the untyped server.
  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID riid, LCID locale, WORD flags,
                                   DISPPARAMS* params, VARIANT* result, EXCEPINFO* excep,
                                   UINT* argError) override {
    if (info_ && id >= kFirstDeclaredId) {
      if (riid != IID_NULL)
        return DISP_E_UNKNOWNINTERFACE;
      // face_ is set in the constructor for every kind InfoOf gives an interface to, so it is
      // non-null here.
      return DispInvoke(face_, info_, id, flags, params, result, excep, argError);
    }
    return plain_->Invoke(id, riid, locale, flags, params, result, excep, argError);
  }

  // Calls `member` on the served object. Errors become the HRESULT DispInvoke passes on, with the
  // description in the thread's error information.
  HRESULT Forward(const char* member, std::span<Arg> args, Value* result) {
    // Every member is invoked as a call; result may be null for members whose results come back
    // through out arguments.
    try {
      Value r = object_->Invoke(member, InvokeKind::Call, args);
      if (result)
        *result = std::move(r);
      return S_OK;
    } catch (const AutomationError& e) {
      // The AutomationError's code becomes the returned HRESULT, and Fail turns a code that is not
      // a failure into E_FAIL.
      return Fail(member, e.reason(), static_cast<HRESULT>(e.code()));
    } catch (const std::exception& e) {
      return Fail(member, e.what(), E_FAIL);
    }
  }
  // Records the member and the reason as the thread's error information, which DispInvoke can pass
  // to the caller, and returns a failing code.
  HRESULT Fail(const char* member, const std::string& reason, HRESULT code) {
    ComPtr<ICreateErrorInfo> create;
    if (SUCCEEDED(CreateErrorInfo(create.Receive()))) {
      try {
        // The converted wide strings live until the end of each statement, so the pointers are
        // valid while SetSource and SetDescription run.
        create->SetSource(const_cast<LPOLESTR>(Utf8ToWide(member).c_str()));
        create->SetDescription(const_cast<LPOLESTR>(Utf8ToWide(reason).c_str()));
      } catch (const AutomationError&) {
        // An unreadable text: the code alone.
      }
      if (ComPtr<IErrorInfo> info = create.As<IErrorInfo>())
        SetErrorInfo(0, info.get());
    }
    // A code such as S_OK or S_FALSE becomes E_FAIL, so the caller always sees a failure.
    return FAILED(code) ? code : E_FAIL;
  }

  // An in argument of a declared VARIANT. An optional one left out is VT_ERROR
  // DISP_E_PARAMNOTFOUND (an empty value here); VT_EMPTY in its place is refused.
  static Value In(const VARIANT& v, bool optional) {
    // VT_EMPTY in an optional slot is refused before the member runs; a required slot passes
    // VT_EMPTY on to FromVariant.
    if (optional && V_VT(&v) == VT_EMPTY)
      throw Refused{DISP_E_TYPEMISMATCH,
                    "an optional argument left out must be VT_ERROR DISP_E_PARAMNOTFOUND"};
    return FromVariant(v, Side::Server);
  }

  // A value that member `member` hands out, as a VARIANT (objects served by their kind).
  ScopedVariant Out(const Value& v, std::string_view member) {
    // Copied so the lambda below keeps the library alive for any server it creates.
    const std::shared_ptr<const TypeLibrary> library = library_;
    // The kind comes from this server's kind and the member name. For example, Block with "AddArc"
    // gives Entity, so the returned arc is served with the entity interface.
    const Kind child = ChildKind(kind_, member);
    return ToVariant(v, [&](const ObjectRef& object) { return Create(object, child, library); });
  }

  // Wraps each face method so no C++ exception crosses the COM call. A Refused thrown while
  // building arguments, or any error from Forward or Out, becomes a failing HRESULT.
  template <typename Body>
  HRESULT Run(const char* member, Body&& body) {
    try {
      return body();
    } catch (const Refused& r) {
      return Fail(member, r.reason, r.code);
    } catch (const AutomationError& e) {
      return Fail(member, e.reason(), static_cast<HRESULT>(e.code()));
    } catch (const std::exception& e) {
      return Fail(member, e.what(), E_FAIL);
    }
  }

  const TypeLibrary& library() const { return *library_; }

 private:
  // Builds the untyped server first. Its callback serves each child object as a typed server too,
  // so objects reached through undeclared members, such as ActiveDocument, keep their declared
  // members.
  TypedServer(ObjectRef object, Kind kind, std::shared_ptr<const TypeLibrary> library)
      : object_(std::move(object)), kind_(kind), library_(std::move(library)) {
    const std::shared_ptr<const TypeLibrary> lib = library_;
    plain_ = DispatchServer::Create(object_, [lib, kind](const ObjectRef& o, std::string_view m) {
      return Create(o, ChildKind(kind, m), lib);
    });
    // Points into the shared library, which outlives this server through library_.
    info_ = library_->InfoOf(kind_);
    // Each kind that has an interface gets its matching face built in place in faces_.
    switch (kind_) {
      case Kind::Utility:
        face_ = &faces_.emplace<UtilityFace>(*this);
        break;
      case Kind::SelectionSet:
        face_ = &faces_.emplace<SelectionSetFace>(*this);
        break;
      case Kind::Entity:
        face_ = &faces_.emplace<EntityFace>(*this);
        break;
      case Kind::Block:
        face_ = &faces_.emplace<BlockFace>(*this);
        break;
      case Kind::Application:
        face_ = &faces_.emplace<ApplicationFace>(*this);
        break;
      // Plain, Document, SelectionSets and Blocks get no face, and info_ is null for them.
      default:
        break;
    }
  }
  // Private so that only Release deletes the server.
  ~TypedServer() = default;

  LONG refs_ = 1;
  ObjectRef object_;
  Kind kind_;
  std::shared_ptr<const TypeLibrary> library_;
  ComPtr<IDispatch> plain_;
  ITypeInfo* info_ = nullptr;  // owned by the library
  std::variant<std::monostate, UtilityFace, SelectionSetFace, EntityFace, BlockFace,
               ApplicationFace>
      faces_;
  // Passed to DispInvoke as the object whose vtable it calls.
  IDispatch* face_ = nullptr;  // in faces_; its vtable is the one info_ lays out
};

// The seven IUnknown and IDispatch entries of a face each pass straight to the server, so
// references and lookups made through a face act on the server.
template <typename Members>
HRESULT Face<Members>::QueryInterface(REFIID riid, void** object) {
  return server_.QueryInterface(riid, object);
}
template <typename Members>
ULONG Face<Members>::AddRef() {
  return server_.AddRef();
}
template <typename Members>
ULONG Face<Members>::Release() {
  return server_.Release();
}
template <typename Members>
HRESULT Face<Members>::GetTypeInfoCount(UINT* count) {
  return server_.GetTypeInfoCount(count);
}
template <typename Members>
HRESULT Face<Members>::GetTypeInfo(UINT index, LCID locale, ITypeInfo** info) {
  return server_.GetTypeInfo(index, locale, info);
}
template <typename Members>
HRESULT Face<Members>::GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID locale,
                                     DISPID* ids) {
  return server_.GetIDsOfNames(riid, names, count, locale, ids);
}
template <typename Members>
HRESULT Face<Members>::Invoke(DISPID id, REFIID riid, LCID locale, WORD flags, DISPPARAMS* params,
                              VARIANT* result, EXCEPINFO* excep, UINT* argError) {
  return server_.Invoke(id, riid, locale, flags, params, result, excep, argError);
}

// Writes an out VARIANT*: what it held is cleared first.
void Store(VARIANT* target, ScopedVariant value) {
  // Frees whatever the caller left in the out slot. Release then moves ownership into the slot, so
  // the value is not freed twice.
  VariantClear(target);
  *target = value.Release();
}

// The two out arguments are filled by Forward, then served, checked and written to the caller's
// slots.
HRESULT UtilityFace::GetEntity(IDispatch** object, VARIANT* pickedPoint, VARIANT prompt) {
  return server_.Run("GetEntity", [&] {
    if (!object || !pickedPoint)
      return E_POINTER;
    // The prompt is converted inside Run, so a VT_EMPTY prompt is refused with DISP_E_TYPEMISMATCH
    // before the object is called.
    Arg args[3] = {Arg::Out(), Arg::Out(), Arg::In(TypedServer::In(prompt, true))};
    if (const HRESULT hr = server_.Forward("GetEntity", args, nullptr); FAILED(hr))
      return hr;
    ScopedVariant entity = server_.Out(args[0].value, "GetEntity");
    ScopedVariant point = server_.Out(args[1].value, "GetEntity");
    // Returns before either out slot is written when no object comes back.
    if (entity.type() != VT_DISPATCH)
      return server_.Fail("GetEntity", "no entity", E_FAIL);
    // Release leaves the served IDispatch's reference with raw, and the assignment below passes it
    // to the caller.
    VARIANT raw = entity.Release();
    *object = V_DISPATCH(&raw);  // the reference passes to the caller
    Store(pickedPoint, std::move(point));
    return S_OK;
  });
}

HRESULT UtilityFace::GetPoint(VARIANT point, VARIANT prompt, VARIANT* inputPoint) {
  return server_.Run("GetPoint", [&] {
    if (!inputPoint)
      return E_POINTER;
    // Both arguments are optional, so leaving out the base point reaches the object as an empty
    // value.
    Arg args[2] = {Arg::In(TypedServer::In(point, true)), Arg::In(TypedServer::In(prompt, true))};
    Value r;
    if (const HRESULT hr = server_.Forward("GetPoint", args, &r); FAILED(hr))
      return hr;
    Store(inputPoint, server_.Out(r, "GetPoint"));
    return S_OK;
  });
}

// hasSpaces arrives already coerced to a LONG by DispInvoke.
HRESULT UtilityFace::GetString(LONG hasSpaces, VARIANT prompt, BSTR* value) {
  return server_.Run("GetString", [&] {
    if (!value)
      return E_POINTER;
    Arg args[2] = {Arg::In(Value::Int32(hasSpaces)), Arg::In(TypedServer::In(prompt, true))};
    Value r;
    if (const HRESULT hr = server_.Forward("GetString", args, &r); FAILED(hr))
      return hr;
    *value = UniqueBstr(Utf8ToWide(r.GetText())).Release();
    return S_OK;
  });
}

// Select hands nothing back, so Forward's result is not asked for.
HRESULT SelectionSetFace::Select(LONG mode, VARIANT point1, VARIANT point2, VARIANT filterType,
                                 VARIANT filterData) {
  return server_.Run("Select", [&] {
    Arg args[5] = {Arg::In(Value::Int32(mode)), Arg::In(TypedServer::In(point1, true)),
                   Arg::In(TypedServer::In(point2, true)),
                   Arg::In(TypedServer::In(filterType, true)),
                   Arg::In(TypedServer::In(filterData, true))};
    return server_.Forward("Select", args, nullptr);
  });
}

HRESULT SelectionSetFace::SelectOnScreen(VARIANT filterType, VARIANT filterData) {
  return server_.Run("SelectOnScreen", [&] {
    Arg args[2] = {Arg::In(TypedServer::In(filterType, true)),
                   Arg::In(TypedServer::In(filterData, true))};
    return server_.Forward("SelectOnScreen", args, nullptr);
  });
}

// The point is required here, so it is not checked for VT_EMPTY.
HRESULT SelectionSetFace::SelectAtPoint(VARIANT point, VARIANT filterType, VARIANT filterData) {
  return server_.Run("SelectAtPoint", [&] {
    Arg args[3] = {Arg::In(TypedServer::In(point, false)),
                   Arg::In(TypedServer::In(filterType, true)),
                   Arg::In(TypedServer::In(filterData, true))};
    return server_.Forward("SelectAtPoint", args, nullptr);
  });
}

// The object's results come back through the two out arguments, not through the call's result.
HRESULT EntityFace::GetXData(BSTR appName, VARIANT* xdataType, VARIANT* xdataValue) {
  return server_.Run("GetXData", [&] {
    if (!xdataType || !xdataValue)
      return E_POINTER;
    Arg args[3] = {Arg::In(Value::Text(WideToUtf8(BstrView(appName)))), Arg::Out(), Arg::Out()};
    if (const HRESULT hr = server_.Forward("GetXdata", args, nullptr); FAILED(hr))
      return hr;
    ScopedVariant types = server_.Out(args[1].value, "GetXData");
    ScopedVariant values = server_.Out(args[2].value, "GetXData");
    Store(xdataType, std::move(types));
    Store(xdataValue, std::move(values));
    return S_OK;
  });
}

// Both arguments are required, so neither is refused for being VT_EMPTY.
HRESULT EntityFace::SetXData(VARIANT xdataType, VARIANT xdataValue) {
  return server_.Run("SetXData", [&] {
    Arg args[2] = {Arg::In(TypedServer::In(xdataType, false)),
                   Arg::In(TypedServer::In(xdataValue, false))};
    return server_.Forward("SetXdata", args, nullptr);
  });
}

// The numbers arrive as doubles already coerced by DispInvoke; for example, a VT_I4 3 for the
// radius reaches here as 3.0.
HRESULT BlockFace::AddArc(VARIANT center, double radius, double startAngle, double endAngle,
                          IDispatch** arc) {
  return server_.Run("AddArc", [&] {
    if (!arc)
      return E_POINTER;
    Arg args[4] = {Arg::In(TypedServer::In(center, false)), Arg::In(Value::Double(radius)),
                   Arg::In(Value::Double(startAngle)), Arg::In(Value::Double(endAngle))};
    Value r;
    if (const HRESULT hr = server_.Forward("AddArc", args, &r); FAILED(hr))
      return hr;
    // The returned object is served as an Entity, the kind ChildKind gives a Block's "AddArc".
    ScopedVariant served = server_.Out(r, "AddArc");
    if (served.type() != VT_DISPATCH)
      return server_.Fail("AddArc", "no arc", E_FAIL);
    VARIANT raw = served.Release();
    *arc = V_DISPATCH(&raw);
    return S_OK;
  });
}

// The member name comes from the library's idle query, so the forwarded call and any error name
// the query this library declared.
HRESULT ApplicationFace::GetState(IDispatch** state) {
  const char* name = IdleQueryName(server_.library().idle());
  return server_.Run(name, [&] {
    if (!state)
      return E_POINTER;
    Value r;
    if (const HRESULT hr = server_.Forward(name, {}, &r); FAILED(hr))
      return hr;
    ScopedVariant served = server_.Out(r, name);
    if (served.type() != VT_DISPATCH)
      return server_.Fail(name, "no state object", E_FAIL);
    VARIANT raw = served.Release();
    *state = V_DISPATCH(&raw);
    return S_OK;
  });
}

}  // namespace

// Each call builds its own TypeLibrary, and every server reached from this application shares it.
ComPtr<IDispatch> ServeTyped(ObjectRef application, IdleQuery idle) {
  return TypedServer::Create(std::move(application), Kind::Application,
                             std::make_shared<const TypeLibrary>(idle));
}

}  // namespace trivane::cad::com::testing
