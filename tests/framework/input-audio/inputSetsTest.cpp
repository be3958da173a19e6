/*
 * Exercises control sets from creation to saving: a set owns named actions, an action owns bound
 * codes with a scale, and an event added to a set is queued raw and, when its code is bound,
 * queued again as an action event with the scaled value. The tests feed events straight into a set
 * by its id, so the set need not be active. The helpers Raw and Actions empty the queue they read,
 * so each comparison covers what came since the last one. The saving tests need the settings
 * loaded before a set is written and read the result back by section and key.
 */
#include <string>

#include "fwkIni.h"
#include "inputSupport.h"

namespace {

using Events = std::vector<std::pair<int32_t, int32_t>>;

class InputSets : public InputTest {
 protected:
  void SetUp() override {
    // The base class has to run first, since the calls below need the input module running.
    InputTest::SetUp();
    set = InputSetAdd("Game Controls", false);
    // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs on a set that
    // was not created.
    ASSERT_GT(set, 0);
    use = InputActionAdd(set, "Use");
    look = InputActionAdd(set, "Look");
  }
  int32_t set = 0, use = 0, look = 0;
};

// --- sets and actions ------------------------------------------------------------

TEST_F(InputTest, MenuControlsIsBuiltButNotActive) {
  int32_t menu = InputSetGetMenu();
  EXPECT_EQ(menu, 1);
  EXPECT_EQ(InputSetGetActive(), -1);
  // Set names are compared without regard to case, which is also why adding "menu controls" again
  // is refused with 0.
  EXPECT_EQ(InputSetFind("menu controls"), menu);
  EXPECT_TRUE(InputSetExists("MENU CONTROLS"));
  EXPECT_EQ(InputSetAdd("menu controls", false), 0);

  const char* names[] = {"Scroll Up", "Scroll Down", "Exit", "Select Item", "Select Item Secondary"};
  ASSERT_EQ(InputSetActionCount(menu), 5);
  for (int32_t i = 0; i < 5; ++i) EXPECT_EQ(InputActionGetName(InputSetGetActionId(menu, i)), names[i]);
  // Indexes run from 0 to 4 here; one past the end gives -1.
  EXPECT_EQ(InputSetGetActionId(menu, 5), -1);

  inputMenuActionIds ids = InputMenuActionIds();
  EXPECT_EQ(InputActionGetName(ids.scrollUp), "Scroll Up");
  EXPECT_EQ(InputActionGetName(ids.exit), "Exit");
  EXPECT_EQ(InputActionGetName(ids.selectItemSecondary), "Select Item Secondary");
  // Several codes can lead to one action: the wheel (125) and Page Up (92) both scroll up, Enter
  // (34) and the left mouse button (114) both select.
  EXPECT_EQ(InputActionForCode(menu, 125), ids.scrollUp);
  EXPECT_EQ(InputActionForCode(menu, 92), ids.scrollUp);
  EXPECT_EQ(InputActionForCode(menu, 91), ids.scrollDown);
  EXPECT_EQ(InputActionForCode(menu, 36), ids.exit);
  EXPECT_EQ(InputActionForCode(menu, 34), ids.selectItem);
  EXPECT_EQ(InputActionForCode(menu, 114), ids.selectItem);
  EXPECT_EQ(InputActionForCode(menu, 116), ids.selectItemSecondary);
  // Space is not bound, so unbinding it from anything changes nothing.
  EXPECT_EQ(InputActionForCode(menu, 104), -1);
  InputActionUnbind(ids.selectItem, 104);
  EXPECT_EQ(InputActionGetBinding(ids.selectItem, 0), 114);
  EXPECT_EQ(InputActionGetBinding(ids.selectItem, 1), 34);
  // Bindings are read by index until a 0, which marks the end since 0 is no valid code.
  EXPECT_EQ(InputActionGetBinding(ids.selectItem, 2), 0);
}

class InputMenuWithJoystick : public InputTest {
 protected:
  // The joystick has to be listed before SetUp runs, because the menu set takes its joystick
  // bindings from the devices present when it is built.
  InputMenuWithJoystick() {
    PlatformJoystickInfo j;
    j.name = "Pad";
    j.axes = 2;  // no Z axis: the scroll actions get no joystick binding
    j.buttons = 1;  // no Button 2
    joysticks = {j};
  }
};

TEST_F(InputMenuWithJoystick, BindsOnlyTheInputsTheJoystickHas) {
  inputMenuActionIds ids = InputMenuActionIds();
  // Indexes 0 and 1 hold the mouse button and Enter, so the joystick's first button comes third.
  EXPECT_EQ(InputActionGetBinding(ids.selectItem, 2), 127);
  EXPECT_EQ(InputActionGetBinding(ids.selectItemSecondary, 1), 0);
  EXPECT_EQ(InputActionGetBinding(ids.scrollUp, 2), 0);
  // The stick drives the pointer: X-axis Right moves it right.
  int32_t menu = InputSetGetMenu();
  FakeDisplay(1, 11, 640, 480);
  InputSetActivate(menu);
  inputPointerPosition before = InputPointerGet(menu);
  tick += 50;
  // Input 41 is offset 40 in the block, the X axis to the right.
  InputEventAdd(menu, InputJoystickCode(0, 41), 100);
  inputPointerPosition after = InputPointerGet(menu);
  // Value x milliseconds x scale x 8 / 100000, here 100 * 50 * 100 * 8 / 100000 = 40 pixels.
  EXPECT_EQ(after.x - before.x, 100 * 50 * 100 * 8 / 100000);
}

TEST_F(InputSets, ActionsAndTheirLookups) {
  EXPECT_EQ(InputActionFind(set, "use"), use);
  // A miss is 0 when looking for an action by name, but -1 when looking for a set by name or for
  // an action by index or code.
  EXPECT_EQ(InputActionFind(set, "Nothing"), 0);
  EXPECT_EQ(InputActionFind(999, "Use"), 0);
  // Action names are unique within a set whatever their case, so the second "USE" is refused.
  EXPECT_EQ(InputActionAdd(set, "USE"), 0);
  EXPECT_EQ(InputActionAdd(999, "Other"), 0);
  EXPECT_GT(use, InputMenuActionIds().selectItemSecondary);  // one counter for all sets
  EXPECT_EQ(InputActionGetName(use), "Use");
  EXPECT_EQ(InputActionGetName(0), "");
  EXPECT_EQ(InputActionGetName(12345), "");
  EXPECT_EQ(InputSetActionCount(set), 2);
  EXPECT_EQ(InputSetActionCount(999), 0);
  EXPECT_EQ(InputSetGetActionId(set, 1), look);
  EXPECT_EQ(InputSetGetActionId(set, -1), -1);
  EXPECT_EQ(InputSetFind("nothing"), -1);
  EXPECT_FALSE(InputSetExists("nothing"));
}

TEST_F(InputSets, BindingMovesACodeBetweenActionsOfOneSet) {
  // A second bind of the same code to the same action adds no entry, so the list still ends after
  // one.
  InputActionBind(use, 34, 100);
  InputActionBind(use, 34, 50);  // already there: unchanged
  EXPECT_EQ(InputActionGetBinding(use, 0), 34);
  EXPECT_EQ(InputActionGetBinding(use, 1), 0);
  EXPECT_EQ(InputActionForCode(set, 34), use);

  // Within a set a code has one owner: binding it to look takes it away from use, whose list is
  // then empty.
  InputActionBind(look, 34, 100);
  EXPECT_EQ(InputActionForCode(set, 34), look);
  EXPECT_EQ(InputActionGetBinding(use, 0), 0);
  // Another set keeps its own binding of the same code.
  EXPECT_EQ(InputActionForCode(InputSetGetMenu(), 34), InputMenuActionIds().selectItem);

  InputActionBind(look, 11, 100);
  // Unbinding closes the gap, so code 11 moves from index 1 to index 0.
  InputActionUnbind(look, 34);
  EXPECT_EQ(InputActionGetBinding(look, 0), 11);
  InputActionClearBindings(look);
  EXPECT_EQ(InputActionGetBinding(look, 0), 0);
  EXPECT_EQ(InputActionForCode(set, 11), -1);
  EXPECT_EQ(InputActionForCode(999, 11), -1);
  InputActionBind(9999, 11, 100);  // no such action: nothing
}

// --- events ------------------------------------------------------------------------

struct ScaleCase {
  // A percentage, limited to 0 to 255 by its type.
  uint8_t scale;
  int32_t value;
  int32_t actionValue;
};

class InputScales : public InputSets, public testing::WithParamInterface<ScaleCase> {};

TEST_P(InputScales, ActionValueIsValueTimesScaleDiv100) {
  InputActionBind(use, 11, GetParam().scale);
  InputEventAdd(set, 11, GetParam().value);
  EXPECT_EQ(Actions(set), (Events{{use, GetParam().actionValue}}));
}

// The division drops the fraction toward zero: -3 * 50 / 100 gives -1. A scale of 0 still yields
// an event, with value 0. 2000000000 * 200 / 100 is 4000000000, which does not fit in 32 bits and
// is held at 2147483647.
INSTANTIATE_TEST_SUITE_P(Table, InputScales,
                         testing::Values(ScaleCase{100, 100, 100}, ScaleCase{50, 100, 50},
                                         ScaleCase{50, 0, 0}, ScaleCase{255, 100, 255},
                                         ScaleCase{0, 100, 0}, ScaleCase{33, 100, 33},
                                         ScaleCase{50, -3, -1}, ScaleCase{200, 2000000000, 2147483647}));

TEST_F(InputSets, RawEventsValuesAndActionEvents) {
  InputActionBind(use, 11, 50);
  InputEventAdd(set, 11, 100);
  InputEventAdd(set, 11, 0);
  // An unbound code still updates the value and the raw queue, but makes no action event.
  InputEventAdd(set, 12, 100);  // unbound: raw only
  EXPECT_EQ(InputValueGet(set, 12), 100);
  EXPECT_EQ(InputValueGet(set, 11), 0);
  EXPECT_EQ(Raw(set), (Events{{11, 100}, {11, 0}, {12, 100}}));
  EXPECT_EQ(Raw(set), Events{});
  // Passing false leaves the queue as it is, so Actions on the next line still gets both events.
  EXPECT_EQ(InputActionEventsGet(set, false).size(), 2u);
  EXPECT_EQ(Actions(set), (Events{{use, 50}, {use, 0}}));
  EXPECT_EQ(Actions(set), Events{});
}

TEST_F(InputSets, BadCodesAndSetsAreIgnored) {
  InputEventAdd(set, 0, 100);
  InputEventAdd(set, -1, 100);
  InputEventAdd(set, 127, 100);  // no joystick
  InputEventAdd(set, 0x7FFFFFFF, 100);
  // An unknown set takes no events and answers with zero or an empty list rather than failing.
  InputEventAdd(999, 11, 100);
  EXPECT_EQ(Raw(set), Events{});
  EXPECT_EQ(InputValueGet(set, 0), 0);
  EXPECT_EQ(InputValueGet(set, 0x7FFFFFFF), 0);
  EXPECT_EQ(InputValueGet(999, 11), 0);
  EXPECT_TRUE(InputEventsTake(999).empty());
  EXPECT_TRUE(InputActionEventsGet(999, true).empty());
}

TEST_F(InputSets, MouseAndWheelValuesAccumulateAndSaturate) {
  // Mouse movement and wheel codes add up, so two moves of 300 read as 600. The sum stops at the
  // limits of a 32-bit integer instead of wrapping round.
  InputEventAdd(set, 121, 300);
  InputEventAdd(set, 121, 300);
  EXPECT_EQ(InputValueGet(set, 121), 600);
  InputEventAdd(set, 125, 100);
  InputEventAdd(set, 125, 100);
  EXPECT_EQ(InputValueGet(set, 125), 200);
  InputEventAdd(set, 11, 100);
  InputEventAdd(set, 11, 100);
  EXPECT_EQ(InputValueGet(set, 11), 100);  // keys overwrite
  InputEventAdd(set, 119, 2000000000);
  InputEventAdd(set, 119, 2000000000);
  EXPECT_EQ(InputValueGet(set, 119), 2147483647);
  InputEventAdd(set, 120, -2000000000);
  InputEventAdd(set, 120, -2000000000);
  // Written as a subtraction because 2147483648 itself does not fit in an int.
  EXPECT_EQ(InputValueGet(set, 120), -2147483647 - 1);
}

TEST_F(InputSets, QueuesKeepTheThousandNewest) {
  InputActionBind(use, 11, 100);
  // Adds 1001 events to a queue of 1000. The oldest, with value 1, drops out, so the front is 2
  // and the back 1001, in the raw and the action queue alike.
  for (int32_t i = 1; i <= inputQueueMax + 1; ++i) InputEventAdd(set, 11, i);
  std::vector<inputEvent> raw = InputEventsTake(set);
  ASSERT_EQ(raw.size(), 1000u);
  EXPECT_EQ(raw.front().value, 2);
  EXPECT_EQ(raw.back().value, 1001);
  std::vector<inputEvent> actions = InputActionEventsTake(set);
  ASSERT_EQ(actions.size(), 1000u);
  EXPECT_EQ(actions.front().value, 2);
}

TEST_F(InputSets, MarkHandledIgnoresPositionsOutsideTheQueue) {
  InputActionBind(use, 11, 100);
  InputEventAdd(set, 11, 100);
  InputEventAdd(set, 11, 0);
  // Positions count from 0, so 1 is the second of the two events and 2 already lies past the end.
  InputActionEventMarkHandled(set, 1);
  InputActionEventMarkHandled(set, 2);
  InputActionEventMarkHandled(set, -1);
  InputActionEventMarkHandled(999, 0);
  std::vector<inputEvent> events = InputActionEventsGet(set, false);
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].handled, 0);
  EXPECT_EQ(events[1].handled, 1);
}

TEST_F(InputSets, OnlyTheFirstActionInCreationOrderAnswersForACode) {
  // The module never lets two actions of a set share a code; the lookup still
  // answers in creation order.
  InputActionBind(look, 11, 100);
  // This moves code 11 from look to use, which is also the action SetUp created first.
  InputActionBind(use, 11, 100);
  EXPECT_EQ(InputActionForCode(set, 11), use);
}

TEST_F(InputSets, ActivationMakesTheSetActive) {
  // Activating an unknown set changes nothing; activating a known one replaces the set active
  // before.
  InputSetActivate(999);
  EXPECT_EQ(InputSetGetActive(), -1);
  InputSetActivate(set);
  EXPECT_EQ(InputSetGetActive(), set);
  InputSetActivate(InputSetGetMenu());
  EXPECT_EQ(InputSetGetActive(), InputSetGetMenu());
}

// --- saved sets ------------------------------------------------------------------

class InputSaved : public InputTest {
 protected:
  // Vendor and product are written to the settings in decimal, joined by a semicolon, which gives
  // "1118;654" below.
  InputSaved() {
    PlatformJoystickInfo j;
    j.name = "Pad";
    j.vendor = 1118;
    j.product = 654;
    j.axes = 2;
    j.buttons = 4;
    joysticks = {j};
  }
};

TEST_F(InputSaved, FlaggedSetsAreWrittenAtModuleEndAndReadBack) {
  // The settings must be loaded before InputFinal, which writes the flagged sets into them.
  IniSettingsLoad(folder.dataFolder() + "settings.dat");
  int32_t set = InputSetAdd("Player", true);
  int32_t walk = InputActionAdd(set, "Walk");
  int32_t talk = InputActionAdd(set, "Talk");
  InputActionBind(walk, 114, 100);
  InputActionBind(walk, InputJoystickCode(0, 3), 75);
  InputActionBind(talk, 19, 50);
  InputPointerBind(set, inputPointerUp, 17, 50);
  InputPointerBind(set, inputPointerRight, 121, 100);  // follows the mouse
  // Ending the module is what saves here; InputSetsSave is not called. The reads that follow still
  // see the settings in memory.
  InputFinal();

  const std::string s = "Input Control Set Player";
  EXPECT_EQ(IniReadInteger(s, "Game Controllers", -1), 1);
  EXPECT_EQ(IniReadString(s, "Controller 1", ""), "1118;654");
  EXPECT_EQ(IniReadInteger(s, "Action Count", -1), 2);
  EXPECT_EQ(IniReadString(s, "Action 1", ""), "Walk");
  // Keys in the settings count actions and controls from 1, while InputActionGetBinding counts
  // from 0. A control is stored as its configuration name followed by its scale.
  EXPECT_EQ(IniReadInteger(s, "Action 1 Controls", -1), 2);
  EXPECT_EQ(IniReadString(s, "Action 1 Control 1", ""), "Mouse Left Button 100");
  EXPECT_EQ(IniReadString(s, "Action 1 Control 2", ""), "Controller1 Button 3 75");
  EXPECT_EQ(IniReadString(s, "Action 2", ""), "Talk");
  EXPECT_EQ(IniReadString(s, "Action 2 Control 1", ""), "\\ 50");
  EXPECT_TRUE(IniReadBool(s, "Pointer Map Mouse", false));
  // The mouse code bound to the right direction is kept as "Pointer Map Mouse" and not as a
  // control, so the counts are 0 except for the direction with the Up Arrow.
  EXPECT_EQ(IniReadInteger(s, "Pointer Action 1 Controls", -1), 0);
  EXPECT_EQ(IniReadInteger(s, "Pointer Action 3 Controls", -1), 0);
  EXPECT_EQ(IniReadInteger(s, "Pointer Action 4 Controls", -1), 1);
  EXPECT_EQ(IniReadString(s, "Pointer Action 4 Control 1", ""), "Up Arrow 50");
  // The built-in set is not flagged.
  EXPECT_EQ(IniReadString("Input Control Set Menu Controls", "Action Count", "none"), "none");

  // Through the file and back.
  IniSettingsSave();
  // The settings in memory are dropped first, so what doc returns can come from nowhere but the
  // file.
  IniSettingsFree();
  TIniData doc(folder.dataFolder() + "settings.dat");
  EXPECT_EQ(doc.ReadString(s, "Action 1 Control 2", ""), "Controller1 Button 3 75");
  EXPECT_EQ(doc.ReadString(s, "Pointer Map Mouse", ""), "Yes");
  InputInit();  // for the fixture's InputFinal
}

TEST_F(InputSaved, UnflaggedSetsAreNotWrittenButCanBeSavedByHand) {
  IniSettingsLoad(folder.dataFolder() + "settings.dat");
  int32_t set = InputSetAdd("Loose", false);
  InputActionAdd(set, "Only");
  // Saving all sets passes over those added with false; InputSetSave writes the set it is given
  // whatever its flag.
  InputSetsSave();
  EXPECT_EQ(IniReadString("Input Control Set Loose", "Action Count", "none"), "none");
  InputSetSave(set);
  EXPECT_EQ(IniReadString("Input Control Set Loose", "Action 1", ""), "Only");
  // The joystick is recorded even though no action of this set is bound to it.
  EXPECT_EQ(IniReadString("Input Control Set Loose", "Game Controllers", ""), "1");
  EXPECT_EQ(IniReadString("Input Control Set Loose", "Pointer Map Mouse", ""), "No");
  InputSetSave(999);  // nothing
  IniSettingsFree();
}

}  // namespace
