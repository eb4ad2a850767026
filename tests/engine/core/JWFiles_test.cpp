/*
 * Checks the small files the engine keeps in the documents folder: one array, dictionary or avatar
 * per file, named after its key. Arrays and dictionaries are written with a key and read back by
 * it, and a file that cannot be read as the kind asked for counts as absent. Avatars are stored
 * under the user ID handed in, so those tests log users in first. Writers report failure by
 * returning false, and the tests then look at what is left on disk.
 */
#include "engine/core/JWFiles.h"

#include "engine/core/JQUserDefaults.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include "tests/support/CaseData.h"

#include <cerrno>
#include <filesystem>
#include <fstream>

#include "engine/core/JQAppData.h"
#include "engine/core/JQUserData.h"
#include "tests/support/RefusingDisk.h"
#include "tests/support/TestHome.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

class JWFilesTest : public testengine::DataCase {
 protected:
  // The singleton outlives the test, so a user left in it would still be logged in for the next
  // one.
  void TearDown() override { JQAppData::shareInstance()->setUser(nullptr); }
  // The current user is the one the application data holds.
  static void logIn(uint64_t userID) {
    auto user = std::make_shared<JQUserData>();
    user->setUserID(userID);
    JQAppData::shareInstance()->setUser(std::move(user));
  }
};

TEST_F(JWFilesTest, ArrayRoundTripInTheDocumentsFolder) {
  EXPECT_FALSE(JWFiles::getArrayForKey("kKeyNeverWritten").has_value());

  // One value of each awkward kind: a negative number, one above the signed 64 bit range, a
  // fraction, text outside ASCII, raw bytes, and an object whose key begins with a dollar sign.
  // The comparison below holds only if each comes back with its kind as well as its value.
  const json quantities = json::array({100, 2000, -5, 18446744073709551615ULL, 1.5, "万", json::binary({1, 2, 3}),
                                       json::object({{"$class", "x"}})});
  ASSERT_TRUE(JWFiles::setArray(quantities, "kKeyCommonQuantity"));
  const fs::path file = testsupport::testHome() / "kKeyCommonQuantity.plist";
  EXPECT_EQ(fs::path(JWFiles::dataFilePathForKey("kKeyCommonQuantity")), file);
  EXPECT_TRUE(fs::is_regular_file(file));
  EXPECT_EQ(JWFiles::getArrayForKey("kKeyCommonQuantity"), quantities);

  // Writing again replaces the whole list.
  ASSERT_TRUE(JWFiles::setArray(json::array({1}), "kKeyCommonQuantity"));
  EXPECT_EQ(JWFiles::getArrayForKey("kKeyCommonQuantity"), json::array({1}));
  // An empty list is a stored value and reads back as an empty array, unlike the key at the top
  // that was never written and gives no value.
  ASSERT_TRUE(JWFiles::setArray(json::array(), "kKeyCommonQuantity"));
  EXPECT_EQ(JWFiles::getArrayForKey("kKeyCommonQuantity"), json::array());
}

TEST_F(JWFilesTest, DictionaryRoundTripAndKindsAreKeptApart) {
  const json memory = {{"0", {1, 2}}, {"page", "quote"}, {"nested", {{"a", true}}}};
  ASSERT_TRUE(JWFiles::setDic(memory, "kKeyFileMemoryTextFieldSelectedIndexes"));
  // The file is readable as a dictionary, so the refusal in the next check comes from its kind and
  // not from damage.
  EXPECT_EQ(JWFiles::getDicForKey("kKeyFileMemoryTextFieldSelectedIndexes"), memory);
  // A dictionary file is no array, and the other way round.
  EXPECT_FALSE(JWFiles::getArrayForKey("kKeyFileMemoryTextFieldSelectedIndexes").has_value());
  ASSERT_TRUE(JWFiles::setArray(json::array({"00700"}), "kKeyHistoryStockCodes"));
  EXPECT_FALSE(JWFiles::getDicForKey("kKeyHistoryStockCodes").has_value());

  // The wrong kind is refused and leaves the old file alone.
  EXPECT_FALSE(JWFiles::setArray(memory, "kKeyHistoryStockCodes"));
  // Refused although it is empty: the kind decides, not the content.
  EXPECT_FALSE(JWFiles::setDic(json::array(), "kKeyHistoryStockCodes"));
  EXPECT_EQ(JWFiles::getArrayForKey("kKeyHistoryStockCodes"), json::array({"00700"}));
}

TEST_F(JWFilesTest, DamagedFileReadsAsAbsent) {
  ASSERT_TRUE(JWFiles::setArray(json::array({1, 2, 3}), "damaged"));
  const fs::path file = testsupport::testHome() / "damaged.plist";
  const auto size = fs::file_size(file);
  // Half a file stands for a write that was cut short. It must read as absent, not as a shorter
  // list.
  fs::resize_file(file, size / 2);
  EXPECT_FALSE(JWFiles::getArrayForKey("damaged").has_value());
  // Whole, but in a format the reader does not take, in spite of the file's extension.
  std::ofstream(file, std::ios::binary | std::ios::trunc) << "<plist>not ours</plist>";
  EXPECT_FALSE(JWFiles::getArrayForKey("damaged").has_value());
  fs::remove(file);
  fs::create_directory(file);  // a folder in the file's place
  EXPECT_FALSE(JWFiles::getArrayForKey("damaged").has_value());
  // A folder cannot be replaced by the file, so the write has to report failure as well.
  EXPECT_FALSE(JWFiles::setArray(json::array({1}), "damaged"));
}

TEST_F(JWFilesTest, KeysCannotLeaveTheDocumentsFolder) {
  const fs::path outside = testsupport::freshFolder("outside");
  // A key that climbs out of its folder and names a file in the fresh one, which is checked to be
  // empty at the end.
  const std::string escape = "../" + outside.filename().string() + "/escaped";
  // The length 7 keeps the zero byte and what follows it in the string. Without it the key would
  // end at "nul" and be an ordinary name.
  for (const std::string& key : {escape, std::string("a/b"), std::string(".."), std::string("."),
                                std::string("nul\0key", 7)}) {
    EXPECT_FALSE(JWFiles::setArray(json::array({1}), key)) << key;
    EXPECT_FALSE(JWFiles::setDic(json::object(), key)) << key;
    // Reads refuse these keys too, by giving no value.
    EXPECT_FALSE(JWFiles::getArrayForKey(key).has_value()) << key;
  }
  EXPECT_TRUE(fs::is_empty(outside));
}

TEST_F(JWFilesTest, AvatarBelongsToTheCurrentUser) {
  // Looks the ID up on each call, so it follows the logins below.
  const auto me = [this] { return JQUserDefaults::userIDOf(&caseData()); };
  EXPECT_FALSE(JWFiles::getAvatorDataForCurrentAccount(me()).has_value());

  logIn(12);
  // Includes a zero byte and 0xFF, which a text based path would cut or change.
  const std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', 0x00, 0xFF};
  ASSERT_TRUE(JWFiles::setAvatarDataForCurrenAccount(png, me()));
  const fs::path file = testsupport::testHome() / "12.avatorData.plist";
  ASSERT_TRUE(fs::is_regular_file(file));
  // Avatars carry no wrapping, unlike the arrays and dictionaries, so the file is exactly six
  // bytes long.
  EXPECT_EQ(fs::file_size(file), png.size());  // the bytes themselves
  EXPECT_EQ(JWFiles::getAvatorDataForCurrentAccount(me()), png);

  logIn(13);
  EXPECT_FALSE(JWFiles::getAvatorDataForCurrentAccount(me()).has_value());
  // An empty avatar is stored and reads back as zero bytes, which is not the same as the missing
  // value just above.
  ASSERT_TRUE(JWFiles::setAvatarDataForCurrenAccount({}, me()));
  EXPECT_EQ(JWFiles::getAvatorDataForCurrentAccount(me()), std::vector<uint8_t>{});

  logIn(12);
  // Replaces six bytes with one; none of the old picture may remain behind it.
  ASSERT_TRUE(JWFiles::setAvatarDataForCurrenAccount({7}, me()));
  EXPECT_EQ(JWFiles::getAvatorDataForCurrentAccount(me()), std::vector<uint8_t>{7});
}

TEST_F(JWFilesTest, WritesGoThroughTheDiskTheCallerHands) {
  const auto me = [this] { return JQUserDefaults::userIDOf(&caseData()); };
  logIn(12);
  // These three writes pass no disk and so use the default one. They put down the contents that
  // have to survive the refusals.
  ASSERT_TRUE(JWFiles::setArray(json::array({1}), "kKeyCommonQuantity"));
  ASSERT_TRUE(JWFiles::setDic(json::object({{"a", 1}}), "kKeyFileMemoryTextFieldSelectedIndexes"));
  ASSERT_TRUE(JWFiles::setAvatarDataForCurrenAccount({7}, me()));

  // A full disk refuses every write it is handed, and what was there stays.
  testsupport::RefusingDisk full;
  // From here each write through this disk fails with "no space left".
  full.refuseAll(ENOSPC);
  EXPECT_FALSE(JWFiles::setArray(json::array({2}), "kKeyCommonQuantity", full));
  EXPECT_FALSE(JWFiles::setDic(json::object({{"b", 2}}), "kKeyFileMemoryTextFieldSelectedIndexes", full));
  EXPECT_FALSE(JWFiles::setAvatarDataForCurrenAccount({8}, me(), full));
  // Read back through the default disk: the old values are whole, so a failed write did not empty
  // or shorten the file first.
  EXPECT_EQ(JWFiles::getArrayForKey("kKeyCommonQuantity"), json::array({1}));
  EXPECT_EQ(JWFiles::getDicForKey("kKeyFileMemoryTextFieldSelectedIndexes"), json::object({{"a", 1}}));
  EXPECT_EQ(JWFiles::getAvatorDataForCurrentAccount(me()), std::vector<uint8_t>{7});
}

}  // namespace
