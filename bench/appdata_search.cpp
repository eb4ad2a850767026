// Stock search latency on a 20,000-row stock table (each keystroke of the
// search screens runs one search) and the cost of a cached stockByID.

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

constexpr int kRows = 20000;

// A fresh data root whose database is the seed grown to kRows rows, made
// before the data singleton opens it.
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
    const auto file = local / "appdatav4.db";
    std::filesystem::copy_file(*seed, file);

    sqlite3* db = nullptr;
    sqlite3_open(file.c_str(), &db);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT OR IGNORE INTO Stock(ID, code, marketID, marketType, stockType, en, zh, hk, keyword, "
                       "unit, spreadKey, updatedTime, debug) VALUES (?, ?, 1, 0, ?, ?, ?, ?, ?, 1000, 1, 1000, 0)",
                       -1, &insert, nullptr);
    int count = 0;
    sqlite3_stmt* rows = nullptr;
    sqlite3_prepare_v2(db, "SELECT count(*) FROM Stock", -1, &rows, nullptr);
    if (sqlite3_step(rows) == SQLITE_ROW) count = sqlite3_column_int(rows, 0);
    sqlite3_finalize(rows);
    for (int i = 0; count < kRows; ++i, ++count) {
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
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return JQAppData::shareInstance();
  }();
  return data;
}

void BM_Search(benchmark::State& state, const char* pattern) {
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

// Digits: anywhere in the code.
BENCHMARK_CAPTURE(BM_Search, digits_anywhere, "700")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Search, digit_rare, "99999")->Unit(benchmark::kMicrosecond);
// Letters: code prefix then keywords (a full scan of the keyword column).
BENCHMARK_CAPTURE(BM_Search, letters_keyword, "TX")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Search, letters_many, "A")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Search, chinese_keyword, "腾讯")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Search, no_match, "QQQQQQQ")->Unit(benchmark::kMicrosecond);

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
