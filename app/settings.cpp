/*
 * Reads and writes the program's settings as INI text and maps each key to a window control or a
 * program-state variable through one table. IniDocument keeps the file as lines and classifies
 * each line again on every lookup or update. IniFileStore keeps its reads in memory and records
 * every write in a pending list. At Flush it reads the file again, replays those writes onto it
 * and replaces the file. LoadSettings and SaveSettings walk kKeys in file order, and
 * ReadCommandSettings uses the same rows to gather from the controls what commands need.
 */
#include "app/settings.h"

#include <algorithm>
#include <charconv>
#include <system_error>
#include <variant>

#include "app/main_window.h"
#include "app/support.h"
#include "cad/names.h"
#include "geometry/numbers.h"

namespace trivane::app {

// ---------------------------------------------------------------------------------------------
// Reading rules

namespace {

bool IsQuote(char c) {
  return c == '"' || c == '\'';
}

// The two ends must be the same quote character, so "a' is not enclosed, and a single quote
// character on its own never counts.
bool EnclosedInQuotes(std::string_view v) {
  return v.size() >= 2 && IsQuote(v.front()) && v.front() == v.back();
}

// The longest prefix of a UTF-8 text that fits `maxUnits` UTF-16 code units, never cutting a
// character (a 4-byte sequence takes two units).
std::string_view CutToUtf16Units(std::string_view s, int maxUnits) {
  // Each step reads a lead byte. F0 and above starts four bytes worth two units, E0 and above
  // three bytes, C0 and above two bytes, and anything else, a stray continuation byte included,
  // one byte. Example: maxUnits 3 on "ab" followed by a four-byte character: a and b take 2 units,
  // the next would need 4 > 3, so "ab" is returned.
  std::size_t i = 0;
  int units = 0;
  while (i < s.size()) {
    const auto lead = static_cast<unsigned char>(s[i]);
    const std::size_t bytes = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    const int needed = lead >= 0xF0 ? 2 : 1;
    if (units + needed > maxUnits)
      break;
    units += needed;
    // The min keeps a sequence truncated at the end of the text from stepping past it.
    i += std::min(bytes, s.size() - i);
  }
  return s.substr(0, i);
}

// One line of an INI text, classified.
struct IniLine {
  // Other covers blank lines, ';' comments, broken headers and lines without '='; Find and Set
  // skip them.
  enum class Kind { Other, Section, Key } kind = Kind::Other;
  std::string_view name;   // section or key name, trimmed
  std::string_view value;  // key value, trimmed
};

// The returned views point into `line`, so the caller's string must outlive the result; Find and
// Set pass elements of lines_. Text after ']' on a header line is ignored, and a key line splits
// at its first '=': "a=b=c" gives key "a" and value "b=c".
IniLine Classify(std::string_view line) {
  line = TrimBlanks(line);
  if (line.empty() || line.front() == ';')
    return {};
  if (line.front() == '[') {
    const std::size_t close = line.find(']');
    if (close == std::string_view::npos)
      return {};  // a broken header names no section
    // "[ Main ]" gives the section name "Main"; "[]" gives an empty name.
    return {IniLine::Kind::Section, TrimBlanks(line.substr(1, close - 1)), {}};
  }
  const std::size_t equals = line.find('=');
  if (equals == std::string_view::npos)
    return {};  // a line without "=" holds no key
  return {IniLine::Kind::Key, TrimBlanks(line.substr(0, equals)),
          TrimBlanks(line.substr(equals + 1))};
}

}  // namespace

// Examples: "0x1F" is read in base 16 as 31, "+5" gives 5, "-7" gives -7. "0x" alone is too short
// for the hex branch and fails in decimal at the 'x'. A value beyond int makes from_chars report
// out of range and returns nullopt.
std::optional<int> ParseProfileInteger(std::string_view text) {
  int base = 10;
  bool signAllowed = true;  // from_chars itself takes a leading "-" and nothing else
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    signAllowed = false;
    text.remove_prefix(2);
  } else if (!text.empty() && text.front() == '+') {
    signAllowed = false;
    text.remove_prefix(1);
  }
  // After a "0x" or "+" prefix a further "-" would be accepted by from_chars, so it is refused
  // here; a bare "+" leaves nothing and fails too.
  if (text.empty() || (!signAllowed && text.front() == '-'))
    return std::nullopt;
  int value = 0;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value, base);
  // Any unparsed rest, a trailing blank for instance, rejects the whole text rather than yielding
  // its numeric start.
  if (ec != std::errc() || ptr != end)
    return std::nullopt;
  return value;
}

int ReadInteger(const SettingsStore& store, std::string_view section, std::string_view key,
                int fallback) {
  // An empty fallback string makes a missing key parse to nullopt, so missing and non-numeric
  // values both yield `fallback`.
  return ParseProfileInteger(store.ReadString(section, key, "")).value_or(fallback);
}

bool ReadBool(const SettingsStore& store, std::string_view section, std::string_view key,
              bool fallback) {
  // The fallback goes in as 1 or 0, so a missing key returns it unchanged; "-1" and "0x10" both
  // read as true.
  return ReadInteger(store, section, key, fallback ? 1 : 0) != 0;
}

// ---------------------------------------------------------------------------------------------
// IniDocument

IniDocument::IniDocument(std::string_view bytes) {
  // The mark is stripped before splitting so that the first line classifies normally; Bytes puts
  // it back.
  if (bytes.starts_with(kByteOrderMark)) {
    byteOrderMark_ = true;
    bytes.remove_prefix(kByteOrderMark.size());
  }
  lines_ = SplitLines(bytes);
}

// Each header switches inSection on or off, so a section written in several blocks is searched in
// all of them and the first matching key in file order wins. Keys above the first header never
// match. The value returned still carries any quotes; ReadString removes them.
std::optional<std::string> IniDocument::Find(std::string_view section, std::string_view key) const {
  bool inSection = false;
  for (const std::string& text : lines_) {
    const IniLine line = Classify(text);
    if (line.kind == IniLine::Kind::Section)
      inSection = cad::NamesEqual(line.name, section);
    else if (line.kind == IniLine::Kind::Key && inSection && cad::NamesEqual(line.name, key))
      return std::string(line.value);
  }
  return std::nullopt;
}

// An existing key is replaced in place, whichever block of the section holds it. Otherwise the new
// line goes after the last key of the section's first block, or straight after its header when
// that block has no key, ahead of any trailing comments. With no such section, a new section is
// appended at the end.
void IniDocument::Set(std::string_view section, std::string_view key,
                      std::string_view storedValue) {
  bool inSection = false;
  std::optional<std::size_t> insertAfter;  // last key (or the header) of the first such section
  bool firstSectionDone = false;
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    const IniLine line = Classify(lines_[i]);
    if (line.kind == IniLine::Kind::Section) {
      // Once the first block ends, insertAfter is frozen; later blocks are still searched for an
      // existing key.
      if (inSection)
        firstSectionDone = true;
      inSection = cad::NamesEqual(line.name, section);
      if (inSection && !insertAfter)
        insertAfter = i;
    } else if (line.kind == IniLine::Kind::Key && inSection) {
      if (cad::NamesEqual(line.name, key)) {
        // The file's spelling of the key name is kept, but spacing around '=' is dropped: " Key =
        // 1" becomes "Key=<new value>".
        lines_[i] = std::string(line.name) + "=" + std::string(storedValue);
        return;
      }
      if (!firstSectionDone)
        insertAfter = i;
    }
  }
  std::string keyLine = std::string(key) + "=" + std::string(storedValue);
  if (insertAfter) {
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(*insertAfter) + 1,
                  std::move(keyLine));
    return;
  }
  // A blank line separates the new section from non-blank text above it.
  if (!lines_.empty() && !TrimBlanks(lines_.back()).empty())
    lines_.emplace_back();
  lines_.push_back("[" + std::string(section) + "]");
  lines_.push_back(std::move(keyLine));
}

std::string IniDocument::Bytes() const {
  std::string bytes = byteOrderMark_ ? std::string(kByteOrderMark) : std::string();
  for (const std::string& line : lines_) {
    bytes += line;
    bytes += "\r\n";
  }
  return bytes;
}

// ---------------------------------------------------------------------------------------------
// IniFileStore

IniFileStore::IniFileStore(std::filesystem::path path)
    : path_(std::move(path)), document_(ReadFileBytes(path_).value_or("")) {}

// The error_code overload makes a failed check return false instead of throwing.
bool IniFileStore::Exists() const {
  std::error_code ec;
  return std::filesystem::is_regular_file(path_, ec);
}

std::string IniFileStore::ReadString(std::string_view section, std::string_view key,
                                     std::string_view fallback) const {
  return document_.ReadString(section, key, fallback);
}

// Only one enclosing pair is removed, and the cut to kMaxProfileValueLength applies afterwards, so
// a quoted value's quotes never count against the limit.
std::string IniDocument::ReadString(std::string_view section, std::string_view key,
                                    std::string_view fallback) const {
  std::optional<std::string> value = Find(section, key);
  if (!value)
    return std::string(fallback);
  std::string_view v = *value;
  if (EnclosedInQuotes(v))
    v = v.substr(1, v.size() - 2);
  return std::string(CutToUtf16Units(v, kMaxProfileValueLength));
}

// Every write is also appended to pending_, duplicates included, and Flush replays them in order
// so the last write of a key wins. Example: " x" is stored as "\" x\"", and reading trims nothing
// inside the quotes, then removes them to give " x" back.
void IniFileStore::WriteString(std::string_view section, std::string_view key,
                               std::string_view value) {
  // A line break would turn the rest of the value into another line of the file, so it is refused
  // before anything changes.
  if (value.find_first_of("\r\n") != std::string_view::npos)
    throw FileWriteError(path_);
  std::string stored(value);
  if (TrimBlanks(value).size() != value.size() || EnclosedInQuotes(value))
    stored = "\"" + stored + "\"";
  document_.Set(section, key, stored);
  pending_.push_back({std::string(section), {std::string(key), std::move(stored)}});
}

void IniFileStore::Flush() {
  // Merge into the file as it is now, so that what others wrote meanwhile stays.
  std::error_code ec;
  std::optional<std::string> bytes = ReadFileBytes(path_);
  if (!bytes && std::filesystem::exists(path_, ec))
    throw FileWriteError(path_);  // there but unreadable: never overwrite what we cannot keep
  // When the read fails because the file is absent, the merge starts from an empty document and
  // the write creates the file.
  IniDocument merged(bytes.value_or(""));
  for (const auto& [section, keyValue] : pending_)
    merged.Set(section, keyValue.first, keyValue.second);
  // document_ and pending_ change only after the write returns; if it throws, both stay as they
  // were and a later Flush replays the same writes.
  WriteFileAtomically(path_, merged.Bytes());
  document_ = std::move(merged);
  pending_.clear();
}

// ---------------------------------------------------------------------------------------------
// The keys

namespace {

constexpr std::string_view kForm = "Form";
constexpr std::string_view kTrivane = "LT_Trivane";

using Slot = SettingSlot;

using S = commands::CommandSettings;
using N = commands::NumberSettings;

// The setting a command reads from a key's control (CommandSettings), and the control it is read
// from when that is not the key's own: the scale and the multiplier, which their up-downs write
// into the edits beside them as powers of ten (the multiplier's edit can be typed into too).
struct CommandField {
  // monostate marks keys that no command reads. The alternative that is held decides how
  // ReadCommandSettings converts the control's value: text, decimal text, check state or
  // radio-group item.
  std::variant<std::monostate, std::string S::*, commands::DecimalText S::*, bool S::*,
               AreaMethod S::*, LandCategory S::*>
      member;
  std::string_view shownIn = {};
};

// Edits use textDefault; check boxes use intDefault, where non-zero means checked; radio groups,
// up-downs and rounding keys also use intDefault. `mode` names the NumberSettings member that a
// Rounding row loads and saves.
struct KeyRow {
  std::string_view section;
  std::string_view key;
  Slot slot;
  std::string_view control = {};  // for Rounding: the first of the three radio buttons
  CommandField command = {};
  std::string_view textDefault = {};
  int intDefault = 0;
  void (TForm1::*after)() = nullptr;  // the handler that follows the load
  RoundingMode N::*mode = nullptr;
};

// The file's keys in file order; reading and writing both follow it. Each row names the control
// that shows the key in the window and, where a command reads it, the setting it goes to.
const KeyRow kKeys[] = {
    {kForm, "Top", Slot::Top},
    {kForm, "Left", Slot::Left},
    {kTrivane, "Kakudo", Slot::Edit, "Edit13", {&S::rotation}, "180.0"},
    {kTrivane, "Yajirusi", Slot::Edit, "Edit14", {&S::arrowSize}, "400.0"},
    {kTrivane, "Leader", Slot::CheckBox, "CheckBox3", {&S::leader}, {}, 1, &TForm1::LeaderChanged},
    {kTrivane, "Kyuuseki", Slot::RadioGroup, "RadioGroup1", {&S::method}, {}, 0},
    {kTrivane, "AllData", Slot::CheckBox, "CheckBox2", {&S::allTexts}, {}, 1},
    {kTrivane, "A_Hen", Slot::Edit, "Edit1", {&S::sideA}, "8.0"},
    {kTrivane, "B_Hen", Slot::Edit, "Edit2", {&S::sideB}, "10.0"},
    {kTrivane, "AutoCheck", Slot::CheckBox, "CheckBox1", {}, {}, 1},
    {kTrivane,
     "Jouritu",
     Slot::UpDown,
     "UpDown5",
     {&S::multiplier, "Edit17"},
     {},
     3,
     &TForm1::MultiplierChanged},
    {kTrivane,
     "Syakudo",
     Slot::UpDown,
     "UpDown3",
     {&S::scale, "Edit8"},
     {},
     3,
     &TForm1::ScaleChanged},
    {kTrivane, "Keta1", Slot::UpDown, "UpDown2", {}, {}, 2, &TForm1::LengthDecimalsChanged},
    {kTrivane, "Keta2", Slot::UpDown, "UpDown6", {}, {}, 4, &TForm1::AreaDecimalsChanged},
    {kTrivane, "Keta3", Slot::UpDown, "UpDown1", {}, {}, 2, &TForm1::TotalDecimalsChanged},
    {kTrivane, "M_Layer", Slot::Edit, "Edit12", {&S::textLayer}, "H_TEXT"},
    {kTrivane, "H_Layer", Slot::Edit, "Edit15", {&S::sideLayer}, "H_HEN"},
    {kTrivane, "T_Layer", Slot::Edit, "Edit19", {&S::heightLayer}, "H_TAKASA"},
    {kTrivane,
     "Nagasa",
     Slot::Rounding,
     "RadioButton1",
     {},
     {},
     1,
     &TForm1::LengthRoundingChanged,
     &N::lengthRounding},
    {kTrivane,
     "Menseki",
     Slot::Rounding,
     "RadioButton4",
     {},
     {},
     1,
     &TForm1::AreaRoundingChanged,
     &N::areaRounding},
    {kTrivane,
     "Goukei",
     Slot::Rounding,
     "RadioButton7",
     {},
     {},
     1,
     &TForm1::TotalRoundingChanged,
     &N::totalRounding},
    {kTrivane, "M_Taka1", Slot::Edit, "Edit3", {&S::labelHeight}, "300"},
    {kTrivane, "N_Taka1", Slot::Edit, "Edit5", {&S::numberHeight}, "400"},
    {kTrivane, "Hankei1", Slot::Edit, "Edit6", {&S::markerRadius}, "500"},
    {kTrivane, "M_Taka2", Slot::Edit, "Edit9", {&S::tableTextHeight}, "400"},
    {kTrivane, "G_Taka", Slot::Edit, "Edit10", {&S::rowHeight}, "800"},
    {kTrivane, "Haba1", Slot::Edit, "Edit11", {&S::heronWidths}, "1500,3000,3000,3000,4500"},
    {kTrivane, "Haba2", Slot::Edit, "Edit20", {&S::baseHeightWidths}, "1500,3000,3000,4500"},
    {kTrivane, "UseTextStyle", Slot::CheckBox, "CheckBox4", {}, {}, 1},
    {kTrivane, "Keizoku", Slot::CheckBox, "CheckBox5", {&S::wellShaped}, {}, 0},
    {kTrivane, "Chimoku", Slot::RadioGroup, "RadioGroup2", {&S::landCategory}, {}, 0},
    {kTrivane, "Zahyoukei", Slot::Edit, "Edit25", {&S::coordinateSystem}, ""},
    {kTrivane, "Henchou", Slot::CheckBox, "CheckBox6", {&S::sideLengths}, {}, 0},
    {kTrivane, "Toukimenseki", Slot::Edit, "Edit26", {&S::registeredArea}, ""},
    {kTrivane, "Seidokubun", Slot::Edit, "Edit27", {&S::accuracyClass}, ""},
    {kTrivane, "B_Layers", Slot::Edit, "Edit28", {&S::boundaryLayers}, ""},
    {kTrivane, "ProgId", Slot::ProgId},
    {kTrivane, "cadName", Slot::CadName},
};

// "RadioButton4" + 2 -> "RadioButton6".
std::string RadioButtonAfter(std::string_view first, int offset) {
  // The digits are read from just past the prefix's length, so `first` must begin with
  // "RadioButton"; without digits, number stays 0.
  constexpr std::string_view prefix = "RadioButton";
  int number = 0;
  std::from_chars(first.data() + prefix.size(), first.data() + first.size(), number);
  return std::string(prefix) + std::to_string(number + offset);
}

}  // namespace

// The views refer to string literals and constants of static storage, so the returned keys stay
// valid for the whole run.
std::vector<SettingsKey> SettingsKeys() {
  std::vector<SettingsKey> keys;
  for (const KeyRow& row : kKeys)
    keys.push_back({row.section, row.key, row.slot, row.control});
  return keys;
}

// Rows without a member match none of the branches and are skipped. Only the text of a DecimalText
// is filled in; its other fields keep their defaults. A radio group with no item selected (-1)
// counts as kHeron or kResidential.
commands::CommandSettings ReadCommandSettings(const TForm1& form) {
  commands::CommandSettings s;
  s.numbers = form.State().numbers;
  for (const KeyRow& row : kKeys) {
    const std::string_view control =
        row.command.shownIn.empty() ? row.control : row.command.shownIn;
    if (const auto* text = std::get_if<std::string S::*>(&row.command.member))
      s.** text = form.Text(control);
    else if (const auto* number = std::get_if<commands::DecimalText S::*>(&row.command.member))
      (s.**number).text = form.Text(control);
    else if (const auto* flag = std::get_if<bool S::*>(&row.command.member))
      s.** flag = form.Checked(control);
    else if (const auto* method = std::get_if<AreaMethod S::*>(&row.command.member))
      s.** method = form.ItemIndex(control) == 1 ? AreaMethod::kBaseHeight : AreaMethod::kHeron;
    else if (const auto* category = std::get_if<LandCategory S::*>(&row.command.member))
      s.** category =
          form.ItemIndex(control) == 1 ? LandCategory::kOther : LandCategory::kResidential;
  }
  return s;
}

// Top is read before Left, and each MoveTo keeps the other coordinate from the form, so both end
// as read. The default centres the window: for a height h on the default 1080-pixel screen, the
// top is (1080 - h) / 2.
void LoadSettings(TForm1& form, const SettingsStore& store, ScreenSize screen) {
  if (!store.Exists())
    return;
  ProgramState& state = form.State();
  for (const KeyRow& row : kKeys) {
    auto integer = [&](int fallback) { return ReadInteger(store, row.section, row.key, fallback); };
    auto text = [&](std::string_view fallback) {
      return store.ReadString(row.section, row.key, fallback);
    };
    switch (row.slot) {
      case Slot::Top:  // centred on the screen by default
        form.MoveTo(form.Left(), integer((screen.height - TForm1::kHeight) / 2));
        break;
      case Slot::Left:
        form.MoveTo(integer((screen.width - TForm1::kWidth) / 2), form.Top());
        break;
      case Slot::Edit:
        form.SetText(row.control, text(row.textDefault));
        break;
      case Slot::CheckBox:
        form.SetChecked(row.control, ReadBool(store, row.section, row.key, row.intDefault != 0));
        break;
      case Slot::RadioGroup: {
        // The index is limited to the group's items: a stored 5 in a two-item group becomes 1, and
        // -3 becomes 0.
        const int last = static_cast<int>(form.Find(row.control).items.size()) - 1;
        form.SetItemIndex(row.control, std::clamp(integer(row.intDefault), 0, last));
        break;
      }
      case Slot::UpDown:
        form.SetPosition(row.control, integer(row.intDefault));
        break;
      case Slot::Rounding: {
        const int value = integer(row.intDefault);
        // Example: Menseki=2 checks RadioButton6; Menseki=9 checks RadioButton4, the group's first
        // button, and its handler then replaces the stored 9.
        state.numbers.*row.mode = static_cast<RoundingMode>(value);
        // 1 四捨, 2 切上, anything else 切捨; the group's handler then sets the variable from
        // the checked button, so the mode ends as 0, 1 or 2.
        form.SetChecked(RadioButtonAfter(row.control, value == 1 || value == 2 ? value : 0), true);
        break;
      }
      case Slot::ProgId:
        // The current value serves as the fallback, so an absent key keeps the built-in target or
        // the one already chosen.
        state.link.ProgId = text(state.link.ProgId);
        break;
      case Slot::CadName:
        state.link.CadName = text(state.link.CadName);
        break;
    }
    // Also when setting the control raised nothing (it already held the value): the settings it
    // drives must follow it in every case.
    if (row.after != nullptr)
      (form.*row.after)();
  }
}

// Each value passes through WriteString, so an edit text holding a line break throws before Flush
// and the file is left untouched. Rounding modes are saved from the program state, not from the
// radio buttons.
void SaveSettings(const TForm1& form, SettingsStore& store) {
  const ProgramState& state = form.State();
  for (const KeyRow& row : kKeys) {
    std::string value;
    switch (row.slot) {
      case Slot::Top:
        value = std::to_string(form.Top());
        break;
      case Slot::Left:
        value = std::to_string(form.Left());
        break;
      case Slot::Edit:
        value = form.Text(row.control);
        break;
      case Slot::CheckBox:
        value = form.Checked(row.control) ? "1" : "0";
        break;
      case Slot::RadioGroup:
        value = std::to_string(form.ItemIndex(row.control));
        break;
      case Slot::UpDown:
        value = std::to_string(form.Position(row.control));
        break;
      case Slot::Rounding:
        value = std::to_string(static_cast<int>(state.numbers.*row.mode));
        break;
      case Slot::ProgId:
        value = state.link.ProgId;
        break;
      case Slot::CadName:
        value = state.link.CadName;
        break;
    }
    store.WriteString(row.section, row.key, value);
  }
  store.Flush();
}

}  // namespace trivane::app
