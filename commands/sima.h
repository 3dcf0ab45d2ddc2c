// Survey coordinates into a drawing and out of it (the SIMA and CSV files of sima/).
//
// Into: each point a point entity with its name as a text beside it, on the point layer; each
// parcel a closed lightweight polyline through its corners with its lot name (地番) as a text
// inside it, on the parcel layer. Drawing coordinates are x = Y and y = X, metres times the scale
// (尺度), so that "座標求積" reads a parcel back at the file's coordinates. The polyline carries
// the parcel's identity in extended data of the application "TRIVANE_SIMA":
//   1000 parcel number, 1000 lot name, 1000 flag, 1071 corner count n,
//   then for each corner in vertex order 1000 point number, 1000 point name, 1000 height ("" none)
// which survives a save and comes back out.
//
// Out: each closed lightweight polyline a parcel, its corners named by its own extended data
// where it carries them (for as many corners as it has), else by the "P" names "座標求積" wrote
// beside its corners, else by new ones; X and Y to the millimetre.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "cad/objects.h"
#include "sima/sima.h"

namespace trivane::commands {

inline constexpr std::string_view kSimaApplication = "TRIVANE_SIMA";
inline constexpr std::string_view kSimaPointLayer = "SIMA_点";
inline constexpr std::string_view kSimaParcelLayer = "SIMA_画地";

struct SimaDrawing {
  std::string pointLayer{kSimaPointLayer};
  std::string parcelLayer{kSimaParcelLayer};
  double scale = 1000.0;      // drawing units per metre
  double textHeight = 300.0;  // point names and lot names; also how far "P" names stand off
};

struct SimaDrawn {
  std::size_t points = 0;
  std::size_t parcels = 0;
};

// Draws every point and parcel of the survey into model space.
SimaDrawn DrawSurvey(const cad::Document& document, const sima::Survey& survey,
                     const SimaDrawing& settings);

// How the points of the parcels written were named.
struct SimaNaming {
  std::size_t own = 0;       // by the polyline's own extended data
  std::size_t pNames = 0;    // by a "P" name beside the corner
  std::size_t newNames = 0;  // new
};

struct SurveyOut {
  sima::Survey survey;
  SimaNaming naming;
};

// The closed lightweight polylines of model space (on `layer` only, when given; compared as a
// CAD compares layer names) as parcels, in drawing order. Corners at the same millimetre are one
// point; a point keeps the number it carries unless another place already has it. The points go
// in the order of their numbers.
SurveyOut SurveyOfParcels(const cad::Document& document, std::optional<std::string_view> layer,
                          const SimaDrawing& settings);

// A point inside the polygon where its name can stand: its centroid when that is inside, else
// the middle of the widest stretch inside along the centroid's horizontal.
Point LabelPointInside(const std::vector<Point>& polygon);

}  // namespace trivane::commands
