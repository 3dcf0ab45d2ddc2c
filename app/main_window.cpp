/*
 * Keeps the tool window as in-memory control records: the constructor copies the design-time list
 * and indexes it by name, and every lookup by name goes through that index, throwing on an unknown
 * name or a wrong kind. Setting a property updates the record, tells the observer and may raise a
 * named handler found in a static table of member pointers. User actions first check that the
 * control is enabled and visible, then reuse the same setters or a registered command inside
 * RunGuarded. Up-downs and their associated edits stay in step both ways: a new position rewrites
 * the edit's text, and new edit text is parsed back into the position. FormCreate loads settings
 * and registers the message filter; FormDestroy saves settings and revokes the filter.
 */
#include "app/main_window.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <stdexcept>

#include "app/command_buttons.h"
#include "app/support.h"
#include "app/target_cad_form.h"
#include "cad/connection.h"

namespace trivane::app {

namespace {

using K = ControlKind;

// Maps the names stored in Control::onClick to the members Raise calls; Raise ignores a name
// missing from this table, so a handler works only when it is listed both here and on the control.
const std::map<std::string_view, void (TForm1::*)()>& ClickHandlers() {
  static const std::map<std::string_view, void (TForm1::*)()> handlers = {
      {"MethodChanged", &TForm1::MethodChanged},
      {"LengthDecimalsChanged", &TForm1::LengthDecimalsChanged},
      {"AreaDecimalsChanged", &TForm1::AreaDecimalsChanged},
      {"TotalDecimalsChanged", &TForm1::TotalDecimalsChanged},
      {"LengthRoundingChanged", &TForm1::LengthRoundingChanged},
      {"AreaRoundingChanged", &TForm1::AreaRoundingChanged},
      {"TotalRoundingChanged", &TForm1::TotalRoundingChanged},
      {"LeaderChanged", &TForm1::LeaderChanged},
      {"ScaleChanged", &TForm1::ScaleChanged},
      {"MultiplierChanged", &TForm1::MultiplierChanged},
      {"ShowTargetCadDialog", &TForm1::ShowTargetCadDialog},
  };
  return handlers;
}

// Maps the names in Control::onKeyPress to members that return true when they swallowed the key.
const std::map<std::string_view, bool (TForm1::*)(char)>& KeyHandlers() {
  static const std::map<std::string_view, bool (TForm1::*)(char)> handlers = {
      {"SideAKeyPress", &TForm1::SideAKeyPress},
      {"SideBKeyPress", &TForm1::SideBKeyPress},
  };
  return handlers;
}

std::string Quoted(std::string_view name) {
  return "\"" + std::string(name) + "\"";
}

// An up-down's position as its associated edit shows it.
std::string PositionText(int position, bool thousands) {
  // The digits come from the magnitude widened to long long, so the most negative int negates
  // without overflow; the sign is put back at the end.
  std::string digits = std::to_string(position < 0 ? -static_cast<long long>(position) : position);
  if (thousands) {
    // Commas go in from the right every three digits: "1234567" takes one at 4, then at 1, giving
    // "1,234,567". Three digits start with i at 0 and get none.
    for (int i = static_cast<int>(digits.size()) - 3; i > 0; i -= 3)
      digits.insert(static_cast<std::size_t>(i), ",");
  }
  return position < 0 ? "-" + digits : digits;
}

// The number an associated edit holds, as the up-down reads it back: a decimal integer, possibly
// with thousands separators; nothing when the text is not one.
std::optional<int> PositionFromText(std::string_view text) {
  // Commas are dropped wherever they stand, not only between groups, so "1,2,3" reads as 123.
  std::string digits;
  for (char ch : text) {
    if (ch != ',')
      digits += ch;
  }
  int value = 0;
  const char* end = digits.data() + digits.size();
  // from_chars accepts a leading minus but not a plus or spaces. Trailing junk leaves ptr short of
  // end, and a value outside int sets ec; both give nothing.
  auto [ptr, ec] = std::from_chars(digits.data(), end, value);
  if (digits.empty() || ec != std::errc() || ptr != end)
    return std::nullopt;
  return value;
}

}  // namespace

std::string PowerOfTenText(int exponent) {
  // An exponent of zero or below skips the loop and gives "1"; 3 gives "1000".
  long long value = 1;
  for (int i = 0; i < exponent; ++i)
    value *= 10;
  return std::to_string(value);
}

TForm1::TForm1(ProgramState& state, SettingsStore& settings, ScreenSize screen)
    : state_(state),
      settings_(settings),
      screen_(screen),
      caption_(kApplicationTitle),
      controls_(MainWindowControls()) {
  // Each name maps to its index in controls_. With a duplicate name, emplace keeps the first.
  // Nothing in this file adds or removes controls, so the indices stay valid.
  for (std::size_t i = 0; i < controls_.size(); ++i)
    index_.emplace(controls_[i].name, i);
}

// ---------------------------------------------------------------------------------------------
// Lookup and notification

Control& TForm1::Get(std::string_view name) {
  auto it = index_.find(name);
  if (it == index_.end())
    throw std::invalid_argument("no control named " + Quoted(name));
  return controls_[it->second];
}

const Control& TForm1::Get(std::string_view name) const {
  // The const overloads reuse the non-const lookups, which only read.
  return const_cast<TForm1*>(this)->Get(name);
}

Control& TForm1::GetKind(std::string_view name, std::initializer_list<ControlKind> kinds) {
  Control& c = Get(name);
  // The control must be one of the listed kinds, so Position on an edit throws here.
  if (std::find(kinds.begin(), kinds.end(), c.kind) == kinds.end())
    throw std::invalid_argument("control " + Quoted(name) + " cannot do this");
  return c;
}

const Control& TForm1::GetKind(std::string_view name,
                               std::initializer_list<ControlKind> kinds) const {
  return const_cast<TForm1*>(this)->GetKind(name, kinds);
}

const Control& TForm1::Find(std::string_view name) const {
  return Get(name);
}

void TForm1::Notify(std::string_view name) {
  if (observer_)
    observer_(name);
}

// ---------------------------------------------------------------------------------------------
// The window

void TForm1::SetCaption(std::string caption) {
  caption_ = std::move(caption);
  Notify("Form1");
}

void TForm1::MoveTo(int left, int top) {
  left_ = left;
  top_ = top;
  Notify("Form1");
}

void TForm1::SetFocus(std::string_view control) {
  // Get throws before anything changes, so the focus never names a control that does not exist.
  focused_ = Get(control).name;
  Notify("Form1");
}

// ---------------------------------------------------------------------------------------------
// Start and end

void TForm1::FormCreate() {
  // The built-in defaults come first, so LoadSettings is applied over them.
  state_.link.ProgId = kDefaultProgId;
  state_.link.CadName = kDefaultCadName;
  state_.numbers = commands::NumberSettings{};  // decimals 2, 4, 2; rounding half up

  LoadSettings(*this, settings_, screen_);

  // SetPosition raises no handler, so the scale and multiplier texts are computed here from the
  // positions as loaded.
  SetText("Edit8", PowerOfTenText(Position("UpDown3")));
  SetText("Edit17", PowerOfTenText(Position("UpDown5")));
  SetCaption(MainWindowCaption(state_.link.CadName));

  state_.messageFilter = std::make_shared<cad::TMessageFilter>(state_.platform());
  // Registered once here and revoked by FormDestroy through RevokeMessageFilter.
  state_.messageFilter->RegisterFilter();

  // This raises PageControl1's onClick only when the index actually changes.
  SetItemIndex("PageControl1", 0);
}

void TForm1::RevokeMessageFilter() {
  // Resetting after revoking makes a later call do nothing.
  if (state_.messageFilter) {
    state_.messageFilter->RevokeFilter();
    state_.messageFilter.reset();
  }
}

void TForm1::FormDestroy() {
  // The filter is revoked also when the settings cannot be written: our filter must not stay
  // registered for a window that is gone.
  try {
    SaveSettings(*this, settings_);
  } catch (...) {
    RevokeMessageFilter();
    throw;
  }
  RevokeMessageFilter();
}

// ---------------------------------------------------------------------------------------------
// Properties set from code

void TForm1::SetText(std::string_view control, std::string_view text) {
  Control& c = Get(control);
  c.text = std::string(text);
  Notify(c.name);
  // An up-down reads its position back from its associated edit.
  for (Control& upDown : controls_) {
    if (upDown.kind == K::UpDown && upDown.associate == c.name) {
      if (std::optional<int> value = PositionFromText(c.text)) {
        upDown.position = std::clamp(*value, upDown.min, upDown.max);
        Notify(upDown.name);
      }
    }
  }
}

void TForm1::SetChecked(std::string_view control, bool checked) {
  Control& c = GetKind(control, {K::CheckBox, K::RadioButton});
  // A check box notifies and raises only when its state changes.
  if (c.kind == K::CheckBox) {
    if (c.checked == checked)
      return;
    c.checked = checked;
    Notify(c.name);
    if (!c.onClick.empty())
      Raise(c.onClick);
    return;
  }
  // Radio buttons: checking one unchecks the others of its group; only a change raises.
  if (!checked) {
    if (c.checked) {
      c.checked = false;
      Notify(c.name);
    }
    return;
  }
  if (c.checked)
    return;
  // The group is every radio button with the same parent. The old choice is unchecked before the
  // new one is checked, so a handler's CheckedIndex finds only the new button.
  for (Control& other : controls_) {
    if (other.kind == K::RadioButton && other.parent == c.parent && other.checked) {
      other.checked = false;
      Notify(other.name);
    }
  }
  c.checked = true;
  Notify(c.name);
  if (!c.onClick.empty())
    Raise(c.onClick);
}

void TForm1::SetItemIndex(std::string_view control, int index) {
  Control& c = GetKind(control, {K::RadioGroup, K::PageControl});
  // For a page control the range is the number of Page controls in the whole list: five pages
  // allow 0..4. Both kinds accept -1.
  const int count =
      c.kind == K::RadioGroup
          ? static_cast<int>(c.items.size())
          : static_cast<int>(std::count_if(controls_.begin(), controls_.end(),
                                           [](const Control& p) { return p.kind == K::Page; }));
  if (index < -1 || index >= count)
    throw std::invalid_argument("item " + std::to_string(index) + " out of range for " +
                                Quoted(control));
  // An unchanged index neither notifies nor raises.
  if (c.itemIndex == index)
    return;
  c.itemIndex = index;
  Notify(c.name);
  if (!c.onClick.empty())
    Raise(c.onClick);
}

// ---------------------------------------------------------------------------------------------
// commands::ToolWindow

commands::CommandSettings TForm1::ReadSettings() const {
  return ReadCommandSettings(*this);
}

int TForm1::NextNumber() const {
  // The next number is UpDown4's position, so SetNextNumber clamps it to that up-down's range.
  return Position("UpDown4");
}

void TForm1::SetNextNumber(int number) {
  SetPosition("UpDown4", number);
}

void TForm1::SetReversalEnabled(bool enabled) {
  SetEnabled("Button9", enabled);
}

// ---------------------------------------------------------------------------------------------
// Controls by name

std::string TForm1::Text(std::string_view control) const {
  return Get(control).text;
}

int TForm1::Position(std::string_view upDown) const {
  return GetKind(upDown, {K::UpDown}).position;
}

void TForm1::SetPositionOf(Control& upDown, int position) {
  // Clamped before it is shown: 120 on a range of 0..99 stores 99 and the edit shows "99". No
  // onClick is raised here; ClickUpDown raises it itself.
  upDown.position = std::clamp(position, upDown.min, upDown.max);
  Notify(upDown.name);
  if (!upDown.associate.empty()) {
    Control& edit = Get(upDown.associate);
    edit.text = PositionText(upDown.position, upDown.thousands);
    Notify(edit.name);
  }
}

void TForm1::SetPosition(std::string_view upDown, int position) {
  SetPositionOf(GetKind(upDown, {K::UpDown}), position);
}

bool TForm1::Checked(std::string_view control) const {
  return GetKind(control, {K::CheckBox, K::RadioButton}).checked;
}

int TForm1::ItemIndex(std::string_view control) const {
  return GetKind(control, {K::RadioGroup, K::PageControl, K::ListBox}).itemIndex;
}

void TForm1::SetEnabled(std::string_view control, bool enabled) {
  Control& c = Get(control);
  // Disabling is always allowed; only enabling a never-enabled control throws, even when nothing
  // would change.
  if (enabled && c.neverEnabled)
    throw std::logic_error("control " + Quoted(control) + " is never enabled");
  if (c.enabled == enabled)
    return;
  c.enabled = enabled;
  Notify(c.name);
}

bool TForm1::Enabled(std::string_view control) const {
  return Get(control).enabled;
}
bool TForm1::Visible(std::string_view control) const {
  return Get(control).visible;
}

// ---------------------------------------------------------------------------------------------
// Handlers raised by controls

void TForm1::RegisterCommand(std::string_view button, CommandHandler handler) {
  // Only names in CommandButtons() can take a command; an empty handler unregisters one.
  const auto buttons = CommandButtons();
  if (std::none_of(buttons.begin(), buttons.end(),
                   [&](const CommandButton& b) { return b.control == button; }))
    throw std::invalid_argument(Quoted(button) + " is no command button");
  if (handler)
    commands_[std::string(button)] = std::move(handler);
  else
    commands_.erase(std::string(button));
}

void TForm1::Raise(std::string_view handler) {
  if (auto it = ClickHandlers().find(handler); it != ClickHandlers().end())
    (this->*(it->second))();
}

void TForm1::RaiseGuarded(std::string_view handler) {
  RunGuarded(state_.platform(), [&] { Raise(handler); });
}

void TForm1::RunCommand(std::string_view button) {
  auto it = commands_.find(button);
  if (it == commands_.end())
    return;
  // Copied: the handler may re-register itself while it runs.
  CommandHandler command = it->second;
  // A new context is built from the program state and this window for every run.
  commands::CommandContext context = state_.Context(*this);
  try {
    command(context);
  } catch (const cad::AutomationError& e) {
    // A CAD that died or refused the call mid-command: one message, and the window goes on.
    const cad::CadFault fault = cad::CadFaultOf(e.code());
    // Only automation errors that map to a CAD fault end the command here; any other error is
    // rethrown to the caller's RunGuarded.
    if (fault == cad::CadFault::None)
      throw;
    cad::EndCommandOnCadFault(state_.link, fault);
  }
}

// ---------------------------------------------------------------------------------------------
// User actions

bool TForm1::Click(std::string_view control) {
  Control& c = GetKind(control, {K::Button, K::SpeedButton, K::CheckBox, K::RadioButton, K::Page});
  if (!Usable(c))
    return false;
  const std::string name = c.name;
  switch (c.kind) {
    case K::Page: {
      // The page index is the page's place among the Page controls in creation order, so TabSheet2
      // gives 0.
      int page = 0;
      for (const Control& p : controls_) {
        if (p.kind != K::Page)
          continue;
        if (p.name == name)
          break;
        ++page;
      }
      RunGuarded(state_.platform(), [&] { SetItemIndex("PageControl1", page); });
      return true;
    }
    case K::CheckBox:
      SetFocus(name);
      RunGuarded(state_.platform(), [&] { SetChecked(name, !Get(name).checked); });
      return true;
    case K::RadioButton:
      SetFocus(name);
      RunGuarded(state_.platform(), [&] { SetChecked(name, true); });
      return true;
    case K::Button:
      SetFocus(name);
      // A button with a registered command runs it and skips its onClick; a button without one
      // falls through to onClick.
      if (commands_.contains(name)) {
        RunGuarded(state_.platform(), [&] { RunCommand(name); });
        return true;
      }
      break;
    default:
      break;  // flat buttons never take the focus
  }
  if (c.onClick.empty())
    return true;
  const std::string handler = c.onClick;
  RaiseGuarded(handler);
  return true;
}

bool TForm1::TypeText(std::string_view edit, std::string_view text) {
  Control& c = GetKind(edit, {K::Edit});
  // Typing honours readOnly, which SetText from code ignores.
  if (!Usable(c) || c.readOnly)
    return false;
  SetFocus(c.name);
  // SetText also updates any up-down associated with this edit.
  SetText(c.name, SingleLineText(text));
  return true;
}

bool TForm1::ClickUpDown(std::string_view upDown, UpDownButton button) {
  Control& c = GetKind(upDown, {K::UpDown});
  if (!Usable(c))
    return false;
  // The up-down counts on from what its edit shows (SetText keeps the two in step).
  SetPositionOf(c, c.position + (button == UpDownButton::Up ? 1 : -1));
  if (!c.onClick.empty()) {
    const std::string handler = c.onClick;
    RaiseGuarded(handler);
  }
  return true;
}

bool TForm1::SelectItem(std::string_view radioGroup, int index) {
  Control& c = GetKind(radioGroup, {K::RadioGroup});
  if (!Usable(c))
    return false;
  // The user cannot deselect, so -1 is refused here even though SetItemIndex accepts it.
  if (index < 0 || index >= static_cast<int>(c.items.size()))
    throw std::invalid_argument("item " + std::to_string(index) + " out of range for " +
                                Quoted(radioGroup));
  const std::string name = c.name;
  SetFocus(name);
  RunGuarded(state_.platform(), [&] { SetItemIndex(name, index); });
  return true;
}

bool TForm1::KeyPress(std::string_view control, char key) {
  Control& c = Get(control);
  if (!Usable(c) || c.onKeyPress.empty())
    return false;
  auto it = KeyHandlers().find(c.onKeyPress);
  if (it == KeyHandlers().end())
    return false;
  bool swallowed = false;
  // swallowed stays false when the handler throws.
  RunGuarded(state_.platform(), [&] { swallowed = (this->*(it->second))(key); });
  return swallowed;
}

// ---------------------------------------------------------------------------------------------
// The handlers of the settings controls

void TForm1::MethodChanged() {
  // Selection 0 is Heron; any other, -1 included, counts as the other method.
  const bool heron = ItemIndex("RadioGroup1") == 0;
  SetText("TabSheet2", heron ? " ﾍﾛﾝ" : " 三斜");
  SetEnabled("Label19", !heron);
  SetEnabled("Edit20", !heron);
  SetEnabled("Label10", heron);
  SetEnabled("Edit11", heron);
}

void TForm1::LengthDecimalsChanged() {
  state_.numbers.lengthDecimals = Position("UpDown2");
}
void TForm1::AreaDecimalsChanged() {
  state_.numbers.areaDecimals = Position("UpDown6");
}
void TForm1::TotalDecimalsChanged() {
  state_.numbers.totalDecimals = Position("UpDown1");
}

int TForm1::CheckedIndex(std::initializer_list<std::string_view> buttons) const {
  int i = 0;
  for (std::string_view b : buttons) {
    if (Checked(b))
      return i;
    ++i;
  }
  return -1;
}

// The rounding mode is the index of the checked button: 0 切捨, 1 四捨, 2 切上.
void TForm1::LengthRoundingChanged() {
  // A group with no button checked leaves the stored mode as it was.
  if (int mode = CheckedIndex({"RadioButton1", "RadioButton2", "RadioButton3"}); mode >= 0)
    state_.numbers.lengthRounding = static_cast<RoundingMode>(mode);
}

void TForm1::AreaRoundingChanged() {
  if (int mode = CheckedIndex({"RadioButton4", "RadioButton5", "RadioButton6"}); mode >= 0)
    state_.numbers.areaRounding = static_cast<RoundingMode>(mode);
}

void TForm1::TotalRoundingChanged() {
  if (int mode = CheckedIndex({"RadioButton7", "RadioButton8", "RadioButton9"}); mode >= 0)
    state_.numbers.totalRounding = static_cast<RoundingMode>(mode);
}

void TForm1::LeaderChanged() {
  // The arrow-size edit follows the leader check box.
  SetEnabled("Edit14", Checked("CheckBox3"));
}

void TForm1::ScaleChanged() {
  SetText("Edit8", PowerOfTenText(Position("UpDown3")));
}
void TForm1::MultiplierChanged() {
  SetText("Edit17", PowerOfTenText(Position("UpDown5")));
}

void TForm1::ShowTargetCadDialog() {
  // Without a dialog set, the click does nothing.
  if (dialog_ == nullptr)
    return;
  dialog_->Show();
  if (modalRunner_)
    modalRunner_(*dialog_);
}

bool TForm1::SideAKeyPress(char key) {
  if (key != '\r')
    return false;
  // Enter is '\r'. The focus moves without checking whether the target is enabled.
  SetFocus("Edit2");
  return true;
}

bool TForm1::SideBKeyPress(char key) {
  if (key != '\r')
    return false;
  SetFocus("Button1");
  return true;
}

}  // namespace trivane::app
