/*
 * Drives the framework's state machine through its public functions and checks the order of
 * procedure calls, the per-state clocks, save names and state variables. The fixture starts the
 * core for each test on its own folder and feeds it a tick count that moves only when a test adds
 * to it, so expected times are exact. States made with addState write each call into a shared
 * journal, which tests clear before the step they want to look at. Expected error messages are
 * read back from the log file. Id 0 stands for "no state" throughout.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fwkState.h"
#include "platform.h"
#include "testSupport.h"

namespace {

// The framework core on a throw-away folder with a tick count the test moves,
// and a journal of every procedure call.
class StateTest : public testing::Test {
 protected:
  // The tick source goes in before CoreStart, so whatever the core reads while starting already
  // comes from the test. The lambda reads the member on each call, which is why a plain "tick +=
  // 40" in a test moves the framework's time.
  void SetUp() override {
    PlatformTestSetTickSource([this] { return tick; });
    CoreStart();
  }
  // Runs before the fixture's members are destroyed, so procedures that captured this still find
  // the journal while the core stops.
  void TearDown() override { CoreStop(); }

  // A state whose procedures write "enter 1 <- 0", "update 1", "exit 1 -> 2".
  void addState(stateId id) {
    // A failed ASSERT leaves only addState, not the calling test. Because the setters refuse a
    // second procedure, an id can be added just once per test.
    ASSERT_TRUE(StateSetEnter(id, [this, id](stateId from) {
      journal.push_back("enter " + std::to_string(id) + " <- " + std::to_string(from));
    }));
    ASSERT_TRUE(StateSetUpdate(id, [this, id] {
      journal.push_back("update " + std::to_string(id));
      // The changes are asked for in list order from inside the running update. The list is then
      // emptied, so a later StateUpdate does not ask again.
      for (stateId next : requests) StateChange(next);
      requests.clear();
    }));
    ASSERT_TRUE(StateSetExit(id, [this, id](stateId to) {
      journal.push_back("exit " + std::to_string(id) + " -> " + std::to_string(to));
    }));
  }

  // Reads the file anew on each call, so a test can compare the text before and after a step.
  std::string log() const { return FileText(folder.dataFolder() + "results.log"); }

  TestFolder folder{{"-ver"}};
  // Starts away from zero so that a clock returning the raw tick count would be noticed: 1040
  // instead of 40.
  uint32_t tick = 1000;
  // Whole-journal comparisons check the order of the calls and also that no further call was made.
  std::vector<std::string> journal;
  std::vector<stateId> requests;  // changes the next update asks for
};

using Journal = std::vector<std::string>;

TEST_F(StateTest, InitLogsItsBanner) {
  EXPECT_NE(log().find("    fwkState - Version Alpha.0\r\n"), std::string::npos) << log();
}

// The first setter that succeeds creates the state, and each kind of procedure has its own slot
// that can be filled once. Ids of zero and below are refused and leave nothing behind for
// StateFind.
TEST_F(StateTest, ProceduresAreSetOnceAndCreateTheState) {
  EXPECT_FALSE(StateFind(4));
  EXPECT_TRUE(StateSetUpdate(4, [] {}));
  EXPECT_TRUE(StateFind(4));
  EXPECT_FALSE(StateSetUpdate(4, [] {}));  // already set
  EXPECT_TRUE(StateSetEnter(4, [](stateId) {}));
  EXPECT_TRUE(StateSetExit(4, [](stateId) {}));
  EXPECT_FALSE(StateSetExit(4, [](stateId) {}));
  EXPECT_FALSE(StateSetEnter(0, [](stateId) {}));
  EXPECT_FALSE(StateSetExit(-3, [](stateId) {}));
  EXPECT_FALSE(StateFind(0));
  EXPECT_FALSE(StateFind(-3));
}

// The exit is given the id being entered and the enter the id being left, so the first change
// reports 0 as its origin.
TEST_F(StateTest, ChangeRunsExitThenEnterWithTheOtherId) {
  addState(1);
  addState(2);
  StateChange(1);
  StateChange(2);
  EXPECT_EQ(StateGetCurrent(), 2);
  EXPECT_EQ(journal, (Journal{"enter 1 <- 0", "exit 1 -> 2", "enter 2 <- 1"}));
}

TEST_F(StateTest, ChangeToTheCurrentIdDoesNothing) {
  addState(1);
  int hookCalls = 0;
  StateChange(1);
  // Installed after the first change so that only the second could be counted. It would return
  // true, so a refusal cannot be what keeps the journal empty.
  StateSetChangeHandler([&](stateId, stateId) { return ++hookCalls > 0; });
  journal.clear();
  StateChange(1);
  EXPECT_EQ(hookCalls, 0);
  EXPECT_TRUE(journal.empty());
}

TEST_F(StateTest, HookRunsFirstAndMayRefuse) {
  addState(1);
  addState(2);
  StateChange(1);
  bool allow = false;
  // The handler holds allow by reference; setting it to true further down changes the answer
  // without installing a new handler.
  StateSetChangeHandler([&](stateId current, stateId next) {
    journal.push_back("hook " + std::to_string(current) + " -> " + std::to_string(next));
    return allow;
  });
  journal.clear();
  StateChange(2);
  EXPECT_EQ(StateGetCurrent(), 1);
  EXPECT_EQ(journal, (Journal{"hook 1 -> 2"}));  // the exit did not run
  allow = true;
  journal.clear();
  StateChange(2);
  EXPECT_EQ(journal, (Journal{"hook 1 -> 2", "exit 1 -> 2", "enter 2 <- 1"}));
}

// Leaving state 1 stores the 250 ticks it was current. The 1000 ticks that pass with no state
// current are added to nobody, so its time still reads 250.
TEST_F(StateTest, ChangeToZeroLeavesNoStateAndKeepsTheTime) {
  addState(1);
  StateChange(1);
  tick += 250;
  StateChange(0);
  tick += 1000;
  EXPECT_EQ(StateGetCurrent(), 0);
  EXPECT_EQ(StateGetTime(1), 250u);
  EXPECT_FALSE(StateIsPaused());
  EXPECT_EQ(journal, (Journal{"enter 1 <- 0", "exit 1 -> 0"}));
}

// A change to an id that no state has runs the exit and keeps the old state;
// its clock goes on from the stored time without counting anything twice.
TEST_F(StateTest, ChangeToAMissingIdKeepsTheOldStateAndItsClock) {
  addState(1);
  StateChange(1);
  tick += 100;
  StateChange(9);
  EXPECT_EQ(StateGetCurrent(), 1);
  EXPECT_EQ(journal, (Journal{"enter 1 <- 0", "exit 1 -> 9"}));
  // The refused change stored 100, and the clock must start again at that tick: 100 + 50 = 150.
  // Keeping the old start tick would give 100 + 150 = 250.
  tick += 50;
  EXPECT_EQ(StateGetTime(1), 150u);
}

// During an update a change is only noted, and a later request replaces an earlier one. In the
// first case state 2 is therefore never entered. In the second case the closing 0 also takes the
// earlier request for 2 with it, so state 1 stays.
TEST_F(StateTest, ChangesDuringAnUpdateWaitAndTheLastWins) {
  for (stateId id : {1, 2, 3}) addState(id);
  StateChange(1);
  struct Case {
    const char* what;
    std::vector<stateId> requests;
    stateId after;
    Journal journal;
  } cases[] = {
      {"two requests", {2, 3}, 3, {"update 1", "exit 1 -> 3", "enter 3 <- 1"}},
      {"a request for 0 is dropped", {2, 0}, 1, {"update 1"}},
      {"no request", {}, 1, {"update 1"}},
      {"a request for the current state", {1}, 1, {"update 1"}},
  };
  for (const Case& c : cases) {
    // Returns to state 1 after the case that ended in state 3, and does nothing after the others.
    // The journal is cleared afterwards so this step leaves no entries in the comparison.
    StateChange(1);
    journal.clear();
    requests = c.requests;
    StateUpdate();
    EXPECT_EQ(StateGetCurrent(), c.after) << c.what;
    EXPECT_EQ(journal, c.journal) << c.what;
  }
}

TEST_F(StateTest, ThePendingChangeCanBeRead) {
  for (stateId id : {1, 2}) addState(id);
  StateChange(1);
  std::vector<stateId> seen;
  // State 3 is made by its update procedure alone, which also shows that a state can be entered
  // and left without enter or exit procedures.
  ASSERT_TRUE(StateSetUpdate(3, [&] {
    seen.push_back(StateGetPending());
    StateChange(2);
    seen.push_back(StateGetPending());
  }));
  StateChange(3);
  StateUpdate();
  EXPECT_EQ(seen, (std::vector<stateId>{0, 2}));
  EXPECT_EQ(StateGetCurrent(), 2);
  EXPECT_EQ(StateGetPending(), 0);  // taken when the update returned
}

TEST_F(StateTest, UpdateWithoutAStateDoesNothing) {
  // The state exists but was never made current, so its update must not be called.
  addState(1);
  StateUpdate();
  EXPECT_TRUE(journal.empty());
  EXPECT_EQ(StateGetCurrent(), 0);
}

// A state's time is the sum of its stays: state 1 collects 40, stands still during the 500 of
// state 2, and goes on to 42 when it returns.
TEST_F(StateTest, ClockRunsOnlyWhileCurrent) {
  addState(1);
  addState(2);
  EXPECT_EQ(StateGetTime(1), 0u);
  EXPECT_EQ(StateGetTime(7), 0u);  // no such state
  StateChange(1);
  tick += 40;
  EXPECT_EQ(StateGetTime(1), 40u);
  StateChange(2);
  tick += 500;
  EXPECT_EQ(StateGetTime(1), 40u);
  EXPECT_EQ(StateGetTime(2), 500u);
  StateChange(1);
  tick += 2;
  EXPECT_EQ(StateGetTime(1), 42u);
  EXPECT_EQ(StateGetTime(2), 500u);
}

TEST_F(StateTest, ClockWrapsWithTheTickCount) {
  addState(1);
  // Starts 0x100 ticks before the 32-bit count overflows. After adding 0x200 the count is 0x100,
  // and the unsigned difference 0x100 - 0xFFFFFF00 is still 0x200.
  tick = 0xFFFFFF00u;
  StateChange(1);
  tick += 0x200;  // wraps past zero
  EXPECT_EQ(StateGetTime(1), 0x200u);
  // Here the state's time itself overflows: 0xFFFFFFF0 + 0x20 comes round to 0x10.
  StateSetTime(1, 0xFFFFFFF0u);
  tick += 0x20;
  EXPECT_EQ(StateGetTime(1), 0x10u);
}

// The pause belongs to the state and not to the whole machine. StateIsPaused answers for the
// current state, so it turns false in state 2 and true again on the return to state 1. The three
// waits of 100 ticks add nothing; after the resume, 30 + 5 gives 35.
TEST_F(StateTest, PausedStateStaysStoppedAcrossLeaveAndReenter) {
  addState(1);
  addState(2);
  StateChange(1);
  tick += 30;
  StatePause();
  EXPECT_TRUE(StateIsPaused());
  tick += 100;
  EXPECT_EQ(StateGetTime(1), 30u);
  StateChange(2);
  EXPECT_FALSE(StateIsPaused());
  tick += 100;
  StateChange(1);
  EXPECT_TRUE(StateIsPaused());
  tick += 100;
  EXPECT_EQ(StateGetTime(1), 30u);
  StateResume();
  EXPECT_FALSE(StateIsPaused());
  tick += 5;
  EXPECT_EQ(StateGetTime(1), 35u);
}

TEST_F(StateTest, ResumeActsOnlyOnAPausedState) {
  addState(1);
  StateChange(1);
  tick += 70;
  StateResume();  // not paused: the clock must not lose its 70 ms
  tick += 10;
  EXPECT_EQ(StateGetTime(1), 80u);
  StatePause();
  // A second pause must leave the stored 80 alone, and the clock stays stopped for the next 10
  // ticks.
  StatePause();
  tick += 10;
  EXPECT_EQ(StateGetTime(1), 80u);
}

// The frame loop pauses the state that is current, and resumes that very
// state even when another one became current meanwhile.
TEST_F(StateTest, PauseAndResumeOfAGivenState) {
  addState(1);
  addState(2);
  StateChange(1);
  tick += 20;
  StatePauseState(StateGetCurrent());
  StateChange(2);
  tick += 100;
  // Lifts the pause of a state that is not current. That must not start its clock: the time stays
  // 20 until state 1 is entered again, and then 3 more ticks give 23.
  StateResumeState(1);
  EXPECT_FALSE(StateIsPausedState(1));
  EXPECT_EQ(StateGetTime(1), 20u);  // not current: stored time
  EXPECT_EQ(StateGetTime(2), 100u);
  StateChange(1);
  tick += 3;
  EXPECT_EQ(StateGetTime(1), 23u);
  StateResumeState(42);  // no such state
  StatePauseState(42);
  EXPECT_FALSE(StateIsPausedState(42));
}

TEST_F(StateTest, SetAndResetTime) {
  addState(1);
  addState(2);
  StateChange(1);
  tick += 90;
  // Replaces the 90 ticks already counted and restarts the count at this tick, so 10 ticks later
  // the time is 5010 and not 5100.
  StateSetTime(1, 5000);
  tick += 10;
  EXPECT_EQ(StateGetTime(1), 5010u);
  StateResetTime(1);
  tick += 4;
  EXPECT_EQ(StateGetTime(1), 4u);
  StateSetTime(2, 777);  // not current: the stored time
  EXPECT_EQ(StateGetTime(2), 777u);
  StateSetTime(9, 1);  // no such state: nothing
  EXPECT_EQ(StateGetTime(9), 0u);
}

// The rows build on each other: the first gives state 1 its name, which the later "gAmE" for state
// 2 then collides with. Names are compared without regard to case and the message shows the
// upper-case form. After the collision state 2 can still take another name.
TEST_F(StateTest, SaveNames) {
  addState(1);
  addState(2);
  struct Case {
    stateId id;
    const char* name;
    bool ok;
    const char* line;  // the error line, or nullptr
  } cases[] = {
      {1, "Game", true, nullptr},
      {0, "X", false, "Error: StateSetSaveName - stateId 0 is invalid.\r\n"},
      {-5, "X", false, "Error: StateSetSaveName - stateId -5 is invalid.\r\n"},
      {8, "X", false, "Error: StateSetSaveName - State doesn't exist.\r\n"},
      {2, "gAmE", false, "Error: StateSetSaveName - Another state already has the name \"GAME\".\r\n"},
      {1, "game", true, nullptr},  // its own name again
      {2, "Options", true, nullptr},
  };
  for (const Case& c : cases) {
    // Remembering the log's length lets each case look at just the text its own call added; a call
    // that succeeds must add none.
    size_t before = log().size();
    EXPECT_EQ(StateSetSaveName(c.id, c.name), c.ok) << c.name;
    std::string added = log().substr(before);
    EXPECT_EQ(added, c.line ? c.line : "") << c.name;
  }
  EXPECT_EQ(StateFindByName("GAME"), 1);
  EXPECT_EQ(StateFindByName("options"), 2);
  EXPECT_EQ(StateFindByName("Other"), 0);
  EXPECT_EQ(StateFindByName(""), 0);
}

// The first variable of a new state meets an empty, sorted list.
TEST_F(StateTest, FirstVariableOfANewState) {
  addState(3);
  EXPECT_FALSE(StateVariableExists(3, "menu main fade in"));
  EXPECT_EQ(StateVariableGet(3, "menu main fade in").type, stateVarMissing);
  StateVariableSetBool(3, "menu main fade in", true);
  EXPECT_TRUE(StateVariableGetBool(3, "MENU MAIN FADE IN"));
}

// A text counts as true only when it spells "true" in any case, so "-42" is false although a
// non-zero integer is true. Texts that are not a whole 32-bit number read as 0, and string reads
// give the stored text unchanged.
TEST_F(StateTest, TypedReadsOfEveryType) {
  addState(1);
  StateVariableSetBool(1, "boolTrue", true);
  StateVariableSetBool(1, "boolFalse", false);
  StateVariableSetInteger(1, "five", 5);
  StateVariableSetInteger(1, "zero", 0);
  // Written as a subtraction because 2147483648 does not fit an int, so the lowest value has no
  // direct literal.
  StateVariableSetInteger(1, "negative", -2147483647 - 1);
  StateVariableSetString(1, "textTrue", "tRuE");
  StateVariableSetString(1, "textNumber", "-42");
  StateVariableSetString(1, "textWord", "12ab");
  // One more than the largest 32-bit value; it must read as 0 and not wrap to a negative number.
  StateVariableSetString(1, "textHuge", "2147483648");
  StateVariableSetString(1, "textEmpty", "");
  struct Case {
    const char* name;
    bool asBool;
    int32_t asInteger;
    const char* asString;
  } cases[] = {
      {"boolTrue", true, 1, "true"},
      {"boolFalse", false, 0, "false"},
      {"five", true, 5, "5"},
      {"zero", false, 0, "0"},
      {"negative", true, -2147483647 - 1, "-2147483648"},
      {"textTrue", true, 0, "tRuE"},
      {"textNumber", false, -42, "-42"},
      {"textWord", false, 0, "12ab"},
      {"textHuge", false, 0, "2147483648"},
      {"textEmpty", false, 0, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(StateVariableGetBool(1, c.name), c.asBool) << c.name;
    EXPECT_EQ(StateVariableGetInteger(1, c.name), c.asInteger) << c.name;
    EXPECT_EQ(StateVariableGetString(1, c.name), c.asString) << c.name;
  }
  // Many of the expected results equal what a missing variable gives (false, 0, empty text). The
  // silent log shows that the variables were really found.
  EXPECT_EQ(log().find("doesn't exist"), std::string::npos) << log();
}

TEST_F(StateTest, MissingVariablesLogWithTheCallersSpelling) {
  addState(1);
  // Gives the state one variable, so the misses below come from a search in a list that is not
  // empty.
  StateVariableSetInteger(1, "there", 1);
  EXPECT_FALSE(StateVariableGetBool(1, "Not There"));
  EXPECT_EQ(StateVariableGetInteger(1, "not there"), 0);
  EXPECT_EQ(StateVariableGetString(1, "NOT there"), "");
  EXPECT_FALSE(StateVariableExists(1, "not there"));  // never logs
  std::string text = log();
  // Matching the three lines as one run also checks their order and that nothing was logged
  // between them.
  EXPECT_NE(text.find("Error: StateVariableGet - Variable \"Not There\" doesn't exist for state.\r\n"
                      "Error: StateVariableGet - Variable \"not there\" doesn't exist for state.\r\n"
                      "Error: StateVariableGet - Variable \"NOT there\" doesn't exist for state.\r\n"),
            std::string::npos)
      << text;
}

TEST_F(StateTest, VariablesOfAMissingStateGiveMissingResultsSilently) {
  // Setting a variable does not create the state, so the value is dropped and each read below
  // finds nothing.
  StateVariableSetInteger(5, "x", 1);
  EXPECT_FALSE(StateVariableExists(5, "x"));
  EXPECT_EQ(StateVariableGet(5, "x").type, stateVarMissing);
  EXPECT_EQ(StateVariableGetString(5, "x"), "");
  EXPECT_EQ(StateVariableCount(5), 0);
  StateVariableDelete(5, "x");
  EXPECT_EQ(log().find("StateVariableGet"), std::string::npos);
}

TEST_F(StateTest, ASetCanChangeTheType) {
  addState(1);
  StateVariableSetInteger(1, "value", 12);
  // The same variable in another spelling: type, value and stored name are all replaced, and the
  // count stays 1.
  StateVariableSetString(1, "VALUE", "twelve");
  stateVar variable = StateVariableGet(1, "Value");
  EXPECT_EQ(variable.type, stateVarString);
  EXPECT_EQ(variable.name, "VALUE");
  EXPECT_EQ(variable.stringValue, "twelve");
  EXPECT_EQ(StateVariableCount(1), 1);
}

// Names appended after a sort are found by the linear search, and every name
// is found by the binary search once the list is sorted again.
TEST_F(StateTest, LookupsBeforeAndAfterSorting) {
  addState(1);
  std::vector<std::string> names;
  // 7919 shares no factor with 1000, so the 300 remainders all differ and come in scattered order:
  // v0, v919, v838 and so on. The final count of 301 depends on there being no duplicates.
  for (int i = 0; i < 300; ++i) names.push_back("v" + std::to_string((i * 7919) % 1000));
  for (size_t i = 0; i < names.size(); ++i) StateVariableSetInteger(1, names[i], static_cast<int32_t>(i));
  for (size_t i = 0; i < names.size(); i += 2) EXPECT_TRUE(StateVariableExists(1, names[i])) << names[i];
  EXPECT_EQ(StateVariableGetInteger(1, names[0]), 0);  // sorts
  // Sorts before the "v" names but is added after them, so it is out of place until the next sort.
  StateVariableSetString(1, "a late one", "x");
  EXPECT_TRUE(StateVariableExists(1, "A LATE ONE"));
  for (size_t i = 0; i < names.size(); ++i)
    EXPECT_EQ(StateVariableGetInteger(1, names[i]), static_cast<int32_t>(i)) << names[i];
  // The remainders end at 999, so this name cannot be among them.
  EXPECT_FALSE(StateVariableExists(1, "v1001"));
  EXPECT_EQ(StateVariableCount(1), 301);
}

TEST_F(StateTest, DeleteKeepsTheOrderOfTheOthers) {
  addState(1);
  for (const char* name : {"c", "a", "b", "d"}) StateVariableSetBool(1, name, true);
  // Puts the list in order before the delete. If the removal then disturbed that order, a lookup
  // relying on it could miss one of the remaining names.
  StateVariablesSort(1);
  StateVariableDelete(1, "B");
  StateVariableDelete(1, "missing");
  EXPECT_EQ(StateVariableCount(1), 3);
  for (const char* name : {"a", "c", "d"}) EXPECT_TRUE(StateVariableExists(1, name)) << name;
  EXPECT_FALSE(StateVariableExists(1, "b"));
}

TEST_F(StateTest, FreeAllForgetsEverything) {
  addState(1);
  StateChange(1);
  StateFreeAll();
  EXPECT_EQ(StateGetCurrent(), 0);
  EXPECT_FALSE(StateFind(1));
  // A second enter procedure for an existing state is refused, so success here shows the old one
  // is gone.
  EXPECT_TRUE(StateSetEnter(1, [](stateId) {}));  // a fresh record
}

}  // namespace
