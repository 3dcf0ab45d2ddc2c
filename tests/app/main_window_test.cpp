/*
 * Tests for the main window, each driving a fresh Application built on a RecordingPlatform whose
 * program file lies in a temporary folder. The tests read the control table as data: pages in
 * creation order, parents before children, bounds, and up-down ranges. They then exercise the
 * small handlers, command-button dispatch with its error boxes, and the target-CAD dialog. Every
 * test goes through form() and state(), which return references into the one Application, so
 * changes made by a handler are seen directly in ProgramState.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <ios>
#include <memory>
#include <set>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "app/application.h"
#include "app/command_buttons.h"
#include "app/main_window.h"
#include "app_fixture.h"
#include "cad/connection.h"

namespace trivane::app {
namespace {

using testing::RecordingPlatform;
using testing::TestFolder;
using testing::WriteBytes;

class MainWindowTest : public ::testing::Test {
 protected:
  // The Application takes the platform and a path inside the folder, so app must stay declared
  // after folder and platform. Members are built in declaration order, and moving app first would
  // hand it objects not yet constructed.
  MainWindowTest() : app(platform, folder / "trivane.exe") {}

  // Both accessors return references, so tests observe and change the live form and program state
  // rather than copies.
  TForm1& form() { return app.Form(); }
  ProgramState& state() { return app.State(); }

  TestFolder folder;
  RecordingPlatform platform;
  Application app;
};

// ---------------------------------------------------------------------------------------------
// The controls as data

std::vector<std::string> NamesOnPage(const TForm1& form, const std::string& page) {
  // Keeps the order in which Controls() yields the controls and leaves out page entries
  // themselves, so the result can be compared against a creation-ordered list.
  std::vector<std::string> names;
  for (const Control& c : form.Controls()) {
    if (c.page == page && c.kind != ControlKind::Page)
      names.push_back(c.name);
  }
  return names;
}

TEST_F(MainWindowTest, EveryControlOfEveryPageInCreationOrder) {
  // Page entries are recorded as "name=text" so the tab captions, including their leading and
  // trailing blanks, are checked together with the page order.
  std::vector<std::string> pages;
  for (const Control& c : form().Controls()) {
    if (c.kind == ControlKind::Page)
      pages.push_back(c.name + "=" + c.text);
  }
  EXPECT_EQ(pages,
            (std::vector<std::string>{"TabSheet2= ﾍﾛﾝ ", "TabSheet3= 設定1", "TabSheet4= 設定2",
                                      "TabSheet1= ﾂｰﾙ", "TabSheet5= 登記"}));
  const std::vector<std::pair<std::string, std::vector<std::string>>> expected = {
      {"TabSheet2", {"RadioGroup1", "Image3",     "SpeedButton4", "GroupBox6",    "Edit16",
                     "UpDown4",     "Button4",    "GroupBox5",    "Button12",     "Button13",
                     "Button10",    "GroupBox13", "Button8",      "Button6",      "GroupBox14",
                     "Button3",     "CheckBox2",  "SpeedButton1", "SpeedButton2", "SpeedButton3"}},
      {"TabSheet3",
       {"GroupBox4", "Edit8",        "Edit23",       "UpDown3",      "GroupBox9",  "Edit7",
        "UpDown2",   "RadioButton1", "RadioButton2", "RadioButton3", "GroupBox10", "Edit18",
        "UpDown6",   "RadioButton4", "RadioButton5", "RadioButton6", "GroupBox11", "Edit4",
        "UpDown1",   "RadioButton7", "RadioButton8", "RadioButton9", "GroupBox8",  "Label12",
        "Edit12",    "Label15",      "Edit15",       "Label18",      "Edit19"}},
      {"TabSheet4",
       {"GroupBox2", "Label3", "Edit3", "Label4", "Edit5", "Label5", "Edit6", "GroupBox1", "Label8",
        "Edit9", "Label9", "Edit10", "Label10", "Edit11", "Label19", "Edit20", "GroupBox15",
        "CheckBox4", "CheckBox5"}},
      {"TabSheet1",
       {"GroupBox7", "Button2",  "Label13", "Edit13",  "Button5",   "CheckBox3",  "Edit14",
        "Button11",  "Button14", "Edit21",  "Label6",  "Edit22",    "Label7",     "GroupBox3",
        "Label1",    "Edit1",    "Label2",  "Edit2",   "CheckBox1", "Label17",    "Edit17",
        "Edit24",    "UpDown5",  "Button1", "Button9", "Button7",   "GroupBox12", "Image1",
        "Button15",  "Button16", "Label11", "Label16"}},
      {"TabSheet5",
       {"RadioGroup2", "GroupBox16", "Label20", "Edit25", "CheckBox6", "GroupBox17", "Label21",
        "Edit26", "Label22", "Edit27", "GroupBox18", "Label23", "Edit28"}},
  };
  std::size_t total = 1 + 5;  // the page control and its pages
  for (const auto& [page, names] : expected) {
    EXPECT_EQ(NamesOnPage(form(), page), names) << page;
    total += names.size();
  }
  // The five lists hold 20 + 29 + 19 + 32 + 13 = 113 names, so Controls() must hold exactly 119
  // entries. No control may exist outside the listed pages.
  EXPECT_EQ(form().Controls().size(), total);
}

TEST_F(MainWindowTest, ParentsComeFirstAndVisibleControlsFitInThem) {
  std::set<std::string> seen;
  for (const Control& c : form().Controls()) {
    SCOPED_TRACE(c.name);
    // Each name may appear once, because Find looks controls up by name.
    EXPECT_TRUE(seen.insert(c.name).second) << "duplicate";
    if (c.parent.empty())
      continue;
    // A child listed before its parent fails here, so the loop also proves that parents come first
    // in creation order.
    ASSERT_TRUE(seen.count(c.parent)) << "parent after child";
    const Control& parent = form().Find(c.parent);
    // An up-down must come after its associated edit, and that associate must be an edit.
    if (c.kind == ControlKind::UpDown) {
      ASSERT_TRUE(seen.count(c.associate)) << "associated edit after its up-down";
      EXPECT_EQ(form().Find(c.associate).kind, ControlKind::Edit);
    }
    if (!c.visible || c.neverEnabled)
      continue;  // the never-used controls sit below their group's visible area
    // Child bounds are compared with the parent's width and height only, which treats left and top
    // as offsets inside the parent.
    EXPECT_LE(c.bounds.left + c.bounds.width, parent.bounds.width);
    EXPECT_LE(c.bounds.top + c.bounds.height, parent.bounds.height);
  }
}

TEST_F(MainWindowTest, GroupBoundsAndUpDowns) {
  const struct {
    const char* name;
    Bounds bounds;
  } groups[] = {
      {"PageControl1", {0, 2, 185, 263}}, {"RadioGroup1", {3, 2, 57, 71}},
      {"GroupBox6", {64, 28, 110, 45}},   {"GroupBox5", {2, 79, 175, 50}},
      {"GroupBox13", {2, 132, 175, 49}},  {"GroupBox14", {0, 183, 175, 49}},
      {"GroupBox4", {2, 2, 173, 41}},     {"GroupBox9", {2, 46, 57, 97}},
      {"GroupBox10", {62, 46, 55, 97}},   {"GroupBox11", {120, 46, 55, 97}},
      {"GroupBox8", {2, 146, 173, 81}},   {"GroupBox2", {0, 0, 175, 81}},
      {"GroupBox1", {0, 84, 175, 91}},    {"GroupBox15", {0, 176, 174, 57}},
      {"GroupBox7", {-1, 0, 175, 71}},    {"GroupBox3", {-1, 72, 176, 99}},
      {"GroupBox12", {0, 171, 175, 64}},  {"Image3", {88, 3, 31, 26}},
      {"SpeedButton4", {125, 3, 42, 22}}, {"Image1", {6, 6, 37, 31}},
  };
  // Each group, the page control and the two images must keep exactly these bounds.
  for (const auto& g : groups)
    EXPECT_EQ(form().Find(g.name).bounds, g.bounds) << g.name;

  const struct {
    const char* upDown;
    const char* edit;
    int min, max, position;
    bool editVisible;
  } upDowns[] = {
      {"UpDown4", "Edit16", 1, kMaxTriangleNumber, 1, true},
      {"UpDown2", "Edit7", 0, 6, 2, true},
      {"UpDown6", "Edit18", 0, 6, 4, true},
      {"UpDown1", "Edit4", 0, 6, 2, true},
      {"UpDown3", "Edit23", 0, 3, 3, false},
      {"UpDown5", "Edit24", 0, 3, 3, false},
  };
  // For every up-down this checks its associate, range and start position, whether its edit is
  // visible, and that the edit shows the position in decimal.
  for (const auto& u : upDowns) {
    const Control& c = form().Find(u.upDown);
    EXPECT_EQ(c.associate, u.edit) << u.upDown;
    EXPECT_EQ(c.min, u.min) << u.upDown;
    EXPECT_EQ(c.max, u.max) << u.upDown;
    EXPECT_EQ(c.position, u.position) << u.upDown;
    // Edit23 and Edit24 are hidden but still carry their up-down's position as text, as the next
    // check shows.
    EXPECT_EQ(form().Visible(u.edit), u.editVisible) << u.edit;
    EXPECT_EQ(form().Text(u.edit), std::to_string(u.position)) << u.edit;
  }
}

// ---------------------------------------------------------------------------------------------
// The small handlers

TEST_F(MainWindowTest, MethodSwitchRenamesThePageAndSwapsTheWidthFields) {
  // When sankaku is true, Label19 and Edit20 are enabled and Label10 and Edit11 are disabled; when
  // it is false, the reverse holds.
  auto expectMethod = [&](const char* caption, bool sankaku) {
    EXPECT_EQ(form().Text("TabSheet2"), caption);
    EXPECT_EQ(form().Enabled("Label19"), sankaku);
    EXPECT_EQ(form().Enabled("Edit20"), sankaku);
    EXPECT_EQ(form().Enabled("Label10"), !sankaku);
    EXPECT_EQ(form().Enabled("Edit11"), !sankaku);
  };
  expectMethod(" ﾍﾛﾝ ", false);
  ASSERT_TRUE(form().SelectItem("RadioGroup1", 1));
  expectMethod(" 三斜", true);
  ASSERT_TRUE(form().SelectItem("RadioGroup1", 0));
  // The handler writes " ﾍﾛﾝ" with no trailing blank, unlike the start-up caption " ﾍﾛﾝ ", so the
  // caption proves the handler ran.
  expectMethod(" ﾍﾛﾝ", false);
}

TEST_F(MainWindowTest, RadioButtonCheckedFromCodeRaisesOnlyWhenItWasNotChecked) {
  // The marker value is one the rounding handlers would overwrite, so an unchanged value after the
  // next call shows that no handler ran.
  state().numbers.lengthRounding = static_cast<RoundingMode>(9);
  form().SetChecked("RadioButton2", true);  // already checked: nothing raised
  EXPECT_EQ(state().numbers.lengthRounding, static_cast<RoundingMode>(9));
  // Checking RadioButton1 from code unchecks RadioButton2 in the same group and sets length
  // rounding to truncate.
  form().SetChecked("RadioButton1", true);
  EXPECT_EQ(state().numbers.lengthRounding, RoundingMode::kTruncate);
  EXPECT_FALSE(form().Checked("RadioButton2"));
  ASSERT_TRUE(form().Click("RadioButton6"));
  EXPECT_EQ(state().numbers.areaRounding, RoundingMode::kRoundUp);
  ASSERT_TRUE(form().Click("RadioButton7"));
  EXPECT_EQ(state().numbers.totalRounding, RoundingMode::kTruncate);
  // Each group keeps its own checked button.
  EXPECT_TRUE(form().Checked("RadioButton1"));
  EXPECT_TRUE(form().Checked("RadioButton6"));
  EXPECT_FALSE(form().Checked("RadioButton8"));
}

// The cases share one form and run in order, so each starts where the one before left its up-down.
// For example, UpDown3 goes from 3 to 2 (Edit8 "100"), then to 0 after five more Down clicks
// (Edit8 "1"), then back to 3 after nine Up clicks, clamped.
TEST_F(MainWindowTest, UpDownsStepWithinTheirRangeAndShowInTheirEdits) {
  const struct {
    const char* upDown;
    UpDownButton button;
    int clicks;
    const char* edit;
    const char* text;
    // This points at the decimals field an up-down writes into state().numbers. It is nullptr for
    // up-downs that feed no decimals.
    int commands::NumberSettings::*decimals;
    int expectedDecimals;
  } cases[] = {
      {"UpDown2", UpDownButton::Up, 10, "Edit7", "6", &commands::NumberSettings::lengthDecimals, 6},
      {"UpDown6", UpDownButton::Down, 10, "Edit18", "0", &commands::NumberSettings::areaDecimals,
       0},
      {"UpDown1", UpDownButton::Up, 1, "Edit4", "3", &commands::NumberSettings::totalDecimals, 3},
      {"UpDown3", UpDownButton::Down, 1, "Edit8", "100", nullptr, 0},
      {"UpDown3", UpDownButton::Down, 5, "Edit8", "1", nullptr, 0},
      {"UpDown3", UpDownButton::Up, 9, "Edit23", "3", nullptr, 0},
      {"UpDown5", UpDownButton::Down, 3, "Edit17", "1", nullptr, 0},
      {"UpDown5", UpDownButton::Up, 1, "Edit24", "1", nullptr, 0},
      {"UpDown4", UpDownButton::Up, 2, "Edit16", "3", nullptr, 0},
      {"UpDown4", UpDownButton::Down, 9, "Edit16", "1", nullptr, 0},
  };
  // Clicks past a range end are still accepted and leave the position clamped. For instance,
  // UpDown2 starts at 2 and ten Up clicks leave it at 6, its maximum.
  for (const auto& c : cases) {
    for (int i = 0; i < c.clicks; ++i)
      ASSERT_TRUE(form().ClickUpDown(c.upDown, c.button));
    EXPECT_EQ(form().Text(c.edit), c.text) << c.upDown << " " << c.clicks;
    // Only up-downs tied to a decimals setting also check that ProgramState follows the control.
    if (c.decimals) {
      EXPECT_EQ(state().numbers.*c.decimals, c.expectedDecimals) << c.upDown;
    }
  }
}

TEST_F(MainWindowTest, TypingTheNextNumberMovesUpDown4) {
  // Typing a number into Edit16 moves UpDown4 to it, and the next Up click counts on from the
  // typed value: 25 becomes 26.
  ASSERT_TRUE(form().TypeText("Edit16", "25"));
  EXPECT_EQ(form().Position("UpDown4"), 25);
  ASSERT_TRUE(form().ClickUpDown("UpDown4", UpDownButton::Up));
  EXPECT_EQ(form().Text("Edit16"), "26");
  ASSERT_TRUE(form().TypeText("Edit16", "5000"));
  EXPECT_EQ(form().Position("UpDown4"), 5000);  // numbers run on past 1000
  ASSERT_TRUE(form().TypeText("Edit16", "x"));
  EXPECT_EQ(form().Position("UpDown4"), 5000);  // not a number: the position stays
  form().SetPosition("UpDown4", kMaxTriangleNumber + 1);
  EXPECT_EQ(form().Text("Edit16"), "32767");  // clamped; no thousands separator
}

// Each setting a command reads comes from its own control: every edit gets a text of its own.
TEST_F(MainWindowTest, CommandSettingsAreReadFromTheirControls) {
  using S = commands::CommandSettings;
  // Exactly one of text and number is set per entry. It names the string or DecimalText field of
  // CommandSettings that the edit must feed.
  const struct {
    const char* edit;
    std::string S::*text;
    commands::DecimalText S::*number;
  } kEdits[] = {
      {"Edit1", nullptr, &S::sideA},        {"Edit2", nullptr, &S::sideB},
      {"Edit3", nullptr, &S::labelHeight},  {"Edit5", nullptr, &S::numberHeight},
      {"Edit6", nullptr, &S::markerRadius}, {"Edit9", nullptr, &S::tableTextHeight},
      {"Edit10", nullptr, &S::rowHeight},   {"Edit13", nullptr, &S::rotation},
      {"Edit14", nullptr, &S::arrowSize},   {"Edit17", nullptr, &S::multiplier},
      {"Edit11", &S::heronWidths, nullptr}, {"Edit20", &S::baseHeightWidths, nullptr},
      {"Edit12", &S::textLayer, nullptr},   {"Edit15", &S::sideLayer, nullptr},
      {"Edit19", &S::heightLayer, nullptr},
  };
  // Each edit gets its own name in its text, so reading any edit into the wrong field breaks the
  // match.
  for (const auto& k : kEdits)
    form().SetText(k.edit, std::string("text of ") + k.edit);
  // One Down click moves UpDown3 from 3 to 2, which gives the scale text "100" checked below.
  ASSERT_TRUE(form().ClickUpDown("UpDown3", UpDownButton::Down));
  // Item 1 of RadioGroup1 makes s.BaseHeight() true.
  ASSERT_TRUE(form().SelectItem("RadioGroup1", 1));
  // CheckBox2 feeds allTexts, CheckBox3 feeds leader and CheckBox5 feeds wellShaped, as the checks
  // below show.
  form().SetChecked("CheckBox2", false);
  form().SetChecked("CheckBox3", false);
  form().SetChecked("CheckBox5", true);
  // ReadSettings takes the number settings from the program state at call time, so this late
  // change must show up in s.numbers.
  state().numbers.areaDecimals = 5;

  const S s = form().ReadSettings();
  for (const auto& k : kEdits) {
    SCOPED_TRACE(k.edit);
    EXPECT_EQ(k.text ? s.*k.text : (s.*k.number).text, std::string("text of ") + k.edit);
  }
  EXPECT_EQ(s.scale.text, "100");
  EXPECT_TRUE(s.BaseHeight());
  EXPECT_FALSE(s.allTexts);
  EXPECT_FALSE(s.leader);
  EXPECT_TRUE(s.wellShaped);
  EXPECT_EQ(s.numbers.areaDecimals, 5);
}

TEST_F(MainWindowTest, ArrowCheckBoxEnablesTheArrowSize) {
  // Unchecking CheckBox3 disables Edit14, and typing into a disabled edit is refused with false.
  ASSERT_TRUE(form().Click("CheckBox3"));
  EXPECT_FALSE(form().Enabled("Edit14"));
  EXPECT_FALSE(form().TypeText("Edit14", "1"));
  ASSERT_TRUE(form().Click("CheckBox3"));
  EXPECT_TRUE(form().Enabled("Edit14"));
}

TEST_F(MainWindowTest, EnterMovesTheFocusFromEdit1ToEdit2ToButton1) {
  ASSERT_TRUE(form().TypeText("Edit1", "5"));
  EXPECT_EQ(form().Focused(), "Edit1");
  // KeyPress returns true only when a handler took Enter and moved the focus. Edit1 hands focus to
  // Edit2, and Edit2 hands it to Button1.
  EXPECT_TRUE(form().KeyPress("Edit1", '\r'));
  EXPECT_EQ(form().Focused(), "Edit2");
  // Any key other than Enter is not handled and leaves the focus where it was.
  EXPECT_FALSE(form().KeyPress("Edit2", '7'));
  EXPECT_EQ(form().Focused(), "Edit2");
  EXPECT_TRUE(form().KeyPress("Edit2", '\r'));
  EXPECT_EQ(form().Focused(), "Button1");
  EXPECT_FALSE(form().KeyPress("Edit13", '\r'));  // no key handler there
}

TEST_F(MainWindowTest, UsersCannotTypeIntoReadOnlyDisabledOrHiddenControls) {
  // These edits refuse typing and keep their text. The refused list includes the up-downs' display
  // edits, Edit20 (disabled while Heron is selected) and the never-enabled edits.
  for (const char* edit :
       {"Edit7", "Edit18", "Edit4", "Edit8", "Edit20", "Edit23", "Edit24", "Edit21", "Edit22"}) {
    const std::string before = form().Text(edit);
    EXPECT_FALSE(form().TypeText(edit, "9")) << edit;
    EXPECT_EQ(form().Text(edit), before) << edit;
  }
  // Each of these is disabled or hidden at start, so Click reports false.
  for (const char* button :
       {"Button9", "Button14", "Button7", "SpeedButton1", "CheckBox1", "CheckBox4"})
    EXPECT_FALSE(form().Click(button)) << button;
  EXPECT_TRUE(form().TypeText("Edit17", "250\r\nsecond line"));  // Edit17 is not read-only
  // Only the text before the line break is kept.
  EXPECT_EQ(form().Text("Edit17"), "250");
}

TEST_F(MainWindowTest, NeverEnabledControlsStayDisabled) {
  for (const char* name :
       {"Button14", "Edit21", "Label6", "Edit22", "Label7", "Button7", "CheckBox1", "CheckBox4"}) {
    // Enabling a control marked as never enabled is rejected with std::logic_error, and the
    // control stays disabled.
    EXPECT_THROW(form().SetEnabled(name, true), std::logic_error) << name;
    EXPECT_FALSE(form().Enabled(name)) << name;
  }
  for (const char* name : {"SpeedButton1", "SpeedButton2", "SpeedButton3"})
    EXPECT_FALSE(form().Visible(name)) << name;
}

TEST_F(MainWindowTest, TabsShowTheirPages) {
  // ActivePage counts pages in creation order (TabSheet2, 3, 4, 1, 5), so TabSheet1 is index 3 and
  // TabSheet3 is index 1.
  ASSERT_TRUE(form().Click("TabSheet1"));
  EXPECT_EQ(form().ActivePage(), 3);
  ASSERT_TRUE(form().Click("TabSheet3"));
  EXPECT_EQ(form().ActivePage(), 1);
}

TEST_F(MainWindowTest, ObserverHearsEveryControlAHandlerChanges) {
  std::vector<std::string> changed;
  // The observer receives each control name a handler changes, in the order of the changes. One
  // Down on UpDown3 reports the up-down, then Edit23, then Edit8.
  form().SetObserver([&](std::string_view name) { changed.emplace_back(name); });
  ASSERT_TRUE(form().ClickUpDown("UpDown3", UpDownButton::Down));
  EXPECT_EQ(changed, (std::vector<std::string>{"UpDown3", "Edit23", "Edit8"}));
}

// ---------------------------------------------------------------------------------------------
// Command buttons

TEST_F(MainWindowTest, ACommandWorksWithTheProgramState) {
  int runs = 0;
  // The context must refer to the window and the state's own members, not copies. The test
  // compares addresses, and programFolder must be the folder holding the program file.
  form().RegisterCommand("Button10", [&](commands::CommandContext& ctx) {
    ++runs;
    EXPECT_EQ(&ctx.window, &form());
    EXPECT_EQ(&ctx.link, &state().link);
    EXPECT_EQ(&ctx.creation, &state().creation);
    EXPECT_EQ(&ctx.LastBaseTriangle, &state().LastBaseTriangle);
    EXPECT_EQ(ctx.programFolder, folder.path());
  });
  ASSERT_TRUE(form().Click("Button10"));
  EXPECT_EQ(runs, 1);
}

TEST_F(MainWindowTest, EachCommandButtonRunsItsOwnCommand) {
  std::vector<std::string> ran;
  // The button name is copied into each lambda, because the loop variable ends before any click
  // runs the command.
  for (const CommandButton& b : CommandButtons()) {
    const std::string button(b.control);
    form().RegisterCommand(button,
                           [&ran, button](commands::CommandContext&) { ran.push_back(button); });
  }
  // The "a-b反転" button is offered only after a triangle is built on a base line.
  form().SetEnabled("Button9", true);
  // Every command button, including Button9 once enabled, runs exactly its own registered command
  // and no other.
  for (const char* button :
       {"Button12", "Button13", "Button10", "Button8", "Button6", "Button4", "Button3", "Button2",
        "Button5", "Button11", "Button1", "Button9", "Button15", "Button16"}) {
    ran.clear();
    ASSERT_TRUE(form().Click(button));
    EXPECT_EQ(ran, std::vector<std::string>{button}) << button;
  }
}

TEST_F(MainWindowTest, DisabledButtonDoesNotRunUntilEnabled) {
  int runs = 0;
  // A handler registered on a disabled button is held and only runs after the button is enabled.
  form().RegisterCommand("Button9", [&](commands::CommandContext&) { ++runs; });
  EXPECT_FALSE(form().Click("Button9"));
  EXPECT_EQ(runs, 0);
  form().SetEnabled("Button9", true);
  EXPECT_TRUE(form().Click("Button9"));
  EXPECT_EQ(runs, 1);
}

TEST_F(MainWindowTest, ButtonWithoutHandlerDoesNothing) {
  // Registering an empty function leaves a button that still accepts the click, runs nothing and
  // shows no box.
  form().RegisterCommand("Button3", {});
  EXPECT_TRUE(form().Click("Button3"));
  EXPECT_TRUE(platform.boxes.empty());
}

TEST_F(MainWindowTest, TheCommandsLibraryIsWiredAtStart) {
  // No CAD runs here: each registered command ends at its running check, without a message.
  for (const char* button : {"Button12", "Button10", "Button6", "Button13", "Button8", "Button1"})
    EXPECT_TRUE(form().Click(button)) << button;
  EXPECT_TRUE(platform.boxes.empty());
}

// Only command buttons accept a command. Never-enabled buttons, handler-style names, other control
// kinds and unknown names are rejected with std::invalid_argument.
TEST_F(MainWindowTest, OnlyCommandButtonsTakeACommand) {
  auto none = [](commands::CommandContext&) {};
  for (const char* name : {"Button14", "Button7", "Button12Click", "RadioGroup1", "Edit3", "Nope"})
    EXPECT_THROW(form().RegisterCommand(name, none), std::invalid_argument) << name;
}

TEST_F(MainWindowTest, EscapedErrorIsShownInTheDefaultErrorBoxAndTheWindowStaysUsable) {
  int runs = 0;
  // The first run throws a std::runtime_error, the second throws an int, and the third returns
  // normally. Each click still returns true.
  form().RegisterCommand("Button3", [&](commands::CommandContext&) {
    if (++runs == 1)
      throw std::runtime_error("作成できません");
    if (runs == 2)
      throw 42;  // not even an exception class
  });
  EXPECT_TRUE(form().Click("Button3"));
  EXPECT_TRUE(form().Click("Button3"));
  EXPECT_TRUE(form().Click("Button3"));
  EXPECT_EQ(runs, 3);
  ASSERT_EQ(platform.boxes.size(), 2u);
  // The exception message is shown with a period appended. The int, which carries no message,
  // still yields a box whose text ends in a period, and the third run adds no box.
  EXPECT_EQ(platform.boxes[0].text, "作成できません.");
  EXPECT_EQ(platform.boxes[0].caption, "■");
  EXPECT_EQ(platform.boxes[1].text.back(), '.');
  EXPECT_EQ(platform.boxes[1].caption, "■");
}

TEST_F(MainWindowTest, ACadThatWentAwayOrRefusedMidCommandIsToldOnceAndTheWindowGoesOn) {
  // An object standing for the CAD's application object.
  class Stand final : public cad::Object {
   public:
    // Every call returns an empty Value. The object only serves to make CadApplication non-null
    // before the error is thrown.
    cad::Value Invoke(std::string_view, cad::InvokeKind, std::span<cad::Arg>) override {
      return {};
    }
  };
  const struct {
    std::uint32_t code;
    std::string message;
    bool kept;  // the application object is kept
  } cases[] = {
      {0x800706BE, std::string(cad::kCadGoneMessage), false},  // RPC_S_CALL_FAILED
      {0x80010108, std::string(cad::kCadGoneMessage), false},  // RPC_E_DISCONNECTED
      {0x80010001, std::string(cad::kCadBusyMessage), true},   // RPC_E_CALL_REJECTED
      {0x80004005, "AddText: refused.", true},  // any other error: the default error box
  };
  for (const auto& c : cases) {
    int runs = 0;
    // The handler sets CadApplication again on every run, so a reset done by the previous case
    // does not carry into the next one.
    form().RegisterCommand("Button10", [&](commands::CommandContext& context) {
      ++runs;
      context.link.CadApplication = std::make_shared<Stand>();
      throw cad::AutomationError("AddText", "refused", static_cast<std::int32_t>(c.code));
    });
    // Boxes are cleared per case, so the two boxes counted below are the ones from this case's two
    // clicks.
    platform.boxes.clear();
    EXPECT_TRUE(form().Click("Button10"));
    EXPECT_TRUE(form().Click("Button10"));  // the window goes on: the next click runs
    EXPECT_EQ(runs, 2);
    ASSERT_EQ(platform.boxes.size(), 2u) << std::hex << c.code;  // one per command
    EXPECT_EQ(platform.boxes[1].text, c.message);
    EXPECT_EQ(platform.boxes[1].caption, "■");
    // A gone CAD drops the application object. The busy and unknown codes keep it.
    EXPECT_EQ(state().link.CadApplication != nullptr, c.kept) << std::hex << c.code;
  }
}

TEST_F(MainWindowTest, UnknownControlsAndWrongActionsAreProgrammingErrors) {
  // Unknown names and actions on the wrong kind of control throw. std::invalid_argument derives
  // from std::logic_error, so the Text check accepts either.
  EXPECT_THROW(form().Click("Button99"), std::invalid_argument);
  EXPECT_THROW(form().Text("Nope"), std::logic_error);
  EXPECT_THROW(form().Click("Edit1"), std::invalid_argument);
  EXPECT_THROW(form().Position("Edit16"), std::invalid_argument);
  EXPECT_THROW(form().SelectItem("RadioGroup1", 2), std::invalid_argument);
  EXPECT_THROW(form().TypeText("Button1", "x"), std::invalid_argument);
}

// ---------------------------------------------------------------------------------------------
// The target-CAD dialog from the window

TEST_F(MainWindowTest, SpeedButton4ShowsTheDialogModally) {
  // The target list has one CAD per CRLF line: a display name, a tab, then the ProgId. ZWCAD, the
  // default target, is the second line, which is why the dialog opens at index 1.
  WriteBytes(folder / "TargetCAD_APIVersion.txt",
             "BricsCAD\tBricscadApp.AcadApplication\r\nZWCAD\tZWCAD.Application\r\n");
  int shown = 0;
  // The runner is called while the dialog is shown. Picking item 0 and pressing Button1 applies
  // BricsCAD to the state and the window caption.
  form().SetModalRunner([&](TTargetCADForm& dialog) {
    ++shown;
    EXPECT_TRUE(dialog.Visible());
    EXPECT_EQ(dialog.ItemIndex(), 1);  // the current target
    dialog.ListBox1Click(0);
    dialog.Button1Click();
  });
  ASSERT_TRUE(form().Click("SpeedButton4"));
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(form().Caption(), "■ [ BricsCAD ]");
  EXPECT_EQ(state().link.ProgId, "BricscadApp.AcadApplication");
  EXPECT_EQ(state().link.CadName, "BricsCAD");
  EXPECT_FALSE(app.TargetCadForm().Visible());
}

TEST_F(MainWindowTest, WithoutModalRunnerTheDialogStaysShownForItsDriver) {
  // With no runner the click returns with the dialog still visible. Button2Click then hides it,
  // and the default target stays in the caption.
  ASSERT_TRUE(form().Click("SpeedButton4"));
  EXPECT_TRUE(app.TargetCadForm().Visible());
  app.TargetCadForm().Button2Click();
  EXPECT_FALSE(app.TargetCadForm().Visible());
  EXPECT_EQ(form().Caption(), "■ [ ZWCAD ]");
}

}  // namespace
}  // namespace trivane::app
