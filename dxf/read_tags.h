// Reading DXF text, the stages the readers share (read.cpp): the tags as the text has them, the
// tag reader that checks group codes and numbers, the tokenizer, and the log of repairs made.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dxf/io.h"

namespace trivane::dxf::detail {

// A file's text may start with UTF-8's byte-order mark, which writing keeps.
constexpr std::string_view kBom = "\xEF\xBB\xBF";

struct RawTag {
  int code;
  CompactText value;
  int line;  // line of the group code
};

// One tag as the file's text has it: its value is a view of the value's line.
struct TextTag {
  int code = 0;
  std::string_view value;
  int line = 0;  // line of the group code
};

template <typename T>
bool Is(const T& t, std::string_view type) {
  return t.code == 0 && std::string_view(t.value) == type;
}

template <typename T>
std::string Describe(const T& t) {
  return std::to_string(t.code) + "/" + std::string(std::string_view(t.value));
}

// Repairs of one kind are counted together; the first occurrence gives the line.
class RepairLog {
 public:
  explicit RepairLog(Repairs& repairs) : repairs_(repairs) {}
  void Note(const std::string& what, int line) {
    for (Repair& r : repairs_) {
      if (r.what == what) {
        ++r.count;
        return;
      }
    }
    repairs_.push_back(Repair{what, 1, line});
  }

 private:
  Repairs& repairs_;
};

// Reads a text's tags one by one, checking group codes and numbers: a malformed tag is a
// ReadError with its line.
class TagReader {
 public:
  TagReader(std::string_view text, const std::string& file) : text_(text), file_(file) {}

  // The next tag; false at the end of the text.
  bool Next(TextTag& tag) {
    std::string_view codeLine;
    if (!NextLine(codeLine))
      return false;
    const int codeLineNo = line_;
    const std::string_view codeText = TrimBlanks(codeLine);
    std::optional<std::int64_t> code = PlainCode(codeLine);
    if (!code)
      code = ParseInt(codeText);
    if (!code) {
      throw ReadError(file_, codeLineNo,
                      "group code expected, found \"" + std::string(codeText.substr(0, 40)) + "\"");
    }
    if (!IsValidCode(static_cast<int>(*code))) {
      throw ReadError(file_, codeLineNo, "invalid group code " + std::string(codeText));
    }
    std::string_view value;
    if (!NextLine(value)) {
      throw ReadError(file_, codeLineNo,
                      "the file ends after group code " + std::string(codeText) +
                          " without its value (truncated file)");
    }
    tag = TextTag{static_cast<int>(*code), value, codeLineNo};
    switch (KindOfCode(tag.code)) {
      case ValueKind::Integer:
        if (!ParseInt(value)) {
          throw ReadError(file_, line_,
                          "group code " + std::to_string(tag.code) + " needs an integer, found \"" +
                              std::string(value.substr(0, 40)) + "\"");
        }
        break;
      case ValueKind::Double:
        if (!ParseDouble(value)) {
          throw ReadError(file_, line_,
                          "group code " + std::to_string(tag.code) + " needs a number, found \"" +
                              std::string(value.substr(0, 40)) + "\"");
        }
        break;
      default:
        break;
    }
    return true;
  }

  // The line last read.
  int Line() const { return line_; }

  // A group code as CADs write it, blanks and one to four digits, read without the general
  // parser; nullopt for any other line, which the general parser then reads or refuses.
  static std::optional<std::int64_t> PlainCode(std::string_view line) {
    std::size_t i = 0;
    while (i < line.size() && line[i] == ' ')
      ++i;
    if (i == line.size() || line.size() - i > 4)
      return std::nullopt;
    std::int64_t code = 0;
    for (; i < line.size(); ++i) {
      if (line[i] < '0' || line[i] > '9')
        return std::nullopt;
      code = code * 10 + (line[i] - '0');
    }
    return code;
  }
  // How the first line ended ("\r\n" or "\n"); empty while no line has ended.
  const std::string& LineEnd() const { return lineEnd_; }

 private:
  bool NextLine(std::string_view& out) {
    if (pos_ >= text_.size())
      return false;
    const std::size_t nl = text_.find('\n', pos_);
    const std::size_t end = nl == std::string_view::npos ? text_.size() : nl;
    std::size_t contentEnd = end;
    if (contentEnd > pos_ && text_[contentEnd - 1] == '\r')
      --contentEnd;
    if (lineEnd_.empty() && nl != std::string_view::npos)
      lineEnd_ = contentEnd < end ? "\r\n" : "\n";
    out = text_.substr(pos_, contentEnd - pos_);
    pos_ = nl == std::string_view::npos ? text_.size() : nl + 1;
    ++line_;
    return true;
  }

  std::string_view text_;
  const std::string& file_;
  std::size_t pos_ = 0;
  int line_ = 0;
  std::string lineEnd_;
};

// Splits the text into tags up to and including 0/EOF. With a repair log, a file without 0/EOF
// gives its tags; the structure pass decides whether they are whole.
std::vector<RawTag> Tokenize(std::string_view text, const std::string& file, std::string& lineEnd,
                             RepairLog* log);

}  // namespace trivane::dxf::detail
