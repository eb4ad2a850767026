#include "engine/wire/clt_crypt.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <iterator>
#include <vector>

#include "tests/engine/wire/WireTestHex.h"

using wiretest::fromHex;
using wiretest::toHex;

namespace {

// FIPS-197 appendix C.1 key.
const std::vector<uint8_t> kFipsKey = fromHex("000102030405060708090a0b0c0d0e0f");
// FIPS-197 appendix B key.
const std::vector<uint8_t> kKeyB = fromHex("2b7e151628aed2a6abf7158809cf4f3c");

// The last byte of a trailer block, decrypted with plain AES-128-ECB.
int trailerCount(const std::vector<uint8_t>& key, const uint8_t* block) {
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  uint8_t out[32];
  int outl = 0;
  EVP_DecryptInit_ex(ctx, EVP_aes_128_ecb(), nullptr, key.data(), nullptr);
  EVP_CIPHER_CTX_set_padding(ctx, 0);
  EVP_DecryptUpdate(ctx, out, &outl, block, 16);
  EVP_CIPHER_CTX_free(ctx);
  return outl == 16 ? out[15] : -1;
}

std::vector<uint8_t> encrypt(const std::vector<uint8_t>& key, const std::vector<uint8_t>& plain) {
  std::vector<uint8_t> out(plain.size() + 64);
  const int32_t n = clt_encrypt(key.data(), 128, plain.data(), static_cast<uint32_t>(plain.size()),
                                out.data(), static_cast<uint32_t>(out.size()));
  out.resize(n < 0 ? 0 : static_cast<size_t>(n));
  return out;
}

int32_t decrypt(const std::vector<uint8_t>& key, const std::vector<uint8_t>& in, std::vector<uint8_t>& plain) {
  plain.assign(in.size(), 0xEE);
  const int32_t n = clt_decrypt(key.data(), 128, in.data(), static_cast<uint32_t>(in.size()), plain.data(),
                                static_cast<uint32_t>(plain.size()));
  return n;
}

}  // namespace

// Expected bytes computed with the command line tools, zero pad bytes:
//   openssl enc -aes-128-cbc -nopad -K <key> -iv 00000000000000000000000000000000 -in padded | xxd -p
//   md5sum padded
// The 16-byte case is the FIPS-197 C.1 vector (69c4e0d8...). The trailer is
// checked by decrypting it with plain AES-128-ECB (its filler is random).
TEST(CltCryptTest, EncryptMatchesIndependentVectors) {
  struct Case {
    std::string plainHex;
    size_t wireLength;
    std::string dataBlocksHex;
    std::string md5Hex;
    int count;
  };
  const Case cases[] = {
      {"41", 48, "f7b2411d5ea6a832f62447fb44cfafbf", "1bec4e903cf8a6552188d720ab6f4205", 1},
      {"00112233445566778899aabbccddeeff", 48, "69c4e0d86a7b0430d8cdb78070b4c55a",
       "6e8311168ee16d6aa1aa48c64145003c", 0},
      {"00112233445566778899aabbccddeeff42", 64,
       "69c4e0d86a7b0430d8cdb78070b4c55a42c5d5d80cf1b15c9f8aba9c12d8b7cc",
       "b95f967db5661736f4cc767b13cc0e89", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.plainHex);
    const std::vector<uint8_t> wire = encrypt(kFipsKey, fromHex(c.plainHex));
    ASSERT_EQ(wire.size(), c.wireLength);
    const size_t m = wire.size() - 32;
    EXPECT_EQ(toHex(wire.data(), m), c.dataBlocksHex);
    EXPECT_EQ(trailerCount(kFipsKey, wire.data() + m), c.count);
    EXPECT_EQ(toHex(wire.data() + m + 16, 16), c.md5Hex);
  }
}

// Whole bodies built with the command line tools from a plaintext, pad bytes
// and trailer filler chosen by hand (pad 0xaa / 0x00, filler 0x5a / 0x11 /
// 0x33):
//   openssl enc -aes-128-cbc -nopad -K <key> -iv 0..0 -in padded      (data blocks)
//   openssl enc -aes-128-ecb -nopad -K <key> -in filler15+r           (trailer)
//   openssl dgst -md5 -binary padded                                   (digest)
TEST(CltCryptTest, DecryptsIndependentlyBuiltBodies) {
  struct Case {
    std::vector<uint8_t> key;
    std::string plainHex;
    std::string wireHex;
  };
  const Case cases[] = {
      {kKeyB, "4a5720626f6479207465737420766563746f7221",  // "JW body test vector!", r = 4
       "d89e387bd2c7dd7680a3d0c55292ea2c5f80e17a6d886ddd4f189ca67a37b68f"
       "8b599eab61ca24f6cb045584a1e314af8a6be7277a8107d1d26112063754b045"},
      {kKeyB, "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f",  // r = 0
       "50fe67cc996d32b6da0937e99bafec60359e6e3515b4f10112306f7aef739f45"
       "4d40e5ed23820a0bbab22aca86021e43b4ffcb23737cec315a4a4d1aa2a620ce"},
      {fromHex("900150983cd24fb0d6963f7d28e17f72"), "4f4b2d73657373696f6e",  // "OK-session", r = 10
       "65402f249f80ed6f96bba47e7e814d02481928cb084c1a66b0f228e4c3dfb646"
       "b6a4fc5e6e67c5ecbafb056b852cda7b"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.plainHex);
    std::vector<uint8_t> plain;
    const int32_t n = decrypt(c.key, fromHex(c.wireHex), plain);
    ASSERT_GT(n, 0);
    EXPECT_EQ(toHex(plain.data(), static_cast<size_t>(n)), c.plainHex);
  }
}

TEST(CltCryptTest, RoundTripsEveryLengthUpTo300) {
  std::vector<uint8_t> plain;
  for (uint32_t n = 1; n <= 300; ++n) {
    plain.push_back(static_cast<uint8_t>(n * 37 + 11));
    const std::vector<uint8_t> wire = encrypt(kKeyB, plain);
    ASSERT_EQ(wire.size(), (n + 15) / 16 * 16 + 32) << n;
    std::vector<uint8_t> back;
    ASSERT_EQ(decrypt(kKeyB, wire, back), static_cast<int32_t>(n)) << n;
    back.resize(n);
    ASSERT_EQ(back, plain) << n;
  }
}

// Each thread keeps its cipher contexts from frame to frame. Whatever came
// before (other keys, other lengths, small and large bodies, bodies that
// failed), every body must be the one fresh contexts with a zero IV make,
// and every body must decrypt, on either side of the size where encryption
// changes method.
TEST(CltCryptTest, FramesInAnyOrderMatchFreshContexts) {
  auto freshCbc = [](const std::vector<uint8_t>& key, std::vector<uint8_t> padded, int encrypt) {
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    const uint8_t zero[16] = {};
    std::vector<uint8_t> out(padded.size());
    int outl = 0;
    EVP_CipherInit_ex(ctx, EVP_aes_128_cbc(), nullptr, key.data(), zero, encrypt);
    EVP_CIPHER_CTX_set_padding(ctx, 0);
    EVP_CipherUpdate(ctx, out.data(), &outl, padded.data(), static_cast<int>(padded.size()));
    EVP_CIPHER_CTX_free(ctx);
    return out;
  };
  const std::vector<uint8_t> keys[] = {kKeyB, kFipsKey};
  const uint32_t lengths[] = {1, 16, 17, 64, 1000, 1008, 1009, 1024, 1025, 4000, 33, 2, 16384};
  std::vector<std::vector<uint8_t>> wires;
  std::vector<std::vector<uint8_t>> plains;
  for (int round = 0; round < 3; ++round) {
    for (size_t i = 0; i < std::size(lengths); ++i) {
      const auto& key = keys[(i + static_cast<size_t>(round)) % 2];
      const uint32_t n = lengths[i];
      std::vector<uint8_t> plain(n);
      for (uint32_t k = 0; k < n; ++k) plain[k] = static_cast<uint8_t>(k * 7 + i + static_cast<size_t>(round));
      const std::vector<uint8_t> wire = encrypt(key, plain);
      const uint32_t m = (n + 15) / 16 * 16;
      ASSERT_EQ(wire.size(), m + 32u) << n;
      std::vector<uint8_t> padded = plain;
      padded.resize(m, 0);
      const auto expected = freshCbc(key, padded, 1);
      ASSERT_EQ(std::vector<uint8_t>(wire.begin(), wire.begin() + m), expected) << "round " << round << " length " << n;
      // Decrypted by fresh contexts too, then by this thread's, also after
      // a body that fails.
      ASSERT_EQ(freshCbc(key, std::vector<uint8_t>(wire.begin(), wire.begin() + m), 0), padded) << n;
      std::vector<uint8_t> broken = wire;
      broken[0] ^= 1;
      std::vector<uint8_t> back;
      ASSERT_EQ(decrypt(key, broken, back), -1);
      ASSERT_EQ(decrypt(keys[(i + 1 + static_cast<size_t>(round)) % 2], wire, back), -1);
      ASSERT_EQ(decrypt(key, wire, back), static_cast<int32_t>(n)) << n;
      back.resize(n);
      ASSERT_EQ(back, plain) << n;
      wires.push_back(wire);
      plains.push_back(plain);
    }
  }
  // Bodies decrypted again in reverse order.
  for (size_t j = wires.size(); j-- > 0;) {
    std::vector<uint8_t> back;
    const auto& key = keys[((j % std::size(lengths)) + j / std::size(lengths)) % 2];
    ASSERT_EQ(decrypt(key, wires[j], back), static_cast<int32_t>(plains[j].size())) << j;
    back.resize(plains[j].size());
    ASSERT_EQ(back, plains[j]) << j;
  }
}

TEST(CltCryptTest, AnyFlippedBitOfDataBlocksOrDigestIsRejected) {
  for (uint32_t n : {1u, 16u, 17u, 45u}) {
    std::vector<uint8_t> plain(n);
    for (uint32_t i = 0; i < n; ++i) plain[i] = static_cast<uint8_t>(i ^ 0x5c);
    const std::vector<uint8_t> wire = encrypt(kKeyB, plain);
    const size_t m = wire.size() - 32;
    for (size_t pos = 0; pos < wire.size(); ++pos) {
      if (pos >= m && pos < m + 16) continue;  // trailer: next test
      for (int bit = 0; bit < 8; ++bit) {
        std::vector<uint8_t> bad = wire;
        bad[pos] ^= static_cast<uint8_t>(1 << bit);
        std::vector<uint8_t> out;
        ASSERT_EQ(decrypt(kKeyB, bad, out), -1) << "n=" << n << " pos=" << pos << " bit=" << bit;
      }
    }
  }
}

// The digest does not cover the trailer: a changed trailer is either refused
// (count above 15) or changes only the length returned, never the bytes.
TEST(CltCryptTest, FlippedTrailerOnlyRejectsOrChangesLength) {
  const uint32_t n = 37;
  std::vector<uint8_t> plain(n);
  for (uint32_t i = 0; i < n; ++i) plain[i] = static_cast<uint8_t>(200 - i);
  const std::vector<uint8_t> wire = encrypt(kKeyB, plain);
  const size_t m = wire.size() - 32;
  std::vector<uint8_t> padded = plain;
  padded.resize(m, 0);  // our encoder pads with zero
  int rejected = 0;
  for (size_t pos = m; pos < m + 16; ++pos) {
    for (int bit = 0; bit < 8; ++bit) {
      std::vector<uint8_t> bad = wire;
      bad[pos] ^= static_cast<uint8_t>(1 << bit);
      std::vector<uint8_t> out;
      const int32_t got = decrypt(kKeyB, bad, out);
      if (got == -1) {
        ++rejected;
        continue;
      }
      ASSERT_GT(got, static_cast<int32_t>(m) - 16);
      ASSERT_LE(got, static_cast<int32_t>(m));
      out.resize(static_cast<size_t>(got));
      ASSERT_EQ(out, std::vector<uint8_t>(padded.begin(), padded.begin() + got)) << pos << "/" << bit;
    }
  }
  EXPECT_GT(rejected, 0);
}

TEST(CltCryptTest, WrongKeyFails) {
  const std::vector<uint8_t> plain = wiretest::bytesOf("order 2211 body");
  const std::vector<uint8_t> wire = encrypt(kKeyB, plain);
  std::vector<uint8_t> otherKey = kKeyB;
  otherKey[15] ^= 1;
  std::vector<uint8_t> out;
  EXPECT_EQ(decrypt(otherKey, wire, out), -1);
  EXPECT_EQ(decrypt(kFipsKey, wire, out), -1);
}

TEST(CltCryptTest, RefusesBadSizesAndArguments) {
  const std::vector<uint8_t> plain(17, 7);
  uint8_t out[128];
  EXPECT_EQ(clt_encrypt(kKeyB.data(), 128, plain.data(), 0, out, sizeof out), -1);
  EXPECT_EQ(clt_encrypt(kKeyB.data(), 128, plain.data(), 17, out, 63), -1);
  EXPECT_EQ(clt_encrypt(kKeyB.data(), 128, plain.data(), 17, out, 64), 64);
  EXPECT_EQ(clt_encrypt(kKeyB.data(), 256, plain.data(), 17, out, sizeof out), -1);

  const std::vector<uint8_t> wire = encrypt(kKeyB, plain);  // 64 bytes
  uint8_t back[128];
  EXPECT_EQ(clt_decrypt(kKeyB.data(), 128, wire.data(), 32, back, sizeof back), -1);
  EXPECT_EQ(clt_decrypt(kKeyB.data(), 128, wire.data(), 50, back, sizeof back), -1);
  EXPECT_EQ(clt_decrypt(kKeyB.data(), 128, wire.data(), 64, back, 31), -1);
  EXPECT_EQ(clt_decrypt(kKeyB.data(), 128, wire.data(), 64, back, 32), 17);
  EXPECT_EQ(clt_decrypt(kKeyB.data(), 192, wire.data(), 64, back, sizeof back), -1);
}

// RFC 1321 test suite values.
TEST(CltCryptTest, Md5MatchesRfc1321) {
  uint8_t d[16];
  ASSERT_TRUE(clt_md5("", 0, d));
  EXPECT_EQ(toHex(d, 16), "d41d8cd98f00b204e9800998ecf8427e");
  ASSERT_TRUE(clt_md5("abc", 3, d));
  EXPECT_EQ(toHex(d, 16), "900150983cd24fb0d6963f7d28e17f72");
}
