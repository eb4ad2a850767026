/*
 * Runs a made-up market: prices walk at random on a logarithmic scale, volume follows the shape of
 * a trading day, and each logged-in connection receives the cells its subscription masks ask for.
 * The constructor places every quote on its current day, with the history filling in what has
 * already passed. From then on step() drives everything: it advances all quotes, builds one frame
 * per connection under mutex_, and sends after releasing it. The options decide whether trading
 * keeps to the sessions, keeps only to trading days, or goes on every day. Price walk and frame
 * contents draw from one random generator, so both must run under the lock.
 */
#include "devbroker/SyntheticMarket.h"

#include "devbroker/QuotePushBuilder.h"
#include "devbroker/WrittenBytes.h"
#include "engine/wire/util_byteios_net.h"
#include "platform/Log.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <fstream>

namespace devbroker {

namespace {

constexpr uint64_t kBrokerKeyTag = 0x0200000000000000ull;
// frameFor() picks from these with random_() % 6, so that number has to follow the length of the
// array.
const uint16_t kQueueBrokers[] = {9061, 9062, 9033, 9051, 9101, 9071};
// Finished days whose minute bars the market keeps for the chart pages.
constexpr size_t kKeptDays = 7;
// Outside the sessions a market that trades at every step trades thinly: a
// twentieth of a plain minute's volume a minute.
constexpr double kOffSessionShare = 1.0 / 20.0;

int64_t systemSeconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// Folds each market onto one of two calendars. The constructor keys its day maps by the same 1 and
// 10, so a lookup there always finds an entry.
int calendarOfMarket(uint8_t marketID) { return TradingCalendar::isUSMarket(marketID) ? 10 : 1; }

// The day a market trading on the calendar's days trades at an instant:
// today from its local midnight when it is a trading day, else the trading
// day before.
int32_t calendarDayAt(const TradingCalendar& calendar, int marketID, int64_t at) {
  const int32_t today = calendar.localDay(marketID, at);
  return calendar.isTradingDay(marketID, today) ? today : calendar.previousTradingDay(marketID, today);
}

struct BookLevels {
  std::vector<QuotePushBuilder::Level> asks, bids;
  uint64_t askVolume = 0, bidVolume = 0;
};

// The minute stamps of a session's bars of `step` seconds: each bar closes
// its stretch, the last at the session's end.
uint32_t barStampOf(const TradingCalendar& calendar, uint8_t marketID, uint32_t minuteStamp, uint32_t step) {
  if (const auto s = calendar.sessionAt(marketID, minuteStamp)) {
    const int64_t from = s->begin;
    // Rounds up to whole steps from the session's opening, with at least one, so a stamp on the
    // opening itself joins the first bar. In a session from 09:30 to 12:00 with hourly bars, 09:33
    // goes to 10:30, while 11:31 would go to 12:30 and is cut back to 12:00.
    const int64_t steps = std::max<int64_t>(1, (int64_t{minuteStamp} - from + step - 1) / step);
    return static_cast<uint32_t>(std::min<int64_t>(from + steps * step, s->end));
  }
  // Outside a session there is no opening to count from, so the stamp is rounded up to a multiple
  // of the step in Unix time.
  return (minuteStamp + step - 1) / step * step;
}

}  // namespace

SyntheticMarket::SyntheticMarket(QuoteSessionService& service, std::vector<MarketInstrument> universe, uint64_t seed,
                                 MarketOptions options)
    : service_(service), options_(std::move(options)), random_(seed) {
  const int64_t start = now();
  const TradingCalendar calendar;
  // The day each calendar trades at the start, and the day before it whose
  // close is the universe's price.
  std::map<int, int32_t> current, anchors;
  // Finds for both calendars the day being traded and the trading day before it. When the calendar
  // is followed, a start before the first opening still belongs to the previous trading day: on a
  // Monday before the opening, in a week without holidays, current is Friday and the anchor is
  // Thursday. With neither option set the local date is taken as it is, even on a weekend.
  for (int market : {1, 10}) {
    const int32_t today = calendar.localDay(market, start);
    int32_t day = today;
    if (options_.followsCalendar) {
      const auto sessions = calendar.daySessions(market, today);
      if (sessions.empty() || start < sessions.front().begin) day = calendar.previousTradingDay(market, today);
    } else if (options_.calendarDays) {
      day = calendarDayAt(calendar, market, start);
    }
    current[market] = day;
    anchors[market] = calendar.previousTradingDay(market, day);
  }
  history_ = std::make_shared<MarketHistory>(universe, anchors);

  for (auto& i : universe) {
    if (i.lastClose == 0) continue;  // plates carry no price of their own
    Quote q;
    q.instrument = i;
    const int32_t day = current[calendarOfMarket(i.marketID)];
    if (options_.followsCalendar || options_.calendarDays) {
      // The day so far, as the history walks it from an opening near the
      // previous close.
      const uint32_t open = history_->openingAfter(i.ID, day, i.lastClose);
      startDay(q, day, i.lastClose, open);
      for (const auto& bar : history_->dayPath(i.ID, day, open, history_->closeTarget(i.ID, day))) {
        // Bars carry the time at which they close, so the minute still forming at the start is
        // left out and the first step opens it. Stopping at the first late bar relies on the path
        // being in time order.
        if (bar.time > start) break;
        q.minutes.push_back(bar);
        q.price = bar.close;
        q.high = std::max(q.high, bar.high);
        q.low = std::min(q.low, bar.low);
        q.volume += bar.volume;
        q.turnover += bar.turnover;
      }
      // The walk has to go on from where the path ended; startDay() had set the level to the
      // opening.
      q.level = std::log(static_cast<double>(q.price));
    } else {
      startDay(q, day, i.lastClose, i.lastClose);
    }
    quotes_.emplace(q.instrument.ID, std::move(q));
  }
  if (options_.followsCalendar) {
    // Kept before any step runs, so that step() announces only states that differ from those at
    // the start. The service is given them directly here.
    states_ = marketStatesAt(start);
    service_.setMarketStates(states_);
  }
}

// The worker's callback uses this object, so it is stopped before the members go.
SyntheticMarket::~SyntheticMarket() { stop(); }

int64_t SyntheticMarket::now() const { return options_.clock ? options_.clock() : systemSeconds(); }

// Exactly one of followsCalendar and calendarDays ends up set: an always open market trades at
// every step but still moves only from trading day to trading day.
MarketOptions SyntheticMarket::programOptions(bool alwaysOpen, std::function<int64_t()> clock) {
  MarketOptions options;
  options.followsCalendar = !alwaysOpen;
  options.calendarDays = alwaysOpen;
  options.announcesMarketTimes = true;
  options.clock = std::move(clock);
  return options;
}

std::vector<MarketInstrument> SyntheticMarket::loadUniverse(const std::filesystem::path& file, std::string* error) {
  std::vector<MarketInstrument> out;
  std::ifstream in(file);
  const auto doc = nlohmann::json::parse(in, nullptr, false);
  // A failure returns an empty list with the error set. An empty stocks array also returns an
  // empty list, but leaves the error untouched, so the text is what tells the two apart.
  if (doc.is_discarded() || !doc.contains("stocks") || !doc["stocks"].is_array()) {
    if (error) *error = "cannot read " + file.string();
    return out;
  }
  // Shares in issue and earnings sit apart from the stock rows, by stock ID.
  const auto fundamentals =
      doc.contains("fundamentals") && doc["fundamentals"].is_object() ? doc["fundamentals"] : nlohmann::json::object();
  for (const auto& s : doc["stocks"]) {
    if (!s.is_object()) continue;
    MarketInstrument i;
    i.ID = s.value("id", uint64_t{0});
    i.code = s.value("code", std::string());
    i.stockType = s.value("stockType", 1);
    i.marketID = s.value("marketID", uint8_t{1});
    i.spreadKey = s.value("spreadKey", uint16_t{0});
    i.lastClose = s.value("price", uint32_t{0});
    i.unit = s.value("unit", uint32_t{0});
    // JSON object keys are strings, hence the ID in decimal. An instrument without an entry keeps
    // its default shares and earnings, and frameFor() leaves out the ratios for a zero.
    const auto f = fundamentals.find(std::to_string(i.ID));
    if (f != fundamentals.end() && f->is_object()) {
      i.shares = f->value("shares", uint64_t{0});
      i.eps = f->value("eps", uint32_t{0});
    }
    const auto terms = s.find("warrant");
    if (i.stockType == 5 && terms != s.end() && terms->is_object()) {
      WarrantTerms w;
      w.underlying = s.value("underlying", uint64_t{0});
      w.kind = s.value("warrantType", uint8_t{1});
      w.strike = terms->value("strike", uint32_t{0});
      w.callPrice = terms->value("recovery", uint32_t{0});
      w.conversionRatio = terms->value("conversionRatio", uint32_t{0});
      w.maturity = terms->value("maturity", int64_t{0});
      w.issueSize = terms->value("issueSize", uint64_t{0});
      w.zh = s.value("zh", std::string());
      w.en = s.value("en", std::string());
      w.hk = s.value("hk", std::string());
      // Terms are kept only with an underlying and a kind from 1 to 4, the kinds warrantRecord()
      // tells apart. Otherwise the row stays in the universe without terms and is quoted with the
      // ordinary snapshot.
      if (w.underlying != 0 && w.kind >= 1 && w.kind <= 4) i.warrant = std::move(w);
    }
    if (i.ID != 0) out.push_back(std::move(i));
  }
  return out;
}

std::vector<std::pair<uint8_t, uint8_t>> SyntheticMarket::marketStatesAt(int64_t unix) {
  const TradingCalendar calendar;
  // Works on the market's local minute of the day. The limits are tested in rising order and each
  // belongs to the later state: in Hong Kong 09:19 gives 1, 09:20 gives 2 and 12:30 gives 4. A day
  // without trading gives 7 at whatever hour.
  auto stateOf = [&](int market) -> uint8_t {
    if (!calendar.isTradingDay(market, calendar.localDay(market, unix))) return 7;
    const int minute = calendar.minuteOfDay(market, unix);
    if (TradingCalendar::isUSMarket(market)) {
      if (minute < 9 * 60 + 30) return 0;
      return minute < 16 * 60 ? 3 : 6;
    }
    if (minute < 9 * 60) return 0;
    if (minute < 9 * 60 + 20) return 1;  // the opening auction
    if (minute < 9 * 60 + 30) return 2;  // waiting for the opening
    if (minute < 12 * 60) return 3;
    if (minute < 13 * 60) return 4;
    if (minute < 16 * 60) return 5;
    return 6;
  };
  return {{1, stateOf(1)}, {10, stateOf(10)}};
}

std::vector<std::pair<uint8_t, uint32_t>> SyntheticMarket::marketTimesAt(int64_t unix) {
  const TradingCalendar calendar;
  // The close is computed in 64 bits and limited to what the four-byte field of marketTimeBody()
  // can hold.
  auto closeOf = [&](int market) {
    return static_cast<uint32_t>(std::clamp<int64_t>(calendar.latestTradingDayClose(market, unix), 0, UINT32_MAX));
  };
  const uint32_t hongKong = closeOf(1), newYork = closeOf(10);
  return {{1, hongKong}, {4, hongKong}, {5, hongKong}, {10, newYork}};
}

std::vector<uint8_t> SyntheticMarket::marketTimeBody(const std::vector<std::pair<uint8_t, uint32_t>>& times) {
  auto w = util_byteios_net::growable(64);
  w.write_be(uint16_t{1});
  // The length covers the count byte and five bytes for each entry, one for the market and four
  // for the time: four entries give 21. It is written ahead of the entries, so it must change
  // along with the loop below. The count has one byte, which limits the list to 255 entries.
  w.write_be(uint16_t{5})
      .write_be(static_cast<uint16_t>(1 + 5 * times.size()))
      .write_be(static_cast<uint8_t>(times.size()));
  for (const auto& [market, time] : times) w.write_be(market).write_be(time);
  return bytesOf(w);
}

// Files the finished day and resets the quote for the next. The prices come by value, so a caller
// can pass q.price although it is overwritten here.
void SyntheticMarket::startDay(Quote& q, int32_t day, uint32_t previousClose, uint32_t open) {
  if (!q.minutes.empty()) {
    // Has to come before q.day changes, since the bars are filed under the old day. A day without
    // a trade leaves no entry.
    q.pastDays.emplace_back(q.day, std::move(q.minutes));
    while (q.pastDays.size() > kKeptDays) q.pastDays.pop_front();
  }
  // A moved-from vector has no guaranteed content, so it is emptied explicitly; trade() takes an
  // empty list as the sign of the day's first trade.
  q.minutes.clear();
  q.day = day;
  q.previousClose = previousClose;
  q.open = q.price = q.high = q.low = open;
  // An opening of 0 counts as 1 here, because the logarithm of 0 would leave the walk at minus
  // infinity for good.
  q.level = std::log(static_cast<double>(std::max<uint32_t>(open, 1)));
  q.volume = q.turnover = 0;
  q.traded = 0;
  q.direction = 3;
}

void SyntheticMarket::advance(Quote& q, int64_t now) {
  const TradingCalendar& calendar = history_->calendar();
  const uint8_t market = q.instrument.marketID;
  // Cleared before the early return, so a step in a closed market does not send the last trade
  // again as a new tick.
  q.traded = 0;
  const int32_t today = calendar.localDay(market, now);
  if (options_.followsCalendar) {
    // A new day starts at its first opening, near the last price.
    const auto sessions = calendar.daySessions(market, today);
    // Until the first opening the quote keeps showing the previous day. The comparison with q.day
    // makes the change happen once a day and never backwards.
    if (today > q.day && !sessions.empty() && now >= sessions.front().begin)
      startDay(q, today, q.price, history_->openingAfter(q.instrument.ID, today, q.price));
    if (!calendar.sessionAt(market, now)) return;  // closed: nothing trades
  } else if (options_.calendarDays) {
    // A trading day starts at its local midnight, near the last price.
    if (today > q.day && calendar.isTradingDay(market, today))
      startDay(q, today, q.price, history_->openingAfter(q.instrument.ID, today, q.price));
  } else if (today > q.day) {
    // Without a calendar each local date is a new day, and it opens exactly at the last price,
    // with no overnight gap.
    startDay(q, today, q.price, q.price);
  }
  trade(q, now);
}

// Names the minute bar a trade at this instant belongs to, by the time that bar closes. In the
// middle of a session 10:00:01 goes to 10:01, while 10:00:00 still goes to 10:00.
uint32_t SyntheticMarket::minuteSlotAt(const Quote& q, int64_t now) const {
  const TradingCalendar& calendar = history_->calendar();
  const auto ceiling = static_cast<uint32_t>((now + 59) / 60 * 60);
  if (const auto s = calendar.sessionAt(q.instrument.marketID, now)) {
    // The first minute item of an afternoon closes its first minute.
    int64_t first = s->begin;
    // A morning may have an item at the opening itself; an afternoon starting at 13:00 has 13:01
    // as its first, so a trade at exactly 13:00:00 is moved there.
    if (calendar.minuteOfDay(q.instrument.marketID, s->begin) >= 13 * 60) first = std::min(s->begin + 60, s->end);
    return static_cast<uint32_t>(std::clamp<int64_t>(ceiling, first, s->end));
  }
  if (options_.calendarDays && !options_.followsCalendar) {
    // Off the sessions: the day's latest minute item, or before the
    // opening its first, so every trade lies on the client's slots.
    const auto slots = calendar.minuteSlots(q.instrument.marketID, q.day);
    if (!slots.empty()) {
      const auto after =
          std::upper_bound(slots.begin(), slots.end(), now, [](int64_t t, uint32_t slot) { return t < int64_t{slot}; });
      // The search gives the first slot later than now, so the one before it is the latest already
      // reached. With a last morning slot at 12:00, a trade at 12:30 is added to that bar.
      return after == slots.begin() ? slots.front() : *std::prev(after);
    }
  }
  return ceiling;
}

void SyntheticMarket::trade(Quote& q, int64_t now) {
  const MarketInstrument& i = q.instrument;
  // The day's first trade is its opening; later ones walk from there.
  if (!q.minutes.empty()) {
    // The spread of a random walk grows with the square root of time, so the volatility of a
    // minute is scaled that way: a step of 3 seconds, 0.05 of a minute, gets about 0.224 of it.
    // The movement over an hour then hardly depends on the step chosen.
    std::normal_distribution<double> move(0.0, MarketHistory::minuteVolatility(i) * std::sqrt(stepMinutes_));
    q.level += move(random_);
  }
  // Only the price is rounded to a tick; the level keeps the exact value. Moves smaller than a
  // tick therefore add up over several steps instead of being lost.
  uint32_t price = q.minutes.empty() ? q.open : MarketHistory::roundToTick(i, std::exp(q.level));
  // A price set for this step: the walk takes the same draws and goes on from it.
  if (const auto set = nextPrices_.find(i.ID); set != nextPrices_.end()) {
    price = std::max<uint32_t>(set->second, 1);
    q.level = std::log(static_cast<double>(price));
    // Erased so that it counts for one trade only; the next step walks on at random.
    nextPrices_.erase(set);
  }
  // Compares with the price of the trade before, so it has to stand ahead of the assignment.
  q.direction = price > q.price ? 1 : price < q.price ? 2 : 3;
  q.price = price;

  // The volume of the step: the session's shape at this minute, the step's
  // share of a minute, give or take half, in whole lots.
  const uint32_t slot = minuteSlotAt(q, now);
  const auto slots = history_->calendar().minuteSlots(i.marketID, q.day);
  // The fallback share for a slot that is not among the day's minutes, one of 330 equal ones.
  double share = 1.0 / 330.0;
  if (options_.calendarDays && !options_.followsCalendar && !history_->calendar().sessionAt(i.marketID, now)) {
    // A step outside the sessions skips the day's shape and uses 1/330 times 1/20, which is 1/6600
    // of a usual day a minute.
    share *= kOffSessionShare;
  } else if (const auto at = std::lower_bound(slots.begin(), slots.end(), slot); at != slots.end() && *at == slot) {
    const bool twoSessions = !TradingCalendar::isUSMarket(i.marketID);
    double total = 0;
    for (size_t s = 0; s < slots.size(); ++s) total += MarketHistory::volumeShape(s, slots.size(), twoSessions);
    // Dividing by the sum over all slots makes the shares of a full day add up to 1, so the day's
    // volume comes out near the usual one whatever the shape.
    share = MarketHistory::volumeShape(static_cast<size_t>(at - slots.begin()), slots.size(), twoSessions) / total;
  }
  std::uniform_real_distribution<double> spread(0.5, 1.5);
  const uint64_t lot = std::max<uint32_t>(i.unit, 1);
  // One step fills one minute bar, so a step longer than a minute still brings no more than a
  // minute's volume.
  const double expected = static_cast<double>(MarketHistory::usualDayVolume(i)) * share * std::min(stepMinutes_, 1.0);
  // Integer division cuts to whole lots and at least one lot is traded: with lots of 100, 1,250
  // shares become 1,200 and 37 become 100. The lot is at least 1, which keeps the division valid
  // for an instrument without a unit.
  const uint64_t shares = std::max<uint64_t>(lot, static_cast<uint64_t>(expected * spread(random_)) / lot * lot);

  if (q.minutes.empty() || q.minutes.back().time != slot) {
    MarketBar bar;
    bar.time = slot;
    // A new bar starts at the last bar's close, so neighbouring bars join without a gap. After a
    // close of 380000 a first trade at 380200 gives open and low 380000, high and close 380200.
    bar.open = bar.high = bar.low = bar.close = q.minutes.empty() ? q.open : q.minutes.back().close;
    q.minutes.push_back(bar);
  }
  MarketBar& bar = q.minutes.back();
  bar.close = price;
  bar.high = std::max(bar.high, price);
  bar.low = std::min(bar.low, price);
  bar.volume += shares;
  const uint64_t money = MarketHistory::turnoverOf(q.instrument, shares, price);  // thousandths of the currency
  bar.turnover += money;

  q.high = std::max(q.high, price);
  q.low = std::min(q.low, price);
  q.volume += shares;
  q.turnover += money;
  q.traded = static_cast<uint32_t>(std::min<uint64_t>(shares, UINT32_MAX));
  // Not reset by startDay(), so tick keys keep rising across days.
  ++q.tickKey;
}

// Joins three sources into one bar: days up to the anchor come from the history, later finished
// days from the minutes kept in pastDays, and the running day from the quote's own totals. Days go
// in oldest first and the running day last. The bar stays empty when the period has no trading day
// or its first day no session.
MarketBar SyntheticMarket::periodBar(const Quote& q, int kind) const {
  const TradingCalendar& calendar = history_->calendar();
  const uint8_t market = q.instrument.marketID;
  MarketBar bar;
  const int32_t first = calendar.firstTradingDayOfPeriod(market, kind, q.day);
  if (first == TradingCalendar::kNoDay) return bar;
  const auto sessions = calendar.daySessions(market, first);
  if (sessions.empty()) return bar;
  bar.time = static_cast<uint32_t>(sessions.front().begin);
  const int32_t anchor = history_->anchorDay(market);
  for (int32_t d = first; d < q.day; ++d) {
    if (!calendar.isTradingDay(market, d)) continue;
    if (d <= anchor) {
      bar.add(history_->dayBar(q.instrument.ID, d));
      continue;
    }
    for (const auto& [day, minutes] : q.pastDays)
      if (day == d)
        for (const auto& m : minutes) bar.add(m);
  }
  MarketBar today;
  today.open = q.open;
  today.close = q.price;
  today.high = q.high;
  today.low = q.low;
  today.volume = q.volume;
  today.turnover = q.turnover;
  bar.add(today);
  return bar;
}

// Builds one connection's push from its masks, one cell per bit that applies. The caller holds
// mutex_, since this reads the quotes and draws from random_. Those draws also move the generator
// behind the price walk, so with the same seed the later prices depend on what is subscribed.
std::vector<uint8_t> SyntheticMarket::frameFor(const std::map<uint64_t, uint64_t>& subscriptions, uint32_t now) {
  QuotePushBuilder push;
  // Gathered in a pass of its own, because a broker's entry lists subscribed stocks wherever they
  // stand in the map.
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
    const MarketInstrument& inst = q.instrument;
    const uint32_t lastClose = q.previousClose;
    const bool index = inst.stockType == 6;
    const uint32_t tick = tickSize(inst, q.price);
    push.stock(key);

    // One book per push, so the snapshot's sides agree with it.
    BookLevels book;
    if (mask & (0x8 | 0x20)) {
      const uint64_t lot = std::max<uint32_t>(inst.unit, 1) * (index ? 1 : 10);
      // Bids start at the last price itself and asks one tick above it. The tick is asked for
      // again at each level, since it can change as the book crosses a price band.
      uint32_t ask = q.price, bid = q.price;
      for (uint32_t l = 0; l < 10; ++l) {
        ask += tickSize(inst, ask);
        const QuotePushBuilder::Level a{ask, lot * (1 + random_() % 50), static_cast<uint16_t>(1 + random_() % 9)};
        book.asks.push_back(a);
        book.askVolume += a.volume;
        if (bid > 0) {
          const QuotePushBuilder::Level b{bid, lot * (1 + random_() % 50), static_cast<uint16_t>(1 + random_() % 9)};
          book.bids.push_back(b);
          book.bidVolume += b.volume;
          // The distance to the next lower price is set by the band below, hence the question at
          // bid - 1. A bid that cannot go down a full tick becomes 0 and ends the side: at price 3
          // with a tick of 1 there are three bids, at 3, 2 and 1.
          const uint32_t down = tickSize(inst, bid > 1 ? bid - 1 : bid);
          bid = bid > down ? bid - down : 0;
        }
      }
    }

    if (index && (mask & 0x4)) {
      // Members rising and falling as the index moves.
      const double percent = lastClose ? (static_cast<double>(q.price) - lastClose) * 100.0 / lastClose : 0.0;
      const uint16_t unchanged = static_cast<uint16_t>(120 + random_() % 60);
      // Each percent of movement shifts a quarter of the moving members, within 5 % and 95 %. With
      // the index up 1 % and 140 unchanged, 1360 move: 1020 rise and 340 fall. The falling ones
      // are the remainder, so the three numbers add up to 1500.
      const double upShare = std::clamp(0.5 + percent * 0.25, 0.05, 0.95);
      const auto moving = static_cast<uint16_t>(1500 - unchanged);
      const auto rising = static_cast<uint16_t>(moving * upShare);
      push.cell(0x4, QuotePushBuilder::indexSummary(lastClose, q.price, rising, static_cast<uint16_t>(moving - rising),
                                                    unchanged));
    } else if (mask & 0x1) {
      push.cell(0x1, QuotePushBuilder::summary(lastClose, q.price));
    }
    if (inst.warrant && (mask & 0x10)) {
      // A warrant's snapshot is the warrant record, with its terms.
      const auto under = quotes_.find(inst.warrant->underlying);
      const DayQuote own{q.day, lastClose, q.price, q.open, q.high, q.low, q.volume, q.turnover};
      // An underlying without a quote is passed as price 0, for which warrantRecord() leaves out
      // the figures that need one.
      auto w = warrantRecord(inst, own, under == quotes_.end() ? 0 : under->second.price, now);
      w.askPrice = q.price + tick;
      w.buyPrice = q.price;
      w.askVolume = book.askVolume;
      w.buyVolume = book.bidVolume;
      push.cell(0x10, QuotePushBuilder::warrant(w));
    } else if (mask & 0x8) {
      QuotePushBuilder::Simple s;
      s.current = q.price;
      s.open = q.open;
      s.lastClose = lastClose;
      s.high = q.high;
      s.low = q.low;
      s.volume = q.volume;
      s.turnover = q.turnover;
      // Volume per minute so far against a usual day's.
      const double usualPerMinute = static_cast<double>(MarketHistory::usualDayVolume(inst)) / 330.0;
      // In thousandths, so 1000 is the usual pace. With 3,300,000 shares on a usual day, which is
      // 10,000 a minute, 1,200,000 shares in 60 bars give 2000.
      if (!q.minutes.empty() && usualPerMinute > 0)
        s.volumeRate = static_cast<uint32_t>(static_cast<double>(q.volume) / static_cast<double>(q.minutes.size()) /
                                             usualPerMinute * 1000.0);
      if (inst.shares) {
        s.capital = inst.shares;
        s.turnoverRate = static_cast<uint32_t>(q.volume * 100'000 / inst.shares);  // thousandths of a percent
      }
      // Widened before the multiplication, as a price of 5,000,000 times 1000 no longer fits 32
      // bits.
      if (inst.eps) s.peRatio = static_cast<uint32_t>(uint64_t{q.price} * 1000 / inst.eps);
      s.askPrice = q.price + tick;
      s.buyPrice = q.price;
      s.askVolume = book.askVolume;
      s.buyVolume = book.bidVolume;
      // The ratio is signed and travels in an unsigned field as its two's complement. Bids of 300
      // against asks of 100 give 50000, the reverse gives -50000. The test keeps an empty book
      // from dividing by zero.
      if (book.askVolume + book.bidVolume > 0)
        s.buySellRatio = static_cast<uint32_t>(
            static_cast<int32_t>((static_cast<int64_t>(book.bidVolume) - static_cast<int64_t>(book.askVolume)) *
                                 100'000 / static_cast<int64_t>(book.askVolume + book.bidVolume)));
      s.priceChangeRatio = static_cast<uint32_t>(static_cast<int32_t>(q.price) - static_cast<int32_t>(lastClose));
      push.cell(0x8, QuotePushBuilder::simple(s));
    }
    if (mask & 0x20) push.cell(0x20, QuotePushBuilder::orderBook({{1, book.asks}, {2, book.bids}}));
    if (mask & 0x40) {
      QuotePushBuilder::BrokerSide ask{1, {}}, bid{2, {}};
      for (uint8_t level = 1; level <= 3; ++level) {
        ask.levels.push_back({level, {kQueueBrokers[random_() % 6], kQueueBrokers[random_() % 6]}});
        bid.levels.push_back({level, {kQueueBrokers[random_() % 6]}});
      }
      push.cell(0x40, QuotePushBuilder::brokerQueue({ask, bid}));
    }
    if ((mask & 0x80) && q.traded > 0) {
      push.cell(0x80, QuotePushBuilder::ticks({{q.tickKey, now, q.price, q.traded, 0, q.direction}}));
    }
    if (!q.minutes.empty()) {
      const MarketBar& last = q.minutes.back();
      // A minute item closes its minute, so the forming one is at most a
      // minute ahead; one further ahead (trades before the opening) waits
      // for its time.
      const bool minuteDue = int64_t{last.time} <= int64_t{now} + 60;
      if (minuteDue && (mask & (0x100 | 0x200))) {
        // The minute forming now, after the one before it (closed).
        std::vector<QuotePushBuilder::MinuteItem> minutes;
        std::vector<QuotePushBuilder::KLineItem> bars;
        // The closed bar is sent again, so a client that last saw it while it was forming gets its
        // final values.
        if (q.minutes.size() >= 2) {
          const MarketBar& b = q.minutes[q.minutes.size() - 2];
          minutes.push_back({1, b.time, b.close, b.volume, b.turnover, b.volume, b.turnover});
          bars.push_back({1, b.time, b.open, b.close, b.high, b.low, b.volume, b.turnover});
        }
        minutes.push_back({2, last.time, last.close, last.volume, last.turnover, last.volume, last.turnover});
        bars.push_back({2, last.time, last.open, last.close, last.high, last.low, last.volume, last.turnover});
        if (mask & 0x100) push.cell(0x100, QuotePushBuilder::minutes(minutes));
        if (mask & 0x200) push.cell(0x200, QuotePushBuilder::klines(bars));
      }
      // Bars of 5 to 60 minutes: the one forming now and the one before it.
      const std::pair<uint64_t, uint32_t> intraday[] = {
          {0x200000, 300}, {0x400000, 900}, {0x800000, 1800}, {0x1000000, 3600}};
      for (const auto& [kind, step] : intraday) {
        if (!minuteDue || !(mask & kind)) continue;
        std::vector<QuotePushBuilder::KLineItem> bars;
        // The longer bars are put together afresh from the day's minutes on every push, so nothing
        // has to be kept in step with trade(). Minutes with the same stamp merge: the first gives
        // the open, the latest the close. Only the last two bars remain, and the final one changes
        // from 1, closed, to 2, forming.
        for (const auto& m : q.minutes) {
          const uint32_t stamp = barStampOf(history_->calendar(), inst.marketID, m.time, step);
          if (bars.empty() || bars.back().time != stamp) {
            bars.push_back({1, stamp, m.open, m.close, m.high, m.low, m.volume, m.turnover});
            continue;
          }
          auto& b = bars.back();
          b.close = m.close;
          b.high = std::max(b.high, m.high);
          b.low = std::min(b.low, m.low);
          b.volume += m.volume;
          b.turnover += m.turnover;
        }
        if (bars.size() > 2) bars.erase(bars.begin(), bars.end() - 2);
        bars.back().timeType = 2;
        push.cell(kind, QuotePushBuilder::klines(bars));
      }
      // The day, week and month, each stamped with its first opening.
      const std::pair<uint64_t, int> periods[] = {{0x400, 2}, {0x20000000, 3}, {0x40000000, 4}};
      for (const auto& [kind, period] : periods) {
        if (!(mask & kind)) continue;
        const MarketBar b = periodBar(q, period);
        // periodBar() has no data or no opening to stamp the bar with, so the cell is left out
        // rather than sent as zeros.
        if (b.empty() || b.time == 0) continue;
        push.cell(kind, QuotePushBuilder::klines({{2, b.time, b.open, b.close, b.high, b.low, b.volume, b.turnover}}));
      }
    }
    if (mask & 0x8000000) {
      // Over the whole history and the last year (about 250 trading days).
      const auto all = history_->closeRange(inst.ID, 0);
      const auto year = history_->closeRange(inst.ID, q.day - 365);
      // A low of 0 means the history has no closes in the range. It would win every minimum, so
      // the day's own low stands in.
      auto low = [&](uint32_t v) { return v ? std::min(v, q.low) : q.low; };
      push.cell(0x8000000, QuotePushBuilder::extremum(std::max(all.second, q.high), low(all.first),
                                                      std::max(year.second, q.high), low(year.first)));
    }
  }
  if (push.cellCount() == 0) return {};
  return push.build();
}

// One round of the market, run by the worker. Everything to be sent is collected in local
// variables under the lock and sent after it is released, so sending does not hold up priceOf()
// and the other readers.
void SyntheticMarket::step() {
  const int64_t at = now();
  const auto connections = service_.loggedInConnections();
  std::map<uint64_t, std::vector<uint8_t>> frames;
  std::optional<std::vector<std::pair<uint8_t, uint8_t>>> changedStates;
  std::optional<std::vector<std::pair<uint8_t, uint32_t>>> timesToAnnounce;
  {
    std::lock_guard lock(mutex_);
    ++steps_;
    // Each quote is advanced before the first frame is built, so all connections see the same
    // prices, and a warrant is worked out from its underlying's price of the same step.
    for (auto& [id, q] : quotes_) advance(q, at);
    if (options_.followsCalendar) {
      auto states = marketStatesAt(at);
      if (states != states_) changedStates = states_ = std::move(states);
    }
    if (options_.announcesMarketTimes) {
      // Announced after the login reply went out, so a client hears them
      // after its own login has started its tables' update.
      auto times = marketTimesAt(at);
      const bool newcomer = std::any_of(connections.begin(), connections.end(), [&](uint64_t c) {
        return std::find(announcedConnections_.begin(), announcedConnections_.end(), c) == announcedConnections_.end();
      });
      if (times != marketTimes_ || newcomer) timesToAnnounce = times;
      marketTimes_ = std::move(times);
      // Replaced rather than added to, so connections that have gone are forgotten and the list
      // does not grow.
      announcedConnections_ = connections;
    }
    for (uint64_t c : connections) frames[c] = frameFor(service_.subscriptions(c), static_cast<uint32_t>(at));
  }
  // States and times go out ahead of the quotes, so the news that a market has opened comes before
  // its first trades.
  if (changedStates) {
    service_.setMarketStates(*changedStates);
    service_.pushGlobalInfo(QuoteSessionService::marketStateBody(*changedStates));
  }
  if (timesToAnnounce) service_.pushGlobalInfo(marketTimeBody(*timesToAnnounce));
  for (auto& [c, frame] : frames)
    if (!frame.empty()) service_.push(c, std::move(frame));
}

void SyntheticMarket::start(std::chrono::milliseconds interval) {
  {
    std::lock_guard lock(mutex_);
    // An interval of 3000 ms is 0.05 of a minute. The lower limit keeps the deviation in trade()
    // above zero, which the normal distribution requires, even for an interval of 0. The lock is
    // released before the worker starts, because step() takes it as well.
    stepMinutes_ = std::max(0.001, static_cast<double>(interval.count()) / 60'000.0);
  }
  worker_.start(interval, [this] { step(); });
}

void SyntheticMarket::stop() {
  worker_.stop();
}

// Gives 0 for an ID without a quote, which includes the instruments the constructor skipped for
// having no price.
uint32_t SyntheticMarket::priceOf(uint64_t ID) const {
  std::lock_guard lock(mutex_);
  const auto it = quotes_.find(ID);
  return it == quotes_.end() ? 0 : it->second.price;
}

uint64_t SyntheticMarket::steps() const {
  std::lock_guard lock(mutex_);
  return steps_;
}

// The price waits until the instrument next trades, so one set while the market is closed takes
// effect at the opening. A second call before then replaces the first.
void SyntheticMarket::setNextPrice(uint64_t ID, uint32_t price) {
  std::lock_guard lock(mutex_);
  nextPrices_[ID] = price;
}

// An empty list means the day is running but has had no trade yet; nothing at all means an unknown
// ID or a day that is not kept. The bars are copied under the lock, so later steps do not change
// them.
std::optional<std::vector<MarketBar>> SyntheticMarket::liveMinutes(uint64_t ID, int32_t day) const {
  std::lock_guard lock(mutex_);
  const auto it = quotes_.find(ID);
  if (it == quotes_.end()) return std::nullopt;
  const Quote& q = it->second;
  if (day == q.day) return q.minutes;
  for (const auto& [d, minutes] : q.pastDays)
    if (d == day) return minutes;
  return std::nullopt;
}

// Works from its arguments alone, so it needs no lock. A security without terms gets just the
// price part, and an underlying price of 0 leaves out the premium and, for kinds 1 and 2, the
// delta.
QuotePushBuilder::Warrant SyntheticMarket::warrantRecord(const MarketInstrument& warrant, const DayQuote& quote,
                                                         uint32_t underlyingPrice, int64_t now) {
  QuotePushBuilder::Warrant w;
  w.current = quote.price;
  w.open = quote.open;
  w.lastClose = quote.previousClose;
  w.high = quote.high;
  w.low = quote.low;
  w.volume = quote.volume;
  w.turnover = quote.turnover;
  w.priceChangeRatio =
      static_cast<uint32_t>(static_cast<int32_t>(quote.price) - static_cast<int32_t>(quote.previousClose));
  if (!warrant.warrant) return w;
  const WarrantTerms& t = *warrant.warrant;
  w.simplifiedName = t.zh;
  w.englishName = t.en;
  w.traditionalName = t.hk;
  w.kind = t.kind;
  w.issueSize = t.issueSize;
  w.strike = t.strike;
  w.callPrice = t.callPrice;
  w.maturity = static_cast<uint32_t>(std::clamp<int64_t>(t.maturityOn(now), 0, UINT32_MAX));
  w.conversionRatio = t.conversionRatio;
  const bool upward = t.kind == 1 || t.kind == 3;  // call and bull
  // The price of one share's worth of warrants, and the break-even.
  const double perShare = static_cast<double>(quote.price) * t.conversionRatio / 1000.0;
  const double breakEven = upward ? t.strike + perShare : t.strike - perShare;
  const double underlying = underlyingPrice;
  if (underlying > 0) {
    const double premium = (upward ? breakEven - underlying : underlying - breakEven) / underlying * 100'000.0;
    w.premium = static_cast<int32_t>(std::lround(premium));
  }
  // Each warrant its own: an outstanding share of the issue from 0.5 % to
  // 70.4 %, an implied volatility from 18 to 47.999.
  const uint64_t mix = warrant.ID * 2654435761u;
  w.streetRatio = static_cast<uint32_t>(5 + mix % 700);
  w.impliedVolatility = static_cast<uint32_t>(18'000 + (mix >> 8) % 30'000);
  // Kinds 3 and 4 move one for one with the underlying. For the others the delta leans with the
  // distance from the strike: 5 % below it gives a call 400 and a put -600. The clamp keeps a call
  // between 50 and 950.
  if (t.kind >= 3) {
    w.delta = upward ? 1000 : -1000;
  } else if (t.strike > 0 && underlying > 0) {
    const double moneyness = (underlying - t.strike) / t.strike;
    const double call = 0.5 + std::clamp(moneyness * 2.0, -0.45, 0.45);
    w.delta = static_cast<int32_t>(std::lround((upward ? call : call - 1.0) * 1000.0));
  }
  return w;
}

// All the figures are copied under one lock, so they belong to the same step; separate calls could
// straddle two.
std::optional<SyntheticMarket::DayQuote> SyntheticMarket::dayQuote(uint64_t ID) const {
  std::lock_guard lock(mutex_);
  const auto it = quotes_.find(ID);
  if (it == quotes_.end()) return std::nullopt;
  const Quote& q = it->second;
  return DayQuote{q.day, q.previousClose, q.price, q.open, q.high, q.low, q.volume, q.turnover};
}

}  // namespace devbroker
