#pragma once

#include <filesystem>

namespace testsupport {

// The fresh data root made for this test process ($QUELMO_HOME).
const std::filesystem::path& testHome();

// A fresh empty folder below the test home, for a test that needs its own.
std::filesystem::path freshFolder(const char* name);

}  // namespace testsupport
