#include "tests/support/TestHome.h"

#include <atomic>
#include <cstdlib>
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

const std::filesystem::path& testHome() { return homeSlot(); }

std::filesystem::path freshFolder(const char* name) {
  static std::atomic<int> counter{0};
  auto dir = homeSlot() / (std::string(name) + "-" + std::to_string(counter++));
  std::filesystem::create_directories(dir);
  return dir;
}

}  // namespace testsupport
