#include "platform/UserDefaults.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "platform/AtomicFile.h"
#include "platform/CborCodec.h"
#include "tests/support/TestHome.h"

namespace {

using DefaultsValue = platform::UserDefaults::Value;

std::filesystem::path defaultsFile() { return testsupport::freshFolder("defaults") / "UserDefaults.cbor"; }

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
    platform::UserDefaults defaults(file);
    defaults.setBool(true, "JQServiceShouldCleanupLocalQuoteData");
    defaults.setInteger(-9007199254740993, "big");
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
  EXPECT_EQ(reread.dictionaryRepresentation().size(), 8u);
}

TEST(UserDefaults, UnsynchronisedChangesAreNotOnDisk) {
  const auto file = defaultsFile();
  platform::UserDefaults defaults(file);
  defaults.setInteger(1, "a");
  ASSERT_TRUE(defaults.synchronize());
  defaults.setInteger(2, "a");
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
  EXPECT_EQ(defaults.integerForKey("double"), 2);
  EXPECT_EQ(defaults.doubleForKey("integer"), 7.0);
  EXPECT_EQ(defaults.stringForKey("integer"), "7");
  EXPECT_EQ(defaults.integerForKey("array"), 0);
  EXPECT_FALSE(defaults.stringForKey("array"));
  EXPECT_FALSE(defaults.dataForKey("integer"));
  EXPECT_FALSE(defaults.arrayForKey("integer"));
  EXPECT_FALSE(defaults.dictionaryForKey("array"));
  EXPECT_FALSE(defaults.boolForKey("missing"));
  EXPECT_EQ(defaults.integerForKey("missing"), 0);
  EXPECT_FALSE(defaults.stringForKey("missing"));
}

TEST(UserDefaults, ADamagedFileReadsAsEmptyAndIsKeptAside) {
  const auto good = platform::encodeCbor(DefaultsValue{{"key", "value"}, {"n", 1}});
  std::vector<std::uint8_t> truncated(good.begin(), good.end() - 3);
  std::vector<std::uint8_t> deep(100000, 0x81);  // arrays nested 100,000 deep
  deep.push_back(0x01);
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
  };
  const Case cases[] = {
      {"garbage", {0xff, 0x00, 0x13, 0x37, 'x'}},
      {"truncated", truncated},
      {"not a map", platform::encodeCbor(DefaultsValue::array({1, 2}))},
      {"trailing bytes", [&] {
         auto b = good;
         b.push_back(0);
         return b;
       }()},
      {"nested too deeply", deep},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto file = defaultsFile();
    writeRaw(file, c.bytes);
    platform::UserDefaults defaults(file);
    EXPECT_TRUE(defaults.dictionaryRepresentation().empty());
    auto aside = file;
    aside += ".damaged";
    EXPECT_EQ(platform::readWholeFile(aside, 1 << 20), c.bytes);
    defaults.setString("fresh", "key");
    ASSERT_TRUE(defaults.synchronize());
    EXPECT_EQ(platform::UserDefaults(file).stringForKey("key"), "fresh");
  }
  // The same content undamaged reads fine.
  const auto file = defaultsFile();
  writeRaw(file, good);
  EXPECT_EQ(platform::UserDefaults(file).stringForKey("key"), "value");
}

TEST(UserDefaults, StandardDefaultsLiveUnderTheDataRoot) {
  auto& defaults = platform::UserDefaults::standardUserDefaults();
  EXPECT_EQ(&defaults, &platform::UserDefaults::standardUserDefaults());
  EXPECT_EQ(defaults.file(), testsupport::testHome() / "UserDefaults.cbor");
  defaults.setInteger(3, "kJQSpreadsClientSequence");
  ASSERT_TRUE(defaults.synchronize());
  EXPECT_EQ(platform::UserDefaults(defaults.file()).integerForKey("kJQSpreadsClientSequence"), 3);
}
