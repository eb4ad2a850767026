// Frame codec throughput beside the bare primitives it is built on: the
// "Raw" benchmarks run AES-128-CBC and MD5 over the same number of bytes
// through OpenSSL directly, so codec/raw is the overhead of the arrangement.

#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <vector>

#include "engine/wire/clt_key_store.h"
#include "engine/wire/jw_packer.h"

namespace {

constexpr uint16_t kCommand = 2211;  // an encrypted trade command

// Yields 1, 8, 15 and so on up to 106, the same bytes as Raw::key. Change both together, or the
// two families no longer run with the same key.
void installKey() {
  clt_key k;
  for (int i = 0; i < 16; ++i) k[i] = static_cast<uint8_t>(i * 7 + 1);
  set_trade_session_key(k.data());
}

std::vector<uint8_t> body(size_t n) {
  std::vector<uint8_t> b(n);
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(i * 31);
  return b;
}

// Counts the bytes of the unpadded body for codec and raw runs alike, so their bytes per second
// can be compared directly.
void setCounters(benchmark::State& state, size_t bodyBytes) {
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bodyBytes));
}

void BM_EncodeEncrypt(benchmark::State& state) {
  installKey();
  const std::vector<uint8_t> b = body(static_cast<size_t>(state.range(0)));
  for (auto _ : state) {
    // The packer is built anew in each round, so its set-up is part of the measured cost.
    jw_packer p;
    p.init_buffers(jw_packer::kRequestCapacity, 0);
    p.outgoing_head().command = kCommand;
    p.outgoing_head().serial = 1;
    p.writer().write(b.data(), static_cast<uint32_t>(b.size()));
    auto frame = packer_to_data(p);
    benchmark::DoNotOptimize(frame);
  }
  setCounters(state, b.size());
}

void BM_DecodeDecrypt(benchmark::State& state) {
  installKey();
  const std::vector<uint8_t> b = body(static_cast<size_t>(state.range(0)));
  jw_packer enc;
  enc.init_buffers(jw_packer::kRequestCapacity, 0);
  enc.outgoing_head().command = kCommand;
  enc.writer().write(b.data(), static_cast<uint32_t>(b.size()));
  // Encoded once, outside the clock. value() throws if no frame came out, so the loop never
  // decodes an empty one.
  const std::vector<uint8_t> frame = packer_to_data(enc).value();
  for (auto _ : state) {
    jw_packer p;
    p.init_buffers(0, static_cast<uint32_t>(frame.size()));
    const jw_decode_result r = p.decode_frame(frame.data(), frame.size());
    benchmark::DoNotOptimize(r);
    benchmark::DoNotOptimize(p.reader().data());
  }
  setCounters(state, b.size());
}

// The bare work: CBC over the padded body plus one ECB block, MD5 of the body.
struct Raw {
  EVP_CIPHER_CTX* cbc = EVP_CIPHER_CTX_new();
  EVP_CIPHER_CTX* ecb = EVP_CIPHER_CTX_new();
  EVP_MD_CTX* md = EVP_MD_CTX_new();
  EVP_CIPHER* cbcAlg = EVP_CIPHER_fetch(nullptr, "AES-128-CBC", nullptr);
  EVP_CIPHER* ecbAlg = EVP_CIPHER_fetch(nullptr, "AES-128-ECB", nullptr);
  EVP_MD* md5 = EVP_MD_fetch(nullptr, "MD5", nullptr);
  uint8_t key[16] = {1, 8, 15, 22, 29, 36, 43, 50, 57, 64, 71, 78, 85, 92, 99, 106};
  uint8_t iv[16] = {};
  ~Raw() {
    EVP_CIPHER_CTX_free(cbc);
    EVP_CIPHER_CTX_free(ecb);
    EVP_MD_CTX_free(md);
    EVP_CIPHER_free(cbcAlg);
    EVP_CIPHER_free(ecbAlg);
    EVP_MD_free(md5);
  }
  // Keys expanded once: the per-frame floor is an IV reset, the cipher
  // passes and the digest.
  void prepare(int enc) {
    EVP_CipherInit_ex2(cbc, cbcAlg, key, iv, enc, nullptr);
    // Lengths are whole blocks, so padding is off. With it on, decryption would hold back the last
    // block until a final call, which run() does not make.
    EVP_CIPHER_CTX_set_padding(cbc, 0);
    EVP_CipherInit_ex2(ecb, ecbAlg, key, nullptr, enc, nullptr);
    EVP_CIPHER_CTX_set_padding(ecb, 0);
  }
  // Fills `out` with m bytes of CBC output, 16 of ECB and 16 of digest, so it needs room for m +
  // 32. `m` must be a multiple of 16 and at least 16.
  void run(int enc, const uint8_t* in, uint8_t* out, int m) {
    int outl = 0;
    unsigned int dl = 0;
    // Null cipher and key keep the expanded key, and only the IV is set again. Without this, CBC
    // would chain on from the previous round's last block.
    EVP_CipherInit_ex2(cbc, nullptr, nullptr, iv, enc, nullptr);
    EVP_CipherUpdate(cbc, out, &outl, in, m);
    EVP_CipherUpdate(ecb, out + m, &outl, in, 16);
    EVP_DigestInit_ex2(md, md5, nullptr);
    // The digest is taken over the plain side, which is `out` when decrypting, so the CBC pass has
    // to come first.
    EVP_DigestUpdate(md, enc ? in : out, static_cast<size_t>(m));
    EVP_DigestFinal_ex(md, out + m + 16, &dl);
  }
};

void rawLoop(benchmark::State& state, int enc) {
  const size_t n = static_cast<size_t>(state.range(0));
  // Rounds up to whole blocks: 70 would become 80, while 64 stays 64.
  const int m = static_cast<int>((n + 15) / 16 * 16);
  const std::vector<uint8_t> in = body(static_cast<size_t>(m));
  std::vector<uint8_t> out(static_cast<size_t>(m) + 32);
  Raw raw;
  raw.prepare(enc);
  for (auto _ : state) {
    raw.run(enc, in.data(), out.data(), m);
    benchmark::DoNotOptimize(out.data());
  }
  setCounters(state, n);
}

void BM_RawEncryptMd5(benchmark::State& state) { rawLoop(state, 1); }
// The input is the same pattern, not real ciphertext. Without padding there is nothing to verify,
// so any whole blocks decrypt at the same cost.
void BM_RawDecryptMd5(benchmark::State& state) { rawLoop(state, 0); }

}  // namespace

BENCHMARK(BM_EncodeEncrypt)->Arg(64)->Arg(1024)->Arg(16384);
BENCHMARK(BM_RawEncryptMd5)->Arg(64)->Arg(1024)->Arg(16384);
BENCHMARK(BM_DecodeDecrypt)->Arg(64)->Arg(1024)->Arg(16384);
BENCHMARK(BM_RawDecryptMd5)->Arg(64)->Arg(1024)->Arg(16384);
