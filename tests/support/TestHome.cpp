/*
 * Gives the test process a temporary folder and each case a subfolder of it, with QUELMO_HOME
 * naming whichever is in use. makeTestHome must come first, because the case folders and the
 * server settings file are placed under the path it stores. The settings send default connections
 * to a port that this process holds closed.
 */
#include "tests/support/TestHome.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <system_error>

namespace testsupport {

namespace {
// The process's folder (the default server settings live there) and the
// data root of the running case inside it.
std::filesystem::path& processHomeSlot() {
  static std::filesystem::path home;
  return home;
}
std::filesystem::path& caseHomeSlot() {
  static std::filesystem::path home;
  return home;
}
// Between cases the case slot is empty, so callers get the process's folder.
std::filesystem::path& homeSlot() { return caseHomeSlot().empty() ? processHomeSlot() : caseHomeSlot(); }

// Only the variable's presence counts: even an empty value keeps the folders.
bool keepTestHome() { return std::getenv("QUELMO_KEEP_TEST_HOME") != nullptr; }
}  // namespace

void makeTestHome() {
  std::string pattern = (std::filesystem::temp_directory_path() / "quelmo-test-XXXXXX").string();
  // mkdtemp replaces the X's in place, so pattern holds the real path afterwards.
  if (mkdtemp(pattern.data()) == nullptr) std::abort();
  processHomeSlot() = pattern;
  setenv("QUELMO_HOME", pattern.c_str(), 1);
}

void removeTestHome() {
  std::error_code ec;
  if (!processHomeSlot().empty() && !keepTestHome()) std::filesystem::remove_all(processHomeSlot(), ec);
}

void beginCaseHome() {
  // Never reset, so folders kept from earlier cases (case-1, case-2) are not reused.
  static int cases = 0;
  caseHomeSlot() = processHomeSlot() / ("case-" + std::to_string(++cases));
  std::filesystem::create_directories(caseHomeSlot());
  setenv("QUELMO_HOME", caseHomeSlot().c_str(), 1);
}

void endCaseHome() {
  setenv("QUELMO_HOME", processHomeSlot().c_str(), 1);
  // With an error code, a failed removal does not throw out of the tear-down.
  std::error_code ec;
  if (!caseHomeSlot().empty() && !keepTestHome()) std::filesystem::remove_all(caseHomeSlot(), ec);
  caseHomeSlot().clear();
}

namespace {
unsigned short gClosedPort = 0;
}

// Bound to every address without SO_REUSEADDR and never listening: connects
// to 127.0.0.x on this port are refused, and nobody else can bind it.
void useClosedDefaultServers() {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_ANY);
  socklen_t length = sizeof addr;
  // The port in addr is still zero, so the system picks a free one and getsockname reads it back.
  if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &length) != 0) {
    std::perror("test main: cannot hold a closed port");
    std::abort();
  }
  gClosedPort = ntohs(addr.sin_port);  // the descriptor stays open until exit
  const std::string port = std::to_string(gClosedPort);
  const auto file = processHomeSlot() / "servers.json";
  // The temporary stream closes at the end of this statement, so the file is complete before
  // QUELMO_CONFIG names it.
  std::ofstream(file) << R"({"loginPort": )" << port << R"(, "shortDataPort": )" << port
                      << R"(, "production": {"loginServers": ["127.0.0.1", "127.0.0.1", "127.0.0.1"],)"
                      << R"( "shortDataServer": "127.0.0.1"},)"
                      << R"( "test": {"loginServer": "127.0.0.1", "shortDataServer": "127.0.0.2"},)"
                      << R"( "webHost": "http://127.0.0.1:)" << port << R"("})";
  setenv("QUELMO_CONFIG", file.c_str(), 1);
}

unsigned short closedDefaultPort() { return gClosedPort; }

// The reference is to a slot that endCaseHome clears; copy the path to keep it beyond the case.
const std::filesystem::path& testHome() { return homeSlot(); }

std::filesystem::path freshFolder(const char* name) {
  // Shared by all names and threads: asking for "a" and then "b" first gives a-0 and b-1.
  static std::atomic<int> counter{0};
  auto dir = homeSlot() / (std::string(name) + "-" + std::to_string(counter++));
  std::filesystem::create_directories(dir);
  return dir;
}

}  // namespace testsupport
