/*
 * These cases drive the platform layer through real effects: raised signals, files on disk,
 * environment variables and loaded libraries. Much of what they touch is shared by the whole
 * process: caught signals, the write limit, the tick source and the environment. Cases that cannot
 * undo such a change run it in a child process and report through the exit code. The path cases
 * write files through TestFolder, then ask for them by other spellings, so they need a file system
 * that tells upper and lower case apart.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <ctime>
#include <filesystem>

#include "platform.h"
#include "testSupport.h"

namespace {

// Each case runs in a child process: a caught signal stays caught for the
// rest of the process.
TEST(PlatformTermination, TheFirstSignalIsRememberedAndASecondEndsAtOnce) {
  EXPECT_EQ(PlatformTerminationSignalName(SIGINT), "SIGINT");
  EXPECT_EQ(PlatformTerminationSignalName(SIGTERM), "SIGTERM");
  // A signal outside the two that are caught gives an empty name.
  EXPECT_EQ(PlatformTerminationSignalName(SIGHUP), "");
  // The child's exit codes tell failures apart: 2 means a signal was noted before one was raised,
  // 3 that the remembered signal is not the raised one, 4 that the second signal did not end the
  // process. Catching twice must change nothing: the first signal is still only remembered.
  for (int signal : {SIGINT, SIGTERM}) {
    // The first one is only remembered: the process goes on to end in order.
    EXPECT_EXIT(
        {
          PlatformTerminationCatch();
          PlatformTerminationCatch();
          if (PlatformTerminationSignal() != 0) ::_exit(2);
          std::raise(signal);
          ::_exit(PlatformTerminationSignal() == signal ? 0 : 3);
        },
        testing::ExitedWithCode(0), "")
        << PlatformTerminationSignalName(signal);
    // A second, of either kind, ends the process as the signal would have.
    EXPECT_EXIT(
        {
          PlatformTerminationCatch();
          std::raise(signal);
          std::raise(signal == SIGINT ? SIGTERM : SIGINT);
          ::_exit(4);
        },
        testing::KilledBySignal(signal == SIGINT ? SIGTERM : SIGINT), "")
        << PlatformTerminationSignalName(signal);
  }
}

TEST(PlatformPaths, ResolvesEveryComponentWhateverTheCase) {
  TestFolder folder;
  folder.write("game/Bin/Interface/Main.VMC", "x");
  std::string root = folder.root();
  // Backslashes count as separators and come back as slashes. In the last row "Missing" matches no
  // folder, so the name comes back as it was given instead of empty.
  struct Case {
    std::string name;
    std::string expected;
  } cases[] = {
      {root + "/game/Bin/Interface/Main.VMC", root + "/game/Bin/Interface/Main.VMC"},
      {root + "/game\\bin\\INTERFACE\\main.vmc", root + "/game/Bin/Interface/Main.VMC"},
      {root + "/GAME/BIN/interface/MAIN.vmc", root + "/game/Bin/Interface/Main.VMC"},
      {root + "/game/Bin/Missing/Main.VMC", root + "/game/Bin/Missing/Main.VMC"},
  };
  for (const Case& c : cases) EXPECT_EQ(PlatformResolvePath(c.name), c.expected) << c.name;
  EXPECT_TRUE(PlatformFileExists(root + "/game\\BIN\\interface\\main.vmc"));
  // An existing folder is not a file, even when its spelling is exact.
  EXPECT_FALSE(PlatformFileExists(root + "/game/Bin/Interface"));
  EXPECT_TRUE(PlatformDirectoryExists(root + "/GAME/bin"));
}

// Folders whose names differ only in case, as unpacking an archive made on a
// case-blind system leaves them: every file is found by every spelling; the
// exact spelling wins, then the spellings in byte order ("BIN" < "Bin" < "bin").
TEST(PlatformPaths, CaseVariantFoldersDoNotHideEachOther) {
  TestFolder folder;
  // Three sibling folders differ only in case. Each of a, b and c lies in just one of them, while
  // the "same" file is in all three, spelled "SAME.txt" in "bin".
  folder.write("game/Bin/Interface/a.txt", "a");
  folder.write("game/bin/interface/b.txt", "b");
  folder.write("game/BIN/Interface/c.txt", "c");
  folder.write("game/Bin/Interface/same.txt", "Bin");
  folder.write("game/BIN/Interface/same.txt", "BIN");
  folder.write("game/bin/interface/SAME.txt", "bin");
  const std::string game = folder.root() + "/game/";
  // A folder without the file does not end the search: "Bin/Interface/b.txt" is not in "Bin", so
  // it is found in "bin". "bIN/interface/same.txt" fits no folder exactly, so "BIN" wins by byte
  // order. "bin/interface/same.txt" stays in "bin", because the exact folder counts before the
  // exact file name.
  struct Case {
    const char* name;
    const char* found;  // under game/
  } cases[] = {
      {"Bin/Interface/a.txt", "Bin/Interface/a.txt"},   {"BIN/INTERFACE/A.TXT", "Bin/Interface/a.txt"},
      {"bin\\interface\\a.txt", "Bin/Interface/a.txt"}, {"Bin/Interface/b.txt", "bin/interface/b.txt"},
      {"BIN/Interface/B.TXT", "bin/interface/b.txt"},   {"bin/interface/c.txt", "BIN/Interface/c.txt"},
      {"Bin/INTERFACE/c.txt", "BIN/Interface/c.txt"},   {"Bin/Interface/same.txt", "Bin/Interface/same.txt"},
      {"bin/interface/SAME.txt", "bin/interface/SAME.txt"}, {"BIN/Interface/same.txt", "BIN/Interface/same.txt"},
      {"bIN/interface/same.txt", "BIN/Interface/same.txt"}, {"bin/interface/same.txt", "bin/interface/SAME.txt"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PlatformResolvePath(game + c.name), game + c.found) << c.name;
    EXPECT_TRUE(PlatformFileExists(game + c.name)) << c.name;
  }
  EXPECT_FALSE(PlatformFileExists(game + "bin/interface/d.txt"));
  // A new file goes beside an existing one of the same spelling, into the
  // first folder found when none exists.
  EXPECT_EQ(PlatformResolveForCreate(game + "BIN/INTERFACE/C.TXT"), game + "BIN/Interface/c.txt");
  // No folder holds new.txt, so the exactly spelled "bin" is taken, and below it "Interface"
  // becomes the existing "interface".
  EXPECT_EQ(PlatformResolveForCreate(game + "bin/Interface/new.txt"), game + "bin/interface/new.txt");
}

// The index of a folder's names follows the folder: files added or removed
// after a lookup are seen by the next one, also in a folder that had not
// changed for a long time.
TEST(PlatformPaths, LookupsSeeFilesAddedAndRemoved) {
  TestFolder folder;
  folder.write("game/Old/kept.txt", "k");
  const std::string old = folder.root() + "/game/Old";
  timespec past[2] = {{::time(nullptr) - 3600, 0}, {::time(nullptr) - 3600, 0}};
  // This has to follow the writing of kept.txt, because adding an entry sets the folder's
  // modification time to the present again.
  ASSERT_EQ(::utimensat(AT_FDCWD, old.c_str(), past, 0), 0);
  // This miss comes before the file exists, so the later hit proves that an earlier answer is not
  // kept.
  EXPECT_FALSE(PlatformFileExists(old + "/NEW.TXT"));
  EXPECT_TRUE(PlatformFileExists(old + "/KEPT.TXT"));
  folder.write("game/Old/new.txt", "n");
  EXPECT_TRUE(PlatformFileExists(old + "/NEW.TXT"));
  std::filesystem::remove(old + "/kept.txt");
  EXPECT_FALSE(PlatformFileExists(old + "/KEPT.TXT"));
  // Each round asks just before and just after the file appears. The folder's modification time
  // may be the same at both moments, so comparing times alone would not reveal the change.
  for (int i = 0; i < 3; ++i) {
    std::string name = "quick" + std::to_string(i) + ".txt";
    EXPECT_FALSE(PlatformFileExists(old + "/" + name));
    folder.write("game/Old/" + name, "q");
    EXPECT_TRUE(PlatformFileExists(old + "/" + name)) << name;  // within the same tick of the clock
  }
}

TEST(PlatformPaths, CreateReusesAFileThatDiffersOnlyInCase) {
  TestFolder folder;
  folder.write("user/Save/SaveGame1.sav", "old");
  // Both the folder and the file are misspelled here, and each has to lead to the existing one.
  int fd = PlatformFileCreate(folder.root() + "/user/save/savegame1.SAV");
  ASSERT_GE(fd, 0);
  PlatformFileWrite(fd, "new", 3);
  PlatformFileClose(fd);
  EXPECT_EQ(folder.read("user/Save/SaveGame1.sav"), "new");
  // A second folder "save" beside "Save" would mean that only the file name was matched without
  // regard to case.
  EXPECT_FALSE(std::filesystem::exists(folder.root() + "/user/save"));
}

TEST(PlatformPaths, GlobsFoldCase) {
  TestFolder folder;
  folder.write("game/a.KVP", "");
  folder.write("game/b.kvp", "");
  folder.write("game/c.txt", "");
  folder.write("game/PATCH000001/x", "");
  folder.write("game/patch000002/x", "");
  auto archives = PlatformFindFiles(folder.game(), "*.kvp", false);
  // A folder listing has no promised order, so the names are sorted before comparing. Upper case
  // sorts first, which puts "PATCH000001" ahead of "patch000002".
  std::sort(archives.begin(), archives.end());
  EXPECT_EQ(archives, (std::vector<std::string>{"a.KVP", "b.kvp"}));
  auto patches = PlatformFindFiles(folder.game(), "Patch*", true);
  std::sort(patches.begin(), patches.end());
  EXPECT_EQ(patches, (std::vector<std::string>{"PATCH000001", "patch000002"}));
}

TEST(PlatformFiles, FailingWritesAreReported) {
  TestFolder folder;
  int fd = PlatformFileCreate(folder.root() + "/f");
  // The limit counts bytes: "abcd" uses up all four, and the next single byte fails with -1.
  PlatformTestFailWritesAfter(4);
  EXPECT_EQ(PlatformFileWrite(fd, "abcd", 4), 4);
  EXPECT_EQ(PlatformFileWrite(fd, "e", 1), -1);
  // A negative count lifts the limit. It must be lifted here, or writes in later cases of this
  // process would fail too. The final "abcde" shows that the failed write left nothing in the
  // file.
  PlatformTestFailWritesAfter(-1);
  EXPECT_EQ(PlatformFileWrite(fd, "e", 1), 1);
  PlatformFileClose(fd);
  EXPECT_EQ(folder.read("f"), "abcde");
  EXPECT_EQ(PlatformFileSeek(fd, -1), -1);
}

TEST(PlatformLibraries, MapsFrameworkNamesToLinuxLibraries) {
  struct Case {
    const char* name;
    const char* library;
  } cases[] = {{"opengl32.dll", "libGL.so.1"},       {"GLU32.DLL", "libGLU.so.1"},
               {"openal32.dll", "libopenal.so.1"},   {"wrap_oal.dll", "libopenal.so.1"},
               {"libogg.dll", "libogg.so.0"},        {"libvorbis.dll", "libvorbis.so.0"},
               {"libvorbisfile.dll", "libvorbisfile.so.3"}};
  // The lookup ignores case, as "GLU32.DLL" shows, and two names may lead to one library, as both
  // OpenAL names do.
  for (const Case& c : cases) EXPECT_EQ(PlatformLibraryName(c.name), c.library);
  EXPECT_TRUE(PlatformLibraryAvailable("opengl32.dll"));
  EXPECT_FALSE(PlatformLibraryAvailable("nosuchlibrary.dll"));
}

TEST(PlatformTime, TickSourceCanBeReplacedAndWraps) {
  // The start lies 16 below the wrap, so adding 0x20 leaves 0x10. Unsigned subtraction still gives
  // 0x10 - 0xFFFFFFF0 = 0x20, which is why elapsed time must be taken as a difference and not by
  // comparing two counts.
  uint32_t now = 0xFFFFFFF0u;
  PlatformTestSetTickSource([&] { return now; });
  uint32_t start = PlatformTickCount();
  now += 0x20;  // wraps past zero
  EXPECT_EQ(PlatformTickCount() - start, 0x20u);
  // The source refers to a local variable, so it has to be removed before the case returns.
  PlatformTestSetTickSource({});
  uint32_t a = PlatformTickCount();
  PlatformSleep(20);
  // One millisecond of slack is allowed for rounding. There is no upper bound, since a sleep may
  // last longer than asked.
  EXPECT_GE(PlatformTickCount() - a, 19u);
}

// The local time is the C library's, and the log's texts are made from it.
TEST(PlatformTime, LocalTimeAndItsTexts) {
  PlatformLocalTime t = PlatformLocalTimeNow();
  time_t seconds = ::time(nullptr);
  tm local{};
  ::localtime_r(&seconds, &local);
  // The C library counts years from 1900 and months from 0, hence the additions.
  EXPECT_EQ(t.year, local.tm_year + 1900);
  EXPECT_EQ(t.month, local.tm_mon + 1);
  EXPECT_EQ(t.day, local.tm_mday);
  EXPECT_EQ(t.hour, local.tm_hour);
  EXPECT_GE(t.millisecond, 0);
  EXPECT_LE(t.millisecond, 999);
  char date[32], clock[32];
  std::strftime(date, sizeof date, "%d/%m/%Y", &local);
  std::strftime(clock, sizeof clock, "%H:%M", &local);
  EXPECT_EQ(PlatformDateText(), date);
  // Only hours and minutes are compared, because the clock is read again for each text and the
  // seconds may have moved on. The length of 8 covers the seconds part.
  EXPECT_EQ(PlatformTimeText().substr(0, 5), clock);
  EXPECT_EQ(PlatformTimeText().size(), 8u);
}

TEST(PlatformFolders, XdgFoldersAndFallbacks) {
  TestFolder folder;
  PlatformTestResetFolders();
  std::string home = folder.root() + "/home";
  std::filesystem::create_directories(home + "/.config");
  setenv("HOME", home.c_str(), 1);
  unsetenv("XDG_DATA_HOME");
  unsetenv("XDG_CONFIG_HOME");
  // Without XDG_DATA_HOME the folder falls back to one below HOME. Passing true also creates it,
  // which the next check confirms.
  EXPECT_EQ(PlatformShellFolder(PlatformFolder::LocalAppData, true), home + "/.local/share/");
  EXPECT_TRUE(std::filesystem::is_directory(home + "/.local/share"));
  EXPECT_EQ(PlatformShellFolder(PlatformFolder::Desktop, false), home + "/Desktop/");
  // The file appears after Desktop was already looked up, so the next lookup has to read it and
  // not repeat the fallback. Its "$HOME" must be expanded and its comment line skipped.
  folder.write("home/.config/user-dirs.dirs",
               "# comment\nXDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\nXDG_PICTURES_DIR=\"$HOME/Bilder\"\n");
  EXPECT_EQ(PlatformShellFolder(PlatformFolder::Desktop, false), home + "/Schreibtisch/");
  EXPECT_EQ(PlatformShellFolder(PlatformFolder::Pictures, true), home + "/Bilder/");
  setenv("XDG_DATA_HOME", (home + "/data").c_str(), 1);
  EXPECT_EQ(PlatformShellFolder(PlatformFolder::LocalAppData, false), home + "/data/");
  // The variable would otherwise stay set for later cases in this process.
  unsetenv("XDG_DATA_HOME");
}

}  // namespace

// Fixed-step time is read from the environment once, so each case runs in a
// fresh process of its own.
class PlatformFixedTimeTest : public testing::Test {
 protected:
  // The "threadsafe" style starts the test program anew for each child. A plain fork would inherit
  // a time step that the parent had already read.
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

// Three steps of 20 ms give a tick count of 60, and the local time moves by the same amount: from
// noon exactly to noon and 60 ms.
TEST_F(PlatformFixedTimeTest, StepsAtEachPumpAndHoldsTheLocalTime) {
  EXPECT_EXIT(
      {
        ::setenv("PALLWICK_TIME_STEP", "20", 1);
        bool ok = PlatformFixedTime() && PlatformTickCount() == 0;
        for (int i = 0; i < 3; ++i) PlatformFixedTimeStep();
        ok = ok && PlatformTickCount() == 60;
        PlatformLocalTime t = PlatformLocalTimeNow();
        ok = ok && t.year == 2026 && t.month == 1 && t.day == 1 && t.hour == 12 && t.minute == 0 && t.second == 0 &&
             t.millisecond == 60;
        std::exit(ok ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

TEST_F(PlatformFixedTimeTest, ValuesOutsideTheRangeKeepTheSystemClock) {
  // 0 and 1001 lie just outside the range, and "20ms" shows that a number followed by text is
  // refused as a whole. The replaced source must still answer 777 after a step, so neither the
  // step nor the fixed clock has any effect.
  for (const char* value : {"0", "1001", "-5", "20ms", ""}) {
    SCOPED_TRACE(value);
    EXPECT_EXIT(
        {
          ::setenv("PALLWICK_TIME_STEP", value, 1);
          PlatformTestSetTickSource([] { return 777u; });
          PlatformFixedTimeStep();
          std::exit(!PlatformFixedTime() && PlatformTickCount() == 777u ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
  }
}
