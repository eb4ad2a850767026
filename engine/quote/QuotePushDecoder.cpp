#include "engine/quote/QuotePushDecoder.h"

#include "engine/core/JQBrokerOrder.h"
#include "engine/core/JQDecodeHelper.h"
#include "engine/core/JQHandicapData.h"
#include "engine/core/JQIssuerBroker.h"
#include "engine/core/JQSprite.h"
#include "engine/core/JQStock.h"
#include "engine/core/JQStockExtremum.h"
#include "engine/core/JQStockSimple.h"
#include "engine/core/JQTicker.h"
#include "engine/core/JQWarrantSimple.h"
#include "engine/quote/JQSubscribeType.h"
#include "engine/quote/PushedChartItems.h"
#include "platform/Log.h"
#include "platform/NotificationCenter.h"

#include <string>
#include <utility>

namespace {

using StockPtr = std::shared_ptr<JQStock>;
using Changes = std::vector<QuotePushDecoder::Change>;

struct CellContext {
  const StockPtr& stock;
  uint64_t blockID;
  const QuotePushDecoder::StockLookup& lookup;
  const std::shared_ptr<const JQAppData::IdIssuers>& issuers;
  const void* notificationObject;
  Changes& out;
};

bool isIndex(const StockPtr& stock) {
  return stock && (stock->code() == "800000" || stock->code() == "800100");
}

// Volumes of the two indices are pushed as zero; the turnover in thousands
// stands in for them.
uint64_t indexVolume(uint64_t turnover) { return static_cast<uint64_t>(static_cast<double>(turnover) / 1000.0); }

void applySnapshot(const StockPtr& stock, const std::shared_ptr<JQStockSimple>& simple) {
  stock->setLastClosePrice(simple->lastClosePrice());
  stock->setPrice(simple->currentPrice());
  stock->setSimple(simple);
}

bool decodeSummary(util_byteios_net& r, CellContext& c) {
  uint32_t lastClose = 0, price = 0;
  r.read_be(lastClose).read_be(price);
  if (!r.ok() || !c.stock) {
    LOG_ERROR("Summary Decode Fail");
    return false;
  }
  c.out.push_back([stock = c.stock, lastClose, price] {
    stock->setLastClosePrice(lastClose);
    stock->setPrice(price);
  });
  return true;
}

bool decodeIndexSummary(util_byteios_net& r, CellContext& c) {
  uint32_t lastClose = 0, price = 0;
  uint16_t rising = 0, falling = 0, unchanged = 0;
  r.read_be(lastClose).read_be(price).read_be(rising).read_be(falling).read_be(unchanged);
  if (!r.ok() || !c.stock) {
    LOG_ERROR("decodeIndexSummary Fail");
    return false;
  }
  c.out.push_back([stock = c.stock, lastClose, price, rising, falling, unchanged] {
    stock->setLastClosePrice(lastClose);
    stock->setPrice(price);
    stock->setParityCount(unchanged);
    stock->setRaiseCount(rising);
    stock->setFallCount(falling);
  });
  return true;
}

bool decodeCommonSimple(util_byteios_net& r, CellContext& c) {
  auto simple = QuotePushDecoder::decodeSecuritySimple(r);
  if (!simple) {
    LOG_ERROR("decodeSecuritySimple Fail");
    return false;
  }
  if (!c.stock) return false;
  c.out.push_back([stock = c.stock, simple] { applySnapshot(stock, simple); });
  return true;
}

bool decodePlate(util_byteios_net& r, CellContext& c) {
  auto simple = QuotePushDecoder::decodePlateSimple(r);
  if (!simple || !c.stock) return false;
  c.out.push_back([stock = c.stock, simple] { applySnapshot(stock, simple); });
  return true;
}

bool decodeWarrant(util_byteios_net& r, CellContext& c) {
  auto simple = QuotePushDecoder::decodeWarrantsSimple(r, c.stock.get());
  if (!simple || !c.stock) return false;
  c.out.push_back([stock = c.stock, simple] {
    applySnapshot(stock, simple);
    simple->calculateValues(stock);
  });
  return true;
}

bool decodeExtremum(util_byteios_net& r, CellContext& c) {
  auto extremum = QuotePushDecoder::decodeSecurityExtremum(r);
  if (!extremum) {
    LOG_ERROR("decodeSecurityExtremum Fail");
    return false;
  }
  if (!c.stock) return false;
  c.out.push_back([stock = c.stock, extremum] { stock->setExtremum(extremum); });
  return true;
}

bool decodeOrderQueue(util_byteios_net& r, CellContext& c) {
  using Levels = JQHandicapData<JQSprite>::Array;
  std::vector<std::pair<bool, Levels>> sides;
  uint8_t sideCount = 0;
  r.read_be(sideCount);
  for (unsigned s = 0; s < sideCount && r.ok(); ++s) {
    uint8_t side = 0, levelCount = 0;
    r.read_be(side).read_be(levelCount);
    Levels levels;
    for (unsigned i = 0; i < levelCount && r.ok(); ++i) {
      uint32_t price = 0;
      uint64_t volume = 0;
      uint16_t count = 0;
      if (!r.read_be(price).read_be(volume).read_be(count).ok()) break;
      auto sprite = std::make_shared<JQSprite>();
      sprite->setStockID(c.blockID);
      sprite->setIsAsk(side == 1);
      sprite->setIndex(static_cast<uint8_t>(i + 1));
      sprite->setPrice(price);
      sprite->setVolume(volume);
      sprite->setCount(count);
      levels.push_back(std::move(sprite));
    }
    sides.emplace_back(side == 1, std::move(levels));
  }
  if (!r.ok() || !c.stock) return false;
  c.out.push_back([stock = c.stock, sides = std::move(sides)] {
    for (const auto& [isAsk, levels] : sides) {
      const auto& current = stock->spriteData();
      if (!current) return;  // nobody observes the book
      // Each level's change is taken against the previous close as it
      // stands now, after the earlier cells of the frame.
      const uint32_t lastClose = stock->lastClosePrice();
      for (const auto& level : levels) level->setChange(priceChange(level->price(), lastClose));
      auto next = std::make_shared<JQHandicapData<JQSprite>>(*current);
      if (isAsk) next->setAskArray(levels);
      else next->setBuyArray(levels);
      stock->setSpriteData(std::move(next));
    }
  });
  return true;
}

bool decodeBroker(util_byteios_net& r, CellContext& c) {
  using Slots = JQHandicapData<JQIssuerBroker>::Array;
  std::vector<std::pair<bool, Slots>> sides;  // (is bid, slots)
  uint8_t sideCount = 0;
  r.read_be(sideCount);
  for (unsigned s = 0; s < sideCount && r.ok(); ++s) {
    uint8_t side = 0, levelCount = 0;
    r.read_be(side).read_be(levelCount);
    const int sign = side == 2 ? -1 : 1;
    Slots list;
    int p = 0;
    for (unsigned i = 0; i < levelCount && r.ok(); ++i) {
      uint8_t rawLevel = 0;
      uint16_t brokerCount = 0;
      if (!r.read_be(rawLevel).read_be(brokerCount).ok()) break;
      const int level = static_cast<int8_t>(rawLevel);
      if (level != 0 && p < level) {
        // Every level up to this one gets its marker, and a skipped level a
        // blank slot after it, so the markers run without gaps.
        for (int k = p + 1; k <= level; ++k) {
          auto marker = std::make_shared<JQIssuerBroker>();
          marker->setRankPos(static_cast<int8_t>(sign * k));
          list.push_back(std::move(marker));
          if (k != level) list.push_back(std::make_shared<JQIssuerBroker>());
        }
        p = level;
      }
      for (unsigned b = 0; b < brokerCount && r.ok(); ++b) {
        uint16_t number = 0;
        if (!r.read_be(number).ok()) break;
        auto entry = std::make_shared<JQIssuerBroker>();
        entry->setBroker(number);
        if (c.issuers) {
          if (auto it = c.issuers->find(number); it != c.issuers->end()) entry->setIssuer(it->second);
        }
        list.push_back(std::move(entry));
      }
    }
    sides.emplace_back(side == 2, std::move(list));
  }
  if (!r.ok() || !c.stock) return false;
  c.out.push_back([stock = c.stock, sides = std::move(sides)] {
    for (const auto& [isBid, slots] : sides) {
      const auto& current = stock->issuerData();
      if (!current) return;  // nobody observes the queue
      auto next = std::make_shared<JQHandicapData<JQIssuerBroker>>(*current);
      if (isBid) next->setBuyArray(slots);
      else next->setAskArray(slots);
      stock->setIssuerData(std::move(next));
    }
  });
  return true;
}

void appendTicks(JQStock& stock, const std::vector<std::shared_ptr<JQTicker>>& ticks) {
  stock.willChangeValueForKey("tickers");
  if (auto* list = stock.tickers()) list->insert(list->end(), ticks.begin(), ticks.end());
  stock.didChangeValueForKey("tickers");
}

bool decodeTickers(util_byteios_net& r, CellContext& c) {
  uint32_t unused = 0;
  uint16_t count = 0;
  r.read_be(unused).read_be(count);
  const uint32_t lastClose = c.stock ? c.stock->lastClosePrice() : 0;
  std::vector<std::shared_ptr<JQTicker>> ticks;
  for (unsigned i = 0; i < count && r.ok(); ++i) {
    auto tick = QuotePushDecoder::decodeTicker(r, true);
    if (!tick) break;
    tick->setChange(priceChange(tick->price(), lastClose));
    ticks.push_back(std::move(tick));
  }
  if (!r.ok() || !c.stock || ticks.empty()) return false;
  if (count > 3) {
    c.out.push_back([stock = c.stock, ticks = std::move(ticks)] { appendTicks(*stock, ticks); });
  } else {
    for (auto& tick : ticks) {
      c.out.push_back([stock = c.stock, tick = std::move(tick)] { appendTicks(*stock, {tick}); });
    }
  }
  return true;
}

// Reads the time type and, for the types that carry data, the time; false
// when the item carries nothing more.
bool readItemTime(util_byteios_net& r, uint8_t& timeType, uint32_t& time) {
  r.read_be(timeType);
  if (timeType == 1) r.skip(1);
  if (timeType != 1 && timeType != 2) return false;
  r.read_be(time);
  return true;
}

bool decodeMinutes(util_byteios_net& r, CellContext& c) {
  const bool index = isIndex(c.stock);
  uint16_t count = 0;
  r.read_be(count);
  JQStock::ChartItems items;
  for (unsigned i = 0; i < count && r.ok(); ++i) {
    auto item = std::make_shared<PushedMinuteItem>();
    uint8_t timeType = 0;
    uint32_t time = 0;
    const bool hasData = readItemTime(r, timeType, time);
    item->setTimeType(timeType);
    if (hasData) {
      uint32_t price = 0;
      uint64_t volume = 0, turnover = 0, validVolume = 0, validTurnover = 0;
      r.read_be(price).read_be(volume).read_be(turnover).read_be(validVolume).read_be(validTurnover);
      item->setTime(time);
      item->setPrice(price);
      item->setVolume(index ? indexVolume(turnover) : volume);
      item->setTurnover(turnover);
      item->setValidVolume(index ? indexVolume(validTurnover) : validVolume);
      item->setValidTurnover(validTurnover);
    }
    if (!r.ok()) break;
    items.push_back(std::move(item));
  }
  if (!r.ok() || !c.stock || items.empty()) return false;
  c.out.push_back([stock = c.stock, items = std::move(items)]() mutable {
    stock->setSubscribedChartData("1", std::move(items));
  });
  return true;
}

int chartTypeForCell(uint64_t type) {
  switch (type) {
    case 0x200: return 10;
    case 0x400: return 2;
    case 0x200000: return 6;
    case 0x400000: return 7;
    case 0x800000: return 8;
    case 0x1000000: return 9;
    case 0x20000000: return 3;
    case 0x40000000: return 4;
    default: return 0;
  }
}

bool decodeKLines(util_byteios_net& r, CellContext& c, uint64_t cellType) {
  const bool index = isIndex(c.stock);
  uint16_t count = 0;
  r.read_be(count);
  JQStock::ChartItems items;
  for (unsigned i = 0; i < count && r.ok(); ++i) {
    auto item = std::make_shared<PushedKLineItem>();
    uint8_t timeType = 0;
    uint32_t time = 0;
    const bool hasData = readItemTime(r, timeType, time);
    if (timeType >= 1 && timeType <= 3) item->setTimeType(timeType);
    if (hasData) {
      uint32_t open = 0, close = 0, high = 0, low = 0;
      uint64_t volume = 0, turnover = 0;
      r.read_be(open).read_be(close).read_be(high).read_be(low).read_be(volume).read_be(turnover);
      // A zero price is filled from the others, so no bar is drawn to zero.
      if (close == 0 && open != 0) close = open;
      if (open == 0 && close != 0) open = close;
      if (high == 0) high = close != 0 ? close : open;
      if (low == 0) low = close != 0 ? close : open;
      item->setTime(time);
      item->setOpenPrice(open);
      item->setPrice(close);
      item->setHighestPrice(high);
      item->setLowestPrice(low);
      item->setVolume(index ? indexVolume(turnover) : volume);
      item->setTurnover(turnover);
    }
    if (!r.ok()) break;
    items.push_back(std::move(item));
  }
  if (!r.ok() || !c.stock || items.empty()) return false;
  c.out.push_back([stock = c.stock, key = std::to_string(chartTypeForCell(cellType)), items = std::move(items)]() mutable {
    stock->setSubscribedChartData(key, std::move(items));
  });
  return true;
}

bool decodeSuspension(util_byteios_net& r, CellContext& c) {
  uint8_t value = 0;
  if (!r.read_be(value).ok() || !c.stock) return false;
  c.out.push_back([stock = c.stock, suspended = value == 1] { stock->setSuspended(suspended); });
  return true;
}

bool decodeBrokerOrders(util_byteios_net& r, CellContext& c) {
  struct Side {
    bool isAsk;
    platform::List orders;
  };
  std::vector<Side> sides;
  uint8_t sideCount = 0;
  r.read_be(sideCount);
  for (unsigned s = 0; s < sideCount && r.ok(); ++s) {
    uint8_t side = 0, levelCount = 0;
    r.read_be(side).read_be(levelCount);
    const int sign = side == 2 ? -1 : 1;
    platform::List orders;
    for (unsigned l = 0; l < levelCount && r.ok(); ++l) {
      uint8_t level = 0, entryCount = 0;
      if (!r.read_be(level).read_be(entryCount).ok()) break;
      if (level != 0) {
        auto marker = std::make_shared<JQBrokerOrder>();
        marker->setRankPos(static_cast<int8_t>(level * sign));
        orders.emplace_back(std::move(marker));
      }
      for (unsigned e = 0; e < entryCount && r.ok(); ++e) {
        uint64_t stockID = 0;
        uint8_t kind = 0, count = 0;
        r.read_be(stockID).read_be(kind);
        if (kind == 1 || kind == 3) r.read_be(count);
        if (!r.ok()) break;
        auto order = std::make_shared<JQBrokerOrder>();
        order->setRankPos(static_cast<int8_t>(level));
        order->setStock(c.lookup(stockID));
        order->setCount(count);
        orders.emplace_back(std::move(order));
      }
    }
    sides.push_back({side == 1, std::move(orders)});
  }
  if (!r.ok()) return false;
  const auto broker = static_cast<uint32_t>(c.blockID & 0xFFFFFFFFu);
  c.out.push_back([sides = std::move(sides), broker, object = c.notificationObject] {
    for (const auto& side : sides) {
      platform::Dictionary info;
      info.set("broker", broker);
      info.set("isAsk", side.isAsk);
      info.set("brokerOrders", side.orders);
      platform::NotificationCenter::defaultCenter().post(kJQNotifyBrokerOrderDataChange, object, std::move(info));
    }
  });
  return true;
}

// False for a cell that changes nothing (cut short, unknown stock, or a kind
// without a decoder).
bool decodeCell(uint64_t type, util_byteios_net& r, CellContext& c) {
  switch (type) {
    case 0x1:
    case 0x2:
    case 0x800:
    case 0x1000: return decodeSummary(r, c);
    case 0x4: return decodeIndexSummary(r, c);
    case 0x8:
    case 0x2000:
    case 0x10000:
    case 0x4000000: return decodeCommonSimple(r, c);
    case 0x10: return decodeWarrant(r, c);
    case 0x20: return decodeOrderQueue(r, c);
    case 0x40: return decodeBroker(r, c);
    case 0x80: return decodeTickers(r, c);
    case 0x100: return decodeMinutes(r, c);
    case 0x200:
    case 0x400:
    case 0x200000:
    case 0x400000:
    case 0x800000:
    case 0x1000000:
    case 0x20000000:
    case 0x40000000: return decodeKLines(r, c, type);
    case 0x40000: return decodeSuspension(r, c);
    case 0x80000: return decodePlate(r, c);
    case 0x2000000: return decodeBrokerOrders(r, c);
    case 0x8000000: return decodeExtremum(r, c);
    default: return false;
  }
}

}  // namespace

QuotePushDecoder::Result QuotePushDecoder::decode(util_byteios_net& frame, const StockLookup& lookup,
                                                  std::shared_ptr<const JQAppData::IdIssuers> issuers,
                                                  const void* notificationObject) {
  Result result;
  uint16_t stockCount = 0;
  if (!frame.read_be(stockCount).ok()) {
    result.truncated = true;
    return result;
  }
  for (unsigned s = 0; s < stockCount; ++s) {
    uint64_t ID = 0;
    uint16_t cellCount = 0;
    if (!frame.read_be(ID).read_be(cellCount).ok()) {
      result.truncated = true;
      break;
    }
    const StockPtr stock = lookup(ID);
    CellContext context{stock, ID, lookup, issuers, notificationObject, result.changes};
    for (unsigned i = 0; i < cellCount; ++i) {
      uint64_t type = 0;
      uint32_t length = 0;
      if (!frame.read_be(type).read_be(length).ok()) {
        result.truncated = true;
        break;
      }
      ++result.cells;
      if (length == 0) {
        LOG_WARN("subscribePushDecode type:{}  cell length is 0", type);
        continue;
      }
      if (length > frame.remaining()) {
        // Bytes that never came: nothing of this cell or after it is read.
        LOG_WARN("subscribePushDecode type:{} cell length {} runs past the frame ({} left)", type, length,
                 frame.remaining());
        ++result.droppedCells;
        result.truncated = true;
        break;
      }
      util_byteios_net cell(frame.data() + frame.read_position(), length);
      frame.skip(length);
      if (!decodeCell(type, cell, context)) ++result.droppedCells;
    }
    if (result.truncated) break;
  }
  return result;
}

void QuotePushDecoder::apply(std::vector<Change>& changes) {
  for (auto& change : changes) change();
}

std::shared_ptr<JQStockSimple> QuotePushDecoder::decodeSecuritySimple(util_byteios_net& r) {
  uint32_t current = 0, open = 0, lastClose = 0, high = 0, low = 0, volumeRate = 0, unused = 0, eyRatio = 0,
           peRatio = 0, askPrice = 0, buyPrice = 0, priceChange = 0, turnoverRate = 0, buySellRatio = 0;
  uint64_t volume = 0, turnover = 0, askVolume = 0, buyVolume = 0, capital = 0;
  r.read_be(current).read_be(open).read_be(lastClose).read_be(high).read_be(low);
  r.read_be(volume).read_be(volumeRate).read_be(turnover).read_be(unused).read_be(eyRatio).read_be(peRatio);
  r.read_be(askVolume).read_be(buyVolume).read_be(askPrice).read_be(buyPrice).read_be(priceChange);
  r.read_be(capital).read_be(turnoverRate).read_be(buySellRatio);
  if (!r.ok()) return nullptr;
  auto s = std::make_shared<JQStockSimple>();
  s->setCurrentPrice(current);
  s->setOpenPrice(open);
  s->setLastClosePrice(lastClose);
  s->setHighestPrice(high);
  s->setLowestPrice(low);
  s->setVolume(volume);
  s->setVolumeRate(volumeRate);
  s->setEyRatio(static_cast<int>(eyRatio));
  s->setPeRatio(peRatio);
  s->setTurnover(static_cast<int64_t>(turnover));
  s->setAskVolume(askVolume);
  s->setBuyVolume(buyVolume);
  s->setPriceChangeRatio(static_cast<int>(priceChange));
  s->setCapital(capital);
  s->setAskPrice(askPrice);
  s->setBuyPrice(buyPrice);
  s->setTurnoverRate(turnoverRate);
  s->setBuySellRatio(static_cast<int>(buySellRatio));
  return s;
}

std::shared_ptr<JQStockExtremum> QuotePushDecoder::decodeSecurityExtremum(util_byteios_net& r) {
  uint32_t historyHigh = 0, historyLow = 0, yearHigh = 0, yearLow = 0;
  if (!r.read_be(historyHigh).read_be(historyLow).read_be(yearHigh).read_be(yearLow).ok()) return nullptr;
  auto e = std::make_shared<JQStockExtremum>();
  e->setHistoryHigh(historyHigh);
  e->setHistoryLow(historyLow);
  e->setYearHigh(yearHigh);
  e->setYearLow(yearLow);
  return e;
}

std::shared_ptr<JQStockSimple> QuotePushDecoder::decodePlateSimple(util_byteios_net& r) {
  auto s = std::make_shared<JQStockSimple>();
  uint16_t fieldCount = 0;
  r.read_be(fieldCount);
  uint64_t previous = 0;
  for (unsigned i = 0; i < fieldCount && r.ok(); ++i) {
    uint16_t field = 0, length = 0;
    if (!r.read_be(field).read_be(length).ok()) break;
    uint64_t value = 0;
    if (length == 2) {
      uint16_t v = 0;
      r.read_be(v);
      value = v;
    } else if (length == 4) {
      uint32_t v = 0;
      r.read_be(v);
      value = v;
    } else if (length == 8) {
      r.read_be(value);
    } else {
      LOG_ERROR("decodePlateSimple unhandled value length {} {} {}", field, length, previous);
      r.skip(length);
      continue;
    }
    if (!r.ok()) break;
    previous = value;
    const auto u32 = static_cast<uint32_t>(value);
    switch (field) {
      case 119: s->setCapital(value); break;
      case 1000: s->setCurrentPrice(u32); break;
      case 1003: s->setPriceChangeRatio(static_cast<int>(u32)); break;
      case 1004: s->setTurnover(static_cast<int64_t>(value)); break;
      case 1005: s->setVolume(value); break;
      case 1006: s->setHighestPrice(u32); break;
      case 1007: s->setLowestPrice(u32); break;
      case 1008: s->setOpenPrice(u32); break;
      case 1009: s->setLastClosePrice(u32); break;
      case 1010: s->setPeRatio(u32); break;
      case 1016: s->setTurnoverRate(u32); break;
      case 1017: s->setBuySellRatio(static_cast<int>(u32)); break;
      case 1018: s->setVolumeRate(u32); break;
      case 1019: s->setAmplitude(static_cast<float>(static_cast<double>(value) / 1000.0)); break;
      default: break;
    }
  }
  return r.ok() ? s : nullptr;
}

std::shared_ptr<JQWarrantSimple> QuotePushDecoder::decodeWarrantsSimple(util_byteios_net& r, const JQStock* stock) {
  uint32_t current = 0, open = 0, lastClose = 0, high = 0, low = 0;
  r.read_be(current).read_be(open).read_be(lastClose).read_be(high).read_be(low);
  const auto simplifiedName = JQDecodeHelper::decodeString(r);
  const auto englishName = JQDecodeHelper::decodeString(r);
  const auto traditionalName = JQDecodeHelper::decodeString(r);
  uint8_t kind = 0;
  uint64_t issueSize = 0, volume = 0, turnover = 0, askVolume = 0, buyVolume = 0;
  uint32_t strike = 0, callPrice = 0, maturity = 0, unused32 = 0, conversionRatio = 0, askPrice = 0, buyPrice = 0,
           priceChange = 0, street = 0, delta = 0, impliedVolatility = 0, premium = 0, volumeRate = 0,
           turnoverRate = 0, buySellRatio = 0;
  uint16_t unused16 = 0;
  r.read_be(kind).read_be(issueSize).read_be(strike).read_be(callPrice).read_be(maturity).read_be(unused16);
  r.read_be(volume).read_be(turnover).read_be(unused32).read_be(conversionRatio);
  r.read_be(askVolume).read_be(buyVolume).read_be(askPrice).read_be(buyPrice).read_be(unused32);
  r.read_be(priceChange).read_be(street).read_be(delta).read_be(impliedVolatility).read_be(premium);
  r.read_be(volumeRate).read_be(turnoverRate).read_be(buySellRatio);
  if (!r.ok()) return nullptr;
  auto w = std::make_shared<JQWarrantSimple>();
  w->setCurrentPrice(current);
  w->setOpenPrice(open);
  w->setLastClosePrice(lastClose);
  w->setHighestPrice(high);
  w->setLowestPrice(low);
  w->setVolume(volume);
  w->setTurnover(static_cast<int64_t>(turnover));
  w->setAskVolume(askVolume);
  w->setBuyVolume(buyVolume);
  w->setPriceChangeRatio(static_cast<int>(priceChange));
  w->setAskPrice(askPrice);
  w->setBuyPrice(buyPrice);
  w->setVolumeRate(volumeRate);
  w->setBuySellRatio(static_cast<int>(buySellRatio));
  w->setType(kind);
  w->setReferStockID(stock ? stock->ID() : 0);
  w->setSimplifiedName(simplifiedName.value_or(""));
  w->setEnglishName(englishName.value_or(""));
  w->setTraditionalName(traditionalName.value_or(""));
  w->setIssueSize(issueSize);
  w->setPriceStrike(strike);
  w->setPriceRecovery(callPrice);
  w->setMaturityDate(static_cast<double>(maturity));
  w->setConversionRatio(conversionRatio);
  w->setStreetRatio(static_cast<float>(static_cast<uint32_t>(street * 100u)));
  w->setDelta(static_cast<int>(delta));
  w->setImpliedVolatility(impliedVolatility);
  w->setTurnoverRate(turnoverRate);
  w->setPremium(static_cast<int>(premium));
  return w;
}

std::shared_ptr<JQTicker> QuotePushDecoder::decodeTicker(util_byteios_net& r, bool push) {
  uint64_t key = 0;
  uint32_t time = 0, price = 0, volume = 0;
  uint8_t type = 0, direction = 0;
  r.read_be(key);
  if (!push) r.skip(1);
  r.read_be(time).read_be(price).read_be(volume).read_be(type).read_be(direction);
  if (!r.ok()) return nullptr;
  auto t = std::make_shared<JQTicker>();
  t->setKey(key);
  t->setTime(time);
  t->setPrice(price);
  t->setVolume(volume);
  t->setType(type);
  t->setFlag(direction == 1 ? int8_t{1} : static_cast<int8_t>(static_cast<uint8_t>(direction - 3)));
  return t;
}
