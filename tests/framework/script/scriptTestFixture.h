// Shared fixture of the script tests: a test folder with the framework core
// and the script module started, fixtures written with VmcWriter, and the
// error lines the log gained since a mark.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fwkLog.h"
#include "fwkScript.h"
#include "testSupport.h"
#include "fwkState.h"
#include "vmcAssembler.h"
#include "vmcWriter.h"

class ScriptFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    CoreStart();
    ScriptInit();
    MarkLog();
  }
  void TearDown() override {
    ScriptFinal();
    CoreStop();
  }

  // Writes the bytes as a content file and loads it.
  scriptID Load(const std::string& bytes, const std::string& name = "test.vmc") {
    folder.write("game/" + name, bytes);
    return ScriptLoad(name);
  }
  scriptID Load(VmcWriter& writer, const std::string& name = "test.vmc") {
    std::string bytes, error;
    EXPECT_TRUE(writer.Build(bytes, error)) << error;
    return Load(bytes, name);
  }

  void MarkLog() { logMark = LogText().size(); }
  std::string LogText() const { return FileText(folder.dataFolder() + "results.log"); }
  // The "Error: " lines logged since the mark, without the prefix.
  std::vector<std::string> Errors() const {
    std::string text = LogText();
    text = text.size() > logMark ? text.substr(logMark) : std::string();
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
      size_t end = text.find('\n', start);
      if (end == std::string::npos) end = text.size();
      std::string line = text.substr(start, end - start);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      size_t at = line.find("Error: ");
      if (at != std::string::npos) lines.push_back(line.substr(at + 7));
      start = end + 1;
    }
    return lines;
  }

  std::vector<scriptValue> MainStack(scriptID id) const { return ScriptThreadStackGet(id, -1); }

  TestFolder folder;
  size_t logMark = 0;
};

inline bool SameValue(const scriptValue& a, const scriptValue& b) {
  if (a.type != b.type) return false;
  switch (a.type) {
    case scriptValueInteger: return a.integer == b.integer;
    case scriptValueBoolean: return a.boolean == b.boolean;
    default: return a.text == b.text;
  }
}

inline std::string Describe(const scriptValue& v) {
  switch (v.type) {
    case scriptValueInteger: return "int " + std::to_string(v.integer);
    case scriptValueBoolean: return v.boolean ? "bool true" : "bool false";
    default: return "string \"" + v.text + "\"";
  }
}
