/*
 * Runs the program's tool window and a host drawing acting as the target CAD side by side for one
 * session, plays script steps against them and writes what a user would see to a transcript. The
 * constructor decodes the settings first, builds the platform wrapper that echoes message boxes,
 * starts the program inside a temporary folder, then creates the host under the resulting ProgID
 * and makes it the running CAD on the simulated platform. PlayStep echoes each line and hands its
 * action to the setting, number, variable, undo or click handler, flushing the host's command log
 * before and after so transcript lines keep the order they happened in. Click feeds the script's
 * answers to the scripted user and keeps the failure messages the program recorded meanwhile.
 * Summarise compares the triangle records now with the count taken when the drawing was set.
 */
#include "cli/session.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <random>
#include <variant>

#include "app/settings.h"
#include "base/text.h"
#include "cad/objects.h"
#include "cli/settings_file.h"
#include "geometry/numbers.h"
#include "host/bridge/dxf_bridge.h"
#include "host/command_line/command_line.h"
#include "host/model/shapes.h"

namespace trivane::cli {

// --- Pieces of the session ---

// The simulated platform, with every message box also written to the transcript where it
// happens among the prompts.
class Session::TranscriptPlatform final : public cad::ForwardingPlatform {
 public:
  // The simulated platform is also kept as its own type, so the override can call its MessageBox
  // directly before adding the transcript line.
  TranscriptPlatform(cad::sim::SimPlatform& sim, Session& session)
      : cad::ForwardingPlatform(sim), sim_(sim), session_(session) {}

  // The simulated platform gets the box first; flushing the command log before writing means
  // prompts printed earlier appear above the box in the transcript, not after it.
  void MessageBox(std::string_view text, std::string_view caption) override {
    sim_.MessageBox(text, caption);
    session_.FlushLog();
    session_.out_ << "[" << caption << "] " << text << "\n";
  }

 private:
  cad::sim::SimPlatform& sim_;
  Session& session_;
};

// The program's folder for one session: a fresh temporary folder, removed with everything in it.
class Session::TemporaryFolder {
 public:
  // Claims a random name under the system temporary folder; create_directory returns false when
  // the name already exists, so another name is drawn, and after 100 taken names the constructor
  // gives up with runtime_error.
  TemporaryFolder() {
    std::random_device seed;
    std::mt19937_64 random(seed());
    const std::filesystem::path base = std::filesystem::temp_directory_path();
    for (int attempt = 0; attempt < 100; ++attempt) {
      std::filesystem::path candidate = base / ("trivane-session-" + std::to_string(random()));
      if (std::filesystem::create_directory(candidate)) {
        path_ = std::move(candidate);
        return;
      }
    }
    throw std::runtime_error("cannot make a temporary folder in " + PathText(base));
  }
  // Errors are swallowed because a destructor must not throw; a folder that cannot be removed is
  // left behind.
  ~TemporaryFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  // Copying is deleted because two copies would both remove the same folder.
  TemporaryFolder(const TemporaryFolder&) = delete;
  TemporaryFolder& operator=(const TemporaryFolder&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

namespace {

// The settings a session starts from: the user's file read as the program reads it (decoded by
// ReadSettingsFile), or nothing (the built-in defaults). What the program writes at its end stays
// here: a session leaves the user's settings file as it was.
class SessionSettings final : public app::SettingsStore {
 public:
  // With `file` empty (no settings file given) Exists is false and every read returns its
  // fallback, so the program starts from its built-in defaults.
  SessionSettings(std::filesystem::path path, std::optional<app::IniDocument> file)
      : path_(std::move(path)), file_(std::move(file)) {}

  const std::filesystem::path& Path() const override { return path_; }
  bool Exists() const override { return file_.has_value(); }
  std::string ReadString(std::string_view section, std::string_view key,
                         std::string_view fallback) const override {
    return file_ ? file_->ReadString(section, key, fallback) : std::string(fallback);
  }
  // A written value is dropped, not kept: a later ReadString still returns the file's value or the
  // fallback.
  void WriteString(std::string_view, std::string_view, std::string_view) override {}
  void Flush() override {}

 private:
  std::filesystem::path path_;
  std::optional<app::IniDocument> file_;
};

// The key table is built once on the first call; the match ignores ASCII case, so "kyuuseki" finds
// the entry spelled "Kyuuseki". ParseScript refuses unknown settings keys, so the logic_error is
// only reached for a key it let through.
const app::SettingsKey& FindKey(std::string_view key) {
  static const std::vector<app::SettingsKey> keys = app::SettingsKeys();
  for (const app::SettingsKey& k : keys) {
    if (SameAsciiFolded(k.key, key))
      return k;
  }
  throw std::logic_error("unknown settings key " + std::string(key));
}

std::string Quoted(std::string_view s) {
  return "\"" + std::string(s) + "\"";
}

// A setting's value as a whole number in [lo, hi].
int IntegerValue(const SourceLine& where, const SetAction& set, int lo, int hi,
                 std::string_view meaning = {}) {
  const std::optional<int> v = ParseInteger(set.value);
  // Example: key Kyuuseki, range 0 to 1, meaning " (0 off, 1 on)" and value "2" give "Kyuuseki
  // takes a whole number from 0 to 1 (0 off, 1 on), got \"2\"".
  if (!v || *v < lo || *v > hi)
    throw LineError(where, set.key + " takes a whole number from " + std::to_string(lo) + " to " +
                               std::to_string(hi) + std::string(meaning) + ", got " +
                               Quoted(set.value));
  return *v;
}

}  // namespace

// --- Summary ---

std::string FailedCommand::Describe() const {
  return where.file + ":" + std::to_string(where.line) + ": " + button + ": " + message;
}

std::string SessionSummary::Describe() const {
  // The count is net and can be negative, so -1 also takes the singular: "-1 triangle labelled (4
  // in the drawing), next number 6".
  return std::to_string(labelled) + (labelled == 1 || labelled == -1 ? " triangle" : " triangles") +
         " labelled (" + std::to_string(inDrawing) + " in the drawing), next number " + nextNumber;
}

// Only texts owned by model space count, so texts inside blocks are skipped; any_of adds at most 1
// per text, so a text carrying the LT_TRIVANE application twice still counts once.
int CountTriangleRecords(const host::Drawing& drawing) {
  int count = 0;
  const host::ObjectId modelSpace = drawing.ModelSpaceId();
  for (const auto& [id, e] : drawing.entities) {
    if (e.owner != modelSpace || !std::holds_alternative<host::TextShape>(e.shape))
      continue;
    count += std::any_of(e.xdata.begin(), e.xdata.end(), [](const host::XdataApp& a) {
      return host::NamesEqual(a.application, "LT_TRIVANE");
    });
  }
  return count;
}

// --- Session ---

Session::Session(SessionOptions options, std::ostream& transcript)
    : out_(transcript), folder_(std::make_unique<TemporaryFolder>()) {
  // The settings are decoded before anything is built, so a missing or undecodable file fails as a
  // UsageError before the program or host starts.
  std::optional<app::IniDocument> settings;
  std::filesystem::path settingsPath;
  if (options.settingsFile) {
    settings = ReadSettingsFile(*options.settingsFile);
    settingsPath = *options.settingsFile;
  }
  platform_ = std::make_unique<TranscriptPlatform>(sim_, *this);
  app::ApplicationOptions appOptions;
  // The lambda keeps its own copies of the decoded document and path, and each call hands the
  // program a fresh store over them. Without a settings file the path the program asks for is
  // used, with no file behind it.
  appOptions.openSettings = [settings, settingsPath](const std::filesystem::path& path) {
    return std::make_unique<SessionSettings>(settingsPath.empty() ? path : settingsPath, settings);
  };
  // The program's exe path lies in the temporary folder, so files the commands write beside the
  // program land there and go with the folder.
  program_ =
      std::make_unique<app::Application>(*platform_, folder_->path() / "trivane.exe", appOptions);

  // The ProgID given with --as replaces the one the window started with; whichever remains names
  // both the host and the program's target.
  cad::CadLink& link = program_->State().link;
  if (options.progId)
    link.ProgId = *options.progId;
  progId_ = link.ProgId;
  if (progId_.empty())
    throw UsageError("the target CAD needs a ProgID");
  // The host is created only now because its ProgID comes from the program's link above.
  host_ = host::CreateHostWithCommandLine({.progId = progId_});
  sim_.Run(progId_, host_->Application(), host_->hwnd());
  // Registers the host's Esc handler with the simulated platform for keys sent to the host window.
  sim_.SetEscapeHook(host_->hwnd(), host::EscapeHandler(host_));
}

// Members are destroyed in reverse order of declaration, so without this reset host_, declared
// after program_, would go first.
Session::~Session() {
  // The program ends first: it lets go of the CAD before the CAD goes.
  program_.reset();
}

void Session::SetDrawing(host::Drawing drawing) {
  host_->drawing() = std::move(drawing);
  host::SystemVariables& vars = host_->drawing().vars;
  const auto [low, high] = host::Extents(host_->drawing());
  // An inverted box (low past high on either axis) leaves VIEWSIZE and VIEWCTR as they were.
  if (low.x <= high.x && low.y <= high.y) {
    // Halves first: the span of the largest coordinates is past the largest double, and a view
    // of infinite size could not be saved. The view stops at 1e308, which a drawing file holds
    // exactly as written (the largest double itself would be written rounded up, past it).
    constexpr double kLargest = 1e308;
    const double halfSide = std::max(high.x / 2 - low.x / 2, high.y / 2 - low.y / 2);
    // Example: extents (0,0) to (100,50) give halfSide 50 and size 110. When halfSide reaches
    // 1e308 / 2.2 (about 4.5e307) the size is held at 1e308.
    const double size = halfSide < kLargest / 2.2 ? halfSide * 2.2 : kLargest;
    // A view that does not show all of the drawing (smaller than it, or elsewhere) is widened to
    // all of it, with a margin: the boundary set is what the view shows.
    const double half = vars.VIEWSIZE / 2.0;
    // The view is tested as a square of side VIEWSIZE around VIEWCTR. Example: VIEWSIZE 10 at
    // (0,0) does not hold (0,0)-(100,50), so VIEWSIZE becomes max(110, 10) = 110 and VIEWCTR
    // becomes (50,25). Because of the max, the view never shrinks.
    const bool showsAll = low.x >= vars.VIEWCTR.x - half && high.x <= vars.VIEWCTR.x + half &&
                          low.y >= vars.VIEWCTR.y - half && high.y <= vars.VIEWCTR.y + half;
    if (!showsAll) {
      vars.VIEWSIZE = std::max(size, vars.VIEWSIZE);
      vars.VIEWCTR = Point{low.x / 2 + high.x / 2, low.y / 2 + high.y / 2, 0.0};
    }
  }
  // The count taken here is the baseline Summarise subtracts to get the triangles labelled by the
  // session.
  recordsAtStart_ = CountTriangleRecords(host_->drawing());
}

dxf::Repairs Session::LoadDrawing(const std::filesystem::path& dxf) {
  std::error_code ec;
  // status is called with an error_code, so a bad path becomes a UsageError with its own message
  // rather than a filesystem_error; type none means status itself failed.
  switch (std::filesystem::status(dxf, ec).type()) {
    case std::filesystem::file_type::regular:
      break;
    case std::filesystem::file_type::not_found:
      throw UsageError(PathText(dxf) + ": no such drawing");
    case std::filesystem::file_type::directory:
      throw UsageError(PathText(dxf) + ": the drawing is a folder, not a file");
    case std::filesystem::file_type::none:
      throw UsageError(PathText(dxf) + ": cannot read the drawing: " + ec.message());
    default:
      throw UsageError(PathText(dxf) + ": the drawing is not a regular file");
  }
  dxf::Repairs repairs;
  // SetDrawing runs only after the reader returns, so when reading throws the host keeps its old
  // drawing. The reader fills `repairs`, which goes back to the caller.
  try {
    SetDrawing(host::ReadDrawingFile(PathText(dxf), {}, repairs));
  } catch (const dxf::Error& e) {
    throw UsageError(e.what());
  }
  return repairs;
}

void Session::Play(const Script& script) {
  // A step that throws ends the loop; the steps after it are not played.
  for (const Step& step : script.steps)
    PlayStep(step);
  FlushLog();
}

void Session::PlayStep(const Step& step) {
  // Lines the command log received since the last step, for example while loading the drawing,
  // come before this step's echoed "> " line.
  FlushLog();
  out_ << "> " << step.text << "\n";
  std::visit(
      [&](const auto& action) {
        using A = std::decay_t<decltype(action)>;
        if constexpr (std::is_same_v<A, SetAction>) {
          ApplySetting(step.where, action);
        } else if constexpr (std::is_same_v<A, NumberAction>) {
          // The number is typed as decimal text into Edit16, as a user would type it; TypeText
          // returns false when the field takes no input.
          if (!form().TypeText("Edit16", std::to_string(action.number)))
            throw LineError(step.where, "the number field (Edit16) takes no input now");
        } else if constexpr (std::is_same_v<A, SysvarAction>) {
          SetSystemVariable(step.where, action);
        } else if constexpr (std::is_same_v<A, UndoAction>) {
          // The carriage return ends the typed command as Enter would.
          host().SendCommand("_U\r");
        } else {
          // ClickAction is the only alternative of Action left.
          Click(step.where, action);
        }
      },
      step.action);
  // Writes what the step printed before the next step is echoed; a step that throws does not reach
  // this flush.
  FlushLog();
}

void Session::ApplySetting(const SourceLine& where, const SetAction& set) {
  const app::SettingsKey& key = FindKey(set.key);
  app::TForm1& f = form();
  const std::string control(key.control);
  const auto refused = [&](std::string_view why) {
    return LineError(where, set.key + ": " + control + " " + std::string(why));
  };
  // Each slot is driven through the window as a user would use it, so the program's own handlers
  // and enabling rules apply.
  switch (key.slot) {
    case app::SettingSlot::Top:
      // A moved window keeps its other coordinate; any int is taken.
      f.MoveTo(f.Left(), IntegerValue(where, set, std::numeric_limits<int>::min(),
                                      std::numeric_limits<int>::max()));
      break;
    case app::SettingSlot::Left:
      f.MoveTo(IntegerValue(where, set, std::numeric_limits<int>::min(),
                            std::numeric_limits<int>::max()),
               f.Top());
      break;
    case app::SettingSlot::Edit:
      if (set.value.find_first_of("\r\n") != std::string::npos)
        throw LineError(where, set.key + " takes one line of text");
      // TypeText returns false when the edit is disabled, as the settings it depends on can make
      // it.
      if (!f.TypeText(control, set.value))
        throw refused("is disabled at this point (see the settings it depends on)");
      break;
    case app::SettingSlot::CheckBox: {
      const bool wanted = IntegerValue(where, set, 0, 1, " (0 off, 1 on)") == 1;
      // The box is clicked only when its state differs, so asking for the value it already has
      // succeeds even while it is disabled.
      if (f.Checked(control) != wanted && !f.Click(control))
        throw refused("is disabled: it cannot be changed in the window");
      break;
    }
    case app::SettingSlot::RadioGroup: {
      // An empty group gives last = -1, so the range 0 to -1 refuses every value.
      const int last = static_cast<int>(f.Find(control).items.size()) - 1;
      const int item = IntegerValue(where, set, 0, last, " (0 ﾍﾛﾝ, 1 三斜)");
      if (f.ItemIndex(control) != item && !f.SelectItem(control, item))
        throw refused("is disabled at this point");
      break;
    }
    case app::SettingSlot::UpDown: {
      const app::Control& c = f.Find(control);
      const int target = IntegerValue(where, set, c.min, c.max);
      // Steps one click at a time in the needed direction: position 2 and target 5 take three Up
      // clicks. Nothing is clicked when the position is already the target.
      while (f.Position(control) != target) {
        const bool up = f.Position(control) < target;
        if (!f.ClickUpDown(control, up ? app::UpDownButton::Up : app::UpDownButton::Down))
          throw refused("is disabled at this point");
      }
      break;
    }
    case app::SettingSlot::Rounding: {
      const int mode = IntegerValue(where, set, 0, 2, " (0 切捨, 1 四捨, 2 切上)");
      const std::string prefix = "RadioButton";
      // The key's control names the first of three adjacent radio buttons, and the mode is added
      // to its number: RadioButton12 with mode 2 clicks RadioButton14. The click happens even when
      // that button is already chosen.
      const int first = std::stoi(control.substr(prefix.size()));
      const std::string button = prefix + std::to_string(first + mode);
      if (!f.Click(button))
        throw LineError(where, set.key + ": " + button + " is disabled at this point");
      break;
    }
    // The ProgID and the CAD name are fixed when the session starts, so a script cannot change
    // them.
    case app::SettingSlot::ProgId:
    case app::SettingSlot::CadName:
      throw LineError(where,
                      set.key + " is not set in a session: the target CAD is chosen with --as");
  }
}

void Session::SetSystemVariable(const SourceLine& where, const SysvarAction& var) {
  host::SystemVariables& vars = drawing().vars;
  const auto bad = [&](std::string_view expected) {
    return LineError(where,
                     var.name + " takes " + std::string(expected) + ", got " + Quoted(var.value));
  };
  // The view is the user's to change (by zooming); the automation interface only reads it.
  if (var.name == "VIEWSIZE") {
    const std::optional<double> v = ParseDecimal(var.value);
    // Written as !(v > 0) so that zero, negatives and NaN are all refused.
    if (!v || !(*v > 0.0))
      throw bad("a view height above 0");
    vars.VIEWSIZE = *v;
    return;
  }
  if (var.name == "VIEWCTR") {
    const std::optional<Point> p = ParsePoint(var.value);
    if (!p)
      throw bad("a point X,Y");
    vars.VIEWCTR = *p;
    return;
  }
  // EXTMIN and EXTMAX are computed from the drawing, so a value written to them would not hold.
  if (var.name == "EXTMIN" || var.name == "EXTMAX")
    throw LineError(where, var.name + " is computed from the drawing and cannot be set");

  // Every other variable goes through the CAD's automation interface; the type of its current
  // value decides how the script's text is parsed.
  const cad::Document document = cad::Application(host_->Application()).ActiveDocument();
  cad::Value current;
  try {
    current = document.GetVariable(var.name);
  } catch (const cad::AutomationError&) {
    throw LineError(where, "unknown system variable " + var.name +
                               " (AUNITS, ANGBASE, ANGDIR, SNAPMODE, SNAPUNIT, SNAPBASE, VIEWSIZE, "
                               "VIEWCTR, LASTPOINT, DIMASZ, DIMLDRBLK, DIMSCALE, CLAYER)");
  }
  cad::Value value;
  switch (current.type()) {
    case cad::Value::Type::Int16: {
      const std::optional<int> i = ParseInteger(var.value);
      // Example: "40000" is a whole number but past 32767, so it is refused rather than cut to 16
      // bits.
      if (!i || *i < std::numeric_limits<std::int16_t>::min() ||
          *i > std::numeric_limits<std::int16_t>::max())
        throw bad("a whole number");
      value = cad::Value::Int16(static_cast<std::int16_t>(*i));
      break;
    }
    case cad::Value::Type::Double: {
      const std::optional<double> d = ParseDecimal(var.value);
      if (!d)
        throw bad("a number");
      value = cad::Value::Double(*d);
      break;
    }
    case cad::Value::Type::DoubleArray: {
      const std::optional<Point> p = ParsePoint(var.value);
      if (!p)
        throw bad("a point X,Y");
      // The array keeps the length the variable has now: a two-element variable gets X,Y and drops
      // Z.
      value = current.GetDoubles().size() == 2 ? cad::Value::Doubles({p->x, p->y})
                                               : cad::Value::Doubles({p->x, p->y, p->z});
      break;
    }
    default:
      // Any other type takes the script's text as written.
      value = cad::Value::Text(var.value);
      break;
  }
  try {
    // A value that parses can still be out of the CAD's range; its reason goes into the error.
    document.SetVariable(var.name, value);
  } catch (const cad::AutomationError& e) {
    throw LineError(where, "the CAD refuses " + var.name + " " + var.value + ": " + e.reason());
  }
}

void Session::Click(const SourceLine& where, const ClickAction& click) {
  host::ScriptedUser& user = host_->user();
  // Clearing first means answers left over from an earlier click can never feed this one.
  user.Clear();
  for (const ScriptAnswer& a : click.answers)
    user.Push(a.answer);
  const std::string control(click.button->control);
  // Cleared so that lastError below reports only an error raised during this click.
  host_->ClearLastError();
  const std::vector<std::string>& failed = program().State().failures.messages;
  // The count before the click marks where this click's failure messages start in the program's
  // list.
  const std::size_t failedBefore = failed.size();
  // A disabled button runs nothing, so the answers are cleared again rather than left for a later
  // click.
  if (!form().Click(control)) {
    user.Clear();
    throw LineError(
        where, std::string(click.button->caption) + " (" + control + ") is disabled at this point");
  }
  // Flushing before recording failures or throwing puts the command's prompts in the transcript
  // ahead of any error.
  FlushLog();
  for (std::size_t k = failedBefore; k < failed.size(); ++k)
    failures_.push_back({where, std::string(click.button->caption), failed[k]});
  // Answers the command did not take. Example: 3 answers with 1 left give used = 2, and the error
  // points at the line of answers[2], the first one not taken.
  const std::size_t left = user.Remaining();
  user.Clear();
  if (left > 0) {
    const ScriptAnswer& first = click.answers[click.answers.size() - left];
    const std::size_t used = click.answers.size() - left;
    // A command ends silently at an error of the CAD; the answers it did not reach are not the
    // script's fault then.
    if (const std::optional<std::string>& error = host_->lastError())
      throw LineError(first.where,
                      std::string(click.button->caption) +
                          " ended at an error of the CAD before this answer: " + *error);
    throw LineError(first.where, "answer left over: " + std::string(click.button->caption) +
                                     " asked for " + std::to_string(used) + " of the " +
                                     std::to_string(click.answers.size()) + " answers below it");
  }
}

void Session::FlushLog() {
  // host_ is still empty while the constructor builds the program, and a message box shown then
  // calls here; nothing is flushed until the host exists.
  if (!host_)
    return;
  const host::CommandLog& log = host_->log();
  // Lines from index logLinesShown_ onward have not been written yet; afterwards the counter moves
  // to the log's full count so each line is written once.
  for (const std::string& line : log.Lines(logLinesShown_))
    out_ << line << "\n";
  logLinesShown_ = log.LineCount();
}

SessionSummary Session::Summarise() const {
  SessionSummary s;
  s.inDrawing = CountTriangleRecords(drawing());
  // Texts that carried records before the session are subtracted, so deleting or undoing triangles
  // lowers the number.
  s.labelled = s.inDrawing - recordsAtStart_;
  // The next number is the text of Edit16 as it stands, not parsed.
  s.nextNumber = program_->Form().Text("Edit16");
  return s;
}

}  // namespace trivane::cli
