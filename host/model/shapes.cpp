/*
 * Turns entities into plan primitives (segments, circles, arcs and text quads) and answers
 * geometric questions about them: crossing or lying inside a box, distance to a point, and drawing
 * extents. AppendPrimitives walks an entity's shape and descends into block references. Each level
 * is mapped by InsertMap and then placed in the world by the entity's OCS, and an ExpansionBudget
 * throws ExpansionError once too many parts or primitives have been made. Extents avoids full
 * expansion: OutlineCache stores, per block and depth, a convex hull with its exact circles and
 * arcs. ApplyPlacement moves an entity's stored data by first restating a world placement in the
 * entity's OCS.
 */
#include "host/model/shapes.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <numbers>
#include <utility>

#include "base/utf8.h"
#include "host/model/ocs.h"

namespace trivane::host {
namespace {

// Merges several lambdas into one visitor so that std::visit can pick the overload for each
// alternative.
template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

// References nested this deep add no primitives, which also ends a block that contains a reference
// to itself.
constexpr int kMaxInsertDepth = 16;
constexpr double kTurn = 2 * std::numbers::pi;

// The angle in [0, 2 pi).
double Normalized(double a) {
  // fmod keeps the sign of its argument: -pi/2 gives -pi/2, and adding a turn makes it 3pi/2.
  double r = std::fmod(a, kTurn);
  if (r < 0.0)
    r += kTurn;
  // A tiny negative r plus kTurn can round to exactly kTurn, which is folded to 0 to keep the
  // result in [0, 2 pi).
  return r >= kTurn ? 0.0 : r;
}

// Whether the direction `angle` lies on the arc, ends included.
bool OnArc(const ArcPrimitive& a, double angle) {
  // Example: start 350°, end 10° gives a sweep of 20°; the direction 0° is 10° past the start, so
  // it lies on the arc.
  return Normalized(angle - a.start) <= ArcSweep(a.start, a.end);
}

Point ArcPoint(const Point& center, double radius, double angle) {
  return {center.x + radius * std::cos(angle), center.y + radius * std::sin(angle), center.z};
}

// An arc after a map that scales x by sx and y by sy (of equal size), turns by `rotation` and
// puts the centre at `center`: a map that mirrors runs the arc the other way.
ArcPrimitive MapArc(const ArcPrimitive& a, double sx, double sy, double rotation,
                    const Point& center) {
  // Mirroring an axis flips the sign of the matching sine or cosine. atan2 gives a result in (-pi,
  // pi], and the rotation is then added without normalising.
  const auto turn = [&](double angle) {
    return std::atan2(std::sin(angle) * (sy < 0 ? -1.0 : 1.0),
                      std::cos(angle) * (sx < 0 ? -1.0 : 1.0)) +
           rotation;
  };
  const double radius = a.radius * std::max(std::fabs(sx), std::fabs(sy));
  // Exactly one negative scale reverses orientation, so the ends swap. Example: the arc 0..pi/2
  // under sx = -1 maps its ends to pi and pi/2, and after the swap it runs from pi/2 to pi, which
  // is the mirrored quarter.
  if ((sx < 0) != (sy < 0))
    return ArcPrimitive{center, radius, turn(a.end), turn(a.start)};
  return ArcPrimitive{center, radius, turn(a.start), turn(a.end)};
}

// Points along an arc of the plane of `ocs`, `sides` to a full turn, in world coordinates.
void TiltedCurve(const Ocs& ocs, const ArcPrimitive& a, std::vector<Primitive>& out) {
  // A full circle is passed with start = end = 0, which ArcSweep reads as a whole turn.
  const double sweep = ArcSweep(a.start, a.end);
  // The number of segments grows with the sweep and is at least 2: a quarter turn gets a quarter
  // of kTiltedCurveSides, rounded up.
  const int n = std::max(2, static_cast<int>(std::ceil(sweep / kTurn * kTiltedCurveSides)));
  // Each point is computed in the plane and then mapped to the world, so a tilted circle becomes a
  // polygon following its plan ellipse.
  Point previous = ocs.ToWorld(ArcPoint(a.center, a.radius, a.start));
  for (int i = 1; i <= n; ++i) {
    const Point next = ocs.ToWorld(ArcPoint(a.center, a.radius, a.start + sweep * i / n));
    out.push_back(SegmentPrimitive{previous, next});
    previous = next;
  }
}

// The primitives of an entity in its object coordinate system, from `first` on, placed in the
// world.
void PlaceInWorld(const Ocs& ocs, std::vector<Primitive>& out, std::size_t first) {
  if (ocs.kind() == Ocs::Kind::kWorld)
    return;
  // Results are collected apart from out because a single tilted curve expands into several
  // segments.
  std::vector<Primitive> placed;
  for (std::size_t i = first; i < out.size(); ++i) {
    std::visit(Overloaded{
                   [&](const SegmentPrimitive& s) {
                     placed.push_back(SegmentPrimitive{ocs.ToWorld(s.a), ocs.ToWorld(s.b)});
                   },
                   [&](const QuadPrimitive& q) {
                     QuadPrimitive w;
                     for (std::size_t k = 0; k < 4; ++k)
                       w.corners[k] = ocs.ToWorld(q.corners[k]);
                     placed.push_back(w);
                   },
                   [&](const CirclePrimitive& c) {
                     // A mirrored plane keeps circles as circles: only the centre moves, to (-x,
                     // y).
                     if (ocs.kind() == Ocs::Kind::kMirrored)
                       placed.push_back(CirclePrimitive{ocs.ToWorld(c.center), c.radius});
                     else
                       TiltedCurve(ocs, ArcPrimitive{c.center, c.radius, 0.0, 0.0}, placed);
                   },
                   [&](const ArcPrimitive& a) {
                     // Mirroring about the y axis reverses the arc's direction. MapArc's radius
                     // factor is max(|-1|, 1) = 1, and it takes the centre already mapped to the
                     // world.
                     if (ocs.kind() == Ocs::Kind::kMirrored)
                       placed.push_back(MapArc(a, -1.0, 1.0, 0.0, ocs.ToWorld(a.center)));
                     else
                       TiltedCurve(ocs, a, placed);
                   },
               },
               out[i]);
  }
  // Only the entries from `first` on are replaced; primitives that other entities appended earlier
  // stay untouched.
  out.resize(first);
  out.insert(out.end(), placed.begin(), placed.end());
}

// z is dropped; callers add back the z they need.
Point Rotated(double x, double y, double angle) {
  const double c = std::cos(angle), s = std::sin(angle);
  return Point{x * c - y * s, x * s + y * c, 0.0};
}

// Offset of the justification point from the left baseline point, in the text's own axes.
Point AnchorOffset(std::int32_t alignment, double w, double h) {
  // Example: alignment 7 with w = 10 and h = 2 sets x = 5 in the switch, then y = h below, which
  // gives (5, 2).
  double x = 0.0, y = 0.0;
  switch (alignment) {
    case 1:
    case 7:
    case 10:
    case 13:
      x = w / 2;
      break;
    case 2:
    case 8:
    case 11:
    case 14:
      x = w;
      break;
    case 4:
      x = w / 2;
      y = h / 2;
      break;
    default:  // left, aligned and fit stay on the left baseline point
      break;
  }
  // This check runs after the switch and sets y for codes 6–11. Code 4 lies outside both ranges,
  // so it keeps the h/2 set above.
  if (alignment >= 6 && alignment <= 8)
    y = h;
  else if (alignment >= 9 && alignment <= 11)
    y = h / 2;
  return Point{x, y, 0.0};
}

// The affine map of a block reference from block coordinates into its owner's coordinates.
struct InsertMap {
  Point blockOrigin;
  Point insertion;
  // These are the reference's own x, y and z scales and rotation, applied about blockOrigin.
  double sx = 1.0, sy = 1.0, sz = 1.0, rotation = 0.0;

  Point Apply(const Point& p) const {
    // The point is taken relative to the block origin, scaled, rotated, then moved to the
    // insertion point. Example: origin (0,0), insertion (10,0), scale 2, rotation pi/2 and point
    // (1,0) give (2,0), then (0,2), then (10,2). z is scaled only.
    const Point r = Rotated((p.x - blockOrigin.x) * sx, (p.y - blockOrigin.y) * sy, rotation);
    return Point{insertion.x + r.x, insertion.y + r.y, insertion.z + (p.z - blockOrigin.z) * sz};
  }
  Primitive Apply(const Primitive& prim) const {
    return std::visit(Overloaded{
                          [&](const SegmentPrimitive& s) -> Primitive {
                            return SegmentPrimitive{Apply(s.a), Apply(s.b)};
                          },
                          [&](const CirclePrimitive& c) -> Primitive {
                            // Unequal scales would make an ellipse; the larger scale bounds it.
                            return CirclePrimitive{
                                Apply(c.center), c.radius * std::max(std::fabs(sx), std::fabs(sy))};
                          },
                          [&](const QuadPrimitive& q) -> Primitive {
                            QuadPrimitive out;
                            for (std::size_t i = 0; i < 4; ++i)
                              out.corners[i] = Apply(q.corners[i]);
                            return out;
                          },
                          [&](const ArcPrimitive& a) -> Primitive {
                            // Unequal scales as for a circle.
                            return MapArc(a, sx, sy, rotation, Apply(a.center));
                          },
                      },
                      prim);
  }
};

// Parts visited and primitives made, counted against kMaxExpansion.
struct ExpansionBudget {
  // Counts across the whole expansion of one top-level entity, because one budget is passed down
  // through every nested call.
  std::int64_t used = 0;
  void Spend(std::int64_t n) {
    used += n;
    // Throws as soon as the running total exceeds the limit, so a runaway expansion stops partway
    // rather than finishing.
    if (used > kMaxExpansion)
      throw ExpansionError("block references expand to more than " + std::to_string(kMaxExpansion) +
                           " parts");
  }
};

// depth counts reference levels above e. Primitives are appended to out in world coordinates.
void AppendPrimitives(const Drawing& d, const Entity& e, int depth, std::vector<Primitive>& out,
                      ExpansionBudget& budget) {
  budget.Spend(1);
  // Records where this entity's primitives begin, so that PlaceInWorld converts only those. Nested
  // parts are chained in order: part OCS, then block coordinates, then the reference's OCS.
  const std::size_t first = out.size();
  std::visit(Overloaded{
                 [&](const LineShape& l) {
                   out.push_back(SegmentPrimitive{l.start, l.end});
                 },
                 [&](const PolylineShape& p) {
                   const std::size_t n = p.vertices.size();
                   auto at = [&](std::size_t i) {
                     return Point{p.vertices[i].x, p.vertices[i].y, p.elevation};
                   };
                   // A single vertex still yields a zero-length segment, so the polyline can be
                   // picked and found inside a box.
                   if (n == 1)
                     out.push_back(SegmentPrimitive{at(0), at(0)});
                   for (std::size_t i = 0; i + 1 < n; ++i)
                     out.push_back(SegmentPrimitive{at(i), at(i + 1)});
                   // The closing segment needs three or more vertices; with two it would repeat
                   // the only segment.
                   if (p.closed && n > 2)
                     out.push_back(SegmentPrimitive{at(n - 1), at(0)});
                 },
                 [&](const TextShape& t) { out.push_back(QuadPrimitive{TextBox(t)}); },
                 [&](const CircleShape& c) {
                   out.push_back(CirclePrimitive{c.center, c.radius});
                 },
                 [&](const InsertShape& ins) {
                   const BlockRecord* block = d.FindBlock(ins.block);
                   // A missing block or a depth at the limit adds nothing, which InsideBox then
                   // treats as not inside.
                   if (!block || depth >= kMaxInsertDepth)
                     return;
                   const InsertMap map{block->origin, ins.insertion, ins.xscale,
                                       ins.yscale,    ins.zscale,    ins.rotation};
                   // Each reference scans every entity of the drawing; parts come in the drawing's
                   // entity order.
                   for (const auto& [id, part] : d.entities) {
                     if (part.owner != block->id)
                       continue;
                     std::vector<Primitive> inner;
                     AppendPrimitives(d, part, depth + 1, inner, budget);
                     // Primitives count as well as visits. Example: a reference to a block of 3
                     // lines spends 1 for the reference, 1 per line and 1 per line's segment, 7 in
                     // all.
                     budget.Spend(static_cast<std::int64_t>(inner.size()));
                     for (const Primitive& prim : inner)
                       out.push_back(map.Apply(prim));
                   }
                 },
                 [&](const LeaderShape& l) {
                   for (std::size_t i = 0; i + 1 < l.vertices.size(); ++i)
                     out.push_back(SegmentPrimitive{l.vertices[i], l.vertices[i + 1]});
                 },
                 [&](const PointShape& p) {
                   // A point becomes a zero-length segment, which gives it a plan distance and a
                   // box test.
                   out.push_back(SegmentPrimitive{p.position, p.position});
                 },
                 [&](const ArcShape& a) {
                   out.push_back(ArcPrimitive{a.center, a.radius, a.startAngle, a.endAngle});
                 },
             },
             e.shape);
  // Runs for every shape: world entities return at once, and references also place their mapped
  // parts.
  PlaceInWorld(OcsOf(e), out, first);
}

// The points where the segment a-b meets the circle.
std::vector<Point> SegmentCircle(const Point& a, const Point& b, const Point& c, double r) {
  // Solves |a + t(b - a) - c| = r as a quadratic in t, using plan coordinates only.
  const double dx = b.x - a.x, dy = b.y - a.y;
  const double fx = a.x - c.x, fy = a.y - c.y;
  const double qa = dx * dx + dy * dy;
  std::vector<Point> out;
  // A zero-length segment has no direction and gives no points.
  if (qa == 0.0)
    return out;
  const double qb = 2 * (fx * dx + fy * dy);
  const double qc = fx * fx + fy * fy - r * r;
  const double disc = qb * qb - 4 * qa * qc;
  if (disc < 0.0)
    return out;
  const double root = std::sqrt(disc);
  // Only roots with t in [0, 1] lie on the segment. A tangent gives the same point twice, and the
  // points have z = 0.
  for (const double t : {(-qb - root) / (2 * qa), (-qb + root) / (2 * qa)}) {
    if (t >= 0.0 && t <= 1.0)
      out.push_back(Point{a.x + t * dx, a.y + t * dy, 0.0});
  }
  return out;
}

// Liang-Barsky: does the segment a-b meet the box (boundary included)?
bool SegmentMeetsBox(const Point& a, const Point& b, const Box& box) {
  double t0 = 0.0, t1 = 1.0;
  const double dx = b.x - a.x, dy = b.y - a.y;
  // For each side, p is the rate of approach and q the current distance inside; pairs follow left,
  // right, bottom, top.
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {a.x - box.minX, box.maxX - a.x, a.y - box.minY, box.maxY - a.y};
  for (int i = 0; i < 4; ++i) {
    // A segment parallel to a side misses the box when it lies outside that side (q < 0).
    if (p[i] == 0.0) {
      if (q[i] < 0.0)
        return false;
      continue;
    }
    const double t = q[i] / p[i];
    // p < 0 means the segment enters across this side, which raises t0; otherwise it leaves, which
    // lowers t1.
    if (p[i] < 0.0)
      t0 = std::max(t0, t);
    else
      t1 = std::min(t1, t);
    if (t0 > t1)
      return false;
  }
  return true;
}

// Positive when b lies to the left of the direction from o to a.
double Cross(const Point& o, const Point& a, const Point& b) {
  return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

// Inside or on a convex quadrilateral of either orientation.
bool InsideQuad(const QuadPrimitive& q, const Point& p) {
  bool hasPos = false, hasNeg = false;
  for (std::size_t i = 0; i < 4; ++i) {
    const double c = Cross(q.corners[i], q.corners[(i + 1) % 4], p);
    hasPos = hasPos || c > 0.0;
    hasNeg = hasNeg || c < 0.0;
  }
  // The point is inside when no two edges see it on opposite sides. A zero cross product, which
  // means on an edge, agrees with either sign.
  return !(hasPos && hasNeg);
}

double PlanDistance(const Point& a, const Point& b) {
  return std::hypot(a.x - b.x, a.y - b.y);
}

double DistanceToSegment(const Point& p, const Point& a, const Point& b) {
  const double dx = b.x - a.x, dy = b.y - a.y;
  const double len2 = dx * dx + dy * dy;
  if (len2 == 0.0)
    return PlanDistance(p, a);
  // The projection onto the line is clamped to the segment, so points beyond an end measure to
  // that end.
  const double t = std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / len2, 0.0, 1.0);
  return PlanDistance(p, Point{a.x + t * dx, a.y + t * dy, 0.0});
}

bool PrimitiveCrosses(const Primitive& prim, const Box& box) {
  return std::visit(
      Overloaded{
          [&](const SegmentPrimitive& s) { return SegmentMeetsBox(s.a, s.b, box); },
          [&](const CirclePrimitive& c) {
            // The curve meets the box when the box's nearest point is within the
            // radius and its farthest corner is not inside the circle.
            const double nx = std::clamp(c.center.x, box.minX, box.maxX);
            const double ny = std::clamp(c.center.y, box.minY, box.maxY);
            const double nearest = std::hypot(nx - c.center.x, ny - c.center.y);
            const double fx =
                std::max(std::fabs(box.minX - c.center.x), std::fabs(box.maxX - c.center.x));
            const double fy =
                std::max(std::fabs(box.minY - c.center.y), std::fabs(box.maxY - c.center.y));
            // Example: a unit circle at the origin and the box [-0.5, 0.5]² give nearest 0 and
            // farthest corner about 0.707 < 1, so the box lies wholly inside the disc and is not
            // crossed.
            return nearest <= c.radius && std::hypot(fx, fy) >= c.radius;
          },
          [&](const QuadPrimitive& q) {
            for (std::size_t i = 0; i < 4; ++i) {
              if (SegmentMeetsBox(q.corners[i], q.corners[(i + 1) % 4], box))
                return true;
            }
            // With no edge meeting the box, the box is either outside or wholly inside the quad,
            // and one box corner tells which. A quad wholly inside the box was already caught by
            // its edges.
            return InsideQuad(q, Point{box.minX, box.minY, 0.0});
          },
          [&](const ArcPrimitive& a) {
            // An end in the box, or the arc crossing one of the box's sides.
            if (box.Contains(ArcPoint(a.center, a.radius, a.start)) ||
                box.Contains(ArcPoint(a.center, a.radius, a.end)))
              return true;
            const Point corners[4] = {{box.minX, box.minY, 0.0},
                                      {box.maxX, box.minY, 0.0},
                                      {box.maxX, box.maxY, 0.0},
                                      {box.minX, box.maxY, 0.0}};
            // Each box side is tested against the full circle, then each hit is kept only if its
            // direction lies on the arc.
            for (std::size_t i = 0; i < 4; ++i) {
              for (const Point& p :
                   SegmentCircle(corners[i], corners[(i + 1) % 4], a.center, a.radius)) {
                if (OnArc(a, std::atan2(p.y - a.center.y, p.x - a.center.x)))
                  return true;
              }
            }
            return false;
          },
      },
      prim);
}

bool PrimitiveInside(const Primitive& prim, const Box& box) {
  return std::visit(
      Overloaded{
          [&](const SegmentPrimitive& s) { return box.Contains(s.a) && box.Contains(s.b); },
          [&](const CirclePrimitive& c) {
            // The circle's full extent must fit, edges included.
            return c.center.x - c.radius >= box.minX && c.center.x + c.radius <= box.maxX &&
                   c.center.y - c.radius >= box.minY && c.center.y + c.radius <= box.maxY;
          },
          [&](const QuadPrimitive& q) {
            return std::all_of(q.corners.begin(), q.corners.end(),
                               [&](const Point& p) { return box.Contains(p); });
          },
          [&](const ArcPrimitive& a) {
            // Uses the arc's tight box, so an arc inside the box never needs its full circle to
            // fit.
            const Box b = ArcBox(a);
            return b.minX >= box.minX && b.maxX <= box.maxX && b.minY >= box.minY &&
                   b.maxY <= box.maxY;
          },
      },
      prim);
}

double PrimitiveDistance(const Primitive& prim, const Point& p) {
  return std::visit(
      Overloaded{
          [&](const SegmentPrimitive& s) { return DistanceToSegment(p, s.a, s.b); },
          [&](const CirclePrimitive& c) { return std::fabs(PlanDistance(p, c.center) - c.radius); },
          [&](const QuadPrimitive& q) {
            // A text quad counts as filled, so any point inside it is at distance 0.
            if (InsideQuad(q, p))
              return 0.0;
            double best = std::numeric_limits<double>::infinity();
            for (std::size_t i = 0; i < 4; ++i)
              best = std::min(best, DistanceToSegment(p, q.corners[i], q.corners[(i + 1) % 4]));
            return best;
          },
          [&](const ArcPrimitive& a) {
            // When the direction to p lies on the arc, the radial gap is the distance; otherwise
            // the nearer end is.
            if (OnArc(a, std::atan2(p.y - a.center.y, p.x - a.center.x)))
              return std::fabs(PlanDistance(p, a.center) - a.radius);
            return std::min(PlanDistance(p, ArcPoint(a.center, a.radius, a.start)),
                            PlanDistance(p, ArcPoint(a.center, a.radius, a.end)));
          },
      },
      prim);
}

}  // namespace

Box Box::FromCorners(const Point& a, const Point& b) {
  // The corners may come in any order; the box is normalised to min and max.
  return Box{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

bool Box::Contains(const Point& p) const {
  return p.x >= minX && p.x <= maxX && p.y >= minY && p.y <= maxY;
}

double ArcSweep(double start, double end) {
  // Equal ends mean a full turn. Example: start 3pi/2 and end pi/2 sweep pi.
  const double sweep = Normalized(end - start);
  return sweep > 0.0 ? sweep : kTurn;
}

Box ArcBox(const ArcPrimitive& a) {
  // The ends bound the arc except where it passes an axis extreme, which the loop adds. z is left
  // out.
  Box b =
      Box::FromCorners(ArcPoint(a.center, a.radius, a.start), ArcPoint(a.center, a.radius, a.end));
  const Point quarters[4] = {{a.center.x + a.radius, a.center.y, 0.0},
                             {a.center.x, a.center.y + a.radius, 0.0},
                             {a.center.x - a.radius, a.center.y, 0.0},
                             {a.center.x, a.center.y - a.radius, 0.0}};
  for (int quarter = 0; quarter < 4; ++quarter) {
    // The loop index doubles as the direction 0, pi/2, pi, 3pi/2, matching the order of quarters.
    if (!OnArc(a, quarter * std::numbers::pi / 2))
      continue;
    const Point& p = quarters[quarter];
    b.minX = std::min(b.minX, p.x);
    b.minY = std::min(b.minY, p.y);
    b.maxX = std::max(b.maxX, p.x);
    b.maxY = std::max(b.maxY, p.y);
  }
  return b;
}

double EstimatedTextWidth(const TextShape& t) {
  double em = 0.0;
  for (char32_t c : DecodeUtf8(t.string))
    em += IsEastAsianWide(c) ? 1.0 : 0.8;
  return em * t.height * t.widthFactor;
}

std::array<Point, 4> TextBox(const TextShape& t) {
  const double w = EstimatedTextWidth(t), h = t.height;
  // The corners run anticlockwise from the insertion point on the baseline, before rotation.
  const double local[4][2] = {{0, 0}, {w, 0}, {w, h}, {0, h}};
  std::array<Point, 4> box;
  for (std::size_t i = 0; i < 4; ++i) {
    const Point r = Rotated(local[i][0], local[i][1], t.rotation);
    box[i] = Point{t.insertion.x + r.x, t.insertion.y + r.y, t.insertion.z};
  }
  return box;
}

Point InsertionFromAnchor(const TextShape& t, const Point& anchor) {
  // Undoes AnchorFromInsertion for the same alignment: the rotated anchor offset is subtracted
  // from the anchor.
  const Point off = AnchorOffset(t.alignment, EstimatedTextWidth(t), t.height);
  const Point r = Rotated(off.x, off.y, t.rotation);
  return Point{anchor.x - r.x, anchor.y - r.y, anchor.z};
}

Point AnchorFromInsertion(const TextShape& t, std::int32_t alignment) {
  // Takes the alignment as an argument instead of t.alignment, so a caller can ask where the
  // anchor of another alignment would fall.
  const Point off = AnchorOffset(alignment, EstimatedTextWidth(t), t.height);
  const Point r = Rotated(off.x, off.y, t.rotation);
  return Point{t.insertion.x + r.x, t.insertion.y + r.y, t.insertion.z};
}

std::vector<Primitive> Primitives(const Drawing& d, const Entity& e) {
  std::vector<Primitive> out;
  // Each call gets a fresh budget, and can throw ExpansionError.
  ExpansionBudget budget;
  AppendPrimitives(d, e, 0, out, budget);
  return out;
}

bool CrossesBox(const Drawing& d, const Entity& e, const Box& box) {
  const auto prims = Primitives(d, e);
  // A segment or circle lying wholly in the box also counts, since both tests report any overlap.
  return std::any_of(prims.begin(), prims.end(),
                     [&](const Primitive& p) { return PrimitiveCrosses(p, box); });
}

bool InsideBox(const Drawing& d, const Entity& e, const Box& box) {
  const auto prims = Primitives(d, e);
  // An entity with no primitives, such as a reference to a missing block, is never inside.
  return !prims.empty() && std::all_of(prims.begin(), prims.end(),
                                       [&](const Primitive& p) { return PrimitiveInside(p, box); });
}

double DistanceToEntity(const Drawing& d, const Entity& e, const Point& p) {
  double best = std::numeric_limits<double>::infinity();
  // Infinity when the entity has no primitives, so no finite tolerance takes it.
  for (const Primitive& prim : Primitives(d, e))
    best = std::min(best, PrimitiveDistance(prim, p));
  return best;
}

namespace {

// What bounds a block's parts under any placement: the convex hull of their corner points (an
// affine map keeps a hull a hull), their circles and their arcs. Computed once per block definition
// and nesting depth, so that nested references cost their number of definitions, not the number of
// parts they would expand to.
struct Outline {
  // Corner points, reduced to their convex hull by Tighten.
  std::vector<Point> points;
  std::vector<CirclePrimitive> circles;
  std::vector<ArcPrimitive> arcs;
};

// More circles than this in one outline (only nesting makes that many) are replaced by
// circumscribed polygons, at most 0.5% wider than the circle, so that an outline stays small
// however deep the nesting.
constexpr std::size_t kMaxOutlineCircles = 4096;
// With 32 sides, 1/cos(pi/32) is about 1.0048, the 0.5% bound stated above.
constexpr int kCircleSides = 32;

double Finite(double v) {
  // Maps ±infinity to the largest finite values. Callers drop NaN first, because clamp would pass
  // it through.
  return std::clamp(v, std::numeric_limits<double>::lowest(), std::numeric_limits<double>::max());
}

// Andrew's monotone chain; collinear points are dropped. Coordinates that are not numbers are
// left out, infinities are taken as the largest finite values.
std::vector<Point> ConvexHull(std::vector<Point> points) {
  std::vector<Point> in;
  in.reserve(points.size());
  for (const Point& p : points) {
    if (!std::isnan(p.x) && !std::isnan(p.y))
      in.push_back(Point{Finite(p.x), Finite(p.y), 0.0});
  }
  // Points are sorted by x, then y, and exact duplicates are removed before the chain is built.
  std::sort(in.begin(), in.end(),
            [](const Point& a, const Point& b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
  in.erase(std::unique(in.begin(), in.end(),
                       [](const Point& a, const Point& b) { return a.x == b.x && a.y == b.y; }),
           in.end());
  if (in.size() <= 2)
    return in;
  // Halved coordinates keep the cross product finite for the largest doubles.
  const auto cross = [](const Point& o, const Point& a, const Point& b) {
    return (a.x / 2 - o.x / 2) * (b.y / 2 - o.y / 2) - (a.y / 2 - o.y / 2) * (b.x / 2 - o.x / 2);
  };
  // Holds the lower and upper chains together; 2n is enough space for both.
  std::vector<Point> hull(2 * in.size());
  std::size_t k = 0;
  for (std::size_t i = 0; i < in.size(); ++i) {
    // Pops while the turn is not strictly left, which also drops collinear points.
    while (k >= 2 && !(cross(hull[k - 2], hull[k - 1], in[i]) > 0))
      --k;
    hull[k++] = in[i];
  }
  // Builds the upper chain from the second-last point down. `lower` stops it from popping points
  // of the finished lower chain.
  for (std::size_t i = in.size() - 1, lower = k + 1; i-- > 0;) {
    while (k >= lower && !(cross(hull[k - 2], hull[k - 1], in[i]) > 0))
      --k;
    hull[k++] = in[i];
  }
  // The chain ends back at the first point, which is dropped. The hull is anticlockwise.
  hull.resize(k - 1);
  return hull;
}

void AddToOutline(const Primitive& prim, Outline& out) {
  // Segments and quads contribute only their corners; circles and arcs are kept exact.
  std::visit(Overloaded{
                 [&](const SegmentPrimitive& s) {
                   out.points.push_back(s.a);
                   out.points.push_back(s.b);
                 },
                 [&](const CirclePrimitive& c) { out.circles.push_back(c); },
                 [&](const QuadPrimitive& q) {
                   out.points.insert(out.points.end(), q.corners.begin(), q.corners.end());
                 },
                 [&](const ArcPrimitive& a) { out.arcs.push_back(a); },
             },
             prim);
}

void Tighten(Outline& o) {
  if (o.circles.size() > kMaxOutlineCircles) {
    const double step = 2 * std::numbers::pi / kCircleSides;
    // Vertices at this radius make each polygon edge tangent to the circle, so the polygon
    // contains it.
    const double reach = 1.0 / std::cos(step / 2);
    for (const CirclePrimitive& c : o.circles) {
      for (int i = 0; i < kCircleSides; ++i)
        o.points.push_back(Point{c.center.x + c.radius * reach * std::cos(i * step),
                                 c.center.y + c.radius * reach * std::sin(i * step), 0.0});
    }
    o.circles.clear();
  }
  if (o.arcs.size() > kMaxOutlineCircles) {
    // Each arc by the polygon of its tangents at every step and at its ends.
    const double step = 2 * std::numbers::pi / kCircleSides;
    for (const ArcPrimitive& a : o.arcs) {
      const double sweep = ArcSweep(a.start, a.end);
      // Each piece spans at most one step, and its tangents at the ends meet at radius/cos(half).
      // Example: a quarter arc gets n = 8 and half = pi/32.
      const int n = std::max(1, static_cast<int>(std::ceil(sweep / step)));
      const double half = sweep / n / 2;
      o.points.push_back(ArcPoint(a.center, a.radius, a.start));
      for (int i = 0; i < n; ++i)
        o.points.push_back(
            ArcPoint(a.center, a.radius / std::cos(half), a.start + half * (2 * i + 1)));
      o.points.push_back(ArcPoint(a.center, a.radius, a.end));
    }
    o.arcs.clear();
  }
  // Runs every time, so the points shrink to the hull even when no circles or arcs were converted.
  o.points = ConvexHull(std::move(o.points));
}

class OutlineCache {
 public:
  // Keeps a reference to the drawing, and pointers to its entities once parts_ is built; both must
  // outlive the cache and the drawing must not change meanwhile.
  explicit OutlineCache(const Drawing& d) : d_(d) {}

  // The outline of one entity at a nesting depth, as AppendPrimitives would expand it.
  void AddEntity(const Entity& e, int depth, Outline& out) {
    const InsertShape* ins = std::get_if<InsertShape>(&e.shape);
    if (!ins) {
      // Not a reference: nothing below calls back here, so one list serves every entity.
      prims_.clear();
      ExpansionBudget budget;
      // Same expansion as Primitives, but started at this depth with its own budget.
      AppendPrimitives(d_, e, depth, prims_, budget);
      for (const Primitive& prim : prims_)
        AddToOutline(prim, out);
      return;
    }
    const BlockRecord* block = d_.FindBlock(ins->block);
    // The same cut-offs as AppendPrimitives, so the outline matches what expansion would draw.
    if (!block || depth >= kMaxInsertDepth)
      return;
    const InsertMap map{block->origin, ins->insertion, ins->xscale,
                        ins->yscale,   ins->zscale,    ins->rotation};
    // Holding this reference is sound across the recursive inserts below, because std::map never
    // moves its nodes.
    const Outline& inner = BlockOutline(block->id, depth + 1);
    // In the reference's object coordinate system, then placed in the world.
    std::vector<Primitive> placed;
    // Only circles and arcs go through PlaceInWorld. A tilted plane turns them into segments,
    // which AddToOutline adds as points.
    for (const CirclePrimitive& c : inner.circles)
      placed.push_back(map.Apply(Primitive{c}));
    for (const ArcPrimitive& a : inner.arcs)
      placed.push_back(map.Apply(Primitive{a}));
    const Ocs ocs = OcsOf(e);
    PlaceInWorld(ocs, placed, 0);
    for (const Point& p : inner.points)
      out.points.push_back(ocs.ToWorld(map.Apply(p)));
    for (const Primitive& prim : placed)
      AddToOutline(prim, out);
  }

 private:
  const Outline& BlockOutline(ObjectId block, int depth) {
    // The key includes the depth because the depth limit can cut the same block differently at
    // different levels.
    const auto key = std::make_pair(block, depth);
    if (const auto it = outlines_.find(key); it != outlines_.end())
      return it->second;
    if (!partsMade_) {
      // Groups every entity by owner in a single pass, in the drawing's order, so later lookups by
      // block skip the full scan.
      for (const auto& [id, e] : d_.entities)
        parts_[e.owner].push_back(&e);
      partsMade_ = true;
    }
    Outline o;
    if (const auto parts = parts_.find(block); parts != parts_.end()) {
      for (const Entity* part : parts->second)
        AddEntity(*part, depth, o);
    }
    Tighten(o);
    // emplace gives back the stored outline, which later calls find by key.
    return outlines_.emplace(key, std::move(o)).first->second;
  }

  const Drawing& d_;
  std::vector<Primitive> prims_;
  bool partsMade_ = false;  // parts_ is made at the first reference
  // Owner ID to its entities. The pointers refer into d_.entities.
  std::map<ObjectId, std::vector<const Entity*>> parts_;
  // Memoised outlines, keyed by block ID and nesting depth.
  std::map<std::pair<ObjectId, int>, Outline> outlines_;
};

}  // namespace

std::pair<Point, Point> Extents(const Drawing& d) {
  // The bounds start inverted so that the first added point sets both ends.
  double minX = 1e20, minY = 1e20, maxX = -1e20, maxY = -1e20;
  bool any = false;
  auto add = [&](double x, double y) {
    if (std::isnan(x) || std::isnan(y))
      return;
    minX = std::min(minX, Finite(x));
    minY = std::min(minY, Finite(y));
    maxX = std::max(maxX, Finite(x));
    maxY = std::max(maxY, Finite(y));
    any = true;
  };
  OutlineCache cache(d);
  const ObjectId ms = d.ModelSpaceId();
  Outline o;
  for (const auto& [id, e] : d.entities) {
    if (e.owner != ms)
      continue;
    // One outline is reused across entities and cleared for each.
    o.points.clear();
    o.circles.clear();
    o.arcs.clear();
    cache.AddEntity(e, 0, o);
    for (const Point& p : o.points)
      add(p.x, p.y);
    for (const CirclePrimitive& c : o.circles) {
      // A circle adds the two opposite corners of its bounding square.
      add(c.center.x - c.radius, c.center.y - c.radius);
      add(c.center.x + c.radius, c.center.y + c.radius);
    }
    for (const ArcPrimitive& a : o.arcs) {
      const Box b = ArcBox(a);
      add(b.minX, b.minY);
      add(b.maxX, b.maxY);
    }
  }
  // With nothing to measure, an inverted box (min 1e20, max -1e20) marks the empty drawing.
  if (!any)
    return {Point{1e20, 1e20, 1e20}, Point{-1e20, -1e20, -1e20}};
  return {Point{minX, minY, 0.0}, Point{maxX, maxY, 0.0}};
}

Point Placement::Apply(const Point& p) const {
  // The point is scaled and rotated about origin, then offset. Example: origin (1,0), scale 1,
  // rotation pi/2 and point (2,0) give (1,1). z is scaled only.
  const Point r = Rotated((p.x - origin.x) * scale, (p.y - origin.y) * scale, rotation);
  return Point{origin.x + r.x + offset.x, origin.y + r.y + offset.y,
               origin.z + (p.z - origin.z) * scale + offset.z};
}

Placement Placement::Move(const Point& from, const Point& to) {
  Placement p;
  // Only the offset is set; the other fields keep their defaults.
  p.offset = Point{to.x - from.x, to.y - from.y, to.z - from.z};
  return p;
}

Placement Placement::Rotate(const Point& base, double angle) {
  Placement p;
  // Rotates about base, with the offset left at its default.
  p.origin = base;
  p.rotation = angle;
  return p;
}

void ApplyPlacement(Entity& e, const Placement& world) {
  // The placement in the entity's own coordinates.
  const Ocs ocs = OcsOf(e);
  Placement pl = world;
  if (ocs.kind() != Ocs::Kind::kWorld) {
    // The origin and offset are restated in the entity's plane, with the offset treated as a
    // displacement.
    pl.origin = ocs.FromWorld(world.origin);
    pl.offset = ocs.FromWorld(world.offset);
    // In a mirrored plane, an anticlockwise turn in plan is clockwise about N, so the sign flips.
    if (ocs.kind() == Ocs::Kind::kMirrored)
      pl.rotation = -world.rotation;
  }
  std::visit(Overloaded{
                 [&](LineShape& l) {
                   l.start = pl.Apply(l.start);
                   l.end = pl.Apply(l.end);
                 },
                 [&](PolylineShape& p) {
                   for (Point& v : p.vertices) {
                     // The elevation is mapped as z, and then only the plan part is kept for the
                     // vertex.
                     const Point moved = pl.Apply(Point{v.x, v.y, p.elevation});
                     v = Point{moved.x, moved.y, 0.0};
                   }
                   // The z of the placement does not depend on x or y, so the origin is passed to
                   // read the mapped elevation.
                   p.elevation = pl.Apply(Point{pl.origin.x, pl.origin.y, p.elevation}).z;
                 },
                 [&](TextShape& t) {
                   t.insertion = pl.Apply(t.insertion);
                   t.alignmentPoint = pl.Apply(t.alignmentPoint);
                   t.height *= pl.scale;
                   // Angles are added without normalising, and the same holds for references and
                   // arcs below.
                   t.rotation += pl.rotation;
                 },
                 [&](CircleShape& c) {
                   c.center = pl.Apply(c.center);
                   c.radius *= pl.scale;
                 },
                 [&](InsertShape& i) {
                   i.insertion = pl.Apply(i.insertion);
                   // The scales are multiplied with their signs, so a mirrored reference stays
                   // mirrored.
                   i.xscale *= pl.scale;
                   i.yscale *= pl.scale;
                   i.zscale *= pl.scale;
                   i.rotation += pl.rotation;
                 },
                 [&](LeaderShape& l) {
                   for (Point& v : l.vertices)
                     v = pl.Apply(v);
                   l.arrowSize *= pl.scale;
                 },
                 [&](PointShape& p) { p.position = pl.Apply(p.position); },
                 [&](ArcShape& a) {
                   a.center = pl.Apply(a.center);
                   a.radius *= pl.scale;
                   a.startAngle += pl.rotation;
                   a.endAngle += pl.rotation;
                 },
             },
             e.shape);
  // Set for every shape, including placements that change nothing.
  e.modified = true;
}

std::string_view DxfTypeName(const Entity& e) {
  // Indexed by the shape's variant alternative, so this order must follow the alternatives of
  // Entity::shape.
  static constexpr std::string_view kNames[] = {"LINE",   "LWPOLYLINE", "TEXT",  "CIRCLE",
                                                "INSERT", "LEADER",     "POINT", "ARC"};
  return kNames[e.shape.index()];
}

std::string_view AutomationName(const Entity& e) {
  // Uses the same index as DxfTypeName, so the two tables share one order.
  static constexpr std::string_view kNames[] = {
      "AcDbLine",           "AcDbPolyline", "AcDbText",  "AcDbCircle",
      "AcDbBlockReference", "AcDbLeader",   "AcDbPoint", "AcDbArc"};
  return kNames[e.shape.index()];
}

Point SnapToGrid(const SystemVariables& v, const Point& p) {
  auto snap = [](double value, double base, double unit) {
    // Each coordinate snaps to the nearest multiple of the unit from the base; a unit that is not
    // positive leaves it as is. Example: base 0, unit 0.5 and x = 1.3 give round(2.6) × 0.5 = 1.5.
    // z is never snapped.
    return unit > 0.0 ? base + std::round((value - base) / unit) * unit : value;
  };
  return Point{snap(p.x, v.SNAPBASE.x, v.SNAPUNIT.x), snap(p.y, v.SNAPBASE.y, v.SNAPUNIT.y), p.z};
}

}  // namespace trivane::host
