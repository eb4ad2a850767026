// Chart time model: item-time walks and grouping of long trading-time tables.
#include <benchmark/benchmark.h>

#include <date/tz.h>

#include "engine/chart/JQChartItemTime.h"
#include "engine/chart/JQTimeSection.h"
#include "engine/chart/JQTimeTableTrade.h"
#include "engine/core/JQCalendar.h"

namespace {

uint32_t at(const char* zone, date::year_month_day day, int hour, int minute) {
  const auto local = date::local_days{day} + std::chrono::hours{hour} + std::chrono::minutes{minute};
  return static_cast<uint32_t>(
      date::locate_zone(zone)->to_sys(local, date::choose::earliest).time_since_epoch().count());
}

// One section per weekday, 09:30 to 16:00 New York time, over `years` years
// from 2005: the shape of a US day or week table.
JQTimeSectionList usDaySections(int years) {
  JQTimeSectionList sections;
  const date::sys_days first = date::year{2005} / 1 / 3;
  const date::sys_days last = date::year{2005 + years} / 1 / 1;
  for (date::sys_days d = first; d < last; d += date::days{1}) {
    const date::weekday wd{d};
    if (wd == date::Saturday || wd == date::Sunday) continue;
    const date::year_month_day ymd{d};
    sections.push_back(std::make_shared<JQTimeSection>(at("America/New_York", ymd, 9, 30),
                                                       at("America/New_York", ymd, 16, 0)));
  }
  return sections;
}

void BM_FirstAndNextItemTime(benchmark::State& state) {
  const int type = static_cast<int>(state.range(0));
  const JQCalendar& cal = JQCalendar::defaultUSCalendar();
  const uint32_t begin = at("America/New_York", date::year{2026} / 3 / 2, 9, 30);
  for (auto _ : state) {
    uint32_t t = firstItemTimeOfChartData(begin, type, UINT32_MAX, cal);
    for (int i = 0; i < 100; ++i) t = nextItemTimeOfChartData(type, t, true, UINT32_MAX, cal);
    benchmark::DoNotOptimize(t);
  }
  state.SetItemsProcessed(state.iterations() * 101);
  state.SetLabel(std::to_string(type));
}
BENCHMARK(BM_FirstAndNextItemTime)->Arg(1)->Arg(9)->Arg(2)->Arg(3)->Arg(4)->Arg(5);

// The counting rule over a Hong Kong morning (151 minutes) and over eleven
// years of day, week and month steps.
void BM_CountingRule(benchmark::State& state) {
  const int type = static_cast<int>(state.range(0));
  const bool longSection = state.range(1) != 0;
  const JQCalendar& cal = JQCalendar::defaultHongKongCalendar();
  const JQTimeSection section =
      longSection ? JQTimeSection(at("Asia/Hong_Kong", date::year{2005} / 1 / 3, 9, 30),
                                  at("Asia/Hong_Kong", date::year{2015} / 12 / 31, 16, 0))
                  : JQTimeSection(at("Asia/Hong_Kong", date::year{2015} / 3 / 3, 9, 30),
                                  at("Asia/Hong_Kong", date::year{2015} / 3 / 3, 12, 0));
  int32_t count = 0;
  for (auto _ : state) {
    count = JQTimeTableTrade::itemCountInTimeSection(section, type, cal);
    benchmark::DoNotOptimize(count);
  }
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_CountingRule)->Args({1, 0})->Args({9, 0})->Args({2, 1})->Args({3, 1})->Args({4, 1});

// Grouping eleven years of day sections for day charts (a group per year)
// and week charts (one group of eleven years).
void BM_GroupElevenYears(benchmark::State& state) {
  const int type = static_cast<int>(state.range(0));
  const JQTimeSectionList sections = usDaySections(11);
  for (auto _ : state) {
    auto groups = JQTimeTableTrade::groupedTimeSectionForTimeSection(sections, type, 10);
    benchmark::DoNotOptimize(groups);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(sections.size()));
}
BENCHMARK(BM_GroupElevenYears)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond);

// A year of intraday sections: standard sections come from the tables.
void BM_GroupIntradayYear(benchmark::State& state) {
  const JQTimeSectionList sections = usDaySections(1);
  for (auto _ : state) {
    auto groups = JQTimeTableTrade::groupedTimeSectionForTimeSection(sections, 1, 10);
    benchmark::DoNotOptimize(groups);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(sections.size()));
}
BENCHMARK(BM_GroupIntradayYear)->Unit(benchmark::kMicrosecond);

}  // namespace
