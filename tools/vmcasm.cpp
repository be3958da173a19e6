// vmcasm: assembles a script source into a compiled script file.
//   vmcasm input.vms output.vmc
#include <fstream>
#include <iostream>
#include <sstream>

#include "vmcAssembler.h"

// Holds source and result in memory and opens the output only once assembly has succeeded, so a
// bad source leaves an existing output file untouched. Exit code 2 means wrong usage, 1 a failure.
int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: vmcasm input.vms output.vmc\n";
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::cerr << "vmcasm: cannot read " << argv[1] << "\n";
    return 1;
  }
  std::stringstream source;
  source << in.rdbuf();
  std::string bytes, error;
  if (!VmcAssemble(source.str(), bytes, error)) {
    std::cerr << argv[1] << ": " << error << "\n";
    return 1;
  }
  // Text mode on Windows would write each byte 10 as 13 10 and shift the addresses.
  std::ofstream out(argv[2], std::ios::binary);
  out << bytes;
  if (!out) {
    std::cerr << "vmcasm: cannot write " << argv[2] << "\n";
    return 1;
  }
  return 0;
}
