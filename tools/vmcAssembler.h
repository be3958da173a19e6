// vmcAssembler: the text form of compiled scripts, assembled with VmcWriter.
// The syntax is described in tools/README.md and at the top of
// vmcAssembler.cpp.
#pragma once

#include <string>

// Assembles source text into the bytes of a ".vmc" file. On failure returns
// false with "line N: what" in error.
bool VmcAssemble(const std::string& source, std::string& bytes, std::string& error);

// Prints a compiled script file back as source text that assembles to the
// same bytes. False with error for a file that cannot be read.
bool VmcDisassemble(const std::string& bytes, std::string& source, std::string& error);
