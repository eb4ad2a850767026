/*
 * Builds quote push bodies in two steps. The static functions each turn plain values into the
 * bytes of one cell's content, and stock() and cell() collect such contents in blocks until
 * build() writes them all out. Everything goes through Out, which appends big-endian fields, so
 * the order of the calls is the layout on the wire. Values are written as given, without checks,
 * so a test can also build odd frames.
 */
#include "devbroker/QuotePushBuilder.h"

#include <algorithm>
#include <cstddef>

namespace devbroker {

namespace {

// Big-endian appends, written out here so the server's layout never borrows
// the client's cursor.
class Out {
 public:
  Out& u8(uint8_t v) {
    b.push_back(v);
    return *this;
  }
  Out& u16(uint16_t v) { return be(v, 2); }
  Out& u32(uint32_t v) { return be(v, 4); }
  Out& u64(uint64_t v) { return be(v, 8); }
  // A u8 byte count and the UTF-8 bytes, cut to 255.
  Out& str8(const std::string& text) {
    // The count and the copy use the same cut length, so the fields after a long text stay in
    // place.
    const size_t n = std::min<size_t>(text.size(), 255);
    u8(static_cast<uint8_t>(n));
    b.insert(b.end(), text.begin(), text.begin() + static_cast<std::ptrdiff_t>(n));
    return *this;
  }
  Out& raw(const std::vector<uint8_t>& bytes) {
    b.insert(b.end(), bytes.begin(), bytes.end());
    return *this;
  }
  std::vector<uint8_t> b;

 private:
  // Writes the low n bytes of v, highest first: u16(0x1234) shifts by 8 for 0x12, then by 0 for
  // 0x34.
  Out& be(uint64_t v, int n) {
    for (int i = n - 1; i >= 0; --i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
    return *this;
  }
};

}  // namespace

QuotePushBuilder& QuotePushBuilder::stock(uint64_t ID) {
  // A repeated ID starts another block; blocks are not merged.
  blocks_.push_back({ID, {}, {}});
  return *this;
}

QuotePushBuilder& QuotePushBuilder::cell(uint64_t type, const Bytes& content, std::optional<uint32_t> declaredLength) {
  // A cell added before any stock() goes into a block with ID 0.
  if (blocks_.empty()) stock(0);
  blocks_.back().cells.emplace_back(type, content);
  // One length is added per cell, since build() reads both lists with the same index. Only the
  // length field is overridden: a summary declared as 100 still carries its 8 bytes.
  blocks_.back().lengths.push_back(declaredLength.value_or(static_cast<uint32_t>(content.size())));
  return *this;
}

size_t QuotePushBuilder::cellCount() const {
  size_t n = 0;
  for (const auto& b : blocks_) n += b.cells.size();
  return n;
}

// A block is a u64 ID and a u16 cell count, then a u64 type, a u32 length and the content for each
// cell. One stock with one summary takes 2 + 10 + 12 + 8 = 32 bytes. Nothing is consumed, so more
// can be added and built again.
QuotePushBuilder::Bytes QuotePushBuilder::build() const {
  Out o;
  o.u16(static_cast<uint16_t>(blocks_.size()));
  for (const auto& block : blocks_) {
    o.u64(block.ID).u16(static_cast<uint16_t>(block.cells.size()));
    for (size_t i = 0; i < block.cells.size(); ++i) {
      o.u64(block.cells[i].first).u32(block.lengths[i]).raw(block.cells[i].second);
    }
  }
  return o.b;
}

QuotePushBuilder::Bytes QuotePushBuilder::summary(uint32_t lastClose, uint32_t price) {
  return Out().u32(lastClose).u32(price).b;
}

QuotePushBuilder::Bytes QuotePushBuilder::indexSummary(uint32_t lastClose, uint32_t price, uint16_t rising,
                                                       uint16_t falling, uint16_t unchanged) {
  return Out().u32(lastClose).u32(price).u16(rising).u16(falling).u16(unchanged).b;
}

// Fixed at 96 bytes. The zero u32 after the turnover fills a place that has no field in Simple;
// dropping it would shift all that follows.
QuotePushBuilder::Bytes QuotePushBuilder::simple(const Simple& s) {
  Out o;
  o.u32(s.current).u32(s.open).u32(s.lastClose).u32(s.high).u32(s.low).u64(s.volume).u32(s.volumeRate);
  o.u64(s.turnover).u32(0).u32(s.eyRatio).u32(s.peRatio).u64(s.askVolume).u64(s.buyVolume);
  o.u32(s.askPrice).u32(s.buyPrice).u32(s.priceChangeRatio).u64(s.capital).u32(s.turnoverRate).u32(s.buySellRatio);
  return o.b;
}

// The three names vary in length, so the fields after them have no fixed offset. The literal zeros
// hold places without a field in Warrant.
QuotePushBuilder::Bytes QuotePushBuilder::warrant(const Warrant& w) {
  Out o;
  o.u32(w.current).u32(w.open).u32(w.lastClose).u32(w.high).u32(w.low);
  o.str8(w.simplifiedName).str8(w.englishName).str8(w.traditionalName);
  o.u8(w.kind).u64(w.issueSize).u32(w.strike).u32(w.callPrice).u32(w.maturity).u16(0);
  o.u64(w.volume).u64(w.turnover).u32(0).u32(w.conversionRatio);
  o.u64(w.askVolume).u64(w.buyVolume).u32(w.askPrice).u32(w.buyPrice).u32(0);
  // Signed values go out as two's complement: a delta of -500 is written as 0xFFFFFE0C.
  o.u32(w.priceChangeRatio).u32(w.streetRatio).u32(static_cast<uint32_t>(w.delta)).u32(w.impliedVolatility);
  o.u32(static_cast<uint32_t>(w.premium))
      .u32(w.volumeRate)
      .u32(w.turnoverRate)
      .u32(static_cast<uint32_t>(w.buySellRatio));
  return o.b;
}

QuotePushBuilder::Bytes QuotePushBuilder::extremum(uint32_t historyHigh, uint32_t historyLow, uint32_t yearHigh,
                                                   uint32_t yearLow) {
  return Out().u32(historyHigh).u32(historyLow).u32(yearHigh).u32(yearLow).b;
}

// A level takes 14 bytes, so one side with ten levels makes 1 + 2 + 140 = 143.
QuotePushBuilder::Bytes QuotePushBuilder::orderBook(const std::vector<BookSide>& sides) {
  Out o;
  o.u8(static_cast<uint8_t>(sides.size()));
  for (const auto& side : sides) {
    o.u8(side.side).u8(static_cast<uint8_t>(side.levels.size()));
    for (const auto& l : side.levels) o.u32(l.price).u64(l.volume).u16(l.count);
  }
  return o.b;
}

QuotePushBuilder::Bytes QuotePushBuilder::brokerQueue(const std::vector<BrokerSide>& sides) {
  Out o;
  o.u8(static_cast<uint8_t>(sides.size()));
  for (const auto& side : sides) {
    o.u8(side.side).u8(static_cast<uint8_t>(side.levels.size()));
    for (const auto& l : side.levels) {
      // The broker count is a u16, while the side and level counts are a u8.
      o.u8(l.level).u16(static_cast<uint16_t>(l.brokers.size()));
      for (uint16_t b : l.brokers) o.u16(b);
    }
  }
  return o.b;
}

// A zero u32 comes before the count. Each tick takes 22 bytes, so two make 6 + 44 = 50.
QuotePushBuilder::Bytes QuotePushBuilder::ticks(const std::vector<Tick>& ticks) {
  Out o;
  o.u32(0).u16(static_cast<uint16_t>(ticks.size()));
  for (const auto& t : ticks) o.u64(t.key).u32(t.time).u32(t.price).u32(t.volume).u8(t.type).u8(t.direction);
  return o.b;
}

// The time type decides an item's size: 41 bytes for type 2, 42 for type 1 with its extra zero
// byte, and the type byte alone for others, which still count as items.
QuotePushBuilder::Bytes QuotePushBuilder::minutes(const std::vector<MinuteItem>& items) {
  Out o;
  o.u16(static_cast<uint16_t>(items.size()));
  for (const auto& i : items) {
    o.u8(i.timeType);
    if (i.timeType == 1) o.u8(0);
    if (i.timeType == 1 || i.timeType == 2)
      o.u32(i.time).u32(i.price).u64(i.volume).u64(i.turnover).u64(i.validVolume).u64(i.validTurnover);
  }
  return o.b;
}

// Follows the same rule as minutes(), with 37, 38 or 1 bytes an item. The close comes before the
// high and low.
QuotePushBuilder::Bytes QuotePushBuilder::klines(const std::vector<KLineItem>& items) {
  Out o;
  o.u16(static_cast<uint16_t>(items.size()));
  for (const auto& i : items) {
    o.u8(i.timeType);
    if (i.timeType == 1) o.u8(0);
    if (i.timeType == 1 || i.timeType == 2)
      o.u32(i.time).u32(i.open).u32(i.close).u32(i.high).u32(i.low).u64(i.volume).u64(i.turnover);
  }
  return o.b;
}

QuotePushBuilder::Bytes QuotePushBuilder::suspension(bool suspended) { return Out().u8(suspended ? 1 : 0).b; }

QuotePushBuilder::Bytes QuotePushBuilder::brokerOrders(const std::vector<BrokerOrderSide>& sides) {
  Out o;
  o.u8(static_cast<uint8_t>(sides.size()));
  for (const auto& side : sides) {
    o.u8(side.side).u8(static_cast<uint8_t>(side.levels.size()));
    for (const auto& l : side.levels) {
      o.u8(l.level).u8(static_cast<uint8_t>(l.entries.size()));
      for (const auto& e : l.entries) {
        o.u64(e.stockID).u8(e.kind);
        // An entry is 10 bytes for kinds 1 and 3 and 9 for others, so a reader must look at the
        // kind to find the next one.
        if (e.kind == 1 || e.kind == 3) o.u8(e.count);
      }
    }
  }
  return o.b;
}

// Each value carries its own u16 length, so a 4-byte value takes 8 bytes in all. The caller must
// already have put its bytes in wire order.
QuotePushBuilder::Bytes QuotePushBuilder::plate(const std::vector<std::pair<uint16_t, Bytes>>& fields) {
  Out o;
  o.u16(static_cast<uint16_t>(fields.size()));
  for (const auto& [id, value] : fields) o.u16(id).u16(static_cast<uint16_t>(value.size())).raw(value);
  return o.b;
}

}  // namespace devbroker
