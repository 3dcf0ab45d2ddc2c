// What a picture draws besides the drawing's entities, and how far it reaches: the painter
// (svg.cpp) and the layout of a print (print.cpp) both measure it.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "geometry/point.h"
#include "host/model/drawing.h"

namespace trivane::picture::detail {

// What the host does not model but a picture of a parcel should show: the multiline texts of
// model space, straight from the source file.
struct SourceMText {
  Point insertion;
  double height = 1.0;
  double rotation = 0.0;  // radians
  int attachment = 1;     // 1..9: top, middle, bottom rows of left, centre, right
  std::vector<std::string> lines;
  std::string layer;
  std::optional<int> colour;
};

// The multiline texts of model space in the file the drawing was loaded from.
void CollectSource(const host::Drawing& d, std::vector<SourceMText>& texts);

constexpr double kMTextLineSpacing = 5.0 / 3.0;
// Block references nested deeper than this draw nothing past it (a reference to itself included).
constexpr int kMaxPictureDepth = 16;  // baseline to baseline, in text heights

// What the picture covers, in drawing units; lo > hi when nothing is drawn.
struct Bounds {
  Point lo;
  Point hi;
  bool Empty() const { return !(lo.x <= hi.x && lo.y <= hi.y); }
};

// The drawing's extents with the source's multiline texts.
Bounds DrawnBounds(const host::Drawing& d, const std::vector<SourceMText>& mtexts);

}  // namespace trivane::picture::detail
