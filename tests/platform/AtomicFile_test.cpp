/*
 * Checks that an atomic write replaces its target whole or leaves it as it was, and that
 * whole-file reads obey a size cap. The tests write through writeFileAtomically into a folder from
 * freshFolder, then judge the outcome by readWholeFile or by listing names, where a leftover
 * temporary file would show as an extra entry.
 */
#include "platform/AtomicFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include "tests/support/TestHome.h"

namespace {

// Sorted because directory_iterator promises no order; it does not descend, so a subfolder counts
// as one name.
std::vector<std::string> namesIn(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::uint8_t> bytesOf(std::string_view text) { return {text.begin(), text.end()}; }

}  // namespace

TEST(AtomicFile, WritesReplaceTheFileAndLeaveNoTemporaryFiles) {
  const auto folder = testsupport::freshFolder("atomic");
  // Nothing here creates "sub", so the first write has to succeed without its parent folder being
  // prepared.
  const auto path = folder / "sub" / "data.bin";
  std::string error;
  ASSERT_TRUE(platform::writeFileAtomically(path, std::string_view("first version"), &error)) << error;
  ASSERT_TRUE(platform::writeFileAtomically(path, std::string_view("v2"), &error)) << error;
  // "v2" is shorter than "first version", so a tail left from the older text would fail the
  // comparison.
  EXPECT_EQ(platform::readWholeFile(path, 100), bytesOf("v2"));
  EXPECT_EQ(namesIn(folder / "sub"), std::vector<std::string>{"data.bin"});

  // Empty content still makes a file: the read gives an empty vector, distinct from the nullopt of
  // a failed read.
  ASSERT_TRUE(platform::writeFileAtomically(path, std::string_view()));
  EXPECT_EQ(platform::readWholeFile(path, 100), std::vector<std::uint8_t>{});
}

TEST(AtomicFile, AFailedWriteKeepsTheOldContentAndCleansUp) {
  const auto folder = testsupport::freshFolder("atomic");
  // The target is a non-empty folder: rename must fail after the data is written.
  std::filesystem::create_directories(folder / "target" / "inside");
  std::string error;
  EXPECT_FALSE(platform::writeFileAtomically(folder / "target", std::string_view("data"), &error));
  EXPECT_FALSE(error.empty());
  EXPECT_TRUE(std::filesystem::is_directory(folder / "target" / "inside"));
  EXPECT_EQ(namesIn(folder), std::vector<std::string>{"target"});
}

TEST(AtomicFile, ReadsAreCappedAndRefuseWhatIsNotAFile) {
  const auto folder = testsupport::freshFolder("atomic");
  const auto path = folder / "ten";
  ASSERT_TRUE(platform::writeFileAtomically(path, std::string_view("0123456789")));
  struct Case {
    std::filesystem::path path;
    std::size_t cap;
    bool readable;
  };
  // The file holds 10 bytes: cap 10 is just enough, while cap 9 must fail rather than return the
  // first nine. The largest size_t would expose a cap + 1 that wraps to 0.
  const Case cases[] = {
      {path, 10, true},
      {path, 9, false},
      {path, 0, false},
      {path, std::numeric_limits<std::size_t>::max(), true},
      {folder / "missing", 100, false},
      {folder, 100, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path.string() + " cap " + std::to_string(c.cap));
    std::string error;
    const auto bytes = platform::readWholeFile(c.path, c.cap, &error);
    EXPECT_EQ(bytes.has_value(), c.readable);
    if (bytes) {
      EXPECT_EQ(*bytes, bytesOf("0123456789"));
    } else {
      EXPECT_FALSE(error.empty());
    }
  }
}
