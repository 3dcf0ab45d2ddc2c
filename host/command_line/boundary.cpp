#include "host/command_line/boundary.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <variant>

#include "dxf/document.h"
#include "dxf/model.h"
#include "host/bridge/dxf_bridge.h"
#include "host/command_line/flattened.h"
#include "host/model/ocs.h"

namespace trivane::host {

namespace {

using trace::Curve;

constexpr double kTurn = 2 * std::numbers::pi;

// Chordal tolerance of a flattened arc of a tilted plane (flattened.h states it).
double FlatTolerance(double radius) {
  return std::max(1e-4, 1e-6 * radius);
}

// An arc of the plane of `ocs` from angle `start` through `sweep` (negative: clockwise), as
// straight pieces in plan: the plane is tilted, so the arc is part of an ellipse. None when the
// plane stands upright (it bounds nothing in plan).
void TiltedArc(const Ocs& ocs, const Point& c, double r, double start, double sweep,
               std::vector<Curve>& out) {
  const double lean = std::fabs(ocs.normal().z);
  if (!(lean > 1e-9) || !(r > 0.0) || !std::isfinite(r) || !std::isfinite(sweep))
    return;
  // Pieces by the circle itself: the plan squeezes it (by nz across the tilt), which only brings
  // a chord and the curve closer.
  const double bend = r;
  const double tol = std::min(FlatTolerance(r), bend);
  const double step = std::max(2 * std::acos(1 - tol / bend), 1e-9);
  const int n = std::clamp(static_cast<int>(std::ceil(std::fabs(sweep) / step)), 1, kMaxFlatPieces);
  const auto at = [&](double angle) {
    const Point w = ocs.ToWorld(Point{c.x + r * std::cos(angle), c.y + r * std::sin(angle), c.z});
    return Point{w.x, w.y, 0.0};
  };
  Point previous = at(start);
  for (int i = 1; i <= n; ++i) {
    const Point next = at(start + sweep * i / n);
    out.push_back({previous, next, 0.0});
    previous = next;
  }
}

// An arc anticlockwise about the plane's normal from `start` to `end` (a whole circle when
// `whole`), in plan: in the world's plane and a mirrored one a circular arc with its bulge, a whole
// circle as two halves of bulge 1 (-1 mirrored); in a tilted plane straight pieces.
void ArcCurves(const Ocs& ocs, const Point& c, double r, double start, double end, bool whole,
               std::vector<Curve>& out) {
  if (!(r > 0.0) || !std::isfinite(r))
    return;
  const double sweep = whole ? kTurn : ArcSweep(start, end);
  if (ocs.kind() == Ocs::Kind::kTilted) {
    TiltedArc(ocs, c, r, start, sweep, out);
    return;
  }
  const double mirror = ocs.kind() == Ocs::Kind::kMirrored ? -1.0 : 1.0;
  const auto plan = [&](double x, double y) { return Point{mirror * x, y, 0.0}; };
  if (whole) {
    const Point east = plan(c.x + r, c.y), west = plan(c.x - r, c.y);
    out.push_back({east, west, mirror});
    out.push_back({west, east, mirror});
    return;
  }
  const auto at = [&](double angle) {
    return plan(c.x + r * std::cos(angle), c.y + r * std::sin(angle));
  };
  if (sweep >= kTurn) {
    const Point from = at(start), half = at(start + std::numbers::pi);
    out.push_back({from, half, mirror});
    out.push_back({half, from, mirror});
    return;
  }
  out.push_back({at(start), at(end), mirror * std::tan(sweep / 4.0)});
}

// The curves of a polyline in the plane of `ocs`.
void PolylineCurves(const Ocs& ocs, const PolylineShape& pl, std::vector<Curve>& out) {
  const std::vector<Point>& v = pl.vertices;
  const auto bulge = [&](std::size_t i) {
    return i < pl.bulges.size() && std::isfinite(pl.bulges[i]) ? pl.bulges[i] : 0.0;
  };
  const auto segment = [&](std::size_t i, std::size_t j) {
    switch (ocs.kind()) {
      case Ocs::Kind::kWorld:
        out.push_back({v[i], v[j], bulge(i)});
        return;
      case Ocs::Kind::kMirrored:
        out.push_back({Point{-v[i].x, v[i].y, 0.0}, Point{-v[j].x, v[j].y, 0.0}, -bulge(i)});
        return;
      case Ocs::Kind::kTilted:
        break;
    }
    const Point a{v[i].x, v[i].y, pl.elevation}, b{v[j].x, v[j].y, pl.elevation};
    const double k = bulge(i);
    if (k == 0.0) {
      const Point wa = ocs.ToWorld(a), wb = ocs.ToWorld(b);
      out.push_back({Point{wa.x, wa.y, 0.0}, Point{wb.x, wb.y, 0.0}, 0.0});
      return;
    }
    // The arc's centre lies off the chord's middle, to its left by (1 - k^2) / (4 k) chords.
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double off = (1 - k * k) / (4 * k);
    const Point c{(a.x + b.x) / 2 - dy * off, (a.y + b.y) / 2 + dx * off, pl.elevation};
    TiltedArc(ocs, c, std::hypot(a.x - c.x, a.y - c.y), std::atan2(a.y - c.y, a.x - c.x),
              4 * std::atan(k), out);
  };
  for (std::size_t i = 0; i + 1 < v.size(); ++i)
    segment(i, i + 1);
  if (pl.closed && v.size() > 2)
    segment(v.size() - 1, 0);
}

// The curves of a line, polyline, circle or arc of model space, in plan; none for any other
// entity. Lines are in world coordinates; the others are placed by their extrusion.
std::vector<Curve> EntityCurves(const Drawing& d, const Entity& e) {
  std::vector<Curve> out;
  if (e.owner != d.ModelSpaceId())
    return out;
  if (const auto* line = std::get_if<LineShape>(&e.shape)) {
    out.push_back({line->start, line->end, 0.0});
  } else if (const auto* pl = std::get_if<PolylineShape>(&e.shape)) {
    PolylineCurves(OcsOf(e), *pl, out);
  } else if (const auto* circle = std::get_if<CircleShape>(&e.shape)) {
    ArcCurves(OcsOf(e), circle->center, circle->radius, 0.0, 0.0, true, out);
  } else if (const auto* arc = std::get_if<ArcShape>(&e.shape)) {
    ArcCurves(OcsOf(e), arc->center, arc->radius, arc->startAngle, arc->endAngle, false, out);
  }
  return out;
}

// The box of the curves, arcs included.
Box CurvesBox(const std::vector<Curve>& curves) {
  Box b{curves[0].a.x, curves[0].a.y, curves[0].a.x, curves[0].a.y};
  const auto add = [&](const Box& more) {
    b.minX = std::min(b.minX, more.minX);
    b.minY = std::min(b.minY, more.minY);
    b.maxX = std::max(b.maxX, more.maxX);
    b.maxY = std::max(b.maxY, more.maxY);
  };
  for (const Curve& c : curves) {
    add(Box::FromCorners(c.a, c.b));
    if (c.bulge == 0.0 || !std::isfinite(c.bulge))
      continue;
    // The arc's circle: its centre off the chord's middle as in PolylineCurves.
    const double dx = c.b.x - c.a.x, dy = c.b.y - c.a.y;
    const double off = (1 - c.bulge * c.bulge) / (4 * c.bulge);
    const Point m{(c.a.x + c.b.x) / 2 - dy * off, (c.a.y + c.b.y) / 2 + dx * off, 0.0};
    const double r = std::hypot(c.a.x - m.x, c.a.y - m.y);
    const double from = std::atan2(c.a.y - m.y, c.a.x - m.x);
    const double to = std::atan2(c.b.y - m.y, c.b.x - m.x);
    add(ArcBox(c.bulge > 0 ? ArcPrimitive{m, r, from, to} : ArcPrimitive{m, r, to, from}));
  }
  return b;
}

// Where a box stands against the view.
enum class InView { Wholly, Partly, Not };

InView Where(const Box& b, const Box& view) {
  if (b.maxX < view.minX || b.minX > view.maxX || b.maxY < view.minY || b.minY > view.maxY)
    return InView::Not;
  if (b.minX >= view.minX && b.maxX <= view.maxX && b.minY >= view.minY && b.maxY <= view.maxY)
    return InView::Wholly;
  return InView::Partly;
}

// An object with this box in the view: a box that only overlaps asks the object itself.
bool ObjectInView(const Drawing& d, const Entity& e, const Box& box, const Box& view) {
  const InView where = Where(box, view);
  return where == InView::Wholly || (where == InView::Partly && CrossesBox(d, e, view));
}

// The ellipses and splines of the drawing's DXF source in model space, flattened
// (flattened.h), each with its box.
std::vector<std::pair<std::vector<Curve>, Box>> SourceCurves(const Drawing& d) {
  std::vector<std::pair<std::vector<Curve>, Box>> out;
  const DxfSource* source = DxfSourceOf(d);
  const dxf::Section* section = source ? source->document.FindSection("ENTITIES") : nullptr;
  if (!section)
    return out;
  for (const dxf::Entity& r : section->records) {
    if ((r.type != "ELLIPSE" && r.type != "SPLINE") || dxf::InPaperSpace(r))
      continue;
    const std::vector<Point> v = FlattenedCurve(r);
    if (v.size() < 2)
      continue;
    std::vector<Curve> curves;
    for (std::size_t i = 0; i + 1 < v.size(); ++i)
      curves.push_back({v[i], v[i + 1], 0.0});
    const Box box = CurvesBox(curves);
    out.emplace_back(std::move(curves), box);
  }
  return out;
}

}  // namespace

Box ViewBox(const SystemVariables& v) {
  const double halfHeight = v.VIEWSIZE / 2.0;
  const double halfWidth = halfHeight * kViewAspect;
  return {v.VIEWCTR.x - halfWidth, v.VIEWCTR.y - halfHeight, v.VIEWCTR.x + halfWidth,
          v.VIEWCTR.y + halfHeight};
}

std::vector<Curve> BoundaryCurves(const Drawing& d, const Box& view) {
  std::vector<Curve> out;
  for (const auto& [id, e] : d.entities) {
    const std::vector<Curve> curves = EntityCurves(d, e);
    if (!curves.empty() && ObjectInView(d, e, CurvesBox(curves), view))
      out.insert(out.end(), curves.begin(), curves.end());
  }
  for (const auto& [curves, box] : SourceCurves(d)) {
    if (Where(box, view) != InView::Not)
      out.insert(out.end(), curves.begin(), curves.end());
  }
  return out;
}

// --- The index -----------------------------------------------------------------------------------

void BoundaryIndex::Rebuild(const Drawing& d) {
  std::vector<Curve> curves;
  ownerOf_.clear();
  objects_.clear();
  sourceBoxes_.clear();
  for (const auto& [id, e] : d.entities) {
    std::vector<Curve> mine = EntityCurves(d, e);
    if (mine.empty())
      continue;
    Object& o = objects_[id];
    o.box = CurvesBox(mine);
    for (const Curve& c : mine) {
      o.keys.push_back(static_cast<int>(curves.size()));
      curves.push_back(c);
      ownerOf_.push_back(id);
    }
  }
  for (const auto& [mine, box] : SourceCurves(d)) {
    for (const Curve& c : mine) {
      sourceBoxes_[static_cast<int>(curves.size())] = box;
      curves.push_back(c);
      ownerOf_.push_back(0);
    }
  }
  set_ = trace::BoundarySet(curves);
  drawing_ = &d;
  source_ = d.loadedSource.get();
  lastId_ = d.entities.empty() ? 0 : d.entities.rbegin()->first;
  erasedSeen_ = d.ErasedIds().size();
  editedSeen_ = d.EditedIds().size();
  edits_ = d.LineworkEdits();
  count_ = d.entities.size();
}

void BoundaryIndex::Take(ObjectId id, const Entity& e) {
  std::vector<Curve> mine = EntityCurves(*drawing_, e);
  if (mine.empty())
    return;
  Object& o = objects_[id];
  o.box = CurvesBox(mine);
  for (const Curve& c : mine) {
    const int key = set_.Add(c);
    if (key < 0)
      continue;
    if (ownerOf_.size() <= static_cast<std::size_t>(key))
      ownerOf_.resize(static_cast<std::size_t>(key) + 1, 0);
    ownerOf_[static_cast<std::size_t>(key)] = id;
    o.keys.push_back(key);
  }
}

void BoundaryIndex::Drop(ObjectId id) {
  const auto it = objects_.find(id);
  if (it == objects_.end())
    return;
  for (const int key : it->second.keys)
    set_.Remove(key);
  objects_.erase(it);
}

void BoundaryIndex::Update(const Drawing& d) {
  if (&d != drawing_ || d.loadedSource.get() != source_ || d.LineworkEdits() != edits_ ||
      d.ErasedIds().size() < erasedSeen_ || d.EditedIds().size() < editedSeen_) {
    Rebuild(d);
    return;
  }
  std::size_t erasedOld = 0;
  for (std::size_t i = erasedSeen_; i < d.ErasedIds().size(); ++i) {
    const ObjectId id = d.ErasedIds()[i];
    if (id <= lastId_) {
      ++erasedOld;
      Drop(id);
    }
  }
  // Linework changed in place is taken again as it is now; new entities are read below.
  for (std::size_t i = editedSeen_; i < d.EditedIds().size(); ++i) {
    const ObjectId id = d.EditedIds()[i];
    if (id > lastId_)
      continue;
    Drop(id);
    if (const Entity* e = d.FindEntity(id))
      Take(id, *e);
  }
  std::size_t added = 0;
  for (auto it = d.entities.upper_bound(lastId_); it != d.entities.end(); ++it) {
    ++added;
    Take(it->first, it->second);
  }
  // Anything else (a drawing put in its place, entities taken out another way): read it all.
  if (d.entities.size() != count_ + added - erasedOld) {
    Rebuild(d);
    return;
  }
  if (!d.entities.empty())
    lastId_ = std::max(lastId_, d.entities.rbegin()->first);
  erasedSeen_ = d.ErasedIds().size();
  editedSeen_ = d.EditedIds().size();
  count_ = d.entities.size();
}

std::optional<trace::Region> BoundaryIndex::Trace(const Drawing& d, const Box& view, const Point& p,
                                                  const std::unordered_set<ObjectId>* candidates) {
  Update(d);
  // Whether each object is in view, asked once per trace.
  std::unordered_map<ObjectId, bool> inView;
  const auto filter = [&](int key) {
    const ObjectId id = ownerOf_[static_cast<std::size_t>(key)];
    if (id == 0)
      return !candidates && Where(sourceBoxes_.at(key), view) != InView::Not;
    if (candidates && !candidates->contains(id))
      return false;
    const auto [it, fresh] = inView.try_emplace(id, false);
    if (fresh) {
      const Entity* e = d.FindEntity(id);
      it->second = e && ObjectInView(d, *e, objects_.at(id).box, view);
    }
    return it->second;
  };
  return set_.TraceWithIslands(p, filter);
}

std::optional<std::vector<Point>> TraceBoundary(std::span<const SegmentPrimitive> segments,
                                                const Point& p) {
  std::vector<Curve> curves;
  curves.reserve(segments.size());
  for (const SegmentPrimitive& s : segments)
    curves.push_back({s.a, s.b, 0.0});
  std::optional<trace::Outline> o = trace::TraceRegion(curves, p);
  if (!o)
    return std::nullopt;
  return std::move(o->vertices);
}

}  // namespace trivane::host
