/*
 * Holds the DXF document model: tag lookup inside records, header variables, and the search for
 * sections, tables, blocks and table records. Header variables are the run of tags after a 9 tag,
 * up to the next 9. Table, table-record and block names are compared with ASCII folding, while
 * section and header names must match exactly. EnsureSection inserts missing sections in the
 * standard section order. NewHandle fills its counter lazily from $HANDSEED and from every handle
 * the records hold, takes in handles lent through ReserveHandles, and writes the moved seed back
 * to the header.
 */
#include "dxf/document.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <limits>
#include <utility>

namespace trivane::dxf {

namespace {

// Index just past a 102 "{NAME ... }" group that starts at i, or i when none starts there.
std::size_t SkipGroup(const Tags& tags, std::size_t i) {
  // When no group opens at i, i is returned unchanged; the caller reads that as "examine this tag
  // itself".
  if (tags[i].code != 102 || tags[i].value.empty() || tags[i].value.front() != '{') {
    return i;
  }
  std::size_t k = i + 1;
  // The scan runs to the first 102 "}". For [102 "{ACAD_REACTORS", 330 "1A", 102 "}", 8 "0"] with
  // i=0, k stops at 2 and 3 is returned. Without a closing tag, tags.size() is returned and the
  // rest of the record is skipped.
  while (k < tags.size() && !(tags[k].code == 102 && tags[k].value == "}")) {
    ++k;
  }
  return k < tags.size() ? k + 1 : k;
}

template <typename TagsT>
auto FindIn(TagsT& tags, int code) -> decltype(&tags[0]) {
  for (std::size_t i = 0; i < tags.size();) {
    const std::size_t next = SkipGroup(tags, i);
    // A whole group is stepped over, so a code inside it, such as 330 in a reactor list, never
    // matches.
    if (next != i) {
      i = next;
      continue;
    }
    if (tags[i].code == code) {
      return &tags[i];
    }
    ++i;
  }
  return nullptr;
}

std::optional<std::uint64_t> ParseHex(std::string_view text) {
  while (!text.empty() && text.front() == ' ')
    text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ')
    text.remove_suffix(1);
  std::uint64_t v = 0;
  const auto res = std::from_chars(text.data(), text.data() + text.size(), v, 16);
  // Empty text and trailing characters both give nullopt. For example, " 1A " gives 26, "1G" gives
  // nullopt, and a value past 64 bits fails with an error code and also gives nullopt.
  if (text.empty() || res.ec != std::errc() || res.ptr != text.data() + text.size()) {
    return std::nullopt;
  }
  return v;
}

// Upper-case hex without leading zeros: 255 becomes "FF" and 0 becomes "0". Sixteen digits at most
// fit well within the buffer.
std::string Hex(std::uint64_t v) {
  char buf[32];
  const auto res = std::to_chars(buf, buf + sizeof buf, v, 16);
  std::string s(buf, res.ptr);
  for (char& c : s) {
    if (c >= 'a' && c <= 'f')
      c = static_cast<char>(c - 'a' + 'A');
  }
  return s;
}

constexpr std::array<std::string_view, 7> kSectionOrder = {
    "HEADER", "CLASSES", "TABLES", "BLOCKS", "ENTITIES", "OBJECTS", "THUMBNAILIMAGE"};

std::size_t SectionRank(std::string_view name) {
  const auto it = std::find(kSectionOrder.begin(), kSectionOrder.end(), name);
  // An unknown name is not found, so it gets rank 7 and sorts after every known section.
  return static_cast<std::size_t>(it - kSectionOrder.begin());
}

}  // namespace

const Tag* Entity::Find(int code) const {
  return FindIn(tags, code);
}
Tag* Entity::Find(int code) {
  return FindIn(tags, code);
}

std::string_view Entity::Value(int code, std::string_view fallback) const {
  const Tag* t = Find(code);
  return t ? std::string_view(t->value) : fallback;
}

std::string Entity::Handle() const {
  return std::string(Value(type == "DIMSTYLE" ? 105 : 5));
}

const XData* Entity::FindXData(std::string_view application) const {
  for (const XData& x : xdata) {
    if (SameName(x.application, application)) {
      return &x;
    }
  }
  return nullptr;
}

SectionLayout LayoutOfSection(std::string_view name) {
  if (name == "CLASSES" || name == "ENTITIES" || name == "OBJECTS")
    return SectionLayout::Records;
  if (name == "TABLES")
    return SectionLayout::Tables;
  if (name == "BLOCKS")
    return SectionLayout::Blocks;
  return SectionLayout::RawTags;
}

bool SameName(std::string_view a, std::string_view b) {
  return SameAsciiFolded(a, b);
}

std::string Document::AcadVersion() const {
  const auto v = HeaderValue("$ACADVER");
  return v ? *v : "AC1009";
}

int Document::VersionNumber() const {
  const std::string v = AcadVersion();
  int n = 1009;
  // The digits after the two-letter prefix are read; for example, "AC1015" gives 1015. from_chars
  // stops at the first non-digit, and text with no digits leaves the 1009 default.
  if (v.size() > 2) {
    std::from_chars(v.data() + 2, v.data() + v.size(), n);
  }
  return n;
}

bool Document::UsesHandles() const {
  if (HasSubclassMarkers()) {
    return true;
  }
  const auto handling = HeaderValue("$HANDLING");
  // A missing $HANDLING, or one that does not parse, counts as 0.
  return handling && ParseInt(*handling).value_or(0) != 0;
}

std::optional<Tags> Document::HeaderVariable(std::string_view name) const {
  const Section* header = FindSection("HEADER");
  if (!header) {
    return std::nullopt;
  }
  const Tags& tags = header->tags;
  for (std::size_t i = 0; i < tags.size(); ++i) {
    if (tags[i].code == 9 && tags[i].value == name) {
      Tags values;
      // A 9 tag that directly follows gives empty values; HeaderValue then reports nullopt.
      for (std::size_t k = i + 1; k < tags.size() && tags[k].code != 9; ++k) {
        values.push_back(tags[k]);
      }
      return values;
    }
  }
  return std::nullopt;
}

std::optional<std::string> Document::HeaderValue(std::string_view name) const {
  const auto values = HeaderVariable(name);
  if (!values || values->empty()) {
    return std::nullopt;
  }
  return values->front().value;
}

void Document::SetHeaderVariable(std::string_view name, const Tags& values) {
  Tags& tags = EnsureSection("HEADER").tags;
  for (std::size_t i = 0; i < tags.size(); ++i) {
    if (tags[i].code == 9 && tags[i].value == name) {
      std::size_t end = i + 1;
      while (end < tags.size() && tags[end].code != 9) {
        ++end;
      }
      const auto first = tags.begin() + static_cast<std::ptrdiff_t>(i + 1);
      // The old values are erased and the new ones are inserted at the same index, so the variable
      // keeps its place in the header.
      tags.erase(first, tags.begin() + static_cast<std::ptrdiff_t>(end));
      tags.insert(tags.begin() + static_cast<std::ptrdiff_t>(i + 1), values.begin(), values.end());
      return;
    }
  }
  tags.push_back(Tag{9, std::string(name)});
  tags.insert(tags.end(), values.begin(), values.end());
}

Section* Document::FindSection(std::string_view name) {
  for (Section& s : sections) {
    if (s.name == name)
      return &s;
  }
  return nullptr;
}

const Section* Document::FindSection(std::string_view name) const {
  for (const Section& s : sections) {
    if (s.name == name)
      return &s;
  }
  return nullptr;
}

Section& Document::EnsureSection(std::string_view name) {
  if (Section* s = FindSection(name)) {
    return *s;
  }
  const std::size_t rank = SectionRank(name);
  auto it = std::find_if(sections.begin(), sections.end(),
                         [rank](const Section& s) { return SectionRank(s.name) > rank; });
  Section fresh;
  fresh.name = std::string(name);
  return *sections.insert(it, std::move(fresh));
}

const std::vector<Entity>& Document::Entities() const {
  // The static empty vector lets const access return a reference without creating the section.
  static const std::vector<Entity> kNone;
  const Section* s = FindSection("ENTITIES");
  return s ? s->records : kNone;
}

Table* Document::FindTable(std::string_view name) {
  // The search is written once in the const overload; the non-const one casts the result back,
  // since *this is non-const here.
  return const_cast<Table*>(std::as_const(*this).FindTable(name));
}

const Table* Document::FindTable(std::string_view name) const {
  const Section* s = FindSection("TABLES");
  if (!s)
    return nullptr;
  for (const Table& t : s->tables) {
    if (SameName(t.Name(), name))
      return &t;
  }
  return nullptr;
}

Entity* Document::FindTableRecord(std::string_view table, std::string_view name) {
  return const_cast<Entity*>(std::as_const(*this).FindTableRecord(table, name));
}

const Entity* Document::FindTableRecord(std::string_view table, std::string_view name) const {
  const Table* t = FindTable(table);
  if (!t)
    return nullptr;
  for (const Entity& r : t->records) {
    // Records match on their group-2 name, folded as in SameName.
    if (SameName(r.Value(2), name))
      return &r;
  }
  return nullptr;
}

Block* Document::FindBlock(std::string_view name) {
  return const_cast<Block*>(std::as_const(*this).FindBlock(name));
}

const Block* Document::FindBlock(std::string_view name) const {
  const Section* s = FindSection("BLOCKS");
  if (!s)
    return nullptr;
  for (const Block& b : s->blocks) {
    if (SameName(b.Name(), name))
      return &b;
  }
  return nullptr;
}

std::string Document::ModelSpaceHandle() const {
  const Entity* record = FindTableRecord("BLOCK_RECORD", "*Model_Space");
  return record ? record->Handle() : std::string();
}

namespace {

// This is the ceiling the counter saturates at instead of wrapping to 0.
constexpr std::uint64_t kLastHandle = std::numeric_limits<std::uint64_t>::max();

// Calls f(handle) for the handle a record holds (group 5, or 105), if any.
template <typename F>
void ForEachHandleOf(const Entity& e, F&& f) {
  for (const Tag& t : e.tags) {
    // Every 5 or 105 tag of the record counts, including tags inside 102 groups; tags that are not
    // hex are ignored.
    if (t.code == 5 || t.code == 105) {
      if (const auto h = ParseHex(t.value))
        f(*h);
    }
  }
}

}  // namespace

void Document::TakeHandle(std::uint64_t handle) {
  usedHandles_.insert(handle);
  // The counter only ever moves up. A handle at the ceiling keeps the counter there rather than
  // overflowing.
  nextHandle_ = std::max(nextHandle_, handle == kLastHandle ? kLastHandle : handle + 1);
}

std::string Document::NewHandle() {
  constexpr std::uint64_t kLast = kLastHandle;
  // This runs only on the first call. A $HANDSEED that is 0 or does not parse starts the counter
  // at 1.
  if (nextHandle_ == 0) {
    nextHandle_ = 1;
    if (const auto seed = HeaderValue("$HANDSEED"))
      nextHandle_ = std::max<std::uint64_t>(1, ParseHex(*seed).value_or(1));
    // Taking every record's handles leaves the counter above both the seed and the highest handle
    // already held.
    ForEachRecord([&](const Entity& e) { ForEachHandleOf(e, [&](auto h) { TakeHandle(h); }); });
  }
  // Handles reserved since the last call are taken in now, then forgotten.
  for (const std::uint64_t h : reservedHandles_)
    TakeHandle(h);
  reservedHandles_.clear();
  // Past the top the counter cannot go on: the lowest handle no record holds is taken instead,
  // so that a handle is never given twice.
  if (usedHandles_.count(nextHandle_) != 0) {
    nextHandle_ = 1;
    // The set is ordered, so the walk stops at the first gap. With used handles {1,2,3,5,max} and
    // the counter at max, it goes 1→2→3→4, breaks at 5, and picks 4.
    for (const std::uint64_t used : usedHandles_) {
      if (used > nextHandle_)
        break;
      if (used == nextHandle_)
        ++nextHandle_;
    }
  }
  const std::uint64_t handle = nextHandle_;
  usedHandles_.insert(handle);
  nextHandle_ = handle == kLast ? kLast : handle + 1;
  // $HANDSEED follows the counter; for example, handing out "1A" writes the seed "1B".
  SetHeaderVariable("$HANDSEED", {Tag{5, Hex(nextHandle_)}});
  return Hex(handle);
}

void Document::ReserveHandles(const std::vector<Entity>& records) {
  // The handles are only queued here; the next NewHandle takes them in.
  for (const Entity& e : records)
    ForEachHandleOf(e, [&](std::uint64_t h) { reservedHandles_.push_back(h); });
}

}  // namespace trivane::dxf
