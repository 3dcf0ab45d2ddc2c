// "座標求積" and "ﾎﾟﾘ選択": the coordinate area table of a parcel, and a
// check of the numbered triangles inside it against that area.
//
// "座標求積" traces the region around a picked point as "自動" does; "ﾎﾟﾘ選択" takes a picked
// closed lightweight polyline as it stands. The command builds the table as "作成" builds the
// triangle table and has the user insert it; once it is placed, every corner gets its name
// ("P1", "P2", ... on the text layer, numbered on from the last run, outside the corner). Columns:
// 点名, X, Y, Yn+1-Yn-1 and Xn×(Yn+1-Yn-1); closing rows 倍面積 (the sum), 面積 (half of it) and
// 地積 (truncated, as the registry truncates). When number markers with triangle records stand
// inside the parcel, a message box then compares their areas with the parcel's.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cad/objects.h"
#include "commands/area_table.h"
#include "commands/context.h"
#include "commands/numbering.h"
#include "commands/split.h"
#include "commands/table_block.h"
#include "geometry/coordinate_area.h"
#include "geometry/point.h"
#include "geometry/registry.h"

namespace trivane::commands {

inline constexpr std::string_view kCoordinateCaption = "座標求積";
inline constexpr std::string_view kClosedPolylinePrompt = "閉じたポリラインを選択 : ";
inline constexpr std::string_view kNotClosedPolylineText = "閉じたポリラインではありません．";
inline constexpr std::string_view kNoCoordinateAreaText = "座標求積ができません．";
// A closed polyline whose sides cross or touch each other bounds no one parcel: its shoelace sum
// would add the loops with opposite signs.
inline constexpr std::string_view kCrossingPolylineText =
    "ポリラインの辺が交差しています．面積を求められません．";

// The numbered triangles whose markers stand inside the parcel, against its coordinate area.
struct Coverage {
  std::vector<std::string> numbers;  // the markers' number texts, in number order
  double triangles = 0.0;            // m²: their areas from the records' full-precision sides
  double coordinate = 0.0;           // m²: the parcel's coordinate area
  double Difference() const { return triangles - coordinate; }  // excess above 0, shortfall below
  double Percent() const { return 100.0 * Difference() / coordinate; }
};

// A parcel measured: its coordinate area, and the triangles inside it when there are any.
struct RegionSurvey {
  CoordinateArea area;
  std::optional<Coverage> coverage;
};

// The registry's additions to the coordinate table and its message, from the settings; with the
// settings at their defaults there are none and the table is what it always was.
struct RegistryOptions {
  LandCategory landCategory = LandCategory::kResidential;  // 地積: whole m² above 10 m² for kOther
  std::optional<std::string> title;  // the coordinate system, on a line above the table
  bool sideLengths = false;          // the column "辺長": each corner to the next
  // The tolerance check of the area against the registered one: both or neither.
  std::optional<double> registered;
  std::optional<AccuracyClass> accuracy;
  bool ChecksTolerance() const { return registered && accuracy; }
};

// A registry setting that is none of its values. what() names the key for the command line;
// Text() says it in the window's words.
class RegistrySettingError : public AreaTableInputError {
 public:
  RegistrySettingError(const std::string& what, std::string text)
      : AreaTableInputError(what), text_(std::move(text)) {}
  const std::string& Text() const { return text_; }

 private:
  std::string text_;
};

// Reads the options: "Zahyoukei" empty, 0 or 1 to 19; "Toukimenseki" empty or a number of square
// metres above 0; "Seidokubun" empty or a class by AccuracyClassByName, and given when the
// registered area is. RegistrySettingError otherwise.
RegistryOptions ReadRegistryOptions(const CommandSettings& s);

// The tolerance check's figures as printed: the measured area by the area decimals and rule, the
// registered area, the difference (signed) and the tolerance in m² with 2 decimals, the class, and
// "公差内" or "公差外".
struct ToleranceTexts {
  std::string area, registered, difference, tolerance, accuracy, verdict;
};
ToleranceTexts ToleranceTextsOf(const ToleranceCheck& check, const NumberSettings& numbers);
// The lines of the check in the message of "座標求積" and below `trivane coords`.
std::string ToleranceMessage(const ToleranceCheck& check, const NumberSettings& numbers);

// The name of corner number n: "P" and the number.
std::string PointName(int number);

// The table's texts: the corners in table order named from `firstNumber`; X, Y and Yn+1-Yn-1 in
// metres with 3 decimals; the products, 倍面積 and 面積 by the area decimals and rule
// (areaDecimals/areaRounding); 地積 truncated to the final decimals (totalDecimals), or for land
// other than 宅地 above 10 m² to whole square metres, followed by the blanks that line it up with
// the areas. Widths, row and text heights are those of the Heron's formula table. With
// `registry.sideLengths`, a column "辺長" after Y, as wide as Y's: the distance from each corner
// to the next by the length decimals and rule; with `registry.title`, that text above the table's
// top-left corner, middle-left half a row above it.
TableLayout LayoutCoordinateTable(const AreaTableInputs& inputs, const NumberSettings& numbers,
                                  const CoordinateArea& area, int firstNumber,
                                  const RegistryOptions& registry = {});

// The records of the number texts in `set` whose justification point (the insertion point of a
// left-aligned text, else its alignment point: a marker's circle centre) lies inside `polygon`,
// sorted by number.
TriangleRecords RecordsInside(const cad::SelectionSet& set, std::span<const Point> polygon);

// The check of `records` against the parcel: their areas by Heron's formula from the sides
// divided by `scale`. Empty when there are no records.
std::optional<Coverage> CoverageOf(const CoordinateArea& area, const TriangleRecords& records,
                                   double scale);

// The check's figures as printed: m² with 6 decimals, the per cent with 4, the numbers separated
// by ", ", and the numbers found more than once (empty when none is).
struct CoverageTexts {
  std::string triangles, coordinate, difference, percent;
  std::string numbers, twice;
};
CoverageTexts CoverageTextsOf(const Coverage& coverage);

// The message of the check: the triangles' sum, the coordinate area, the difference in m² and
// per cent, and the numbers (a number found twice is named again on a line of its own).
std::string CoverageMessage(const Coverage& coverage);

// The corners of the closed lightweight polyline the user picks ("閉じたポリラインを選択 : ");
// empty, after the message "閉じたポリラインではありません．", for anything else, and after
// kCrossingPolylineText for a polyline whose sides cross or touch (a figure of eight, a side run
// back over another); a corner repeated in place is no crossing. The polyline stays.
RegionOutline PickClosedPolyline(CommandContext& c, const cad::Document& document);

// The boundary set of "座標求積": the layers of the settings' boundary set, without the program's
// own text, side and height layers.
BoundaryLayers CoordinateBoundaryLayers(const CommandSettings& s);

// Measures the parcel bounded by `boundary` (drawing units, divided by `scale`; arc sides with
// their segments) and checks the number markers of the whole drawing that stand inside it against
// the land. Empty when the boundary makes no parcel (fewer than three corners, no area). Draws
// nothing.
std::optional<RegionSurvey> SurveyRegion(const cad::Document& document,
                                         const RegionOutline& boundary, double scale);

// "座標求積" (the region around a picked point) and "ﾎﾟﾘ選択" (a picked closed polyline). Errors
// end the command silently, as the other commands do; a table block already made is deleted.
// The coordinate table of the parcel bounded by `boundary`, as "座標求積" builds it: the settings'
// table inputs, the parcel measured with its check, and the table's texts laid out from the next
// corner name. Nothing is drawn. Refuses with "座標求積ができません．" and gives nothing when the
// boundary makes no parcel.
struct CoordinateTablePlan {
  AreaTableInputs inputs;
  RegionSurvey survey;
  TableLayout layout;
  RegistryOptions registry;
  std::optional<ToleranceCheck> tolerance;  // when the registry options ask for the check
};
std::optional<CoordinateTablePlan> ComputeCoordinateTable(CommandContext& c,
                                                          const cad::Document& document,
                                                          const CommandSettings& settings,
                                                          const RegionOutline& boundary);

void CoordinateTableAroundPoint(CommandContext& c);
void CoordinateTableOfPolyline(CommandContext& c);

}  // namespace trivane::commands
