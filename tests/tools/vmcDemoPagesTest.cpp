// Every page of the demo content: its source assembles, and the disassembly
// of the bytes assembles back to the very same bytes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "vmcAssembler.h"

namespace {

namespace fs = std::filesystem;

TEST(VmcDemoPages, EveryPageRoundTrips) {
  size_t pages = 0;
  const fs::path demo = fs::path(PALLWICK_TEST_SOURCE_DIR).parent_path() / "demo";
  for (const auto& entry : fs::recursive_directory_iterator(demo)) {
    if (entry.path().extension() != ".vms") continue;
    ++pages;
    SCOPED_TRACE(entry.path().string());
    std::ifstream in(entry.path(), std::ios::binary);
    std::stringstream source;
    source << in.rdbuf();
    std::string bytes, text, again, error;
    ASSERT_TRUE(VmcAssemble(source.str(), bytes, error)) << error;
    ASSERT_TRUE(VmcDisassemble(bytes, text, error)) << error;
    ASSERT_TRUE(VmcAssemble(text, again, error)) << error;
    EXPECT_TRUE(again == bytes) << text;
  }
  EXPECT_GT(pages, 0u);
}

}  // namespace
