// Chart data hot paths: one pushed minute merged into a 391-item section
// (with the average recomputed), the normalisation of a 391-item fetch, and
// a cold load of a two-month multi-day chart from the cache.

#include "bench/BenchData.h"
#include "engine/chart/JQMinuteItem.h"
#include "engine/chart/JQSubscribedMinuteItem.h"
#include "engine/chart/JQTimeTableTrade.h"
#include "engine/chart/JQChartData.h"
#include "engine/chart/JQChartDataCacheStore.h"
#include "engine/chart/JQQuoteHandlerChartData.h"
#include "engine/core/JQAppData.h"
#include "engine/core/JQCalendar.h"
#include "engine/core/JQSubscribeStock.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>

namespace {

// The ID under which the stock is cached, the sections are built and the chart is stored and read
// back.
constexpr uint64_t kStock = 9001;

uint32_t usTime(int y, int mo, int d, int h, int mi) {
  JQDateComponents c;
  c.year = y;
  c.month = mo;
  c.day = d;
  c.hour = h;
  c.minute = mi;
  return static_cast<uint32_t>(JQCalendar::defaultUSCalendar().dateFromComponents(c));
}

// Runs its body once per process. Each benchmark calls it first, because QUELMO_HOME has to be set
// before parts() is first used. The fallback folder has a fixed name and is not removed here, so a
// later run finds it again.
void ensureStock() {
  static bool done = [] {
    if (!std::getenv("QUELMO_HOME")) {
      const auto home = std::filesystem::temp_directory_path() / "quelmo-bench-chart-data";
      std::filesystem::create_directories(home);
      setenv("QUELMO_HOME", home.c_str(), 1);
    }
    auto s = std::make_shared<JQSubscribeStock>();
    s->setID(kStock);
    s->setMarketID(10);
    s->setCode("AAPL");
    benchdata::parts().data().cacheStock(s, true);
    return true;
  }();
  (void)done;
}

// A US full-day section of 391 minutes with data.
std::shared_ptr<JQChartDataSection> fullDaySection() {
  auto group = std::make_shared<JQGroupedTimeSection>();
  // Both ends count as items: 390 minutes from 9:30 to 16:00, plus one, make the 391 set below.
  group->setAryTimeSection({std::make_shared<JQTimeSection>(usTime(2021, 3, 1, 9, 30), usTime(2021, 3, 1, 16, 0))});
  group->setItemCount(391);
  auto section = JQChartDataSection::dataSectionWithStockID(kStock, 1, group,
                                                            ChartDataEnvironment(benchdata::parts().sharedData()));
  // The new items go into a list of their own and replace the section's slots after the loop,
  // which is still walking them. Each takes its slot's time, so the times stay those of the
  // section.
  JQChartItems items;
  uint32_t n = 0;
  for (const auto& slot : section->aryItems()) {
    auto m = std::make_shared<JQMinuteItem>();
    m->setTime(slot->time());
    m->setPrice(150000 + n % 50);
    m->setValidVolume(100 + n);
    m->setValidTurnover((100 + n) * 150000ull);
    ++n;
    items.push_back(m);
  }
  section->setAryItems(std::move(items));
  section->setHasChartData(true);
  section->setLastClosePrice(149000);
  return section;
}

void BM_MergeOnePushedMinute(benchmark::State& state) {
  ensureStock();
  auto section = fullDaySection();
  auto push = std::make_shared<JQSubscribedMinuteItem>();
  // Index 390 is the last of the 391 items, so the push carries the time of a minute the section
  // already has.
  push->setTime(section->aryItems()[390]->time());
  push->setTimeType(JQSubscribedChartItemTypeNow);
  uint64_t v = 1;
  for (auto _ : state) {
    push->setPrice(150000 + static_cast<uint32_t>(v % 7));
    push->setValidVolume(500 + v);  // a changed volume forces the average recompute
    push->setValidTurnover((500 + v) * 150001);
    ++v;
    benchmark::DoNotOptimize(section->updateWithSubscribedItems({push}));
  }
}
BENCHMARK(BM_MergeOnePushedMinute);

void BM_Normalise391(benchmark::State& state) {
  ensureStock();
  auto section = fullDaySection();
  JQChartItems fetched;
  // Takes every second item, indices 0 to 390: 196 fetched items for 391 placeholders, which
  // leaves 195 without one.
  for (size_t i = 0; i < 391; i += 2) fetched.push_back(section->aryItems()[i]);
  std::vector<JQChartFetchRequest::Placeholder> slots;
  for (const auto& item : section->aryItems()) slots.push_back({item->time(), 0});
  for (auto _ : state) {
    // The request is built anew in each pass because the call writes its result into it. Copying
    // the two lists is therefore part of the measured time.
    JQChartFetchRequest r;
    r.lastClosePrice = 149000;
    r.placeholders = slots;
    r.fetchedItems = fetched;
    JQQuoteHandlerChartData::normalizeChartDataWithDataSetType(1, r, false, 0xFFFFFFF0, 0xFFFFFFF0);
    benchmark::DoNotOptimize(r.normalizedItems.data());
  }
}
BENCHMARK(BM_Normalise391);

// Builds a chart in memory, writes it to the store once, then times only the reads.
void BM_ColdLoadTwoMonthMultiDayChart(benchmark::State& state) {
  ensureStock();
  // About 42 US trading days of minutes, every section with data.
  ChartTimeTable table;
  table.chartType = 1;
  table.marketID = 10;
  for (int day = 0; day < 61; ++day) {
    // The day number runs to 61 and relies on the calendar to carry it past March: day 32 stands
    // for 1 April, day 61 for 30 April.
    const uint32_t open = usTime(2021, 3, 1 + day, 9, 30);
    const int weekday = JQCalendar::defaultUSCalendar().weekday(open);
    // Drops weekends only; a holiday on a weekday still gets a section.
    if (weekday == 1 || weekday == 7) continue;
    table.aryTimeSection.push_back(std::make_shared<JQTimeSection>(open, open + 390 * 60));
  }
  table.aryGroupedTimeSection = *JQTimeTableTrade::groupedTimeSectionForTimeSection(table.aryTimeSection, 1, 10);
  auto data = JQChartData::chartDataWithStockID(kStock, 11, ChartDataEnvironment(benchdata::parts().sharedData()));
  // Creates the sections and their empty slots from the table, so it has to come before the loop
  // that fills them.
  data->updateDataSectionWithTradeTimeTable(table, 0);
  for (auto& section : data->aryDataSections()) {
    JQChartItems items;
    for (const auto& slot : section->aryItems()) {
      auto m = std::make_shared<JQMinuteItem>();
      m->setTime(slot->time());
      m->setPrice(150000);
      items.push_back(m);
    }
    section->setAryItems(std::move(items));
    section->setHasChartData(true);
  }
  data->setDataSectionUpdatedTime(1);
  JQChartDataCacheStore store;
  store.initSqliteDataBase(benchdata::parts().stores());
  // Stored under the same stock and type 11 that the timed loop asks for.
  store.setChartDataInDBWithData(data, kStock, 11, std::nullopt);
  for (auto _ : state) benchmark::DoNotOptimize(store.getChartDataInDBWithStockID(kStock, 11));
  // Counts the items of the chart built above, not of a loaded one.
  state.counters["items"] = data->dataItemCount();
  store.closeDatabase();
}
BENCHMARK(BM_ColdLoadTwoMonthMultiDayChart)->Unit(benchmark::kMillisecond);

}  // namespace
