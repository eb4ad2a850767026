/*
 * Makes repeatable price and volume bars out of hashed keys, so a bar that is dropped and worked
 * out again comes out the same. One walk per instrument runs backwards from the anchor day and is
 * kept as a list of closes. Minute bars are then drawn between a day's opening and its close, and
 * day bars are either folded from those minutes or, for older days, drawn directly. Both caches
 * share one mutex that is not recursive, so no code here may ask for a series or a day bar while
 * holding it.
 */
#include "devbroker/MarketHistory.h"

#include "devbroker/ShortDataUniverse.h"

#include <algorithm>
#include <cmath>

namespace devbroker {

namespace {

constexpr double kPi = 3.14159265358979323846;
// The pull of a day's close back towards the universe's price, per day.
constexpr double kPullBack = 0.01;
// A day's opening gap, as a share of the day's volatility.
constexpr double kGapShare = 0.15;
// Days before the anchor whose bars are folded from their minutes; older
// ones are drawn whole (no minute chart reaches back that far).
constexpr int32_t kMinuteDetailDays = 100;
// Day bars kept folded before the cache starts afresh.
constexpr size_t kMaxCachedDayBars = 200'000;

// The SplitMix64 step, relying on unsigned wrap-around. Changing a constant here changes every
// price and volume drawn.
uint64_t scramble(uint64_t x) {
  x += 0x9e3779b97f4a7c15ull;
  x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ull;
  x = (x ^ (x >> 27)) * 0x94d049bb133111ebull;
  return x ^ (x >> 31);
}

// Keys of the draws: the stock, the day, the minute and what the draw is for.
enum Draw : uint64_t { kDayMove = 1, kGap, kMinuteMove, kHigh, kLow, kVolume, kStockVolatility, kStockVolume };

// Day and slot are mixed into one number before hashing, and the purpose goes into the top byte,
// so draws for the same minute differ by purpose. The enum's values are part of the key:
// renumbering them changes the whole history.
uint64_t keyOf(uint64_t ID, int64_t day, int64_t slot, Draw what) {
  return scramble(scramble(ID) ^ scramble(static_cast<uint64_t>(day) * 0x100000001b3ull + static_cast<uint64_t>(slot)) ^
                  (static_cast<uint64_t>(what) << 56));
}

// The negated test also sends NaN to 1. The upper cap stays below the 32-bit limit, so the cast is
// defined; fractions are cut off, 10.7 giving 10.
uint32_t clampPrice(double p) {
  if (!(p >= 1.0)) return 1;
  if (p > 4.0e9) return 4'000'000'000u;
  return static_cast<uint32_t>(p);
}

const std::vector<ShortDataSpreadTable>& spreadTables() {
  static const std::vector<ShortDataSpreadTable> tables = ShortDataUniverse::defaultSpreadTables();
  return tables;
}

// Returns 0 when no table has the key, which tickSize uses to fall back to another table. A table
// without bands gives a step of 1.
uint32_t stepInTable(uint16_t key, uint32_t price) {
  for (const auto& table : spreadTables()) {
    if (table.key != key) continue;
    // Bands are upper bounds; above the last one its step holds.
    uint32_t step = 1;
    // The first band whose bound reaches the price wins, so the bands must be in ascending order.
    for (const auto& [upper, tick] : table.bands) {
      step = tick;
      if (price <= upper) break;
    }
    return step;
  }
  return 0;
}

int calendarOf(uint8_t marketID) { return TradingCalendar::isUSMarket(marketID) ? 10 : 1; }

}  // namespace

void MarketBar::add(const MarketBar& later) {
  if (later.empty()) return;
  // An empty bar takes the later one whole; otherwise its zero low would win the minimum and its
  // zero open would remain. The stamp is kept because dayBar sets it before folding.
  if (empty()) {
    const uint32_t stamp = time;
    *this = later;
    time = stamp;
    return;
  }
  close = later.close;
  high = std::max(high, later.high);
  low = std::min(low, later.low);
  volume += later.volume;
  turnover += later.turnover;
}

MarketHistory::MarketHistory(std::vector<MarketInstrument> universe, std::map<int, int32_t> anchorDays)
    : anchors_(std::move(anchorDays)) {
  for (auto& i : universe) {
    // An entry skipped here is unknown afterwards, so instrument() answers for it with the
    // fallback. Of two entries with the same ID the later one stays.
    if (i.ID == 0 || i.lastClose == 0) continue;  // plates carry no price of their own
    instruments_[i.ID] = std::move(i);
  }
}

int32_t MarketHistory::anchorDay(uint8_t marketID) const {
  const auto it = anchors_.find(calendarOf(marketID));
  return it == anchors_.end() ? TradingCalendar::kNoDay : it->second;
}

MarketInstrument MarketHistory::instrument(uint64_t ID) const {
  if (auto it = instruments_.find(ID); it != instruments_.end()) return it->second;
  MarketInstrument fallback;
  fallback.ID = ID;
  fallback.lastClose = 10000;
  return fallback;
}

std::vector<MarketInstrument> MarketHistory::instruments() const {
  std::vector<MarketInstrument> out;
  out.reserve(instruments_.size());
  for (const auto& [id, i] : instruments_) out.push_back(i);
  return out;
}

// Keeps the top 53 bits, which a double holds exactly, so the result can be 0 but never reaches 1.
double MarketHistory::uniform(uint64_t key) { return static_cast<double>(scramble(key) >> 11) * 0x1.0p-53; }

// The Box-Muller transform over two draws from one key. The floor of 1e-12 keeps the logarithm
// finite and limits the result to about 7.4 either way.
double MarketHistory::normal(uint64_t key) {
  const double u1 = std::max(uniform(key), 1e-12);
  const double u2 = uniform(key ^ 0x5851f42d4c957f2dull);
  return std::sqrt(-2.0 * std::log(u1)) * std::cos(2.0 * kPi * u2);
}

double MarketHistory::minuteVolatility(const MarketInstrument& i) {
  // Day and slot are fixed at 0, so an instrument keeps the same volatility on every day.
  const double u = uniform(keyOf(i.ID, 0, 0, kStockVolatility));
  switch (i.stockType) {
    case 5: return 0.004 + 0.002 * u;    // warrants follow their stock with leverage
    case 6: return 0.0005 + 0.0002 * u;  // an index averages its members
    case 3: return 0.0008 + 0.0004 * u;  // funds
    default: return 0.0010 + 0.0010 * u;
  }
}

uint64_t MarketHistory::usualDayVolume(const MarketInstrument& i) {
  const double u = uniform(keyOf(i.ID, 0, 0, kStockVolume));
  // Prices below 1.000 count as 1, which limits the share count of very cheap instruments.
  const double price = std::max(1.0, i.lastClose / 1000.0);
  double money = 0;  // the day's usual turnover in currency units
  switch (i.stockType) {
    case 6: return static_cast<uint64_t>(2.0e9 * (1 + u));  // shares of the index's members
    case 5: money = std::pow(10.0, 6.0 + 2.0 * u); break;
    default: money = std::pow(10.0, 8.5 + 1.5 * u); break;
  }
  const uint64_t lot = std::max<uint32_t>(i.unit, 1);
  const auto shares = static_cast<uint64_t>(money / price);
  // Whole lots, and at least one. With a close of 10000, a lot of 100 and u = 0, about 316.2
  // million in money gives 31,622,776 shares, cut to 31,622,700.
  return std::max<uint64_t>(lot, shares / lot * lot);
}

uint64_t MarketHistory::turnoverOf(const MarketInstrument& i, uint64_t volume, uint32_t price) {
  // About the average price of an index's members, in thousandths.
  constexpr uint64_t kIndexMemberPrice = 30'000;
  return volume * (i.stockType == 6 ? kIndexMemberPrice : uint64_t{price});
}

// Gives a relative weight, not a fraction; dayPath divides by the sum. The slot must be below
// slots, or the unsigned distance to the close wraps. With 331 slots in two sessions, slot 0
// weighs about 8.95, slot 150 about 0.95 and slot 151, the first of the afternoon, about 1.35.
double MarketHistory::volumeShape(size_t slot, size_t slots, bool twoSessions) {
  // Each session opens with a burst that fades within a quarter hour; the day
  // ends with a rise into the close; the afternoon opens more quietly.
  const size_t morning = twoSessions ? std::min<size_t>(151, slots) : slots;
  const bool afternoon = slot >= morning;
  const double fromOpen = static_cast<double>(afternoon ? slot - morning : slot);
  const double toClose = static_cast<double>(slots - 1 - slot);
  double w = 0.55 + (afternoon ? 0.8 : 2.4) * std::exp(-fromOpen / 12.0) + 1.6 * std::exp(-toClose / 15.0);
  if (twoSessions && !afternoon) w += 0.4 * std::exp(-static_cast<double>(morning - 1 - slot) / 10.0);
  if (slot == 0) w += 6.0;  // the opening auction
  return w;
}

// Never returns 0, because roundToTick divides by the result. An unknown spread key falls back to
// table 1, and to a step of 1 if that is missing too.
uint32_t MarketHistory::tickSize(const MarketInstrument& i, uint32_t price) {
  if (i.stockType == 6) return 10;
  if (TradingCalendar::isUSMarket(i.marketID)) return std::max<uint32_t>(1, stepInTable(4, price));
  if (const uint32_t step = stepInTable(i.spreadKey, price)) return step;
  return std::max<uint32_t>(1, stepInTable(1, price));
}

uint32_t MarketHistory::roundToTick(const MarketInstrument& i, double price) {
  const uint32_t approx = clampPrice(price);
  const uint32_t tick = tickSize(i, approx);
  // At least one step, so a rounded price is never 0, which would mark a bar as empty. With a step
  // of 10, 20347 becomes 20350 and 3 becomes 10.
  const double steps = std::max(1.0, std::round(price / tick));
  return clampPrice(steps * tick);
}

// Built once per ID while the lock is held. The reference may be used after the lock is released
// because the series sits behind a unique_ptr, which rehashing does not move, and is neither
// erased nor changed later.
const MarketHistory::Series& MarketHistory::series(const MarketInstrument& i) const {
  std::lock_guard lock(mutex_);
  auto& slot = series_[i.ID];
  if (slot) return *slot;
  slot = std::make_unique<Series>();
  Series& s = *slot;
  const int32_t anchor = anchorDay(i.marketID);
  const int32_t first = calendar_.localDay(i.marketID, TradingCalendar::kHistoryBegin);
  // The empty series stays cached, and lookups in it then return 0.
  if (anchor == TradingCalendar::kNoDay || anchor < first) return s;
  for (int32_t d = first; d <= anchor; ++d)
    if (calendar_.isTradingDay(i.marketID, d)) s.days.push_back(d);
  s.firstDay = s.days.empty() ? anchor : s.days.front();
  s.closes.assign(s.days.size(), 0);
  // Back from the anchor: each day's close comes from the next one's, less
  // that day's move, pulled a little towards the universe's price.
  const double mean = std::log(std::max<double>(i.lastClose, 1));
  // Variance adds up over minutes, so a day's deviation is the minute's times the root of 330:
  // 0.0015 becomes about 0.027.
  const double dayVolatility = minuteVolatility(i) * std::sqrt(330.0);
  double x = mean;
  for (size_t k = s.days.size(); k-- > 0;) {
    s.closes[k] = roundToTick(i, std::exp(x));
    const double move = dayVolatility * normal(keyOf(i.ID, s.days[k], 0, kDayMove));
    // Undoing day k's own move gives the close of the day before. The pull uses the old x: at 0.10
    // above the mean it takes off 0.001.
    x = x - move + kPullBack * (mean - x);
  }
  // The anchor day closes at the universe's price exactly.
  if (!s.closes.empty() && s.days.back() == anchor) s.closes.back() = i.lastClose;
  return s;
}

uint32_t MarketHistory::dayClose(uint64_t ID, int32_t day) const {
  const Series& s = series(instrument(ID));
  const auto at = std::lower_bound(s.days.begin(), s.days.end(), day);
  if (at == s.days.end() || *at != day) return 0;
  return s.closes[static_cast<size_t>(at - s.days.begin())];
}

uint32_t MarketHistory::previousClose(uint64_t ID, int32_t day) const {
  const Series& s = series(instrument(ID));
  // Finds the first trading day on or after the given one and steps back one, so a day without
  // trading also gets the last close before it.
  const auto at = std::lower_bound(s.days.begin(), s.days.end(), day);
  if (at == s.days.begin()) return 0;
  return s.closes[static_cast<size_t>(at - s.days.begin()) - 1];
}

std::pair<uint32_t, uint32_t> MarketHistory::closeRange(uint64_t ID, int32_t fromDay) const {
  const Series& s = series(instrument(ID));
  const auto from = static_cast<size_t>(std::lower_bound(s.days.begin(), s.days.end(), fromDay) - s.days.begin());
  if (from >= s.closes.size()) return {0, 0};
  const auto [low, high] = std::minmax_element(s.closes.begin() + static_cast<std::ptrdiff_t>(from), s.closes.end());
  return {*low, *high};
}

uint32_t MarketHistory::closeTarget(uint64_t ID, int32_t day) const {
  const MarketInstrument i = instrument(ID);
  const int32_t anchor = anchorDay(i.marketID);
  if (day <= anchor) return dayClose(ID, day);
  // Forward from the anchor by the same walk, a few weeks at most.
  const double mean = std::log(std::max<double>(i.lastClose, 1));
  const double dayVolatility = minuteVolatility(i) * std::sqrt(330.0);
  double x = mean;
  // The bound counts calendar days, so a day further out gets the same close as anchor + 40. Days
  // without trading add no move, and such a day returns the close reached before it.
  for (int32_t d = anchor + 1; d <= day && d <= anchor + 40; ++d) {
    if (!calendar_.isTradingDay(i.marketID, d)) continue;
    x = x + dayVolatility * normal(keyOf(i.ID, d, 0, kDayMove)) + kPullBack * (mean - x);
  }
  return roundToTick(i, std::exp(x));
}

uint32_t MarketHistory::openingAfter(uint64_t ID, int32_t day, uint32_t previousClose) const {
  const MarketInstrument i = instrument(ID);
  // The 0 is passed on as "no price"; dayPath returns no bars for it.
  if (previousClose == 0) return 0;
  const double gap = kGapShare * minuteVolatility(i) * std::sqrt(330.0) * normal(keyOf(ID, day, 0, kGap));
  return roundToTick(i, previousClose * std::exp(gap));
}

std::vector<MarketBar> MarketHistory::dayPath(uint64_t ID, int32_t day, uint32_t open, uint32_t close) const {
  std::vector<MarketBar> bars;
  const MarketInstrument i = instrument(ID);
  const auto slots = calendar_.minuteSlots(i.marketID, day);
  if (slots.empty() || open == 0 || close == 0) return bars;
  const size_t n = slots.size();
  const double sigma = minuteVolatility(i);
  // A walk of the logarithm, bent so that it ends at the close.
  std::vector<double> walk(n, 0.0);
  for (size_t s = 1; s < n; ++s)
    walk[s] = walk[s - 1] + sigma * normal(keyOf(ID, day, static_cast<int64_t>(s), kMinuteMove));
  const double from = std::log(static_cast<double>(open));
  const double to = std::log(static_cast<double>(close));
  // Spreads the walk's miss evenly over the steps. If it ends at 0.03 where 0.01 is needed, each
  // of 330 steps gives back 0.02 / 330. A single slot has no steps to divide by.
  const double bend = n > 1 ? (walk[n - 1] - (to - from)) / static_cast<double>(n - 1) : 0.0;

  const bool twoSessions = !TradingCalendar::isUSMarket(i.marketID);
  std::vector<double> weights(n);
  double total = 0;
  for (size_t s = 0; s < n; ++s) total += weights[s] = volumeShape(s, n, twoSessions);
  const uint64_t dayVolume = usualDayVolume(i);
  const uint64_t lot = std::max<uint32_t>(i.unit, 1);

  bars.reserve(n);
  uint32_t previous = open;
  for (size_t s = 0; s < n; ++s) {
    MarketBar b;
    b.time = slots[s];
    const double level = from + walk[s] - bend * static_cast<double>(s);
    // The ends take the given prices as they are, since rounding the level could land on a
    // different one.
    b.close = s == 0 ? open : (s + 1 == n ? close : roundToTick(i, std::exp(level)));
    b.open = s == 0 ? open : previous;
    if (s == 0) {
      b.high = b.low = open;
    } else {
      const double up = std::fabs(normal(keyOf(ID, day, static_cast<int64_t>(s), kHigh))) * sigma * 0.5;
      const double down = std::fabs(normal(keyOf(ID, day, static_cast<int64_t>(s), kLow))) * sigma * 0.5;
      const uint32_t top = std::max(b.open, b.close), bottom = std::min(b.open, b.close);
      // Rounding can fall on the wrong side of an open or close that is off the grid; the maximum
      // here and the minimum below keep both inside the bar.
      b.high = std::max(top, roundToTick(i, top * std::exp(up)));
      b.low = std::min(bottom, roundToTick(i, bottom * std::exp(-down)));
    }
    // The factor runs from 0.5 to 1.5, so the minutes add up to about the usual day volume, not
    // exactly to it.
    const double share = weights[s] / total * (0.5 + uniform(keyOf(ID, day, static_cast<int64_t>(s), kVolume)));
    b.volume = static_cast<uint64_t>(static_cast<double>(dayVolume) * share) / lot * lot;
    // The sum is widened to 64 bits because four prices can exceed 32.
    b.turnover = turnoverOf(i, b.volume, static_cast<uint32_t>((uint64_t{b.open} + b.close + b.high + b.low) / 4));
    previous = b.close;
    bars.push_back(b);
  }
  return bars;
}

std::vector<MarketBar> MarketHistory::minuteBars(uint64_t ID, int32_t day) const {
  const uint32_t close = dayClose(ID, day);
  if (close == 0) return {};
  const uint32_t before = previousClose(ID, day);
  // The first day of the history has no earlier close and opens at its own.
  const uint32_t open = before ? openingAfter(ID, day, before) : close;
  return dayPath(ID, day, open, close);
}

MarketBar MarketHistory::dayBar(uint64_t ID, int32_t day) const {
  {
    // The lock covers only the lookup, because series() takes the same mutex further down. Two
    // threads may work out the same bar at once; both get equal values and the first one stored
    // stays.
    std::lock_guard lock(mutex_);
    const auto stock = dayBars_.find(ID);
    if (stock != dayBars_.end()) {
      const auto it = stock->second.find(day);
      if (it != stock->second.end()) return it->second;
    }
  }
  MarketBar bar;
  const MarketInstrument i = instrument(ID);
  const auto sessions = calendar_.daySessions(i.marketID, day);
  // The day exactly kMinuteDetailDays before the anchor is still folded from minutes.
  if (day < anchorDay(i.marketID) - kMinuteDetailDays) {
    // Older than any minute chart reaches: drawn at once, not from minutes.
    bar.close = dayClose(ID, day);
    if (bar.close != 0 && !sessions.empty()) {
      const uint32_t before = previousClose(ID, day);
      bar.time = static_cast<uint32_t>(sessions.front().begin);
      bar.open = before ? openingAfter(ID, day, before) : bar.close;
      const double spread = minuteVolatility(i) * std::sqrt(330.0) * 0.4;
      const uint32_t top = std::max(bar.open, bar.close), bottom = std::min(bar.open, bar.close);
      bar.high = std::max(top, roundToTick(i, top * std::exp(std::fabs(normal(keyOf(ID, day, 0, kHigh))) * spread)));
      bar.low =
          std::min(bottom, roundToTick(i, bottom * std::exp(-std::fabs(normal(keyOf(ID, day, 0, kLow))) * spread)));
      const uint64_t lot = std::max<uint32_t>(i.unit, 1);
      bar.volume = static_cast<uint64_t>(static_cast<double>(usualDayVolume(i)) *
                                         (0.6 + 0.8 * uniform(keyOf(ID, day, 0, kVolume)))) /
                   lot * lot;
      bar.turnover =
          turnoverOf(i, bar.volume, static_cast<uint32_t>((uint64_t{bar.open} + bar.close + bar.high + bar.low) / 4));
    } else {
      // Drops a close that may already be set, so the bar is wholly empty.
      bar = MarketBar{};
    }
  } else if (const auto minutes = minuteBars(ID, day); !minutes.empty()) {
    // Set before folding, since add keeps the stamp of the bar it folds into.
    bar.time = sessions.empty() ? minutes.front().time : static_cast<uint32_t>(sessions.front().begin);
    for (const auto& m : minutes) bar.add(m);
  }
  std::lock_guard lock(mutex_);
  // Callers hold copies, so clearing everything leaves their bars untouched. The count must be
  // reset along with the map.
  if (dayBarCount_ >= kMaxCachedDayBars) {
    dayBars_.clear();
    dayBarCount_ = 0;
  }
  // Counts only new entries, so a bar another thread stored first is not counted twice. Empty bars
  // are cached as well.
  if (dayBars_[ID].emplace(day, bar).second) ++dayBarCount_;
  return bar;
}

}  // namespace devbroker
