// Inflation of network blocks with a ceiling.

#include "engine/wire/BoundedInflate.h"

#include <gtest/gtest.h>
#include <zlib.h>

namespace {

// compressBound gives the worst-case size for the buffer. compress2 then overwrites size with the
// length really written, and the rest is cut off.
std::vector<uint8_t> deflated(const std::vector<uint8_t>& plain) {
  uLongf size = compressBound(static_cast<uLong>(plain.size()));
  std::vector<uint8_t> out(size);
  EXPECT_EQ(compress2(out.data(), &size, plain.data(), static_cast<uLong>(plain.size()), 9), Z_OK);
  out.resize(size);
  return out;
}

}  // namespace

TEST(BoundedInflate, InflatesUpToTheCeilingAndNoFurther) {
  const std::vector<uint8_t> plain(5000, 'a');
  const auto packed = deflated(plain);
  // A ceiling equal to the plain length is enough; one byte less gives no result at all, not a
  // shortened one.
  const auto exact = compression::inflateBounded(packed.data(), packed.size(), plain.size());
  ASSERT_TRUE(exact);
  EXPECT_EQ(*exact, plain);
  EXPECT_FALSE(compression::inflateBounded(packed.data(), packed.size(), plain.size() - 1));
  // Ten times the compressed length is far below 5000 here.
  EXPECT_FALSE(compression::inflateBounded(packed.data(), packed.size(), packed.size() * 10));
}

TEST(BoundedInflate, RefusesDamagedOrCutStreams) {
  std::vector<uint8_t> plain(300);
  for (size_t i = 0; i < plain.size(); ++i) plain[i] = static_cast<uint8_t>(i * 7);
  auto packed = deflated(plain);
  // A zlib stream ends with a four-byte checksum, so this cut leaves the compressed data whole and
  // damages only the end.
  EXPECT_FALSE(compression::inflateBounded(packed.data(), packed.size() - 3, 10000));
  auto flipped = packed;
  flipped[flipped.size() / 2] ^= 0xFF;
  EXPECT_FALSE(compression::inflateBounded(flipped.data(), flipped.size(), 10000));
  // The low half of a zlib stream's first byte must be 8 (deflate); here it is 10.
  const std::vector<uint8_t> junk(64, 0x5a);
  EXPECT_FALSE(compression::inflateBounded(junk.data(), junk.size(), 10000));
  EXPECT_FALSE(compression::inflateBounded(nullptr, 0, 10000));
}
