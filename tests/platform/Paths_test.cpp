/*
 * Checks where the program puts its data: which environment variable decides the data root, which
 * folders hang below it and which calls create them. Each case points the variables at known
 * places through a scope object, calls the platform functions and compares the returned path with
 * what is on disk. The environment is read again when the root is asked for, so an override must
 * still be in scope at the time of the call.
 */
#include "platform/Paths.h"

#include <gtest/gtest.h>
#include <sys/xattr.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "tests/support/TestHome.h"

namespace {

// Sets or clears an environment variable for one scope.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
    // Copied at once, because the pointer from getenv may go stale when setenv runs. A variable
    // that was not set leaves old_ empty and is removed again at the end.
    if (const char* old = std::getenv(name)) old_ = old;
    if (value)
      setenv(name, value->c_str(), 1);
    else
      unsetenv(name);
  }
  ~ScopedEnv() {
    if (old_)
      setenv(name_, old_->c_str(), 1);
    else
      unsetenv(name_);
  }

 private:
  // Not a copy: the name must outlive this object, as the string literals passed below do.
  const char* name_;
  std::optional<std::string> old_;
};

}  // namespace

TEST(Paths, FoldersLiveUnderQuelmoHomeAndAreMadeOnDemand) {
  // The last part does not exist yet, so the is_directory check below holds only if dataRoot()
  // made it.
  const auto home = testsupport::freshFolder("home") / "not-yet";
  ScopedEnv env("QUELMO_HOME", home.string());
  EXPECT_EQ(platform::dataRoot(), home);
  EXPECT_TRUE(std::filesystem::is_directory(home));
  EXPECT_EQ(platform::documentsFolder(), home);
  EXPECT_EQ(platform::localFolder(), home / "Local");
  EXPECT_TRUE(std::filesystem::is_directory(home / "Local"));
  EXPECT_EQ(platform::logFolder().parent_path(), home);
}

TEST(Paths, DataRootFallsBackToXdgThenHome) {
  const auto base = testsupport::freshFolder("env");
  struct Case {
    std::optional<std::string> quelmoHome;
    std::optional<std::string> xdgDataHome;
    std::filesystem::path expected;
  };
  // QUELMO_HOME is taken as it is, while the other two places get "quelmo" appended. An empty
  // QUELMO_HOME counts as unset.
  const Case cases[] = {
      {(base / "q").string(), (base / "xdg").string(), base / "q"},
      {std::nullopt, (base / "xdg").string(), base / "xdg" / "quelmo"},
      {"", (base / "xdg").string(), base / "xdg" / "quelmo"},
      {std::nullopt, std::nullopt, base / "home" / ".local" / "share" / "quelmo"},
      // A relative XDG_DATA_HOME is not a valid setting and is ignored.
      {std::nullopt, "relative/dir", base / "home" / ".local" / "share" / "quelmo"},
  };
  ScopedEnv homeEnv("HOME", (base / "home").string());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected.string());
    // Both overrides end with each pass, so no row sees the values of the one before.
    ScopedEnv q("QUELMO_HOME", c.quelmoHome);
    ScopedEnv x("XDG_DATA_HOME", c.xdgDataHome);
    EXPECT_EQ(platform::dataRoot(), c.expected);
    EXPECT_TRUE(std::filesystem::is_directory(c.expected));
  }
  // Restored: back to the test home.
  EXPECT_EQ(platform::dataRoot(), testsupport::testHome());
}

TEST(Paths, ExcludeFromBackupMarksTheFolderWhereTheFileSystemAllows) {
  const auto folder = platform::localFolder();
  if (platform::excludeFromBackup(folder)) {
    char value[16] = {};
    // getxattr adds no terminator and returns -1 on failure. The string is therefore built from n,
    // and a failure gives an empty one that does not match.
    const auto n = getxattr(folder.c_str(), "user.xdg.robots.backup", value, sizeof value);
    EXPECT_EQ(std::string(value, n > 0 ? static_cast<std::size_t>(n) : 0), "false");
  }
  EXPECT_FALSE(platform::excludeFromBackup(folder / "missing"));
}
