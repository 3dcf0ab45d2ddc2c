/*
 * Reads SIMA survey files and CSV point lists into Survey values, and writes a Survey back out as
 * SIMA. ReadSima splits the bytes into lines and decodes each one through a LineReader, which also
 * puts the file and line into every ReadError. Points are indexed by a normalised number as they
 * arrive. Parcels and their corners are held pending and resolved only after the last line, first
 * by number and then by name. ReadCsvPoints settles on UTF-8 or code page 932 once for the whole
 * file. WriteSima encodes each text through a FieldWriter, which opens code page 932 only when a
 * non-ASCII text needs it, as LineReader does.
 */
#include "sima/sima.h"

#include <cmath>
#include <memory>
#include <unordered_map>
#include <utility>

#include "base/code_page.h"
#include "base/text.h"
#include "base/utf8.h"
#include "geometry/numbers.h"

namespace trivane::sima {
namespace {

// Coordinates beyond ten thousand kilometres are no survey: refused before they reach a drawing.
constexpr double kMaxCoordinate = 1e7;

// Both the reader and the writer open the code page lazily. A missing code page throws a plain
// runtime_error, neither ReadError nor WriteError.
std::unique_ptr<CodePage> OpenCodePage932() {
  std::unique_ptr<CodePage> cp932 = CodePage::Open("CP932");
  if (!cp932)
    throw std::runtime_error("the code page CP932 is not available");
  return cp932;
}

// Any byte of 0x80 or above makes the text non-ASCII; all-ASCII texts bypass code page 932
// entirely.
bool IsAscii(std::string_view s) {
  for (char c : s) {
    if (static_cast<unsigned char>(c) >= 0x80)
      return false;
  }
  return true;
}

// The file's lines, each without its line end (LF or CR LF); a DOS end-of-file mark (Ctrl-Z)
// ending the file is no line.
std::vector<std::string_view> Lines(std::string_view bytes) {
  // Only a single Ctrl-Z, and only as the very last byte, is removed.
  if (bytes.ends_with('\x1A'))
    bytes.remove_suffix(1);
  std::vector<std::string_view> lines;
  // Example: "a\r\n\nb" gives "a", "", "b". Empty lines inside the file are kept, so line numbers
  // count them. A trailing LF adds no empty line, and a last line without LF is still taken.
  while (!bytes.empty()) {
    const std::size_t end = bytes.find('\n');
    std::string_view line = bytes.substr(0, end);
    bytes.remove_prefix(end == std::string_view::npos ? bytes.size() : end + 1);
    if (line.ends_with('\r'))
      line.remove_suffix(1);
    lines.push_back(line);
  }
  return lines;
}

// Always yields at least one field, and each field is trimmed. A trailing comma adds a final empty
// field: "A01,1,," gives "A01", "1", "", "".
std::vector<std::string> Fields(std::string_view text) {
  std::vector<std::string> fields;
  for (;;) {
    const std::size_t comma = text.find(',');
    fields.emplace_back(TrimBlanks(text.substr(0, comma)));
    if (comma == std::string_view::npos)
      return fields;
    text.remove_prefix(comma + 1);
  }
}

// Reads one file's lines: decodes them and reports faults with the file and the line.
class LineReader {
 public:
  explicit LineReader(std::string_view file) : file_(file) {}

  [[noreturn]] void Fail(int line, const std::string& reason) const {
    throw ReadError(file_, line, reason);
  }

  // The line as UTF-8 from code page 932.
  std::string Decode932(int line, std::string_view bytes) {
    std::string text;
    if (IsAscii(bytes)) {
      text = bytes;
    } else {
      // The code page is opened once per reader, on the first non-ASCII line.
      if (!cp932_)
        cp932_ = OpenCodePage932();
      cp932_->DecodeInto(bytes, text);
      // A byte that DecodeInto leaves escaped in the text makes the line fail.
      if (FirstEscapedByte(text) != std::string::npos)
        Fail(line, "bytes that are not code page 932 text");
    }
    // Controls are checked on the decoded text, so a control that only decoding produces is caught
    // as well.
    CheckControls(line, text);
    return text;
  }

  // The line as it stands, which must be well-formed UTF-8.
  void CheckUtf8(int line, std::string_view text) const {
    // Walks the text one sequence at a time; an invalid sequence at any offset fails the line.
    for (std::size_t i = 0; i < text.size();) {
      const std::optional<Utf8Sequence> seq = Utf8SequenceAt(text, i);
      if (!seq)
        Fail(line, "bytes that are not UTF-8 text");
      i += seq->length;
    }
    CheckControls(line, text);
  }

  // record and what serve only the message. A value such as 10000000.001 is past the bound and
  // fails as out of range.
  double Coordinate(int line, std::string_view record, std::string_view what,
                    const std::string& text) const {
    const std::optional<double> v = ParseDecimal(text);
    if (!v)
      Fail(line,
           std::string(record) + ": " + std::string(what) + " is not a number: \"" + text + "\"");
    if (std::fabs(*v) > kMaxCoordinate)
      Fail(line, std::string(record) + ": " + std::string(what) + " is out of range: " + text);
    return *v;
  }

  // An empty H field means the height is absent, not zero. A non-empty one must pass Coordinate.
  std::optional<double> Height(int line, std::string_view record, const std::string& text) const {
    if (text.empty())
      return std::nullopt;
    return Coordinate(line, record, "H", text);
  }

 private:
  void CheckControls(int line, std::string_view text) const {
    for (char c : text) {
      const auto b = static_cast<unsigned char>(c);
      // Tab is the only allowed byte below 0x20, and DEL is refused. Lines has already removed the
      // CR before an LF, so any other CR inside a line fails here.
      if ((b < 0x20 && c != '\t') || b == 0x7F)
        Fail(line, "a control character in the text");
    }
  }

  std::string file_;
  std::unique_ptr<CodePage> cp932_;
};

// Point numbers compare as numbers when they are digits ("007" is "7"), else as texts.
std::string NumberKey(std::string_view number) {
  // Examples: "007" gives "7" and "000" gives "0". "7a" and "" stay as they are, so they compare
  // as texts.
  if (number.empty() || number.find_first_not_of("0123456789") != std::string_view::npos)
    return std::string(number);
  const std::size_t first = number.find_first_not_of('0');
  return first == std::string_view::npos ? "0" : std::string(number.substr(first));
}

// Exact comparison: a point with a height and the same point without one are different places.
bool SamePlace(const SurveyPoint& a, const SurveyPoint& b) {
  return a.x == b.x && a.y == b.y && a.h == b.h;
}

// A record type: a capital letter and two digits ("A01", "D00").
bool IsRecordType(std::string_view type) {
  return type.size() == 3 && type[0] >= 'A' && type[0] <= 'Z' && type[1] >= '0' && type[1] <= '9' &&
         type[2] >= '0' && type[2] <= '9';
}

struct PendingCorner {
  int line = 0;
  std::string number;
  std::string name;
};

// A parcel read so far, with its corners still as written. They are resolved only after the whole
// file, so a B01 may name an A01 that comes later.
struct PendingParcel {
  int line = 0;  // of its D00
  Parcel parcel;
  std::vector<PendingCorner> corners;
};

// A field past the end reads as empty, so a short record yields empty values rather than failing.
std::string Field(const std::vector<std::string>& fields, std::size_t i) {
  return i < fields.size() ? fields[i] : std::string();
}

}  // namespace

ReadError::ReadError(std::string file, int line, const std::string& reason)
    : std::runtime_error(file + ":" + std::to_string(line) + ": " + reason),
      file_(std::move(file)),
      line_(line),
      reason_(reason) {}

ReadResult ReadSima(std::string_view bytes, std::string_view file) {
  LineReader reader(file);
  ReadResult result;
  Survey& survey = result.survey;
  // byNumber maps NumberKey to an index into survey.points. pointLines runs parallel to points and
  // gives the "first at line" of an error.
  std::unordered_map<std::string, std::size_t> byNumber;
  std::vector<int> pointLines;
  std::vector<PendingParcel> parcels;
  // The parcel between its D00 and D99; at most one is open at a time.
  std::optional<PendingParcel> open;

  int line = 0;
  for (const std::string_view raw : Lines(bytes)) {
    ++line;
    // Every line is decoded, even skipped record types and blank lines, so a bad byte anywhere
    // fails the read.
    const std::string text = reader.Decode932(line, raw);
    if (TrimBlanks(text).empty())
      continue;
    const std::vector<std::string> f = Fields(text);
    // f[0] always exists, because Fields returns at least one field.
    const std::string& type = f[0];
    if (!IsRecordType(type))
      reader.Fail(line, "not a SIMA record: \"" + text + "\"");
    if (type == "G00") {
      survey.siteName = Field(f, 2);
    } else if (type == "Z00" || type == "A00" || type == "A99") {
      // comments, and the coordinate block's bounds
    } else if (type == "A01") {
      // A record needs at least the type, the number, the name, X and Y; H is optional.
      if (f.size() < 5)
        reader.Fail(line, "A01: needs a point number, a name, X and Y");
      SurveyPoint p;
      p.number = f[1];
      p.name = f[2];
      if (p.number.empty())
        reader.Fail(line, "A01: no point number");
      p.x = reader.Coordinate(line, type, "X", f[3]);
      p.y = reader.Coordinate(line, type, "Y", f[4]);
      p.h = reader.Height(line, type, Field(f, 5));
      // The new index is the size before push_back, which is the point's own position. On a repeat
      // at the same place the first point and its spelling stay: "007" and later "7" are one
      // point.
      const auto [at, added] = byNumber.try_emplace(NumberKey(p.number), survey.points.size());
      if (added) {
        survey.points.push_back(std::move(p));
        pointLines.push_back(line);
      } else if (!SamePlace(survey.points[at->second], p)) {
        reader.Fail(line, "A01: the point number " + p.number +
                              " is defined again with other coordinates (first at line " +
                              std::to_string(pointLines[at->second]) + ")");
      }
    } else if (type == "D00") {
      // D00 records cannot nest; a second D00 before D99 fails.
      if (open)
        reader.Fail(line, "D00: the parcel of line " + std::to_string(open->line) +
                              " has not ended (no D99 before this)");
      open.emplace();
      open->line = line;
      open->parcel.number = Field(f, 1);
      open->parcel.lotName = Field(f, 2);
      open->parcel.flag = Field(f, 3);
    } else if (type == "B01") {
      if (!open)
        reader.Fail(line, "B01: a corner outside a parcel (no D00 before it)");
      PendingCorner corner{line, Field(f, 1), Field(f, 2)};
      if (corner.number.empty() && corner.name.empty())
        reader.Fail(line, "B01: names no point (neither number nor name)");
      open->corners.push_back(std::move(corner));
    } else if (type == "D99") {
      if (!open)
        reader.Fail(line, "D99: no parcel to end (no D00 before it)");
      parcels.push_back(std::move(*open));
      open.reset();
    } else {
      // std::map's operator[] starts each new type at 0.
      ++result.skipped[type];
    }
  }
  if (open)
    reader.Fail(open->line, "D00: the parcel does not end (no D99 before the end of the file)");

  // Corners refer to points by number, else by name; a name two points of different places bear
  // refers to neither.
  constexpr std::size_t kAmbiguous = static_cast<std::size_t>(-1);
  // A named point enters byName the first time its name appears. A later point with that name at
  // another place marks the name kAmbiguous, which no later point undoes. Points at the same place
  // keep the first index.
  std::unordered_map<std::string, std::size_t> byName;
  for (std::size_t i = 0; i < survey.points.size(); ++i) {
    const SurveyPoint& p = survey.points[i];
    if (p.name.empty())
      continue;
    const auto [at, added] = byName.try_emplace(p.name, i);
    if (!added && at->second != kAmbiguous && !SamePlace(survey.points[at->second], p))
      at->second = kAmbiguous;
  }
  for (PendingParcel& pending : parcels) {
    Parcel& parcel = pending.parcel;
    for (const PendingCorner& corner : pending.corners) {
      // The number is tried first. A number that matches no point falls back to the name, if there
      // is one.
      if (!corner.number.empty()) {
        if (const auto it = byNumber.find(NumberKey(corner.number)); it != byNumber.end()) {
          parcel.corners.push_back(it->second);
          continue;
        }
      }
      if (!corner.name.empty()) {
        const auto it = byName.find(corner.name);
        // An ambiguous name fails only when the corner's number did not already resolve.
        if (it != byName.end() && it->second == kAmbiguous)
          reader.Fail(corner.line, "B01: the name \"" + corner.name +
                                       "\" belongs to points of different places");
        if (it != byName.end()) {
          parcel.corners.push_back(it->second);
          continue;
        }
      }
      // The message names everything the corner tried, for example the number "12" or the name
      // "K1".
      std::string wanted;
      if (!corner.number.empty())
        wanted = "the number \"" + corner.number + "\"";
      if (!corner.name.empty())
        wanted += (wanted.empty() ? "" : " or ") + std::string("the name \"") + corner.name + "\"";
      reader.Fail(corner.line, "B01: no A01 point has " + wanted);
    }
    // A last corner repeating the first is dropped, once: corners 0,1,2,0 become 0,1,2.
    if (parcel.corners.size() > 1 && parcel.corners.back() == parcel.corners.front())
      parcel.corners.pop_back();
    // Counted after that drop, so corners 0,1,0 become 0,1 and fail with 2.
    if (parcel.corners.size() < 3)
      reader.Fail(pending.line, "D00: the parcel \"" + parcel.number + "\" has " +
                                    std::to_string(parcel.corners.size()) +
                                    " corners; a parcel needs at least three");
    // Parcels keep the order of their D99 records.
    survey.parcels.push_back(std::move(parcel));
  }
  return result;
}

Survey ReadCsvPoints(std::string_view bytes, std::string_view file) {
  LineReader reader(file);
  constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
  // With a byte order mark the file is UTF-8. Otherwise the whole file is scanned, and the first
  // invalid sequence switches every line to code page 932.
  bool utf8 = bytes.starts_with(kUtf8Mark);
  if (utf8) {
    bytes.remove_prefix(kUtf8Mark.size());
  } else {
    utf8 = true;
    for (std::size_t i = 0; i < bytes.size() && utf8;) {
      const std::optional<Utf8Sequence> seq = Utf8SequenceAt(bytes, i);
      utf8 = seq.has_value();
      // On failure i does not move, but the loop ends because utf8 is now false.
      i += seq ? seq->length : 0;
    }
  }
  Survey survey;
  bool first = true;
  int line = 0;
  for (const std::string_view raw : Lines(bytes)) {
    ++line;
    std::string text;
    if (utf8) {
      // When the file counts as UTF-8 but a line is not valid UTF-8, the read fails rather than
      // switching to code page 932.
      reader.CheckUtf8(line, raw);
      text = raw;
    } else {
      text = reader.Decode932(line, raw);
    }
    if (TrimBlanks(text).empty())
      continue;
    std::vector<std::string> f = Fields(text);
    for (std::string& field : f) {
      // Quotes around a whole field are stripped after splitting.
      if (field.size() >= 2 && field.front() == '"' && field.back() == '"')
        field = field.substr(1, field.size() - 2);
    }
    if (f.size() < 3)
      reader.Fail(line, "needs a point name, X and Y");
    // A header stands on the first line, where X is no number.
    const bool header = first && !ParseDecimal(f[1]);
    first = false;
    if (header)
      continue;
    SurveyPoint p;
    // Numbers count the points added, so a header or blank lines shift nothing: the first point is
    // "1".
    p.number = std::to_string(survey.points.size() + 1);
    p.name = f[0];
    p.x = reader.Coordinate(line, "CSV", "X", f[1]);
    p.y = reader.Coordinate(line, "CSV", "Y", f[2]);
    p.h = reader.Height(line, "CSV", Field(f, 3));
    survey.points.push_back(std::move(p));
  }
  return survey;
}

namespace {

// Writes texts as the file holds them: code page 932, no comma or line break inside.
class FieldWriter {
 public:
  // Raw bytes are checked first: a comma, a control other than tab (line breaks included) or DEL
  // fails.
  std::string Encode(std::string_view what, std::string_view text) {
    for (char c : text) {
      const auto b = static_cast<unsigned char>(c);
      if (c == ',' || (b < 0x20 && c != '\t') || b == 0x7F)
        throw WriteError(std::string(what) + " \"" + std::string(text) +
                         "\" holds a comma or a control character, which the file cannot carry");
    }
    if (IsAscii(text))
      return std::string(text);
    if (!cp932_)
      cp932_ = OpenCodePage932();
    std::string out;
    // Each code point must be writable by EncodeChar, and one that IsEscapedByte accepts fails as
    // well.
    for (const char32_t c : DecodeUtf8(text)) {
      if (IsEscapedByte(c) || !cp932_->EncodeChar(c, out))
        throw WriteError(std::string(what) + " \"" + std::string(text) +
                         "\" holds a character code page 932 does not have");
    }
    return out;
  }

 private:
  std::unique_ptr<CodePage> cp932_;
};

// Three decimals, rounding half up: 12.3456 becomes "12.346".
std::string Metres(double v) {
  return FormatRounded(v, 3, RoundingMode::kRoundHalfUp);
}

}  // namespace

// Writes G00, A00, every point, A99, then each parcel as D00, its B01 corners and D99. Any
// WriteError is thrown before out is returned.
std::string WriteSima(const Survey& survey) {
  FieldWriter w;
  std::string out;
  // Every field, the last included, is followed by a comma, and each record ends in CR LF: {"A00"}
  // gives "A00,\r\n".
  const auto record = [&out](std::initializer_list<std::string> fields) {
    for (const std::string& f : fields)
      out += f + ",";
    out += "\r\n";
  };
  record({"G00", "01", w.Encode("the site name", survey.siteName)});
  record({"A00"});
  for (const SurveyPoint& p : survey.points) {
    if (p.number.empty())
      throw WriteError("a point without a number");
    record({"A01", w.Encode("the point number", p.number), w.Encode("the point name", p.name),
            Metres(p.x), Metres(p.y), p.h ? Metres(*p.h) : std::string()});
  }
  record({"A99"});
  for (const Parcel& parcel : survey.parcels) {
    if (parcel.corners.size() < 3)
      throw WriteError("the parcel \"" + parcel.number + "\" has fewer than three corners");
    record({"D00", w.Encode("the parcel number", parcel.number),
            w.Encode("the lot name", parcel.lotName), w.Encode("the parcel's flag", parcel.flag)});
    // Corners are written as given, so a ring whose first corner is not repeated stays that way.
    // Each corner writes its point's number and name, and an index past the points throws.
    for (const std::size_t k : parcel.corners) {
      if (k >= survey.points.size())
        throw WriteError("the parcel \"" + parcel.number + "\" refers to no point");
      const SurveyPoint& p = survey.points[k];
      record({"B01", w.Encode("the point number", p.number), w.Encode("the point name", p.name)});
    }
    record({"D99"});
  }
  return out;
}

}  // namespace trivane::sima
