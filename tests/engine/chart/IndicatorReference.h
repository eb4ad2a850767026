/*
 * Each indicator function takes a list of Bar and returns one entry per item, so the result can be
 * compared place by place with what the engine computes from makeItems over the same list. The
 * usual path is realOf to drop the placeholders, a calculation indexed over what remains, then
 * finish to put marker entries back where the placeholders stood. macd is the exception and runs
 * over the full list. An empty value inside an entry means no value at that place, while an empty
 * Result means the input cannot give the indicator at all. ema and macd read the first bar
 * unchecked, so their input must not be empty.
 */
#pragma once

// An independent double-precision reference of the twelve indicators, written
// from their definitions: every window is summed afresh (no running sums),
// recursions run in double, and zero tests use the exact integer prices. The
// formula tests compare the engine's single-precision running sums with it.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "engine/chart/JQIndicatorItem.h"
#include "engine/chart/JQKLineItem.h"
#include "engine/chart/JQSubscribedKLineItem.h"

namespace indicator_reference {

// Bar: exactly a K-line item; Pushed: a pushed bar (a subclass, not a bar);
// Placeholder: a bare snapshot item.
enum class Kind { Bar, Pushed, Placeholder };

// Prices are whole thousandths, so a close of 12345 reads as 12.345 through p(). The integers stay
// available so that equality and zero tests need no rounding tolerance.
struct Bar {
  Kind kind = Kind::Bar;
  int itemType = 0;
  uint32_t open = 0, high = 0, low = 0, close = 0;
  uint64_t volume = 0;

  // Goes by itemType, while isBar goes by kind, and the two are independent: a Pushed entry of
  // type 0 keeps its place in the calculation but is passed over wherever only plain bars count.
  bool real() const { return itemType != 2 && itemType != 3; }
  bool isBar() const { return kind == Kind::Bar; }
  double p() const { return close / 1000.0; }
  double o() const { return open / 1000.0; }
  double h() const { return high / 1000.0; }
  double l() const { return low / 1000.0; }
};

using Entry = std::vector<std::optional<double>>;  // nullopt: the marker
using Result = std::optional<std::vector<Entry>>;  // nullopt: no result

// An entry's values as a plain vector, for comparisons.
inline std::vector<double> valuesOf(const std::shared_ptr<JQIndicatorItem>& item) {
  // Iterators do not convert to double, so the braces pick the range constructor, which converts
  // each element.
  return {item->aryValue().begin(), item->aryValue().end()};
}

// A Placeholder carries only its type and price over; its open, high, low and volume are dropped.
inline JQChartItems makeItems(const std::vector<Bar>& bars) {
  JQChartItems items;
  for (const auto& b : bars) {
    std::shared_ptr<JQSnapshotItem> item;
    if (b.kind == Kind::Placeholder) {
      item = std::make_shared<JQSnapshotItem>();
    } else {
      // Both arms convert to a JQKLineItem pointer, yet the object keeps its own class, which is
      // what tells a pushed bar from a plain one.
      auto k = b.kind == Kind::Bar ? std::make_shared<JQKLineItem>() : std::make_shared<JQSubscribedKLineItem>();
      k->setOpenPrice(b.open);
      k->setHighestPrice(b.high);
      k->setLowestPrice(b.low);
      k->setVolume(b.volume);
      item = k;
    }
    item->setItemType(b.itemType);
    item->setPrice(b.close);
    items.push_back(item);
  }
  return items;
}

// Positions in the returned list are not positions in bars once a placeholder has been dropped;
// finish maps them back.
inline std::vector<Bar> realOf(const std::vector<Bar>& bars) {
  std::vector<Bar> real;
  for (const auto& b : bars)
    if (b.real()) real.push_back(b);
  return real;
}

// Marker entries at the placeholders' places, then markers over the trailing
// items whose price is not valid.
inline std::vector<Entry> finish(std::vector<Entry> realEntries, const std::vector<Bar>& bars, size_t markers) {
  // With item types 0, 2, 0, 3 and real entries A and B, the output is A, marker, B, marker. There
  // must be at least one entry for each real bar, since next is not checked inside the loop.
  std::vector<Entry> out;
  size_t next = 0;
  for (const auto& b : bars) {
    if (b.real())
      out.push_back(realEntries[next++]);
    else
      out.push_back(Entry(markers));
  }
  while (next < realEntries.size()) out.push_back(realEntries[next++]);
  // sar and kdj can hand over more entries than there are real bars. The surplus is appended
  // above, the output then no longer matches bars in length, and the blanking is skipped.
  if (out.size() == bars.size()) {
    for (size_t k = bars.size(); k-- > 0 && bars[k].itemType == 3;) out[k] = Entry(out[k].size());
  }
  return out;
}

inline double mean(const std::vector<double>& v, size_t from, size_t to) {  // [from, to]
  double s = 0;
  for (size_t k = from; k <= to; ++k) s += v[k];
  return s / double(to - from + 1);
}

// With period 5 the first value falls at j = 4, averaging items 0 to 4; earlier places hold
// markers. Periods must be at least 1.
inline Result ma(const std::vector<Bar>& bars, const std::vector<int>& periods) {
  const auto real = realOf(bars);
  std::vector<double> p;
  for (const auto& b : real) p.push_back(b.p());
  std::vector<Entry> e(real.size());
  for (size_t j = 0; j < real.size(); ++j)
    for (int n : periods) e[j].push_back(j + 1 >= size_t(n) ? std::optional(mean(p, j + 1 - n, j)) : std::nullopt);
  return finish(e, bars, periods.size());
}

inline Result ema(const std::vector<Bar>& bars, const std::vector<int>& periods) {
  const auto real = realOf(bars);
  // Seeded from the first item of the full list, even if that is a placeholder. When it is real,
  // the first step adds zero and the first entry equals its price.
  std::vector<double> value(periods.size(), bars.front().p());
  std::vector<Entry> e(real.size());
  for (size_t j = 0; j < real.size(); ++j)
    for (size_t i = 0; i < periods.size(); ++i) {
      // Period 9 gives a weight of 0.2, so a value of 10 followed by a price of 11 becomes 10.2.
      value[i] += 2.0 / (periods[i] + 1) * (real[j].p() - value[i]);
      e[j].push_back(value[i]);
    }
  return finish(e, bars, periods.size());
}

inline Result boll(const std::vector<Bar>& bars, int period, int width) {
  const auto real = realOf(bars);
  const size_t n = size_t(std::clamp(period, 5, 100));
  if (real.size() < n) return std::nullopt;
  // The width is in tenths: 20 means 2 standard deviations.
  const double k = std::clamp(width / 10.0, 0.1, 10.0);
  std::vector<double> p;
  for (const auto& b : real) p.push_back(b.p());
  std::vector<Entry> e(real.size(), Entry(3));
  for (size_t j = n - 1; j < real.size(); ++j) {
    const double m = mean(p, j + 1 - n, j);
    double q = 0;
    for (size_t t = j + 1 - n; t <= j; ++t) q += (p[t] - m) * (p[t] - m);
    // Divides by n, not n - 1, so this is the population deviation.
    const double sd = std::sqrt(q / double(n));
    e[j] = {m, std::max(m + k * sd, 0.0), std::max(m - k * sd, 0.0)};
  }
  return finish(e, bars, 3);
}

// Each entry pairs the level with a state: 0 for the first n items, which have no level, 1 where a
// trend starts, then 2 or 3 for the running trend.
inline Result sar(const std::vector<Bar>& bars, int period, int stepHundredths, int limitHundredths) {
  const auto real = realOf(bars);
  const size_t n = size_t(period);
  const double step = stepHundredths / 100.0;
  const double limit = std::max(limitHundredths / 100.0, step);
  std::vector<Entry> e(n, Entry{std::nullopt, 0.0});
  // Looks at the n items before j, leaving j out: the lowest low for trend 2, the highest high for
  // trend 3. With no plain bar among them the starting value comes back, and known rejects it.
  auto extreme = [&](size_t j, int trend) {
    double ext = trend == 2 ? kJQIndicatorNoValueDouble : -1.0;
    for (size_t k = j >= n ? j - n : 0; k < j; ++k) {
      if (!real[k].isBar()) continue;
      ext = trend == 2 ? std::min(ext, real[k].l()) : std::max(ext, real[k].h());
    }
    return ext;
  };
  auto known = [](double ext) { return ext != kJQIndicatorNoValueDouble && ext != -1.0; };
  double s = 0, af = step;
  int trend = 0;
  bool restart = true;
  for (size_t j = n; j < real.size();) {
    if (restart) {
      if (trend == 0) {
        // Only the first start picks its trend this way, from the summed close minus open up to
        // and including j; a sum of zero picks 2. Later starts take the trend set by the flip.
        double rise = 0;
        for (size_t k = (j >= n ? j - n : 0); k <= j; ++k)
          if (real[k].isBar()) rise += real[k].p() - real[k].o();
        trend = rise >= 0 ? 2 : 3;
      }
      // If no extreme is known, s keeps its previous level.
      if (double ext = extreme(j, trend); known(ext)) s = ext;
      e.push_back({s, 1.0});
      restart = false;
      ++j;
      continue;
    }
    if (!real[j].isBar()) {
      e.push_back({s, double(trend)});
      ++j;
      continue;
    }
    const double ext = extreme(j, trend);
    if ((trend == 2 && real[j].h() > ext) || (trend == 3 && real[j].l() < ext)) af = std::min(af + step, limit);
    if (known(ext)) s += (ext - s) * af;
    // A flip leaves j where it is, so the same item goes round again and gets the start entry. af
    // carries over the flip.
    if ((trend == 2 && real[j].p() < s) || (trend == 3 && real[j].p() > s)) {
      trend = trend == 2 ? 3 : 2;
      restart = true;
      continue;
    }
    e.push_back({s, double(trend)});
    ++j;
  }
  return finish(e, bars, 2);
}

inline Result vol(const std::vector<Bar>& bars, const std::vector<int>& periods) {
  const auto real = realOf(bars);
  std::vector<double> v;
  // An item that is not a plain bar counts as zero volume but still fills a place in the window:
  // 300, pushed, 600 averages to 300 over three.
  for (const auto& b : real) v.push_back(b.isBar() ? double(b.volume) : 0.0);
  std::vector<Entry> e(real.size());
  for (size_t j = 0; j < real.size(); ++j)
    for (int n : periods) e[j].push_back(j + 1 >= size_t(n) ? std::optional(mean(v, j + 1 - n, j)) : std::nullopt);
  return finish(e, bars, periods.size());
}

inline Result macd(const std::vector<Bar>& bars, int fastPeriod, int slowPeriod, int signalPeriod) {
  std::vector<Entry> e{{0.0, 0.0, 0.0}};
  double fast = bars.front().p(), slow = fast, dea = 0;
  for (size_t j = 1; j < bars.size(); ++j) {
    const double q = bars[j].p();
    fast += 2.0 / (fastPeriod + 1) * (q - fast);
    slow += 2.0 / (slowPeriod + 1) * (q - slow);
    const double dif = fast - slow;
    // With a signal period of 9 the weights are 0.8 and 0.2, so from dea = 0 a dif of 1 gives dea
    // 0.2 and a third value of 1.6.
    dea = dea * (signalPeriod - 1.0) / (signalPeriod + 1.0) + 2.0 / (signalPeriod + 1) * dif;
    e.push_back({dif, dea, 2 * (dif - dea)});
  }
  // Every item computes, placeholders too; only the trailing ones are blanked.
  for (size_t k = bars.size(); k-- > 0 && bars[k].itemType == 3;) e[k] = Entry(3);
  return e;
}

inline Result kdj(const std::vector<Bar>& bars, int n, int m1, int m2) {
  const auto real = realOf(bars);
  std::vector<Entry> e{{50.0, 50.0, 50.0}};
  double k = 50, d = 50;
  for (size_t j = 1; j < real.size(); ++j) {
    std::vector<uint32_t> offered;
    // The window ends at j and is cut short at the start of the list, so early items use fewer
    // than n. n must be at least 1, or nothing is offered and the extremes below have no element
    // to read.
    for (size_t t = j + 1 > size_t(n) ? j + 1 - n : 0; t <= j; ++t) {
      if (real[t].isBar()) {
        offered.push_back(real[t].high);
        offered.push_back(real[t].low);
      } else {
        offered.push_back(real[t].close);
      }
    }
    const uint32_t hi = *std::max_element(offered.begin(), offered.end());
    const uint32_t lo = *std::min_element(offered.begin(), offered.end());
    // A flat window gives 0 instead of dividing by zero, and the inner test stops the unsigned
    // subtraction wrapping when the close is below lo. With hi 12000, lo 10000 and close 11500
    // this is 75; from 50 and 50 with m1 = m2 = 3, k becomes 58.33, d 52.78 and the third value
    // 69.44.
    const double rsv =
        hi > lo ? std::clamp(double(real[j].close > lo ? real[j].close - lo : 0) / double(hi - lo) * 100, 0.0, 100.0)
                : 0.0;
    k = std::max(std::min((m1 - 1.0) * k / m1 + rsv / m1, 100.0), 0.0);
    d = std::clamp((m2 - 1.0) * d / m2 + k / m2, 0.0, 100.0);
    e.push_back({k, d, std::clamp(3 * k - 2 * d, 0.0, 100.0)});
  }
  return finish(e, bars, 3);
}

inline Result rsi(const std::vector<Bar>& bars, const std::vector<int>& periods) {
  const auto real = realOf(bars);
  std::vector<Entry> e;
  if (!real.empty()) e.push_back(Entry(periods.size()));
  std::vector<double> up(periods.size(), 0), all(periods.size(), 0);
  for (size_t j = 1; j < real.size(); ++j) {
    const double d = real[j].p() - real[j - 1].p();
    Entry entry;
    for (size_t i = 0; i < periods.size(); ++i) {
      if (real[j].close > real[j - 1].close) up[i] += d;
      all[i] += std::fabs(d);
      entry.push_back(all[i] > 0 ? up[i] / all[i] * 100 : 0.0);
      // Decaying after the entry is stored makes older changes weigh less in the next one. For
      // period 2, a rise of 1 gives 100, and a fall of 1 after it gives 0.5 / 1.5, or 33.3.
      up[i] *= 1 - 1.0 / periods[i];
      all[i] *= 1 - 1.0 / periods[i];
    }
    e.push_back(entry);
  }
  return finish(e, bars, periods.size());
}

inline Result arbr(const std::vector<Bar>& bars, int period) {
  const auto real = realOf(bars);
  const size_t n = size_t(period);
  if (real.size() < n) return std::nullopt;
  std::vector<Entry> e(real.size(), Entry(2));
  // Starts at n, not n - 1, because each item in the window needs the close before it. Exactly n
  // real items therefore give a result made up of markers.
  for (size_t j = n; j < real.size(); ++j) {
    int64_t ho = 0, ol = 0, hc = 0, cl = 0;  // thousandths, exact
    for (size_t k = j + 1 - n; k <= j; ++k) {
      // A skipped item adds nothing itself, but its close still serves as the previous close of
      // the item after it.
      if (!real[k].isBar()) continue;
      const int64_t h = real[k].high, l = real[k].low, o = real[k].open, pc = real[k - 1].close;
      ho += h - o;
      ol += o - l;
      hc += std::max<int64_t>(h - pc, 0);
      cl += std::max<int64_t>(pc - l, 0);
    }
    e[j] = {ol > 0 ? std::optional(double(ho) / double(ol) * 100) : std::nullopt,
            cl > 0 ? std::optional(double(hc) / double(cl) * 100) : std::nullopt};
  }
  return finish(e, bars, 2);
}

inline Result cr(const std::vector<Bar>& bars, int period, const std::vector<int>& averages) {
  // Checked over the full list, so a single pushed or placeholder item, even one realOf would
  // drop, means no result.
  for (const auto& b : bars)
    if (!b.isBar()) return std::nullopt;
  const auto real = realOf(bars);
  const size_t n = size_t(period);
  if (real.size() <= n) return std::nullopt;
  auto mid3 = [&](size_t k) { return int64_t{real[k].high} + real[k].low + real[k].close; };  // thirds of a thousandth
  std::vector<std::optional<double>> crs(real.size());
  for (size_t j = n; j < real.size(); ++j) {
    int64_t up = 0, down = 0;
    for (size_t k = j + 1 - n; k <= j; ++k) {
      // The high is tripled to match mid3, and the factor cancels in the ratio below.
      up += std::max<int64_t>(3 * int64_t{real[k].high} - mid3(k - 1), 0);
      down += std::max<int64_t>(mid3(k - 1) - 3 * int64_t{real[k].low}, 0);
    }
    crs[j] = down == 0 ? 0.0 : 100.0 * double(up) / double(down);
  }
  std::vector<Entry> e(real.size(), Entry(4));
  for (size_t j = 0; j < real.size(); ++j) e[j][0] = crs[j];
  for (size_t i = 0; i < averages.size(); ++i) {
    const size_t m = size_t(averages[i]);
    const size_t s = size_t(float(m) / 2.5f);
    auto average = [&](size_t j) {
      double sum = 0;
      for (size_t k = j + 1 - m; k <= j; ++k) sum += *crs[k];
      return sum / double(m);
    };
    // The average is shown s + 1 places late. With n = 26 and m = 10, s is 4 and the first place
    // is 40, averaging crs 26 to 35, so no unset value is read. An entry has four slots, which
    // allows three averages at most.
    for (size_t k = n + m + s; k < real.size(); ++k) e[k][i + 1] = average(k - 1 - s);
  }
  return finish(e, bars, 4);
}

inline Result dma(const std::vector<Bar>& bars, int shortPeriod, int longPeriod, int m) {
  const auto real = realOf(bars);
  if (real.empty()) return std::nullopt;
  const size_t p = size_t(std::max(shortPeriod, longPeriod));
  std::vector<double> prices;
  for (const auto& b : real) prices.push_back(b.p());
  std::vector<double> ddd(real.size(), 0);
  std::vector<Entry> e(real.size(), Entry(2));
  for (size_t j = 0; j < real.size(); ++j) {
    if (j + 1 < p) continue;
    ddd[j] = mean(prices, j + 1 - shortPeriod, j) - mean(prices, j + 1 - longPeriod, j);
    e[j][0] = ddd[j];
    // The second average waits until its window holds only computed differences: for p = 50 and m
    // = 10 it starts at j = 58, covering 49 to 58.
    if (j + 2 >= p + m) e[j][1] = mean(ddd, j + 1 - m, j);
  }
  return finish(e, bars, 2);
}

// period must be at least 2, since the first step at n - 1 reads the item before it.
inline Result emv(const std::vector<Bar>& bars, int period, int m) {
  const auto real = realOf(bars);
  const size_t n = size_t(period), count = real.size();
  if (count < m + 2 * n - 3) return std::nullopt;
  std::vector<double> v(count, 0), r(count, 0);
  for (size_t j = 0; j < count; ++j)
    if (real[j].isBar()) {
      v[j] = real[j].volume / 1000.0;
      r[j] = std::max(real[j].h() - real[j].l(), 0.0);
    }
  std::vector<double> w(count, 0);
  double previousW = 0;
  uint32_t ph = 0, pl = 0;
  for (size_t j = n - 1; j < count; ++j) {
    double value = previousW;
    if (real[j].isBar()) {
      // ph and pl change only when this item and the one before are both plain bars; otherwise the
      // earlier pair stays in use, zero at first.
      if (real[j - 1].isBar()) {
        ph = real[j - 1].high;
        pl = real[j - 1].low;
      }
      const uint32_t h = real[j].high, l = real[j].low;
      // In these cases the previous value is carried forward, which also keeps zero out of the
      // divisions by volume and by h + l. The first sum is widened so that it cannot overflow.
      const bool zero = uint64_t{h} + l == uint64_t{ph} + pl || h == l || real[j].volume == 0 || h + l == 0;
      if (!zero) {
        const double ratio = mean(v, j + 1 - n, j) / v[j];
        const double range = mean(r, j + 1 - n, j);
        const double mid = (double(h) + l - ph - pl) / (double(h) + l) * 100;
        const double candidate = (h - l) / 1000.0 * mid * ratio / range;
        // Rejects infinity, NaN and zero, so such a candidate also leaves the previous value
        // standing.
        if (std::isnormal(candidate)) value = candidate;
      }
    }
    w[j] = previousW = value;
  }
  std::vector<double> emvs(count, 0);
  std::vector<Entry> e(count, Entry(2));
  // w is first computed at n - 1, so a full window of it ends at 2n - 2, and m of those averages
  // end at m + 2n - 3. For n = 14 and m = 9 the columns start at 26 and 34.
  for (size_t j = 2 * n - 2; j < count; ++j) e[j][0] = emvs[j] = mean(w, j + 1 - n, j);
  for (size_t j = m + 2 * n - 3; j < count; ++j) e[j][1] = mean(emvs, j + 1 - m, j);
  return finish(e, bars, 2);
}

}  // namespace indicator_reference
