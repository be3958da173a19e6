#include <gtest/gtest.h>

#include <filesystem>

#include "platform.h"
#include "testSupport.h"

namespace {

TEST(PlatformPaths, ResolvesEveryComponentWhateverTheCase) {
  TestFolder folder;
  folder.write("game/Bin/Interface/Main.VMC", "x");
  std::string root = folder.root();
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
  EXPECT_FALSE(PlatformFileExists(root + "/game/Bin/Interface"));
  EXPECT_TRUE(PlatformDirectoryExists(root + "/GAME/bin"));
}

TEST(PlatformPaths, CreateReusesAFileThatDiffersOnlyInCase) {
  TestFolder folder;
  folder.write("user/Save/SaveGame1.sav", "old");
  int fd = PlatformFileCreate(folder.root() + "/user/save/savegame1.SAV");
  ASSERT_GE(fd, 0);
  PlatformFileWrite(fd, "new", 3);
  PlatformFileClose(fd);
  EXPECT_EQ(folder.read("user/Save/SaveGame1.sav"), "new");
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
  std::sort(archives.begin(), archives.end());
  EXPECT_EQ(archives, (std::vector<std::string>{"a.KVP", "b.kvp"}));
  auto patches = PlatformFindFiles(folder.game(), "Patch*", true);
  std::sort(patches.begin(), patches.end());
  EXPECT_EQ(patches, (std::vector<std::string>{"PATCH000001", "patch000002"}));
}

TEST(PlatformFiles, FailingWritesAreReported) {
  TestFolder folder;
  int fd = PlatformFileCreate(folder.root() + "/f");
  PlatformTestFailWritesAfter(4);
  EXPECT_EQ(PlatformFileWrite(fd, "abcd", 4), 4);
  EXPECT_EQ(PlatformFileWrite(fd, "e", 1), -1);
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
  for (const Case& c : cases) EXPECT_EQ(PlatformLibraryName(c.name), c.library);
  EXPECT_TRUE(PlatformLibraryAvailable("opengl32.dll"));
  EXPECT_FALSE(PlatformLibraryAvailable("nosuchlibrary.dll"));
}

TEST(PlatformTime, TickSourceCanBeReplacedAndWraps) {
  uint32_t now = 0xFFFFFFF0u;
  PlatformTestSetTickSource([&] { return now; });
  uint32_t start = PlatformTickCount();
  now += 0x20;  // wraps past zero
  EXPECT_EQ(PlatformTickCount() - start, 0x20u);
  PlatformTestSetTickSource({});
  uint32_t a = PlatformTickCount();
  PlatformSleep(20);
  EXPECT_GE(PlatformTickCount() - a, 19u);
}

TEST(PlatformFolders, XdgFoldersAndFallbacks) {
  TestFolder folder;
  PlatformTestResetFolders();
  std::string home = folder.root() + "/home";
  std::filesystem::create_directories(home + "/.config");
  setenv("HOME", home.c_str(), 1);
  unsetenv("XDG_DATA_HOME");
  unsetenv("XDG_CONFIG_HOME");
  EXPECT_EQ(PlatformShellFolder(PlatformFolder::LocalAppData, true), home + "/.local/share/");
  EXPECT_TRUE(std::filesystem::is_directory(home + "/.local/share"));
  EXPECT_EQ(PlatformShellFolder(PlatformFolder::Desktop, false), home + "/Desktop/");
  folder.write("home/.config/user-dirs.dirs",
               "# comment\nXDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\nXDG_PICTURES_DIR=\"$HOME/Bilder\"\n");
  EXPECT_EQ(PlatformShellFolder(PlatformFolder::Desktop, false), home + "/Schreibtisch/");
  EXPECT_EQ(PlatformShellFolder(PlatformFolder::Pictures, true), home + "/Bilder/");
  setenv("XDG_DATA_HOME", (home + "/data").c_str(), 1);
  EXPECT_EQ(PlatformShellFolder(PlatformFolder::LocalAppData, false), home + "/data/");
  unsetenv("XDG_DATA_HOME");
}

}  // namespace
