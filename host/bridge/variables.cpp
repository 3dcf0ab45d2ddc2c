/*
 * Moves the drawing's settings between a document's header, its active VPORT record and
 * SystemVariables. ReadVariables fills the values from header variables, falling back to each
 * field's default; snap and view come from the header when it has them, else from the active
 * viewport. WriteVariables reads the document first and writes only what differs (or everything,
 * when `all` is set), putting snap and view back where they would be read from. WriteExtents
 * widens the header's old extents by the drawing's.
 */
#include "host/bridge/variables.h"

#include <algorithm>

#include "dxf/model.h"
#include "dxf/tags.h"
#include "host/bridge/records.h"
#include "host/model/shapes.h"

namespace trivane::host::bridge {

namespace {

// It is a template so one search serves both const and non-const documents, returning a pointer of
// matching constness: the VPORT record named *Active, or null.
template <typename Doc>
auto ActiveViewport(Doc& doc) -> decltype(&doc.FindTable("VPORT")->records[0]) {
  auto* t = doc.FindTable("VPORT");
  if (!t)
    return nullptr;
  for (auto& r : t->records) {
    if (dxf::SameName(r.Value(2), "*Active"))
      return &r;
  }
  return nullptr;
}

}  // namespace

// Gives the first group of that code in the variable, or nullopt when the variable is absent or
// has no such group.
std::optional<std::string> HeaderTag(const dxf::Document& doc, std::string_view name, int code) {
  const auto tags = doc.HeaderVariable(name);
  if (!tags)
    return std::nullopt;
  for (const dxf::Tag& t : *tags) {
    if (t.code == code)
      return t.value;
  }
  return std::nullopt;
}

std::optional<double> HeaderNumber(const dxf::Document& doc, std::string_view name, int code) {
  const auto text = HeaderTag(doc, name, code);
  // Text that does not parse also gives nullopt.
  return text ? dxf::ParseDouble(*text) : std::nullopt;
}

SystemVariables ReadVariables(const dxf::Document& doc) {
  SystemVariables v;
  auto number = [&](std::string_view name, int code, double fallback) {
    return HeaderNumber(doc, name, code).value_or(fallback);
  };
  v.AUNITS = ClampToInt16(number("$AUNITS", 70, v.AUNITS), v.AUNITS);
  // The header holds this angle in degrees; it is held here in radians.
  v.ANGBASE = number("$ANGBASE", 50, 0.0) / kDegreesPerRadian;
  v.ANGDIR = ClampToInt16(number("$ANGDIR", 70, v.ANGDIR), v.ANGDIR);
  v.DIMASZ = number("$DIMASZ", 40, v.DIMASZ);
  v.DIMSCALE = number("$DIMSCALE", 40, v.DIMSCALE);
  v.DIMLDRBLK = HeaderTag(doc, "$DIMLDRBLK", 1).value_or("");
  v.CLAYER = HeaderTag(doc, "$CLAYER", 8).value_or(v.CLAYER);
  const dxf::Entity* vp = ActiveViewport(doc);
  // Snap comes from the header when it has $SNAPMODE or there is no active viewport; otherwise it
  // comes from the viewport's groups 75, 13/23 and 14/24.
  if (doc.HeaderVariable("$SNAPMODE") || !vp) {
    v.SNAPMODE = ClampToInt16(number("$SNAPMODE", 70, v.SNAPMODE), v.SNAPMODE);
    v.SNAPUNIT = {number("$SNAPUNIT", 10, v.SNAPUNIT.x), number("$SNAPUNIT", 20, v.SNAPUNIT.y),
                  0.0};
    v.SNAPBASE = {number("$SNAPBASE", 10, v.SNAPBASE.x), number("$SNAPBASE", 20, v.SNAPBASE.y),
                  0.0};
  } else {
    v.SNAPMODE = ClampToInt16(dxf::GetDouble(*vp, 75, v.SNAPMODE), v.SNAPMODE);
    v.SNAPUNIT = {dxf::GetDouble(*vp, 14, v.SNAPUNIT.x), dxf::GetDouble(*vp, 24, v.SNAPUNIT.y),
                  0.0};
    v.SNAPBASE = {dxf::GetDouble(*vp, 13, v.SNAPBASE.x), dxf::GetDouble(*vp, 23, v.SNAPBASE.y),
                  0.0};
  }
  // The view follows the same rule, with $VIEWSIZE and the viewport's groups 40 and 12/22.
  if (doc.HeaderVariable("$VIEWSIZE") || !vp) {
    v.VIEWSIZE = number("$VIEWSIZE", 40, v.VIEWSIZE);
    v.VIEWCTR = {number("$VIEWCTR", 10, v.VIEWCTR.x), number("$VIEWCTR", 20, v.VIEWCTR.y), 0.0};
  } else {
    v.VIEWSIZE = dxf::GetDouble(*vp, 40, v.VIEWSIZE);
    v.VIEWCTR = {dxf::GetDouble(*vp, 12, v.VIEWCTR.x), dxf::GetDouble(*vp, 22, v.VIEWCTR.y), 0.0};
  }
  return v;
}

void WriteVariables(dxf::Document& doc, const SystemVariables& v, bool all) {
  // Comparing with what doc already holds means only changed variables are written unless `all` is
  // set.
  const SystemVariables old = ReadVariables(doc);
  if (all || v.AUNITS != old.AUNITS)
    doc.SetHeaderVariable("$AUNITS", {dxf::IntTag(70, v.AUNITS)});
  if (all || v.ANGBASE != old.ANGBASE)
    doc.SetHeaderVariable("$ANGBASE", {dxf::DoubleTag(50, v.ANGBASE * kDegreesPerRadian)});
  if (all || v.ANGDIR != old.ANGDIR)
    doc.SetHeaderVariable("$ANGDIR", {dxf::IntTag(70, v.ANGDIR)});
  if (all || v.DIMASZ != old.DIMASZ)
    doc.SetHeaderVariable("$DIMASZ", {dxf::DoubleTag(40, v.DIMASZ)});
  if (all || v.DIMSCALE != old.DIMSCALE)
    doc.SetHeaderVariable("$DIMSCALE", {dxf::DoubleTag(40, v.DIMSCALE)});
  // $DIMLDRBLK exists from R2000 on.
  if ((all || v.DIMLDRBLK != old.DIMLDRBLK) && doc.VersionNumber() >= 1015)
    doc.SetHeaderVariable("$DIMLDRBLK", {dxf::Tag{1, v.DIMLDRBLK}});
  if (all || v.CLAYER != old.CLAYER)
    doc.SetHeaderVariable("$CLAYER", {dxf::Tag{8, v.CLAYER}});

  dxf::Entity* vp = ActiveViewport(doc);
  const bool snapChanged = v.SNAPMODE != old.SNAPMODE || v.SNAPUNIT.x != old.SNAPUNIT.x ||
                           v.SNAPUNIT.y != old.SNAPUNIT.y || v.SNAPBASE.x != old.SNAPBASE.x ||
                           v.SNAPBASE.y != old.SNAPBASE.y;
  // Snap is written only when it changed, even with `all`. It goes to the header when the header
  // has $SNAPMODE, or when there is no viewport and no subclass markers; otherwise it goes to the
  // viewport. With no viewport, no $SNAPMODE and subclass markers present, it is not written.
  if (snapChanged) {
    if (doc.HeaderVariable("$SNAPMODE") || !vp) {
      if (doc.HeaderVariable("$SNAPMODE") || !doc.HasSubclassMarkers()) {
        doc.SetHeaderVariable("$SNAPMODE", {dxf::IntTag(70, v.SNAPMODE)});
        doc.SetHeaderVariable("$SNAPUNIT",
                              {dxf::DoubleTag(10, v.SNAPUNIT.x), dxf::DoubleTag(20, v.SNAPUNIT.y)});
        doc.SetHeaderVariable("$SNAPBASE",
                              {dxf::DoubleTag(10, v.SNAPBASE.x), dxf::DoubleTag(20, v.SNAPBASE.y)});
      }
    } else {
      dxf::SetFirstTag(*vp, dxf::IntTag(75, v.SNAPMODE));
      dxf::SetFirstTag(*vp, dxf::DoubleTag(13, v.SNAPBASE.x));
      dxf::SetFirstTag(*vp, dxf::DoubleTag(23, v.SNAPBASE.y));
      dxf::SetFirstTag(*vp, dxf::DoubleTag(14, v.SNAPUNIT.x));
      dxf::SetFirstTag(*vp, dxf::DoubleTag(24, v.SNAPUNIT.y));
    }
  }
  const bool viewChanged =
      v.VIEWSIZE != old.VIEWSIZE || v.VIEWCTR.x != old.VIEWCTR.x || v.VIEWCTR.y != old.VIEWCTR.y;
  // The view follows the same rule as snap, keyed on $VIEWSIZE.
  if (viewChanged) {
    if (doc.HeaderVariable("$VIEWSIZE") || !vp) {
      if (doc.HeaderVariable("$VIEWSIZE") || !doc.HasSubclassMarkers()) {
        doc.SetHeaderVariable("$VIEWSIZE", {dxf::DoubleTag(40, v.VIEWSIZE)});
        doc.SetHeaderVariable("$VIEWCTR",
                              {dxf::DoubleTag(10, v.VIEWCTR.x), dxf::DoubleTag(20, v.VIEWCTR.y)});
      }
    } else {
      dxf::SetFirstTag(*vp, dxf::DoubleTag(40, v.VIEWSIZE));
      dxf::SetFirstTag(*vp, dxf::DoubleTag(12, v.VIEWCTR.x));
      dxf::SetFirstTag(*vp, dxf::DoubleTag(22, v.VIEWCTR.y));
    }
  }
}

void WriteExtents(dxf::Document& doc, const Drawing& drawing) {
  auto [lo, hi] = Extents(drawing);
  const auto oldLo = doc.HeaderVariable("$EXTMIN");
  const auto oldHi = doc.HeaderVariable("$EXTMAX");
  // The old extents are merged only when both variables exist and the old box is not inverted in x
  // or y; a missing minimum reads as 1e20 and a missing maximum as -1e20.
  if (oldLo && oldHi) {
    const double x0 = HeaderNumber(doc, "$EXTMIN", 10).value_or(1e20);
    const double y0 = HeaderNumber(doc, "$EXTMIN", 20).value_or(1e20);
    const double z0 = HeaderNumber(doc, "$EXTMIN", 30).value_or(1e20);
    const double x1 = HeaderNumber(doc, "$EXTMAX", 10).value_or(-1e20);
    const double y1 = HeaderNumber(doc, "$EXTMAX", 20).value_or(-1e20);
    const double z1 = HeaderNumber(doc, "$EXTMAX", 30).value_or(-1e20);
    if (x0 <= x1 && y0 <= y1) {
      // When lo.x > hi.x the drawing has no extents and the old box is kept as it was; otherwise
      // the box grows to hold both. For example, a drawing spanning x 0..5 with old extents 2..10
      // gives 0..10.
      const bool empty = lo.x > hi.x;
      lo = empty ? Point{x0, y0, z0}
                 : Point{std::min(lo.x, x0), std::min(lo.y, y0), std::min(lo.z, z0)};
      hi = empty ? Point{x1, y1, z1}
                 : Point{std::max(hi.x, x1), std::max(hi.y, y1), std::max(hi.z, z1)};
    }
  }
  // Both variables are always written, z included.
  doc.SetHeaderVariable(
      "$EXTMIN", {dxf::DoubleTag(10, lo.x), dxf::DoubleTag(20, lo.y), dxf::DoubleTag(30, lo.z)});
  doc.SetHeaderVariable(
      "$EXTMAX", {dxf::DoubleTag(10, hi.x), dxf::DoubleTag(20, hi.y), dxf::DoubleTag(30, hi.z)});
}

}  // namespace trivane::host::bridge
