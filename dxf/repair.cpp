// The repairs of a damaged file.
#include "dxf/repair.h"

#include <algorithm>
#include <unordered_set>

#include "dxf/model.h"

namespace trivane::dxf::detail {

namespace {

RawTag Structure(std::string_view type, int line) {
  return RawTag{0, CompactText(type), line};
}

// Index of the 0/ENDSEC of the section whose 0/SECTION is at `start`.
std::size_t SectionEnd(const std::vector<RawTag>& tags, std::size_t start) {
  std::size_t k = start + 1;
  while (k < tags.size() && !Is(tags[k], "ENDSEC"))
    ++k;
  return k;
}

// Moves header variables found before the first section into HEADER (made when the file has
// none); a variable HEADER already holds is dropped, and said so.
void RescueHeaderVariables(std::vector<RawTag>& tags, std::size_t firstSection,
                           const std::vector<std::vector<RawTag>>& variables, RepairLog& log) {
  std::size_t header = tags.size();
  for (std::size_t k = firstSection; k + 1 < tags.size(); ++k) {
    if (Is(tags[k], "SECTION") && tags[k + 1].code == 2 && tags[k + 1].value == "HEADER") {
      header = k;
      break;
    }
  }
  if (header == tags.size()) {
    const int line = variables.front().front().line;
    const std::vector<RawTag> fresh = {Structure("SECTION", line), RawTag{2, "HEADER", line},
                                       Structure("ENDSEC", line)};
    tags.insert(tags.begin() + static_cast<std::ptrdiff_t>(firstSection), fresh.begin(),
                fresh.end());
    header = firstSection;
  }
  const std::size_t end = SectionEnd(tags, header);
  std::vector<RawTag> moved;
  for (const std::vector<RawTag>& variable : variables) {
    const bool held = std::any_of(
        tags.begin() + static_cast<std::ptrdiff_t>(header),
        tags.begin() + static_cast<std::ptrdiff_t>(end),
        [&](const RawTag& t) { return t.code == 9 && t.value == variable.front().value; });
    if (held) {
      log.Note("header variable before the first section dropped, HEADER sets it too",
               variable.front().line);
      continue;
    }
    log.Note("header variable before the first section moved into HEADER", variable.front().line);
    moved.insert(moved.end(), variable.begin(), variable.end());
  }
  tags.insert(tags.begin() + static_cast<std::ptrdiff_t>(header + 2), moved.begin(), moved.end());
}

}  // namespace

// Whether RepairStructure would leave the tags as they are: comments, then sections each closed
// by a 0/ENDSEC that 0/SECTION or 0/EOF follows, then 0/EOF. Most files are; they are not copied.
bool StructureIsSound(const std::vector<RawTag>& tags) {
  std::size_t i = 0;
  while (i < tags.size() && tags[i].code == 999)
    ++i;
  bool inside = false;
  bool anySection = false;
  for (; i < tags.size(); ++i) {
    const RawTag& t = tags[i];
    if (Is(t, "EOF"))
      return !inside && anySection;
    if (Is(t, "SECTION")) {
      if (inside)
        return false;
      inside = anySection = true;
    } else if (inside && Is(t, "ENDSEC")) {
      if (i + 1 < tags.size() && !Is(tags[i + 1], "SECTION") && !Is(tags[i + 1], "EOF"))
        return false;
      inside = false;
    } else if (!inside) {
      return false;
    }
  }
  return false;  // no 0/EOF
}

// Puts the section structure right (see Read with repairs); throws ReadError where it cannot.
std::vector<RawTag> RepairStructure(std::vector<RawTag> tags, const std::string& file,
                                    RepairLog& log) {
  std::vector<RawTag> out;
  out.reserve(tags.size() + 2);
  std::vector<std::vector<RawTag>> orphanVariables;
  std::size_t i = 0;
  while (i < tags.size() && tags[i].code == 999)
    out.push_back(std::move(tags[i++]));
  const std::size_t firstSection = out.size();
  bool inside = false;
  bool anySection = false;
  bool ended = false;
  for (; i < tags.size(); ++i) {
    RawTag& t = tags[i];
    if (Is(t, "EOF") || Is(t, "SECTION")) {
      if (inside) {
        log.Note("section not closed, 0/ENDSEC added", t.line);
        out.push_back(Structure("ENDSEC", t.line));
        inside = false;
      }
      const bool eof = Is(t, "EOF");
      out.push_back(std::move(t));
      if (eof) {
        ended = true;
        break;
      }
      inside = anySection = true;
      continue;
    }
    if (inside && Is(t, "ENDSEC")) {
      const bool closes =
          i + 1 == tags.size() || Is(tags[i + 1], "SECTION") || Is(tags[i + 1], "EOF");
      if (closes) {
        out.push_back(std::move(t));
        inside = false;
      } else {
        log.Note("stray 0/ENDSEC removed, the section goes on", t.line);
      }
      continue;
    }
    if (inside) {
      out.push_back(std::move(t));
      continue;
    }
    // Before the first section (after a closed section only 0/SECTION or 0/EOF can follow).
    if (t.code == 9) {
      std::vector<RawTag> variable;
      variable.push_back(std::move(t));
      while (i + 1 < tags.size() && tags[i + 1].code != 0 && tags[i + 1].code != 9)
        variable.push_back(std::move(tags[++i]));
      orphanVariables.push_back(std::move(variable));
      continue;
    }
    log.Note("tag outside any section dropped", t.line);
  }
  if (!anySection) {
    throw ReadError(file, tags.back().line, "the file holds no 0/SECTION");
  }
  if (!ended) {
    if (inside) {
      throw ReadError(file, tags.back().line + 1, "the file ends without 0/EOF (truncated file)");
    }
    // The line after the last tag's value.
    log.Note("0/EOF missing at the end of the file, added", tags.back().line + 2);
    out.push_back(Structure("EOF", tags.back().line + 2));
  }
  if (!orphanVariables.empty())
    RescueHeaderVariables(out, firstSection, orphanVariables, log);
  return out;
}

// Layers that records of ENTITIES and BLOCKS are on, with the first line naming each.
std::vector<std::pair<std::string, int>> LayerReferences(const std::vector<RawTag>& tags) {
  std::vector<std::pair<std::string, int>> refs;
  bool drawn = false;
  for (std::size_t k = 0; k < tags.size(); ++k) {
    const RawTag& t = tags[k];
    if (Is(t, "SECTION") && k + 1 < tags.size()) {
      drawn = tags[k + 1].value == "ENTITIES" || tags[k + 1].value == "BLOCKS";
      continue;
    }
    if (!drawn || t.code != 8 || t.value.empty())
      continue;
    const bool known = std::any_of(refs.begin(), refs.end(),
                                   [&](const auto& r) { return SameName(r.first, t.value); });
    if (!known)
      refs.emplace_back(t.value, t.line);
  }
  return refs;
}

// The repairs that need the parsed document: the version of a drawing whose header lost it, and
// the layer records its entities need.
void RepairReferences(Document& doc, const std::vector<std::pair<std::string, int>>& layers,
                      int firstSectionLine, RepairLog& log) {
  if (!doc.HeaderValue("$ACADVER") && doc.FindTableRecord("BLOCK_RECORD", "*Model_Space")) {
    bool markers = false;
    doc.ForEachRecord([&markers](const Entity& e) {
      markers = markers || std::any_of(e.tags.begin(), e.tags.end(),
                                       [](const Tag& t) { return t.code == 100; });
    });
    if (markers) {
      doc.SetHeaderVariable("$ACADVER", {Tag{1, "AC1015"}});
      log.Note("no $ACADVER in the header of an R13-or-later drawing, AC1015 set",
               firstSectionLine);
    }
  }
  // An R12 drawing may leave its layers undefined; from R13 on, and wherever the file has a
  // LAYER table, every layer needs its record.
  if (!doc.FindTable("LAYER") && !doc.HasSubclassMarkers())
    return;
  const std::string continuous = doc.HasSubclassMarkers() ? "Continuous" : "CONTINUOUS";
  for (const auto& [name, line] : layers) {
    if (doc.FindTableRecord("LAYER", name))
      continue;
    try {
      EnsureLayer(doc, LayerData{name, 7, continuous, 0});
      log.Note("layer without a LAYER record, record added (colour 7, continuous)", line);
    } catch (const Error&) {
      // A name no CAD accepts: the entities keep it, no record is made up for it.
    }
  }
}

// Whether reading with repairs would find anything to put right in a document read as it stood:
// a file without sections, tags after a section's 0/ENDSEC (which make it a stray one), or what
// RepairReferences adds.
bool NeedsRepairs(const Document& doc) {
  if (doc.sections.empty())
    return true;
  for (const Section& s : doc.sections) {
    if (!s.end.tags.empty() || !s.end.xdata.empty())
      return true;
  }
  if (!doc.HeaderValue("$ACADVER") && doc.FindTableRecord("BLOCK_RECORD", "*Model_Space"))
    return true;
  if (!doc.FindTable("LAYER") && !doc.HasSubclassMarkers())
    return false;
  std::unordered_set<std::string_view> seen;  // each spelling looked up once
  bool missing = false;
  const auto check = [&](const Tags& tags) {
    for (const Tag& t : tags) {
      if (t.code != 8 || t.value.empty())
        continue;
      if (seen.insert(t.value.view()).second && !doc.FindTableRecord("LAYER", t.value))
        missing = true;
    }
  };
  const auto checkRecord = [&](const Entity& e) {
    check(e.tags);
    for (const XData& x : e.xdata)
      check(x.tags);
  };
  for (const Section& s : doc.sections) {
    if (s.name == "ENTITIES" || s.name == "BLOCKS")
      ForEachRecordOf(s, checkRecord);
  }
  return missing;
}

}  // namespace trivane::dxf::detail
