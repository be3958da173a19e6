// The author reference page that the build writes (doc/AuthorReference.md)
// against the game's own registration: every routine, render procedure,
// application-object hook and built-in has its row, and no row names a
// routine the game does not register. The name list beside it holds exactly
// the callable routines and the hooks. The page is found through
// PALLWICK_BUILD_DIR; the tests skip when it has not been written.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include "UntGameRoutines.h"
#include "fwkScript.h"
#include "fwkUtilities.h"

namespace {

std::string BuildFile(const std::string& relative) {
  const char* build = std::getenv("PALLWICK_BUILD_DIR");
  if (!build) return "";
  std::ifstream in(std::string(build) + "/" + relative, std::ios::binary);
  if (!in) return "";
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class RoutineReferenceTest : public testing::Test {
 protected:
  void SetUp() override {
    page = BuildFile("doc/AuthorReference.md");
    names = BuildFile("doc/routines.txt");
    if (page.empty()) GTEST_SKIP() << "the author reference is not built";
    GameRoutinesRegister();
  }
  std::string page, names;
};

TEST_F(RoutineReferenceTest, ListsEveryRoutineTheGameRegisters) {
  std::vector<std::string> expected = ScriptRoutineNames();
  for (const auto& list : {ScriptAppObjRenderNames(), ScriptAppObjInObjectNames()})
    expected.insert(expected.end(), list.begin(), list.end());
  ASSERT_FALSE(expected.empty());
  for (const std::string& name : expected) EXPECT_NE(page.find("| `" + name + "` |"), std::string::npos) << name;
  for (int32_t n = 0; n <= scriptSystemRoutineLast; ++n)
    EXPECT_NE(page.find("| " + std::to_string(n) + " | `" + ScriptSystemRoutineName(n) + "` |"), std::string::npos)
        << n;

  // And nothing else: every App row is a registered name.
  std::set<std::string> registered;
  for (const std::string& name : expected) registered.insert(UtilUpperCase(name));
  std::regex row("\\| `(App[A-Za-z0-9]*)` \\|");
  for (auto it = std::sregex_iterator(page.begin(), page.end(), row); it != std::sregex_iterator(); ++it)
    EXPECT_TRUE(registered.count(UtilUpperCase((*it)[1].str()))) << (*it)[1].str();
}

TEST_F(RoutineReferenceTest, TheNameListHoldsTheRoutinesAndHooks) {
  std::set<std::string> listed;
  std::istringstream in(names);
  std::string line;
  while (std::getline(in, line))
    if (!line.empty()) listed.insert(line);
  std::set<std::string> expected;
  const std::vector<std::string> all = ScriptRoutineNames();
  for (size_t i = 0; i < all.size(); ++i)
    expected.insert(ScriptRoutineKindGet(static_cast<int32_t>(i)) == scriptRoutineRenderProcedure
                        ? "render: " + all[i]
                        : all[i]);
  for (const std::string& name : ScriptAppObjRenderNames()) expected.insert("objectRender: " + name);
  for (const std::string& name : ScriptAppObjInObjectNames()) expected.insert("inObject: " + name);
  EXPECT_EQ(listed, expected);
  EXPECT_TRUE(listed.count("AppLog"));
}

}  // namespace
