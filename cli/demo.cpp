/*
 * Builds and runs the built-in example. A fixed list of corners becomes a drawing of LINE sides on
 * one layer, and a two-click script is parsed and played in a fresh session with default settings.
 * RunDemo then summarises the session, reads its area table and writes the drawing in each format
 * the build supports. The print layout is computed before any file is written, so a layout error
 * leaves the folder untouched.
 */
#include "cli/demo.h"

#include "cli/output.h"
#include "cli/script.h"

namespace trivane::cli {

std::vector<Point> DemoParcelCorners() {
  // Coordinates as a survey gives them, to the millimetre.
  return {
      {10000.000, 10000.000, 0.0}, {18350.420, 9720.115, 0.0},  {26480.760, 9885.330, 0.0},
      {39120.305, 10410.880, 0.0}, {39655.940, 16210.455, 0.0}, {40240.115, 22950.720, 0.0},
      {34380.670, 26105.390, 0.0}, {29940.225, 24370.640, 0.0}, {23615.580, 29960.115, 0.0},
      {14890.345, 29415.780, 0.0}, {10385.910, 24480.255, 0.0}, {9620.470, 17105.665, 0.0},
  };
}

host::Drawing DemoParcelDrawing() {
  host::Drawing drawing;
  drawing.AddLayer(kDemoParcelLayer);
  const std::vector<Point> corners = DemoParcelCorners();
  for (std::size_t i = 0; i < corners.size(); ++i) {
    host::Entity side;
    // The modulo wraps the last corner back to the first, so 12 corners give 12 sides and the
    // outline closes; at i = 11 the side joins corners[11] to corners[0].
    side.shape = host::LineShape{corners[i], corners[(i + 1) % corners.size()]};
    side.layer = std::string(kDemoParcelLayer);
    drawing.AddEntity(std::move(side));
  }
  return drawing;
}

std::string DemoScript() {
  return "# Split the parcel into triangles, label and number them\n"
         "click 自動\n"
         "point 25000,18000\n"
         "# The area table, its top-left corner beside the parcel\n"
         "click 作成\n"
         "point 44000,30000\n";
}

DemoResult RunDemo(const std::filesystem::path& folder, std::ostream& transcript,
                   const DemoPrint& print) {
  Session session({}, transcript);
  session.SetDrawing(DemoParcelDrawing());
  session.Play(ParseScript(DemoScript(), "demo"));

  DemoResult result;
  result.summary = session.Summarise();
  result.table = SessionAreaTable(session, DrawingTriangleRecords(session));
  // The print is laid out before anything is written: a scale at which the drawing does not fit
  // writes nothing.
  if (PdfAvailable() || print.tiff)
    result.page = LayOutPdf(session.drawing(), print.options, print.tiff ? "--tiff" : "--pdf");
  std::error_code ec;
  // A failure to make the folder is not reported here; it surfaces as an OutputError from the
  // first write.
  std::filesystem::create_directories(folder, ec);
  result.dxf = folder / "demo.dxf";
  result.svg = folder / "demo.svg";
  WriteDxf(session.drawing(), result.dxf);
  WriteSvg(session.drawing(), result.svg);
  // DXF and SVG are always written; PNG and PDF only when the build supports them.
  if (PngAvailable()) {
    result.png = folder / "demo.png";
    WritePng(session.drawing(), *result.png);
  }
  if (PdfAvailable()) {
    result.pdf = folder / "demo.pdf";
    WritePdf(session.drawing(), *result.pdf, result.page);
  }
  if (print.tiff) {
    result.tiff = *print.tiff;
    WriteTiff(session.drawing(), *result.tiff, result.page);
  }
  return result;
}

}  // namespace trivane::cli
