/*
 * Exercises a key-value store kept in one CBOR file: typed reads, edits that stay in memory until
 * synchronize(), recovery of damaged files and retry after refused writes. The usual pattern is to
 * change one store, or plant bytes on disk, and then open another store on the same path, since a
 * new store shows what the file really holds. The standard defaults differ in being a single
 * object shared by the whole process.
 */
#include "platform/UserDefaults.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "platform/AtomicFile.h"
#include "platform/CborCodec.h"
#include "platform/DamagedFiles.h"
#include "tests/support/RefusingDisk.h"
#include "tests/support/StoreDamage.h"
#include "tests/support/TestHome.h"

namespace {

using DefaultsValue = platform::UserDefaults::Value;

// Keep the returned path in a variable when a test reopens the store, so both stores use the same
// file.
std::filesystem::path defaultsFile() { return testsupport::freshFolder("defaults") / "UserDefaults.cbor"; }

// Bypasses UserDefaults to plant exact bytes before a store opens them. A failed write ends this
// helper but not the calling test.
void writeRaw(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  ASSERT_TRUE(platform::writeFileAtomically(path, bytes));
}

}  // namespace

TEST(UserDefaults, ValuesOfEveryKindSurviveARestart) {
  const auto file = defaultsFile();
  const std::vector<std::uint8_t> blob{0, 1, 2, 255};
  const DefaultsValue array = DefaultsValue::array({1, "two", 3.5});
  const DefaultsValue dictionary = {{"hk", {{"seq", 12}}}, {"us", DefaultsValue::array()}};
  {
    // Scoped so that this store is gone before the file is opened again, as in a restart.
    platform::UserDefaults defaults(file);
    defaults.setBool(true, "JQServiceShouldCleanupLocalQuoteData");
    // This is -(2^53 + 1), which a double cannot hold; a detour through floating point would turn
    // the final 3 into a 2.
    defaults.setInteger(-9007199254740993, "big");
    // 2^64 - 1 does not fit a signed 64-bit integer, so it has to come back as unsigned.
    defaults.setObject(DefaultsValue(std::uint64_t{18446744073709551615u}), "JWUserID_alice");
    defaults.setDouble(0.1, "ratio");
    defaults.setString("文字", "text");
    defaults.setData(blob, "blob");
    defaults.setObject(array, "array");
    defaults.setObject(dictionary, "dictionary");
    defaults.setInteger(5, "gone");
    defaults.removeObjectForKey("gone");
    ASSERT_TRUE(defaults.synchronize());
  }
  platform::UserDefaults reread(file);
  EXPECT_TRUE(reread.boolForKey("JQServiceShouldCleanupLocalQuoteData"));
  EXPECT_EQ(reread.integerForKey("big"), -9007199254740993);
  EXPECT_EQ(reread.objectForKey("JWUserID_alice"), DefaultsValue(std::uint64_t{18446744073709551615u}));
  EXPECT_EQ(reread.doubleForKey("ratio"), 0.1);
  EXPECT_EQ(reread.stringForKey("text"), "文字");
  EXPECT_EQ(reread.dataForKey("blob"), blob);
  EXPECT_EQ(reread.arrayForKey("array"), array);
  EXPECT_EQ(reread.dictionaryForKey("dictionary"), dictionary);
  EXPECT_FALSE(reread.objectForKey("gone"));
  // Nine keys were set and one was removed.
  EXPECT_EQ(reread.dictionaryRepresentation().size(), 8u);
}

TEST(UserDefaults, UnsynchronisedChangesAreNotOnDisk) {
  const auto file = defaultsFile();
  platform::UserDefaults defaults(file);
  defaults.setInteger(1, "a");
  ASSERT_TRUE(defaults.synchronize());
  defaults.setInteger(2, "a");
  // The temporary store reads the file, which still holds 1, while defaults already holds 2 in
  // memory.
  EXPECT_EQ(platform::UserDefaults(file).integerForKey("a"), 1);
  ASSERT_TRUE(defaults.synchronize());
  EXPECT_EQ(platform::UserDefaults(file).integerForKey("a"), 2);
  // Setting null removes, like removeObjectForKey.
  defaults.setObject(DefaultsValue(), "a");
  EXPECT_FALSE(defaults.objectForKey("a"));
}

TEST(UserDefaults, TypedReadsConvertOrFallBack) {
  platform::UserDefaults defaults(defaultsFile());
  defaults.setString("42", "numericText");
  defaults.setString("YES", "yesText");
  defaults.setString("abc", "plainText");
  defaults.setDouble(2.9, "double");
  defaults.setInteger(7, "integer");
  defaults.setObject(DefaultsValue::array({1}), "array");

  EXPECT_EQ(defaults.integerForKey("numericText"), 42);
  EXPECT_TRUE(defaults.boolForKey("numericText"));
  EXPECT_TRUE(defaults.boolForKey("yesText"));
  EXPECT_FALSE(defaults.boolForKey("plainText"));
  EXPECT_EQ(defaults.integerForKey("plainText"), 0);
  // Truncated, not rounded: 2.9 gives 2.
  EXPECT_EQ(defaults.integerForKey("double"), 2);
  EXPECT_EQ(defaults.doubleForKey("integer"), 7.0);
  EXPECT_EQ(defaults.stringForKey("integer"), "7");
  // A value that cannot be converted reads like a missing key: 0 or false from the plain getters,
  // an empty result from the optional ones.
  EXPECT_EQ(defaults.integerForKey("array"), 0);
  EXPECT_FALSE(defaults.stringForKey("array"));
  EXPECT_FALSE(defaults.dataForKey("integer"));
  EXPECT_FALSE(defaults.arrayForKey("integer"));
  EXPECT_FALSE(defaults.dictionaryForKey("array"));
  EXPECT_FALSE(defaults.boolForKey("missing"));
  EXPECT_EQ(defaults.integerForKey("missing"), 0);
  EXPECT_FALSE(defaults.stringForKey("missing"));
}

// The settings as the program keeps them: a few dozen short entries.
DefaultsValue someSettings() {
  DefaultsValue values = DefaultsValue::object();
  values["kGuideHadShowForOBVersion_2_8_209"] = 1;
  values["kJWFirmOrder"] = false;
  // Adds keys 880001.40001 to 880001.40040 with texts "0700" to "0739". With the three other
  // entries that makes 43, enough for damage partway through to leave some readable and lose
  // others.
  for (int i = 0; i < 40; ++i) values["880001." + std::to_string(40001 + i)] = "0" + std::to_string(700 + i);
  values["kJQSpreadsClientSequence"] = 7;
  return values;
}

// Takes each kind of damage through the same course: write a sound file, damage it, open it,
// compare what was kept with the original, then open it again to check the repair.
TEST(UserDefaults, ADamagedFileKeepsWhatStillReadsAndIsKeptAside) {
  using State = platform::UserDefaults::LoadReport::State;
  const DefaultsValue good = someSettings();
  for (const auto damage : testsupport::allDamages()) {
    SCOPED_TRACE(testsupport::damageName(damage));
    const auto file = defaultsFile();
    writeRaw(file, platform::encodeCbor(good));
    testsupport::damageFile(file, damage);
    {
      platform::UserDefaults defaults(file);
      const auto& report = defaults.loadReport();
      EXPECT_EQ(report.state, State::kDamaged);
      const DefaultsValue kept = defaults.dictionaryRepresentation();
      // The report has to agree with what the store actually serves.
      EXPECT_EQ(report.keptEntries, kept.size());
      // Nothing kept that was not there. A value whose own bytes were hit may
      // still read (a number for a number): one at most, next to the damage.
      size_t changed = 0;
      for (const auto& [key, value] : kept.items()) {
        EXPECT_TRUE(good.contains(key)) << key;
        // Adds 1 for each value that differs. A key absent from good compares against null.
        changed += good.value(key, DefaultsValue()) != value;
      }
      EXPECT_LE(changed, 1u);
      // These two kinds leave part of the entries readable, so the result lies strictly between
      // none and all 43; the other kinds leave nothing to keep.
      if (damage == testsupport::Damage::kHalf || damage == testsupport::Damage::kRandomMiddle) {
        EXPECT_GT(kept.size(), 0u);
        EXPECT_LT(kept.size(), good.size());
      } else {
        EXPECT_TRUE(kept.empty());
      }
      // The damaged file is beside it, as it was.
      const auto copies = platform::damagedCopies(file);
      // Asserted rather than expected, because front() on an empty list is undefined.
      ASSERT_EQ(copies.size(), 1u);
      EXPECT_EQ(report.aside, copies.front());
      // Here a folder stands where the file should be, and it must be set aside with its contents.
      if (damage == testsupport::Damage::kFolder) {
        EXPECT_TRUE(std::filesystem::exists(copies.front() / "kept"));
      }
    }
    // What was kept was written back: the next start finds a sound file with it.
    platform::UserDefaults again(file);
    EXPECT_EQ(again.loadReport().state, State::kRead);
    EXPECT_EQ(again.dictionaryRepresentation().size(), platform::UserDefaults(file).dictionaryRepresentation().size());
    // Still one copy, as opening the repaired file must not set anything aside again.
    EXPECT_EQ(platform::damagedCopies(file).size(), 1u);
    again.setString("fresh", "key");
    EXPECT_TRUE(again.synchronize());
  }
}

TEST(UserDefaults, ForeignOrHostileContentReadsAsNothing) {
  const auto good = platform::encodeCbor(DefaultsValue{{"key", "value"}, {"n", 1}});
  // 0x81 opens a CBOR array of one item, so each byte goes one level deeper, down to the integer 1
  // added next. A decoder that recursed without a limit could exhaust the stack.
  std::vector<std::uint8_t> deep(100000, 0x81);  // arrays nested 100,000 deep
  deep.push_back(0x01);
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    size_t kept;
  };
  const Case cases[] = {
      {"garbage", {0xff, 0x00, 0x13, 0x37, 'x'}, 0},
      {"not a map", platform::encodeCbor(DefaultsValue::array({1, 2})), 0},
      {"trailing bytes",
       [&] {
         // The extra byte follows a complete map, so both entries are kept, yet the file still
         // counts as damaged and is copied aside.
         auto b = good;
         b.push_back(0);
         return b;
       }(),
       2},
      {"nested too deeply", deep, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto file = defaultsFile();
    writeRaw(file, c.bytes);
    platform::UserDefaults defaults(file);
    EXPECT_EQ(defaults.dictionaryRepresentation().size(), c.kept);
    ASSERT_EQ(platform::damagedCopies(file).size(), 1u);
    // The limit of 1 MiB leaves room for the largest case, 100,001 bytes, so the copy can be
    // compared whole.
    EXPECT_EQ(platform::readWholeFile(platform::damagedCopies(file).front(), 1 << 20), c.bytes);
  }
  // The same content undamaged reads fine.
  const auto file = defaultsFile();
  writeRaw(file, good);
  EXPECT_EQ(platform::UserDefaults(file).stringForKey("key"), "value");
}

TEST(UserDefaults, EveryDamageKeepsItsOwnCopyAndOnlyTheLastTwoStay) {
  const auto file = defaultsFile();
  for (int round = 1; round <= 4; ++round) {
    // 0xA2 announces two pairs and 0x61 a text of one byte; the round number is a small integer
    // encoded as itself. The data ends before the second pair.
    writeRaw(file, {0xA2, 0x61, 'k', static_cast<std::uint8_t>(round)});  // a map of two with only {"k": round}
    platform::UserDefaults defaults(file);
    // Numbers go on rising although older copies are dropped: round 4 gets -4, and then -3 and -4
    // are what remains.
    EXPECT_EQ(defaults.loadReport().aside.filename().string(), "UserDefaults.cbor.damaged-" + std::to_string(round));
  }
  const auto copies = platform::damagedCopies(file);
  ASSERT_EQ(copies.size(), 2u);
  EXPECT_EQ(copies[0].filename().string(), "UserDefaults.cbor.damaged-3");
  // The last byte is the round, so a 4 shows that the newest copy holds the newest damage.
  EXPECT_EQ(platform::readWholeFile(copies[1], 64), (std::vector<std::uint8_t>{0xA2, 0x61, 'k', 4}));
}

TEST(UserDefaults, StandardDefaultsLiveUnderTheDataRoot) {
  auto& defaults = platform::UserDefaults::standardUserDefaults();
  // Same address, so both calls return one object rather than two stores over one file.
  EXPECT_EQ(&defaults, &platform::UserDefaults::standardUserDefaults());
  EXPECT_EQ(defaults.file(), testsupport::testHome() / "UserDefaults.cbor");
  defaults.setInteger(3, "kJQSpreadsClientSequence");
  ASSERT_TRUE(defaults.synchronize());
  EXPECT_EQ(platform::UserDefaults(defaults.file()).integerForKey("kJQSpreadsClientSequence"), 3);
}

// A disk that refuses the write: the values stay in memory and still
// changed, the file keeps what it had, and the next write once the disk
// takes it again carries them.
TEST(UserDefaults, ARefusedWriteKeepsTheValuesForTheNext) {
  const auto file = defaultsFile();
  auto disk = std::make_shared<testsupport::RefusingDisk>();
  platform::UserDefaults defaults(file, disk);
  defaults.setInteger(1, "a");
  ASSERT_TRUE(defaults.synchronize());
  disk->refuse(file, ENOSPC);
  defaults.setInteger(2, "a");
  EXPECT_FALSE(defaults.synchronize());
  // Had the first refusal cleared the changed mark, this call would find nothing to write and
  // report success.
  EXPECT_FALSE(defaults.synchronize()) << "still changed after a refusal";
  EXPECT_EQ(defaults.integerForKey("a"), 2);
  // Opened without the refusing disk, this store shows that the earlier file is intact.
  EXPECT_EQ(platform::UserDefaults(file).integerForKey("a"), 1);
  disk->accept();
  // No value is set between the refusal and this call, so the 2 written here comes from what
  // memory kept.
  EXPECT_TRUE(defaults.synchronize());
  EXPECT_EQ(platform::UserDefaults(file).integerForKey("a"), 2);
}

// The owner of the data folder opens the standard defaults over its disk;
// every later use gets those defaults, writing through that disk.
TEST(UserDefaults, StandardDefaultsWriteThroughTheDiskTheyWereOpenedWith) {
  auto disk = std::make_shared<testsupport::RefusingDisk>();
  // The disk is handed over here; standardUserDefaults() takes none and must still return the
  // object that writes through it.
  auto& opened = platform::UserDefaults::openStandardUserDefaults(disk);
  auto& later = platform::UserDefaults::standardUserDefaults();
  EXPECT_EQ(&opened, &later);
  disk->refuse(later.file(), ENOSPC);
  later.setInteger(4, "kJQSpreadsClientSequence");
  EXPECT_FALSE(later.synchronize());
  EXPECT_FALSE(platform::UserDefaults(later.file()).objectForKey("kJQSpreadsClientSequence"));
  disk->accept();
  EXPECT_TRUE(later.synchronize());
  EXPECT_EQ(platform::UserDefaults(later.file()).integerForKey("kJQSpreadsClientSequence"), 4);
}
