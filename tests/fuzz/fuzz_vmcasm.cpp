// libFuzzer target for the script assembler: the input is source text. It is
// assembled (with the routine names collected, as the content builder asks),
// and what assembles is disassembled again; neither may crash or read out of
// bounds, whatever the text.
#include <cstdint>
#include <string>
#include <vector>

#include "vmcAssembler.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string source(reinterpret_cast<const char*>(data), size);
  std::string bytes, error, text;
  std::vector<vmcRoutineUse> uses;
  if (VmcAssemble(source, bytes, error, &uses)) VmcDisassemble(bytes, text, error);
  return 0;
}
