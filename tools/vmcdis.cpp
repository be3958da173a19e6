// vmcdis: prints a compiled script file as assembler source.
//   vmcdis input.vmc [output.vms]
#include <fstream>
#include <iostream>
#include <sstream>

#include "vmcAssembler.h"

// Disassembles the whole file in memory before any output starts, so a file that fails to load
// prints only an error and leaves an existing output file alone.
int main(int argc, char** argv) {
  if (argc != 2 && argc != 3) {
    std::cerr << "usage: vmcdis input.vmc [output.vms]\n";
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::cerr << "vmcdis: cannot read " << argv[1] << "\n";
    return 1;
  }
  std::stringstream bytes;
  bytes << in.rdbuf();
  std::string source, error;
  if (!VmcDisassemble(bytes.str(), source, error)) {
    std::cerr << argv[1] << ": " << error << "\n";
    return 1;
  }
  // argc counts the program name, so 2 means no output path was given.
  if (argc == 2) {
    std::cout << source;
    return 0;
  }
  std::ofstream out(argv[2], std::ios::binary);
  out << source;
  // A failed open also leaves the stream false here, giving 1.
  return out ? 0 : 1;
}
