/*
 * Checks how observed key paths become subscription masks and how those masks are packed into
 * request bodies. The path tests compare a table of strings with expected bits, while the request
 * tests build entries for stocks and turn them into bytes. One body is compared byte for byte;
 * larger sets are read back through the broker's own parser, so both ends must agree on the
 * layout. Broker entries are checked before encoding, as plain key, mask and operation values.
 */
#include "engine/quote/JQSubscribeType.h"
#include "engine/quote/SubscribeRequest.h"
#include "devbroker/QuoteSessionService.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(JQSubscribeType, KeyPathMasks) {
  struct Case {
    const char* path;
    uint32_t mask;
  };
  const Case cases[] = {
      {"price", 0xC1807},
      {"priceX", 0},  // equality, not a prefix
      {"simple", 0x4092018},
      {"simple.volume", 0x4092018},
      {"extremum.yearHigh", 0x8000000},
      {"tickers", 0x80},
      {"tickers.count", 0},
      {"spriteData", 0},  // the holder itself subscribes nothing
      {"spriteData.buyArray", 0x20},
      {"issuerData.askArray", 0x40},
      {"subscribedChartDataDic.1", 0x100},
      {"subscribedChartDataDic.2", 0x400},
      {"subscribedChartDataDic.3", 0x20000000},
      {"subscribedChartDataDic.4", 0x40000000},
      {"subscribedChartDataDic.5", 0},  // year: no push
      {"subscribedChartDataDic.6", 0x200000},
      {"subscribedChartDataDic.9", 0x1000000},
      {"subscribedChartDataDic.10", 0x200},
      {"subscribedChartDataDic.11", 0},  // multi-day lies outside the table
      {"subscribedChartDataDic.0", 0},
      {"subscribedChartDataDic.", 0},
      {"subscribedChartDataDic.2x", 0x400},  // leading digits decide
      {"subscribedChartDataDic.99999999999999999999", 0},
      {"warrants", 0xC000},
      {"name", 0},
      {"", 0},
  };
  // The path is streamed into the failure message so that a failing row can be identified.
  for (const auto& c : cases) EXPECT_EQ(subscribeTypeForKeyPath(c.path), c.mask) << c.path;
}

// Each entry takes 17 bytes: an 8-byte key, an 8-byte mask and a 1-byte operation, all big-endian.
// The withdrawal mask is the complement within 0x7FFFFFFF, so 0xC1807 gives 0x7FF3E7F8.
TEST(SubscribeRequest, StockPairIsWithdrawalThenSubscription) {
  std::vector<SubscribeEntry> entries;
  appendStockEntries(entries, 700, 0xC1807);
  appendStockEntries(entries, 5, 0);
  const auto bodies = subscribeRequestBodies(entries);
  ASSERT_EQ(bodies.size(), 1u);
  // Byte-exact: count 4, then (key, mask, op) × 4.
  const std::vector<uint8_t> expected = {
      0x00, 0x04,                                                                     //
      0, 0, 0, 0, 0, 0, 0x02, 0xBC, 0, 0, 0, 0, 0x7F, 0xF3, 0xE7, 0xF8, 0x02,        // withdraw the rest
      0, 0, 0, 0, 0, 0, 0x02, 0xBC, 0, 0, 0, 0, 0x00, 0x0C, 0x18, 0x07, 0x01,        // subscribe price kinds
      0, 0, 0, 0, 0, 0, 0x00, 0x05, 0, 0, 0, 0, 0x7F, 0xFF, 0xFF, 0xFF, 0x02,        // zero mask: withdraw all
      0, 0, 0, 0, 0, 0, 0x00, 0x05, 0, 0, 0, 0, 0x00, 0x00, 0x00, 0x00, 0x01,        // ...and subscribe 0
  };
  EXPECT_EQ(bodies[0], expected);
}

// Above about 3,000 stocks one request would overflow its buffer; it is
// split into requests that each fit, with no stock's pair torn apart.
TEST(SubscribeRequest, LargeSetsSplitIntoFittingRequests) {
  // Covers an exactly full request, one stock too many, and a set needing several requests.
  for (size_t stocks : {kSubscribeStocksPerRequest, kSubscribeStocksPerRequest + 1, size_t{7000}}) {
    std::vector<SubscribeEntry> entries;
    for (size_t i = 0; i < stocks; ++i) appendStockEntries(entries, 1000 + i, 0x20);
    const auto bodies = subscribeRequestBodies(entries);
    // Division rounded up: one stock over the limit must give two requests.
    ASSERT_EQ(bodies.size(), (stocks + kSubscribeStocksPerRequest - 1) / kSubscribeStocksPerRequest) << stocks;
    std::vector<devbroker::QuoteSubscribeEntry> all;
    for (const auto& body : bodies) {
      // A stock costs 34 bytes, so 3,000 stocks make a body of 102,002 bytes, and 3,010 is the
      // most this bound admits.
      EXPECT_LE(body.size() + 32, 102400u);
      const auto parsed = devbroker::QuoteSessionService::parseSubscribeBody(body);
      ASSERT_EQ(parsed.size() * 17 + 2, body.size());
      ASSERT_EQ(parsed.size() % 2, 0u);
      // An even entry count and a leading withdrawal together show that no request starts halfway
      // through a pair.
      EXPECT_EQ(parsed.front().operation, 2);
      all.insert(all.end(), parsed.begin(), parsed.end());
    }
    ASSERT_EQ(all.size(), stocks * 2);
    // Joined back together, the requests must keep the input order, with both entries of a stock
    // adjacent.
    for (size_t i = 0; i < stocks; ++i) {
      EXPECT_EQ(all[2 * i].key, 1000 + i);
      EXPECT_EQ(all[2 * i + 1].key, 1000 + i);
    }
  }
}

// The first argument is subscribed (operation 1) and the second withdrawn (operation 2); an absent
// one adds no entry. The key carries 0x02 in its top byte above the number, so 1234 ends in 0x4D2.
TEST(SubscribeRequest, BrokerEntries) {
  EXPECT_TRUE(brokerSubscribeEntries(std::nullopt, std::nullopt).empty());
  const auto both = brokerSubscribeEntries(1234, 77);
  ASSERT_EQ(both.size(), 2u);
  EXPECT_EQ(both[0].key, 0x02000000000004D2ull);
  EXPECT_EQ(both[0].mask, 0x2000000u);
  EXPECT_EQ(both[0].operation, 1);
  EXPECT_EQ(both[1].key, 0x020000000000004Dull);
  EXPECT_EQ(both[1].operation, 2);
  const auto withdrawOnly = brokerSubscribeEntries(std::nullopt, 9);
  ASSERT_EQ(withdrawOnly.size(), 1u);
  EXPECT_EQ(withdrawOnly[0].operation, 2);
}

}  // namespace
