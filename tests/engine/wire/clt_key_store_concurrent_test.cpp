#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "engine/wire/clt_crypt.h"
#include "engine/wire/clt_key_store.h"

// A key update on one queue while others read: every read must be one whole
// key (all 16 bytes from the same update).
TEST(CltKeyStoreConcurrentTest, ReadersNeverSeeHalfAKey) {
  std::atomic<bool> stop{false};
  std::atomic<int> torn{0};
  std::vector<std::thread> readers;
  for (int t = 0; t < 3; ++t) {
    readers.emplace_back([&] {
      while (!stop.load()) {
        for (clt_key_slot slot : {clt_key_slot::trade_session, clt_key_slot::previous_trade_session}) {
          const clt_key k = read_key_slot(slot);
          for (uint8_t b : k)
            if (b != k[0]) torn.fetch_add(1);
        }
      }
    });
  }
  for (int i = 0; i < 20000; ++i) {
    clt_key k;
    k.fill(static_cast<uint8_t>(i));
    set_trade_session_key(k.data());
  }
  stop = true;
  for (auto& r : readers) r.join();
  EXPECT_EQ(torn.load(), 0);
}

// Each thread keeps its own cipher contexts: parallel round trips with
// different keys never disturb each other.
TEST(CltKeyStoreConcurrentTest, CipherRoundTripsOnManyThreads) {
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([t, &failures] {
      uint8_t key[16];
      for (int i = 0; i < 16; ++i) key[i] = static_cast<uint8_t>(t * 31 + i);
      std::vector<uint8_t> plain(100), wire(200), back(200);
      for (int round = 0; round < 500; ++round) {
        key[0] = static_cast<uint8_t>(round % 3);  // re-keying as well as reuse
        const uint32_t n = 1 + static_cast<uint32_t>((round * 7 + t) % 100);
        for (uint32_t i = 0; i < n; ++i) plain[i] = static_cast<uint8_t>(i + round + t);
        const int32_t w = clt_encrypt(key, 128, plain.data(), n, wire.data(), 200);
        const int32_t p = w < 0 ? -1 : clt_decrypt(key, 128, wire.data(), static_cast<uint32_t>(w), back.data(), 200);
        if (p != static_cast<int32_t>(n) || !std::equal(plain.begin(), plain.begin() + n, back.begin()))
          failures.fetch_add(1);
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(failures.load(), 0);
}
