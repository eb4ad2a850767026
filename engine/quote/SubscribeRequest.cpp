/*
 * Turns subscription wishes into the bytes of subscribe requests: two functions build entries for
 * stocks or brokers, and a third packs entries into bodies.
 */
#include "engine/quote/SubscribeRequest.h"

#include "engine/quote/JQSubscribeType.h"
#include "engine/wire/util_byteios_net.h"

#include <algorithm>

void appendStockEntries(std::vector<SubscribeEntry>& entries, uint64_t stockID, uint32_t subscribeType) {
  const uint32_t wanted = subscribeType & kJQSubscribeTypeAll;
  // As wanted lies within the full mask, the XOR leaves exactly the kinds not wanted, so the two
  // masks never overlap.
  entries.push_back({stockID, wanted ^ kJQSubscribeTypeAll, kSubscribeOperationWithdraw});
  entries.push_back({stockID, wanted, kSubscribeOperationSubscribe});
}

std::vector<std::vector<uint8_t>> subscribeRequestBodies(const std::vector<SubscribeEntry>& entries) {
  // 3010 stocks give 6020 entries, so a full frame takes 32 + 2 + 6020 * 17 = 102,374 bytes. The
  // even chunk size keeps pairs together as long as the list holds whole pairs.
  constexpr size_t kPerRequest = 2 * kSubscribeStocksPerRequest;
  std::vector<std::vector<uint8_t>> bodies;
  for (size_t begin = 0; begin < entries.size(); begin += kPerRequest) {
    const size_t end = std::min(entries.size(), begin + kPerRequest);
    auto w = util_byteios_net::growable(static_cast<uint32_t>(2 + (end - begin) * kSubscribeEntrySize));
    w.write_be(static_cast<uint16_t>(end - begin));
    for (size_t i = begin; i < end; ++i) w.write_be(entries[i].key).write_be(entries[i].mask).write_be(entries[i].operation);
    bodies.emplace_back(w.data(), w.data() + w.write_position());
  }
  return bodies;
}

uint64_t brokerSubscribeKey(int broker) {
  // Broker 5 gives 0x0200000000000005 and -1 gives 0x02FFFFFFFFFFFFFF.
  const auto extended = static_cast<uint64_t>(static_cast<int64_t>(broker));
  return (extended & 0x00FFFFFFFFFFFFFFull) | 0x0200000000000000ull;
}

std::vector<SubscribeEntry> brokerSubscribeEntries(std::optional<int> subscribe, std::optional<int> withdraw) {
  std::vector<SubscribeEntry> entries;
  if (subscribe) entries.push_back({brokerSubscribeKey(*subscribe), JQSubscribeTypeBrokerOrder, kSubscribeOperationSubscribe});
  if (withdraw) entries.push_back({brokerSubscribeKey(*withdraw), JQSubscribeTypeBrokerOrder, kSubscribeOperationWithdraw});
  return entries;
}
