/*
 * Answers two table queries on the quote port. A handler parses the request, records it, has a
 * reply body built from the trading calendar, lets withFault bend that body, and sends it. Bodies
 * share one shape: the echoed key, a result byte, then on success the next page's start, a count
 * and the sections, so a client pages by asking again from that start. Settings, scripted faults
 * and the request log share one mutex, which is not recursive; it is held only for short copies,
 * never while a reply is built.
 */
#include "devbroker/TimeTableService.h"
#include "devbroker/WrittenBytes.h"

#include "engine/core/JQCalendar.h"
#include "engine/wire/util_byteios_net.h"

#include <algorithm>
#include <chrono>

namespace devbroker {

namespace {

// Stands in the next-start field when no section is left to fetch.
constexpr uint32_t kOpenEnd = 0xFFFFFFFF;
// A page of at most 8,000 sections and its header.
constexpr uint32_t kMaxReplyBytes = 15 + 8 * 8000;


// Next start and one page of sections.
void writePage(util_byteios_net& w, const std::vector<TradingSession>& all, size_t pageSize) {
  // The caller must pass at least one section beyond the page when more exist, or the page looks
  // like the last. With 151 sections and a page of 150, n is 150 and next is the begin of the
  // 151st.
  const size_t n = std::min(all.size(), pageSize);
  const uint32_t next = n < all.size() ? static_cast<uint32_t>(all[n].begin) : kOpenEnd;
  w.write_be(next).write_be(static_cast<uint16_t>(n));
  for (size_t i = 0; i < n; ++i)
    w.write_be(static_cast<uint32_t>(all[i].begin)).write_be(static_cast<uint32_t>(all[i].end));
}

}  // namespace

TimeTableService::TimeTableService(DevBrokerServer& server)
    : server_(server), now_([] {
        return static_cast<int64_t>(
            std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count());
      }) {
  // The trailing `this` is the owner tag by which the destructor's release finds both handlers.
  server_.handle(
      PortKind::kQuote, 6150, [this](FrameConnection& c, const Frame& f) { onTradeTable(c, f); }, this);
  server_.handle(
      PortKind::kQuote, 6152, [this](FrameConnection& c, const Frame& f) { onSuspendTable(c, f); }, this);
}

TimeTableService::~TimeTableService() { server_.release(this); }

void TimeTableService::setNow(std::function<int64_t()> now) {
  std::lock_guard lock(mutex_);
  now_ = std::move(now);
}

void TimeTableService::setPageSize(size_t sections) {
  std::lock_guard lock(mutex_);
  // A page of 0 would name its own first section as the next start, so a client would never
  // advance. The upper bound matches kMaxReplyBytes and fits the 16-bit count.
  pageSize_ = std::clamp<size_t>(sections, 1, 8000);
}

void TimeTableService::setStockMarkets(std::map<uint64_t, int> markets) {
  std::lock_guard lock(mutex_);
  stockMarkets_ = std::move(markets);
}

void TimeTableService::scriptFaults(uint16_t command, std::vector<TimeTableFault> faults) {
  std::lock_guard lock(mutex_);
  auto& queue = faults_[command];
  // Appends, so faults scripted earlier are used up first.
  queue.insert(queue.end(), faults.begin(), faults.end());
}

std::vector<TimeTableRequest> TimeTableService::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

std::vector<TimeTableRequest> TimeTableService::requests(uint16_t command) const {
  std::lock_guard lock(mutex_);
  std::vector<TimeTableRequest> out;
  for (const auto& r : requests_)
    if (r.command == command) out.push_back(r);
  return out;
}

// The last second of the current day in the market's zone. It takes mutex_ itself, so callers must
// not hold it; the clock is copied and called unlocked, so it may call back into this service.
int64_t TimeTableService::endOfToday(int marketID) const {
  std::function<int64_t()> now;
  {
    std::lock_guard lock(mutex_);
    now = now_;
  }
  // The zone matters: at 02:00 on a Tuesday in Hong Kong it is still Monday in New York, so a US
  // table ends a day earlier.
  const JQCalendar& calendar = TradingCalendar::isUSMarket(marketID) ? JQCalendar::defaultUSCalendar()
                                                                      : JQCalendar::defaultHongKongCalendar();
  return calendar.startOfDay(calendar.dateByAddingDays(now(), 1)) - 1;
}

std::vector<TradingSession> TimeTableService::tradeTable(int marketID, int klineType, int64_t from, int64_t to,
                                                         size_t limit) const {
  switch (klineType) {
    // Minutes and 5- to 60-minute bars lie on the sessions.
    case 1:
    case 6:
    case 7:
    case 8:
    case 9: return calendar_.sessions(marketID, from, to, limit);
    // A day, week, month or year is one instant, its first opening, which
    // the client lays exactly one bar on.
    case 2:
    case 3:
    case 4:
    case 5: return calendar_.openings(marketID, klineType, from, to, limit);
    default: return {};
  }
}

std::vector<uint8_t> TimeTableService::tradeReply(const std::vector<uint8_t>& request) const {
  util_byteios_net r(request.data(), static_cast<uint32_t>(request.size()));
  uint8_t market = 0, kline = 0;
  uint32_t start = 0, end = 0;
  r.read_be(market).read_be(kline).read_be(start).read_be(end);
  auto w = util_byteios_net::growable(kMaxReplyBytes);
  w.write_be(market).write_be(kline);
  const bool knownMarket = market <= 5 || TradingCalendar::isUSMarket(market);
  // Result 1 means the request was too short, 2 an unknown market or kline type. Either way the
  // body ends at the result byte, 3 bytes in all.
  if (!r.ok() || !knownMarket || kline < 1 || kline > 9) {
    w.write_be(static_cast<uint8_t>(r.ok() ? 2 : 1));
    return bytesOf(w);
  }
  size_t pageSize = 0;
  {
    std::lock_guard lock(mutex_);
    pageSize = pageSize_;
  }
  // A client may ask up to any end, even 0xFFFFFFFF; the table still stops with today.
  const int64_t to = std::min<int64_t>(end, endOfToday(market));
  w.write_be(uint8_t{0});
  // The page and the next page's start: twenty years of days are not laid
  // out again for every page.
  writePage(w, tradeTable(market, kline, start, to, pageSize + 1), pageSize);
  return bytesOf(w);
}

std::vector<uint8_t> TimeTableService::suspendReply(const std::vector<uint8_t>& request) const {
  util_byteios_net r(request.data(), static_cast<uint32_t>(request.size()));
  uint64_t stockID = 0;
  uint32_t start = 0, end = 0;
  r.read_be(stockID).read_be(start).read_be(end);
  auto w = util_byteios_net::growable(kMaxReplyBytes);
  w.write_be(stockID);
  // The codes differ from the trade table's: here 2 is a malformed request and 1, below, means no
  // suspensions in the range.
  if (!r.ok()) {
    w.write_be(uint8_t{2});
    return bytesOf(w);
  }
  int market = 1;
  size_t pageSize = 0;
  {
    std::lock_guard lock(mutex_);
    if (auto it = stockMarkets_.find(stockID); it != stockMarkets_.end()) market = it->second;
    pageSize = pageSize_;
  }
  const int64_t to = std::min<int64_t>(end, endOfToday(market));
  const auto all = calendar_.suspensions(stockID, market, start, to);
  if (all.empty()) {
    w.write_be(uint8_t{1});
    return bytesOf(w);
  }
  w.write_be(uint8_t{0});
  writePage(w, all, pageSize);
  return bytesOf(w);
}

// Takes one fault off the command's queue per reply, kNone included, so a script can let some
// replies through untouched. `resultOffset` is where the result byte sits, after the echoed key.
std::vector<uint8_t> TimeTableService::withFault(uint16_t command, std::vector<uint8_t> body, size_t resultOffset,
                                                 uint32_t requestStart) const {
  TimeTableFault fault;
  {
    std::lock_guard lock(mutex_);
    auto it = faults_.find(command);
    if (it == faults_.end() || it->second.empty()) return body;
    fault = it->second.front();
    it->second.pop_front();
  }
  switch (fault.kind) {
    case TimeTableFault::Kind::kNone:
      break;
    case TimeTableFault::Kind::kFailure:
      // Only ever shortens: both reply builders write at least up to the result byte.
      body.resize(resultOffset + 1);
      body[resultOffset] = fault.result;
      break;
    case TimeTableFault::Kind::kCutShort:
      body.resize(std::min(body.size(), fault.keepBytes));
      break;
    case TimeTableFault::Kind::kRepeatNext:
      // Only a successful body has a next start, the four big-endian bytes after the result. On
      // any other reply the fault is spent without effect.
      if (body.size() >= resultOffset + 5 && body[resultOffset] == 0) {
        body[resultOffset + 1] = static_cast<uint8_t>(requestStart >> 24);
        body[resultOffset + 2] = static_cast<uint8_t>(requestStart >> 16);
        body[resultOffset + 3] = static_cast<uint8_t>(requestStart >> 8);
        body[resultOffset + 4] = static_cast<uint8_t>(requestStart);
      }
      break;
  }
  return body;
}

void TimeTableService::onTradeTable(FrameConnection& connection, const Frame& frame) {
  TimeTableRequest request{6150, 0, 0, 0, 0, 0};
  util_byteios_net r(frame.body.data(), static_cast<uint32_t>(frame.body.size()));
  r.read_be(request.marketID).read_be(request.klineType).read_be(request.startTime).read_be(request.endTime);
  {
    std::lock_guard lock(mutex_);
    // Logged before the reply goes out, so whoever has received the reply finds its request in
    // requests(). The lock ends here because tradeReply and withFault take it again.
    requests_.push_back(request);
  }
  connection.reply(frame, withFault(6150, tradeReply(frame.body), 2, request.startTime));
}

void TimeTableService::onSuspendTable(FrameConnection& connection, const Frame& frame) {
  TimeTableRequest request{6152, 0, 0, 0, 0, 0};
  util_byteios_net r(frame.body.data(), static_cast<uint32_t>(frame.body.size()));
  r.read_be(request.stockID).read_be(request.startTime).read_be(request.endTime);
  {
    std::lock_guard lock(mutex_);
    requests_.push_back(request);
  }
  // The result follows the 8-byte stock ID, hence offset 8 against 2 for the trade table's market
  // and kline bytes.
  connection.reply(frame, withFault(6152, suspendReply(frame.body), 8, request.startTime));
}

}  // namespace devbroker
