// The writer: a document's file text.
#include <charconv>

#include "dxf/encoding.h"
#include "dxf/io.h"
#include "dxf/read_tags.h"

namespace trivane::dxf {

namespace {

using detail::kBom;

// source: the bytes a file had for the value, when they differ from it (see CompactText).
void AppendTag(std::string& out, int code, std::string_view value, std::string_view source,
               Codec& codec, const std::string& lineEnd) {
  // The code is right-aligned in three columns, with leading blanks for shorter codes: 8 is
  // written "  8", 1001 as "1001". Sixteen characters hold any int.
  char digits[16];
  const auto res = std::to_chars(digits, digits + sizeof digits, code);
  const auto width = static_cast<std::size_t>(res.ptr - digits);
  if (width < 3)
    out.append(3 - width, ' ');
  out.append(digits, width);
  out += lineEnd;
  // Only string values pass through the code page; numeric, handle and binary values are written
  // as held. Source bytes are reused only while they still decode to the value, so a changed value
  // is encoded afresh.
  if (KindOfCode(code) != ValueKind::String) {
    out += value;
  } else if (!source.empty() && codec.Decode(source) == value) {
    out += source;
  } else {
    codec.AppendEncoded(out, value);
  }
  out += lineEnd;
}

void AppendTag(std::string& out, const Tag& tag, Codec& codec, const std::string& lineEnd) {
  AppendTag(out, tag.code, tag.value, tag.value.source(), codec, lineEnd);
}

void AppendRecord(std::string& out, const Entity& e, Codec& codec, const std::string& lineEnd) {
  // A record is its 0/type tag, then its tags, then for each xdata block a 1001 tag naming the
  // application followed by that block's tags.
  AppendTag(out, 0, e.type, {}, codec, lineEnd);
  for (const Tag& t : e.tags)
    AppendTag(out, t, codec, lineEnd);
  for (const XData& x : e.xdata) {
    AppendTag(out, 1001, x.application, {}, codec, lineEnd);
    for (const Tag& t : x.tags)
      AppendTag(out, t, codec, lineEnd);
  }
}

}  // namespace

std::string CodePageOf(const Document& document) {
  // From version number 1021 the text is always UTF-8. Below that a non-blank $DWGCODEPAGE header
  // value is used, and failing that the document's codePage.
  if (document.VersionNumber() >= 1021)
    return "UTF-8";
  if (const auto cp = document.HeaderValue("$DWGCODEPAGE"); cp && !TrimBlanks(*cp).empty())
    return *cp;
  return document.codePage;
}

namespace {

// About the size of the file text (exact for ASCII values with codes of up to three digits), so
// that the text is made in one piece.
std::size_t WrittenSizeEstimate(const Document& document, const LentRecords& lent) {
  // Each tag costs three code characters and two line endings besides its value. Each section adds
  // the 0/SECTION and 2/name tags, with 7 for "SECTION".
  const std::size_t perTag = 3 + 2 * document.lineEnding.size();
  std::size_t size = 0;
  const auto add = [&](const Tags& tags) {
    size += tags.size() * perTag;
    for (const Tag& t : tags)
      size += t.value.size();
  };
  const auto addRecord = [&](const Entity& e) {
    size += perTag + e.type.size();
    add(e.tags);
    for (const XData& x : e.xdata) {
      size += perTag + x.application.size();
      add(x.tags);
    }
  };
  add(document.preamble);
  for (const Section& s : document.sections) {
    size += 2 * perTag + 7 + s.name.size();
    add(s.tags);
    ForEachRecordOf(s, lent, addRecord);
  }
  // The closing 0/EOF tag is counted with its three characters, along with room for a byte order
  // mark.
  return size + perTag + 3 + kBom.size();
}

}  // namespace

std::string Write(const Document& document, const LentRecords& lent) {
  Codec codec(CodePageOf(document));
  const std::string& le = document.lineEnding;
  std::string out;
  out.reserve(WrittenSizeEstimate(document, lent));
  if (document.byteOrderMark)
    out += kBom;
  for (const Tag& t : document.preamble)
    AppendTag(out, t, codec, le);
  for (const Section& s : document.sections) {
    AppendTag(out, 0, "SECTION", {}, codec, le);
    AppendTag(out, 2, s.name, {}, codec, le);
    for (const Tag& t : s.tags)
      AppendTag(out, t, codec, le);
    ForEachRecordOf(s, lent, [&](const Entity& e) { AppendRecord(out, e, codec, le); });
  }
  // Every file ends with 0/EOF after the last section.
  AppendTag(out, 0, "EOF", {}, codec, le);
  return out;
}

}  // namespace trivane::dxf
