#include "devbroker/ChartDataService.h"

#include "engine/core/JQCalendar.h"
#include "engine/wire/util_byteios_net.h"

#include <chrono>

namespace devbroker {

namespace {

constexpr uint32_t kNoNextPage = 0xFFFFFFFF;

uint32_t systemNow() {
  return static_cast<uint32_t>(
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count());
}

uint32_t stepOf(int wireType) {
  switch (wireType) {
    case 1: return 60;
    case 2: return 86400;
    case 6: return 300;
    case 7: return 900;
    case 8: return 1800;
    case 9: return 3600;
    default: return 0;
  }
}

uint64_t mix(uint64_t x) {
  x ^= x >> 33;
  x *= 0xff51afd7ed558ccdull;
  x ^= x >> 33;
  x *= 0xc4ceb9fe1a85ec53ull;
  x ^= x >> 33;
  return x;
}

}  // namespace

ChartDataService::ChartDataService(DevBrokerServer& server) : server_(server), now_(systemNow) {
  server_.handle(PortKind::kQuote, kCommand, [this](FrameConnection& c, const Frame& f) { onRequest(c, f); });
}

ChartDataService::~ChartDataService() { server_.handle(PortKind::kQuote, kCommand, nullptr); }

void ChartDataService::setInstruments(const std::vector<MarketInstrument>& instruments) {
  std::lock_guard lock(mutex_);
  for (const auto& i : instruments) instruments_[i.ID] = i;
}

void ChartDataService::setMarket(SyntheticMarket* market) {
  std::lock_guard lock(mutex_);
  market_ = market;
}

void ChartDataService::setNow(std::function<uint32_t()> now) {
  std::lock_guard lock(mutex_);
  now_ = now ? std::move(now) : std::function<uint32_t()>(systemNow);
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

MarketInstrument ChartDataService::instrument(uint64_t stockID) const {
  std::lock_guard lock(mutex_);
  if (auto it = instruments_.find(stockID); it != instruments_.end()) return it->second;
  MarketInstrument fallback;
  fallback.ID = stockID;
  fallback.lastClose = 10000;
  return fallback;
}

uint32_t ChartDataService::priceAt(const MarketInstrument& instrument, uint32_t time) const {
  const uint32_t base = instrument.lastClose ? instrument.lastClose : 10000;
  // Within 5% of the last close, one tick of 0.1% per step of the hash.
  const int64_t offset = static_cast<int64_t>(mix(instrument.ID * 1000003u + time / 60) % 101) - 50;
  const int64_t price = static_cast<int64_t>(base) + offset * static_cast<int64_t>(base) / 1000;
  return static_cast<uint32_t>(price > 0 ? price : 1);
}

std::vector<ChartItemRecord> ChartDataService::items(uint64_t stockID, int wireType, uint32_t begin, uint32_t end,
                                                     uint32_t now) const {
  std::vector<ChartItemRecord> out;
  const uint32_t step = stepOf(wireType);
  if (step == 0 || begin > end) return out;
  const MarketInstrument inst = instrument(stockID);
  const JQCalendar& calendar = JQCalendar::calendarWithMarketID(inst.marketID);
  SyntheticMarket* market = nullptr;
  {
    std::lock_guard lock(mutex_);
    market = market_;
  }
  const uint32_t last = std::min(end, now);
  for (const auto& session : calendar_.sessions(inst.marketID, begin, last)) {
    const auto sBegin = static_cast<uint32_t>(session.begin);
    const auto sEnd = static_cast<uint32_t>(session.end);
    uint32_t t = sBegin;
    if (wireType == 1) {
      if (calendar.components(sBegin).hour >= 13) t = sBegin + 60;
    } else if (wireType != 2) {
      t = std::min(sBegin + step, sEnd);
    }
    // A day bar per session day; intraday items step to the session's end.
    if (wireType == 2) {
      if (!out.empty() && calendar.isDateInSameDay(out.back().time, sBegin)) continue;
      const int64_t opening = sBegin;
      t = static_cast<uint32_t>(opening);
    }
    for (int guard = 0; guard < 100000 && t <= sEnd; ++guard) {
      if (t >= begin && t <= last) {
        ChartItemRecord r;
        r.time = t;
        r.close = priceAt(inst, t);
        if (market && now - now % 60 == t - t % 60)
          if (const uint32_t live = market->priceOf(stockID)) r.close = live;
        r.open = priceAt(inst, t - step);
        r.high = std::max(r.open, r.close) + 1;
        r.low = std::min(r.open, r.close) > 1 ? std::min(r.open, r.close) - 1 : 1;
        r.volume = 1000 + mix(stockID + t) % 9000;
        r.turnover = r.volume * r.close;
        out.push_back(r);
      }
      if (wireType == 2) break;
      if (t == sEnd) break;
      t = std::min(t + step, sEnd);
    }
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
    w.write_be(uint8_t{1});
    connection.reply(frame, std::vector<uint8_t>(w.data(), w.data() + w.write_position()));
    return;
  }
  const MarketInstrument inst = instrument(stockID);
  const int itemWireType = dataSetType == 2 ? 2 : wireType;
  auto all = items(stockID, itemWireType, begin, end, now);
  const bool more = all.size() > kPageSize;
  uint32_t next = kNoNextPage;
  if (more) {
    next = all[kPageSize].time;
    all.resize(kPageSize);
  }
  // The close before the first item asked for.
  const uint32_t lastClose = priceAt(inst, begin > 60 ? begin - 60 : 0);
  w.write_be(uint8_t{0}).write_be(lastClose).write_be(next).write_be(static_cast<uint16_t>(all.size()));
  for (const auto& item : all) {
    if (dataSetType == 1) {
      w.write_be(item.time).write_be(item.close).write_be(item.volume).write_be(item.turnover).write_be(item.volume).write_be(
          item.turnover);
    } else if (dataSetType == 2) {
      w.write_be(item.time).write_be(item.close);
    } else {
      w.write_be(item.time).write_be(item.open).write_be(item.close).write_be(item.high).write_be(item.low).write_be(
          item.volume).write_be(item.turnover);
    }
  }
  connection.reply(frame, std::vector<uint8_t>(w.data(), w.data() + w.write_position()));
}

}  // namespace devbroker
