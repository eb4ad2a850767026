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
std::filesystem::path& homeSlot() {
  static std::filesystem::path home;
  return home;
}
}  // namespace

void makeTestHome() {
  std::string pattern = (std::filesystem::temp_directory_path() / "quelmo-test-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) std::abort();
  homeSlot() = pattern;
  setenv("QUELMO_HOME", pattern.c_str(), 1);
}

void removeTestHome() {
  std::error_code ec;
  if (!homeSlot().empty() && std::getenv("QUELMO_KEEP_TEST_HOME") == nullptr)
    std::filesystem::remove_all(homeSlot(), ec);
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
  if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &length) != 0) {
    std::perror("test main: cannot hold a closed port");
    std::abort();
  }
  gClosedPort = ntohs(addr.sin_port);  // the descriptor stays open until exit
  const std::string port = std::to_string(gClosedPort);
  const auto file = homeSlot() / "servers.json";
  std::ofstream(file) << R"({"loginPort": )" << port << R"(, "shortDataPort": )" << port
                      << R"(, "production": {"loginServers": ["127.0.0.1", "127.0.0.1", "127.0.0.1"],)"
                      << R"( "shortDataServer": "127.0.0.1"},)"
                      << R"( "test": {"loginServer": "127.0.0.1", "shortDataServer": "127.0.0.2"},)"
                      << R"( "webHost": "http://127.0.0.1:)" << port << R"("})";
  setenv("QUELMO_CONFIG", file.c_str(), 1);
}

unsigned short closedDefaultPort() { return gClosedPort; }

const std::filesystem::path& testHome() { return homeSlot(); }

std::filesystem::path freshFolder(const char* name) {
  static std::atomic<int> counter{0};
  auto dir = homeSlot() / (std::string(name) + "-" + std::to_string(counter++));
  std::filesystem::create_directories(dir);
  return dir;
}

}  // namespace testsupport
