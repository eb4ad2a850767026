#include "engine/core/NSPathEx.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/support/TestHome.h"

namespace {

// The folder is "Local" in the data root, made on the first call; a data
// root pointed elsewhere (the next case's) gets its own.
TEST(NSPathExTest, DocPathIsTheLocalFolderOfTheDataRoot) {
  const std::string path = NSPathEx::docPath();
  EXPECT_EQ(std::filesystem::path(path), testsupport::testHome() / "Local");
  EXPECT_TRUE(std::filesystem::is_directory(path));
  EXPECT_EQ(NSPathEx::docPath(), path);

  const auto caseRoot = testsupport::testHome();
  const auto other = testsupport::freshFolder("other-root");
  setenv("QUELMO_HOME", other.c_str(), 1);
  const std::string elsewhere = NSPathEx::docPath();
  setenv("QUELMO_HOME", caseRoot.c_str(), 1);
  EXPECT_EQ(std::filesystem::path(elsewhere), other / "Local");
  EXPECT_TRUE(std::filesystem::is_directory(elsewhere));
  EXPECT_EQ(NSPathEx::docPath(), path);
}

}  // namespace
