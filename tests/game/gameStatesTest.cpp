// The application states with assembled pages: the roads between the pages,
// the events each page's listener receives, the remembered states of the
// pause and the quit confirmation, the page load failures, the general
// script routines and the key routing.
#include <gtest/gtest.h>

#include "UntGame.h"
#include "UntGameInput.h"
#include "UntGameMusic.h"
#include "UntGameRoutines.h"
#include "UntGameSaves.h"
#include "UntGameStates.h"
#include "fwkGraphics.h"
#include "fwkInput.h"
#include "fwkInputInternal.h"
#include "fwkScript.h"
#include "fwkState.h"
#include "saveFileWriter.h"
#include "testSupport.h"
#include "vmcAssembler.h"

namespace {

struct Event {
  std::string page;
  int32_t code;
  std::string name;
  bool operator==(const Event&) const = default;
};

std::vector<Event> events;

int32_t testRecord(scriptID s, threadID t) {
  events.push_back({ScriptParameterGetString(s, t, 1), ScriptParameterGetInteger(s, t, 2),
                    ScriptParameterGetString(s, t, 3)});
  return 1;
}

// A page whose listener records every event with its tag; extra code runs
// from the label "call" when the page receives event 2 "RUN".
std::string pageSource(const std::string& tag, const std::string& onRun = "") {
  return "listener OnEvent\ncode\nmain:\n  ret\nOnEvent:\n  push $-2\n  push $-1\n  push \"" + tag +
         "\"\n  callapp TestRecord\n  pop\n  pop\n  pop\n  jne $-2, \"RUN\", done\n" + onRun + "done:\n  ret\n";
}

class GameStates : public testing::Test {
 protected:
  void SetUp() override {
    events.clear();
    CoreStart();
    InputInit();
    ScriptInit();
    ScriptAppRoutineRegister("TestRecord", testRecord);
    GameRoutinesRegister();
    GameStatesRegister();
  }
  void TearDown() override {
    StateChange(0);
    GameStatesUnloadAll();
    MusicClear();
    ScriptFinal();
    InputFinal();
    CoreStop();
  }

  void page(const std::string& path, const std::string& tag, const std::string& onRun = "") {
    std::string bytes, error;
    ASSERT_TRUE(VmcAssemble(pageSource(tag, onRun), bytes, error)) << error;
    folder.write("game/Bin/Interface/" + path, bytes);
  }

  void allPages() {
    page("Main/Scripts/initial.vmc", "INITIAL");
    page("Main/Scripts/background.vmc", "BACKGROUND");
    page("Main/Scripts/mainmenu.vmc", "MENU");
    page("Main/Scripts/options.vmc", "OPTIONS");
    page("Main/Scripts/special.vmc", "SPECIAL");
    page("Credits/Scripts/credits.vmc", "CREDITS");
    page("Pause/Scripts/pause.vmc", "PAUSE");
    page("Quit/Scripts/quit.vmc", "QUIT", "  callapp AppDontQuit\n");
    page("Journal/Scripts/journal.vmc", "JOURNAL");
  }

  // Changes state as a script routine would, inside the state's update.
  void go(int32_t state) {
    StateChange(state);
    StateUpdate();
  }

  // Sends event 2 "RUN" to the current state's page and lets the frame run.
  void run() {
    ScriptEventSend(GameStatePage(StateGetCurrent()), 2, "RUN");
    StateUpdate();
  }

  std::string log() const { return FileText(folder.dataFolder() + "results.log"); }

  // A raw event of the key of that name on the menu set, as the keyboard
  // hook queues it.
  static void key(const char* name, int32_t value) {
    for (inputCode code = 1; code <= inputCodeLastKey; ++code)
      if (InputCodeName(code) == name) return InputEventAdd(InputSetGetMenu(), code, value);
  }

  TestFolder folder;
};

TEST_F(GameStates, RoadsThroughTheMenuPagesDeliverTheirEvents) {
  allPages();
  go(stateMainInitial);
  go(stateMainMenu);
  go(stateCredits);
  go(stateMainMenu);
  go(stateQuitConfirm);
  run();  // the quit page answers "AppDontQuit"
  StateUpdate();
  EXPECT_EQ(StateGetCurrent(), stateMainMenu);
  go(stateMainOptions);
  go(stateMainMenu);
  std::vector<Event> expected = {
      {"INITIAL", 1, "APPSCRIPTENTER"},
      {"MENU", 1, "APPSCRIPTENTER"},       {"BACKGROUND", 1, "APPSCRIPTENTER"},
      {"CREDITS", 1, "APPSCRIPTENTER"},
      {"MENU", 1, "APPSCRIPTENTER"},       {"BACKGROUND", 1, "APPSCRIPTENTER"},
      {"QUIT", 1, "FROM MENU"},            {"QUIT", 2, "RUN"},
      {"MENU", 1, "APPSCRIPTENTER"},       {"BACKGROUND", 1, "APPSCRIPTENTER"},
      {"OPTIONS", 1, "APPSCRIPTENTER"},    {"BACKGROUND", 1, "APPSCRIPTENTER"},
      {"MENU", 1, "APPSCRIPTENTER"},       {"BACKGROUND", 1, "APPSCRIPTENTER"},
  };
  EXPECT_EQ(events.size(), expected.size());
  for (size_t i = 0; i < std::min(events.size(), expected.size()); ++i)
    EXPECT_EQ(events[i], expected[i]) << i << ": " << events[i].page << " " << events[i].code << " "
                                      << events[i].name;
  EXPECT_EQ(log().find("Error:"), std::string::npos) << log();
}

TEST_F(GameStates, ThePauseAndTheQuitPageRememberWhatIsBeneath) {
  allPages();
  go(stateJournal);
  go(statePaused);
  EXPECT_EQ(GameStateBeforePause(), stateJournal);
  go(stateQuitConfirm);
  EXPECT_EQ(GameStateBeforeQuit(), statePaused);
  EXPECT_EQ(events.back(), (Event{"QUIT", 1, "FROM GAME"}));  // the pause came from the journal
  run();  // AppDontQuit: back to the pause, which keeps its state beneath
  StateUpdate();
  EXPECT_EQ(StateGetCurrent(), statePaused);
  EXPECT_EQ(GameStateBeforePause(), stateJournal);
}

TEST_F(GameStates, APageThatCannotLoadEndsInTheErrorState) {
  struct Case {
    int32_t state;
    const char* line;
  } cases[] = {
      {stateMainInitial, "AppStateMainInitialEnter - Unable to load main initial script."},
      {stateMainMenu, "AppStateMainMenuEnter - Unable to load background script."},
      {stateMainSpecial, "AppStateMainSpecialEnter - Unable to load background script for special features."},
      {stateCredits, "AppStateCreditsEnter - Unable to load credits script."},
      {stateJournalSuspects, "AppStateJournalEnter - Unable to load journal script."},
      {statePaused, "AppStatePausedEnter - Unable to load pause script."},
      {stateQuitConfirm, "AppStateQuitConfirmEnter - Unable to load quit confirmation script."},
  };
  for (const Case& c : cases) {
    StateChange(0);
    go(c.state);
    StateUpdate();
    EXPECT_EQ(StateGetCurrent(), stateError) << c.line;
    EXPECT_NE(log().find("Error: " + std::string(c.line) + "\r\n"), std::string::npos) << c.line;
  }
  page("Main/Scripts/background.vmc", "BACKGROUND");
  StateChange(0);
  go(stateMainMenu);
  StateUpdate();
  EXPECT_NE(log().find("Error: AppStateMainMenuEnter - Unable to load main menu script.\r\n"), std::string::npos);
}

TEST_F(GameStates, GeneralRoutines) {
  allPages();
  folder.write("game/debug.ini", "[Debug]\r\nLevel=12\r\nWord=x\r\n");
  page("Main/Scripts/mainmenu.vmc", "MENU",
       "  push 0\n  push 7\n  push \"Level\"\n  callapp AppDebugSettingInteger\n"
       "  push $+0\n  push 0\n  push \"Level\"\n  callapp TestRecord\n  pop\n  pop\n  pop\n"
       "  pop\n  pop\n  pop\n"
       "  push 0\n  push 7\n  push \"Word\"\n  callapp AppDebugSettingInteger\n"
       "  push $+0\n  push 0\n  push \"Word\"\n  callapp TestRecord\n  pop\n  pop\n  pop\n"
       "  pop\n  pop\n  pop\n  push \"a line from a page\"\n  callapp AppLog\n  pop\n"
       "  callapp AppResume\n  callapp AppCredits\n");
  go(stateMainMenu);
  events.clear();
  run();
  ASSERT_GE(events.size(), 3u);
  EXPECT_EQ(events[1], (Event{"Level", 0, "12"}));
  EXPECT_EQ(events[2], (Event{"Word", 0, "7"}));  // not a whole number: the default
  EXPECT_NE(log().find("\r\na line from a page\r\n"), std::string::npos);
  EXPECT_EQ(StateGetCurrent(), stateCredits);  // AppResume outside the pause did nothing
}

// Quick load: the autosave when there is one goes on to the loading state; no
// autosave or a refused one goes back to the main menu; a game start that
// cannot run leaves the fatal state that it asked for.
TEST_F(GameStates, QuickLoadTakesTheAutosave) {
  allPages();
  std::string start, error;
  ASSERT_TRUE(VmcAssemble("code\nmain:\n  ret\n", start, error)) << error;
  folder.write("game/Bin/gameStart.vmc", start);
  FileBuildSaveList();
  GameControlsRegister();
  // F9 in the game takes the autosave; in the pause it does nothing, and
  // without an autosave nowhere.
  auto f9 = [&] {
    key("F9", 100);
    StateUpdate();
    key("F9", 0);
    StateUpdate();
  };
  go(stateJournal);
  f9();
  EXPECT_EQ(StateGetCurrent(), stateJournal);
  go(stateQuickLoad);
  EXPECT_EQ(StateGetCurrent(), stateMainMenu);

  folder.write("user/Pallwick/autosave.sav", SaveFileBytes(SaveFixture{}));
  FileBuildSaveList();
  go(statePaused);
  f9();
  EXPECT_EQ(StateGetCurrent(), statePaused);
  go(stateGame);
  f9();
  EXPECT_EQ(StateGetCurrent(), stateQuickLoad);
  StateUpdate();
  EXPECT_EQ(StateGetCurrent(), stateLoading);
  EXPECT_EQ(StateVariableGetString(stateGame, "Script Room File"), "Street");

  folder.write("user/Pallwick/autosave.sav", "damaged since the list was built");
  go(stateQuickLoad);
  EXPECT_EQ(StateGetCurrent(), stateMainMenu);

  folder.write("user/Pallwick/autosave.sav", SaveFileBytes(SaveFixture{}));
  PlatformDeleteFile(folder.game() + "Bin/gameStart.vmc");
  go(stateQuickLoad);
  EXPECT_EQ(StateGetCurrent(), stateError);
  FileSaveImagesRelease();
}

TEST_F(GameStates, KeysReachThePageAsText) {
  allPages();
  go(stateMainMenu);
  events.clear();
  scriptID target = GameStatePage(stateMainMenu);
  key("A", 100);
  GameInputMenu(target);
  key("Left Shift", 100);  // Shift counts while it is down when the keys are routed
  key("2", 100);
  key("2", 0);
  GameInputMenu(target);
  key("Left Shift", 0);
  key("Space", 100);
  key("Backspace", 100);
  key("Left Arrow", 100);
  key("Enter", 0);
  GameInputMenu(target);
  std::vector<Event> expected = {{"MENU", 2, "a"}, {"MENU", 2, "@"}, {"MENU", 2, " "},
                                 {"MENU", 2, "BACKSPACE"}, {"MENU", 2, "ENTER"}};
  EXPECT_EQ(events, expected);
}

// Keys typed in one instant (all their downs and ups within one frame, as a
// quick player or xdotool's "alt+Return" sends them) read as keys held over
// several frames: Alt and Shift count as down where they were down among the
// frame's events.
TEST_F(GameStates, AltAndShiftCountWhereTheyWereAmongTheFramesEvents) {
  allPages();
  go(stateMainOptions);
  events.clear();
  auto keys = [&](std::initializer_list<std::pair<const char*, int32_t>> list) {
    for (const auto& [name, value] : list) key(name, value);
    GameInputMenu(GameStatePage(stateMainOptions));
  };
  bool fullscreen = GraphicsFullscreenGet();
  keys({{"Left Alt", 100}, {"Enter", 100}, {"Enter", 0}, {"Left Alt", 0}});
  EXPECT_NE(GraphicsFullscreenGet(), fullscreen);
  keys({{"Left Alt", 100}, {"Enter", 100}, {"Left Alt", 0}, {"Enter", 0}});  // as xdotool lets go
  keys({{"Right Alt", 100}, {"Right Alt", 0}, {"Enter", 100}, {"Enter", 0}});  // Alt went up first
  keys({{"Left Shift", 100}, {"2", 100}, {"Left Shift", 0}, {"2", 0}, {"3", 100}});
  keys({{"Right Alt", 100}});  // held from an earlier frame
  keys({{"Enter", 100}, {"Enter", 0}, {"Right Alt", 0}});
  keys({{"Left Alt", 100}, {"Enter", 100}});  // Alt lifted a frame before Enter
  keys({{"Left Alt", 0}});
  keys({{"Enter", 0}});
  keys({{"Enter", 100}, {"Enter", 0}});  // a plain Enter after it
  EXPECT_EQ(GraphicsFullscreenGet(), fullscreen);  // four toggles
  const Event toggle = {"OPTIONS", 5, "APPFULLSCREENTOGGLE"};
  std::vector<Event> expected = {toggle, toggle, {"OPTIONS", 2, "ENTER"}, {"OPTIONS", 2, "@"},
                                 {"OPTIONS", 2, "3"}, toggle, toggle, {"OPTIONS", 2, "ENTER"}};
  EXPECT_EQ(events, expected);
}

}  // namespace
