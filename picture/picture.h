// A picture of the host's drawing for a person to look at: SVG always, PNG where the build found
// librsvg and cairo.
//
//   picture::WriteSvgFile(host->drawing(), "result.svg");
//   if (picture::PngAvailable()) picture::WritePngFile(host->drawing(), "result.png");
//
// Every model-space entity is drawn (block references with their block's entities placed), fitted
// to the drawing's extents with a margin; drawing y runs up, picture y down. Lines, polylines (arcs
// of bulged segments included), circles, texts at their alignment point with their rotation and
// width factor, leaders with a closed filled arrowhead; from the file the drawing was loaded from,
// also the arcs and multiline texts of model space, which the host does not model.
//
// Colours: the entity's own (group 62 or 420 of its passthrough) or its layer's, on a white
// background (colour 7 draws black); entities of layers that are off are left out. Texts use a
// Japanese-capable font family, so Japanese stays readable.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "host/model/drawing.h"

namespace trivane::picture {

class PictureError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct PictureOptions {
  double width = 1600.0;  // pixels of the longer side of the drawing's extents
  double margin = 24.0;   // pixels around them
  double strokeWidth = 1.2;
};

// Nested block references can make a small file expand to more parts than a picture can show.
inline constexpr std::int64_t kMaxPictureParts = 1'000'000;
// Throws PictureError when drawing the picture would take more than kMaxPictureParts parts. Counts
// each block definition once: cheap whatever the nesting.
void CheckPictureSize(const host::Drawing& drawing);

// The SVG document. An empty drawing gives an empty picture of the margins' size. Throws
// PictureError past kMaxPictureParts (CheckPictureSize).
std::string DrawingToSvg(const host::Drawing& drawing, const PictureOptions& options = {});

// Writes the SVG (or PNG) through a temporary file beside the target that replaces it only when
// complete. Throws PictureError naming the file on failure; the target is then untouched.
void WriteSvgFile(const host::Drawing& drawing, const std::string& path,
                  const PictureOptions& options = {});

// ---- A print at true scale: a vector PDF of one A4, B4 or A3 page, drawing units in millimetres.
//
//   const picture::PrintLayout page = picture::LayOutPrint(drawing, {picture::Paper::A3, 250});
//   picture::WritePdfFile(drawing, "parcel.pdf", page);
//
// The page is the picture above on another surface: the same drawing at exactly 1/scale (a
// length of L mm measures L/scale mm on paper), centred on the page, landscape when the drawing
// is wider than it is tall, with lines of a fine pen's width (kPrintLineWidth) and texts as text
// (searchable, fonts embedded). A small caption in the bottom margin states the scale and the
// paper, and a scale bar beside it shows a length at that scale (ScaleBarFor).

enum class Paper { A4, A3, B4 };
// "A4", "A3", "B4" (JIS B4, 257 × 364 mm); nullopt for anything else (letters of either case).
std::optional<Paper> PaperByName(std::string_view name);
std::string_view PaperName(Paper paper);

// The width of every line of a print, in millimetres of paper: no wider than the 0.2 mm a survey
// drawing for the registry allows.
inline constexpr double kPrintLineWidth = 0.18;

// The scale bar of a print: `metres` on the ground, shown as `divisions` equal parts.
struct ScaleBar {
  int metres = 10;
  int divisions = 10;
  // Its length on paper at 1/scale, in millimetres.
  double LengthMm(int scale) const { return metres * 1000.0 / scale; }
};
// 10 m where that measures 30 to 60 mm on paper; else the longest of 1, 2, 5, 10, 20, 50, ...
// metres that measures at most 60 mm (at least 1 m). A length of 1, 2 or 5 times a power of ten is
// divided into 10, 4 or 5 parts.
ScaleBar ScaleBarFor(int scale);

// The scales tried, largest first, when none is asked for: 1/100, 1/200, ... 1/1000.
inline constexpr int kStandardScales[] = {100, 200, 250, 300, 500, 600, 1000};

struct PrintOptions {
  Paper paper = Paper::A4;
  std::optional<int> scale;  // N of 1/N; when absent, the largest standard scale that fits
};

struct PrintLayout {
  Paper paper = Paper::A4;
  bool landscape = false;
  int scale = 100;
  double widthMm = 210.0;  // of the page as printed
  double heightMm = 297.0;
  std::string Caption() const;  // "縮尺 1/250 A4"
};

// The drawing does not fit the paper at the scale asked (or at any standard scale). The message
// names a scale that fits; `fittingScale` is it.
class PrintFitError : public PictureError {
 public:
  PrintFitError(const std::string& what, int fittingScale)
      : PictureError(what), fittingScale_(fittingScale) {}
  int fittingScale() const { return fittingScale_; }

 private:
  int fittingScale_;
};

// Where the drawing goes on paper; throws PrintFitError when it does not fit inside the margins.
PrintLayout LayOutPrint(const host::Drawing& drawing, const PrintOptions& options = {});

// True when this build can write PDF (librsvg and cairo with its PDF surface were found).
bool PdfAvailable();
// Writes the page through a temporary file beside the target. Throws PictureError naming the
// file on failure (the target is then untouched), or when PDF is not available.
void WritePdfFile(const host::Drawing& drawing, const std::string& path, const PrintLayout& layout);

// The resolution of the TIFF of a print, as online filing takes drawings.
inline constexpr int kTiffDotsPerInch = 400;

// True when this build can write the TIFF of a print (librsvg, cairo and libtiff were found).
bool TiffAvailable();
// Writes the page of WritePdfFile as a TIFF image: `dotsPerInch` pixels per inch, one bit per pixel
// (black where the page, rendered without smoothing, is darker than mid grey), compressed with
// CCITT Group 4, its resolution tags set. Through a temporary file beside the target; PictureError
// naming the file on failure (the target is then untouched), or when TIFF is not available.
void WriteTiffFile(const host::Drawing& drawing, const std::string& path, const PrintLayout& layout,
                   int dotsPerInch = kTiffDotsPerInch);

// True when this build can write PNG (librsvg and cairo were found).
bool PngAvailable();
// The SVG rendered to PNG. Throws PictureError when PNG is not available or rendering fails.
void WritePngFile(const host::Drawing& drawing, const std::string& path,
                  const PictureOptions& options = {});

}  // namespace trivane::picture
