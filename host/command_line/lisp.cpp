// AutoLISP as the commands type it: (command ...), (princ ...), the symbol pause, and
// (ssget "_X" '(filter ...)) for a selection typed at "Select objects: ".
#include <algorithm>
#include <stdexcept>

#include "base/text.h"
#include "host/model/selection.h"

#include "host/command_line/command_line.h"
#include "host/command_line/prompts.h"

namespace trivane::host {

namespace {

// A number keeps its text as written, so (command ...) types it unchanged.
struct LispValue {
  enum class Kind { String, Number, Symbol, List };
  Kind kind = Kind::Symbol;
  std::string text;
  std::vector<LispValue> items;
  bool dotted = false;  // a dotted pair (a . b): items holds a and b
};

[[noreturn]] void LispError(std::string_view what) {
  throw std::runtime_error("; error: " + std::string(what));
}

// Reads one form per Read call, advancing pos_ through the text.
class LispReader {
 public:
  explicit LispReader(std::string_view s) : s_(s) {}

  bool AtEnd() {
    SkipBlanks();
    return pos_ >= s_.size();
  }

  LispValue Read() {
    SkipBlanks();
    if (pos_ >= s_.size())
      LispError("malformed list on input");
    const char c = s_[pos_];
    if (c == '\'') {
      // 'x is (quote x).
      ++pos_;
      // Reads the quoted form recursively and wraps it as (QUOTE form).
      return {LispValue::Kind::List, {}, {{LispValue::Kind::Symbol, "QUOTE", {}}, Read()}};
    }
    if (c == '(') {
      ++pos_;
      LispValue list{LispValue::Kind::List, {}, {}};
      for (;;) {
        SkipBlanks();
        if (pos_ >= s_.size())
          LispError("malformed list on input");
        if (s_[pos_] == ')') {
          ++pos_;
          if (list.dotted && list.items.size() != 2)
            LispError("malformed dotted pair on input");
          return list;
        }
        LispValue item = Read();
        // A "." symbol right after the first item marks a dotted pair. Closing needs exactly two
        // items: (8 . "A") reads, while (8 . ) is an error.
        if (item.kind == LispValue::Kind::Symbol && item.text == "." && !list.dotted &&
            list.items.size() == 1) {
          list.dotted = true;
          continue;
        }
        list.items.push_back(std::move(item));
      }
    }
    if (c == ')')
      LispError("extra right paren on input");
    if (c == '"')
      return ReadString();
    // An atom ends at a blank, a parenthesis or a double quote.
    std::size_t end = pos_;
    while (end < s_.size() && !IsBlank(s_[end]) && s_[end] != '(' && s_[end] != ')' &&
           s_[end] != '"')
      ++end;
    const std::string_view atom = s_.substr(pos_, end - pos_);
    pos_ = end;
    // Anything ParseDecimal accepts is a number; every other atom is a symbol, with its name
    // folded.
    if (ParseDecimal(atom))
      return {LispValue::Kind::Number, std::string(atom), {}};
    return {LispValue::Kind::Symbol, FoldName(atom), {}};
  }

 private:
  static bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
  void SkipBlanks() {
    while (pos_ < s_.size() && IsBlank(s_[pos_]))
      ++pos_;
  }
  LispValue ReadString() {
    ++pos_;  // the opening quote
    std::string out;
    while (pos_ < s_.size()) {
      const char c = s_[pos_++];
      if (c == '"')
        return {LispValue::Kind::String, out, {}};
      // A backslash at the very end of the text is kept as it stands.
      if (c != '\\' || pos_ >= s_.size()) {
        out += c;
        continue;
      }
      const char e = s_[pos_++];
      switch (e) {
        case 'n':
          out += '\n';
          break;
        case 'r':
          out += '\r';
          break;
        case 't':
          out += '\t';
          break;
        case 'e':
          out += '\x1b';
          break;
        default:
          out += e;  // \" and \\ and any other escaped character stand for themselves
      }
    }
    // Reached only when no closing quote follows.
    LispError("malformed string on input");
  }

  std::string_view s_;
  std::size_t pos_ = 0;
};

// (ssget "_X" '((code . value) ...)): the entities of model space that pass every pair (codes 0
// type, 2 block name, 8 layer, 1001 application, with the CAD's wildcards; 410 "Model"); a pair
// between (-4 . "<NOT") and (-4 . "NOT>") must not pass. Other modes and codes are errors.
std::vector<ObjectId> SelectAllBy(const Drawing* d, std::span<const LispValue> args) {
  if (!d)
    LispError("no drawing");
  // Accepts "X" or "_X" in either case, with or without one filter argument.
  if (args.empty() || args.size() > 2 || args[0].kind != LispValue::Kind::String ||
      !SameAsciiFolded(args[0].text.starts_with('_') ? args[0].text.substr(1) : args[0].text, "X"))
    LispError("ssget: only the mode \"_X\" is known");
  EntityFilter all;
  std::vector<EntityFilter> none;
  bool modelSpace = true;
  if (args.size() == 2) {
    const LispValue& quoted = args[1];
    // The filter must be the quoted list form (QUOTE (pairs...)).
    if (quoted.kind != LispValue::Kind::List || quoted.items.size() != 2 ||
        quoted.items[0].text != "QUOTE" || quoted.items[1].kind != LispValue::Kind::List)
      LispError("bad argument type: ssget filter");
    bool negate = false;
    for (const LispValue& pair : quoted.items[1].items) {
      if (!pair.dotted || pair.items[0].kind != LispValue::Kind::Number ||
          pair.items[1].kind != LispValue::Kind::String)
        LispError("bad ssget list");
      const std::optional<double> code = ParseDecimal(pair.items[0].text);
      const std::string& value = pair.items[1].text;
      // <NOT negates only the next pair, since negate is reset after each pair; NOT> is skipped.
      if (code == -4 && SameAsciiFolded(value, "<NOT") && !negate) {
        negate = true;
        continue;
      }
      if (code == -4 && SameAsciiFolded(value, "NOT>"))
        continue;
      if (code == 410) {
        // (410 . "Layout1") clears modelSpace, so the result is empty; a negated "Model" pair
        // clears it too.
        modelSpace = modelSpace && SameAsciiFolded(value, "Model") != negate;
      } else if (code && *code == static_cast<std::int16_t>(*code) &&
                 EntityFilter::Supports(static_cast<std::int16_t>(*code))) {
        // Each negated group is a filter of its own, and an entity that passes any of them is
        // removed below.
        const std::pair<std::int16_t, std::string> group{static_cast<std::int16_t>(*code), value};
        if (negate)
          none.push_back(EntityFilter{{group}});
        else
          all.groups.push_back(group);
      } else {
        LispError("bad ssget list value");
      }
      negate = false;
    }
  }
  if (!modelSpace)
    return {};
  std::vector<ObjectId> ids = SelectAll(*d, all);
  std::erase_if(ids, [&](ObjectId id) {
    const Entity* e = d->FindEntity(id);
    return std::any_of(none.begin(), none.end(),
                       [&](const EntityFilter& f) { return f.Accepts(*e); });
  });
  return ids;
}

}  // namespace

// Reads forms until only blanks remain. Each form must be a list headed by a symbol, and the first
// error throws, dropping answers already collected.
std::vector<TypedAnswer> EvaluateLisp(std::string_view text, std::string& printed,
                                      const Drawing* drawing) {
  LispReader reader(text);
  std::vector<TypedAnswer> answers;
  while (!reader.AtEnd()) {
    const LispValue form = reader.Read();
    if (form.kind != LispValue::Kind::List || form.items.empty() ||
        form.items[0].kind != LispValue::Kind::Symbol)
      LispError("bad function: " + (form.kind == LispValue::Kind::List ? "nil" : form.text));
    const std::string& name = form.items[0].text;
    const std::span<const LispValue> args(form.items.begin() + 1, form.items.end());
    if (name == "COMMAND") {
      for (const LispValue& a : args) {
        // Strings and numbers are typed as their text, and the symbol PAUSE becomes a Pause
        // answer.
        if (a.kind == LispValue::Kind::String || a.kind == LispValue::Kind::Number)
          answers.push_back({TypedAnswer::Kind::Text, a.text});
        else if (a.kind == LispValue::Kind::Symbol && a.text == "PAUSE")
          answers.push_back({TypedAnswer::Kind::Pause, {}});
        else
          LispError("bad argument type: " + (a.kind == LispValue::Kind::List ? "list" : a.text));
      }
    } else if (name == "PRINC" || name == "PRIN1" || name == "PRINT") {
      // A second argument is accepted but unused.
      if (args.size() > 2)
        LispError("too many arguments");
      if (!args.empty()) {
        if (args[0].kind == LispValue::Kind::List)
          LispError("bad argument type: list");
        // PRINC prints strings bare, while PRIN1 and PRINT wrap them in quotes: (prin1 "a") prints
        // "a" with its quotes. A number or symbol prints as its text.
        printed += name == "PRINC" || args[0].kind != LispValue::Kind::String
                       ? args[0].text
                       : "\"" + args[0].text + "\"";
      }
    } else if (name == "SSGET") {
      // A selection set typed at a prompt answers it.
      answers.push_back({TypedAnswer::Kind::Selection, {}, SelectAllBy(drawing, args)});
    } else {
      LispError("no function definition: " + name);
    }
  }
  return answers;
}

}  // namespace trivane::host
