/*
 * Parses a session script into Steps. Each keyword line becomes a set, number, sysvar, click or
 * undo action, and answer lines (point, entity, select, cancel) attach to the click step just
 * above them. ParseScript drops a byte-order mark, splits the text into lines and feeds each with
 * its 1-based number to a Parser. Between lines the Parser's only state is answersOpen_, and Take
 * hands over the finished Script. Buttons are found in a single table by caption, digit-folded
 * caption, alias or control name, and every parse error is a LineError naming the file and line.
 */
#include "cli/script.h"

#include <algorithm>
#include <array>

#include "app/controls.h"
#include "app/settings.h"
#include "app/support.h"
#include "base/text.h"
#include "geometry/numbers.h"

namespace trivane::cli {
namespace {

// Each entry holds the control name, caption and alias. The table's order is the order
// KnownButtons lists them in and the order FindButton tries them.
constexpr std::array kButtons{
    ButtonName{"Button12", "分割", "split"},
    ButtonName{"Button10", "自動", "auto"},
    ButtonName{"Button6", "１点指示", "one-point"},
    ButtonName{"Button13", "群選択", "group"},
    ButtonName{"Button8", "２辺指示", "two-sides"},
    ButtonName{"Button4", "最大", "max"},
    ButtonName{"Button3", "作成", "table"},
    ButtonName{"Button1", "基準線", "base"},
    ButtonName{"Button9", "a-b反転", "swap"},
    ButtonName{"Button2", "文字回転", "rotate"},
    ButtonName{"Button5", "番号と円移動", "move-marker"},
    ButtonName{"Button11", "長さ記入", "length"},
    ButtonName{"Button15", "座標求積", "coords"},
    ButtonName{"Button16", "ﾎﾟﾘ選択", "coords-polyline"},
};

constexpr std::string_view kBlanks = " \t";

// The first word of `s` and the rest, blanks at its ends removed.
std::pair<std::string_view, std::string_view> SplitWord(std::string_view s) {
  s = TrimBlanks(s);
  // For example, "  click  自動 " gives {"click", "自動"}; a single word gives an empty rest.
  const std::size_t end = s.find_first_of(kBlanks);
  if (end == std::string_view::npos)
    return {s, {}};
  return {s.substr(0, end), TrimBlanks(s.substr(end))};
}

// The line without its comment: "#" at the start or after a blank begins one.
std::string_view StripComment(std::string_view line) {
  for (std::size_t i = 0; i < line.size(); ++i) {
    // A "#" inside a word is kept, so "set K a#b" keeps "a#b", while "point 1,2 # here" drops
    // everything from the "#".
    if (line[i] == '#' && (i == 0 || line[i - 1] == ' ' || line[i - 1] == '\t'))
      return line.substr(0, i);
  }
  return line;
}

// "１" .. "９" (U+FF11..U+FF19, UTF-8 EF BC 91..99) become "1" .. "9".
std::string AsciiDigits(std::string_view s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    // The check `i + 2 < s.size()` ensures three bytes remain; for example, EF BC 93 gives '0' + 3
    // = '3'. Any other byte, including other multibyte text, is copied unchanged.
    if (i + 2 < s.size() && static_cast<unsigned char>(s[i]) == 0xEF &&
        static_cast<unsigned char>(s[i + 1]) == 0xBC &&
        static_cast<unsigned char>(s[i + 2]) >= 0x90 &&
        static_cast<unsigned char>(s[i + 2]) <= 0x99) {
      out += static_cast<char>('0' + (static_cast<unsigned char>(s[i + 2]) - 0x90));
      // The loop's own ++i then moves past the third byte of the sequence.
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

std::string KnownButtons() {
  std::string list;
  for (const ButtonName& b : kButtons)
    list += (list.empty() ? "" : ", ") + std::string(b.caption) + " (" + std::string(b.alias) + ")";
  return list;
}

class Parser {
 public:
  explicit Parser(const std::string& file) : file_(file) {}

  void Line(int number, std::string_view raw) {
    const SourceLine where{file_, number};
    // Blank and comment-only lines return before Add, so they neither make a step nor close a
    // click's answers.
    const std::string_view line = TrimBlanks(StripComment(raw));
    if (line.empty())
      return;
    const auto [keyword, rest] = SplitWord(line);
    // Keywords match without regard to ASCII case. An "undo" with anything after it falls through
    // to the unknown-action error.
    if (SameAsciiFolded(keyword, "set"))
      Add(where, line, ParseSet(where, rest));
    else if (SameAsciiFolded(keyword, "number"))
      Add(where, line, ParseNumber(where, rest));
    else if (SameAsciiFolded(keyword, "sysvar"))
      Add(where, line, ParseSysvar(where, rest));
    else if (SameAsciiFolded(keyword, "click"))
      Add(where, line, ParseClick(where, rest));
    else if (SameAsciiFolded(keyword, "undo") && TrimBlanks(rest).empty())
      Add(where, line, UndoAction{});
    else if (IsAnswerKeyword(keyword))
      Answer(where, keyword, rest);
    else
      throw LineError(where,
                      "unknown action \"" + std::string(keyword) +
                          "\" (set, number, sysvar, click, point, entity, select, cancel, undo)");
  }

  // Call this once, after every line has been fed; it moves the script out.
  Script Take() { return std::move(script_); }

 private:
  static bool IsAnswerKeyword(std::string_view w) {
    return SameAsciiFolded(w, "point") || SameAsciiFolded(w, "entity") ||
           SameAsciiFolded(w, "select") || SameAsciiFolded(w, "cancel");
  }

  void Add(const SourceLine& where, std::string_view line, Action action) {
    script_.steps.push_back(Step{where, std::string(line), std::move(action)});
    // An answer belongs to the click right above it (comments and blank lines between are fine).
    answersOpen_ = std::holds_alternative<ClickAction>(script_.steps.back().action);
  }

  static SetAction ParseSet(const SourceLine& where, std::string_view rest) {
    const auto [key, value] = SplitWord(rest);
    if (key.empty())
      throw LineError(where, "set needs a settings key and a value: set KEY VALUE");
    for (const app::SettingsKey& k : app::SettingsKeys()) {
      if (SameAsciiFolded(k.key, key))
        return SetAction{std::string(k.key), std::string(value)};
    }
    std::string keys;
    for (const app::SettingsKey& k : app::SettingsKeys())
      keys += (keys.empty() ? "" : ", ") + std::string(k.key);
    throw LineError(where, "unknown settings key \"" + std::string(key) + "\" (" + keys + ")");
  }

  static NumberAction ParseNumber(const SourceLine& where, std::string_view rest) {
    const std::optional<int> n = ParseInteger(rest);
    // Rejects anything that is not a whole number, or that lies outside 1 to kMaxTriangleNumber.
    if (!n || *n < 1 || *n > app::kMaxTriangleNumber)
      throw LineError(where, "number needs a whole number from 1 to " +
                                 std::to_string(app::kMaxTriangleNumber) + ", got \"" +
                                 std::string(rest) + "\"");
    return NumberAction{*n};
  }

  static SysvarAction ParseSysvar(const SourceLine& where, std::string_view rest) {
    const auto [name, value] = SplitWord(rest);
    if (name.empty() || value.empty())
      throw LineError(where, "sysvar needs a variable name and a value: sysvar NAME VALUE");
    std::string upper(name);
    // Only ASCII letters are uppercased ("abc" becomes "ABC"); other bytes pass through unchanged.
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; });
    return SysvarAction{std::move(upper), std::string(value)};
  }

  static ClickAction ParseClick(const SourceLine& where, std::string_view rest) {
    const ButtonName* button = FindButton(rest);
    if (!button)
      throw LineError(where,
                      "unknown button \"" + std::string(rest) + "\" (" + KnownButtons() + ")");
    // The click starts with no answers; later answer lines append to it.
    return ClickAction{button, {}};
  }

  static Point PointOnLine(const SourceLine& where, std::string_view text, std::string_view what) {
    const std::optional<Point> p = ParsePoint(text);
    if (!p)
      throw LineError(where, std::string(what) + " needs a point X,Y or X,Y,Z, got \"" +
                                 std::string(text) + "\"");
    return *p;
  }

  static host::UserAnswer Window(const SourceLine& where, std::string_view kind,
                                 std::string_view corners) {
    const auto [first, second] = SplitWord(corners);
    const auto [secondPoint, extra] = SplitWord(second);
    // Exactly two corners are required; a third token makes `extra` non-empty and is rejected.
    if (first.empty() || secondPoint.empty() || !extra.empty())
      throw LineError(where, "select " + std::string(kind) + " needs two corners: select " +
                                 std::string(kind) + " X1,Y1 X2,Y2");
    const Point a = PointOnLine(where, first, "a window corner");
    const Point b = PointOnLine(where, secondPoint, "a window corner");
    // Answer only passes "window" or "crossing", in any case, so anything other than "window" here
    // is a crossing.
    return SameAsciiFolded(kind, "window") ? host::UserAnswer::Window(a, b)
                                           : host::UserAnswer::Crossing(a, b);
  }

  void Answer(const SourceLine& where, std::string_view keyword, std::string_view rest) {
    if (!answersOpen_)
      throw LineError(where, "an answer with no click above it: \"" + std::string(keyword) +
                                 "\" must follow the click whose prompt it answers");
    host::UserAnswer answer;
    if (SameAsciiFolded(keyword, "point")) {
      answer = host::UserAnswer::Point(PointOnLine(where, rest, "point"));
    } else if (SameAsciiFolded(keyword, "entity")) {
      answer = host::UserAnswer::Pick(PointOnLine(where, rest, "entity"));
    } else if (SameAsciiFolded(keyword, "cancel")) {
      if (!rest.empty())
        throw LineError(where, "cancel takes nothing after it");
      answer = host::UserAnswer::Cancel();
    } else {
      const auto [kind, corners] = SplitWord(rest);
      if (SameAsciiFolded(kind, "all") && corners.empty())
        answer = host::UserAnswer::All();
      else if (SameAsciiFolded(kind, "window") || SameAsciiFolded(kind, "crossing"))
        answer = Window(where, kind, corners);
      else
        throw LineError(where, "select needs all, window X1,Y1 X2,Y2 or crossing X1,Y1 X2,Y2");
    }
    // std::get cannot fail here, since answersOpen_ being true means the last step is a click.
    std::get<ClickAction>(script_.steps.back().action).answers.push_back({where, answer});
  }

  // This refers to the caller's string, which must outlive the Parser; ParseScript's `file`
  // parameter does for the whole parse.
  const std::string& file_;
  Script script_;
  bool answersOpen_ = false;
};

}  // namespace

std::span<const ButtonName> CommandButtons() {
  return kButtons;
}

const ButtonName* FindButton(std::string_view word) {
  word = TrimBlanks(word);
  const std::string ascii = AsciiDigits(word);
  for (const ButtonName& b : kButtons) {
    // A word matches by exact caption, by caption with full-width digits folded, or by alias or
    // control name ignoring ASCII case. The first table entry that matches wins.
    if (word == b.caption || ascii == AsciiDigits(b.caption) || SameAsciiFolded(word, b.alias) ||
        SameAsciiFolded(word, b.control))
      return &b;
  }
  return nullptr;
}

std::optional<Point> ParsePoint(std::string_view text) {
  const std::vector<std::string> parts = SplitCommaList(text);
  // Two or three comma-separated decimals are accepted and Z defaults to 0, so "25000,18000" gives
  // (25000, 18000, 0).
  if (parts.size() != 2 && parts.size() != 3)
    return std::nullopt;
  double v[3] = {0.0, 0.0, 0.0};
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const std::optional<double> d = ParseDecimal(parts[i]);
    if (!d)
      return std::nullopt;
    v[i] = *d;
  }
  return Point{v[0], v[1], v[2]};
}

Script ParseScript(std::string_view text, const std::string& file) {
  if (text.starts_with(app::kByteOrderMark))
    text.remove_prefix(app::kByteOrderMark.size());
  Parser parser(file);
  int number = 0;
  // Lines are numbered from 1, counting blank and comment lines, so error messages match the
  // file's line numbers.
  for (const std::string& line : app::SplitLines(text))
    parser.Line(++number, line);
  return parser.Take();
}

Script ReadScriptFile(const std::filesystem::path& path) {
  const std::optional<std::string> bytes = app::ReadFileBytes(path);
  // An unreadable file is a usage error naming the path; parse errors carry the same path as the
  // file name.
  if (!bytes)
    throw UsageError(PathText(path) + ": cannot read the script");
  return ParseScript(*bytes, PathText(path));
}

}  // namespace trivane::cli
