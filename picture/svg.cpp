// The picture as SVG: the painter, of a picture and of a print's page.
#include "picture/picture.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <numbers>
#include <optional>
#include <string_view>

#include "dxf/io.h"
#include "dxf/model.h"
#include "dxf/tags.h"
#include "geometry/angle.h"
#include "host/bridge/dxf_bridge.h"
#include "host/model/ocs.h"
#include "host/model/shapes.h"
#include "picture/drawn.h"
#include "picture/svg.h"

namespace trivane::picture {

// The picture draws the host's drawing: its types by their own names.
using namespace host;
using namespace detail;

namespace {

constexpr std::string_view kFontFamily =
    "IPAGothic, IPAexGothic, 'Noto Sans CJK JP', 'Noto Sans JP', sans-serif";

// Numbers in the SVG: fixed, two decimals (hundredths of a pixel), "." whatever the locale.
std::string Num(double v) {
  if (!std::isfinite(v))
    v = 0.0;
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 2);
  std::string s(buf, r.ptr);
  while (s.size() > 1 && s.back() == '0')
    s.pop_back();
  if (s.back() == '.')
    s.pop_back();
  return s == "-0" ? "0" : s;
}

std::string XmlEscaped(std::string_view s) {
  std::string out;
  for (const char c : s) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        // Control characters are not allowed in XML 1.0.
        if (static_cast<unsigned char>(c) >= 0x20 || c == '\t')
          out += c;
        break;
    }
  }
  return out;
}

// The CAD's text control codes: %%d degree, %%p plus-minus, %%c diameter, %%% percent; %%u and
// %%o (underline, overline toggles) are dropped.
std::string ShownText(std::string_view s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '%' && i + 2 < s.size() && s[i + 1] == '%') {
      const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(s[i + 2])));
      const char* replacement = c == 'd'                 ? "°"
                                : c == 'p'               ? "±"
                                : c == 'c'               ? "⌀"
                                : c == '%'               ? "%"
                                : (c == 'u' || c == 'o') ? ""
                                                         : nullptr;
      if (replacement) {
        out += replacement;
        i += 2;
        continue;
      }
    }
    out += s[i];
  }
  return out;
}

// ---- Colours: the AutoCAD Color Index on a white background

std::string Hex(int r, int g, int b) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string s = "#";
  for (int v : {r, g, b}) {
    v = std::clamp(v, 0, 255);
    s += kDigits[v / 16];
    s += kDigits[v % 16];
  }
  return s;
}

std::string AciColour(int aci) {
  switch (aci) {
    case 1:
      return "#FF0000";
    case 2:
      return "#B89B00";  // yellow, darkened to read on white
    case 3:
      return "#00A000";
    case 4:
      return "#009B9B";  // cyan, darkened
    case 5:
      return "#0000FF";
    case 6:
      return "#C000C0";
    case 8:
      return "#808080";
    case 9:
      return "#A0A0A0";
    default:
      break;
  }
  if (aci >= 10 && aci <= 249) {
    // Hue in steps of 15 degrees; the last digit gives brightness (by pairs) and, when odd, a
    // paler shade.
    const double hue = (aci / 10 - 1) * 15.0;
    const int digit = aci % 10;
    const double value = std::array<double, 5>{1.0, 0.8, 0.6, 0.5, 0.3}[digit / 2];
    const double saturation = digit % 2 == 0 ? 1.0 : 0.5;
    const double c = value * saturation;
    const double hp = hue / 60.0;
    const double x = c * (1 - std::fabs(std::fmod(hp, 2.0) - 1));
    double r = 0, g = 0, b = 0;
    if (hp < 1) {
      r = c, g = x;
    } else if (hp < 2) {
      r = x, g = c;
    } else if (hp < 3) {
      g = c, b = x;
    } else if (hp < 4) {
      g = x, b = c;
    } else if (hp < 5) {
      r = x, b = c;
    } else {
      r = c, b = x;
    }
    const double m = value - c;
    return Hex(static_cast<int>(std::lround((r + m) * 255)),
               static_cast<int>(std::lround((g + m) * 255)),
               static_cast<int>(std::lround((b + m) * 255)));
  }
  if (aci >= 250 && aci <= 255) {
    const int grey = 51 + (aci - 250) * 34;
    return Hex(grey, grey, grey);
  }
  return "#000000";  // 7 and anything unknown
}

// ---- Placement of block contents: x' = a x + b y + e, y' = c x + d y + f (drawing units)

struct Affine {
  double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;

  Point Apply(const Point& p) const { return {a * p.x + b * p.y + e, c * p.x + d * p.y + f, p.z}; }
  // This transform after `inner`.
  Affine After(const Affine& inner) const {
    return {a * inner.a + b * inner.c,     a * inner.b + b * inner.d,
            c * inner.a + d * inner.c,     c * inner.b + d * inner.d,
            a * inner.e + b * inner.f + e, c * inner.e + d * inner.f + f};
  }
  double Scale() const { return std::sqrt(std::fabs(a * d - b * c)); }
  double Rotation() const { return std::atan2(c, a); }
  bool Mirrors() const { return a * d - b * c < 0; }
};

// Where an entity's own coordinates lie in plan: its object coordinate system (host/model/ocs.h)
// at the height of its plane, seen from above. A tilted plane's circles and arcs are drawn as
// circles of the plan's mean scale.
Affine PlanOf(const Entity& e) {
  const Ocs ocs = OcsOf(e);
  if (ocs.kind() == Ocs::Kind::kWorld)
    return Affine{};
  double z = 0.0;
  if (const auto* p = std::get_if<PolylineShape>(&e.shape))
    z = p->elevation;
  else if (const auto* c = std::get_if<CircleShape>(&e.shape))
    z = c->center.z;
  else if (const auto* a = std::get_if<ArcShape>(&e.shape))
    z = a->center.z;
  else if (const auto* t = std::get_if<TextShape>(&e.shape))
    z = t->insertion.z;
  else if (const auto* i = std::get_if<InsertShape>(&e.shape))
    z = i->insertion.z;
  const Point x = ocs.ToWorld({1.0, 0.0, 0.0});
  const Point y = ocs.ToWorld({0.0, 1.0, 0.0});
  const Point o = ocs.ToWorld({0.0, 0.0, z});
  return Affine{x.x, y.x, x.y, y.y, o.x, o.y};
}

Affine InsertTransform(const InsertShape& i, const Point& origin) {
  const double cs = std::cos(i.rotation);
  const double sn = std::sin(i.rotation);
  Affine t;
  t.a = cs * i.xscale;
  t.b = -sn * i.yscale;
  t.c = sn * i.xscale;
  t.d = cs * i.yscale;
  t.e = i.insertion.x - (t.a * origin.x + t.b * origin.y);
  t.f = i.insertion.y - (t.c * origin.x + t.d * origin.y);
  return t;
}

// A page: a fixed scale, the drawing centred on a sheet of a given size, a caption in the
// bottom-right margin. Picture units are millimetres on paper.
struct PageFrame {
  double scale = 1.0;  // picture units per drawing unit
  double width = 0.0;
  double height = 0.0;
  double strokeWidth = 0.25;
  std::string caption;
  double captionHeight = 3.0;
  double captionRight = 10.0;    // from the right edge of the sheet to the caption's end
  double captionBaseline = 5.0;  // from the bottom edge of the sheet
  // The scale bar, left of the caption on its baseline: `bar` at 1/`barScale`.
  std::optional<ScaleBar> bar;
  int barScale = 1;
  double barRight = 45.0;       // from the right edge of the sheet to the bar's right end
  double barHeight = 1.5;       // of the bar
  double barLabelHeight = 2.5;  // of its labels, "0" and the length, centred above its ends
};

class Painter {
 public:
  Painter(const Drawing& d, const PictureOptions& o, const PageFrame* page = nullptr)
      : d_(d), page_(page), strokeWidth_(o.strokeWidth), offsetX_(o.margin), offsetY_(o.margin) {
    CheckPictureSize(d);
    CollectSource(d, mtexts_);
    for (const auto& [id, e] : d.entities)
      parts_[e.owner].push_back(&e);
    const Bounds bounds = DrawnBounds(d, mtexts_);
    Point lo = bounds.lo, hi = bounds.hi;
    // Half differences stay finite for the largest coordinates, so the picture's numbers do.
    const auto finite = [](double v) {
      return std::clamp(v, std::numeric_limits<double>::lowest(),
                        std::numeric_limits<double>::max());
    };
    const bool drawn = lo.x <= hi.x && lo.y <= hi.y;
    if (drawn) {
      lo = Point{finite(lo.x), finite(lo.y), 0.0};
      hi = Point{finite(hi.x), finite(hi.y), 0.0};
    }
    const double halfWidth = hi.x / 2 - lo.x / 2, halfHeight = hi.y / 2 - lo.y / 2;
    if (page) {
      scale_ = page->scale;
      width_ = page->width;
      height_ = page->height;
      strokeWidth_ = page->strokeWidth;
      if (drawn) {
        minX_ = lo.x;
        maxY_ = hi.y;
        offsetX_ = width_ / 2 - halfWidth * scale_;
        offsetY_ = height_ / 2 - halfHeight * scale_;
      }
    } else if (drawn) {
      minX_ = lo.x;
      maxY_ = hi.y;
      const double halfSpan = std::max(halfWidth, halfHeight);
      scale_ = halfSpan > 0.0 ? o.width / 2 / halfSpan : 1.0;
      width_ = halfWidth * scale_ * 2 + 2 * o.margin;
      height_ = halfHeight * scale_ * 2 + 2 * o.margin;
    } else {
      width_ = height_ = 2 * o.margin;
    }
  }

  std::string Svg() {
    out_ += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    out_ += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + Num(width_) + "\" height=\"" +
            Num(height_) + "\" viewBox=\"0 0 " + Num(width_) + " " + Num(height_) + "\">\n";
    out_ += "<rect width=\"100%\" height=\"100%\" fill=\"#FFFFFF\"/>\n";
    out_ += "<g fill=\"none\" stroke-width=\"" + Num(strokeWidth_) +
            "\" stroke-linecap=\"round\" stroke-linejoin=\"round\">\n";
    for (const auto& [id, e] : d_.entities) {
      if (e.owner == d_.ModelSpaceId())
        Draw(e, Affine{}, "#000000", 0);
    }
    for (const SourceMText& m : mtexts_)
      DrawMText(m);
    out_ += "</g>\n";
    if (page_ && !page_->caption.empty()) {
      out_ += "<text x=\"" + Num(width_ - page_->captionRight) + "\" y=\"" +
              Num(height_ - page_->captionBaseline) + "\" font-family=\"" +
              std::string(kFontFamily) + "\" font-size=\"" + Num(page_->captionHeight) +
              "\" text-anchor=\"end\" fill=\"#000000\">" + XmlEscaped(page_->caption) + "</text>\n";
    }
    if (page_ && page_->bar)
      DrawScaleBar(*page_);
    out_ += "</svg>\n";
    return std::move(out_);
  }

 private:
  double X(double x) const { return offsetX_ + (x / 2 - minX_ / 2) * scale_ * 2; }
  double Y(double y) const { return offsetY_ + (maxY_ / 2 - y / 2) * scale_ * 2; }
  std::string P(const Point& p) const { return Num(X(p.x)) + "," + Num(Y(p.y)); }

  // The scale bar: its parts black and white by turns, outlined, the first black; "0" over its
  // left end and the length ("10m") over its right end.
  void DrawScaleBar(const PageFrame& page) {
    const ScaleBar& bar = *page.bar;
    const double length = bar.LengthMm(page.barScale);
    const double right = width_ - page.barRight;
    const double left = right - length;
    const double bottom = height_ - page.captionBaseline;
    const double top = bottom - page.barHeight;
    out_ += "<g stroke=\"#000000\" stroke-width=\"" + Num(strokeWidth_) + "\">\n";
    for (int i = 0; i < bar.divisions; ++i) {
      const double x0 = left + length * i / bar.divisions;
      const double x1 = left + length * (i + 1) / bar.divisions;
      out_ += "<rect x=\"" + Num(x0) + "\" y=\"" + Num(top) + "\" width=\"" + Num(x1 - x0) +
              "\" height=\"" + Num(page.barHeight) + "\" fill=\"" +
              (i % 2 == 0 ? "#000000" : "#FFFFFF") + "\"/>\n";
    }
    out_ += "</g>\n";
    const double baseline = top - 0.8;
    const auto label = [&](double x, const std::string& text) {
      out_ += "<text x=\"" + Num(x) + "\" y=\"" + Num(baseline) + "\" font-family=\"" +
              std::string(kFontFamily) + "\" font-size=\"" + Num(page.barLabelHeight) +
              "\" text-anchor=\"middle\" fill=\"#000000\">" + text + "</text>\n";
    };
    label(left, "0");
    label(right, std::to_string(bar.metres) + "m");
  }

  // The entity's colour: its own (true colour 420, else index 62), else its layer's; by block
  // (0), or by layer on layer 0 inside a block, takes the reference's.
  std::optional<std::string> ColourOf(const Entity& e, const std::string& inherited,
                                      bool inBlock) const {
    std::optional<int> aci;
    for (const RawTag& t : e.passthrough.Groups()) {
      if (t.code == 420) {
        if (const auto v = dxf::ParseInt(t.value); v && *v >= 0) {
          const std::int64_t rgb = *v;
          return Hex(static_cast<int>((rgb >> 16) & 0xFF), static_cast<int>((rgb >> 8) & 0xFF),
                     static_cast<int>(rgb & 0xFF));
        }
      }
      if (t.code == 62 && !aci) {
        if (const auto v = dxf::ParseInt(t.value))
          aci = static_cast<int>(*v);
      }
    }
    const LayerRecord* layer = d_.FindLayer(e.layer);
    if (layer && layer->color < 0)
      return std::nullopt;  // the layer is off
    if (aci && *aci == 0)
      return inherited;
    if (aci && *aci >= 1 && *aci <= 255)
      return AciColour(*aci);
    if (inBlock && e.layer == "0")
      return inherited;
    return AciColour(layer ? std::abs(layer->color) : 7);
  }

  void Draw(const Entity& e, const Affine& outer, const std::string& inherited, int depth) {
    const auto colour = ColourOf(e, inherited, depth > 0);
    if (!colour)
      return;
    const Affine t = outer.After(PlanOf(e));
    std::visit(
        [&](const auto& s) {
          using T = std::decay_t<decltype(s)>;
          if constexpr (std::is_same_v<T, LineShape>) {
            out_ += "<line x1=\"" + Num(X(t.Apply(s.start).x)) + "\" y1=\"" +
                    Num(Y(t.Apply(s.start).y)) + "\" x2=\"" + Num(X(t.Apply(s.end).x)) +
                    "\" y2=\"" + Num(Y(t.Apply(s.end).y)) + "\" stroke=\"" + *colour + "\"/>\n";
          } else if constexpr (std::is_same_v<T, PolylineShape>) {
            DrawPolyline(s, t, *colour);
          } else if constexpr (std::is_same_v<T, CircleShape>) {
            const Point c = t.Apply(s.center);
            out_ += "<circle cx=\"" + Num(X(c.x)) + "\" cy=\"" + Num(Y(c.y)) + "\" r=\"" +
                    Num(s.radius * t.Scale() * scale_) + "\" stroke=\"" + *colour + "\"/>\n";
          } else if constexpr (std::is_same_v<T, TextShape>) {
            DrawText(s, t, *colour);
          } else if constexpr (std::is_same_v<T, LeaderShape>) {
            DrawLeader(s, t, *colour);
          } else if constexpr (std::is_same_v<T, PointShape>) {
            const Point p = t.Apply(s.position);
            out_ += "<circle cx=\"" + Num(X(p.x)) + "\" cy=\"" + Num(Y(p.y)) +
                    "\" r=\"0.5\" fill=\"" + *colour + "\" stroke=\"none\"/>\n";
          } else if constexpr (std::is_same_v<T, ArcShape>) {
            DrawArc(s, t, *colour);
          } else {
            const BlockRecord* block = d_.FindBlock(s.block);
            if (!block || depth >= kMaxPictureDepth)
              return;
            const Affine inner = t.After(InsertTransform(s, block->origin));
            if (const auto parts = parts_.find(block->id); parts != parts_.end()) {
              for (const Entity* part : parts->second)
                Draw(*part, inner, *colour, depth + 1);
            }
          }
        },
        e.shape);
  }

  void DrawPolyline(const PolylineShape& s, const Affine& t, const std::string& colour) {
    if (s.vertices.empty())
      return;
    std::string path = "M" + P(t.Apply(s.vertices[0]));
    const std::size_t n = s.vertices.size();
    const std::size_t segments = s.closed ? n : n - 1;
    for (std::size_t i = 0; i < segments; ++i) {
      const Point a = t.Apply(s.vertices[i]);
      const Point b = t.Apply(s.vertices[(i + 1) % n]);
      const double bulge = i < s.bulges.size() ? s.bulges[i] : 0.0;
      const double chord = std::hypot(b.x - a.x, b.y - a.y);
      if (bulge == 0.0 || chord == 0.0) {
        path += " L" + P(b);
        continue;
      }
      // Bulge = tan(arc angle / 4), positive anticlockwise. The picture looks the same as the
      // drawing, but its y runs down, so an anticlockwise arc takes SVG's negative-angle
      // direction (sweep flag 0).
      const double radius = chord * (1 + bulge * bulge) / (4 * std::fabs(bulge)) * scale_;
      const bool large = std::fabs(bulge) > 1.0;
      const bool sweep = (bulge < 0.0) != t.Mirrors();
      path += " A" + Num(radius) + "," + Num(radius) + " 0 " + (large ? "1" : "0") + "," +
              (sweep ? "1" : "0") + " " + P(b);
    }
    if (s.closed)
      path += " Z";
    out_ += "<path d=\"" + path + "\" stroke=\"" + colour + "\"/>\n";
  }

  void DrawText(const TextShape& s, const Affine& t, const std::string& colour) {
    const double height = s.height * t.Scale() * scale_;
    if (!(height > 0.0) || s.string.empty())
      return;
    double rotation = s.rotation + t.Rotation();
    Point at;
    std::string anchor = "start";
    double baseline = 0.0;  // picture units below the anchor, along the text's own down
    std::string fit;
    if (s.alignment == 3 || s.alignment == 5) {
      // Aligned and fit: from the first point to the second.
      const Point a = t.Apply(s.insertion);
      const Point b = t.Apply(s.alignmentPoint);
      at = a;
      const double length = std::hypot(b.x - a.x, b.y - a.y);
      if (length > 0.0) {
        rotation = std::atan2(b.y - a.y, b.x - a.x);
        fit = " textLength=\"" + Num(length * scale_) + "\" lengthAdjust=\"spacingAndGlyphs\"";
      }
    } else if (s.alignment == 0) {
      at = t.Apply(s.insertion);
    } else {
      at = t.Apply(s.alignmentPoint);
      const int column = s.alignment == 4   ? 1
                         : s.alignment <= 2 ? s.alignment
                                            : (s.alignment - 6) % 3;
      anchor = column == 0 ? "start" : column == 1 ? "middle" : "end";
      // Top: the baseline lies a text height below the point; middle: half of it (the host's
      // text box has no descenders, so bottom is the baseline).
      if (s.alignment >= 6 && s.alignment <= 8)
        baseline = height;
      else if ((s.alignment >= 9 && s.alignment <= 11) || s.alignment == 4)
        baseline = height / 2;
    }
    const double degrees = RadiansToDegrees(-rotation);
    std::string transform = "translate(" + Num(X(at.x)) + " " + Num(Y(at.y)) + ")";
    if (degrees != 0.0)
      transform += " rotate(" + Num(degrees) + ")";
    if (s.widthFactor != 1.0 && s.widthFactor > 0.0 && fit.empty())
      transform += " scale(" + Num(s.widthFactor) + " 1)";
    out_ += "<text transform=\"" + transform + "\" y=\"" + Num(baseline) + "\" font-family=\"" +
            std::string(kFontFamily) + "\" font-size=\"" + Num(height) + "\" text-anchor=\"" +
            anchor + "\" fill=\"" + colour + "\" stroke=\"none\"" + fit + ">" +
            XmlEscaped(ShownText(s.string)) + "</text>\n";
  }

  void DrawLeader(const LeaderShape& s, const Affine& t, const std::string& colour) {
    if (s.vertices.size() < 2)
      return;
    std::string points;
    for (const Point& v : s.vertices)
      points += (points.empty() ? "" : " ") + P(t.Apply(v));
    out_ += "<polyline points=\"" + points + "\" stroke=\"" + colour + "\"/>\n";
    const double size = s.arrowSize * t.Scale() * scale_;
    if (!s.arrowhead || !(size > 0.0))
      return;
    // Closed filled: as long as the arrow size, a third of it wide, tip on the first vertex,
    // along the first segment (in picture coordinates).
    const Point tip = t.Apply(s.vertices[0]);
    const Point next = t.Apply(s.vertices[1]);
    const double tx = X(tip.x), ty = Y(tip.y);
    const double dx = X(next.x) - tx, dy = Y(next.y) - ty;
    const double len = std::hypot(dx, dy);
    if (len == 0.0)
      return;
    const double ux = dx / len, uy = dy / len;
    const double bx = tx + ux * size, by = ty + uy * size;
    const double w = size / 6.0;
    out_ += "<polygon points=\"" + Num(tx) + "," + Num(ty) + " " + Num(bx - uy * w) + "," +
            Num(by + ux * w) + " " + Num(bx + uy * w) + "," + Num(by - ux * w) + "\" fill=\"" +
            colour + "\" stroke=\"" + colour + "\"/>\n";
  }

  std::optional<std::string> ColourOfSource(const std::string& layerName,
                                            std::optional<int> aci) const {
    const LayerRecord* layer = d_.FindLayer(layerName);
    if (layer && layer->color < 0)
      return std::nullopt;
    if (aci && *aci >= 1 && *aci <= 255)
      return AciColour(*aci);
    return AciColour(layer ? std::abs(layer->color) : 7);
  }

  void DrawArc(const ArcShape& a, const Affine& t, const std::string& colour) {
    if (!(a.radius > 0.0))
      return;
    const double sweep = ArcSweep(a.startAngle, a.endAngle);
    const auto at = [&](double angle) {
      return t.Apply(Point{a.center.x + a.radius * std::cos(angle),
                           a.center.y + a.radius * std::sin(angle), 0.0});
    };
    const std::string r = Num(a.radius * t.Scale() * scale_);
    // Anticlockwise in the drawing: SVG's negative-angle direction (see DrawPolyline), the other
    // under a mirroring placement.
    const std::string sweepFlag = t.Mirrors() ? "1" : "0";
    std::string path = "M" + P(at(a.startAngle));
    if (sweep >= 2 * std::numbers::pi - 1e-9) {  // a full circle: two halves
      path +=
          " A" + r + "," + r + " 0 1," + sweepFlag + " " + P(at(a.startAngle + std::numbers::pi));
      path += " A" + r + "," + r + " 0 1," + sweepFlag + " " + P(at(a.startAngle));
    } else {
      path += " A" + r + "," + r + " 0 " + (sweep > std::numbers::pi ? "1" : "0") + "," +
              sweepFlag + " " + P(at(a.startAngle + sweep));
    }
    out_ += "<path d=\"" + path + "\" stroke=\"" + colour + "\"/>\n";
  }

  void DrawMText(const SourceMText& m) {
    const auto colour = ColourOfSource(m.layer, m.colour);
    const double height = m.height * scale_;
    if (!colour || !(height > 0.0))
      return;
    const int column = (m.attachment - 1) % 3;
    const int row = (m.attachment - 1) / 3;
    const double step = height * kMTextLineSpacing;
    const double block = height + step * static_cast<double>(m.lines.size() - 1);
    const double first = row == 0 ? height : row == 1 ? height - block / 2 : height - block;
    std::string transform =
        "translate(" + Num(X(m.insertion.x)) + " " + Num(Y(m.insertion.y)) + ")";
    if (m.rotation != 0.0)
      transform += " rotate(" + Num(RadiansToDegrees(-m.rotation)) + ")";
    out_ += "<text transform=\"" + transform + "\" font-family=\"" + std::string(kFontFamily) +
            "\" font-size=\"" + Num(height) + "\" text-anchor=\"" +
            (column == 0   ? "start"
             : column == 1 ? "middle"
                           : "end") +
            "\" fill=\"" + *colour + "\" stroke=\"none\">";
    for (std::size_t i = 0; i < m.lines.size(); ++i) {
      out_ += "<tspan x=\"0\" y=\"" + Num(first + step * static_cast<double>(i)) + "\">" +
              XmlEscaped(ShownText(m.lines[i])) + "</tspan>";
    }
    out_ += "</text>\n";
  }

  const Drawing& d_;
  const PageFrame* page_;
  double strokeWidth_;
  double offsetX_, offsetY_;  // picture units from the sheet's left and top edges to the drawing
  std::map<ObjectId, std::vector<const Entity*>> parts_;  // each block's entities, in order
  std::vector<SourceMText> mtexts_;
  double minX_ = 0.0, maxY_ = 0.0, scale_ = 1.0, width_ = 0.0, height_ = 0.0;
  std::string out_;
};

}  // namespace

void WriteAtomically(const std::string& path, const std::string& bytes) {
  try {
    dxf::WriteBytesReplacing(path, bytes);
  } catch (const dxf::WriteError& e) {
    throw PictureError(e.what());
  }
}

std::string DrawingToSvg(const Drawing& drawing, const PictureOptions& options) {
  return Painter(drawing, options).Svg();
}

void WriteSvgFile(const Drawing& drawing, const std::string& path, const PictureOptions& options) {
  std::string svg;
  try {
    svg = DrawingToSvg(drawing, options);
  } catch (const PictureError& e) {
    throw PictureError("cannot draw " + path + ": " + e.what());
  }
  WriteAtomically(path, svg);
}

// ---- The page of a print

std::string PageSvg(const Drawing& drawing, const PrintLayout& layout) {
  PageFrame frame;
  frame.scale = 1.0 / layout.scale;
  frame.width = layout.widthMm;
  frame.height = layout.heightMm;
  frame.caption = layout.Caption();
  frame.strokeWidth = kPrintLineWidth;
  frame.bar = ScaleBarFor(layout.scale);
  frame.barScale = layout.scale;
  return Painter(drawing, PictureOptions{}, &frame).Svg();
}

}  // namespace trivane::picture
