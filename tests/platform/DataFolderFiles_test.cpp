// The data folder's own files: damaged files kept aside (never renamed over,
// the newest two kept, a database with its companions), the lock that lets
// one copy of the program run per folder, and what a damaged archive still
// gives.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <fstream>

#include "platform/AtomicFile.h"
#include "platform/CborCodec.h"
#include "platform/CborSalvage.h"
#include "platform/DamagedFiles.h"
#include "platform/DataFolderLock.h"
#include "tests/support/RefusingDisk.h"
#include "tests/support/TestHome.h"

namespace {

namespace fs = std::filesystem;

std::string contentOf(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(DamagedFiles, ADatabaseMovesWithItsCompanionsAndOnlyTheNewestTwoStay) {
  const fs::path folder = testsupport::freshFolder("aside");
  const fs::path db = folder / "appdatav4.db";
  const char* const companions[] = {"-wal", "-shm", "-journal"};
  for (int round = 1; round <= 3; ++round) {
    std::ofstream(db) << "db " << round;
    std::ofstream(db.string() + "-wal") << "wal " << round;
    const auto aside = platform::moveDamagedAside(db, companions);
    ASSERT_TRUE(aside);
    EXPECT_EQ(aside->filename().string(), "appdatav4.db.damaged-" + std::to_string(round));
    EXPECT_FALSE(fs::exists(db));
    EXPECT_FALSE(fs::exists(db.string() + "-wal"));  // never left for the next file to take as its own
    EXPECT_EQ(contentOf(aside->string() + "-wal"), "wal " + std::to_string(round));
  }
  const auto copies = platform::damagedCopies(db);
  ASSERT_EQ(copies.size(), 2u);
  EXPECT_EQ(contentOf(copies[0]), "db 2");
  EXPECT_EQ(contentOf(copies[1]), "db 3");
  EXPECT_FALSE(fs::exists(folder / "appdatav4.db.damaged-1-wal"));  // the oldest went whole

  // A copy made by hand with the next number is never renamed over.
  std::ofstream(folder / "appdatav4.db.damaged-9") << "by hand";
  std::ofstream(db) << "db 4";
  const auto aside = platform::moveDamagedAside(db, companions);
  ASSERT_TRUE(aside);
  EXPECT_EQ(aside->filename().string(), "appdatav4.db.damaged-10");
  EXPECT_EQ(contentOf(folder / "appdatav4.db.damaged-9"), "by hand");
  EXPECT_FALSE(platform::moveDamagedAside(db, companions));  // nothing there
}

TEST(CborSalvage, ObjectsOfAnArchiveAreFoundBeforeAndAfterTheDamage) {
  nlohmann::json list = nlohmann::json::array();
  for (int i = 0; i < 6; ++i)
    list.push_back({{"$class", "JQAccount"}, {"$keys", {{"login", "user" + std::to_string(i)}}}});
  auto bytes = platform::encodeCbor({{"$archiver", "quelmo.keyed"}, {"$top", {{"root", list}}}});
  for (size_t i = bytes.size() / 2 - 8; i < bytes.size() / 2 + 8; ++i) bytes[i] = 0xFF;
  const auto found = platform::salvageCborItems(
      bytes, [](const nlohmann::json& item) { return item.is_object() && item.contains("$class"); });
  EXPECT_GE(found.size(), 4u);
  EXPECT_LT(found.size(), 6u);
  EXPECT_EQ(found.front()["$keys"]["login"], "user0");
  EXPECT_EQ(found.back()["$keys"]["login"], "user5");
  // Hostile nesting is passed over within its bound.
  std::vector<std::uint8_t> deep(200000, 0x81);
  EXPECT_TRUE(platform::salvageCborItems(deep, [](const nlohmann::json&) { return true; }).empty());
}

// A child that holds the folder's lock until it is killed.
pid_t childHoldingTheLock(const fs::path& folder) {
  int ready[2];
  if (::pipe(ready) != 0) return -1;
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(ready[0]);
    const auto outcome = platform::DataFolderLock::acquire(folder);
    const char byte = outcome.result == platform::DataFolderLock::Result::kHeld ? 'y' : 'n';
    [[maybe_unused]] auto n = ::write(ready[1], &byte, 1);
    for (;;) ::pause();
  }
  ::close(ready[1]);
  char byte = 0;
  const bool held = ::read(ready[0], &byte, 1) == 1 && byte == 'y';
  ::close(ready[0]);
  return held ? pid : -1;
}

TEST(DataFolderLock, OneCopyPerFolderAndADeadHoldersLockIsTakenOver) {
  using Result = platform::DataFolderLock::Result;
  const fs::path folder = testsupport::freshFolder("locked");
  const pid_t holder = childHoldingTheLock(folder);
  ASSERT_GT(holder, 0);
  const auto second = platform::DataFolderLock::acquire(folder);
  EXPECT_EQ(second.result, Result::kHeldElsewhere);
  EXPECT_EQ(second.holder, holder);
  EXPECT_FALSE(platform::DataFolderLock::isHeld(folder));

  // The holder dies without a word: its lock goes with it.
  ::kill(holder, SIGKILL);
  ::waitpid(holder, nullptr, 0);
  EXPECT_EQ(platform::DataFolderLock::acquire(folder).result, Result::kHeld);
  EXPECT_TRUE(platform::DataFolderLock::isHeld(folder));
  EXPECT_EQ(platform::DataFolderLock::acquire(folder).result, Result::kHeld);  // asking again changes nothing
  EXPECT_EQ(contentOf(folder / platform::DataFolderLock::kFileName), std::to_string(::getpid()) + "\n");
  // Another folder is another lock.
  EXPECT_EQ(platform::DataFolderLock::acquire(testsupport::freshFolder("other")).result, Result::kHeld);
}

// A disk that refuses the bytes midway through the write: the temporary file
// goes, the old file stays, and the observer hears the errno.
TEST(AtomicFile, EveryWriteIsReportedAndARefusedWriteLeavesTheOldFile) {
  const fs::path file = testsupport::freshFolder("writes") / "settings.cbor";
  std::vector<std::pair<fs::path, int>> seen;
  platform::setWriteObserver([&](const fs::path& path, int errorNumber) { seen.emplace_back(path, errorNumber); });
  ASSERT_TRUE(platform::writeFileAtomically(file, std::string_view("old")));
  testsupport::RefusingDisk full;
  full.refuse(file, ENOSPC);
  std::string error;
  EXPECT_FALSE(platform::writeFileAtomically(file, std::string_view("new"), &error, full));
  EXPECT_NE(error.find("No space left on device"), std::string::npos) << error;
  platform::setWriteObserver(nullptr);
  EXPECT_EQ(contentOf(file), "old");
  EXPECT_EQ(seen, (std::vector<std::pair<fs::path, int>>{{file, 0}, {file, ENOSPC}}));
  EXPECT_EQ(std::distance(fs::directory_iterator(file.parent_path()), fs::directory_iterator()), 1);
}

}  // namespace
