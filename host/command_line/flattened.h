// Curves the host does not model, read from the loaded file's records for tracing only: ELLIPSE
// and SPLINE of model space, each flattened to a run of straight pieces, the vertices on the
// curve, no piece further from it than the chordal tolerance: the larger of 1e-4 drawing units
// and 1e-6 of the curve's size (its major radius; the diagonal of a spline's control points'
// box), at most kMaxFlatPieces pieces a curve. A traced outline along such a curve has these
// vertices, straight between them.
//
// ELLIPSE: centre and major axis in world coordinates, the minor axis N x major x ratio about the
// extrusion N, the run from parameter 41 to 42 anticlockwise about N. SPLINE: a B-spline of its
// degree over its knots, rational with its weights; its ends, when the knots are clamped, are its
// first and last control points bit for bit. A spline given by fit points alone is taken as the
// polyline through them. Curves out of the plan (an extrusion with x or y) are flattened as they
// lie in plan.
#pragma once

#include <vector>

#include "dxf/document.h"
#include "geometry/point.h"

namespace trivane::host {

inline constexpr int kMaxFlatPieces = 4096;

// The vertices of an ELLIPSE or SPLINE record, flattened; empty for another record, or one that
// describes no curve.
std::vector<Point> FlattenedCurve(const dxf::Entity& record);

}  // namespace trivane::host
