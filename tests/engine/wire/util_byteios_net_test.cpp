/*
 * Checks the byte cursor beneath the packer: big-endian numbers, strings with a one- or two-byte
 * count, and bounds. Reading and writing keep separate positions over the same bytes. The first
 * operation that does not fit clears ok() without moving the position, and later calls then do
 * nothing, so a caller can chain many calls and test ok() once at the end. Storage is either a
 * fixed span from the caller or a growable buffer with a hard limit.
 */
#include "engine/wire/util_byteios_net.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/engine/wire/WireTestHex.h"

using wiretest::toHex;

TEST(UtilByteiosNetTest, TypedWritesAreBigEndian) {
  uint8_t buf[32];
  util_byteios_net w(buf, sizeof buf);
  w.write_be(uint8_t{0x01})
      .write_be(uint16_t{0x0203})
      .write_be(uint32_t{0x04050607})
      .write_be(uint64_t{0x08090a0b0c0d0e0fULL})
      .write_be(int32_t{-2});
  ASSERT_TRUE(w.ok());
  // 1 + 2 + 4 + 8 + 4 bytes.
  EXPECT_EQ(w.write_position(), 19u);
  EXPECT_EQ(toHex(buf, 19), "0102030405060708090a0b0c0d0e0ffffffffe");

  // The cast to a const pointer selects the read-only form of the cursor.
  util_byteios_net r(static_cast<const uint8_t*>(buf), 19);
  uint8_t a = 0;
  uint16_t b = 0;
  uint32_t c = 0;
  uint64_t d = 0;
  int32_t e = 0;
  r.read_be(a).read_be(b).read_be(c).read_be(d).read_be(e);
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(a, 0x01);
  EXPECT_EQ(b, 0x0203);
  EXPECT_EQ(c, 0x04050607u);
  EXPECT_EQ(d, 0x08090a0b0c0d0e0fULL);
  EXPECT_EQ(e, -2);
  EXPECT_EQ(r.remaining(), 0u);
}

TEST(UtilByteiosNetTest, ReadOverrunClearsOkAndLaterReadsDoNothing) {
  const uint8_t three[3] = {1, 2, 3};
  util_byteios_net r(three, 3);
  uint32_t v = 0xdeadbeef;
  // Four bytes are wanted and three are left, so the target keeps its value and nothing is
  // consumed.
  r.read_be(v);
  EXPECT_FALSE(r.ok());
  EXPECT_EQ(v, 0xdeadbeefu);
  uint8_t u = 0x77;
  r.read_be(u);
  EXPECT_EQ(u, 0x77);  // would be 1 if the failed cursor still read
  std::string s = "kept";
  r.read_str8(s);
  EXPECT_EQ(s, "kept");
  EXPECT_EQ(r.read_position(), 0u);
}

TEST(UtilByteiosNetTest, WriteOverrunClearsOkAndLaterWritesDoNothing) {
  uint8_t buf[4] = {0, 0, 0, 0};
  util_byteios_net w(buf, 4);
  w.write_be(uint16_t{0xAAAA});
  w.write_be(uint32_t{0x11223344});  // does not fit in the 2 bytes left
  EXPECT_FALSE(w.ok());
  w.write_be(uint8_t{0x55});  // would fit, but the cursor has failed
  EXPECT_EQ(w.write_position(), 2u);
  // The last two bytes are still zero: a write that does not fit stores no part of itself.
  EXPECT_EQ(toHex(buf, 4), "aaaa0000");
}

TEST(UtilByteiosNetTest, SkipBounds) {
  const uint8_t bytes[4] = {};
  util_byteios_net r(bytes, 4);
  r.skip(4);
  EXPECT_TRUE(r.ok());
  r.skip(0);  // at the end, zero bytes: fine
  EXPECT_TRUE(r.ok());
  r.skip(1);
  EXPECT_FALSE(r.ok());

  util_byteios_net r2(bytes, 4);
  r2.skip(0xFFFFFFFFu);  // no wrap-around of the position
  EXPECT_FALSE(r2.ok());
}

TEST(UtilByteiosNetTest, Str8AndStr16) {
  uint8_t buf[400];
  util_byteios_net w(buf, sizeof buf);
  w.write_str8("港股").write_str16("AAPL").write_str8("");
  ASSERT_TRUE(w.ok());
  // The count is in bytes, not characters: the two Chinese characters take 6 bytes in UTF-8, and
  // an empty string is just the count 0.
  EXPECT_EQ(toHex(buf, w.write_position()), "06e6b8afe882a10004" "4141504c" "00");

  util_byteios_net r(static_cast<const uint8_t*>(buf), w.write_position());
  // c starts as "x" to show that reading an empty string really overwrites it.
  std::string a, b, c = "x";
  r.read_str8(a).read_str16(b).read_str8(c);
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(a, "港股");
  EXPECT_EQ(b, "AAPL");
  EXPECT_EQ(c, "");

  // A count larger than the bytes left fails and leaves the string alone.
  const uint8_t shortStr[] = {0x05, 'a', 'b'};
  util_byteios_net r2(shortStr, sizeof shortStr);
  std::string d = "before";
  r2.read_str8(d);
  EXPECT_FALSE(r2.ok());
  EXPECT_EQ(d, "before");
}

TEST(UtilByteiosNetTest, TooLongStringIsRefusedNotTruncated) {
  uint8_t buf[600];
  util_byteios_net w(buf, sizeof buf);
  // 256 is one more than a one-byte count can hold. The buffer has room for it, so the refusal
  // comes from the count alone, and the count is not written either.
  w.write_str8(std::string(256, 'x'));
  EXPECT_FALSE(w.ok());
  EXPECT_EQ(w.write_position(), 0u);

  util_byteios_net w16 = util_byteios_net::growable(70000);
  // The same edge for two bytes: 65536 is one above the largest count, while the limit of 70000
  // would allow the text.
  w16.write_str16(std::string(65536, 'y'));
  EXPECT_FALSE(w16.ok());
  EXPECT_EQ(w16.write_position(), 0u);
}

TEST(UtilByteiosNetTest, GrowableWriterKeepsBytesAndHonoursItsLimit) {
  util_byteios_net w = util_byteios_net::growable(1000);
  // size() reports the limit, not the bytes written so far.
  EXPECT_EQ(w.size(), 1000u);
  std::vector<uint8_t> expected;
  for (int i = 0; i < 999; ++i) {  // crosses several growth steps
    w.write_be(static_cast<uint8_t>(i));
    expected.push_back(static_cast<uint8_t>(i));
  }
  w.write_be(uint16_t{1});  // 999 + 2 > 1000
  EXPECT_FALSE(w.ok());
  ASSERT_EQ(w.write_position(), 999u);
  EXPECT_EQ(std::vector<uint8_t>(w.data(), w.data() + 999), expected);

  // A move must carry the bytes and the write position along.
  util_byteios_net moved = std::move(w);
  EXPECT_EQ(moved.write_position(), 999u);
  EXPECT_EQ(moved.data()[998], static_cast<uint8_t>(998));

  // Starting in the caller's bytes: they hold the body until it outgrows
  // them, then the body moves whole to the heap.
  uint8_t first[8];
  util_byteios_net small = util_byteios_net::growable(100, first, sizeof first);
  // Exactly fills the caller's 8 bytes, so no move to the heap is due yet.
  small.write_be(uint64_t{0x0102030405060708});
  EXPECT_EQ(small.data(), first);
  uint8_t back[8] = {};
  // Reading back does not disturb the write position; the next write still lands at offset 8.
  small.read(back, 8);
  EXPECT_EQ(back[0], 1);
  EXPECT_EQ(back[7], 8);
  // The ninth and tenth bytes no longer fit in first, so data() changes here; a pointer taken
  // before a write may not be kept.
  small.write_be(uint16_t{0x090A});
  ASSERT_TRUE(small.ok());
  EXPECT_NE(small.data(), first);
  EXPECT_EQ(std::vector<uint8_t>(small.data(), small.data() + 10),
            (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
  small.write(expected.data(), 91);  // 10 + 91 > 100
  EXPECT_FALSE(small.ok());
}

TEST(UtilByteiosNetTest, ReadOnlyCursorRefusesWrites) {
  const uint8_t bytes[4] = {};
  util_byteios_net r(bytes, 4);
  r.write_be(uint8_t{1});
  EXPECT_FALSE(r.ok());
}
