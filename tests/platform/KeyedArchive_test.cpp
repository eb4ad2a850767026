/*
 * Checks that objects and plain values written to a keyed archive come back equal, and that input
 * which is damaged, foreign or of another class reads as absent. The sample classes write their
 * fields by key through a KeyedArchiver and name themselves in archiveClassName(); reading looks
 * up the decoder registered under that name. The fixture therefore registers the decoders before
 * its first test, and a class left out cannot be read back. Data travels either as bytes in memory
 * or through a file in a fresh folder. Failure shows as an empty optional or a null pointer, which
 * is why many checks simply expect false.
 */
#include "platform/KeyedArchive.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "platform/AtomicFile.h"
#include "platform/CborCodec.h"
#include "tests/support/TestHome.h"

namespace {

using platform::KeyedArchive;
using platform::KeyedArchiver;
using platform::KeyedUnarchiver;
using Json = nlohmann::json;

// Shaped like a remembered login account.
struct Account : platform::KeyedCoding {
  std::string login;
  std::uint64_t userID = 0;
  // Starts as true, unlike what a missing key decodes to, so a test can see that decoding really
  // assigned the field.
  bool autoLogin = true;
  std::optional<std::string> themeName;

  std::string archiveClassName() const override { return "Account"; }
  void encodeWithCoder(KeyedArchiver& coder) const override {
    coder.encodeString(login, "login");
    // The coder takes signed numbers, so the ID goes through a cast and back: 18446744073709551615
    // is stored as -1 and returns unchanged.
    coder.encodeInt64(static_cast<std::int64_t>(userID), "userID");
    coder.encodeBool(autoLogin, "autoLogin");
    // An unset theme writes no key at all, and the missing key is what decodes as unset again.
    if (themeName) coder.encodeString(*themeName, "themeName");
  }
  static std::shared_ptr<platform::KeyedCoding> initWithCoder(KeyedUnarchiver& coder) {
    auto account = std::make_shared<Account>();
    account->login = coder.decodeStringForKey("login").value_or("");
    account->userID = static_cast<std::uint64_t>(coder.decodeInt64ForKey("userID"));
    account->autoLogin = coder.decodeBoolForKey("autoLogin");
    account->themeName = coder.decodeStringForKey("themeName");
    return account;
  }
};

// A small class family, to show that each object comes back as its own class.
struct Section : platform::KeyedCoding {
  std::uint32_t beginTime = 0;
  std::uint32_t endTime = 0;
  std::string archiveClassName() const override { return "Section"; }
  void encodeWithCoder(KeyedArchiver& coder) const override {
    // The same round trip as for a user ID, in 32 bits: 0xFFFFFFF0 is stored as -16.
    coder.encodeInt32(static_cast<std::int32_t>(beginTime), "beginTime");
    coder.encodeInt32(static_cast<std::int32_t>(endTime), "endTime");
  }
  // Fills an object made by the caller, so that the decoders of both the base and the derived
  // class can share it.
  static void decodeInto(Section& s, KeyedUnarchiver& coder) {
    s.beginTime = static_cast<std::uint32_t>(coder.decodeInt32ForKey("beginTime"));
    s.endTime = static_cast<std::uint32_t>(coder.decodeInt32ForKey("endTime"));
  }
};

// Writes the base fields and its own through one coder, so all keys share one level and a derived
// class must not reuse a base key. The parts may themselves be of either class.
struct SuspendedSection : Section {
  std::uint64_t stockID = 0;
  std::vector<std::shared_ptr<Section>> parts;
  std::string archiveClassName() const override { return "SuspendedSection"; }
  void encodeWithCoder(KeyedArchiver& coder) const override {
    Section::encodeWithCoder(coder);
    coder.encodeInt64(static_cast<std::int64_t>(stockID), "stockID");
    coder.encodeObjects(parts, "parts");
  }
};

// Each name here must match what archiveClassName() returns, since that name is all the archive
// holds to pick a decoder by.
void registerTestClasses() {
  KeyedUnarchiver::registerClass("Account", &Account::initWithCoder);
  KeyedUnarchiver::registerClass("Section", [](KeyedUnarchiver& coder) {
    auto s = std::make_shared<Section>();
    Section::decodeInto(*s, coder);
    return s;
  });
  // The return type is spelled out because the body returns both a null pointer and a derived
  // pointer, from which none could be deduced.
  KeyedUnarchiver::registerClass("SuspendedSection", [](KeyedUnarchiver& coder) -> std::shared_ptr<Section> {
    auto s = std::make_shared<SuspendedSection>();
    Section::decodeInto(*s, coder);
    s->stockID = static_cast<std::uint64_t>(coder.decodeInt64ForKey("stockID"));
    auto parts = coder.decodeObjectsForKey<Section>("parts");
    // An unreadable list gives up the whole object instead of returning one with its parts
    // silently lost. An empty list is still a list and passes.
    if (!parts) return nullptr;
    s->parts = std::move(*parts);
    return s;
  });
}

std::shared_ptr<Account> account(std::string login, std::uint64_t id, bool autoLogin) {
  auto a = std::make_shared<Account>();
  a->login = std::move(login);
  a->userID = id;
  a->autoLogin = autoLogin;
  return a;
}

class KeyedArchiveTest : public ::testing::Test {
 protected:
  // Runs once, before the first test of the suite; the registrations serve all the tests that
  // follow.
  static void SetUpTestSuite() { registerTestClasses(); }
};

}  // namespace

TEST_F(KeyedArchiveTest, AnArrayOfObjectsRoundTripsThroughAFile) {
  const auto path = testsupport::freshFolder("archive") / "accounts.dat";
  // The first ID is the largest 64-bit value, the one most easily spoilt by the signed cast. Only
  // the second account gets a theme, so both the written and the left-out key are covered.
  std::vector<std::shared_ptr<Account>> accounts{account("alice", 18446744073709551615u, false),
                                                 account("鲍勃", 12, true)};
  accounts[1]->themeName = "dark";
  ASSERT_TRUE(KeyedArchive::archiveRootObjects(accounts, path, *platform::Disk::system()));

  const auto read = KeyedArchive::unarchiveObjectsWithFile<Account>(path);
  ASSERT_TRUE(read);
  ASSERT_EQ(read->size(), 2u);
  EXPECT_EQ((*read)[0]->login, "alice");
  EXPECT_EQ((*read)[0]->userID, 18446744073709551615u);
  EXPECT_FALSE((*read)[0]->autoLogin);
  EXPECT_FALSE((*read)[0]->themeName);
  EXPECT_EQ((*read)[1]->login, "鲍勃");
  EXPECT_EQ((*read)[1]->userID, 12u);
  EXPECT_TRUE((*read)[1]->autoLogin);
  EXPECT_EQ((*read)[1]->themeName, "dark");

  EXPECT_FALSE(KeyedArchive::unarchiveObjectsWithFile<Account>(path.parent_path() / "missing.dat"));
}

TEST_F(KeyedArchiveTest, MissingKeysDecodeAsFalseZeroAndAbsent) {
  KeyedArchiver inner;
  inner.encodeString("carol", "login");
  KeyedArchiver outer;
  // Builds the object node by hand, with "login" as its only key. Archiving an Account would not
  // do, because its encoder also writes the ID and the login flag.
  outer.encodeNode(Json{{"$class", "Account"}, {"$keys", inner.keys()}}, KeyedArchive::kRootKey);
  const auto decoded = KeyedArchive::unarchiveObject<Account>(KeyedArchive::archivedData(outer));
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->login, "carol");
  EXPECT_FALSE(decoded->autoLogin);  // not the initial YES
  EXPECT_EQ(decoded->userID, 0u);
}

TEST_F(KeyedArchiveTest, ObjectsComeBackAsTheirOwnClass) {
  auto suspended = std::make_shared<SuspendedSection>();
  suspended->beginTime = 0xFFFFFFF0u;  // keeps all 32 bits through a signed int32
  suspended->endTime = 2;
  suspended->stockID = 700;
  auto part = std::make_shared<Section>();
  part->beginTime = 5;
  // A derived object placed in a list of the base type, to show that the class is kept for each
  // element and not taken from the list.
  suspended->parts = {part, std::make_shared<SuspendedSection>()};

  const auto data = KeyedArchive::archivedDataWithRootObject(*suspended);
  // Asking for the base class is allowed to yield the derived object; the cast below shows that it
  // was not cut down to a Section.
  const auto asBase = KeyedArchive::unarchiveObject<Section>(data);
  auto decoded = std::dynamic_pointer_cast<SuspendedSection>(asBase);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->beginTime, 0xFFFFFFF0u);
  EXPECT_EQ(decoded->stockID, 700u);
  ASSERT_EQ(decoded->parts.size(), 2u);
  EXPECT_EQ(decoded->parts[0]->beginTime, 5u);
  EXPECT_FALSE(std::dynamic_pointer_cast<SuspendedSection>(decoded->parts[0]));
  EXPECT_TRUE(std::dynamic_pointer_cast<SuspendedSection>(decoded->parts[1]));

  // Asked for the wrong class: absent, not a mangled object.
  EXPECT_FALSE(KeyedArchive::unarchiveObject<Account>(data));
  // A single object at the root is not read as a list of one.
  EXPECT_FALSE(KeyedArchive::unarchiveObjects<Section>(data));
}

TEST_F(KeyedArchiveTest, PlainValuesRoundTripAndNeverTurnIntoObjects) {
  const Json errors = {{"1", {{"sc", "错误"}, {"tc", "錯誤"}, {"en", "error"}}}, {"255", Json::object()}};
  // The first number does not fit a signed 64-bit integer, so it must survive as unsigned.
  const Json plateIDs = Json::array({std::uint64_t{18446744073709551615u}, std::uint64_t{1}});
  // A map that looks like an object must stay a plain map.
  const Json lookalike = {{"$class", "Account"}, {"$keys", {{"login", "mallory"}}}, {"x", Json::array({1})}};
  const Json bytes = Json::binary({1, 2, 3});
  for (const auto& value : {errors, plateIDs, lookalike, bytes, Json::object(), Json("text")}) {
    SCOPED_TRACE(value.dump());
    const auto data = KeyedArchive::archivedDataWithRootValue(value);
    EXPECT_EQ(KeyedArchive::unarchiveValue(data), value);
    // Matters most for the lookalike: it has the shape of an object and names a registered class,
    // yet it was archived as a value and must not reach the Account decoder.
    EXPECT_FALSE(KeyedArchive::unarchiveObject<Account>(data));
  }
  const auto path = testsupport::freshFolder("archive") / "spreads.dat";
  ASSERT_TRUE(KeyedArchive::archiveRootValue(lookalike, path, *platform::Disk::system()));
  EXPECT_EQ(KeyedArchive::unarchiveValueWithFile(path), lookalike);

  // A plain value does not hold objects; an object is not a plain value.
  KeyedArchiver archiver;
  archiver.encodeObject(account("dave", 1, true), "owner");
  // The dictionary's own key is "$class", the same text that marks an object node, and must come
  // back as an ordinary entry.
  archiver.encodeObjectDictionary(std::map<std::string, std::shared_ptr<Account>>{{"$class", account("e", 2, true)}},
                                  "byName");
  // Two named entries and no root, so the coder is opened on the top level and asked for each by
  // name.
  auto coder = KeyedArchive::unarchiver(KeyedArchive::archivedData(archiver));
  ASSERT_TRUE(coder);
  EXPECT_FALSE(coder->decodeValueForKey("owner"));
  const auto byName = coder->decodeObjectDictionaryForKey<Account>("byName");
  ASSERT_TRUE(byName);
  EXPECT_EQ(byName->at("$class")->login, "e");
}

TEST_F(KeyedArchiveTest, UnknownClassesReadAsAbsent) {
  struct Stranger : platform::KeyedCoding {
    std::string archiveClassName() const override { return "NeverRegistered"; }
    void encodeWithCoder(KeyedArchiver& coder) const override { coder.encodeInt32(1, "x"); }
  };
  const auto data = KeyedArchive::archivedDataWithRootObject(Stranger());
  auto coder = KeyedArchive::unarchiver(data);
  ASSERT_TRUE(coder);
  // The key is there, so the null below comes from the class having no decoder and not from a
  // missing entry.
  EXPECT_TRUE(coder->containsValueForKey(KeyedArchive::kRootKey));
  EXPECT_FALSE(coder->decodeObjectForKey<platform::KeyedCoding>(KeyedArchive::kRootKey));
}

TEST_F(KeyedArchiveTest, DamagedInputReadsAsAbsentAndNeverCrashes) {
  std::vector<std::shared_ptr<Account>> accounts{account("alice", 1, true), account("bob", 2, false)};
  const auto good = KeyedArchive::archivedDataWithRootObjects(accounts);
  // Makes sure the archive is readable as it stands; otherwise the truncations below would be
  // refused for the wrong reason.
  ASSERT_TRUE(KeyedArchive::unarchiveObjects<Account>(good));

  // Every truncation of a good archive.
  for (std::size_t n = 0; n < good.size(); ++n) {
    const std::span<const std::uint8_t> prefix(good.data(), n);
    EXPECT_FALSE(KeyedArchive::unarchiver(prefix)) << "prefix of " << n << " bytes";
  }
  // Each byte flipped: reads as absent or as a list of accounts, never anything worse.
  for (std::size_t i = 0; i < good.size(); ++i) {
    // A new copy each time keeps the damage to one byte. Some changes, such as one inside a login
    // text, can leave a readable archive, so both outcomes are accepted, but a returned list must
    // hold no null.
    auto flipped = good;
    flipped[i] ^= 0x5A;
    const auto read = KeyedArchive::unarchiveObjects<Account>(flipped);
    if (read) {
      for (const auto& a : *read) EXPECT_TRUE(a);
    }
  }
  // Random garbage.
  std::mt19937 random(1234);
  for (int round = 0; round < 500; ++round) {
    std::vector<std::uint8_t> garbage(random() % 64);
    for (auto& b : garbage) b = static_cast<std::uint8_t>(random());
    EXPECT_FALSE(KeyedArchive::unarchiveObjects<Account>(garbage));
  }
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
  };
  // In CBOR the byte 0x81 opens an array of one item, so this is 200000 arrays inside one another
  // around a single 0. A decoder that recursed without a limit could exhaust the stack.
  std::vector<std::uint8_t> deep(200000, 0x81);
  deep.push_back(0x00);
  const Case cases[] = {
      {"foreign CBOR", platform::encodeCbor(Json{{"root", Json::array()}})},
      {"wrong version", platform::encodeCbor(Json{{"$archiver", "quelmo.keyed"}, {"$version", 2}, {"$top", Json::object()}})},
      {"top not a map", platform::encodeCbor(Json{{"$archiver", "quelmo.keyed"}, {"$version", 1}, {"$top", 5}})},
      {"nested too deeply", deep},
      {"huge declared array", {0x9b, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff}},
      {"huge declared text", {0x7b, 0x7f, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff}},
      {"JSON text", {'{', '}'}},
  };
  const auto folder = testsupport::freshFolder("archive");
  // Each case is tried from memory and again from a file, where both the object and the value
  // readers must refuse it.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(KeyedArchive::unarchiver(c.bytes));
    const auto path = folder / (std::string(c.name) + ".dat");
    ASSERT_TRUE(platform::writeFileAtomically(path, c.bytes));
    EXPECT_FALSE(KeyedArchive::unarchiveObjectsWithFile<Account>(path));
    EXPECT_FALSE(KeyedArchive::unarchiveValueWithFile(path));
  }
}
