#include "displaySupport.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

namespace {

pid_t serverPid = 0;
std::string displayName;

void stopServer() {
  if (serverPid > 0) {
    ::kill(serverPid, SIGTERM);
    ::waitpid(serverPid, nullptr, 0);
    serverPid = 0;
  }
}

}  // namespace

bool TestDisplayStart() {
  if (!displayName.empty()) return true;
  int fds[2];
  if (::pipe(fds) != 0) return false;
  pid_t pid = ::fork();
  if (pid < 0) return false;
  if (pid == 0) {
    ::close(fds[0]);
    std::string fd = std::to_string(fds[1]);
    // Quiet: the server's own chatter is not the test's.
    std::freopen("/dev/null", "w", stderr);
    ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1920x1080x24", "-nolisten", "tcp",
             static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(fds[1]);
  std::string number;
  char c;
  while (::read(fds[0], &c, 1) == 1 && c != '\n') number += c;
  ::close(fds[0]);
  if (number.empty()) {
    ::kill(pid, SIGTERM);
    ::waitpid(pid, nullptr, 0);
    return false;
  }
  serverPid = pid;
  std::atexit(stopServer);
  displayName = ":" + number;
  ::setenv("DISPLAY", displayName.c_str(), 1);
  ::setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
  return true;
}

std::string TestDisplayName() { return displayName; }

std::string TestArtefactFolder() {
  const char* build = std::getenv("PALLWICK_BUILD_DIR");
  std::string folder = std::string(build && *build ? build : ".") + "/artefacts/";
  std::error_code ignored;
  std::filesystem::create_directories(folder, ignored);
  return folder;
}
