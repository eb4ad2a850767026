// Wire form of the server-kept settings: upload entries and settings bodies.

#include "engine/core/JQSessionSettings.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <random>

namespace {

using Bytes = std::vector<uint8_t>;

// Returns the whole upload as bytes: user ID (u64), entry count (u16), then for each entry its key
// (u16), length (u16) and value, all big-endian. The default user 880001 is 0x0D6D81.
Bytes uploadBytes(const std::map<uint16_t, platform::Value>& settings, uint64_t userID = 880001) {
  auto w = util_byteios_net::growable(1u << 20);
  JQSessionSettings::writeUpload(w, userID, JQSessionSettings::encodeUpload(settings));
  return Bytes(w.data(), w.data() + w.write_position());
}

// Starts with room for the worst case, then trims the buffer to the length that compress writes
// back into n.
Bytes deflate(const Bytes& plain) {
  uLongf n = compressBound(plain.size());
  Bytes out(n);
  EXPECT_EQ(compress(out.data(), &n, plain.data(), plain.size()), Z_OK);
  out.resize(n);
  return out;
}

Bytes randomBytes(size_t n) {
  // A fixed seed gives the same bytes on every run, so their compressed size does not vary either.
  std::mt19937 random(7);
  Bytes out(n);
  for (auto& b : out) b = static_cast<uint8_t>(random());
  return out;
}

// Builds a settings body by hand. The test writes the user ID and the entry count through w first;
// entry() appends without updating that count, which lets a test declare more entries than it
// sends.
struct BodyWriter {
  util_byteios_net w = util_byteios_net::growable(1u << 20);
  BodyWriter& entry(uint16_t key, const Bytes& value) {
    // The length field is a u16, so a value here must stay within 65,535 bytes.
    w.write_be(key).write_be(static_cast<uint16_t>(value.size())).write(value.data(), static_cast<uint32_t>(value.size()));
    return *this;
  }
  Bytes bytes() const { return Bytes(w.data(), w.data() + w.write_position()); }
};

TEST(JQSessionSettingsTest, UploadEncodesByKey) {
  // {2002: YES}: one entry, a u32 of length 4.
  EXPECT_EQ(uploadBytes({{2002, platform::Value(true)}}),
            (Bytes{0, 0, 0, 0, 0, 0x0D, 0x6D, 0x81, 0, 1, 0x07, 0xD2, 0, 4, 0, 0, 0, 1}));

  // Codes go as text byte for byte, whether digits or letters.
  const Bytes us = uploadBytes({{40011, platform::Value("AAPL")}, {40001, platform::Value("00700")}}, 1);
  const Bytes expected = {0, 0, 0, 0, 0, 0, 0, 1, 0, 2,                        // user, count
                          0x9C, 0x41, 0, 5, '0', '0', '7', '0', '0',           // 40001
                          0x9C, 0x4B, 0, 4, 'A', 'A', 'P', 'L'};               // 40011
  EXPECT_EQ(us, expected);

  // Integers and whole doubles become u32 numbers.
  const auto entries = JQSessionSettings::encodeUpload({{2171, platform::Value(500)}, {2172, platform::Value(2000.0)}});
  ASSERT_EQ(entries.size(), 2u);
  // 500 is 0x01F4 and 2000 is 0x07D0, each padded to four bytes.
  EXPECT_EQ(entries[0].value, (Bytes{0, 0, 0x01, 0xF4}));
  EXPECT_EQ(entries[1].value, (Bytes{0, 0, 0x07, 0xD0}));
}

TEST(JQSessionSettingsTest, PanelLayoutIsCompressedAndRefusedAboveItsBoundWhileTheRestGoes) {
  // A length cut to 16 bits would leave 70,000 - 65,536 = 4,464 bytes, so comparing the whole
  // inflated layout would show the loss.
  const Bytes layout(70000, 'L');  // longer than 65,535 but compresses well
  auto entries = JQSessionSettings::encodeUpload({{15001, platform::Value(layout)}});
  ASSERT_EQ(entries.size(), 1u);
  uLongf plainLength = layout.size();
  Bytes plain(layout.size());
  ASSERT_EQ(uncompress(plain.data(), &plainLength, entries[0].value.data(), entries[0].value.size()), Z_OK);
  EXPECT_EQ(plain, layout) << "the whole layout goes, not its length modulo 65,536";

  // Random bytes do not compress: their entry alone is left out.
  entries = JQSessionSettings::encodeUpload(
      {{15001, platform::Value(randomBytes(80000))}, {2002, platform::Value(false)}, {40001, platform::Value("00005")}});
  // 80,000 random bytes stay above the 65,535 that the length field can state even after
  // compression. Dropping that entry must not cost the other two.
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].key, 2002);
  EXPECT_EQ(entries[1].key, 40001);

  // Values of the wrong kind are left out the same way.
  entries = JQSessionSettings::encodeUpload(
      {{15001, platform::Value("text")}, {40002, platform::Value(5)}, {2002, platform::Value("x")}});
  EXPECT_TRUE(entries.empty());
}

TEST(JQSessionSettingsTest, BodyEntriesAreReadByTheirDeclaredLength) {
  const Bytes layout = randomBytes(300);
  BodyWriter b;
  // The declared count includes the three entries that will be skipped, because the reader walks
  // all seven.
  b.w.write_be(uint64_t{880001}).write_be(uint16_t{7});
  b.entry(2002, {0, 0, 0, 1})
      .entry(2171, {0, 9})              // a number of length 2: skipped by its length
      .entry(40001, {'0', '0', '7', '0', '0'})
      .entry(15001, deflate(layout))
      .entry(15001, {1, 2, 3})          // not zlib: skipped
      .entry(9999, {1, 2, 3, 4, 5, 6})  // unknown shape: skipped
      .entry(2173, {0, 0, 0x01, 0x2C});
  const Bytes bytes = b.bytes();
  util_byteios_net r(bytes.data(), static_cast<uint32_t>(bytes.size()));
  auto body = JQSessionSettings::readBody(r);
  ASSERT_TRUE(body);
  // Skipping an entry does not make the body incomplete: its declared length still leads to the
  // next one. Four of the seven remain, in the order they were sent.
  EXPECT_TRUE(body->complete);
  ASSERT_EQ(body->entries.size(), 4u);
  EXPECT_EQ(body->entries[0].key, 2002);
  EXPECT_EQ(body->entries[0].number, 1u);
  EXPECT_EQ(body->entries[1].text, std::optional<std::string>("00700"));
  EXPECT_EQ(body->entries[2].layout, std::optional<Bytes>(layout));
  EXPECT_EQ(body->entries[3].key, 2173);
  // 0x012C is 300.
  EXPECT_EQ(body->entries[3].number, 300u);
}

TEST(JQSessionSettingsTest, CutShortOrOverInflatingBodies) {
  {
    // Four bytes are too few even for the user ID, so there is no body at all, not merely an
    // incomplete one.
    const Bytes noUser = {0, 0, 0, 1};
    util_byteios_net r(noUser.data(), static_cast<uint32_t>(noUser.size()));
    EXPECT_FALSE(JQSessionSettings::readBody(r));
  }
  {
    BodyWriter b;
    // Three entries are declared, but only one arrives whole.
    b.w.write_be(uint64_t{1}).write_be(uint16_t{3});
    b.entry(2002, {0, 0, 0, 1});
    b.w.write_be(uint16_t{40001}).write_be(uint16_t{50}).write("007", 3);  // claims 50 bytes
    const Bytes bytes = b.bytes();
    util_byteios_net r(bytes.data(), static_cast<uint32_t>(bytes.size()));
    auto body = JQSessionSettings::readBody(r);
    ASSERT_TRUE(body);
    EXPECT_FALSE(body->complete);
    ASSERT_EQ(body->entries.size(), 1u) << "the whole entry before the cut applies, the cut one does not";
    EXPECT_EQ(body->entries[0].key, 2002);
  }
  {
    // 11 times its compressed size is beyond what a layout may inflate to.
    const Bytes plain(20000, 0);
    const Bytes packed = deflate(plain);
    // Confirms that the sample really exceeds the allowed ratio, so the refusal below tests the
    // limit and not something else.
    ASSERT_GT(plain.size(), JQSessionSettings::kMaxInflationRatio * packed.size());
    EXPECT_FALSE(JQSessionSettings::inflateLayout(packed.data(), packed.size()));
    // Random bytes hardly shrink, so the ratio stays near one and the same function accepts them.
    const Bytes modest = randomBytes(500);
    const Bytes modestPacked = deflate(modest);
    EXPECT_EQ(JQSessionSettings::inflateLayout(modestPacked.data(), modestPacked.size()), std::optional<Bytes>(modest));
  }
}

}  // namespace
