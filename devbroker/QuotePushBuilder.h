#pragma once

// Writes 6202 push bodies the way the quote server lays them out: stock
// blocks of typed cells. The cell contents are written field by field from
// the wire tables, independent of the client's decoder.
//
//   QuotePushBuilder push;
//   push.stock(700).cell(0x1, QuotePushBuilder::summary(350000, 352400));
//   connection.send(6202, 0, push.build());

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace devbroker {

class QuotePushBuilder {
 public:
  using Bytes = std::vector<uint8_t>;

  struct Simple {
    uint32_t current = 0, open = 0, lastClose = 0, high = 0, low = 0;
    uint64_t volume = 0;
    uint32_t volumeRate = 0;
    uint64_t turnover = 0;
    uint32_t eyRatio = 0, peRatio = 0;
    uint64_t askVolume = 0, buyVolume = 0;
    uint32_t askPrice = 0, buyPrice = 0, priceChangeRatio = 0;
    uint64_t capital = 0;
    uint32_t turnoverRate = 0, buySellRatio = 0;
  };
  // The snapshot of a warrant or callable bull/bear contract (cell 0x10).
  struct Warrant {
    uint32_t current = 0, open = 0, lastClose = 0, high = 0, low = 0;
    std::string simplifiedName, englishName, traditionalName;
    uint8_t kind = 1;  // 1 call, 2 put, 3 bull, 4 bear
    uint64_t issueSize = 0;
    uint32_t strike = 0, callPrice = 0, maturity = 0;
    uint64_t volume = 0, turnover = 0;
    uint32_t conversionRatio = 0;
    uint64_t askVolume = 0, buyVolume = 0;
    uint32_t askPrice = 0, buyPrice = 0, priceChangeRatio = 0;
    uint32_t streetRatio = 0;  // tenths of a percent
    int32_t delta = 0;         // thousandths
    uint32_t impliedVolatility = 0, volumeRate = 0, turnoverRate = 0;
    int32_t premium = 0, buySellRatio = 0;  // thousandths of a percent
  };
  struct Level {
    uint32_t price = 0;
    uint64_t volume = 0;
    uint16_t count = 0;
  };
  struct BookSide {
    uint8_t side = 1;  // 1 ask, else bid
    std::vector<Level> levels;
  };
  struct BrokerLevel {
    uint8_t level = 0;
    std::vector<uint16_t> brokers;
  };
  struct BrokerSide {
    uint8_t side = 1;  // 2 bid, else ask
    std::vector<BrokerLevel> levels;
  };
  struct Tick {
    uint64_t key = 0;
    uint32_t time = 0, price = 0, volume = 0;
    uint8_t type = 0, direction = 1;
  };
  struct MinuteItem {
    uint8_t timeType = 2;
    uint32_t time = 0, price = 0;
    uint64_t volume = 0, turnover = 0, validVolume = 0, validTurnover = 0;
  };
  struct KLineItem {
    uint8_t timeType = 2;
    uint32_t time = 0, open = 0, close = 0, high = 0, low = 0;
    uint64_t volume = 0, turnover = 0;
  };
  struct BrokerOrderEntry {
    uint64_t stockID = 0;
    uint8_t kind = 1;
    uint8_t count = 1;  // sent for kinds 1 and 3 only
  };
  struct BrokerOrderLevel {
    uint8_t level = 0;
    std::vector<BrokerOrderEntry> entries;
  };
  struct BrokerOrderSide {
    uint8_t side = 1;
    std::vector<BrokerOrderLevel> levels;
  };

  // Starts a stock block.
  QuotePushBuilder& stock(uint64_t ID);
  // Appends a cell to the current block; `declaredLength` overrides the
  // length field (for frames that lie about it).
  QuotePushBuilder& cell(uint64_t type, const Bytes& content, std::optional<uint32_t> declaredLength = {});
  Bytes build() const;
  size_t cellCount() const;

  static Bytes summary(uint32_t lastClose, uint32_t price);
  static Bytes indexSummary(uint32_t lastClose, uint32_t price, uint16_t rising, uint16_t falling, uint16_t unchanged);
  static Bytes simple(const Simple& s);
  static Bytes warrant(const Warrant& w);
  static Bytes extremum(uint32_t historyHigh, uint32_t historyLow, uint32_t yearHigh, uint32_t yearLow);
  static Bytes orderBook(const std::vector<BookSide>& sides);
  static Bytes brokerQueue(const std::vector<BrokerSide>& sides);
  static Bytes ticks(const std::vector<Tick>& ticks);
  static Bytes minutes(const std::vector<MinuteItem>& items);
  static Bytes klines(const std::vector<KLineItem>& items);
  static Bytes suspension(bool suspended);
  static Bytes brokerOrders(const std::vector<BrokerOrderSide>& sides);
  // Plate fields: (field ID, value bytes as given).
  static Bytes plate(const std::vector<std::pair<uint16_t, Bytes>>& fields);

 private:
  struct Block {
    uint64_t ID;
    std::vector<std::pair<uint64_t, Bytes>> cells;
    std::vector<uint32_t> lengths;
  };
  std::vector<Block> blocks_;
};

}  // namespace devbroker
