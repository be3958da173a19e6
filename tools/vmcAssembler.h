// vmcAssembler: the text form of compiled scripts, assembled with VmcWriter.
// The syntax is described in tools/README.md and at the top of
// vmcAssembler.cpp.
#pragma once

#include <string>
#include <vector>

// A routine name that the source names, and the line that names it; content
// tools check the names against the game's routine table. kind is "" for a
// CALLAPP or a "routine" line, "render" for a Render object's
// appRoutineName, "objectRender" and "inObject" for an AppObj object's
// scriptRender and scriptInObject (fields left empty name nothing).
struct vmcRoutineUse {
  std::string name;
  int line = 0;
  std::string kind;
};

// Assembles source text into the bytes of a ".vmc" file. On failure returns
// false with "line N: what" in error: the line of the mistake and what was
// expected there. Nothing that does not fit the file (a text longer than its
// length field, an object or routine number past 65535) is cut: it fails.
// When uses is given it receives every routine name the source names.
bool VmcAssemble(const std::string& source, std::string& bytes, std::string& error,
                 std::vector<vmcRoutineUse>* uses = nullptr);

// Prints a compiled script file back as source text that assembles to the
// same bytes. False with error for a file that cannot be read.
bool VmcDisassemble(const std::string& bytes, std::string& source, std::string& error);
