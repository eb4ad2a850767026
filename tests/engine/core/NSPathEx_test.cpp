#include "engine/core/NSPathEx.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/TestHome.h"

namespace {

TEST(NSPathExTest, DocPathIsTheLocalFolderOfTheDataRoot) {
  const std::string& path = NSPathEx::docPath();
  EXPECT_EQ(std::filesystem::path(path), testsupport::testHome() / "Local");
  EXPECT_TRUE(std::filesystem::is_directory(path));
  // Made once and kept: later calls hand back the same path.
  EXPECT_EQ(&NSPathEx::docPath(), &path);
}

}  // namespace
