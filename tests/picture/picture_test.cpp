// The picture of a drawing: what the SVG holds, where it puts things, and the PNG beside it.
#include "picture/picture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <numbers>
#include <optional>
#include <regex>
#include <sstream>
#include <string>

#include "host/bridge/dxf_bridge.h"
#include "host/model/shapes.h"
#include "picture/svg.h"
#include "tests/dxf/test_support.h"

namespace trivane::picture {
namespace {

using namespace host;

using dxf::testing::FixturePath;
using dxf::testing::ReadBytes;
using dxf::testing::ScratchDir;

Entity Made(Shape shape, std::string layer = "0") {
  Entity e;
  e.shape = std::move(shape);
  e.layer = std::move(layer);
  return e;
}

TextShape Text(std::string s, std::int32_t alignment, Point at, double height,
               double rotation = 0.0) {
  TextShape t;
  t.string = std::move(s);
  t.alignment = alignment;
  t.height = height;
  t.rotation = rotation;
  t.alignmentPoint = at;
  t.insertion = alignment == 0 ? at : InsertionFromAnchor(t, at);
  return t;
}

// The elements of one kind, in order.
std::vector<std::string> Elements(const std::string& svg, const std::string& tag) {
  std::vector<std::string> found;
  const std::regex re("<" + tag + "[ >][^\n]*");
  for (auto it = std::sregex_iterator(svg.begin(), svg.end(), re); it != std::sregex_iterator();
       ++it)
    found.push_back(it->str());
  return found;
}

double Number(const std::string& text) {
  double v = 0.0;
  std::from_chars(text.data(), text.data() + text.size(), v);
  return v;
}

std::string Attribute(const std::string& element, const std::string& name) {
  const std::regex re(" " + name + "=\"([^\"]*)\"");
  std::smatch m;
  return std::regex_search(element, m, re) ? m[1].str() : std::string("(none)");
}

// A line from (0, 0) to (100, 50) with the default options: 16 pixels per unit, a margin of 24.
TEST(Picture, FitsTheExtentsWithYUp) {
  Drawing d;
  d.AddEntity(Made(LineShape{{0, 0, 0}, {100, 50, 0}}));
  const std::string svg = DrawingToSvg(d);
  EXPECT_NE(svg.find("viewBox=\"0 0 1648 848\""), std::string::npos) << svg;
  const auto lines = Elements(svg, "line");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(Attribute(lines[0], "x1"), "24");
  EXPECT_EQ(Attribute(lines[0], "y1"), "824");
  EXPECT_EQ(Attribute(lines[0], "x2"), "1624");
  EXPECT_EQ(Attribute(lines[0], "y2"), "24");
}

struct AlignmentCase {
  std::int32_t alignment;
  std::string anchor;
  std::string baseline;  // picture units below the alignment point (height 10 units = 160)
};

TEST(Picture, TextsStandOnTheirAlignment) {
  const AlignmentCase cases[] = {
      {0, "start", "0"},    {1, "middle", "0"},   {2, "end", "0"},     {4, "middle", "80"},
      {6, "start", "160"},  {7, "middle", "160"}, {8, "end", "160"},   {9, "start", "80"},
      {10, "middle", "80"}, {11, "end", "80"},    {13, "middle", "0"}, {14, "end", "0"},
  };
  for (const AlignmentCase& c : cases) {
    SCOPED_TRACE(c.alignment);
    Drawing d;
    d.AddEntity(Made(LineShape{{0, 0, 0}, {100, 100, 0}}));
    d.AddEntity(Made(Text("番号", c.alignment, {50, 50, 0}, 10.0)));
    const auto texts = Elements(DrawingToSvg(d), "text");
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(Attribute(texts[0], "text-anchor"), c.anchor);
    EXPECT_EQ(Attribute(texts[0], "y"), c.baseline);
    EXPECT_EQ(Attribute(texts[0], "font-size"), "160");
    if (c.alignment != 0) {  // at the alignment point (50, 50)
      EXPECT_EQ(Attribute(texts[0], "transform"), "translate(824 824)");
    }
  }
}

TEST(Picture, HoldsEveryKindOfEntity) {
  Drawing d;
  d.AddLayer("三角形").color = 1;
  d.AddEntity(Made(LineShape{{0, 0, 0}, {40, 0, 0}}, "三角形"));
  d.AddEntity(Made(PolylineShape{{{0, 0, 0}, {40, 0, 0}, {40, 30, 0}}, true, 0.0, {0, 0.5, 0}}));
  d.AddEntity(Made(Text("三角形 No.1 <&>", 10, {20, 10, 0}, 2.5, std::numbers::pi / 2)));
  d.AddEntity(Made(CircleShape{{20, 10, 0}, 3.0}));
  d.AddEntity(Made(LeaderShape{{{20, 10, 0}, {50, 40, 0}}, 4.0, true, ""}));
  const ObjectId block = d.AddBlock("MARK").id;
  d.AddEntity(Made(CircleShape{{0, 0, 0}, 1.0}), block);
  d.AddEntity(Made(InsertShape{"MARK", {60, 60, 0}, 2, 2, 2, 0.0}));
  const std::string svg = DrawingToSvg(d);

  EXPECT_EQ(Elements(svg, "line").size(), 1u);
  EXPECT_EQ(Attribute(Elements(svg, "line")[0], "stroke"), "#FF0000");  // the layer's red
  const auto paths = Elements(svg, "path");
  ASSERT_EQ(paths.size(), 1u);
  EXPECT_NE(Attribute(paths[0], "d").find(" A"), std::string::npos);  // the bulged segment
  EXPECT_NE(Attribute(paths[0], "d").find(" Z"), std::string::npos);
  const auto texts = Elements(svg, "text");
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_NE(texts[0].find(">三角形 No.1 &lt;&amp;&gt;</text>"), std::string::npos) << texts[0];
  EXPECT_NE(Attribute(texts[0], "transform").find("rotate(-90)"), std::string::npos);
  EXPECT_NE(Attribute(texts[0], "font-family").find("IPAGothic"), std::string::npos);
  const auto circles = Elements(svg, "circle");
  ASSERT_EQ(circles.size(), 2u);
  // The block's circle (radius 1) placed at scale 2, beside the circle of radius 3.
  EXPECT_NEAR(Number(Attribute(circles[1], "r")) / Number(Attribute(circles[0], "r")), 2.0 / 3.0,
              0.001);
  EXPECT_EQ(Elements(svg, "polyline").size(), 1u);  // the leader's line
  EXPECT_EQ(Elements(svg, "polygon").size(), 1u);   // and its arrowhead
}

// Entities mirrored by their extrusion (0, 0, -1) are drawn where a CAD draws them: a polyline
// stored from (0, 0) to (100, 50) runs to (-100, 50), an arc of (0, 0) from 0 to 90 degrees runs
// clockwise in plan from (-10, 0) to (0, 10). The picture fits x -100..0, y 0..50 as the first
// test's line.
TEST(Picture, DrawsMirroredEntitiesWhereTheyLie) {
  Drawing d;
  Entity polyline = Made(PolylineShape{{{0, 0, 0}, {100, 50, 0}}, false, 0.0, {}});
  polyline.extrusion = {0, 0, -1};
  d.AddEntity(polyline);
  Entity arc = Made(ArcShape{{0, 0, 0}, 10, 0, std::numbers::pi / 2});
  arc.extrusion = {0, 0, -1};
  d.AddEntity(arc);
  const std::string svg = DrawingToSvg(d);
  EXPECT_NE(svg.find("viewBox=\"0 0 1648 848\""), std::string::npos) << svg;
  const auto paths = Elements(svg, "path");
  ASSERT_EQ(paths.size(), 2u);
  EXPECT_EQ(Attribute(paths[0], "d"), "M1624,824 L24,24");
  EXPECT_EQ(Attribute(paths[1], "d"), "M1464,824 A160,160 0 0,1 1624,664");
}

TEST(Picture, LeavesOutLayersThatAreOffAndEmptyDrawings) {
  Drawing d;
  d.AddLayer("HIDDEN").color = -3;
  d.AddEntity(Made(LineShape{{0, 0, 0}, {1, 1, 0}}, "HIDDEN"));
  d.AddEntity(Made(CircleShape{{0, 0, 0}, 1.0}));
  const std::string svg = DrawingToSvg(d);
  EXPECT_TRUE(Elements(svg, "line").empty());
  EXPECT_EQ(Elements(svg, "circle").size(), 1u);

  const std::string empty = DrawingToSvg(Drawing{});
  EXPECT_NE(empty.find("viewBox=\"0 0 48 48\""), std::string::npos) << empty;
  EXPECT_NE(empty.find("</svg>"), std::string::npos);
}

// Another program's drawing, its Japanese texts readable in the picture; the PNG where the build
// has it.
TEST(Picture, OtherProgramsDrawingToSvgAndPng) {
  ScratchDir scratch;
  const Drawing d = ReadDrawingFile(FixturePath("other_program_r2018.dxf"));
  const std::string svgPath = scratch.File("drawing.svg");
  WriteSvgFile(d, svgPath);
  const std::string svg = ReadBytes(svgPath);
  EXPECT_NE(svg.find(">三角形 No.1</text>"), std::string::npos);
  EXPECT_FALSE(Elements(svg, "polygon").empty());  // the leader's arrowhead

  const std::string pngPath = scratch.File("drawing.png");
  if (!PngAvailable()) {
    EXPECT_THROW(WritePngFile(d, pngPath), PictureError);
    GTEST_SKIP() << "this build has no PNG support";
  }
  WritePngFile(d, pngPath, PictureOptions{.width = 800.0});
  const std::string png = ReadBytes(pngPath);
  ASSERT_GT(png.size(), 8u);
  EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
}

TEST(Picture, FailedWriteNamesTheFile) {
  Drawing d;
  const std::string path = "/nonexistent-folder/picture.svg";
  try {
    WriteSvgFile(d, path);
    ADD_FAILURE() << "written";
  } catch (const PictureError& e) {
    EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
  }
}

// ---- The print at true scale

// A rectangle of lines, width by height millimetres, from the origin.
Drawing Frame(double width, double height) {
  Drawing d;
  const Point c[] = {{0, 0, 0}, {width, 0, 0}, {width, height, 0}, {0, height, 0}};
  for (int i = 0; i < 4; ++i)
    d.AddEntity(Made(LineShape{c[i], c[(i + 1) % 4]}));
  return d;
}

struct LayoutCase {
  const char* what;
  double width, height;  // of the drawing, mm
  Paper paper;
  std::optional<int> scale;
  int expectedScale;  // or, when it does not fit, the scale the error names
  bool fits;
  bool landscape;
};

TEST(Print, ScaleOrientationAndFit) {
  const LayoutCase cases[] = {
      // A4 landscape leaves 277 x 190 mm inside the margins, A3 400 x 277.
      {"30 m by 20 m on A4", 30000, 20000, Paper::A4, {}, 200, true, true},
      {"the same on A3", 30000, 20000, Paper::A3, {}, 100, true, true},
      {"tall: portrait", 20000, 60000, Paper::A4, {}, 250, true, false},
      {"exactly the room at 1/100", 27700, 19000, Paper::A4, {}, 100, true, true},
      {"asked and fitting, any N", 30000, 20000, Paper::A4, 150, 150, true, true},
      {"asked too large", 30000, 20000, Paper::A4, 100, 200, false, true},
      {"asked too large, nothing standard fits", 400000, 1000, Paper::A4, 500, 1445, false, true},
      {"no standard scale fits", 400000, 1000, Paper::A4, {}, 1445, false, true},
      {"nothing drawn", 0, 0, Paper::A4, {}, 100, true, false},
  };
  for (const LayoutCase& c : cases) {
    SCOPED_TRACE(c.what);
    const Drawing d = c.width > 0 ? Frame(c.width, c.height) : Drawing{};
    try {
      const PrintLayout page = LayOutPrint(d, {c.paper, c.scale});
      EXPECT_TRUE(c.fits);
      EXPECT_EQ(page.scale, c.expectedScale);
      EXPECT_EQ(page.landscape, c.landscape);
      EXPECT_EQ(page.widthMm > page.heightMm, c.landscape);
    } catch (const PrintFitError& e) {
      EXPECT_FALSE(c.fits) << e.what();
      EXPECT_EQ(e.fittingScale(), c.expectedScale);
      EXPECT_NE(std::string(e.what()).find("1/" + std::to_string(c.expectedScale) + " fits"),
                std::string::npos)
          << e.what();
    }
  }
  EXPECT_EQ((PrintLayout{Paper::A3, true, 250, 420, 297}).Caption(), "縮尺 1/250 A3");
  EXPECT_EQ(PaperByName("a3"), Paper::A3);
  EXPECT_EQ(PaperByName("b4"), Paper::B4);
  EXPECT_EQ(PaperByName("A5"), std::nullopt);
  // B4 (JIS): 257 × 364 mm, landscape for a wide drawing; 237 × 344 mm inside the margins.
  const PrintLayout b4 = LayOutPrint(Frame(34400, 23700), {Paper::B4, {}});
  EXPECT_EQ(b4.scale, 100);
  EXPECT_EQ(b4.widthMm, 364.0);
  EXPECT_EQ(b4.heightMm, 257.0);
  EXPECT_EQ(b4.Caption(), "縮尺 1/100 B4");
  EXPECT_EQ(LayOutPrint(Frame(34500, 10000), {Paper::B4, {}}).scale, 200);
}

// 10 m where it measures 30 to 60 mm on paper; else the longest 1-2-5 length up to 60 mm.
TEST(Print, ScaleBarSuitsTheScale) {
  const struct {
    int scale, metres, divisions;
  } cases[] = {
      {100, 5, 5},  {150, 5, 5},  {200, 10, 10}, {250, 10, 10}, {300, 10, 10},
      {500, 20, 4}, {600, 20, 4}, {1000, 50, 5}, {1, 1, 10},    {100000, 5000, 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.scale);
    const ScaleBar bar = ScaleBarFor(c.scale);
    EXPECT_EQ(bar.metres, c.metres);
    EXPECT_EQ(bar.divisions, c.divisions);
    EXPECT_DOUBLE_EQ(bar.LengthMm(c.scale), c.metres * 1000.0 / c.scale);
  }
}

// The page's SVG: every line 0.18 mm wide (the registry allows 0.2 mm), and the bar's parts
// adding up to its length at the scale, left of the caption in the bottom margin.
TEST(Print, PageLinesAreFineAndTheBarIsTrueToScale) {
  for (const int scale : {100, 250, 500}) {
    SCOPED_TRACE(scale);
    const PrintLayout page = LayOutPrint(Frame(20000, 10000), {Paper::A4, scale});
    const std::string svg = PageSvg(Frame(20000, 10000), page);
    for (const std::string& g : Elements(svg, "g")) {
      if (Attribute(g, "stroke-width") != "(none)") {
        EXPECT_LE(Number(Attribute(g, "stroke-width")), 0.2) << g;
      }
    }
    const ScaleBar bar = ScaleBarFor(scale);
    double length = 0.0, left = 1e9, right = 0.0;
    int parts = 0;
    for (const std::string& r : Elements(svg, "rect")) {
      if (Attribute(r, "x") == "(none)")
        continue;  // the background
      const double x = Number(Attribute(r, "x")), w = Number(Attribute(r, "width"));
      length += w;
      left = std::min(left, x);
      right = std::max(right, x + w);
      ++parts;
      // In the bottom margin of 10 mm.
      EXPECT_GT(Number(Attribute(r, "y")), page.heightMm - 10.0) << r;
    }
    EXPECT_EQ(parts, bar.divisions);
    EXPECT_NEAR(length, bar.metres * 1000.0 / scale, 0.05);  // widths to the hundredth
    EXPECT_NEAR(right - left, bar.metres * 1000.0 / scale, 0.011);
    EXPECT_LT(right, page.widthMm - 40.0);  // clear of the caption at the right
    EXPECT_NE(svg.find(">" + std::to_string(bar.metres) + "m</text>"), std::string::npos);
  }
}

// The output of a poppler tool; empty when it cannot be run.
std::string Poppler(const std::string& tool, const std::string& args) {
  const std::string command = "/usr/bin/" + tool + " " + args + " 2>&1";
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe)
    return out;
  char buf[4096];
  while (std::size_t n = std::fread(buf, 1, sizeof buf, pipe))
    out.append(buf, n);
  pclose(pipe);
  return out;
}

// The left edge and top of each word pdftotext finds, in points from the page's top left.
std::map<std::string, std::pair<double, double>> WordPlaces(const std::string& pdf) {
  const std::string html = Poppler("pdftotext", "-bbox " + dxf::testing::Quote(pdf) + " -");
  std::map<std::string, std::pair<double, double>> places;
  const std::regex word("<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\"[^>]*>([^<]*)</word>");
  for (auto it = std::sregex_iterator(html.begin(), html.end(), word); it != std::sregex_iterator();
       ++it)
    places[(*it)[3].str()] = {Number((*it)[1].str()), Number((*it)[2].str())};
  return places;
}

// Two texts 10 m apart across and 4 m apart down measure 10000 / N and 4000 / N mm on the page;
// the texts (Japanese too) and the caption stay text, with every font embedded.
TEST(Print, PdfPageIsTrueToScaleWithSearchableText) {
  if (!PdfAvailable()) {
    EXPECT_THROW(WritePdfFile(Drawing{}, "x.pdf", PrintLayout{}), PictureError);
    GTEST_SKIP() << "this build has no PDF support";
  }
  ScratchDir scratch;
  Drawing d = Frame(20000, 10000);
  d.AddEntity(Made(Text("X1", 0, {2000, 6000, 0}, 500)));
  d.AddEntity(Made(Text("X2", 0, {12000, 6000, 0}, 500)));
  d.AddEntity(Made(Text("X3", 0, {2000, 2000, 0}, 500)));
  d.AddEntity(Made(Text("面積", 0, {12000, 2000, 0}, 500)));
  constexpr double kPtPerMm = 72.0 / 25.4;
  for (const int scale : {100, 150}) {
    SCOPED_TRACE(scale);
    const std::string path = scratch.File("print" + std::to_string(scale) + ".pdf");
    WritePdfFile(d, path, LayOutPrint(d, {Paper::A4, scale}));
    const std::string info = Poppler("pdfinfo", dxf::testing::Quote(path));
    ASSERT_NE(info.find("841.89 x 595.276 pts (A4)"), std::string::npos) << info;
    const auto places = WordPlaces(path);
    ASSERT_TRUE(places.count("X1") && places.count("X2") && places.count("X3")) << path;
    const double across = (places.at("X2").first - places.at("X1").first) / kPtPerMm;
    const double down = (places.at("X3").second - places.at("X1").second) / kPtPerMm;
    EXPECT_NEAR(across, 10000.0 / scale, 0.05);
    EXPECT_NEAR(down, 4000.0 / scale, 0.05);
    // Centred: the frame's left edge is as far from the paper's as its right edge.
    const double left = places.at("X1").first / kPtPerMm - 2000.0 / scale;
    EXPECT_NEAR(left, (297.0 - 20000.0 / scale) / 2, 0.5);
    const std::string text = Poppler("pdftotext", dxf::testing::Quote(path) + " -");
    EXPECT_NE(text.find("面積"), std::string::npos) << text;
    EXPECT_NE(text.find("縮尺 1/" + std::to_string(scale) + " A4"), std::string::npos) << text;
    const std::string fonts = Poppler("pdffonts", dxf::testing::Quote(path));
    EXPECT_EQ(fonts.find(" no  "), std::string::npos) << fonts;  // the "emb" column
  }
}

// The words pdftotext finds with their left and right edges, in points.
std::map<std::string, std::pair<double, double>> WordSpans(const std::string& pdf) {
  const std::string html = Poppler("pdftotext", "-bbox " + dxf::testing::Quote(pdf) + " -");
  std::map<std::string, std::pair<double, double>> spans;
  const std::regex word(
      "<word xMin=\"([0-9.]+)\" yMin=\"[0-9.]+\" xMax=\"([0-9.]+)\"[^>]*>([^<]*)</word>");
  for (auto it = std::sregex_iterator(html.begin(), html.end(), word); it != std::sregex_iterator();
       ++it)
    spans[(*it)[3].str()] = {Number((*it)[1].str()), Number((*it)[2].str())};
  return spans;
}

// The bar's labels stand centred over its ends: on the printed page they are its length apart.
TEST(Print, ScaleBarMeasuresItsLengthOnThePdfPage) {
  if (!PdfAvailable())
    GTEST_SKIP() << "this build has no PDF support";
  ScratchDir scratch;
  constexpr double kPtPerMm = 72.0 / 25.4;
  for (const int scale : {200, 500}) {
    SCOPED_TRACE(scale);
    const Drawing d = Frame(20000, 10000);
    const std::string path = scratch.File("bar" + std::to_string(scale) + ".pdf");
    WritePdfFile(d, path, LayOutPrint(d, {Paper::B4, scale}));
    const std::string info = Poppler("pdfinfo", dxf::testing::Quote(path));
    EXPECT_NE(info.find("1031.81 x 728.504 pts"), std::string::npos) << info;  // 364 × 257 mm
    const ScaleBar bar = ScaleBarFor(scale);
    const auto spans = WordSpans(path);
    const std::string end = std::to_string(bar.metres) + "m";
    ASSERT_TRUE(spans.count("0") && spans.count(end)) << path;
    const auto centre = [](const std::pair<double, double>& s) { return (s.first + s.second) / 2; };
    EXPECT_NEAR((centre(spans.at(end)) - centre(spans.at("0"))) / kPtPerMm,
                bar.metres * 1000.0 / scale, 0.05);
  }
}

// ---- The TIFF for online filing

// The output of a command; empty when it cannot be run.
std::string Output(const std::string& command) {
  std::string out;
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (!pipe)
    return out;
  char buf[4096];
  while (std::size_t n = std::fread(buf, 1, sizeof buf, pipe))
    out.append(buf, n);
  pclose(pipe);
  return out;
}

// A bilevel image: true where black.
struct Bitmap {
  int width = 0, height = 0;
  std::vector<bool> black;
  bool At(int x, int y) const {
    return x >= 0 && y >= 0 && x < width && y < height &&
           black[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                 static_cast<std::size_t>(x)];
  }
  std::int64_t Count() const { return std::count(black.begin(), black.end(), true); }
};

// An uncompressed little-endian bilevel TIFF (as tiffcp -c none writes it) read here, strip by
// strip, so that the pixels are decoded by libtiff's own tool and checked by hand.
std::optional<Bitmap> ReadPlainTiff(const std::string& bytes) {
  if (bytes.size() < 8 || bytes.compare(0, 2, "II") != 0)
    return std::nullopt;
  const auto u16 = [&](std::size_t at) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes.at(at)) |
                                      static_cast<unsigned char>(bytes.at(at + 1)) << 8);
  };
  const auto u32 = [&](std::size_t at) { return u16(at) | u16(at + 2) << 16; };
  std::map<int, std::vector<std::uint32_t>> tags;
  const std::size_t ifd = u32(4);
  for (std::uint32_t i = 0, n = u16(ifd); i < n; ++i) {
    const std::size_t entry = ifd + 2 + 12 * i;
    const std::uint32_t type = u16(entry + 2), count = u32(entry + 4);
    const std::size_t size = type == 3 ? 2 : 4;
    const std::size_t at = count * size <= 4 ? entry + 8 : u32(entry + 8);
    for (std::uint32_t k = 0; k < count && (type == 3 || type == 4); ++k)
      tags[u16(entry)].push_back(type == 3 ? u16(at + 2 * k) : u32(at + 4 * k));
  }
  if (tags[259] != std::vector<std::uint32_t>{1} || tags[258] != std::vector<std::uint32_t>{1})
    return std::nullopt;
  Bitmap b;
  b.width = static_cast<int>(tags[256].at(0));
  b.height = static_cast<int>(tags[257].at(0));
  const bool minIsWhite = tags[262].at(0) == 0;
  std::string data;
  for (std::size_t s = 0; s < tags[273].size(); ++s)
    data += bytes.substr(tags[273][s], tags[279].at(s));
  const std::size_t rowBytes = (static_cast<std::size_t>(b.width) + 7) / 8;
  if (data.size() < rowBytes * static_cast<std::size_t>(b.height))
    return std::nullopt;
  for (int y = 0; y < b.height; ++y) {
    for (int x = 0; x < b.width; ++x) {
      const auto byte = static_cast<unsigned char>(data[rowBytes * y + x / 8]);
      const bool set = (byte >> (7 - x % 8)) & 1;
      b.black.push_back(set == minIsWhite);
    }
  }
  return b;
}

// A binary PGM (P5) as pdftoppm -gray writes it, black below mid grey.
std::optional<Bitmap> ReadPgm(const std::string& bytes) {
  std::istringstream in(bytes);
  std::string magic;
  int maxValue = 0;
  Bitmap b;
  in >> magic >> b.width >> b.height >> maxValue;
  in.get();
  if (magic != "P5" || maxValue != 255)
    return std::nullopt;
  const std::string pixels = bytes.substr(static_cast<std::size_t>(in.tellg()));
  if (pixels.size() < static_cast<std::size_t>(b.width) * static_cast<std::size_t>(b.height))
    return std::nullopt;
  for (std::size_t i = 0; i < static_cast<std::size_t>(b.width) * b.height; ++i)
    b.black.push_back(static_cast<unsigned char>(pixels[i]) < 128);
  return b;
}

// The share of `a`'s black pixels with a black pixel of `b` at most one pixel away.
double Matched(const Bitmap& a, const Bitmap& b) {
  std::int64_t black = 0, matched = 0;
  for (int y = 0; y < a.height; ++y) {
    for (int x = 0; x < a.width; ++x) {
      if (!a.At(x, y))
        continue;
      ++black;
      bool near = false;
      for (int dy = -1; dy <= 1 && !near; ++dy)
        for (int dx = -1; dx <= 1 && !near; ++dx)
          near = b.At(x + dx, y + dy);
      matched += near;
    }
  }
  return black == 0 ? 0.0 : static_cast<double>(matched) / static_cast<double>(black);
}

// tiffinfo reads the tags online filing asks for; the pixels are those of the PDF page rendered
// by poppler at the same resolution.
TEST(Print, TiffIsThePdfPageAt400DpiInGroup4) {
  if (!TiffAvailable()) {
    EXPECT_THROW(WriteTiffFile(Drawing{}, "x.tif", PrintLayout{}), PictureError);
    GTEST_SKIP() << "this build has no TIFF support";
  }
  ScratchDir scratch;
  Drawing d = Frame(20000, 10000);
  d.AddEntity(Made(Text("X1", 0, {2000, 6000, 0}, 500)));
  d.AddEntity(Made(Text("面積", 0, {12000, 2000, 0}, 500)));
  d.AddEntity(Made(LineShape{{0, 0, 0}, {20000, 10000, 0}}));
  const PrintLayout page = LayOutPrint(d, {Paper::A4, 100});
  const std::string tiff = scratch.File("page.tif");
  const std::string pdf = scratch.File("page.pdf");
  WriteTiffFile(d, tiff, page);
  WritePdfFile(d, pdf, page);

  const std::string info = Output("/usr/bin/tiffinfo " + dxf::testing::Quote(tiff));
  if (info.find("not found") != std::string::npos || info.empty())
    GTEST_SKIP() << "tiffinfo (libtiff-tools) is not installed: " << info;
  // A4 landscape: 297 × 210 mm is 11.69 × 8.27 inches, 4677 × 3307 pixels at 400 dpi.
  EXPECT_NE(info.find("Image Width: 4677 Image Length: 3307"), std::string::npos) << info;
  EXPECT_NE(info.find("Resolution: 400, 400 pixels/inch"), std::string::npos) << info;
  EXPECT_NE(info.find("Bits/Sample: 1"), std::string::npos) << info;
  EXPECT_NE(info.find("Compression Scheme: CCITT Group 4"), std::string::npos) << info;
  EXPECT_NE(info.find("Photometric Interpretation: min-is-white"), std::string::npos) << info;
  EXPECT_NEAR(4677 / 400.0, 297 / 25.4, 1.0 / 400);
  EXPECT_NEAR(3307 / 400.0, 210 / 25.4, 1.0 / 400);

  const std::string plain = scratch.File("plain.tif");
  Output("/usr/bin/tiffcp -c none " + dxf::testing::Quote(tiff) + " " + dxf::testing::Quote(plain));
  const std::optional<Bitmap> ours = ReadPlainTiff(ReadBytes(plain));
  ASSERT_TRUE(ours) << "tiffcp -c none gave no plain bilevel TIFF";
  Output("/usr/bin/pdftoppm -r 400 -gray -singlefile " + dxf::testing::Quote(pdf) + " " +
         dxf::testing::Quote(scratch.File("poppler")));
  const std::optional<Bitmap> theirs = ReadPgm(ReadBytes(scratch.File("poppler.pgm")));
  ASSERT_TRUE(theirs) << "pdftoppm wrote no page";
  EXPECT_LE(std::abs(theirs->width - ours->width), 1);
  EXPECT_LE(std::abs(theirs->height - ours->height), 1);
  // Lines 0.18 mm wide are about 3 pixels: the frame alone is some 55,000 of them.
  EXPECT_GT(ours->Count(), 50000);
  EXPECT_NEAR(static_cast<double>(ours->Count()), static_cast<double>(theirs->Count()),
              0.05 * static_cast<double>(theirs->Count()));
  EXPECT_GT(Matched(*ours, *theirs), 0.98);
  EXPECT_GT(Matched(*theirs, *ours), 0.98);
}

}  // namespace
}  // namespace trivane::picture
