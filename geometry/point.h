// Plain value records of plan geometry: points, segments and triangles in drawing units of the
// CAD's world coordinate system. Copied by value; nothing owns them.
#pragma once

namespace trivane {

struct Point {
  double x = 0.0;
  double y = 0.0;
  double z = 0.0;
  friend bool operator==(const Point&, const Point&) = default;
};

struct Segment {
  Point start;
  Point end;
  friend bool operator==(const Segment&, const Segment&) = default;
};

// Points in the order the triangle was found or built; BaseAndHeight breaks ties by this order.
struct Triangle {
  Point p1;
  Point p2;
  Point p3;
  friend bool operator==(const Triangle&, const Triangle&) = default;
};

}  // namespace trivane
