// `trivane sima import|export` and `trivane csv import`: survey coordinates into a DXF drawing and
// out of it, through the same drawing code as the tool window's buttons (commands/sima.h), with
// the built-in host as the CAD.
//
// The settings file gives the scale (Syakudo), the height of the names (M_Taka1) and the layers:
// keys "SimaTen_Layer" (the points, default "SIMA_点") and "SimaKakuchi_Layer" (the parcels,
// default "SIMA_画地") of the section "LT_Trivane".
#pragma once

#include <optional>
#include <ostream>
#include <string>

namespace trivane::cli {

inline constexpr const char* kSimaPointLayerKey = "SimaTen_Layer";
inline constexpr const char* kSimaParcelLayerKey = "SimaKakuchi_Layer";

enum class CoordinateFile { kSima, kCsv };

struct CoordinateImportArgs {
  CoordinateFile kind = CoordinateFile::kSima;
  std::string input;
  std::string out;
  std::optional<std::string> into;
  std::optional<std::string> settings;
};

// Reads the file whole (UsageError "file:line: what" when it is malformed: nothing is written),
// draws its points and parcels into a new drawing or into `into`, writes `out`. Prints what was
// read (and the record types skipped, with their counts) and what was written.
int ImportCoordinates(const CoordinateImportArgs& args, std::ostream& out, std::ostream& err);

struct SimaExportArgs {
  std::string drawing;
  std::string out;
  std::optional<std::string> layer;
  std::optional<std::string> settings;
};

// Writes every closed lightweight polyline of the drawing (on the layer, when given) as a parcel
// of a SIMA file. Status 1, writing nothing, when there is none.
int ExportSima(const SimaExportArgs& args, std::ostream& out, std::ostream& err);

}  // namespace trivane::cli
