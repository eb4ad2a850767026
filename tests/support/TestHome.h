#pragma once

#include <filesystem>
#include <string_view>

namespace testsupport {

// The fresh data root of the running test case ($QUELMO_HOME): each case
// has its own, removed when it ends (kept with QUELMO_KEEP_TEST_HOME).
const std::filesystem::path& testHome();

// A fresh empty folder below the case's data root, for a test that needs its own.
std::filesystem::path freshFolder(const char* name);

// A file of the source tree ("devbroker/fixtures/accounts.json"), found
// through the path the build gives the tests.
inline std::filesystem::path sourceFile(std::string_view relative) {
  return std::filesystem::path(QUELMO_SOURCE_DIR) / relative;
}

// The loopback port that the default server settings of every test process
// name ($QUELMO_CONFIG): held bound and never listening by the process, so a
// connection to it is refused at once and no other program can take it.
unsigned short closedDefaultPort();

}  // namespace testsupport
