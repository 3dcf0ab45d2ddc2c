// "分割", "自動" and "１点指示": the user picks one point inside a
// closed region; the CAD's boundary command traces it, the polygon is split into triangles with
// every cut drawn as a line, and ("自動", "１点指示") every triangle is labelled and numbered.
#pragma once

#include <span>
#include <string_view>
#include <vector>

#include "annotate/writers.h"
#include "cad/objects.h"
#include "commands/context.h"
#include "geometry/point.h"

namespace trivane::commands {

// "分割": the split alone.
void SplitRegion(CommandContext& c);
// "自動" and "１点指示": the split, then every triangle labelled and numbered.
void SplitAndLabelRegion(CommandContext& c);

// All the work after the pick: the boundary around p (erased again once read), the split with its
// cut lines on the side-line layer, then, with `annotate`, the labelling pass.
void SplitRegionAtPoint(CommandContext& c, const CommandSettings& s,
                        const cad::Application& application, const Point& p, bool annotate);

// The labelling pass over triangles in order: length labels (three sides in "ﾍﾛﾝ"; base and
// height in "三斜", with the height line on the height layer), each side shared by triangles of
// this pass labelled once; then the numbered marker; then the number steps up. h and scale are
// the label height and the scale divisor the command read.
void LabelTriangles(CommandContext& c, const CommandSettings& s, const cad::Document& document,
                    std::span<const Triangle> triangles, double h, double scale,
                    const annotate::AngleSettings& angles);

// The prompt for the point inside a region, and what the command line says once it is given.
inline constexpr std::string_view kRegionPrompt = "領域内の１点を指示 : ";
inline constexpr std::string_view kPointTaken = "\r\n点が指示されました.\r\n";

// A closed outline read from the CAD: its corners in order and, for each corner, the bulge of the
// side to the next one (tan of a quarter of the arc's included angle, positive anticlockwise; 0
// for a straight side).
struct RegionOutline {
  std::vector<Point> corners;
  std::vector<double> bulges;
  // The islands inside the region, each an outline of its own (no islands of theirs).
  std::vector<RegionOutline> islands;
  bool empty() const { return corners.empty(); }
  bool HasArcs() const;
};

// The corners and bulges of a lightweight polyline.
RegionOutline OutlineOfPolyline(const cad::Polyline& polyline);

// The objects a trace may take: those on the layers `only` matches (the CAD's wildcards, a
// comma-separated list; every layer when empty), none on the layers named in `without` (names as
// they are, no wildcards).
struct BoundaryLayers {
  std::string only;
  std::vector<std::string> without;
  bool Everything() const { return only.empty() && without.empty(); }
};

// Traces the boundary around p with the CAD's boundary command, reads its corners and arcs, and
// its islands where the command made polylines round them too, and erases them. Empty when the
// command made nothing (after the message "境界を作成できません．") or made something other than a
// lightweight polyline (no message; that entity stays).
RegionOutline TraceBoundary(CommandContext& c, const cad::Application& application,
                            const cad::Document& document, const Point& p,
                            const BoundaryLayers& layers = {});

// A region with islands that cannot be joined into one ring to split (JoinIslands): {} their count.
inline constexpr std::string_view kIslandsText =
    "領域の中に島（閉じた図形）が{}個あり，島を除いて分割できません．"
    "境界の画層の設定で島の画層を外すか，島を除いてから分割してください．";

// A region with arc sides is split along their chords: the segments between chords and arcs are
// in no triangle. The command says so once the triangles are drawn: {} the number of arc sides,
// {} their segments' area (added where an arc bows out, taken off where it bows in), m² at the
// area decimals.
inline constexpr std::string_view kArcSidesText =
    "円弧の辺が{}本あります．三角形は弦までです．弓形の面積 {} ㎡ "
    "は三角形に含まれません（外へ膨らむ弓形は加え，内へ膨らむ弓形は引いてください）．"
    "「座標求積」の表は弓形を含みます．";

// The text the boundary command is sent as: "_-BOUNDARY A O P \r", the point as "%.4f,%.4f",
// then "\r\r".
std::string BoundaryCommand(const Point& p);

// The same with a boundary set of those layers chosen through the command's own option: "A B N ",
// then an AutoLISP selection of model space by layer, (ssget "_X" '((410 . "Model") (8 . "ONLY")
// (-4 . "<NOT") (8 . "WITHOUT") (-4 . "NOT>"))), then " \rO P \r", the point and "\r\r".
// Everything: BoundaryCommand(p) itself.
std::string BoundaryCommand(const Point& p, const BoundaryLayers& layers);

}  // namespace trivane::commands
