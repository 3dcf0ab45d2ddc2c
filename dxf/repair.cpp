// The repairs of a damaged file.
#include "dxf/repair.h"

#include <algorithm>
#include <iterator>
#include <string_view>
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

namespace {

// A symbol table whose records other records name by a group.
struct SymbolKind {
  std::string_view table;
  int code;
  // Whether a record of this type in this section names a record of the table with the group.
  bool (*namedBy)(std::string_view section, std::string_view type);
  // The record added for a name, and the repair's note.
  void (*add)(Document& doc, const std::string& name);
  std::string_view note;
};

bool Drawn(std::string_view section) {
  return section == "ENTITIES" || section == "BLOCKS";
}

// Linetypes first: the layer records added last take the continuous linetype they find.
constexpr SymbolKind kSymbolKinds[] = {
    {"LTYPE", 6,
     [](std::string_view section, std::string_view type) {
       return Drawn(section) || (section == "TABLES" && type == "LAYER");
     },
     [](Document& doc, const std::string& name) { EnsureLinetype(doc, name); },
     "linetype without an LTYPE record, record added (continuous: its pattern is unknown)"},
    {"STYLE", 7,
     [](std::string_view section, std::string_view type) {
       return Drawn(section) &&
              (type == "TEXT" || type == "MTEXT" || type == "ATTDEF" || type == "ATTRIB");
     },
     [](Document& doc, const std::string& name) { EnsureTextStyle(doc, name); },
     "text style without a STYLE record, record added (font of Standard)"},
    {"LAYER", 8, [](std::string_view section, std::string_view) { return Drawn(section); },
     [](Document& doc, const std::string& name) {
       EnsureLayer(doc,
                   LayerData{name, 7, doc.HasSubclassMarkers() ? "Continuous" : "CONTINUOUS", 0});
     },
     "layer without a LAYER record, record added (colour 7, continuous)"},
};

// The kind of symbol a group of a record names, if any.
const SymbolKind* KindNamedBy(int code, std::string_view section, std::string_view type) {
  for (const SymbolKind& kind : kSymbolKinds) {
    if (kind.code == code && kind.namedBy(section, type))
      return &kind;
  }
  return nullptr;
}

// Whether a CAD needs records of the kind at all: from R13 on, and wherever the file has the
// table (an R12 drawing may leave its layers, linetypes and styles undefined).
bool NeedsRecords(const Document& doc, const SymbolKind& kind) {
  return doc.HasSubclassMarkers() || doc.FindTable(kind.table);
}

// Whether a name needs a record the drawing lacks, where records are needed. BYLAYER and BYBLOCK
// need none (they are no linetypes of their own), nor does CONTINUOUS before R13 (a CAD of then
// knows it without one).
bool Lacks(const Document& doc, const SymbolKind& kind, std::string_view name) {
  if (name.empty())
    return false;
  if (kind.table == "LTYPE") {
    if (SameName(name, "BYLAYER") || SameName(name, "BYBLOCK"))
      return false;
    if (!doc.HasSubclassMarkers() && SameName(name, "CONTINUOUS"))
      return false;
  }
  return !doc.FindTableRecord(kind.table, name);
}

}  // namespace

// The layers, linetypes and text styles that records name (see RepairReferences), each spelling
// that names another once, in the order of the file.
std::vector<SymbolReference> SymbolReferences(const std::vector<RawTag>& tags) {
  std::vector<SymbolReference> refs;
  std::string_view section;
  std::string_view type;
  for (std::size_t k = 0; k < tags.size(); ++k) {
    const RawTag& t = tags[k];
    if (t.code == 0) {
      type = t.value;
      if (Is(t, "SECTION") && k + 1 < tags.size())
        section = tags[k + 1].value;
      continue;
    }
    if (t.value.empty())
      continue;
    const SymbolKind* kind = KindNamedBy(t.code, section, type);
    if (!kind)
      continue;
    const bool known = std::any_of(refs.begin(), refs.end(), [&](const SymbolReference& r) {
      return r.table == kind->table && SameName(r.name, t.value);
    });
    if (!known)
      refs.push_back(SymbolReference{kind->table, std::string(t.value), t.line});
  }
  return refs;
}

// The repairs that need the parsed document: the version of a drawing whose header lost it, and
// the records its references need.
void RepairReferences(Document& doc, const std::vector<SymbolReference>& references,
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
  // Whether each kind needs records is decided on the drawing as read, before any is added.
  bool needed[std::size(kSymbolKinds)];
  for (std::size_t k = 0; k < std::size(kSymbolKinds); ++k)
    needed[k] = NeedsRecords(doc, kSymbolKinds[k]);
  for (std::size_t k = 0; k < std::size(kSymbolKinds); ++k) {
    const SymbolKind& kind = kSymbolKinds[k];
    if (!needed[k])
      continue;
    for (const SymbolReference& ref : references) {
      if (ref.table != kind.table || !Lacks(doc, kind, ref.name))
        continue;
      try {
        kind.add(doc, ref.name);
        log.Note(std::string(kind.note), ref.line);
      } catch (const Error&) {
        // A name no CAD accepts: the records keep it, no record is made up for it.
      }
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
  bool needed[std::size(kSymbolKinds)];
  for (std::size_t k = 0; k < std::size(kSymbolKinds); ++k)
    needed[k] = NeedsRecords(doc, kSymbolKinds[k]);
  if (std::none_of(std::begin(needed), std::end(needed), [](bool b) { return b; }))
    return false;
  // Each spelling of each kind looked up once.
  std::unordered_set<std::string_view> seen[std::size(kSymbolKinds)];
  bool missing = false;
  for (const Section& s : doc.sections) {
    const auto check = [&](std::string_view type, const Tags& tags) {
      for (const Tag& t : tags) {
        if (missing)
          return;
        const SymbolKind* kind = KindNamedBy(t.code, s.name, type);
        if (!kind || t.value.empty())
          continue;
        const std::size_t k = static_cast<std::size_t>(kind - kSymbolKinds);
        if (needed[k] && seen[k].insert(t.value.view()).second && Lacks(doc, *kind, t.value))
          missing = true;
      }
    };
    ForEachRecordOf(s, [&](const Entity& e) {
      check(e.type, e.tags);
      // A group after 1001 that is not extended data is read into it all the same.
      for (const XData& x : e.xdata)
        check(e.type, x.tags);
    });
    if (missing)
      return true;
  }
  return false;
}

}  // namespace trivane::dxf::detail
