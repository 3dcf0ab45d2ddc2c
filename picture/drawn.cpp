// What a picture draws besides the drawing's entities, how far it reaches, and how many parts it
// takes.
#include "picture/drawn.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <string_view>
#include <utility>

#include "dxf/model.h"
#include "dxf/tags.h"
#include "geometry/angle.h"
#include "host/bridge/dxf_bridge.h"
#include "host/model/shapes.h"
#include "picture/picture.h"

namespace trivane::picture {

using namespace host;

namespace detail {

namespace {

// The plain text of a multiline text: paragraph breaks as line breaks, formatting codes
// (fonts, heights, colours, alignment, toggles) left out, stacked fractions as "a/b".
std::string PlainMText(std::string_view s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    if (c == '{' || c == '}')
      continue;
    if (c != '\\' || i + 1 >= s.size()) {
      out += c;
      continue;
    }
    const char code = s[++i];
    if (code == 'P') {
      out += '\n';
    } else if (code == '~') {
      out += ' ';
    } else if (code == '\\' || code == '{' || code == '}') {
      out += code;
    } else if (code == 'S') {
      for (++i; i < s.size() && s[i] != ';'; ++i)
        out += (s[i] == '^' || s[i] == '#') ? '/' : s[i];
    } else if (std::string_view("ACcFfHhQTWp").find(code) != std::string_view::npos) {
      while (i < s.size() && s[i] != ';')
        ++i;
    }
    // Any other code (L, l, O, o, K, k toggles) is dropped with its letter.
  }
  return out;
}

std::optional<int> ColourTag(const dxf::Entity& e) {
  const dxf::Tag* t = e.Find(62);
  if (!t)
    return std::nullopt;
  const auto v = dxf::ParseInt(t->value);
  return v ? std::optional<int>(static_cast<int>(*v)) : std::nullopt;
}

}  // namespace

void CollectSource(const Drawing& d, std::vector<SourceMText>& texts) {
  const DxfSource* source = DxfSourceOf(d);
  if (!source)
    return;
  const dxf::Section* section = source->document.FindSection("ENTITIES");
  if (!section)
    return;
  for (const dxf::Entity& e : section->records) {
    const Point z = dxf::Extrusion(e);
    if (dxf::InPaperSpace(e) || z.x != 0.0 || z.y != 0.0 || z.z <= 0.0)
      continue;
    if (e.type == "MTEXT") {
      SourceMText m;
      m.insertion = {dxf::GetDouble(e, 10, 0), dxf::GetDouble(e, 20, 0), 0};
      m.height = dxf::GetDouble(e, 40, 1.0);
      m.rotation = e.Find(11) ? std::atan2(dxf::GetDouble(e, 21, 0), dxf::GetDouble(e, 11, 1))
                              : DegreesToRadians(dxf::GetDouble(e, 50, 0));
      m.attachment = static_cast<int>(std::clamp(dxf::GetDouble(e, 71, 1), 1.0, 9.0));
      std::string raw;
      for (const dxf::Tag& t : e.tags) {
        if (t.code == 3)
          raw += t.value;
      }
      raw += std::string(e.Value(1));
      std::string plain = PlainMText(raw);
      std::size_t start = 0;
      for (std::size_t nl; (nl = plain.find('\n', start)) != std::string::npos; start = nl + 1)
        m.lines.push_back(plain.substr(start, nl - start));
      m.lines.push_back(plain.substr(start));
      m.layer = dxf::LayerOf(e);
      m.colour = ColourTag(e);
      texts.push_back(std::move(m));
    }
  }
}

Bounds DrawnBounds(const Drawing& d, const std::vector<SourceMText>& mtexts) {
  // Plain variables, not a structured binding: the lambda below captures them.
  const std::pair<Point, Point> extents = Extents(d);
  Point lo = extents.first, hi = extents.second;
  auto add = [&](double x, double y) {
    lo.x = std::min(lo.x, x);
    lo.y = std::min(lo.y, y);
    hi.x = std::max(hi.x, x);
    hi.y = std::max(hi.y, y);
  };
  for (const SourceMText& m : mtexts) {
    // A box around the insertion as wide as the longest line and as high as all lines,
    // whatever the attachment and rotation.
    double width = 0.0;
    for (const std::string& line : m.lines) {
      TextShape t;
      t.string = line;
      t.height = m.height;
      width = std::max(width, EstimatedTextWidth(t));
    }
    const double reach =
        std::max(width, m.height * (1 + kMTextLineSpacing * static_cast<double>(m.lines.size())));
    add(m.insertion.x - reach, m.insertion.y - reach);
    add(m.insertion.x + reach, m.insertion.y + reach);
  }
  return Bounds{lo, hi};
}

}  // namespace detail

namespace {

using detail::kMaxPictureDepth;

// Counts the parts a picture draws (every entity, and every entity of a referenced block each time
// it is referenced, to the nesting depth drawn), once per block definition and depth; stops
// counting past `limit`.
class PartCounter {
 public:
  PartCounter(const Drawing& d, std::int64_t limit) : d_(d), limit_(limit) {
    for (const auto& [id, e] : d.entities)
      parts_[e.owner].push_back(&e);
  }

  std::int64_t Count() { return Parts(d_.ModelSpaceId(), 0); }

 private:
  std::int64_t Parts(ObjectId owner, int depth) {
    const auto key = std::make_pair(owner, depth);
    if (const auto it = counts_.find(key); it != counts_.end())
      return it->second;
    std::int64_t n = 0;
    if (const auto parts = parts_.find(owner); parts != parts_.end()) {
      for (const Entity* e : parts->second) {
        ++n;
        const InsertShape* ins = std::get_if<InsertShape>(&e->shape);
        const BlockRecord* block = ins ? d_.FindBlock(ins->block) : nullptr;
        if (block && depth < kMaxPictureDepth)
          n += Parts(block->id, depth + 1);
        if (n > limit_)
          break;
      }
    }
    n = std::min(n, limit_ + 1);
    counts_.emplace(key, n);
    return n;
  }

  const Drawing& d_;
  std::int64_t limit_;
  std::map<ObjectId, std::vector<const Entity*>> parts_;
  std::map<std::pair<ObjectId, int>, std::int64_t> counts_;
};

}  // namespace

void CheckPictureSize(const Drawing& drawing) {
  if (PartCounter(drawing, kMaxPictureParts).Count() > kMaxPictureParts)
    throw PictureError("the drawing's block references expand to more than " +
                       std::to_string(kMaxPictureParts) + " parts to draw");
}

}  // namespace trivane::picture
