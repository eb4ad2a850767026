#include "devbroker/SyntheticMarket.h"

#include "devbroker/QuotePushBuilder.h"
#include "platform/Log.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <fstream>

namespace devbroker {

namespace {

constexpr uint64_t kBrokerKeyTag = 0x0200000000000000ull;
const uint16_t kQueueBrokers[] = {9061, 9062, 9033, 9051, 9101, 9071};

uint32_t unixSeconds() {
  return static_cast<uint32_t>(
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count());
}

}  // namespace

SyntheticMarket::SyntheticMarket(QuoteSessionService& service, std::vector<MarketInstrument> universe, uint64_t seed)
    : service_(service), random_(seed) {
  for (auto& i : universe) {
    if (i.lastClose == 0) continue;  // plates carry no price of their own
    Quote q;
    q.price = q.open = q.high = q.low = i.lastClose;
    q.instrument = std::move(i);
    quotes_.emplace(q.instrument.ID, std::move(q));
  }
}

SyntheticMarket::~SyntheticMarket() { stop(); }

std::vector<MarketInstrument> SyntheticMarket::loadUniverse(const std::filesystem::path& file, std::string* error) {
  std::vector<MarketInstrument> out;
  std::ifstream in(file);
  const auto doc = nlohmann::json::parse(in, nullptr, false);
  if (doc.is_discarded() || !doc.contains("stocks") || !doc["stocks"].is_array()) {
    if (error) *error = "cannot read " + file.string();
    return out;
  }
  for (const auto& s : doc["stocks"]) {
    if (!s.is_object()) continue;
    MarketInstrument i;
    i.ID = s.value("id", uint64_t{0});
    i.code = s.value("code", std::string());
    i.stockType = s.value("stockType", 1);
    i.marketID = s.value("marketID", uint8_t{1});
    i.spreadKey = s.value("spreadKey", uint16_t{0});
    i.lastClose = s.value("price", uint32_t{0});
    if (i.ID != 0) out.push_back(std::move(i));
  }
  return out;
}

uint32_t SyntheticMarket::tickSize(const MarketInstrument& instrument, uint32_t price) {
  if (instrument.stockType == 6) return 1000;
  if (instrument.marketID >= 10) return 10;
  // Hong Kong: the tick widens with the price (thousandths of a dollar).
  struct Band {
    uint32_t upTo, tick;
  };
  static constexpr Band kBands[] = {{250, 1},       {500, 5},       {10000, 10},     {20000, 20},
                                    {100000, 50},   {200000, 100},  {500000, 200},   {1000000, 500},
                                    {2000000, 1000}, {5000000, 2000}, {UINT32_MAX, 5000}};
  for (const auto& b : kBands)
    if (price <= b.upTo) return b.tick;
  return 5000;
}

void SyntheticMarket::move(Quote& q) {
  const uint32_t tick = tickSize(q.instrument, q.price);
  const int steps = static_cast<int>(random_() % 5) - 2;  // -2 to +2 ticks
  int64_t next = static_cast<int64_t>(q.price) + static_cast<int64_t>(steps) * tick;
  // Keep within half and one and a half times the previous close.
  const int64_t floor = std::max<int64_t>(tick, q.instrument.lastClose / 2);
  const int64_t ceiling = static_cast<int64_t>(q.instrument.lastClose) * 3 / 2;
  next = std::clamp(next, floor, std::max(floor, ceiling));
  next -= next % tick;
  q.price = static_cast<uint32_t>(std::max<int64_t>(next, tick));
  q.high = std::max(q.high, q.price);
  q.low = std::min(q.low, q.price);
  const uint64_t lot = 100 * (1 + random_() % 20);
  q.volume += lot;
  q.turnover += lot * q.price / 1000;
  ++q.tickKey;
}

std::vector<uint8_t> SyntheticMarket::frameFor(const std::map<uint64_t, uint64_t>& subscriptions, uint32_t now) {
  QuotePushBuilder push;
  std::vector<uint64_t> subscribedStocks;
  for (const auto& [key, mask] : subscriptions)
    if ((key & 0xFF00000000000000ull) != kBrokerKeyTag) subscribedStocks.push_back(key);

  for (const auto& [key, mask] : subscriptions) {
    if ((key & 0xFF00000000000000ull) == kBrokerKeyTag) {
      // A broker's queue positions: some of the subscribed stocks.
      if (!(mask & 0x2000000) || subscribedStocks.empty()) continue;
      QuotePushBuilder::BrokerOrderLevel level{1, {}};
      for (size_t i = 0; i < subscribedStocks.size() && i < 3; ++i)
        level.entries.push_back({subscribedStocks[i], 1, static_cast<uint8_t>(1 + random_() % 3)});
      push.stock(key).cell(0x2000000, QuotePushBuilder::brokerOrders({{1, {level}}}));
      continue;
    }
    auto it = quotes_.find(key);
    if (it == quotes_.end()) continue;
    Quote& q = it->second;
    const uint32_t lastClose = q.instrument.lastClose;
    const bool index = q.instrument.stockType == 6;
    const uint32_t tick = tickSize(q.instrument, q.price);
    push.stock(key);
    if (index && (mask & 0x4)) {
      push.cell(0x4, QuotePushBuilder::indexSummary(lastClose, q.price, static_cast<uint16_t>(800 + random_() % 100),
                                                    static_cast<uint16_t>(700 + random_() % 100),
                                                    static_cast<uint16_t>(random_() % 100)));
    } else if (mask & 0x1) {
      push.cell(0x1, QuotePushBuilder::summary(lastClose, q.price));
    }
    if (mask & 0x8) {
      QuotePushBuilder::Simple s;
      s.current = q.price;
      s.open = q.open;
      s.lastClose = lastClose;
      s.high = q.high;
      s.low = q.low;
      s.volume = q.volume;
      s.turnover = q.turnover;
      s.askPrice = q.price + tick;
      s.buyPrice = q.price;
      s.priceChangeRatio = static_cast<uint32_t>(static_cast<int32_t>(q.price) - static_cast<int32_t>(lastClose));
      push.cell(0x8, QuotePushBuilder::simple(s));
    }
    if (mask & 0x20) {
      QuotePushBuilder::BookSide ask{1, {}}, bid{2, {}};
      for (uint32_t l = 0; l < 10; ++l) {
        ask.levels.push_back({q.price + (l + 1) * tick, 1000 * (1 + random_() % 50), static_cast<uint16_t>(1 + random_() % 9)});
        if (q.price > l * tick)
          bid.levels.push_back({q.price - l * tick, 1000 * (1 + random_() % 50), static_cast<uint16_t>(1 + random_() % 9)});
      }
      push.cell(0x20, QuotePushBuilder::orderBook({ask, bid}));
    }
    if (mask & 0x40) {
      QuotePushBuilder::BrokerSide ask{1, {}}, bid{2, {}};
      for (uint8_t level = 1; level <= 3; ++level) {
        ask.levels.push_back({level, {kQueueBrokers[random_() % 6], kQueueBrokers[random_() % 6]}});
        bid.levels.push_back({level, {kQueueBrokers[random_() % 6]}});
      }
      push.cell(0x40, QuotePushBuilder::brokerQueue({ask, bid}));
    }
    if (mask & 0x80) {
      push.cell(0x80, QuotePushBuilder::ticks({{q.tickKey, now, q.price, static_cast<uint32_t>(100 * (1 + random_() % 10)),
                                                0, static_cast<uint8_t>(1 + random_() % 3)}}));
    }
    if (mask & 0x100) {
      push.cell(0x100, QuotePushBuilder::minutes({{2, now - now % 60, q.price, q.volume, q.turnover, q.volume, q.turnover}}));
    }
    for (uint64_t kind : {0x200ull, 0x400ull, 0x200000ull, 0x400000ull, 0x800000ull, 0x1000000ull, 0x20000000ull,
                          0x40000000ull}) {
      if (mask & kind)
        push.cell(kind, QuotePushBuilder::klines({{2, now - now % 60, q.open, q.price, q.high, q.low, q.volume, q.turnover}}));
    }
    if (mask & 0x8000000) {
      push.cell(0x8000000, QuotePushBuilder::extremum(lastClose * 2, lastClose / 4, lastClose * 3 / 2, lastClose / 2));
    }
  }
  if (push.cellCount() == 0) return {};
  return push.build();
}

void SyntheticMarket::step() {
  const uint32_t now = unixSeconds();
  const auto connections = service_.loggedInConnections();
  std::map<uint64_t, std::vector<uint8_t>> frames;
  {
    std::lock_guard lock(mutex_);
    ++steps_;
    for (auto& [id, q] : quotes_) move(q);
    for (uint64_t c : connections) frames[c] = frameFor(service_.subscriptions(c), now);
  }
  for (auto& [c, frame] : frames)
    if (!frame.empty()) service_.push(c, std::move(frame));
}

void SyntheticMarket::start(std::chrono::milliseconds interval) {
  worker_.start(interval, [this] { step(); });
}

void SyntheticMarket::stop() {
  worker_.stop();
}

uint32_t SyntheticMarket::priceOf(uint64_t ID) const {
  std::lock_guard lock(mutex_);
  const auto it = quotes_.find(ID);
  return it == quotes_.end() ? 0 : it->second.price;
}

uint64_t SyntheticMarket::steps() const {
  std::lock_guard lock(mutex_);
  return steps_;
}

}  // namespace devbroker
