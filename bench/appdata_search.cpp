// Stock search latency (each keystroke of the search screens runs one
// search) over a stock table of 1,000, 20,000 and 100,000 rows, for digits,
// code prefixes, Latin and Chinese keywords of one to many characters and a
// pattern that matches nothing; and the cost of a cached stockByID.

#include "bench/BenchData.h"
#include "engine/core/JQAppData.h"
#include "engine/core/JQStock.h"
#include "platform/PumpedMainQueue.h"

#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

// A fresh data root holding the seed, made before the data singleton opens it.
JQAppData* appData() {
  static JQAppData* data = [] {
    std::string root = (std::filesystem::temp_directory_path() / "quelmo-bench-XXXXXX").string();
    if (mkdtemp(root.data()) == nullptr) std::abort();
    setenv("QUELMO_HOME", root.c_str(), 1);
    static const std::string kRoot = root;
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(kRoot, ec);
    });
    platform::setMainQueue(platform::PumpedMainQueue::create());
    const auto local = std::filesystem::path(root) / "Local";
    std::filesystem::create_directories(local);
    auto seed = JQAppData::resourcePath("appdata", "db");
    if (!seed) std::abort();
    std::filesystem::copy_file(*seed, local / "appdatav4.db");
    return &benchdata::parts().data();
  }();
  return data;
}

// Grows the stock table to `rows` rows of synthetic securities (numeric
// codes, Chinese names, pinyin initials), written as the stock-list refresh
// writes its pages.
void growTo(int rows) {
  JQAppData* data = appData();
  static int count = [&] {
    int n = 0;
    data->withDatabase([&](sqlite3* db) {
      sqlite3_stmt* st = nullptr;
      sqlite3_prepare_v2(db, "SELECT count(*) FROM Stock", -1, &st, nullptr);
      if (sqlite3_step(st) == SQLITE_ROW) n = sqlite3_column_int(st, 0);
      sqlite3_finalize(st);
    });
    return n;
  }();
  static int synthetic = 0;
  if (count >= rows) return;
  data->performTransaction([&](sqlite3* db) {
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT OR IGNORE INTO Stock(ID, code, marketID, marketType, stockType, en, zh, hk, keyword, "
                       "unit, spreadKey, updatedTime, debug) VALUES (?, ?, 1, 0, ?, ?, ?, ?, ?, 1000, 1, 1000, 0)",
                       -1, &insert, nullptr);
    for (; count < rows; ++synthetic, ++count) {
      const int i = synthetic;
      const std::string code = fmt::format("{:05d}", 20000 + i);
      const std::string zh = fmt::format("合成证券{}", i), hk = fmt::format("合成證券{}", i);
      sqlite3_reset(insert);
      sqlite3_bind_int64(insert, 1, 5000000000LL + i);
      sqlite3_bind_text(insert, 2, code.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_int(insert, 3, i % 3 == 0 ? 5 : 1);
      sqlite3_bind_text(insert, 4, fmt::format("SYNTHETIC {}", i).c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(insert, 5, zh.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(insert, 6, hk.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(insert, 7, fmt::format("{}#{}#HCZQ{}", zh, hk, i).c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_step(insert);
    }
    sqlite3_finalize(insert);
    data->syncSearchIndex(db);
    return true;
  });
}

void BM_Search(benchmark::State& state, const char* pattern) {
  growTo(static_cast<int>(state.range(0)));
  JQAppData* data = appData();
  const auto filter = JQAppData::StockFilter::excludingType(7);
  size_t found = 0;
  for (auto _ : state) {
    auto result = data->matchedStockWithPattern(pattern, filter);
    found = result ? result->size() : 0;
    benchmark::DoNotOptimize(result);
  }
  state.counters["found"] = static_cast<double>(found);
}

// Every pattern over 1,000 rows, then over 20,000, then over 100,000: the
// table only grows.
struct Pattern {
  const char* name;
  const char* text;
};
constexpr Pattern kPatterns[] = {
    {"digits_anywhere", "700"},         // digits: anywhere in the code
    {"digit_rare", "99999"},
    {"digit_one", "7"},
    {"letters_keyword", "TX"},          // letters: code prefix, then keywords
    {"letters_many", "A"},
    {"latin_keyword_long", "HCZQ9999"},
    {"chinese_one", "腾"},              // Chinese keywords of one, two and more characters
    {"chinese_keyword", "腾讯"},
    {"chinese_common", "合成"},
    {"chinese_long", "证券4321"},
    {"no_match", "QQQQQQQ"},
};
const bool kRegistered = [] {
  for (int rows : {1000, 20000, 100000}) {
    for (const Pattern& p : kPatterns) {
      benchmark::RegisterBenchmark((std::string("BM_Search/") + p.name).c_str(), BM_Search, p.text)
          ->Arg(rows)
          ->Unit(benchmark::kMicrosecond);
    }
  }
  return true;
}();

void BM_CachedStockByID(benchmark::State& state) {
  JQAppData* data = appData();
  const uint64_t ids[] = {1000000700, 1000000005, 10000000001, 1000010001};
  for (uint64_t id : ids) data->stockByID(id);
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(data->stockByID(ids[i++ & 3]));
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_CachedStockByID)->Threads(1)->Threads(4);

}  // namespace
