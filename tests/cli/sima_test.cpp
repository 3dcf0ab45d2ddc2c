// `trivane sima import|export` and `trivane csv import`: coordinate files into drawings and back,
// the parcels measured where "座標求積" reads them, and malformed files refused whole.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <sstream>

#include "base/code_page.h"
#include "base/utf8.h"
#include "cli_fixture.h"
#include "geometry/numbers.h"
#include "sima/sima.h"

namespace trivane::cli::testing {
namespace {

// Encodes UTF-8 text into CP932 one character at a time; a character CP932 cannot hold fails the
// test but the loop goes on, so the result then lacks that character.
std::string Cp932(std::string_view utf8) {
  const std::unique_ptr<CodePage> cp932 = CodePage::Open("CP932");
  std::string out;
  for (const char32_t c : DecodeUtf8(utf8))
    EXPECT_TRUE(cp932->EncodeChar(c, out));
  return out;
}

// Two lots sharing a side, corners named in half-width kana, as a field program writes them.
struct FilePoint {
  const char* number;
  const char* name;
  const char* x;
  const char* y;
};
// Six corners whose X and Y are kept as written strings, so the tests can compare against the
// exact digits; lots 1 and 2 share the side from point 2 to point 3.
const FilePoint kPoints[] = {
    {"1", "ｱ1", "-35120.455", "12040.210"}, {"2", "ｲ2", "-35118.902", "12065.877"},
    {"3", "ｳ3", "-35140.118", "12067.303"}, {"4", "ｴ4", "-35143.006", "12041.550"},
    {"5", "ｵ5", "-35117.331", "12090.004"}, {"6", "ｶ6", "-35138.870", "12092.615"},
};
// Corner numbers are 1-based and index kPoints as `i - 1`.
const std::vector<std::vector<int>> kLots = {{1, 2, 3, 4}, {2, 5, 6, 3}};
const char* const kLotNames[] = {"12-3", "12-4"};

// The three ways a file may vary: line ending, spaces before the number fields, and whether B01
// refers to a corner by number or by name.
struct Shape {
  bool crlf, padded, byName;
};

std::string SimaFile(const Shape& s) {
  const std::string end = s.crlf ? "\r\n" : "\n";
  const std::string pad = s.padded ? "   " : "";
  // G00 and Z00 head the file, and A00 opens the point section that A99 closes.
  std::string t = "G00,01,ﾃｽﾄ現場," + end + "Z00,座標ﾃﾞｰﾀ," + end + "A00," + end;
  for (const FilePoint& p : kPoints) {
    t += "A01," + pad + p.number + "," + p.name + "," + pad + p.x + "," + pad + p.y + ",," + end;
  }
  // The C00 record sits between the two sections; import is expected to skip it and count it
  // ("skipped C00 1").
  t += "A99," + end + "C00,1,2,25.714," + end;
  for (std::size_t k = 0; k < kLots.size(); ++k) {
    // Each D00 opens parcel k+1 under its lot name, and D99 closes it.
    t += "D00," + pad + std::to_string(k + 1) + "," + kLotNames[k] + ",1," + end;
    for (const int i : kLots[k]) {
      const FilePoint& p = kPoints[i - 1];
      // By name, the number field is left empty and the corner's name goes in the next field.
      t += s.byName ? "B01,," + std::string(p.name) + "," + end
                    : "B01," + pad + p.number + "," + end;
    }
    t += "D99," + end;
  }
  // The whole text is encoded once, so the half-width kana and the kanji reach the reader as CP932
  // bytes.
  return Cp932(t + "A99,END," + end);
}

// Point number -> name, X, Y as written; parcels as their lot names and corner numbers.
struct Contents {
  // Keyed by point number, so the order in which points are listed does not affect equality.
  std::map<std::string, std::tuple<std::string, std::string, std::string>> points;
  std::vector<std::pair<std::string, std::vector<std::string>>> parcels;
  friend bool operator==(const Contents&, const Contents&) = default;
};

Contents ContentsOf(const sima::Survey& s) {
  Contents c;
  // Coordinates are compared as text rounded to 3 places: -35120.455 stays "-35120.455", so any
  // drift under half a millimetre is ignored.
  const auto mm = [](double v) { return FormatRounded(v, 3, RoundingMode::kRoundHalfUp); };
  for (const sima::SurveyPoint& p : s.points)
    c.points[p.number] = {p.name, mm(p.x), mm(p.y)};
  for (const sima::Parcel& p : s.parcels) {
    std::vector<std::string> corners;
    // Corners are stored as indices into `s.points` and are turned back into point numbers, so the
    // comparison does not depend on how either survey indexes its points.
    for (const std::size_t k : p.corners)
      corners.push_back(s.points[k].number);
    c.parcels.push_back({p.lotName, corners});
  }
  return c;
}

// The rows of `trivane coords --csv` by their first filled cell (the closing rows stand under the
// last columns).
std::map<std::string, std::vector<std::string>> CsvRows(const std::string& csv) {
  // The value of each row starts at its label, so `.at(1)` is the cell after the label and
  // `.back()` is the last cell; a later row with the same label replaces an earlier one.
  std::map<std::string, std::vector<std::string>> rows;
  std::istringstream lines(csv);
  for (std::string line; std::getline(lines, line);) {
    // Drops the CR of a CR LF line so that the last cell compares equal. `getline` on ',' also
    // drops one trailing empty cell.
    if (line.ends_with('\r'))
      line.pop_back();
    std::vector<std::string> cells;
    std::istringstream fields(line);
    for (std::string cell; std::getline(fields, cell, ',');)
      cells.push_back(cell);
    const auto first =
        std::find_if(cells.begin(), cells.end(), [](const std::string& c) { return !c.empty(); });
    if (first != cells.end())
      rows[*first] = std::vector<std::string>(first, cells.end());
  }
  return rows;
}

class SimaCli : public CliTest {};

// All eight combinations of Shape are imported, exported and read back.
TEST_F(SimaCli, ImportThenExportGivesBackThePointsAndParcelsInEveryShapeOfFile) {
  for (const bool crlf : {false, true}) {
    for (const bool padded : {false, true}) {
      for (const bool byName : {false, true}) {
        SCOPED_TRACE(std::string(crlf ? "CR LF" : "LF") + (padded ? ", padded" : "") +
                     (byName ? ", B01 by name" : ", B01 by number"));
        const std::string file = SimaFile({crlf, padded, byName});
        const fs::path in = WriteText("in.sim", file);
        const fs::path dxf = Dir() / "in.dxf";
        const fs::path back = Dir() / "back.sim";
        const CliResult imported = Cli({"sima", "import", in.string(), "--out", dxf.string()});
        ASSERT_EQ(imported.status, 0) << imported.err;
        EXPECT_NE(imported.out.find(": 6 points, 2 parcels; skipped C00 1\n"), std::string::npos)
            << imported.out;
        const CliResult exported = Cli({"sima", "export", dxf.string(), "--out", back.string()});
        ASSERT_EQ(exported.status, 0) << exported.err;
        // All six names carry over from the drawing, so no "P" name or new name is made.
        EXPECT_NE(exported.out.find(": 2 parcels, 6 points (names: 6 carried, 0 P names, 0 new)"),
                  std::string::npos)
            << exported.out;
        const std::string bytes = ReadBytes(back);
        EXPECT_EQ(ContentsOf(sima::ReadSima(bytes, "back.sim").survey),
                  ContentsOf(sima::ReadSima(file, "in.sim").survey));
        // Export writes CR LF whatever the input used: the first '\n' must follow a '\r'.
        EXPECT_EQ(bytes.find('\n'), bytes.find("\r\n") + 1);  // CR LF
      }
    }
  }
}

TEST_F(SimaCli, TheDrawingHoldsPointsNamesAndParcelsWhereCoordinatesPutThem) {
  // CR LF line endings, no padding, B01 by number.
  const fs::path in = WriteText("in.sim", SimaFile({true, false, false}));
  // Points go on layer PTS, and Syakudo=2 gives a scale of 100, as worked below.
  const fs::path ini = WriteText("s.ini", "[LT_Trivane]\r\nSimaTen_Layer=PTS\r\nSyakudo=2\r\n");
  const fs::path dxf = Dir() / "in.dxf";
  ASSERT_EQ(Cli({"sima", "import", in.string(), "--out", dxf.string(), "--settings", ini.string()})
                .status,
            0);
  const host::Drawing d = ReadBack(dxf);
  // Scale 100 (10 to the power 2): x = Y x 100, y = X x 100.
  const std::vector<host::PointShape> points = ShapesOf<host::PointShape>(d, "PTS");
  ASSERT_EQ(points.size(), 6u);
  // Y 12040.210 × 100 = 1204021.0 and X -35120.455 × 100 = -3512045.5.
  EXPECT_NEAR(points[0].position.x, 1204021.0, 1e-6);
  EXPECT_NEAR(points[0].position.y, -3512045.5, 1e-6);
  const std::vector<host::PolylineShape> lots = ShapesOf<host::PolylineShape>(d, "SIMA_画地");
  ASSERT_EQ(lots.size(), 2u);
  EXPECT_TRUE(lots[0].closed);
  // The second vertex of the second lot is point 5: 12090.004 × 100 and -35117.331 × 100.
  EXPECT_NEAR(lots[1].vertices[1].x, 1209000.4, 1e-6);
  EXPECT_NEAR(lots[1].vertices[1].y, -3511733.1, 1e-6);
  std::set<std::string> texts;
  for (const host::TextShape& t : ShapesOf<host::TextShape>(d))
    texts.insert(t.string);
  // A set, so order is ignored and a repeated label would collapse into one entry.
  EXPECT_EQ(texts, (std::set<std::string>{"ｱ1", "ｲ2", "ｳ3", "ｴ4", "ｵ5", "ｶ6", "12-3", "12-4"}));
}

// The first lot, imported at the default scale: "座標求積" around a point inside it and, once
// "自動" has split it, "ﾎﾟﾘ選択" on its polyline (as `trivane coords` prints them) give the area of
// the file's coordinates exactly, and its triangles add up to it.
TEST_F(SimaCli, AnImportedParcelSplitMeasuresTheAreaOfTheFilesCoordinates) {
  // At the default scale, coordinates are multiplied by 1000, so point 1 lies at (12040210,
  // -35120455), and the --at point (12050000, -35125000) falls inside lot 1.
  const fs::path in = WriteText("in.sim", SimaFile({false, true, false}));
  const fs::path dxf = Dir() / "in.dxf";
  ASSERT_EQ(Cli({"sima", "import", in.string(), "--out", dxf.string()}).status, 0);
  // Twice the area in square millimetres from the file's coordinates, exactly.
  std::int64_t twice = 0;
  const std::vector<int>& lot = kLots[0];
  for (std::size_t i = 0; i < lot.size(); ++i) {
    const FilePoint& a = kPoints[lot[i] - 1];
    const FilePoint& b = kPoints[lot[(i + 1) % lot.size()] - 1];
    // "-35120.455" becomes -35120455.
    const auto mm = [](const char* v) { return std::llround(std::stod(v) * 1000); };
    twice += mm(a.x) * mm(b.y) - mm(b.x) * mm(a.y);
  }
  // The sign of the sum depends on which way round the corners run, so only its size is kept.
  twice = twice < 0 ? -twice : twice;
  // Half of `twice` is the area in square millimetres, and dividing by 1e6 gives square metres,
  // hence 2e6.
  const std::string area =
      FormatRounded(static_cast<double>(twice) / 2e6, 4, RoundingMode::kRoundHalfUp);
  // "座標求積" around a point inside the lot, before it is split.
  const CliResult whole = Cli({"coords", dxf.string(), "--at", "12050000,-35125000", "--csv"});
  ASSERT_EQ(whole.status, 0) << whole.err;
  EXPECT_EQ(CsvRows(whole.out)["面積"].back(), area) << whole.out;
  // Inside the first lot, away from its name; then a quarter of the way along its first side, away
  // from the side's length label.
  const fs::path script = WriteText("split.txt", "click 自動\npoint 12050000,-35125000\n");
  const fs::path split = Dir() / "split.dxf";
  const CliResult run = Cli({"run", dxf.string(), script.string(), "--out", split.string()});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("triangles labelled"), std::string::npos) << run.out;
  // A quarter of the way from point 1 to point 2: 12040210 + 25667/4 = 12046626.75 and -35120455 +
  // 1553/4 = -35120066.75.
  const CliResult coords =
      Cli({"coords", split.string(), "--polyline", "12046626.75,-35120066.75", "--csv"});
  ASSERT_EQ(coords.status, 0) << coords.err;
  std::map<std::string, std::vector<std::string>> rows = CsvRows(coords.out);
  ASSERT_TRUE(rows.contains("面積")) << coords.out;
  EXPECT_EQ(rows["面積"].back(), area);
  // The coordinate area is checked to 6 places in the cell after its label.
  EXPECT_EQ(rows["座標面積"].at(1),
            FormatRounded(static_cast<double>(twice) / 2e6, 6, RoundingMode::kRoundHalfUp));
  EXPECT_EQ(std::fabs(std::stod(rows["差"].at(1))), 0.0) << coords.out;
}

TEST_F(SimaCli, MalformedFilesAreRefusedWithTheirLineAndNothingIsWritten) {
  struct Case {
    const char* name;
    std::string text;
    std::string where;  // "bad.sim:LINE: "
  };
  const std::string a = "G00,01,s,\nA00,\nA01,1,a,0,0,\nA01,2,b,0,10,\nA01,3,c,10,10,\nA99,\n";
  // A bad corner is reported on its own B01 line (9), while a parcel with too few corners or one
  // left unclosed is reported at its D00 line (7).
  const std::vector<Case> cases = {
      {"a bad number", "G00,01,s,\nA01,1,a,12.5.1,0,\n", "bad.sim:2: "},
      {"an unknown corner", a + "D00,1,x,1,\nB01,1,\nB01,4,\nB01,3,\nD99,\n", "bad.sim:9: "},
      {"two corners", a + "D00,1,x,1,\nB01,1,\nB01,2,\nD99,\n", "bad.sim:7: "},
      {"a point defined twice", a + "A01,3,c,10,10.5,\n", "bad.sim:7: "},
      {"undecodable bytes", a + "D00,1,\x81\x7F,1,\n", "bad.sim:7: "},
      {"a parcel left open", a + "D00,1,x,1,\nB01,1,\nB01,2,\nB01,3,\n", "bad.sim:7: "},
      {"no point at all", "G00,01,s,\nZ00,nothing,\n", "bad.sim: no point"},
  };
  // An existing output with known content, which a refused import must leave byte for byte.
  const fs::path out = WriteText("out.dxf", "what was there");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path in = WriteText("bad.sim", c.text);
    const CliResult r = Cli({"sima", "import", in.string(), "--out", out.string()});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find(c.where), std::string::npos) << r.err;
    EXPECT_EQ(ReadBytes(out), "what was there");
    // A refused import must not create an output file that was not there before.
    EXPECT_FALSE(fs::exists(Dir() / "fresh.dxf"));
    EXPECT_EQ(Cli({"sima", "import", in.string(), "--out", (Dir() / "fresh.dxf").string()}).status,
              2);
  }
}

TEST_F(SimaCli, CsvPointsGoIntoAGivenDrawingBesideWhatItHolds) {
  const fs::path drawing =
      WriteDrawing("site.dxf", Outline({{0, 0, 0}, {1000, 0, 0}, {0, 900, 0}}));
  const fs::path in =
      WriteText("pts.csv", "\xEF\xBB\xBF点名,X,Y,H\r\nｱ1,1.5,2.25,\r\nB2,3,4,5.5\r\n");
  const fs::path out = Dir() / "out.dxf";
  const CliResult r =
      Cli({"csv", "import", in.string(), "--into", drawing.string(), "--out", out.string()});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("pts.csv: 2 points\n"), std::string::npos) << r.out;
  const host::Drawing d = ReadBack(out);
  // The drawing's three outline lines survive alongside the imported points.
  EXPECT_EQ(ShapesOf<host::LineShape>(d).size(), 3u);
  const std::vector<host::PointShape> points = ShapesOf<host::PointShape>(d, "SIMA_点");
  ASSERT_EQ(points.size(), 2u);
  // B2 has X=3 and Y=4, giving drawing position (Y × 1000, X × 1000) = (4000, 3000).
  EXPECT_EQ(points[1].position, (Point{4000.0, 3000.0, 0.0}));
  const CliResult bad = Cli(
      {"csv", "import", WriteText("bad.csv", "a,1,2\nb,1,x\n").string(), "--out", out.string()});
  EXPECT_EQ(bad.status, 2);
  EXPECT_NE(bad.err.find("bad.csv:2: "), std::string::npos) << bad.err;
}

// A polyline that carries no names of its own is written with the "P" names "座標求積" gave its
// corners; one beside which there are none gets new ones. --layer takes only its layer's.
TEST_F(SimaCli, ExportNamesCornersByTheirPNamesElseNewOnes) {
  // Two closed polylines with no names: a 20 by 10 rectangle on layer A and a triangle on B, in
  // drawing units of 1/1000 of the file's.
  host::Drawing d;
  const auto lot = [&d](std::vector<Point> corners, std::string layer) {
    host::PolylineShape p;
    p.vertices = std::move(corners);
    p.closed = true;
    host::Entity e;
    e.shape = p;
    e.layer = std::move(layer);
    d.AddEntity(std::move(e));
  };
  lot({{0, 0, 0}, {20000, 0, 0}, {20000, 10000, 0}, {0, 10000, 0}}, "A");
  lot({{50000, 0, 0}, {60000, 0, 0}, {55000, 8000, 0}}, "B");
  // "座標求積" on the first lot, its table inserted away from it.
  CliResult named;
  {
    const fs::path dxf = WriteDrawing("lots.dxf", d);
    const fs::path script =
        WriteText("coords.txt", "click ﾎﾟﾘ選択\nentity 10000,0\npoint 0,-30000\n");
    named = Cli({"run", dxf.string(), script.string(), "--out", (Dir() / "named.dxf").string()});
    ASSERT_EQ(named.status, 0) << named.err;
  }
  const fs::path back = Dir() / "lots.sim";
  const CliResult all =
      Cli({"sima", "export", (Dir() / "named.dxf").string(), "--out", back.string()});
  ASSERT_EQ(all.status, 0) << all.err;
  // The rectangle's four corners take their "P" names, and the triangle's three get new ones.
  EXPECT_NE(all.out.find("2 parcels, 7 points (names: 0 carried, 4 P names, 3 new)"),
            std::string::npos)
      << all.out;
  const sima::Survey s = sima::ReadSima(ReadBytes(back), "lots.sim").survey;
  // The northernmost corner, westernmost of the two, is P1, and so on clockwise.
  std::map<std::string, std::pair<double, double>> at;
  for (const sima::SurveyPoint& p : s.points)
    at[p.name] = {p.y, p.x};
  EXPECT_EQ(at["P1"], (std::pair<double, double>{0.0, 10.0}));
  EXPECT_EQ(at["P2"], (std::pair<double, double>{20.0, 10.0}));
  EXPECT_EQ(at["P3"], (std::pair<double, double>{20.0, 0.0}));
  EXPECT_EQ(at["P4"], (std::pair<double, double>{0.0, 0.0}));
  // New names continue the numbering after the P names, with P7 on the triangle's apex.
  EXPECT_EQ(at["P7"], (std::pair<double, double>{55.0, 8.0}));

  // Lowercase "b" still selects layer B, so the layer match ignores case.
  const CliResult onB = Cli(
      {"sima", "export", (Dir() / "named.dxf").string(), "--out", back.string(), "--layer", "b"});
  ASSERT_EQ(onB.status, 0) << onB.err;
  EXPECT_EQ(sima::ReadSima(ReadBytes(back), "lots.sim").survey.parcels.size(), 1u);
  const CliResult none = Cli({"sima", "export", (Dir() / "named.dxf").string(), "--out",
                              (Dir() / "none.sim").string(), "--layer", "C"});
  // No polyline on layer C: status 1, and no file is written.
  EXPECT_EQ(none.status, 1);
  EXPECT_FALSE(fs::exists(Dir() / "none.sim"));
}

}  // namespace
}  // namespace trivane::cli::testing
