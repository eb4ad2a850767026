/*
 * Answers chart requests by folding minute bars into the period asked for. onRequest() decodes a
 * request, items() builds the bars and closeBefore() finds the preceding close; both reach the
 * data through history(), which gives the attached market's history or one built on first use. Day
 * bars up to a market's anchor day come from that history, later ones from the live market's
 * minutes. The mutex guards settings and counters and is released before bars are computed, so a
 * setter can run between the steps of one reply.
 */
#include "devbroker/ChartDataService.h"

#include "engine/wire/util_byteios_net.h"

#include <algorithm>
#include <chrono>

namespace devbroker {

namespace {

constexpr uint32_t kNoNextPage = 0xFFFFFFFF;

uint32_t systemNow() {
  return static_cast<uint32_t>(
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count());
}

// Seconds of an intraday bar by wire chart type; 0 for the others.
uint32_t intradayStep(int wireType) {
  switch (wireType) {
    case 1: return 60;
    case 6: return 300;
    case 7: return 900;
    case 8: return 1800;
    case 9: return 3600;
    default: return 0;
  }
}

// The trading day whose data is the newest at an instant: today once its
// first session has opened, else the trading day before.
int32_t latestTradingDay(const TradingCalendar& calendar, int marketID, int64_t at) {
  const int32_t today = calendar.localDay(marketID, at);
  const auto sessions = calendar.daySessions(marketID, today);
  if (!sessions.empty() && at >= sessions.front().begin) return today;
  return calendar.previousTradingDay(marketID, today);
}

}  // namespace

ChartDataService::ChartDataService(DevBrokerServer& server) : server_(server), now_(systemNow) {
  server_.handle(PortKind::kQuote, kCommand, [this](FrameConnection& c, const Frame& f) { onRequest(c, f); });
}

// The handler holds `this`, so it has to go first; from another thread this call also waits for a
// handler still running.
ChartDataService::~ChartDataService() { server_.handle(PortKind::kQuote, kCommand, nullptr); }

void ChartDataService::setInstruments(const std::vector<MarketInstrument>& instruments) {
  std::lock_guard lock(mutex_);
  instruments_ = instruments;
  // The next history() call without a market builds a new one; a request already holding the old
  // one keeps it alive through its shared_ptr.
  ownHistory_.reset();
}

// The market is not owned and has to outlive its use here; null goes back to the service's own
// history.
void ChartDataService::setMarket(SyntheticMarket* market) {
  std::lock_guard lock(mutex_);
  market_ = market;
}

// An empty function brings the system clock back. The clock is called with the mutex held, so it
// must not call this service.
void ChartDataService::setNow(std::function<uint32_t()> now) {
  std::lock_guard lock(mutex_);
  now_ = now ? std::move(now) : std::function<uint32_t()>(systemNow);
  ownHistory_.reset();
}

void ChartDataService::failNext(int count) {
  std::lock_guard lock(mutex_);
  failures_ = count;
}

size_t ChartDataService::requestCount() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

std::vector<uint32_t> ChartDataService::requestBegins() const {
  std::lock_guard lock(mutex_);
  return begins_;
}

std::shared_ptr<const MarketHistory> ChartDataService::history() const {
  std::lock_guard lock(mutex_);
  if (market_) return market_->history();
  if (!ownHistory_) {
    const TradingCalendar calendar;
    const int64_t at = now_();
    std::map<int, int32_t> anchors;
    // The anchor is the newest day with data at that moment and stays put as time passes, until
    // setInstruments() or setNow() drops the history.
    for (int market : {1, 10}) anchors[market] = latestTradingDay(calendar, market, at);
    ownHistory_ = std::make_shared<MarketHistory>(instruments_, anchors);
  }
  return ownHistory_;
}

// The live market's minutes win whenever it has them for the day; otherwise the history answers up
// to its anchor day, and a later day gives an empty list.
std::vector<MarketBar> ChartDataService::minutesOf(const MarketHistory& history, uint64_t stockID, int32_t day) const {
  SyntheticMarket* market = nullptr;
  {
    std::lock_guard lock(mutex_);
    market = market_;
  }
  if (market)
    if (auto live = market->liveMinutes(stockID, day)) return std::move(*live);
  if (day <= history.anchorDay(history.instrument(stockID).marketID)) return history.minuteBars(stockID, day);
  return {};
}

// Past the anchor day the bar is folded from that day's minutes, so a day still trading gives a
// partial bar; a day without sessions gives an empty one.
MarketBar ChartDataService::dayBarOf(const MarketHistory& history, uint64_t stockID, int32_t day) const {
  const uint8_t marketID = history.instrument(stockID).marketID;
  if (day <= history.anchorDay(marketID)) return history.dayBar(stockID, day);
  MarketBar bar;
  const auto sessions = history.calendar().daySessions(marketID, day);
  if (sessions.empty()) return bar;
  bar.time = static_cast<uint32_t>(sessions.front().begin);
  for (const auto& m : minutesOf(history, stockID, day)) bar.add(m);
  return bar;
}

// Returns 0 when the calendar has no earlier trading day. A day past the anchor with no bars falls
// back to the anchor day's close.
uint32_t ChartDataService::closeBefore(uint64_t stockID, uint32_t time) const {
  const auto h = history();
  const uint8_t marketID = h->instrument(stockID).marketID;
  const TradingCalendar& calendar = h->calendar();
  const int32_t before = calendar.previousTradingDay(marketID, calendar.localDay(marketID, time));
  if (before == TradingCalendar::kNoDay) return 0;
  if (before <= h->anchorDay(marketID)) return h->dayClose(stockID, before);
  const MarketBar bar = dayBarOf(*h, stockID, before);
  return bar.empty() ? h->dayClose(stockID, h->anchorDay(marketID)) : bar.close;
}

std::vector<ChartItemRecord> ChartDataService::items(uint64_t stockID, int wireType, uint32_t begin, uint32_t end,
                                                     uint32_t now) const {
  std::vector<ChartItemRecord> out;
  if (begin > end) return out;
  const auto h = history();
  const uint8_t marketID = h->instrument(stockID).marketID;
  const TradingCalendar& calendar = h->calendar();
  const uint32_t last = std::min(end, now);
  if (begin > last) return out;

  if (const uint32_t step = intradayStep(wireType)) {
    const int32_t firstDay = calendar.localDay(marketID, begin);
    const int32_t lastDay = calendar.localDay(marketID, last);
    for (int32_t day = firstDay; day <= lastDay; ++day) {
      const auto sessions = calendar.daySessions(marketID, day);
      if (sessions.empty()) continue;
      const auto minutes = minutesOf(*h, stockID, day);
      // A bar of `step` seconds closes its stretch of the session: the first
      // a step after the opening (taking the opening minute with it), the
      // last at the session's end.
      for (const auto& session : sessions) {
        for (const auto& m : minutes) {
          if (m.time < session.begin || m.time > session.end) continue;
          uint32_t stamp = m.time;
          if (step > 60) {
            // Rounds up to whole steps from the opening. With 300-second bars, minutes at 0, 60
            // and 300 seconds give 1 step and the stamp opening + 300, while 360 gives 2 steps and
            // opening + 600. In a 9000-second session with 3600-second bars, a minute at 8000
            // gives 3 steps, or 10800, which is capped to 9000.
            const int64_t steps = std::max<int64_t>(1, (int64_t{m.time} - session.begin + step - 1) / step);
            stamp = static_cast<uint32_t>(std::min<int64_t>(session.begin + steps * step, session.end));
          }
          // Merging looks only at the last bar, so it relies on the minutes coming in time order.
          if (!out.empty() && out.back().time == stamp) {
            out.back().add(m);
            continue;
          }
          MarketBar bar;
          bar.time = stamp;
          bar.add(m);
          out.push_back(bar);
        }
      }
    }
    // Only bars already closed, within the range.
    std::erase_if(out, [&](const MarketBar& b) { return b.time < begin || b.time > last || b.empty(); });
    return out;
  }

  if (wireType < 2 || wireType > 5) return out;
  // A day, week, month or year bar folds its trading days up to now: the
  // range asked for ends at the newest period's opening, the bar does not.
  const int32_t today = calendar.localDay(marketID, now);
  for (const auto& opening : calendar.openings(marketID, wireType, begin, last)) {
    MarketBar bar;
    bar.time = static_cast<uint32_t>(opening.begin);
    const int32_t first = calendar.localDay(marketID, opening.begin);
    const int32_t lastDay = today;
    const int64_t period = TradingCalendar::periodOf(wireType, first);
    // The walk ends at the first day of another period or after today, so the newest week, month
    // or year bar is built from the days so far.
    for (int32_t day = first; day <= lastDay && TradingCalendar::periodOf(wireType, day) == period; ++day) {
      if (!calendar.isTradingDay(marketID, day)) continue;
      bar.add(dayBarOf(*h, stockID, day));
    }
    if (!bar.empty()) out.push_back(bar);
  }
  return out;
}

void ChartDataService::onRequest(FrameConnection& connection, const Frame& frame) {
  util_byteios_net r(frame.body.data(), static_cast<uint32_t>(frame.body.size()));
  uint64_t stockID = 0;
  uint8_t wireType = 0, dataSetType = 0;
  uint32_t begin = 0, end = 0;
  r.read_be(stockID).read_be(wireType).read_be(dataSetType).read_be(begin).read_be(end);
  uint32_t now = 0;
  bool fail = false;
  {
    std::lock_guard lock(mutex_);
    ++requests_;
    // Begins are kept only for requests that decoded, so requestBegins() can be shorter than
    // requestCount().
    if (r.ok()) begins_.push_back(begin);
    now = now_();
    if (failures_ > 0) {
      --failures_;
      fail = true;
    }
  }
  auto w = util_byteios_net::growable(1u << 20);
  w.write_be(stockID).write_be(wireType).write_be(dataSetType).write_be(now);
  if (!r.ok() || fail) {
    // A failed reply ends at the result byte: no close, next page or items follow the echoed
    // fields and the time.
    w.write_be(uint8_t{1});
    connection.reply(frame, std::vector<uint8_t>(w.data(), w.data() + w.write_position()));
    return;
  }
  // The whole-history snapshot is a point per day.
  const int itemWireType = dataSetType == 2 ? 2 : wireType;
  auto all = items(stockID, itemWireType, begin, end, now);
  const bool more = all.size() > kPageSize;
  uint32_t next = kNoNextPage;
  if (more) {
    // The first item left out opens the next page: of 241 items, 0 to 239 go out and the time of
    // item 240 is the begin to ask for next.
    next = all[kPageSize].time;
    all.resize(kPageSize);
  }
  // The close of the trading day before the first item asked for.
  const uint32_t lastClose = closeBefore(stockID, begin);
  w.write_be(uint8_t{0}).write_be(lastClose).write_be(next).write_be(static_cast<uint16_t>(all.size()));
  for (const auto& item : all) {
    if (dataSetType == 1) {
      w.write_be(item.time).write_be(item.close).write_be(item.volume).write_be(item.turnover).write_be(item.volume).write_be(
          item.turnover);
    } else if (dataSetType == 2) {
      w.write_be(item.time).write_be(item.close);
    } else {
      // The close goes second, ahead of high and low.
      w.write_be(item.time).write_be(item.open).write_be(item.close).write_be(item.high).write_be(item.low).write_be(
          item.volume).write_be(item.turnover);
    }
  }
  connection.reply(frame, std::vector<uint8_t>(w.data(), w.data() + w.write_position()));
}

}  // namespace devbroker
