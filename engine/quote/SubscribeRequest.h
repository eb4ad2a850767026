#pragma once

// The body of the subscribe request 6201: a u16 entry count, then entries of
// a u64 key, a u64 mask and a u8 operation (1 subscribe, 2 withdraw).
// A request frame is limited to 102,400 bytes, so a long list of stocks goes
// out as several requests, never splitting a stock's pair of entries.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

struct SubscribeEntry {
  uint64_t key = 0;
  uint64_t mask = 0;
  uint8_t operation = 0;
};

inline constexpr uint8_t kSubscribeOperationSubscribe = 1;
inline constexpr uint8_t kSubscribeOperationWithdraw = 2;
inline constexpr size_t kSubscribeEntrySize = 17;
// Stocks of one request: header 32, count 2, two entries per stock.
inline constexpr size_t kSubscribeStocksPerRequest = (102400 - 32 - 2) / (2 * kSubscribeEntrySize);

// The withdrawal of every kind the stock does not want, then the
// subscription of the kinds it wants.
void appendStockEntries(std::vector<SubscribeEntry>& entries, uint64_t stockID, uint32_t subscribeType);

// One body per request; entries are kept in order and pairs stay together.
std::vector<std::vector<uint8_t>> subscribeRequestBodies(const std::vector<SubscribeEntry>& entries);

// The key of a broker-order subscription: the broker number sign-extended to
// 64 bits with 0x02 in the top byte.
uint64_t brokerSubscribeKey(int broker);
// The subscription first, then the withdrawal; nothing when neither is given.
std::vector<SubscribeEntry> brokerSubscribeEntries(std::optional<int> subscribe, std::optional<int> withdraw);
