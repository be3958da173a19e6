// The program's entry point: remembers the command line for the platform
// layer and hands over to the launcher.
#include "UntMain.h"
#include "platform.h"

int main(int argc, char** argv) {
  PlatformInitProcess(argc, argv);
  return MainRun();
}
