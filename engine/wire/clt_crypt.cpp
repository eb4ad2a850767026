#include "engine/wire/clt_crypt.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <chrono>
#include <climits>
#include <cstring>

namespace {

constexpr uint32_t kBlock = 16;
// Bodies up to this size are padded and encrypted in the output buffer.
constexpr uint32_t kInPlaceLimit = 1024;

// Fetched once: an implicit fetch per init costs more than a small frame.
struct Algorithms {
  EVP_CIPHER* cbc = EVP_CIPHER_fetch(nullptr, "AES-128-CBC", nullptr);
  EVP_CIPHER* ecb = EVP_CIPHER_fetch(nullptr, "AES-128-ECB", nullptr);
  EVP_MD* md5 = EVP_MD_fetch(nullptr, "MD5", nullptr);
};

const Algorithms& algorithms() {
  static const Algorithms a;  // kept for the process's life
  return a;
}

void xorBlock(uint8_t* out, const uint8_t* with) {
  for (uint32_t i = 0; i < kBlock; ++i) out[i] ^= with[i];
}

// A cipher context keyed once per key: the key schedule is expanded and the
// padding switched off only when the key changes, never per frame (each of
// those calls looks its parameters up by name).
struct KeyedCipher {
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  uint8_t key[16] = {};
  bool keyed = false;
  // CBC only: the chaining value the context holds, the last ciphertext
  // block it went through (zero right after keying). Frames start from a
  // zero IV; instead of resetting the IV (another lookup by name) the first
  // block is corrected by this value.
  uint8_t chain[16] = {};

  ~KeyedCipher() {
    EVP_CIPHER_CTX_free(ctx);
    OPENSSL_cleanse(key, sizeof key);
    OPENSSL_cleanse(chain, sizeof chain);
  }

  bool prepare(const EVP_CIPHER* cipher, const uint8_t* newKey, int encrypt, bool chained) {
    static const uint8_t kZeroIv[16] = {};
    if (!ctx || !cipher) return false;
    if (keyed && CRYPTO_memcmp(key, newKey, sizeof key) == 0) return true;
    keyed = false;
    if (EVP_CipherInit_ex2(ctx, cipher, newKey, chained ? kZeroIv : nullptr, encrypt, nullptr) != 1 ||
        EVP_CIPHER_CTX_set_padding(ctx, 0) != 1)
      return false;
    std::memcpy(key, newKey, sizeof key);
    std::memset(chain, 0, sizeof chain);
    keyed = true;
    return true;
  }

  // A failed pass leaves the context's chaining value unknown: key it again.
  bool run(uint8_t* out, const uint8_t* in, uint32_t n) {
    int outl = 0;
    if (EVP_CipherUpdate(ctx, out, &outl, in, static_cast<int>(n)) == 1 && outl == static_cast<int>(n)) return true;
    keyed = false;
    return false;
  }
};

struct ThreadCrypto {
  KeyedCipher cbcEncrypt, ecbEncrypt, cbcDecrypt, ecbDecrypt;
  EVP_MD_CTX* md = EVP_MD_CTX_new();
  uint64_t filler = 0;

  ThreadCrypto() {
    // The filler only has to vary; one seed per thread, then a cheap generator.
    if (RAND_bytes(reinterpret_cast<unsigned char*>(&filler), sizeof filler) != 1)
      filler = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    filler |= 1;
  }
  ~ThreadCrypto() { EVP_MD_CTX_free(md); }

  uint64_t nextFiller() {  // xorshift64*
    filler ^= filler >> 12;
    filler ^= filler << 25;
    filler ^= filler >> 27;
    return filler * 0x2545F4914F6CDD1DULL;
  }

  bool digestBegin() { return md && EVP_DigestInit_ex2(md, algorithms().md5, nullptr) == 1; }
  bool digestAdd(const uint8_t* p, size_t n) { return n == 0 || EVP_DigestUpdate(md, p, n) == 1; }
  bool digestEnd(uint8_t* out16) {
    unsigned int len = 0;
    return EVP_DigestFinal_ex(md, out16, &len) == 1 && len == 16;
  }
};

ThreadCrypto& threadCrypto() {
  thread_local ThreadCrypto tc;
  return tc;
}

// Frames are capped far below this; it keeps every length within an int.
constexpr uint64_t kMaxCipherInput = INT_MAX - 64;

}  // namespace

uint64_t clt_encrypted_length(uint64_t n) {
  if (n == 0) return 0;
  return (n + kBlock - 1) / kBlock * kBlock + 2 * kBlock;
}

int32_t clt_encrypt(const uint8_t* key, int key_bits, const uint8_t* plaintext, uint32_t n,
                    uint8_t* output, uint32_t capacity) {
  if (key_bits != 128 || !key || !plaintext || !output || n == 0 || n > kMaxCipherInput) return -1;
  const uint64_t total = clt_encrypted_length(n);
  if (total > capacity) return -1;
  const uint32_t m = static_cast<uint32_t>(total) - 2 * kBlock;
  const uint32_t full = n & ~(kBlock - 1);
  const uint32_t rest = n - full;

  ThreadCrypto& tc = threadCrypto();
  const Algorithms& alg = algorithms();
  KeyedCipher& cbc = tc.cbcEncrypt;
  if (!cbc.prepare(alg.cbc, key, 1, true) || !tc.digestBegin()) return -1;
  if (m <= kInPlaceLimit) {
    // Small bodies: the padded plaintext is laid out in the output and
    // encrypted there in one pass.
    std::memcpy(output, plaintext, n);
    std::memset(output + n, 0, m - n);  // zero pad; the receiver ignores pad bytes
    if (!tc.digestAdd(output, m)) return -1;
    xorBlock(output, cbc.chain);
    if (!cbc.run(output, output, m)) return -1;
  } else {
    uint8_t first[kBlock];
    std::memcpy(first, plaintext, kBlock);
    xorBlock(first, cbc.chain);
    if (!cbc.run(output, first, kBlock) ||
        (full > kBlock && !cbc.run(output + kBlock, plaintext + kBlock, full - kBlock)) ||
        !tc.digestAdd(plaintext, full))
      return -1;
    if (rest > 0) {
      uint8_t last[kBlock] = {};
      std::memcpy(last, plaintext + full, rest);
      if (!cbc.run(output + full, last, kBlock) || !tc.digestAdd(last, kBlock)) return -1;
    }
  }
  std::memcpy(cbc.chain, output + m - kBlock, kBlock);

  uint8_t trailer[kBlock];
  const uint64_t a = tc.nextFiller();
  const uint64_t b = tc.nextFiller();
  std::memcpy(trailer, &a, 8);
  std::memcpy(trailer + 8, &b, 7);
  trailer[15] = static_cast<uint8_t>(n % kBlock);
  if (!tc.ecbEncrypt.prepare(alg.ecb, key, 1, false) || !tc.ecbEncrypt.run(output + m, trailer, kBlock))
    return -1;
  if (!tc.digestEnd(output + m + kBlock)) return -1;
  return static_cast<int32_t>(total);
}

int32_t clt_decrypt(const uint8_t* key, int key_bits, const uint8_t* input, uint32_t length,
                    uint8_t* output, uint32_t capacity) {
  if (key_bits != 128 || !key || !input || !output) return -1;
  if (length % kBlock != 0 || length < 3 * kBlock || length > kMaxCipherInput) return -1;
  const uint32_t m = length - 2 * kBlock;
  if (m > capacity) return -1;

  ThreadCrypto& tc = threadCrypto();
  const Algorithms& alg = algorithms();
  uint8_t trailer[kBlock];
  if (!tc.ecbDecrypt.prepare(alg.ecb, key, 0, false) || !tc.ecbDecrypt.run(trailer, input + m, kBlock))
    return -1;
  const uint8_t r = trailer[15];
  if (r >= kBlock) return -1;

  KeyedCipher& cbc = tc.cbcDecrypt;
  if (!cbc.prepare(alg.cbc, key, 0, true) || !cbc.run(output, input, m)) return -1;
  xorBlock(output, cbc.chain);
  std::memcpy(cbc.chain, input + m - kBlock, kBlock);
  uint8_t digest[kBlock];
  if (!tc.digestBegin() || !tc.digestAdd(output, m) || !tc.digestEnd(digest)) return -1;
  if (CRYPTO_memcmp(digest, input + m + kBlock, kBlock) != 0) return -1;
  return static_cast<int32_t>(r == 0 ? m : m - kBlock + r);
}

bool clt_md5(const void* data, size_t n, uint8_t* digest16) {
  unsigned int len = 0;
  if (algorithms().md5 && EVP_Digest(data, n, digest16, &len, algorithms().md5, nullptr) == 1 &&
      len == 16)
    return true;
  std::memset(digest16, 0, 16);
  return false;
}
