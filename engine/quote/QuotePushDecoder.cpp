/*
 * Turns a pushed quote frame into a list of changes and later writes that list to the stocks.
 * decode() walks stock blocks and the cells inside them, giving each cell a reader of its own, and
 * decodeCell picks the decoder by cell type. The decoders append to one list shared by the whole
 * frame, in frame order, and leave writing to the stocks to apply(). apply() must run over the
 * list once and in order, since later changes read what earlier ones set and decoded data is moved
 * out on the way. recycle() then empties the list and may keep its storage for a later decode().
 */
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

#include <algorithm>
#include <mutex>
#include <string>
#include <utility>

namespace {

using StockPtr = std::shared_ptr<JQStock>;
using Change = QuotePushDecoder::Change;
using Changes = QuotePushDecoder::Changes;

// Wire sizes of the repeated records, to bound a block by the bytes there.
constexpr uint32_t kBookLevelBytes = 14;
// Key 8, time 4, price 4, volume 4, type 1 and direction 1 make 22 bytes. A book level is price 4,
// volume 8 and count 2, which makes 14. Both must match what readTick and decodeOrderQueue read.
constexpr uint32_t kPushTickBytes = 22;
// Change lists kept for later frames, and the largest one worth keeping.
constexpr size_t kPooledLists = 2;
// Counted in changes, not bytes: a list that once grew past 65536 entries is freed instead of
// holding its memory.
constexpr size_t kPooledCapacity = 1 << 16;

// The mutex lets decode() and recycle() run on different threads.
struct ChangePool {
  std::mutex mutex;
  std::vector<Changes> spare;
};
ChangePool& changePool() {
  static auto* pool = new ChangePool;  // outlives every queue at exit
  return *pool;
}

// Gives an empty list that still has the capacity of an earlier frame, or a new one without
// storage when the pool is empty.
Changes takeChanges() {
  ChangePool& pool = changePool();
  std::lock_guard lock(pool.mutex);
  if (pool.spare.empty()) return {};
  Changes list = std::move(pool.spare.back());
  pool.spare.pop_back();
  return list;
}

// The list is cleared before the lock is taken, so the stocks and decoded objects it holds are
// released outside the mutex. When the pool is already full the list is not moved from and stays
// with the caller, empty.
void keepForLater(Changes&& list) {
  list.clear();
  if (list.capacity() == 0 || list.capacity() > kPooledCapacity) return;
  ChangePool& pool = changePool();
  std::lock_guard lock(pool.mutex);
  if (pool.spare.size() < kPooledLists) pool.spare.push_back(std::move(list));
}

// A fixed-size record read off the reader's bytes in one step: one bounds
// check instead of one per field. As with the reader's own reads, a record
// that is not all there fails the reader and yields nothing.
class Record {
 public:
  // The skip runs in either case: it moves the reader past a complete record and fails the reader
  // on a short one. The record only borrows the reader's bytes, so it must not outlive them.
  Record(util_byteios_net& r, uint32_t size) {
    if (r.ok() && r.remaining() >= size) p_ = r.data() + r.read_position();
    r.skip(size);
  }
  explicit operator bool() const { return p_ != nullptr; }
  // Big-endian: the bytes 01 02 read as uint16_t give 258. There is no check here, so the record
  // must have tested true, and the sizes read and skipped must not add up to more than the size it
  // was made with.
  template <class T>
  T next() {
    uint64_t v = 0;
    for (size_t i = 0; i < sizeof(T); ++i) v = (v << 8) | p_[i];
    p_ += sizeof(T);
    return static_cast<T>(v);
  }
  void skip(size_t n) { p_ += n; }

 private:
  const uint8_t* p_ = nullptr;
};

// Lives for one stock block and refers to locals of decode(). The stock is null when the lookup
// does not know the block's ID, and the issuers may be null too. The notification object is only
// passed on to the notification posted by applyChange.
struct CellContext {
  const StockPtr& stock;
  uint64_t blockID;
  const QuotePushDecoder::StockLookup& lookup;
  const std::shared_ptr<const JQAppData::IdIssuers>& issuers;
  const void* notificationObject;
  Changes& out;

  // A change of the block's stock, built in place.
  template <class What, class... Args>
  void add(Args&&... args) {
    // The arguments fill the change type in the order its fields are declared. A change added
    // while the stock is null must be taken back before the cell ends, because applyChange
    // dereferences the stock for these kinds.
    Change& change = out.emplace_back();
    change.stock = stock;
    change.what.emplace<What>(What{std::forward<Args>(args)...});
  }
};

// False for an unknown stock, so the chart decoders can ask before they have checked for null.
bool isIndex(const StockPtr& stock) {
  return stock && (stock->code() == "800000" || stock->code() == "800100");
}

// Volumes of the two indices are pushed as zero; the turnover in thousands
// stands in for them.
uint64_t indexVolume(uint64_t turnover) { return static_cast<uint64_t>(static_cast<double>(turnover) / 1000.0); }

// The push form has no spare byte after the key; the history form has one.
bool readTick(util_byteios_net& r, bool push, JQTicker& t) {
  // The record is 22 bytes in a push and 23 in the history form, whose extra byte is skipped after
  // the key.
  Record f(r, push ? kPushTickBytes : kPushTickBytes + 1);
  if (!f) return false;
  const auto key = f.next<uint64_t>();
  if (!push) f.skip(1);
  // Declarators in one statement are evaluated from left to right, so their order here is the wire
  // order.
  const auto time = f.next<uint32_t>(), price = f.next<uint32_t>(), volume = f.next<uint32_t>();
  const auto type = f.next<uint8_t>(), direction = f.next<uint8_t>();
  t.setKey(key);
  t.setTime(time);
  t.setPrice(price);
  t.setVolume(volume);
  t.setType(type);
  // Direction 1 stays 1 and the others are lowered by 3 and read as signed: 2 becomes -1 and 3
  // becomes 0.
  t.setFlag(direction == 1 ? int8_t{1} : static_cast<int8_t>(static_cast<uint8_t>(direction - 3)));
  return true;
}

bool decodeSummary(util_byteios_net& r, CellContext& c) {
  Record f(r, 8);
  if (!f || !c.stock) {
    LOG_ERROR("Summary Decode Fail");
    return false;
  }
  // Read in a statement of its own because the order in which call arguments are evaluated is not
  // fixed; two next() calls in one argument list could swap close and price.
  const auto lastClose = f.next<uint32_t>();
  c.add<Change::Summary>(lastClose, f.next<uint32_t>());
  return true;
}

bool decodeIndexSummary(util_byteios_net& r, CellContext& c) {
  uint32_t lastClose = 0, price = 0;
  uint16_t rising = 0, falling = 0, unchanged = 0;
  // The reads are chained and checked once at the end, since a failure at any point leaves the
  // reader failed.
  r.read_be(lastClose).read_be(price).read_be(rising).read_be(falling).read_be(unchanged);
  if (!r.ok() || !c.stock) {
    LOG_ERROR("decodeIndexSummary Fail");
    return false;
  }
  c.add<Change::IndexSummary>(lastClose, price, rising, falling, unchanged);
  return true;
}

bool decodeCommonSimple(util_byteios_net& r, CellContext& c) {
  auto simple = QuotePushDecoder::decodeSecuritySimple(r);
  if (!simple) {
    LOG_ERROR("decodeSecuritySimple Fail");
    return false;
  }
  // A cell for an unknown stock is dropped without an error line; only bytes that do not decode
  // are logged.
  if (!c.stock) return false;
  c.add<Change::Snapshot>(std::move(simple));
  return true;
}

bool decodePlate(util_byteios_net& r, CellContext& c) {
  auto simple = QuotePushDecoder::decodePlateSimple(r);
  if (!simple || !c.stock) return false;
  c.add<Change::Snapshot>(std::move(simple));
  return true;
}

bool decodeWarrant(util_byteios_net& r, CellContext& c) {
  // The stock may be null here. The decoder accepts that, and the result is discarded on the next
  // line.
  auto simple = QuotePushDecoder::decodeWarrantsSimple(r, c.stock.get());
  if (!simple || !c.stock) return false;
  c.add<Change::WarrantSnapshot>(std::move(simple));
  return true;
}

bool decodeExtremum(util_byteios_net& r, CellContext& c) {
  auto extremum = QuotePushDecoder::decodeSecurityExtremum(r);
  if (!extremum) {
    LOG_ERROR("decodeSecurityExtremum Fail");
    return false;
  }
  if (!c.stock) return false;
  c.add<Change::Extremum>(std::move(extremum));
  return true;
}

// One change per side; a cell that fails anywhere takes back what it added.
bool decodeOrderQueue(util_byteios_net& r, CellContext& c) {
  // Where this cell's changes begin in the list of the whole frame, so that a failure removes them
  // and leaves those of earlier cells.
  const size_t start = c.out.size();
  uint8_t sideCount = 0;
  r.read_be(sideCount);
  for (unsigned s = 0; s < sideCount && r.ok(); ++s) {
    uint8_t side = 0, levelCount = 0;
    r.read_be(side).read_be(levelCount);
    // The levels of a side share one block, no larger than the bytes there.
    const size_t room = std::min<size_t>(levelCount, r.remaining() / kBookLevelBytes);
    // One allocation serves the whole side. Each level pointer made below shares ownership of the
    // block, so the block stays alive until the last of its levels is released.
    std::shared_ptr<JQSprite[]> block = room > 0 ? std::make_shared<JQSprite[]>(room) : nullptr;
    std::vector<std::shared_ptr<JQSprite>> levels;
    levels.reserve(room);
    for (unsigned i = 0; i < levelCount && r.ok() && i < room; ++i) {
      Record f(r, kBookLevelBytes);
      if (!f) break;
      JQSprite& sprite = block[i];
      sprite.setStockID(c.blockID);
      sprite.setIsAsk(side == 1);
      sprite.setIndex(static_cast<uint8_t>(i + 1));
      sprite.setPrice(f.next<uint32_t>());
      sprite.setVolume(f.next<uint64_t>());
      sprite.setCount(f.next<uint16_t>());
      levels.emplace_back(block, &sprite);
    }
    // With 10 levels announced and 30 bytes left there is room for 2. After those, 2 bytes remain,
    // and skipping 3 fails the reader, so the cell is dropped instead of showing a short book.
    if (levels.size() < levelCount && r.ok()) r.skip(r.remaining() + 1);  // fewer bytes than levels: cut short
    c.add<Change::BookSide>(side == 1, std::move(levels));
  }
  // An unknown stock is noticed only here, after its sides were added, so the rollback also keeps
  // changes without a stock away from applyChange.
  if (!r.ok() || !c.stock) {
    c.out.resize(start);
    return false;
  }
  return true;
}

// Flattens each side into one list in which marker slots, carrying only a rank, separate the
// brokers of successive levels. Bid ranks are negative. Like the order book, a failed cell removes
// the sides it has added.
bool decodeBroker(util_byteios_net& r, CellContext& c) {
  using Slots = std::vector<std::shared_ptr<JQIssuerBroker>>;
  const size_t start = c.out.size();
  uint8_t sideCount = 0;
  r.read_be(sideCount);
  for (unsigned s = 0; s < sideCount && r.ok(); ++s) {
    uint8_t side = 0, levelCount = 0;
    r.read_be(side).read_be(levelCount);
    const int sign = side == 2 ? -1 : 1;
    Slots list;
    // The highest level that has a marker so far on this side.
    int p = 0;
    for (unsigned i = 0; i < levelCount && r.ok(); ++i) {
      uint8_t rawLevel = 0;
      uint16_t brokerCount = 0;
      if (!r.read_be(rawLevel).read_be(brokerCount).ok()) break;
      const int level = static_cast<int8_t>(rawLevel);
      // If the levels sent are 1 and 3, the list holds marker 1, its brokers, marker 2, a blank,
      // marker 3 and its brokers. Level 0, or one not above the last marked, adds no marker, and
      // its brokers follow on from those before. A raw level of 128 or more is negative as a
      // signed byte and is treated the same way.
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
        // Without an issuer table, or for a number it does not hold, the entry keeps its broker
        // number and gets no issuer.
        if (c.issuers) {
          if (auto it = c.issuers->find(number); it != c.issuers->end()) entry->setIssuer(it->second);
        }
        list.push_back(std::move(entry));
      }
    }
    c.add<Change::BrokerQueueSide>(side == 2, std::move(list));
  }
  if (!r.ok() || !c.stock) {
    c.out.resize(start);
    return false;
  }
  return true;
}

// The insertion sits between the two key-value calls, so observers of the tick list are told of it
// once per call, however many ticks it brings. A stock without a tick list stores nothing, but the
// calls are still made.
void appendTicks(JQStock& stock, const std::shared_ptr<JQTicker>* ticks, size_t count) {
  stock.willChangeValueForKey(JQStock::kTickersKey);
  if (auto* list = stock.tickers()) list->insert(list->end(), ticks, ticks + count);
  stock.didChangeValueForKey(JQStock::kTickersKey);
}

bool decodeTickers(util_byteios_net& r, CellContext& c) {
  uint32_t unused = 0;
  uint16_t count = 0;
  r.read_be(unused).read_be(count);
  // The close the stock holds while the frame is being decoded. Book levels differ: theirs is read
  // in applyChange.
  const uint32_t lastClose = c.stock ? c.stock->lastClosePrice() : 0;
  // The ticks of a cell share one block, no larger than the bytes there.
  const size_t room = std::min<size_t>(count, r.remaining() / kPushTickBytes);
  std::shared_ptr<JQTicker[]> block = room > 0 ? std::make_shared<JQTicker[]>(room) : nullptr;
  size_t read = 0;
  for (unsigned i = 0; i < count && r.ok(); ++i) {
    if (i >= room) {
      // Skipping one byte more than is left fails the reader on purpose, so the check after the
      // loop rejects the cell.
      r.skip(r.remaining() + 1);  // fewer bytes than ticks: cut short
      break;
    }
    JQTicker& tick = block[i];
    if (!readTick(r, true, tick)) break;
    tick.setChange(priceChange(tick.price(), lastClose));
    ++read;
  }
  // A reader that is still good means that all announced ticks were read, so read equals count
  // from here on. A cell announcing no ticks is rejected as well.
  if (!r.ok() || !c.stock || read == 0) return false;
  // Up to three ticks become separate changes, each with its own notification when applied; four
  // or more go in as one batch with a single notification.
  if (count > 3) {
    std::vector<std::shared_ptr<JQTicker>> ticks;
    ticks.reserve(read);
    for (size_t i = 0; i < read; ++i) ticks.emplace_back(block, &block[i]);
    c.add<Change::Ticks>(std::move(ticks));
  } else {
    for (size_t i = 0; i < read; ++i) c.add<Change::Tick>(std::shared_ptr<JQTicker>(block, &block[i]));
  }
  return true;
}

// Reads the time type and, for the types that carry data, the time; false
// when the item carries nothing more.
bool readItemTime(util_byteios_net& r, uint8_t& timeType, uint32_t& time) {
  r.read_be(timeType);
  // Type 1 has one extra byte before the time and type 2 has none. Any other type ends after the
  // type byte, so reading a time there would shift all later items.
  if (timeType == 1) r.skip(1);
  if (timeType != 1 && timeType != 2) return false;
  r.read_be(time);
  return true;
}

// Builds the items for chart key "1". An item without data keeps only its time type, and one item
// that is cut short drops the whole cell.
bool decodeMinutes(util_byteios_net& r, CellContext& c) {
  const bool index = isIndex(c.stock);
  uint16_t count = 0;
  r.read_be(count);
  JQStock::ChartItems items;
  // An item takes at least one byte, so the bytes left cap the reservation when the announced
  // count is too large.
  items.reserve(std::min<size_t>(count, r.remaining()));
  for (unsigned i = 0; i < count && r.ok(); ++i) {
    auto item = std::make_shared<PushedMinuteItem>();
    uint8_t timeType = 0;
    uint32_t time = 0;
    const bool hasData = readItemTime(r, timeType, time);
    item->setTimeType(timeType);
    if (hasData) {
      uint32_t price = 0;
      uint64_t volume = 0, turnover = 0, validVolume = 0, validTurnover = 0;
      // 36 bytes: one 4-byte price and four 8-byte amounts. If they are missing the values stay
      // zero, but the reader has failed and the item is discarded below.
      if (Record f(r, 36); f) {
        price = f.next<uint32_t>();
        volume = f.next<uint64_t>();
        turnover = f.next<uint64_t>();
        validVolume = f.next<uint64_t>();
        validTurnover = f.next<uint64_t>();
      }
      item->setTime(time);
      item->setPrice(price);
      // An index takes its volume from the turnover: 1234567 gives 1234, the fraction being cut
      // off.
      item->setVolume(index ? indexVolume(turnover) : volume);
      item->setTurnover(turnover);
      item->setValidVolume(index ? indexVolume(validTurnover) : validVolume);
      item->setValidTurnover(validTurnover);
    }
    if (!r.ok()) break;
    items.push_back(std::move(item));
  }
  if (!r.ok() || !c.stock || items.empty()) return false;
  c.add<Change::ChartItems>("1", std::move(items));
  return true;
}

// The reverse of chartTypeSubscribeMaskTable for the K-line kinds. The two must agree, or pushed
// bars are stored under another key than the one observers subscribed to.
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

// Shares the item layout of decodeMinutes up to the time, then reads prices in the order open,
// close, high, low. The cell type decides only the chart key the bars are stored under.
bool decodeKLines(util_byteios_net& r, CellContext& c, uint64_t cellType) {
  const bool index = isIndex(c.stock);
  uint16_t count = 0;
  r.read_be(count);
  JQStock::ChartItems items;
  items.reserve(std::min<size_t>(count, r.remaining()));
  for (unsigned i = 0; i < count && r.ok(); ++i) {
    auto item = std::make_shared<PushedKLineItem>();
    uint8_t timeType = 0;
    uint32_t time = 0;
    const bool hasData = readItemTime(r, timeType, time);
    // Other time types are not stored, and the item keeps the default of a new one.
    if (timeType >= 1 && timeType <= 3) item->setTimeType(timeType);
    if (hasData) {
      uint32_t open = 0, close = 0, high = 0, low = 0;
      uint64_t volume = 0, turnover = 0;
      r.read_be(open).read_be(close).read_be(high).read_be(low).read_be(volume).read_be(turnover);
      // A zero price is filled from the others, so no bar is drawn to zero.
      if (close == 0 && open != 0) close = open;
      // Open and close are completed first because high and low draw on them. With open 0, close
      // 105, high 0 and low 0, all four end at 105. If open and close are both zero, a missing
      // high or low stays zero.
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
  c.add<Change::ChartItems>(std::to_string(chartTypeForCell(cellType)), std::move(items));
  return true;
}

bool decodeSuspension(util_byteios_net& r, CellContext& c) {
  uint8_t value = 0;
  if (!r.read_be(value).ok() || !c.stock) return false;
  // Only the value 1 suspends the stock; any other value lifts the suspension.
  c.add<Change::Suspension>(value == 1);
  return true;
}

bool decodeBrokerOrders(util_byteios_net& r, CellContext& c) {
  const size_t start = c.out.size();
  // In this kind of cell the block ID is a broker number, not a stock, so the cell is decoded even
  // when the lookup found no stock for the block.
  const auto broker = static_cast<uint32_t>(c.blockID & 0xFFFFFFFFu);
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
        // Markers carry the side in their sign, level 3 of side 2 giving -3, while the orders
        // after them carry the plain level. Unlike decodeBroker, skipped levels are not filled in.
        marker->setRankPos(static_cast<int8_t>(level * sign));
        orders.emplace_back(std::move(marker));
      }
      for (unsigned e = 0; e < entryCount && r.ok(); ++e) {
        uint64_t stockID = 0;
        uint8_t kind = 0, count = 0;
        r.read_be(stockID).read_be(kind);
        // Only kinds 1 and 3 are followed by a count byte. For the others the count stays 0, and
        // reading one would shift the entries after it.
        if (kind == 1 || kind == 3) r.read_be(count);
        if (!r.ok()) break;
        auto order = std::make_shared<JQBrokerOrder>();
        order->setRankPos(static_cast<int8_t>(level));
        order->setStock(c.lookup(stockID));
        order->setCount(count);
        orders.emplace_back(std::move(order));
      }
    }
    // Made without a stock and added directly, since add() would attach the block's. applyChange
    // posts it as a notification and does not touch the stock pointer.
    c.out.push_back(Change{nullptr, Change::BrokerOrdersSide{side == 1, broker, std::move(orders), c.notificationObject}});
  }
  if (!r.ok()) {
    c.out.resize(start);
    return false;
  }
  return true;
}

// False for a cell that changes nothing (cut short, unknown stock, or a kind
// without a decoder).
bool decodeCell(uint64_t type, util_byteios_net& r, CellContext& c) {
  // The cell types are the single bits of JQSubscribeType. A new kind needs a case here; without
  // one its cells are skipped and counted as dropped.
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

// Joins several lambdas into one visitor, so std::visit calls the one whose parameter matches the
// change held. A change type without a matching lambda does not compile.
template <class... Fs>
struct Overloaded : Fs... {
  using Fs::operator()...;
};
template <class... Fs>
Overloaded(Fs...) -> Overloaded<Fs...>;

// The previous close goes in before the price, as it does for summaries, so whatever reads the
// stock once the new price is set finds the close that belongs to it.
void applySnapshot(JQStock& stock, const std::shared_ptr<JQStockSimple>& simple) {
  stock.setLastClosePrice(simple->lastClosePrice());
  stock.setPrice(simple->currentPrice());
  stock.setSimple(simple);
}

// Moves data out of several kinds of change, so a change can be applied only once. The stock
// pointer is null for broker orders, whose branch must not use it.
void applyChange(Change& change) {
  JQStock* stock = change.stock.get();
  std::visit(
      Overloaded{
          [&](Change::Summary& v) {
            stock->setLastClosePrice(v.lastClose);
            stock->setPrice(v.price);
          },
          [&](Change::IndexSummary& v) {
            stock->setLastClosePrice(v.lastClose);
            stock->setPrice(v.price);
            stock->setParityCount(v.unchanged);
            stock->setRaiseCount(v.rising);
            stock->setFallCount(v.falling);
          },
          [&](Change::Snapshot& v) { applySnapshot(*stock, v.simple); },
          [&](Change::WarrantSnapshot& v) {
            // The derived warrant values are calculated last, when the stock already holds the new
            // close, price and snapshot.
            applySnapshot(*stock, v.simple);
            v.simple->calculateValues(change.stock);
          },
          [&](Change::Extremum& v) { stock->setExtremum(std::move(v.extremum)); },
          [&](Change::BookSide& v) {
            const auto& current = stock->spriteData();
            if (!current) return;  // nobody observes the book
            // Each level's change is taken against the previous close as it
            // stands now, after the earlier cells of the frame.
            const uint32_t lastClose = stock->lastClosePrice();
            for (const auto& level : v.levels) level->setChange(priceChange(level->price(), lastClose));
            // A new object is built with the other side carried over from the current one, and
            // then replaces it; the object held so far is not altered. A cell with both sides does
            // this twice, the second change keeping the side the first has set.
            auto next = std::make_shared<JQHandicapData<JQSprite>>();
            if (v.isAsk) {
              next->setBuyArray(current->buyArray());
              next->setAskArray(std::move(v.levels));
            } else {
              next->setBuyArray(std::move(v.levels));
              next->setAskArray(current->askArray());
            }
            stock->setSpriteData(std::move(next));
          },
          [&](Change::BrokerQueueSide& v) {
            const auto& current = stock->issuerData();
            if (!current) return;  // nobody observes the queue
            // Replaced as a whole in the same way as the order book, keeping the side that was not
            // pushed.
            auto next = std::make_shared<JQHandicapData<JQIssuerBroker>>();
            if (v.isBid) {
              next->setBuyArray(std::move(v.slots));
              next->setAskArray(current->askArray());
            } else {
              next->setBuyArray(current->buyArray());
              next->setAskArray(std::move(v.slots));
            }
            stock->setIssuerData(std::move(next));
          },
          [&](Change::Ticks& v) { appendTicks(*stock, v.ticks.data(), v.ticks.size()); },
          [&](Change::Tick& v) { appendTicks(*stock, &v.tick, 1); },
          [&](Change::ChartItems& v) { stock->setSubscribedChartData(v.key, std::move(v.items)); },
          [&](Change::Suspension& v) { stock->setSuspended(v.suspended); },
          [&](Change::BrokerOrdersSide& v) {
            // This data is not stored on a stock: it reaches its readers only through the
            // notification.
            platform::Dictionary info;
            info.set("broker", v.broker);
            info.set("isAsk", v.isAsk);
            info.set("brokerOrders", std::move(v.orders));
            platform::NotificationCenter::defaultCenter().post(kJQNotifyBrokerOrderDataChange, v.notificationObject,
                                                               std::move(info));
          },
      },
      change.what);
}

}  // namespace

// A frame that is cut short still returns the changes decoded before the cut, with truncated set,
// so the caller can apply them. A cell that fails inside its own length costs only that cell, and
// decoding goes on with the next.
QuotePushDecoder::Result QuotePushDecoder::decode(util_byteios_net& frame, const StockLookup& lookup,
                                                  std::shared_ptr<const JQAppData::IdIssuers> issuers,
                                                  const void* notificationObject) {
  Result result;
  result.changes = takeChanges();
  uint16_t stockCount = 0;
  if (!frame.read_be(stockCount).ok()) {
    result.truncated = true;
    return result;
  }
  for (unsigned s = 0; s < stockCount; ++s) {
    // 10 bytes: the 8-byte ID and the 2-byte cell count.
    Record block(frame, 10);
    if (!block) {
      result.truncated = true;
      break;
    }
    const auto ID = block.next<uint64_t>();
    const auto cellCount = block.next<uint16_t>();
    // Looked up once per block. The cells of an unknown stock are still walked, since that is the
    // only way to reach the next block.
    const StockPtr stock = lookup(ID);
    CellContext context{stock, ID, lookup, issuers, notificationObject, result.changes};
    for (unsigned i = 0; i < cellCount; ++i) {
      Record header(frame, 12);
      if (!header) {
        result.truncated = true;
        break;
      }
      const auto type = header.next<uint64_t>();
      const auto length = header.next<uint32_t>();
      // Counts each header read, including empty cells, which are not counted as dropped.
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
      // The cell's reader ends at the cell's length and the frame moves on by that length
      // regardless. A decoder therefore cannot read into the next cell, and bytes it leaves unread
      // at the end do no harm.
      util_byteios_net cell(frame.data() + frame.read_position(), length);
      frame.skip(length);
      if (!decodeCell(type, cell, context)) ++result.droppedCells;
    }
    // The break above leaves only the loop over cells. Without this one, the next block would be
    // read from the middle of a cell.
    if (result.truncated) break;
  }
  return result;
}

// Frame order matters: a summary sets the previous close that a book side later in the same frame
// is measured against.
void QuotePushDecoder::apply(Changes& changes) {
  for (auto& change : changes) applyChange(change);
}

// Call it after apply(), as it discards whatever the list still holds.
void QuotePushDecoder::recycle(Changes&& changes) { keepForLater(std::move(changes)); }

// The fields add up to the 96 bytes checked at the start, including 4 skipped after the turnover.
// A field added or resized here must change that number too, because Record does not check single
// reads.
std::shared_ptr<JQStockSimple> QuotePushDecoder::decodeSecuritySimple(util_byteios_net& r) {
  Record f(r, 96);
  if (!f) return nullptr;
  const auto current = f.next<uint32_t>(), open = f.next<uint32_t>(), lastClose = f.next<uint32_t>(),
             high = f.next<uint32_t>(), low = f.next<uint32_t>();
  const auto volume = f.next<uint64_t>();
  const auto volumeRate = f.next<uint32_t>();
  const auto turnover = f.next<uint64_t>();
  f.skip(4);
  const auto eyRatio = f.next<uint32_t>(), peRatio = f.next<uint32_t>();
  const auto askVolume = f.next<uint64_t>(), buyVolume = f.next<uint64_t>();
  const auto askPrice = f.next<uint32_t>(), buyPrice = f.next<uint32_t>(), priceChange = f.next<uint32_t>();
  const auto capital = f.next<uint64_t>();
  const auto turnoverRate = f.next<uint32_t>(), buySellRatio = f.next<uint32_t>();
  auto s = std::make_shared<JQStockSimple>();
  s->setCurrentPrice(current);
  s->setOpenPrice(open);
  s->setLastClosePrice(lastClose);
  s->setHighestPrice(high);
  s->setLowestPrice(low);
  s->setVolume(volume);
  s->setVolumeRate(volumeRate);
  // The ratio arrives as an unsigned word and is read as signed, so 0xFFFFFFFF becomes -1. The
  // price change and buy-sell ratios below are handled alike.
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
  Record f(r, 16);
  if (!f) return nullptr;
  auto e = std::make_shared<JQStockExtremum>();
  // Each call reads the next 4 bytes, so these four lines must stay in wire order.
  e->setHistoryHigh(f.next<uint32_t>());
  e->setHistoryLow(f.next<uint32_t>());
  e->setYearHigh(f.next<uint32_t>());
  e->setYearLow(f.next<uint32_t>());
  return e;
}

// Reads a list of numbered fields, each with its own length, so the server may send any subset in
// any order. Fields not sent keep the defaults of a new JQStockSimple, and a field cut short
// discards the whole snapshot.
std::shared_ptr<JQStockSimple> QuotePushDecoder::decodePlateSimple(util_byteios_net& r) {
  auto s = std::make_shared<JQStockSimple>();
  uint16_t fieldCount = 0;
  r.read_be(fieldCount);
  // Used only in the log line below, to show the last value read before the odd one.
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
      // Lengths other than 2, 4 and 8 are stepped over, so one such field does not stop the rest
      // from being read.
      r.skip(length);
      continue;
    }
    if (!r.ok()) break;
    previous = value;
    // Fields of 32 bits take the low half, whatever length was sent: an 8-byte 0x100000005 gives
    // 5.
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
      // Sent in thousandths: 2500 becomes 2.5.
      case 1019: s->setAmplitude(static_cast<float>(static_cast<double>(value) / 1000.0)); break;
      default: break;
    }
  }
  return r.ok() ? s : nullptr;
}

// The three names have no fixed length, so this form is read field by field instead of as one
// Record. A single check after the last read covers them all.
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
  // The values named unused still have to be read: they hold the place of bytes on the wire, and
  // leaving one out would shift the fields after it.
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
  // The ID of the stock passed in, or 0 when the caller has none.
  w->setReferStockID(stock ? stock->ID() : 0);
  w->setSimplifiedName(simplifiedName.value_or(""));
  w->setEnglishName(englishName.value_or(""));
  w->setTraditionalName(traditionalName.value_or(""));
  w->setIssueSize(issueSize);
  w->setPriceStrike(strike);
  w->setPriceRecovery(callPrice);
  w->setMaturityDate(static_cast<double>(maturity));
  w->setConversionRatio(conversionRatio);
  // Multiplied by 100 as a 32-bit integer before it becomes a float: 12 is stored as 1200.
  w->setStreetRatio(static_cast<float>(static_cast<uint32_t>(street * 100u)));
  w->setDelta(static_cast<int>(delta));
  w->setImpliedVolatility(impliedVolatility);
  w->setTurnoverRate(turnoverRate);
  w->setPremium(static_cast<int>(premium));
  return w;
}

// Reads a single tick in either form, with push choosing the layout. The change against the
// previous close is not filled in here; decodeTickers does that for the ticks of a pushed cell.
std::shared_ptr<JQTicker> QuotePushDecoder::decodeTicker(util_byteios_net& r, bool push) {
  auto t = std::make_shared<JQTicker>();
  return readTick(r, push, *t) ? t : nullptr;
}
