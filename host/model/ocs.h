// Object coordinate systems: the plane an entity of the DXF's planar kinds (polyline, text,
// circle, arc, block reference) is drawn in, given by its extrusion direction N. Its axes come
// from the arbitrary axis algorithm of the DXF reference: Ax = Wy x N when N lies within 1/64 of
// the world's Z axis in x and y, else Wz x N; Ay = N x Ax; both normalised. A point (x, y, z) of
// the entity lies at x Ax + y Ay + z N in the world.
//
// N = (0, 0, 1) is the world itself. N = (0, 0, -1), what mirroring a planar entity leaves (an
// exploded mirrored block's polylines have it), gives Ax = (-1, 0, 0), Ay = (0, 1, 0): x and z
// change sign, so a plan point (x, y) lies at (-x, y) and an arc's anticlockwise run about N
// runs clockwise in plan. Any other N tilts the plane: its circles and arcs are ellipses in plan.
#pragma once

#include <optional>

#include "geometry/point.h"
#include "host/model/drawing.h"

namespace trivane::host {

class Ocs {
 public:
  enum class Kind {
    kWorld,     // N = (0, 0, 1)
    kMirrored,  // N = (0, 0, -1): x and z change sign
    kTilted,    // anything else
  };

  // The world's own system.
  Ocs() = default;
  // The system of an extrusion; nullopt for one that is no direction (zero, not finite).
  static std::optional<Ocs> Of(const Point& extrusion);

  Kind kind() const { return kind_; }
  // N, of unit length.
  const Point& normal() const { return az_; }
  // Where the point (x, y, z) of the plane lies in the world.
  Point ToWorld(const Point& p) const;
  // The plane's coordinates of a world point, and of a world displacement.
  Point FromWorld(const Point& p) const;

 private:
  Kind kind_ = Kind::kWorld;
  Point ax_{1.0, 0.0, 0.0};
  Point ay_{0.0, 1.0, 0.0};
  Point az_{0.0, 0.0, 1.0};
};

// The system the entity's points are in: the world for lines and leaders, and for an extrusion
// that is no direction.
Ocs OcsOf(const Entity& e);

}  // namespace trivane::host
