// The two readers: one pass over a sound file's text, and the careful way (every tag read first,
// the structure checked and put right when repairing), which build the same document.
#include <algorithm>
#include <optional>
#include <utility>

#include "dxf/encoding.h"
#include "dxf/io.h"
#include "dxf/read_tags.h"
#include "dxf/repair.h"

namespace trivane::dxf {

namespace {

using namespace detail;

// The code page of the file's text: UTF-8 from AC1021 on, else $DWGCODEPAGE, else the one the
// options give. The variables are looked for among the tags before the first 0/ENDSEC (header
// variables come first).
template <typename TagRange>
std::string CodePageOfFirstTags(const TagRange& tags, const ReadOptions& options) {
  std::string version;
  std::string codePage;
  for (std::size_t i = 0; i + 1 < tags.size(); ++i) {
    if (Is(tags[i], "ENDSEC"))
      break;
    if (tags[i].code == 9 && tags[i].value == "$ACADVER")
      version = tags[i + 1].value;
    if (tags[i].code == 9 && tags[i].value == "$DWGCODEPAGE")
      codePage = tags[i + 1].value;
  }
  int number = 0;
  if (version.size() > 2)
    number = ParseInt(std::string_view(version).substr(2)).value_or(0);
  if (number >= 1021)
    return "UTF-8";
  return TrimBlanks(codePage).empty() ? options.codePage : codePage;
}

// A value as the file's bytes give it, in UTF-8: nullopt when the bytes are the value already.
// A decoded value keeps the bytes as its source.
std::optional<CompactText> DecodedValue(Codec& codec, int code, std::string_view bytes) {
  if (KindOfCode(code) != ValueKind::String || codec.DecodesToItself(bytes))
    return std::nullopt;
  const std::string decoded = codec.Decode(bytes);
  if (decoded == bytes)
    return std::nullopt;
  return CompactText(decoded, bytes);
}

// Builds the document from a source of tags: Peek() the tag in hand (code, value, line), Take()
// it as a Tag, Fail(at, what) to refuse the file, SectionDone(doc) after each section.
template <typename Source>
class Parser {
 public:
  explicit Parser(Source& source) : source_(source) {}

  Document Parse() {
    Document doc;
    while (Peek().code == 999) {
      doc.preamble.push_back(Take());
    }
    while (!Is(Peek(), "EOF")) {
      if (!Is(Peek(), "SECTION")) {
        Fail(Peek(), "expected 0/SECTION, found " + Describe(Peek()));
      }
      doc.sections.push_back(ParseSection());
      source_.SectionDone(doc);
    }
    return doc;
  }

 private:
  const auto& Peek() const { return source_.Peek(); }
  Tag Take() { return source_.Take(); }
  template <typename T>
  [[noreturn]] void Fail(const T& at, const std::string& what) const {
    source_.Fail(at, what);
  }

  bool AtSectionEnd() const {
    return Is(Peek(), "ENDSEC") || Is(Peek(), "EOF") || Is(Peek(), "SECTION");
  }

  Section ParseSection() {
    const int startLine = Peek().line;
    Take();
    if (Peek().code != 2) {
      Fail(Peek(), "section name (group 2) expected after 0/SECTION, found " + Describe(Peek()));
    }
    Section section;
    section.name = Take().value;
    switch (LayoutOfSection(section.name)) {
      case SectionLayout::RawTags:
        while (!AtSectionEnd())
          section.tags.push_back(Take());
        break;
      case SectionLayout::Records:
        while (!AtSectionEnd())
          section.records.push_back(ParseRecord(section.name));
        break;
      case SectionLayout::Tables:
        while (!AtSectionEnd())
          section.tables.push_back(ParseTable());
        break;
      case SectionLayout::Blocks:
        while (!AtSectionEnd())
          section.blocks.push_back(ParseBlock());
        break;
    }
    if (!Is(Peek(), "ENDSEC")) {
      Fail(Peek(), "section " + section.name + " (line " + std::to_string(startLine) +
                       ") is not closed by 0/ENDSEC before " + Describe(Peek()));
    }
    section.end = ParseRecord(section.name);
    return section;
  }

  Entity ParseRecord(const std::string& where) {
    if (Peek().code != 0) {
      Fail(Peek(), "record (group 0) expected in " + where + ", found " + Describe(Peek()));
    }
    Entity e;
    e.type = Take().value;
    TakeRun(e.tags);
    while (Peek().code == 1001) {
      XData x;
      x.application = Take().value;
      TakeRun(x.tags);
      e.xdata.push_back(std::move(x));
    }
    return e;
  }

  // The tags up to the next 0 or 1001, gathered first so that the record's list is made once.
  void TakeRun(Tags& into) {
    run_.clear();
    while (Peek().code != 0 && Peek().code != 1001)
      run_.push_back(Take());
    into.assign(std::make_move_iterator(run_.begin()), std::make_move_iterator(run_.end()));
  }

  Table ParseTable() {
    const int startLine = Peek().line;
    if (!Is(Peek(), "TABLE")) {
      Fail(Peek(), "expected 0/TABLE in TABLES, found " + Describe(Peek()));
    }
    Table table;
    table.head = ParseRecord("TABLES");
    while (!Is(Peek(), "ENDTAB")) {
      if (Is(Peek(), "TABLE") || AtSectionEnd()) {
        Fail(Peek(), "table " + table.Name() + " (line " + std::to_string(startLine) +
                         ") is not closed by 0/ENDTAB before " + Describe(Peek()));
      }
      table.records.push_back(ParseRecord("table " + table.Name()));
    }
    table.end = ParseRecord("TABLES");
    return table;
  }

  Block ParseBlock() {
    const int startLine = Peek().line;
    if (!Is(Peek(), "BLOCK")) {
      Fail(Peek(), "expected 0/BLOCK in BLOCKS, found " + Describe(Peek()));
    }
    Block block;
    block.begin = ParseRecord("BLOCKS");
    while (!Is(Peek(), "ENDBLK")) {
      if (Is(Peek(), "BLOCK") || AtSectionEnd()) {
        Fail(Peek(), "block " + block.Name() + " (line " + std::to_string(startLine) +
                         ") is not closed by 0/ENDBLK before " + Describe(Peek()));
      }
      block.entities.push_back(ParseRecord("block " + block.Name()));
    }
    block.end = ParseRecord("BLOCKS");
    return block;
  }

  Source& source_;
  Tags run_;
};

// The tags of a whole file, read and put right beforehand.
class TagList {
 public:
  TagList(std::vector<RawTag> tags, const std::string& file)
      : tags_(std::move(tags)), file_(file) {}
  const RawTag& Peek() const { return tags_[i_]; }
  // Each tag is taken once: its text moves into the document.
  Tag Take() {
    RawTag& t = tags_[i_++];
    return Tag{t.code, std::move(t.value)};
  }
  [[noreturn]] void Fail(const RawTag& at, const std::string& what) const {
    throw ReadError(file_, at.line, what);
  }
  void SectionDone(Document&) {}

 private:
  std::vector<RawTag> tags_;
  const std::string& file_;
  std::size_t i_ = 0;
};

// The tags straight from the text, for a file that needs nothing but reading. Values are decoded
// as they are taken, once the first section (the header) has named the code page; the header's
// own values and the comments before it are decoded then. Whatever else the file holds first
// is refused (ReadError), to be read by the careful way.
class TagStream {
 public:
  TagStream(std::string_view text, const std::string& file, const ReadOptions& options)
      : reader_(text, file), file_(file), options_(options) {
    Advance();
  }
  const TextTag& Peek() const { return current_; }
  Tag Take() {
    Tag t{current_.code, CompactText(current_.value)};
    if (codec_) {
      if (auto decoded = DecodedValue(*codec_, t.code, current_.value))
        t.value = std::move(*decoded);
    }
    Advance();
    return t;
  }
  [[noreturn]] void Fail(const TextTag& at, const std::string& what) const {
    throw ReadError(file_, at.line, what);
  }
  void SectionDone(Document& doc) {
    if (codec_)
      return;
    Section& first = doc.sections.back();
    if (first.name != "HEADER" || !first.end.xdata.empty())
      Fail(current_, "the first section is not a plain header");
    Tags firstTags = doc.preamble;
    firstTags.insert(firstTags.end(), first.tags.begin(), first.tags.end());
    firstTags.push_back(Tag{0, "ENDSEC"});
    codec_.emplace(CodePageOfFirstTags(firstTags, options_));
    for (Tags* tags : {&doc.preamble, &first.tags, &first.end.tags}) {
      for (Tag& t : *tags) {
        if (auto decoded = DecodedValue(*codec_, t.code, t.value))
          t.value = std::move(*decoded);
      }
    }
  }
  const std::string& LineEnd() const { return reader_.LineEnd(); }

 private:
  void Advance() {
    if (!reader_.Next(current_))
      Fail(current_, "the file ends without 0/EOF");
  }

  TagReader reader_;
  const std::string& file_;
  const ReadOptions& options_;
  TextTag current_;
  std::optional<Codec> codec_;
};

constexpr std::string_view kBinarySentinel = "AutoCAD Binary DXF";

// A file as it stands, in one pass over its text: nullopt when it needs more (a repair, an error
// to report), which the careful way then gives.
std::optional<Document> ReadAsItStands(std::string_view bytes, const std::string& fileName,
                                       const ReadOptions& options, bool repairing,
                                       std::string& lineEnd) {
  try {
    TagStream stream(bytes, fileName, options);
    Document doc = Parser<TagStream>(stream).Parse();
    if (repairing && NeedsRepairs(doc))
      return std::nullopt;
    lineEnd = stream.LineEnd();
    return doc;
  } catch (const ReadError&) {
    return std::nullopt;
  }
}

// The careful way: every tag read first, the structure put right where it may be, the values
// decoded, then the document built, and the references it lacks added.
Document ReadCarefully(std::string_view bytes, const std::string& fileName,
                       const ReadOptions& options, RepairLog* log, std::string& lineEnd) {
  std::vector<RawTag> tags = Tokenize(bytes, fileName, lineEnd, log);
  if (log && !StructureIsSound(tags))
    tags = RepairStructure(std::move(tags), fileName, *log);
  Codec codec(CodePageOfFirstTags(tags, options));
  for (RawTag& t : tags) {
    if (auto decoded = DecodedValue(codec, t.code, t.value))
      t.value = std::move(*decoded);
  }
  std::vector<SymbolReference> references;
  int firstSectionLine = 0;
  if (log) {
    references = SymbolReferences(tags);
    const auto first =
        std::find_if(tags.begin(), tags.end(), [](const RawTag& t) { return Is(t, "SECTION"); });
    firstSectionLine = first == tags.end() ? 0 : first->line;
  }
  TagList list(std::move(tags), fileName);
  Document doc = Parser<TagList>(list).Parse();
  if (log)
    RepairReferences(doc, references, firstSectionLine, *log);
  return doc;
}

Document ReadWith(std::string_view bytes, const std::string& fileName, const ReadOptions& options,
                  RepairLog* log) {
  if (bytes.substr(0, kBinarySentinel.size()) == kBinarySentinel) {
    throw ReadError(fileName, 0, "binary DXF is not supported; save the drawing as ASCII DXF");
  }
  const bool bom = bytes.substr(0, kBom.size()) == kBom;
  if (bom)
    bytes.remove_prefix(kBom.size());
  std::string lineEnd;
  std::optional<Document> read;
  if (options.onePass)
    read = ReadAsItStands(bytes, fileName, options, log != nullptr, lineEnd);
  Document doc = read ? std::move(*read) : ReadCarefully(bytes, fileName, options, log, lineEnd);
  doc.codePage = options.codePage;
  doc.lineEnding = lineEnd.empty() ? "\r\n" : lineEnd;
  doc.byteOrderMark = bom;
  return doc;
}

}  // namespace

Document Read(std::string_view bytes, const std::string& fileName, const ReadOptions& options) {
  return ReadWith(bytes, fileName, options, nullptr);
}

Document Read(std::string_view bytes, const std::string& fileName, const ReadOptions& options,
              Repairs& repairs) {
  Repairs found;
  RepairLog log(found);
  Document doc = ReadWith(bytes, fileName, options, &log);
  // In the order of the file.
  std::stable_sort(found.begin(), found.end(),
                   [](const Repair& a, const Repair& b) { return a.firstLine < b.firstLine; });
  repairs = std::move(found);
  return doc;
}

std::string Describe(const Repair& repair, const std::string& fileName) {
  return fileName + ": repaired: " + repair.what + ": " + std::to_string(repair.count) +
         (repair.count == 1 ? " time" : " times") + ", first at line " +
         std::to_string(repair.firstLine);
}

}  // namespace trivane::dxf
