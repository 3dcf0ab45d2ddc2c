// The host's boundary command's geometry: what bounds regions in a drawing, and the region around
// a point (geometry/trace/trace.h traces it).
//
//   const trace::BoundarySet set(host::BoundaryCurves(drawing, host::ViewBox(drawing.vars)));
//   std::optional<trace::Outline> outline = set.Trace({5, 5, 0});
//
// The boundary set is what a CAD takes by default: the objects of model space that lie at least
// partly in the current view. Lines, lightweight polylines (a closed one's closing segment
// included, each segment with its bulge), arcs and circles of the drawing bound regions, and the
// ellipses and splines of the file the drawing was loaded from (flattened.h: the host does not
// model them, and a trace reads them from the file's records); texts, points and block references
// do not.
//
// Where they lie: a line in world coordinates; a polyline, arc or circle where its extrusion puts
// it (host/model/ocs.h). In the world's plane and a mirrored one, extrusion (0, 0, -1), x changes
// sign, an arc runs the other way and a bulge changes sign. An object in a tilted plane bounds
// what its plan view bounds: its straight segments as they fall in plan, its arcs and circles
// (ellipses in plan) flattened as flattened.h flattens an ellipse; one in an upright plane bounds
// nothing.
//
// How a traced outline follows a curve: along an arc, a polyline's arc segment or a circle it
// has a segment with that piece's bulge (a whole circle is two halves of bulge 1, so a side along
// a circle comes back as a bulge too); along an ellipse, a spline or a curve of a tilted plane it
// has the flattened curve's vertices, straight between them.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "geometry/point.h"
#include "geometry/trace/trace.h"
#include "host/model/drawing.h"
#include "host/model/shapes.h"

namespace trivane::host {

// Width over height of the host's drawing window: 1600 x 1000 pixels (PickTolerance takes the
// same 1000 pixels high).
inline constexpr double kViewAspect = 1.6;

// The current view: VIEWSIZE high, VIEWSIZE x kViewAspect wide, centred on VIEWCTR.
Box ViewBox(const SystemVariables& v);

// The boundary set of the view: the curves of the lines, polylines, arcs and circles of model space
// that lie at least partly in `view`, in drawing order, then those of the source's ellipses and
// splines.
std::vector<trace::Curve> BoundaryCurves(const Drawing& d, const Box& view);

// The boundary objects of a drawing's model space in a trace::BoundarySet that lasts from one
// command to the next: before each trace it takes in what changed (new entities, erased ones,
// lines, polylines, arcs and circles changed in place, each taken again: Drawing::ErasedIds,
// EditedIds) and reads the whole drawing again only when something else changed (an undo step:
// LineworkEdits). A click then costs what the pick's
// neighbourhood costs, not what the drawing holds. The view filters per trace: an object takes
// part when it lies at least partly in the view.
class BoundaryIndex {
 public:
  // `candidates`, when given, is a boundary set chosen by the user: only those objects (in view)
  // bound regions.
  std::optional<trace::Region> Trace(const Drawing& d, const Box& view, const Point& p,
                                     const std::unordered_set<ObjectId>* candidates = nullptr);

 private:
  void Update(const Drawing& d);
  void Rebuild(const Drawing& d);
  void Take(ObjectId id, const Entity& e);
  void Drop(ObjectId id);

  struct Object {
    std::vector<int> keys;
    Box box;  // of its curves, arcs included
  };
  trace::BoundarySet set_;
  std::unordered_map<ObjectId, Object> objects_;  // lines, polylines, arcs and circles by ID
  std::vector<ObjectId> ownerOf_;                 // by key: 0 for a curve of the file
  std::unordered_map<int, Box> sourceBoxes_;      // by key: the box of its ellipse or spline

  // What the drawing was when last read.
  const Drawing* drawing_ = nullptr;
  const void* source_ = nullptr;
  ObjectId lastId_ = 0;
  std::size_t erasedSeen_ = 0;
  std::size_t editedSeen_ = 0;
  std::uint64_t edits_ = 0;
  std::size_t count_ = 0;
};

// The vertices of the region around p among straight segments (trace.h), or nullopt.
std::optional<std::vector<Point>> TraceBoundary(std::span<const SegmentPrimitive> segments,
                                                const Point& p);

}  // namespace trivane::host
