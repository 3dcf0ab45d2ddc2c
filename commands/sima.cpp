/*
 * Moves survey points and parcels between sima data and the drawing. DrawSurvey adds a point
 * entity and a name text for each point, and a closed lightweight polyline for each parcel;
 * PutParcelData writes the parcel's identity into the polyline's extended data. SurveyOfParcels
 * goes the other way. It reads closed polylines and recovers corner identities through ParcelData,
 * or falls back to nearby "P" texts (PNames, PNameAt). It merges corners at the same millimetre
 * into one point and numbers new points after the highest carried number. SortPointsByNumber then
 * reorders the points and remaps the parcels' corner indexes.
 */
#include "commands/sima.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <set>
#include <tuple>
#include <utility>
#include <vector>

#include "base/text.h"
#include "cad/database.h"
#include "geometry/coordinate_area.h"
#include "geometry/numbers.h"

namespace trivane::commands {
namespace {

// Extended data group codes: 1001 opens the application's section, 1000 is a string and 1071 a
// 32-bit integer.
constexpr std::int16_t kXdataApplication = 1001;
constexpr std::int16_t kXdataString = 1000;
constexpr std::int16_t kXdataLong = 1071;
// Items before the corners: parcel number, lot name, flag, corner count.
constexpr std::size_t kParcelItems = 4;
// Per corner: point number, point name and height text, all strings.
constexpr std::size_t kCornerItems = 3;

Point DrawingPoint(const sima::SurveyPoint& p, double scale) {
  // Survey X goes to drawing y and Y to drawing x, both times the scale. SurveyOfParcels swaps
  // them back through Millimetres.
  return {p.y * scale, p.x * scale, 0.0};
}

std::string HeightText(const std::optional<double>& h) {
  // Three decimals, rounded half up. No height writes an empty string, which ParcelData reads back
  // as no height.
  return h ? FormatRounded(*h, 3, RoundingMode::kRoundHalfUp) : std::string();
}

void PutParcelData(const cad::Polyline& polyline, const sima::Survey& survey,
                   const sima::Parcel& parcel) {
  // Every value pushed below is paired with a code push, so both arrays stay the same length.
  std::vector<std::int16_t> types{kXdataApplication, kXdataString, kXdataString, kXdataString,
                                  kXdataLong};
  cad::Value::Variants values{cad::Value::Text(std::string(kSimaApplication)),
                              cad::Value::Text(parcel.number), cad::Value::Text(parcel.lotName),
                              cad::Value::Text(parcel.flag),
                              cad::Value::Int32(static_cast<std::int32_t>(parcel.corners.size()))};
  for (const std::size_t k : parcel.corners) {
    const sima::SurveyPoint& p = survey.points[k];
    for (std::string text : {p.number, p.name, HeightText(p.h)}) {
      types.push_back(kXdataString);
      values.push_back(cad::Value::Text(std::move(text)));
    }
  }
  polyline.SetXdata(std::move(types), std::move(values));
}

// What a polyline's extended data says of its parcel and corners.
struct CarriedCorner {
  std::string number, name;
  std::optional<double> h;
};
struct CarriedParcel {
  std::string number, lotName, flag;
  std::vector<CarriedCorner> corners;
};

std::optional<CarriedParcel> ParcelData(const cad::Polyline& polyline) {
  const cad::XdataValues data = polyline.GetXdata(kSimaApplication);
  if (data.values.type() != cad::Value::Type::VariantArray)
    return std::nullopt;
  const cad::Value::Variants& v = data.values.GetArray();
  const auto text = [&v](std::size_t i) -> std::optional<std::string> {
    if (i >= v.size() || v[i].type() != cad::Value::Type::Text)
      return std::nullopt;
    return v[i].GetText();
  };
  // Item 0 is the application's name.
  const std::optional<std::string> number = text(1), lotName = text(2), flag = text(3);
  // Requiring at least five items also guards v[kParcelItems] below; the text lambda already gives
  // nothing past the end.
  if (!number || !lotName || !flag || v.size() < 1 + kParcelItems)
    return std::nullopt;
  const cad::Value& count = v[kParcelItems];
  const bool whole =
      count.type() == cad::Value::Type::Int32 || count.type() == cad::Value::Type::Int16;
  // A count of any other type becomes -1, so the record is rejected.
  const std::int64_t n = whole ? count.ToInteger() : -1;
  // The length must match exactly. For example, 4 corners need 1 + 4 + 4*3 = 17 items; a mismatch
  // rejects the whole record instead of reading part of it.
  if (n < 0 || v.size() != 1 + kParcelItems + static_cast<std::size_t>(n) * kCornerItems)
    return std::nullopt;
  CarriedParcel parcel{*number, *lotName, *flag, {}};
  for (std::size_t i = 1 + kParcelItems; i < v.size(); i += kCornerItems) {
    const std::optional<std::string> pn = text(i), name = text(i + 1), h = text(i + 2);
    if (!pn || !name || !h)
      return std::nullopt;
    // An empty height text means no height; a non-empty one is kept as ParseDecimal gives it.
    parcel.corners.push_back({*pn, *name, h->empty() ? std::nullopt : ParseDecimal(*h)});
  }
  return parcel;
}

// The "P" names in the drawing: a text "P" and digits, where it is justified, and its height.
struct PName {
  std::string text;
  int number = 0;
  Point at;
  double height = 0.0;
};

std::optional<int> PNumber(std::string_view text) {
  // Only text starting with "P" and followed by at least one character can be a name.
  if (text.size() < 2 || text[0] != 'P')
    return std::nullopt;
  const std::optional<int> n = ParseInteger(text.substr(1));
  // Positive numbers only. "P12" gives 12, while "P0" is refused, and so are "P+3" and "P-3": a
  // sign right after P is refused even when the rest parses.
  if (!n || *n <= 0 || text[1] == '+' || text[1] == '-')
    return std::nullopt;
  return n;
}

std::vector<PName> PNames(const cad::Document& document) {
  std::vector<PName> names;
  const cad::ScopedSelectionSet set(cad::NewTempSelectionSet(document));
  set->Clear();
  set->Select(cad::kSelectAll, cad::SelectionFilter::EntityType("TEXT"));
  const std::int32_t count = set->Count();
  for (std::int32_t i = 0; i < count; ++i) {
    const cad::Text text(set->Item(i).object());
    const std::string s = text.TextString();
    const std::optional<int> n = PNumber(s);
    if (!n)
      continue;
    // The position is taken where the text is justified, the same way MarkersAround reads number
    // texts.
    const Point at =
        text.Alignment() == cad::kAlignmentLeft ? text.InsertionPoint() : text.TextAlignmentPoint();
    names.push_back({s, *n, at, text.Height()});
  }
  return names;
}

// The "P" name "座標求積" wrote beside a corner: it stands its own height off the corner.
const PName* PNameAt(const std::vector<PName>& names, const Point& corner) {
  const PName* best = nullptr;
  double bestDistance = 0.0;
  for (const PName& n : names) {
    const double d = std::hypot(n.at.x - corner.x, n.at.y - corner.y);
    // A name counts only within one and a half of its own height of the corner; with height 300,
    // that is within 450. Of those, the nearest wins, and ties keep the earlier name because the
    // comparison is strict.
    if (d <= 1.5 * n.height && (!best || d < bestDistance)) {
      best = &n;
      bestDistance = d;
    }
  }
  return best;
}

std::int64_t Millimetres(double drawing, double scale) {
  // Drawing units to survey millimetres. With scale 1000, a drawing value of 12345.6 gives 12345.6
  // / 1000 * 1000 = 12345.6, which rounds to 12346.
  return std::llround(drawing / scale * 1e3);
}

// The number a point number stands for when it is digits, for numbering new points after it.
std::int64_t NumberValue(std::string_view number) {
  // More than 15 characters are refused, so stoll cannot overflow. Leading zeros pass, so "007"
  // gives 7. Empty, non-digit and "0" all give 0.
  if (number.empty() || number.size() > 15 ||
      number.find_first_not_of("0123456789") != std::string_view::npos)
    return 0;
  return std::stoll(std::string(number));
}

// The coordinate block in the order of the point numbers: numbers that are digits by their value,
// before any other, which go by their text. The parcels' corners follow their points.
void SortPointsByNumber(sima::Survey& survey) {
  std::vector<std::size_t> order(survey.points.size());
  for (std::size_t i = 0; i < order.size(); ++i)
    order[i] = i;
  const auto key = [&survey](std::size_t i) {
    const std::string& number = survey.points[i].number;
    // "0" is all digits although its value is 0, so it is checked by its text.
    const bool digits = NumberValue(number) > 0 || number == "0";
    // Digit numbers come first because false sorts before true, ordered by value; "7" and "007"
    // tie on value and are then ordered by text. Other numbers follow, ordered by text.
    return std::make_tuple(!digits, digits ? NumberValue(number) : 0, number);
  };
  // Equal keys mean identical number text, and the stable sort keeps their original order.
  std::stable_sort(order.begin(), order.end(),
                   [&key](std::size_t a, std::size_t b) { return key(a) < key(b); });
  std::vector<std::size_t> placeOf(order.size());
  std::vector<sima::SurveyPoint> sorted;
  for (std::size_t k = 0; k < order.size(); ++k) {
    // placeOf maps an old point index to its new place, so parcel corners can be remapped after
    // the points move.
    placeOf[order[k]] = k;
    sorted.push_back(std::move(survey.points[order[k]]));
  }
  survey.points = std::move(sorted);
  for (sima::Parcel& parcel : survey.parcels) {
    for (std::size_t& corner : parcel.corners)
      corner = placeOf[corner];
  }
}

}  // namespace

Point LabelPointInside(const std::vector<Point>& polygon) {
  const std::size_t n = polygon.size();
  if (n == 0)
    return {};
  // Shoelace sums: a2 is twice the signed area, and cx, cy are the centroid numerators. The sign
  // cancels in the division, so either winding gives the same centroid.
  double a2 = 0.0, cx = 0.0, cy = 0.0;
  for (std::size_t i = 0; i < n; ++i) {
    const Point& p = polygon[i];
    const Point& q = polygon[(i + 1) % n];
    const double cross = p.x * q.y - q.x * p.y;
    a2 += cross;
    cx += (p.x + q.x) * cross;
    cy += (p.y + q.y) * cross;
  }
  // A zero-area polygon has no centroid, so its first vertex is used.
  if (a2 == 0.0)
    return polygon.front();
  // For the unit square (0,0),(1,0),(1,1),(0,1): a2 = 2 and cx = cy = 3, giving (3/6, 3/6) = (0.5,
  // 0.5).
  const Point centroid{cx / (3.0 * a2), cy / (3.0 * a2), 0.0};
  if (InsidePolygon(centroid, polygon))
    return centroid;
  std::vector<double> xs;
  for (std::size_t i = 0; i < n; ++i) {
    const Point& p = polygon[i];
    const Point& q = polygon[(i + 1) % n];
    // The half-open test (one end strictly above, the other not) counts a shared vertex once and
    // skips horizontal edges, so q.y never equals p.y in the division.
    if ((p.y > centroid.y) != (q.y > centroid.y))
      xs.push_back(p.x + (centroid.y - p.y) / (q.y - p.y) * (q.x - p.x));
  }
  std::sort(xs.begin(), xs.end());
  Point best = polygon.front();
  double widest = -1.0;
  // For a polygon that does not cross itself, the sorted crossings pair up as in/out stretches.
  // The middle of the widest stretch becomes the label point. With fewer than two crossings, the
  // first vertex stays.
  for (std::size_t i = 0; i + 1 < xs.size(); i += 2) {
    if (xs[i + 1] - xs[i] > widest) {
      widest = xs[i + 1] - xs[i];
      best = {(xs[i] + xs[i + 1]) / 2.0, centroid.y, 0.0};
    }
  }
  return best;
}

SimaDrawn DrawSurvey(const cad::Document& document, const sima::Survey& survey,
                     const SimaDrawing& s) {
  const cad::Block modelSpace = document.ModelSpace();
  SimaDrawn drawn;
  // Each layer is created only when something will go on it.
  if (!survey.points.empty())
    cad::EnsureLayer(document, s.pointLayer);
  for (const sima::SurveyPoint& p : survey.points) {
    const Point at = DrawingPoint(p, s.scale);
    const cad::Entity point = modelSpace.AddPoint(at);
    point.Layer(s.pointLayer);
    point.Update();
    if (!p.name.empty()) {
      // The name stands up and to the right of the point by half the text height.
      const double off = s.textHeight / 2.0;
      const cad::Text name =
          modelSpace.AddText(p.name, {at.x + off, at.y + off, 0.0}, s.textHeight);
      name.Layer(s.pointLayer);
      name.Update();
    }
    ++drawn.points;
  }
  if (!survey.parcels.empty())
    cad::EnsureLayer(document, s.parcelLayer);
  for (const sima::Parcel& parcel : survey.parcels) {
    std::vector<double> xy;
    std::vector<Point> corners;
    for (const std::size_t k : parcel.corners) {
      const Point at = DrawingPoint(survey.points.at(k), s.scale);
      corners.push_back(at);
      xy.push_back(at.x);
      xy.push_back(at.y);
    }
    const cad::Polyline polyline = modelSpace.AddLightWeightPolyline(xy);
    // SurveyOfParcels reads back only closed polylines.
    polyline.Closed(true);
    polyline.Layer(s.parcelLayer);
    // Extended data is attached before Update, which commits the polyline together with it.
    PutParcelData(polyline, survey, parcel);
    polyline.Update();
    if (!parcel.lotName.empty()) {
      const Point inside = LabelPointInside(corners);
      const cad::Text name = modelSpace.AddText(parcel.lotName, inside, s.textHeight);
      // A middle-centre text takes its place from the alignment point, so that point is set to the
      // same inside point.
      name.Alignment(cad::kAlignmentMiddleCenter);
      name.TextAlignmentPoint(inside);
      name.Layer(s.parcelLayer);
      name.Update();
    }
    ++drawn.parcels;
  }
  return drawn;
}

SurveyOut SurveyOfParcels(const cad::Document& document, std::optional<std::string_view> layer,
                          const SimaDrawing& s) {
  struct Corner {
    Point at;
    std::optional<CarriedCorner> carried;
    const PName* pName = nullptr;
  };
  struct Found {
    std::optional<CarriedParcel> data;
    std::vector<Corner> corners;
  };
  std::vector<Found> found;
  {
    const cad::ScopedSelectionSet set(cad::NewTempSelectionSet(document));
    set->Clear();
    set->Select(cad::kSelectAll, cad::SelectionFilter::EntityType("LWPOLYLINE"));
    const std::int32_t count = set->Count();
    for (std::int32_t i = 0; i < count; ++i) {
      const cad::Polyline polyline(set->Item(i).object());
      // Open polylines and those on other layers are skipped. The layer comparison folds ASCII
      // case only.
      if (!polyline.Closed() || (layer && !SameAsciiFolded(polyline.Layer(), *layer)))
        continue;
      const std::vector<double> xy = polyline.Coordinates();
      Found f;
      // Coordinates come as x,y pairs; a trailing odd value is ignored.
      for (std::size_t k = 0; k + 1 < xy.size(); k += 2)
        f.corners.push_back({{xy[k], xy[k + 1], 0.0}, std::nullopt, nullptr});
      // Fewer than three vertices cannot make a parcel.
      if (f.corners.size() < 3)
        continue;
      f.data = ParcelData(polyline);
      // Carried corners are used only when the record lists exactly as many corners as the
      // polyline has. Otherwise the record still supplies the number, lot name and flag below, but
      // the corners go unnamed.
      if (f.data && f.data->corners.size() == f.corners.size()) {
        for (std::size_t k = 0; k < f.corners.size(); ++k)
          f.corners[k].carried = f.data->corners[k];
      }
      found.push_back(std::move(f));
    }
  }
  // The drawing's texts are read only when at least one polyline was found.
  const std::vector<PName> pNames = found.empty() ? std::vector<PName>() : PNames(document);

  // New points are numbered after every number the drawing carries, and named after every "P"
  // name it shows.
  std::int64_t lastNumber = 0;
  int lastP = 0;
  for (Found& f : found) {
    for (Corner& c : f.corners) {
      if (c.carried) {
        lastNumber = std::max(lastNumber, NumberValue(c.carried->number));
        lastP = std::max(lastP, PNumber(c.carried->name).value_or(0));
      } else {
        // Only corners without carried data look for a nearby P name.
        c.pName = PNameAt(pNames, c.at);
      }
    }
  }
  // Every P name in the drawing raises lastP, used or not, so a new name never repeats one already
  // shown.
  for (const PName& n : pNames)
    lastP = std::max(lastP, n.number);

  SurveyOut out;
  std::map<std::pair<std::int64_t, std::int64_t>, std::size_t> byPlace;
  std::set<std::string> numbers;
  int parcelCount = 0;
  for (const Found& f : found) {
    sima::Parcel parcel;
    ++parcelCount;
    if (f.data) {
      parcel.number = f.data->number;
      parcel.lotName = f.data->lotName;
      parcel.flag = f.data->flag;
    } else {
      // A parcel without a record is numbered by its 1-based place among all the polylines found;
      // the third one gets "3", even when others carry their own numbers.
      parcel.number = std::to_string(parcelCount);
    }
    for (const Corner& c : f.corners) {
      // Axes swap back here: drawing y is survey X. Corners that round to the same millimetre
      // share one key.
      const std::int64_t x = Millimetres(c.at.y, s.scale);
      const std::int64_t y = Millimetres(c.at.x, s.scale);
      // try_emplace adds a point only for a new place. A place already seen, also from another
      // parcel, gives its existing index, so a shared corner is one point, and the naming counters
      // count it once.
      const auto [at, added] = byPlace.try_emplace({x, y}, out.survey.points.size());
      if (added) {
        sima::SurveyPoint p;
        p.x = static_cast<double>(x) / 1e3;
        p.y = static_cast<double>(y) / 1e3;
        // A carried number is kept unless another point already took it. Otherwise the next free
        // number after lastNumber is taken; for example, with lastNumber 5 and "6" already used,
        // the point gets 7.
        if (c.carried && !c.carried->number.empty() && !numbers.contains(c.carried->number)) {
          p.number = c.carried->number;
        } else {
          while (numbers.contains(std::to_string(++lastNumber))) {
          }
          p.number = std::to_string(lastNumber);
        }
        // The name is the carried one if there is one, else the nearby P name, else the next P
        // after the highest seen.
        if (c.carried) {
          p.name = c.carried->name;
          p.h = c.carried->h;
          ++out.naming.own;
        } else if (c.pName) {
          p.name = c.pName->text;
          ++out.naming.pNames;
        } else {
          p.name = "P" + std::to_string(++lastP);
          ++out.naming.newNames;
        }
        numbers.insert(p.number);
        out.survey.points.push_back(std::move(p));
      }
      parcel.corners.push_back(at->second);
    }
    // Corners drawn twice in place are one corner.
    parcel.corners.erase(std::unique(parcel.corners.begin(), parcel.corners.end()),
                         parcel.corners.end());
    // The erase above merges repeats in a row. This loop drops a last corner equal to the first,
    // the closing vertex; for example, [4,4,5,6,4] becomes [4,5,6,4] and then [4,5,6].
    while (parcel.corners.size() > 1 && parcel.corners.back() == parcel.corners.front())
      parcel.corners.pop_back();
    // A parcel left with fewer than three corners is dropped, but its points stay in the survey.
    if (parcel.corners.size() >= 3)
      out.survey.parcels.push_back(std::move(parcel));
  }
  // Sorting only at the end keeps the byPlace indexes valid while parcels are built;
  // SortPointsByNumber then remaps the corners.
  SortPointsByNumber(out.survey);
  return out;
}

}  // namespace trivane::commands
