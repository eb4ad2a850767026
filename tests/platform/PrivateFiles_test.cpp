/*
 * Checks the permission bits of what the program creates or takes over: 0700 for folders and 0600
 * for files, whichever helper made them. The cases lay out files and folders with wider modes in a
 * fresh folder, call the platform function and read the modes back from disk. The umask is shared
 * by the whole process; two cases set it to 0 and put it back, so that a private mode there can
 * come only from the tested code and not from the mask.
 */
#include "platform/PrivateFiles.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/AtomicFile.h"
#include "platform/Paths.h"
#include "platform/RollingFileSink.h"
#include "tests/support/TestHome.h"

namespace {

// lstat looks at a link itself and not at its target. The mask drops the file type, so a folder
// stored as 040700 compares as 0700.
mode_t modeOf(const std::filesystem::path& path) {
  struct stat st {};
  EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

// The stream creates the file under the current umask, so the wanted mode is set by a separate
// chmod, which the umask does not touch.
void writePlain(const std::filesystem::path& file, mode_t mode) {
  std::ofstream(file) << "x";
  ::chmod(file.c_str(), mode);
}

}  // namespace

TEST(PrivateFiles, FoldersAreCreatedForTheUserAlone) {
  // A wide umask must not widen them either.
  const mode_t old = ::umask(0);
  const auto base = testsupport::freshFolder("folders");
  ::chmod(base.c_str(), 0755);
  // None of the three levels exists, so the first and the last are both checked: a parent made on
  // the way must be as private as the folder asked for.
  ASSERT_TRUE(platform::createPrivateFolders(base / "a" / "b" / "c"));
  ::umask(old);
  EXPECT_EQ(modeOf(base / "a"), 0700u);
  EXPECT_EQ(modeOf(base / "a" / "b" / "c"), 0700u);
  // A folder that was there is left alone.
  EXPECT_EQ(modeOf(base), 0755u);
  // A file in the way is an error with its reason.
  writePlain(base / "file", 0644);
  std::string why;
  // The parent is a regular file, so nothing can be created below it. The reason comes back
  // through the second argument, which the call above leaves out.
  EXPECT_FALSE(platform::createPrivateFolders(base / "file" / "x", &why));
  EXPECT_NE(why.find("not a folder"), std::string::npos) << why;
}

TEST(PrivateFiles, FilesWrittenByTheProgramAreTheUsersAlone) {
  const mode_t old = ::umask(0);
  const auto base = testsupport::freshFolder("files");
  // An atomic write replaces a file readable by others with a private one.
  writePlain(base / "defaults", 0644);
  ASSERT_TRUE(platform::writeFileAtomically(base / "defaults", std::string_view("new")));
  EXPECT_EQ(modeOf(base / "defaults"), 0600u);
  // The parent folder is missing here; the write creates it, with the folder mode and not the file
  // mode.
  ASSERT_TRUE(platform::writeFileAtomically(base / "new" / "archive", std::string_view("x")));
  EXPECT_EQ(modeOf(base / "new"), 0700u);
  EXPECT_EQ(modeOf(base / "new" / "archive"), 0600u);
  // Created empty, or narrowed when there.
  ASSERT_TRUE(platform::createPrivateFile(base / "db"));
  EXPECT_EQ(modeOf(base / "db"), 0600u);
  // Group bits are set as well as those for others, so both have to be cleared to reach 0600.
  writePlain(base / "old.db", 0664);
  ASSERT_TRUE(platform::createPrivateFile(base / "old.db"));
  EXPECT_EQ(modeOf(base / "old.db"), 0600u);
  std::ifstream in(base / "old.db");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "x") << "its content stays";
  // A seed copied in.
  writePlain(base / "seed", 0644);
  ASSERT_TRUE(platform::copyPrivateFile(base / "seed", base / "copy"));
  EXPECT_EQ(modeOf(base / "copy"), 0600u);
  // The copy gets its own mode, and narrowing it must not touch the source.
  EXPECT_EQ(modeOf(base / "seed"), 0644u);
  EXPECT_FALSE(platform::copyPrivateFile(base / "no-such-seed", base / "copy2"));
  // The log.
  {
    // The block ends this sink before the second one is made, so the file is found on disk again
    // as it would be by a later run.
    platform::log::RollingFileSink sink(base / "Logs", std::chrono::seconds(86400), 7,
                                        std::chrono::system_clock::now());
    ASSERT_FALSE(sink.currentFile().empty());
    EXPECT_EQ(modeOf(base / "Logs"), 0700u);
    EXPECT_EQ(modeOf(sink.currentFile()), 0600u);
  }
  // A log file an earlier run left readable is continued as the user's alone.
  const auto logs = platform::log::RollingFileSink::logFiles(base / "Logs");
  ASSERT_EQ(logs.size(), 1u);
  ::chmod(logs.front().c_str(), 0644);
  platform::log::RollingFileSink again(base / "Logs", std::chrono::seconds(86400), 7,
                                       std::chrono::system_clock::now());
  EXPECT_EQ(again.currentFile(), logs.front());
  EXPECT_EQ(modeOf(logs.front()), 0600u);
  ::umask(old);
}

TEST(PrivateFiles, TheDataRootOfAnEarlierRunIsMadePrivate) {
  const auto root = testsupport::freshFolder("earlier");
  // A sibling of root and not a child, so a walk that starts at root can get here only by
  // following the link.
  const auto outside = testsupport::freshFolder("outside");
  ::chmod(root.c_str(), 0755);
  std::filesystem::create_directories(root / "Local" / "880001");
  ::chmod((root / "Local").c_str(), 0755);
  ::chmod((root / "Local" / "880001").c_str(), 0775);
  writePlain(root / "quelmo.log", 0644);
  writePlain(root / "Local" / "appdatav4.db", 0644);
  writePlain(root / "Local" / "880001" / "userLayouts.plist", 0666);
  writePlain(outside / "shared", 0644);
  std::filesystem::create_symlink(outside / "shared", root / "link");
  const char* previous = std::getenv("QUELMO_HOME");
  // Copied before setenv, which may make the pointer from getenv invalid.
  const std::string keep = previous ? previous : "";
  setenv("QUELMO_HOME", root.c_str(), 1);
  // Narrowing the whole tree is a side effect of this call, so the modes are read only after it.
  EXPECT_EQ(platform::dataRoot(), root);
  setenv("QUELMO_HOME", keep.c_str(), 1);
  EXPECT_EQ(modeOf(root), 0700u);
  EXPECT_EQ(modeOf(root / "Local"), 0700u);
  EXPECT_EQ(modeOf(root / "Local" / "880001"), 0700u);
  EXPECT_EQ(modeOf(root / "quelmo.log"), 0600u);
  EXPECT_EQ(modeOf(root / "Local" / "appdatav4.db"), 0600u);
  EXPECT_EQ(modeOf(root / "Local" / "880001" / "userLayouts.plist"), 0600u);
  // What a link points to outside is not ours to change.
  EXPECT_EQ(modeOf(outside / "shared"), 0644u);
}
