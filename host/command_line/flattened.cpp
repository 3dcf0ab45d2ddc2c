/*
 * Flattens ELLIPSE and SPLINE records into runs of plan points. FlattenedCurve picks the routine
 * by record type. Ellipse steps its parameter evenly, with a piece count taken from the chordal
 * tolerance of its major circle. SplineCurve reads control points, knots, weights and fit points
 * from the tags and checks that they form a B-spline. It then splits each knot span into seed
 * pieces and halves each piece while it bends away from its chord, evaluating points with
 * Spline::At. Both routines share Tolerance and the kMaxFlatPieces cap, and a record that fails
 * the checks gives an empty run.
 */
#include "host/command_line/flattened.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>

#include "dxf/model.h"
#include "dxf/tags.h"

namespace trivane::host {

namespace {

// One full turn in radians: the default end parameter, and what the sweep wraps by.
constexpr double kTurn = 2 * std::numbers::pi;

// Chordal tolerance: a size of 500 gives 5e-4, while any size under 100 gives the floor of 1e-4.
double Tolerance(double size) {
  return std::max(1e-4, 1e-6 * size);
}

bool Finite(const Point& p) {
  return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

// Groups 10 centre, 11 major axis as a vector from the centre, 40 ratio, and 41/42 the start and
// end parameters; every output z is 0.
std::vector<Point> Ellipse(const dxf::Entity& r) {
  const Point c = dxf::GetPoint(r, 10);
  const Point major = dxf::GetPoint(r, 11);
  const double ratio = dxf::GetDouble(r, 40, 1.0);
  double t0 = dxf::GetDouble(r, 41, 0.0);
  double t1 = dxf::GetDouble(r, 42, kTurn);
  Point n = dxf::Extrusion(r);
  const double a = std::hypot(major.x, major.y, major.z);
  const double nLength = std::hypot(n.x, n.y, n.z);
  // The !(x > 0) forms also reject NaN: a zero or NaN major axis, a ratio outside (0, 1], or a
  // zero extrusion yield an empty run.
  if (!(a > 0.0) || !std::isfinite(a) || !(ratio > 0.0) || ratio > 1.0 || !(nLength > 0.0) ||
      !std::isfinite(nLength) || !std::isfinite(t0) || !std::isfinite(t1) || !Finite(c))
    return {};
  n = {n.x / nLength, n.y / nLength, n.z / nLength};
  // Unit N cross major, scaled by the ratio: perpendicular to the major axis, with length a *
  // ratio.
  const Point minor{(n.y * major.z - n.z * major.y) * ratio,
                    (n.z * major.x - n.x * major.z) * ratio,
                    (n.x * major.y - n.y * major.x) * ratio};
  // Brings the sweep into (0, 2π]: t0 = 5, t1 = 1 gives fmod(-4, 2π) = -4, then about 2.283; equal
  // parameters give 0 and so a whole turn.
  double sweep = std::fmod(t1 - t0, kTurn);
  if (sweep <= 0.0)
    sweep += kTurn;
  // Pieces by the circle of the major radius the ellipse is squeezed from: a chord of the circle
  // lies off it by at most a (1 - cos(step / 2)), and the squeeze only brings chord and curve
  // closer.
  const double bend = a;
  // Capping tol at the radius keeps the acos argument at 0 or above. For a = 100: tol = 1e-4, step
  // = 2 acos(1 - 1e-6) ≈ 2.83e-3, and a whole turn needs 2222 pieces.
  const double tol = std::min(Tolerance(a), bend);
  const double step = 2 * std::acos(1 - tol / bend);
  // The 1e-9 floor keeps a zero step from dividing by zero.
  const int pieces =
      std::clamp(static_cast<int>(std::ceil(sweep / std::max(step, 1e-9))), 1, kMaxFlatPieces);
  std::vector<Point> out;
  out.reserve(static_cast<std::size_t>(pieces) + 1);
  for (int i = 0; i <= pieces; ++i) {
    const double t = t0 + sweep * i / pieces;
    const double cs = std::cos(t), sn = std::sin(t);
    out.push_back(Point{c.x + major.x * cs + minor.x * sn, c.y + major.y * cs + minor.y * sn, 0.0});
  }
  // The equality holds only when fmod gave 0, so the sweep was set to exactly kTurn.
  if (sweep == kTurn)
    out.back() = out.front();  // a whole ellipse closes on its first point
  return out;
}

// A rational B-spline: the point at parameter t (de Boor in homogeneous coordinates).
struct Spline {
  int degree = 3;
  std::vector<double> knots;
  std::vector<Point> points;
  std::vector<double> weights;

  // Returns a plan point; z is dropped.
  Point At(double t) const {
    const std::size_t p = static_cast<std::size_t>(degree);
    const std::size_t n = points.size();
    // The span k with knots[k] <= t < knots[k + 1], within p .. n - 1.
    std::size_t k = p;
    // A t at or past the last usable knot stays in span n - 1.
    while (k + 1 < n && knots[k + 1] <= t)
      ++k;
    struct H {
      double x, y, w;
    };
    // The p + 1 control points that act on span k, in homogeneous form (x·w, y·w, w), so that
    // weights blend linearly.
    std::vector<H> d(p + 1);
    for (std::size_t j = 0; j <= p; ++j) {
      const Point& q = points[k - p + j];
      const double w = weights.empty() ? 1.0 : weights[k - p + j];
      d[j] = {q.x * w, q.y * w, w};
    }
    // De Boor rounds. j runs downward so that d[j - 1] still holds the previous round's value when
    // d[j] is blended.
    for (std::size_t r = 1; r <= p; ++r) {
      for (std::size_t j = p; j >= r; --j) {
        const std::size_t i = k - p + j;
        const double span = knots[i + p - r + 1] - knots[i];
        // Repeated knots give a zero span; alpha 0 then keeps the lower point.
        const double alpha = span > 0.0 ? (t - knots[i]) / span : 0.0;
        d[j] = {(1 - alpha) * d[j - 1].x + alpha * d[j].x,
                (1 - alpha) * d[j - 1].y + alpha * d[j].y,
                (1 - alpha) * d[j - 1].w + alpha * d[j].w};
      }
    }
    return Point{d[p].x / d[p].w, d[p].y / d[p].w, 0.0};
  }
};

// Distance in plan from p to the line through a and b, or to a when a and b coincide. Example: p
// (1,1), a (0,0), b (2,0) gives |1·0 - 1·2| / 2 = 1.
double DistanceToChord(const Point& p, const Point& a, const Point& b) {
  const double dx = b.x - a.x, dy = b.y - a.y;
  const double len = std::hypot(dx, dy);
  if (len == 0.0)
    return std::hypot(p.x - a.x, p.y - a.y);
  return std::fabs((p.x - a.x) * dy - (p.y - a.y) * dx) / len;
}

std::vector<Point> SplineCurve(const dxf::Entity& r) {
  Spline s;
  s.degree = static_cast<int>(dxf::GetInt(r, 71, 3));
  std::vector<Point> fit;
  // Code 40 gives knots, 41 weights, and 10/11 control and fit x with the y from the tag right
  // after. A value that cannot be parsed becomes NaN, which the checks below reject.
  for (std::size_t i = 0; i < r.tags.size(); ++i) {
    const dxf::Tag& t = r.tags[i];
    const double v = dxf::ParseDouble(t.value).value_or(std::nan(""));
    if (t.code == 40) {
      s.knots.push_back(v);
    } else if (t.code == 41) {
      s.weights.push_back(v);
    } else if ((t.code == 10 || t.code == 11) && i + 1 < r.tags.size() &&
               r.tags[i + 1].code == t.code + 10) {
      const Point p{v, dxf::ParseDouble(r.tags[i + 1].value).value_or(std::nan("")), 0.0};
      (t.code == 10 ? s.points : fit).push_back(p);
    }
  }
  const auto finite = [](const std::vector<Point>& ps) {
    return std::all_of(ps.begin(), ps.end(), Finite);
  };
  const std::size_t p = static_cast<std::size_t>(std::max(s.degree, 0));
  // Needs a degree of 1 to 25, more control points than the degree, and points + degree + 1 knots
  // (4 points of degree 3 need 8). Weights must be absent or one positive weight per point.
  const bool usable =
      s.degree >= 1 && s.degree <= 25 && s.points.size() > p &&
      s.knots.size() == s.points.size() + p + 1 &&
      (s.weights.empty() || s.weights.size() == s.points.size()) &&
      std::is_sorted(s.knots.begin(), s.knots.end()) &&
      std::all_of(s.knots.begin(), s.knots.end(), [](double k) { return std::isfinite(k); }) &&
      std::all_of(s.weights.begin(), s.weights.end(),
                  [](double w) { return w > 0.0 && std::isfinite(w); }) &&
      finite(s.points);
  if (!usable) {
    // Fit points alone: the polyline through them.
    if (s.points.empty() && fit.size() >= 2 && finite(fit))
      return fit;
    return {};
  }
  const double t0 = s.knots[p];
  const double t1 = s.knots[s.points.size()];
  // An empty or NaN parameter range draws nothing.
  if (!(t1 > t0))
    return {};
  double minX = s.points[0].x, maxX = minX, minY = s.points[0].y, maxY = minY;
  for (const Point& q : s.points) {
    minX = std::min(minX, q.x), maxX = std::max(maxX, q.x);
    minY = std::min(minY, q.y), maxY = std::max(maxY, q.y);
  }
  const double tol = Tolerance(std::hypot(maxX - minX, maxY - minY));
  // The ends: the control points themselves where the knots are clamped.
  const bool clampedStart = std::count(s.knots.begin(), s.knots.end(), t0) > static_cast<long>(p);
  const bool clampedEnd = std::count(s.knots.begin(), s.knots.end(), t1) > static_cast<long>(p);
  const Point first = clampedStart ? Point{s.points.front().x, s.points.front().y, 0.0} : s.At(t0);
  // An unclamped end is evaluated at the largest double below t1.
  const Point last =
      clampedEnd ? Point{s.points.back().x, s.points.back().y, 0.0} : s.At(std::nextafter(t1, t0));
  // Every knot span in four to begin with (fewer when the spans are many, evenly spaced pieces
  // when they are more than the pieces allowed), each piece halved while its middle or quarters
  // lie off its chord by more than the tolerance and the pieces allowed are not all taken.
  std::vector<double> starts;
  constexpr auto kMax = static_cast<std::size_t>(kMaxFlatPieces);
  const std::size_t spans = s.points.size() - p;
  // More spans than pieces allowed: kMaxFlatPieces even parameter steps over the whole range.
  if (spans > kMax) {
    for (int i = 0; i < kMaxFlatPieces; ++i)
      starts.push_back(t0 + (t1 - t0) * i / kMaxFlatPieces);
  } else {
    // 10 spans get 4 parts each; 1500 spans get 4096 / 1500 = 2 parts each. Zero-length spans add
    // no start.
    const std::size_t parts = std::clamp<std::size_t>(kMax / spans, 1, 4);
    for (std::size_t k = p; k < s.points.size(); ++k) {
      if (s.knots[k + 1] > s.knots[k]) {
        for (std::size_t q = 0; q < parts; ++q)
          starts.push_back(s.knots[k] + (s.knots[k + 1] - s.knots[k]) * static_cast<double>(q) /
                                            static_cast<double>(parts));
      }
    }
  }
  std::size_t left = 0;  // pieces still to come after the one being refined
  std::vector<Point> out{first};
  // Appends pb once the piece is flat, 12 halvings deep, or when the points so far plus the pieces
  // still to come reach the cap, so every later piece still gets its end. The left half recurses
  // first, which keeps the output in order.
  const std::function<void(double, double, const Point&, const Point&, int)> refine =
      [&](double a, double b, const Point& pa, const Point& pb, int depth) {
        const double m = (a + b) / 2;
        const Point pm = s.At(m);
        const bool flat = DistanceToChord(pm, pa, pb) <= tol &&
                          DistanceToChord(s.At((a + m) / 2), pa, pb) <= tol &&
                          DistanceToChord(s.At((m + b) / 2), pa, pb) <= tol;
        if (flat || depth >= 12 || out.size() + left >= kMax) {
          out.push_back(pb);
          return;
        }
        refine(a, m, pa, pm, depth + 1);
        refine(m, b, pm, pb, depth + 1);
      };
  Point previous = first;
  // Each piece starts where the previous one ended, and the last piece ends at `last`, so clamped
  // ends come out exactly.
  for (std::size_t i = 0; i < starts.size(); ++i) {
    const double a = starts[i];
    const double b = i + 1 < starts.size() ? starts[i + 1] : t1;
    const Point pb = i + 1 < starts.size() ? s.At(b) : last;
    left = starts.size() - i - 1;
    refine(a, b, previous, pb, 0);
    previous = pb;
  }
  return out;
}

}  // namespace

// Matches the record type exactly; any other type gives an empty run.
std::vector<Point> FlattenedCurve(const dxf::Entity& record) {
  if (record.type == "ELLIPSE")
    return Ellipse(record);
  if (record.type == "SPLINE")
    return SplineCurve(record);
  return {};
}

}  // namespace trivane::host
