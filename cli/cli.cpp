/*
 * Parses the command line with CLI11 into exactly one subcommand (demo, run, table, coords, sima
 * import or export, or csv import) and hands the values bound to its options to the matching
 * handler. Main maps the outcome to an exit status. It is 0 on success and for --help or
 * --version, and 2 for a parse or usage error. It is 1 for any other exception or when table or
 * coords find nothing. It is kSomeCommandFailed when run played a failing command. Handlers check
 * their inputs and every output target before writing anything, and print one "wrote" line per
 * file.
 */
#include "cli/cli.h"

#include <CLI/CLI.hpp>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <sstream>

#include "base/text.h"
#include "cli/coords.h"
#include "cli/demo.h"
#include "cli/errors.h"
#include "cli/output.h"
#include "cli/script.h"
#include "cli/session.h"
#include "cli/sima.h"
#include "cli/table.h"
#include "commands/common.h"
#include "geometry/registry.h"

namespace trivane::cli {
namespace {

namespace fs = std::filesystem;

// "parcel.dxf" -> "parcel.out.dxf", beside it.
fs::path DefaultOutput(const fs::path& drawing) {
  // replace_filename keeps the folder; "dir/a.b.dxf" has the stem "a.b" and becomes
  // "dir/a.b.out.dxf", and a name with no extension simply gains ".out.dxf".
  fs::path out = drawing;
  out.replace_filename(drawing.stem().concat(".out.dxf"));
  return out;
}

// Filled in by Main's option bindings; an empty optional means that option was not given.
struct RunArgs {
  std::string drawing;
  std::string script;
  std::optional<std::string> out;
  std::optional<std::string> svg;
  std::optional<std::string> png;
  std::optional<std::string> pdf;
  std::optional<std::string> tiff;
  std::string paper = "A4";
  std::optional<int> scale;
  std::optional<std::string> settings;
  std::optional<std::string> progId;
  bool calls = false;
};

SessionOptions OptionsOf(const std::optional<std::string>& settings,
                         const std::optional<std::string>& progId) {
  // The settings file is set only when given; an empty progId passes through unchanged.
  SessionOptions options;
  if (settings)
    options.settingsFile = fs::path(*settings);
  options.progId = progId;
  return options;
}

// Tells the user, on the error stream, what reading the drawing had to put right.
void ReportRepairs(const dxf::Repairs& repairs, const std::string& drawing, std::ostream& err) {
  for (const dxf::Repair& r : repairs)
    err << "trivane: " << dxf::Describe(r, drawing) << "\n";
}

int Run(const RunArgs& a, std::ostream& out, std::ostream& err) {
  // Everything is checked before anything is played or written.
  const Script script = ReadScriptFile(a.script);
  // Each unavailable format throws UsageError, which Main turns into exit status 2.
  if (a.png && !PngAvailable())
    throw UsageError("--png: this build writes no PNG (librsvg and cairo were not found)");
  if (a.pdf && !PdfAvailable())
    throw UsageError("--pdf: this build writes no PDF (librsvg and cairo were not found)");
  if (a.tiff && !TiffAvailable())
    throw UsageError(
        "--tiff: this build writes no TIFF (librsvg, cairo and libtiff were not found)");
  // The session's own messages go to the output stream.
  Session session(OptionsOf(a.settings, a.progId), out);
  ReportRepairs(session.LoadDrawing(a.drawing), a.drawing, err);
  const fs::path output = a.out ? fs::path(*a.out) : DefaultOutput(a.drawing);
  // A target that cannot take a file is refused before the session runs, so that nothing at all
  // is written.
  OutputTarget(output);
  // Each picture target asked for is checked the same way as the drawing output.
  if (a.svg)
    OutputTarget(*a.svg);
  if (a.png)
    OutputTarget(*a.png);
  if (a.pdf)
    OutputTarget(*a.pdf);
  if (a.tiff)
    OutputTarget(*a.tiff);

  // The calls of the script's commands, not those of starting the program and loading the drawing.
  session.host().ResetCallCounts();
  session.Play(script);
  out << session.Summarise().Describe() << "\n";
  // Checked only when at least one picture format is asked for.
  if (a.svg || a.png || a.pdf || a.tiff)
    CheckPicture(session.drawing());
  // The print is laid out before anything is written: a drawing that does not fit writes nothing.
  std::optional<picture::PrintLayout> page;
  // One layout serves both PDF and TIFF; when both are asked for, errors name --pdf. The paper
  // name is A4 unless --paper gave A4, B4 or A3 (in any case), as checked in Main.
  if (a.pdf || a.tiff)
    page = LayOutPdf(session.drawing(), {*picture::PaperByName(a.paper), a.scale},
                     a.pdf ? "--pdf" : "--tiff");
  // The DXF is written first, then the SVG, PNG, PDF and TIFF, in that order.
  WriteDxf(session.drawing(), output);
  out << "wrote " << PathText(output) << "\n";
  if (a.svg) {
    WriteSvg(session.drawing(), *a.svg);
    out << "wrote " << PathText(*a.svg) << "\n";
  }
  if (a.png) {
    WritePng(session.drawing(), *a.png);
    out << "wrote " << PathText(*a.png) << "\n";
  }
  if (a.pdf) {
    // page is set here, because it was laid out whenever --pdf or --tiff was given.
    WritePdf(session.drawing(), *a.pdf, *page);
    out << "wrote " << PathText(*a.pdf) << " (" << DescribeLayout(*page) << ")\n";
  }
  if (a.tiff) {
    WriteTiff(session.drawing(), *a.tiff, *page);
    out << "wrote " << PathText(*a.tiff) << " (" << DescribeLayout(*page) << ", "
        << picture::kTiffDotsPerInch << " dpi)\n";
  }
  if (a.calls) {
    // Flushing first keeps the summary and the "wrote" lines ahead of the counts when both streams
    // share one terminal.
    out.flush();
    // The total is summed as a 64-bit integer over every member's count.
    std::int64_t total = 0;
    for (const auto& [member, count] : session.host().CallCounts()) {
      err << "calls: " << member << " " << count << "\n";
      total += count;
    }
    err << "calls: total " << total << "\n";
  }
  // The drawing is written as the session left it; a batch still learns that a command failed.
  if (!session.failures().empty()) {
    out.flush();
    for (const FailedCommand& f : session.failures())
      err << "trivane: " << f.Describe() << "\n";
    return kSomeCommandFailed;
  }
  return 0;
}

int Table(const std::string& drawing, const std::optional<std::string>& settings, bool csv,
          std::ostream& out, std::ostream& err) {
  // A stream with a null buffer discards everything written to it.
  std::ostream quiet(nullptr);  // reading the records asks nothing and shows nothing
  Session session(OptionsOf(settings, std::nullopt), quiet);
  ReportRepairs(session.LoadDrawing(drawing), drawing, err);
  const commands::TriangleRecords records = DrawingTriangleRecords(session);
  // No triangle records is an error: the caption and text go to the error stream, and the status
  // is 1.
  if (records.empty()) {
    err << "[" << commands::kNoAreaDataCaption << "] " << commands::kNoAreaDataText << "\n";
    return 1;
  }
  const AreaTableText table = SessionAreaTable(session, records);
  out << (csv ? FormatCsv(table) : FormatAligned(table));
  // Below an aligned table; beside a CSV one, which a spreadsheet reads whole.
  std::ostream& checkOut = csv ? err : out;
  for (const std::string& line : table.check)
    checkOut << (csv ? "trivane: " : "") << line << "\n";
  return 0;
}

struct CoordsArgs {
  std::string drawing;
  std::optional<std::string> at;
  std::optional<std::string> polyline;
  std::optional<std::string> settings;
  std::optional<std::string> registered;
  std::optional<std::string> accuracyClass;
  bool csv = false;
};

// The registered area and class of the command line, checked before the drawing is read.
RegistryOverrides CheckedOverrides(const CoordsArgs& a) {
  if (a.registered) {
    const std::optional<double> area = ParseDecimal(*a.registered);
    // The negated comparison also rejects NaN, which a plain <= 0.0 test would let through.
    if (!area || !(*area > 0.0))
      throw UsageError("--registered: not an area in square metres above 0: " + *a.registered);
  }
  if (a.accuracyClass && !AccuracyClassByName(*a.accuracyClass)) {
    throw UsageError("--class: not an accuracy class (甲一 甲二 甲三 乙一 乙二 乙三): " +
                     *a.accuracyClass);
  }
  // Both values pass on as the text the user typed, once checked.
  return {a.registered, a.accuracyClass};
}

int Coords(const CoordsArgs& a, std::ostream& out, std::ostream& err) {
  // --at and --polyline cannot both be given, because Main makes them exclude each other; one of
  // them is required here.
  if (!a.at && !a.polyline)
    throw UsageError("coords: give the parcel by --at X,Y or --polyline X,Y");
  const std::string& where = a.at ? *a.at : *a.polyline;
  const std::optional<Point> point = ParsePoint(where);
  if (!point)
    throw UsageError(std::string(a.at ? "--at" : "--polyline") + ": not a point X,Y: " + where);
  // The overrides are checked before the drawing is read, so a bad --registered or --class fails
  // fast.
  const RegistryOverrides overrides = CheckedOverrides(a);
  // The command's own lines are no output; its messages go to the error stream.
  std::ostringstream transcript;
  // The transcript captures everything the command prints, so none of it reaches the output
  // stream.
  Session session(OptionsOf(a.settings, std::nullopt), transcript);
  session.LoadDrawing(a.drawing);
  const std::optional<CoordinateTableText> coords = SessionCoordinateTable(
      session, *point, a.at ? ParcelBy::kPointInside : ParcelBy::kPolylinePick, overrides);
  if (!coords) {
    std::istringstream lines(transcript.str());
    for (std::string line; std::getline(lines, line);) {
      // Only lines starting with "[" are forwarded to the error stream, and the status is 1.
      if (line.starts_with("["))
        err << line << "\n";
    }
    return 1;
  }
  const bool csv = a.csv;
  if (coords->title) {
    AreaTableText title;
    title.rows = {{*coords->title}};
    // In CSV the title becomes a one-cell row; otherwise it is printed as a plain line.
    out << (csv ? FormatCsv(title) : *coords->title + "\n");
  }
  out << (csv ? FormatCsv(coords->table) : FormatAligned(coords->table));
  if (coords->coverage) {
    if (csv) {
      const commands::CoverageTexts t = commands::CoverageTextsOf(*coords->coverage);
      AreaTableText figures;
      figures.rows = {{"三角形の合計", t.triangles},
                      {"座標面積", t.coordinate},
                      {"差", t.difference},
                      {"差 (%)", t.percent},
                      {"三角形の番号", t.numbers}};
      // The row for triangles counted twice appears only when there are any.
      if (!t.twice.empty())
        figures.rows.push_back({"重複", t.twice});
      // The figures follow the table as a second CSV block.
      out << "\r\n" << FormatCsv(figures);
    } else {
      out << "\n" << commands::CoverageMessage(*coords->coverage) << "\n";
    }
  }
  if (coords->tolerance) {
    if (csv) {
      const commands::ToleranceTexts t =
          commands::ToleranceTextsOf(*coords->tolerance, coords->numbers);
      AreaTableText figures;
      figures.rows = {{"面積", t.area},         {"登記地積", t.registered}, {"差", t.difference},
                      {"精度区分", t.accuracy}, {"公差", t.tolerance},      {"判定", t.verdict}};
      out << "\r\n" << FormatCsv(figures);
    } else {
      out << "\n" << commands::ToleranceMessage(*coords->tolerance, coords->numbers) << "\n";
    }
  }
  return 0;
}

int Demo(const std::string& folder, const DemoPrint& print, std::ostream& out) {
  // The TIFF option is checked and its target tested before RunDemo writes anything.
  if (print.tiff && !TiffAvailable())
    throw UsageError(
        "--tiff: this build writes no TIFF (librsvg, cairo and libtiff were not found)");
  if (print.tiff)
    OutputTarget(*print.tiff);
  const DemoResult demo = RunDemo(folder, out, print);
  out << "\n求積表\n" << FormatAligned(demo.table) << "\n";
  out << demo.summary.Describe() << "\n";
  out << "wrote " << PathText(demo.dxf) << "\n";
  out << "wrote " << PathText(demo.svg) << "\n";
  // The PNG, PDF and TIFF lines appear only for the files the demo actually wrote.
  if (demo.png)
    out << "wrote " << PathText(*demo.png) << "\n";
  if (demo.pdf)
    out << "wrote " << PathText(*demo.pdf) << " (" << DescribeLayout(demo.page) << ")\n";
  if (demo.tiff) {
    out << "wrote " << PathText(*demo.tiff) << " (" << DescribeLayout(demo.page) << ", "
        << picture::kTiffDotsPerInch << " dpi)\n";
  }
  return 0;
}

}  // namespace

std::string_view Version() {
  // The version text comes from the TRIVANE_VERSION build definition.
  return TRIVANE_VERSION;
}

int Main(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  CLI::App app{
      "Trivane: land-area triangles (求積) on DXF drawings, with the built-in drawing host",
      "trivane"};
  app.set_version_flag("--version", std::string(Version()));
  // Exactly one top-level subcommand must be given.
  app.require_subcommand(1);

  std::string demoFolder = ".";
  CLI::App* demo = app.add_subcommand(
      "demo",
      "Split and number a sample parcel, build its area table, write demo.dxf and demo.svg (and "
      "demo.png and the A4 print demo.pdf where the build can)");
  // The default folder "." is shown in the help.
  demo->add_option("--out", demoFolder, "Folder for the demo's files")->capture_default_str();
  DemoPrint demoPrint;
  std::string demoPaper = "A4";
  demo->add_option("--tiff", demoPrint.tiff,
                   "Also write the print as a TIFF for online filing (400 dpi, 1 bit, CCITT G4)");
  // The paper name is checked against A4, B4 and A3 with case ignored; it is resolved only after
  // parsing.
  demo->add_option("--paper", demoPaper, "The print's paper: A4, B4 or A3 (default A4)")
      ->check(CLI::IsMember({"A4", "B4", "A3"}, CLI::ignore_case));
  // A scale of 1/N accepts N from 1 to 1000000.
  demo->add_option("--scale", demoPrint.options.scale,
                   "The print's scale 1/N (default: the largest standard scale that fits)")
      ->check(CLI::Range(1, 1000000));

  RunArgs run;
  CLI::App* runCommand =
      app.add_subcommand("run", "Play a session script on a DXF drawing and write the result");
  runCommand->add_option("DRAWING", run.drawing, "The drawing (DXF)")->required();
  runCommand->add_option("SCRIPT", run.script, "The session script")->required();
  runCommand->add_option("--out", run.out,
                         "The resulting drawing (default: DRAWING's name with .out.dxf)");
  runCommand->add_option("--svg", run.svg, "Also write a picture of the result");
  runCommand->add_option("--png", run.png, "Also write a picture as PNG (where the build can)");
  runCommand->add_option("--pdf", run.pdf,
                         "Also write a print at true scale as vector PDF (where the build can)");
  runCommand->add_option("--tiff", run.tiff,
                         "Also write the print as a TIFF for online filing: 400 dpi, 1 bit, CCITT "
                         "Group 4 (where the build can)");
  // The paper and scale options are kept so that Main can later ask whether they were given at
  // all.
  CLI::Option* paper =
      runCommand->add_option("--paper", run.paper, "The print's paper: A4, B4 or A3 (default A4)")
          ->check(CLI::IsMember({"A4", "B4", "A3"}, CLI::ignore_case));
  CLI::Option* printScale =
      runCommand
          ->add_option("--scale", run.scale,
                       "The print's scale 1/N, drawing units in millimetres (default: the largest "
                       "of 1/100, 1/200, 1/250, 1/300, 1/500, 1/600, 1/1000 that fits)")
          ->check(CLI::Range(1, 1000000));
  runCommand->add_option("--settings", run.settings,
                         "Settings file to start from (default: the built-in settings)");
  runCommand->add_option("--as", run.progId,
                         "ProgID the CAD runs as (default: the window's target CAD)");
  runCommand->add_flag("--calls", run.calls,
                       "After the session, the automation calls its commands made, per member and "
                       "in total, on the error stream");

  runCommand->footer(
      "SCRIPT: one action a line, # comments:\n"
      "  set KEY VALUE          a setting by its settings-file key (set Kyuuseki 1, set Keta2 3)\n"
      "  number N               the next triangle number\n"
      "  sysvar NAME VALUE      a CAD system variable (VIEWSIZE, ANGBASE, SNAPMODE, ...)\n"
      "  click BUTTON           分割 split, 自動 auto, １点指示 one-point, 群選択 group,\n"
      "                         ２辺指示 two-sides, 最大 max, 作成 table, 基準線 base, a-b反転 "
      "swap,\n"
      "                         文字回転 rotate, 番号と円移動 move-marker, 長さ記入 length,\n"
      "                         座標求積 coords, ﾎﾟﾘ選択 coords-polyline\n"
      "  then its answers:      point X,Y[,Z] | entity X,Y | select all |\n"
      "                         select window X1,Y1 X2,Y2 | select crossing X1,Y1 X2,Y2 | cancel\n"
      "  undo                   the CAD's U: takes the last command back");

  std::string tableDrawing;
  std::optional<std::string> tableSettings;
  bool csv = false;
  CLI::App* table = app.add_subcommand(
      "table", "Print the area table of the triangle records in a DXF drawing; writes nothing");
  table->add_option("DRAWING", tableDrawing, "The drawing (DXF)")->required();
  table->add_option("--settings", tableSettings, "Settings file (decimals, rounding, scale)");
  table->add_flag("--csv", csv, "Comma-separated values instead of aligned columns");

  CoordsArgs coordsArgs;
  CLI::App* coords = app.add_subcommand(
      "coords",
      "Print the coordinate area table of a parcel, and how the numbered triangles inside it add "
      "up against it; writes nothing");
  coords->add_option("DRAWING", coordsArgs.drawing, "The drawing (DXF)")->required();
  CLI::Option* at = coords->add_option(
      "--at", coordsArgs.at, "A point inside the region, X,Y (drawing units), traced as 自動 does");
  CLI::Option* polyline = coords->add_option("--polyline", coordsArgs.polyline,
                                             "A point on the parcel's closed polyline, X,Y");
  // Giving both --at and --polyline is a parse error.
  at->excludes(polyline);
  coords->add_option("--settings", coordsArgs.settings,
                     "Settings file (decimals, rounding, scale)");
  CLI::Option* registered = coords->add_option(
      "--registered", coordsArgs.registered,
      "The registered area (m²): prints the difference, the tolerance for --class and F = the "
      "area, and 公差内 or 公差外");
  CLI::Option* accuracyClass = coords->add_option(
      "--class", coordsArgs.accuracyClass,
      "The accuracy class of the tolerance: 甲一, 甲二, 甲三, 乙一, 乙二 or 乙三");
  // Each of --registered and --class needs the other, so a tolerance is always judged with a
  // class.
  registered->needs(accuracyClass);
  accuracyClass->needs(registered);
  coords->add_flag("--csv", coordsArgs.csv, "Comma-separated values instead of aligned columns");

  // Survey coordinates in and out.
  CLI::App* simaCommand =
      app.add_subcommand("sima", "Survey coordinates in the SIMA format (.sim) in and out");
  // sima needs exactly one of import or export.
  simaCommand->require_subcommand(1);
  CoordinateImportArgs simaImport;
  CLI::App* simaImportCommand = simaCommand->add_subcommand(
      "import", "Draw the points and parcels of a SIMA file into a new drawing or a given one");
  CoordinateImportArgs csvImport;
  csvImport.kind = CoordinateFile::kCsv;
  CLI::App* csvCommand = app.add_subcommand("csv", "Survey points in CSV files (name,X,Y[,H]) in");
  csvCommand->require_subcommand(1);
  CLI::App* csvImportCommand = csvCommand->add_subcommand(
      "import", "Draw the points of a CSV file into a new drawing or a given one");
  // The same four options are bound to both import commands, each into its own argument struct.
  for (auto [command, args] :
       {std::pair{simaImportCommand, &simaImport}, std::pair{csvImportCommand, &csvImport}}) {
    command->add_option("IN", args->input, "The coordinate file")->required();
    command->add_option("--out", args->out, "The resulting drawing (DXF)")->required();
    command->add_option("--into", args->into,
                        "The drawing to add them to (default: a new drawing)");
    command->add_option("--settings", args->settings,
                        "Settings file (scale, name height, the layers SimaTen_Layer and "
                        "SimaKakuchi_Layer)");
  }
  SimaExportArgs simaExport;
  CLI::App* simaExportCommand = simaCommand->add_subcommand(
      "export", "Write every closed polyline of a drawing as a parcel of a SIMA file");
  simaExportCommand->add_option("DRAWING", simaExport.drawing, "The drawing (DXF)")->required();
  simaExportCommand->add_option("--out", simaExport.out, "The SIMA file to write")->required();
  simaExportCommand->add_option("--layer", simaExport.layer,
                                "Only the closed polylines on this layer");
  simaExportCommand->add_option("--settings", simaExport.settings, "Settings file (scale)");

  // CLI11 reads argv[0] as the program name, so args must start with it. The pointers stay valid
  // as long as args does.
  std::vector<const char*> argv;
  for (const std::string& a : args)
    argv.push_back(a.c_str());
  try {
    app.parse(static_cast<int>(argv.size()), argv.data());
  } catch (const CLI::ParseError& e) {
    // app.exit prints the help, the version or the parse error. Its status 0 (for --help and
    // --version) stays 0, and any other status becomes 2.
    const int status = app.exit(e, out, err);
    return status == 0 ? 0 : 2;
  }

  try {
    if (demo->parsed()) {
      // IsMember already limited demoPaper to a known paper, so the lookup result is dereferenced
      // directly.
      demoPrint.options.paper = *picture::PaperByName(demoPaper);
      return Demo(demoFolder, demoPrint, out);
    }
    if (runCommand->parsed()) {
      // count() counts only options given on the command line, so the default A4 alone does not
      // trigger this error.
      if ((paper->count() > 0 || printScale->count() > 0) && !run.pdf && !run.tiff)
        throw UsageError("--paper and --scale go with --pdf or --tiff");
      return Run(run, out, err);
    }
    if (coords->parsed())
      return Coords(coordsArgs, out, err);
    if (simaImportCommand->parsed())
      return ImportCoordinates(simaImport, out, err);
    if (csvImportCommand->parsed())
      return ImportCoordinates(csvImport, out, err);
    if (simaExportCommand->parsed())
      return ExportSima(simaExport, out, err);
    // With exactly one subcommand required, and sima and csv each needing their own subcommand,
    // the remaining case is table.
    return Table(tableDrawing, tableSettings, csv, out, err);
  } catch (const UsageError& e) {
    // Output is flushed first, so the error line comes after whatever the command had already
    // printed.
    out.flush();
    err << "trivane: " << e.what() << "\n";
    return 2;
  } catch (const std::exception& e) {
    out.flush();
    err << "trivane: " << e.what() << "\n";
    return 1;
  }
}

}  // namespace trivane::cli
