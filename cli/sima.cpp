/*
 * Command-line entries that turn a coordinate file into a drawing and a drawing's closed parcels
 * into a SIMA file, each through a Session whose transcript is thrown away. ImportCoordinates
 * reads and parses the whole input first, then starts the session, optionally loads a drawing to
 * draw into, takes the scale, text height and layers from the window and the settings file, draws
 * the survey inside one undo group and writes the DXF. ExportSima loads the drawing, collects the
 * parcels through the same command context and writes SIMA bytes, trying again without a site name
 * when writing fails. DXF repairs are reported on `err` and results on `out`.
 */
#include "cli/sima.h"

#include <filesystem>
#include <sstream>

#include "app/settings.h"
#include "app/support.h"
#include "base/file.h"
#include "base/text.h"
#include "cad/connection.h"
#include "cad/database.h"
#include "cli/errors.h"
#include "cli/output.h"
#include "cli/session.h"
#include "cli/settings_file.h"
#include "commands/sima.h"
#include "dxf/io.h"
#include "sima/sima.h"

namespace trivane::cli {
namespace {

namespace fs = std::filesystem;

std::string ReadInput(const fs::path& path, std::string_view what) {
  std::error_code ec;
  // Anything other than a regular file is refused by name before it is read.
  const fs::file_type type = fs::status(path, ec).type();
  if (type == fs::file_type::not_found)
    throw UsageError(PathText(path) + ": no such " + std::string(what));
  if (type != fs::file_type::regular)
    throw UsageError(PathText(path) + ": the " + std::string(what) + " is not a regular file");
  const std::optional<std::string> bytes = app::ReadFileBytes(path);
  if (!bytes)
    throw UsageError(PathText(path) + ": cannot read the " + std::string(what));
  return *bytes;
}

SessionOptions OptionsOf(const std::optional<std::string>& settings) {
  SessionOptions options;
  // Without a settings file the session starts from the built-in defaults.
  if (settings)
    options.settingsFile = fs::path(*settings);
  return options;
}

// The drawing settings of the coordinates: the window's scale and name height, the layers from
// the settings file.
commands::SimaDrawing DrawingSettings(Session& session,
                                      const std::optional<std::string>& settingsFile) {
  commands::SimaDrawing s;
  // The values come from the window, which the session loaded from the settings file, so they are
  // the ones the program would use. Value throws NumberConversionError when the text is not a
  // number.
  const commands::CommandSettings window = session.form().ReadSettings();
  try {
    s.scale = window.scale.Value();
    s.textHeight = window.labelHeight.Value();
  } catch (const NumberConversionError& e) {
    throw UsageError(std::string("the settings hold no number: ") + e.what());
  }
  // Written with ! around > so that zero, negatives and NaN are all refused.
  if (!(s.scale > 0.0) || !(s.textHeight > 0.0))
    throw UsageError("the settings' scale and text height must be above 0");
  if (settingsFile) {
    // The file is read again here for the layer keys; without a settings file `s` keeps the layer
    // names it was built with.
    const app::IniDocument ini = ReadSettingsFile(*settingsFile);
    const auto layer = [&ini](const char* key, std::string_view fallback) {
      const std::string name = ini.ReadString("LT_Trivane", key, fallback);
      // An empty name in the file counts as absent and takes the default layer.
      return name.empty() ? std::string(fallback) : name;
    };
    s.pointLayer = layer(kSimaPointLayerKey, commands::kSimaPointLayer);
    s.parcelLayer = layer(kSimaParcelLayerKey, commands::kSimaParcelLayer);
  }
  return s;
}

void ReportRepairs(const dxf::Repairs& repairs, const std::string& drawing, std::ostream& err) {
  // One line on `err` for each repair, so the command still goes on.
  for (const dxf::Repair& r : repairs)
    err << "trivane: " << dxf::Describe(r, drawing) << "\n";
}

std::string Plural(std::size_t n, std::string_view one, std::string_view many) {
  // Example: (1, "point", "points") gives "1 point" and 0 gives "0 points".
  return std::to_string(n) + " " + std::string(n == 1 ? one : many);
}

}  // namespace

int ImportCoordinates(const CoordinateImportArgs& a, std::ostream& out, std::ostream& err) {
  // The file is read whole before anything else happens: a fault writes nothing.
  const bool isSima = a.kind == CoordinateFile::kSima;
  const std::string bytes = ReadInput(a.input, isSima ? "SIMA file" : "CSV file");
  sima::ReadResult read;
  try {
    if (isSima)
      read = sima::ReadSima(bytes, PathText(a.input));
    else
      read.survey = sima::ReadCsvPoints(bytes, PathText(a.input));
  } catch (const sima::ReadError& e) {
    throw UsageError(e.what());
  }
  // A file with no point stops here, before a session is started or anything is written.
  if (read.survey.points.empty())
    throw UsageError(PathText(a.input) + ": no point in the file");

  std::ostringstream transcript;
  // The transcript is kept only so the session has somewhere to write; nothing reads it.
  Session session(OptionsOf(a.settings), transcript);
  if (a.into)
    ReportRepairs(session.LoadDrawing(*a.into), *a.into, err);
  const commands::SimaDrawing settings = DrawingSettings(session, a.settings);
  OutputTarget(a.out);

  commands::CommandContext c = session.program().State().Context(session.form());
  commands::SimaDrawn drawn;
  try {
    // The automation calls sit inside the try so that an error of the CAD ends as a UsageError;
    // the survey is drawn while the undo group is alive.
    const cad::Document document = cad::BeginCadCommand(c.link);
    const cad::UndoGroup undo(document);
    drawn = commands::DrawSurvey(document, read.survey, settings);
  } catch (const cad::AutomationError& e) {
    throw UsageError("the coordinates cannot be drawn: " + e.reason());
  }

  out << "read " << PathText(a.input) << ": " << Plural(drawn.points, "point", "points");
  if (isSima)
    out << ", " << Plural(drawn.parcels, "parcel", "parcels");
  // Example: "; skipped A 2, B 1", one entry for each skipped type with its count.
  if (!read.skipped.empty()) {
    out << "; skipped";
    const char* separator = " ";
    for (const auto& [type, count] : read.skipped) {
      out << separator << type << " " << count;
      separator = ", ";
    }
  }
  out << "\n";
  WriteDxf(session.drawing(), a.out);
  out << "wrote " << PathText(a.out) << " (points on " << settings.pointLayer;
  if (drawn.parcels > 0)
    out << ", parcels on " << settings.parcelLayer;
  out << ")\n";
  return 0;
}

int ExportSima(const SimaExportArgs& a, std::ostream& out, std::ostream& err) {
  std::ostringstream transcript;
  Session session(OptionsOf(a.settings), transcript);
  ReportRepairs(session.LoadDrawing(a.drawing), a.drawing, err);
  const commands::SimaDrawing settings = DrawingSettings(session, a.settings);
  const fs::path target = OutputTarget(a.out);

  commands::CommandContext c = session.program().State().Context(session.form());
  commands::SurveyOut found;
  try {
    const cad::Document document = cad::BeginCadCommand(c.link);
    found = commands::SurveyOfParcels(document, a.layer, settings);
  } catch (const cad::AutomationError& e) {
    throw UsageError("the drawing cannot be read: " + e.reason());
  }
  // Without a parcel nothing is written, and the exit code is 1 rather than an exception.
  if (found.survey.parcels.empty()) {
    err << "trivane: " << a.drawing << ": no closed polyline"
        << (a.layer ? " on the layer " + *a.layer : std::string()) << "\n";
    return 1;
  }
  // The site is the drawing's name, where the file's code page can carry it.
  found.survey.siteName = PathText(fs::path(a.drawing).stem());
  std::string bytes;
  try {
    // The inner catch clears the site name and writes once more; a WriteError from that second
    // attempt reaches the outer catch as a UsageError.
    try {
      bytes = sima::WriteSima(found.survey);
    } catch (const sima::WriteError&) {
      found.survey.siteName.clear();
      bytes = sima::WriteSima(found.survey);
    }
  } catch (const sima::WriteError& e) {
    throw UsageError(PathText(a.drawing) + ": " + e.what());
  }
  // Writes to the path OutputTarget returned for `a.out`.
  WriteFileReplacing(target, bytes);
  out << "wrote " << PathText(a.out) << ": "
      << Plural(found.survey.parcels.size(), "parcel", "parcels") << ", "
      << Plural(found.survey.points.size(), "point", "points") << " (names: " << found.naming.own
      << " carried, " << found.naming.pNames << " P names, " << found.naming.newNames << " new)\n";
  return 0;
}

}  // namespace trivane::cli
