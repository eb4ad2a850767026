// The chart cache: one row per stock and chart type, type 11 stored as 1,
// unchanged data not rewritten, damaged BLOBs deleted, old files removed.

#include "engine/chart/JQChartDataCacheStore.h"

#include "tests/engine/chart/ChartDataTestSupport.h"

#include <gtest/gtest.h>

#include <optional>

#include "tests/support/CaseData.h"
#include <sqlite3.h>

#include <fstream>

namespace {

constexpr uint64_t kStock = 703;

// Reads through a connection of its own, so it sees what is stored in the version 3 file and not
// what the store holds in memory. It returns the first column of the first row, or -1 if the
// statement fails or gives no row.
int64_t scalar(const std::string& sql) {
  sqlite3* db = nullptr;
  sqlite3_open(JQChartDataCacheStore::databasePath(3).c_str(), &db);
  sqlite3_stmt* s = nullptr;
  sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr);
  int64_t v = -1;
  if (sqlite3_step(s) == SQLITE_ROW) v = sqlite3_column_int64(s, 0);
  sqlite3_finalize(s);
  sqlite3_close(db);
  return v;
}

// Tests start and end without cache files, and share a table of two trading days, which gives 2 ×
// 331 = 662 minute items.
class CacheStoreTest : public testengine::DataCase {
 protected:
  void SetUp() override {
    charttest::installStock(kStock);
    JQChartDataCacheStore::cleanupLocalData(false);
    table_ = charttest::hkMinuteTable({{2021, 1, 4}, {2021, 1, 5}});
  }
  void TearDown() override {
    // The connection is closed first, since a SQLite file should not be deleted while it is open.
    store_.closeDatabase();
    JQChartDataCacheStore::cleanupLocalData(false);
  }
  // The update time is the stamp the store compares to decide whether data changed, so tests pick
  // it deliberately.
  std::shared_ptr<JQChartData> data(int type, uint32_t updated) {
    auto d = JQChartData::chartDataWithStockID(kStock, type, ChartDataEnvironment(parts_.sharedData()));
    d->updateDataSectionWithTradeTimeTable(*table_, 0);
    d->setDataSectionUpdatedTime(updated);
    return d;
  }
  std::shared_ptr<ChartTimeTable> table_;
  JQChartDataCacheStore store_;
};

TEST_F(CacheStoreTest, MultiDayAndMinuteShareOneRow) {
  store_.initSqliteDataBase(folderStores());
  ASSERT_TRUE(store_.isOpen());
  ASSERT_TRUE(store_.setChartDataInDBWithData(data(11, 100), kStock, 11, std::nullopt));
  // The stamp differs from the 100 stored before; with an equal one the write would be skipped and
  // the read below would not find 200.
  ASSERT_TRUE(store_.setChartDataInDBWithData(data(1, 200), kStock, 1, std::string("腾讯")));
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM ChartData"), 1);
  EXPECT_EQ(scalar("SELECT chartType FROM ChartData"), 1);
  auto back = store_.getChartDataInDBWithStockID(kStock, 11);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->dataSectionUpdatedTime(), 200u);
  EXPECT_EQ(back->dataItemCount(), 662);
  // Removing under type 11 must also make the row unreachable under type 1.
  EXPECT_TRUE(store_.removeChartDataInDBWithStockID(kStock, 11));
  EXPECT_EQ(store_.getChartDataInDBWithStockID(kStock, 1), nullptr);
}

TEST_F(CacheStoreTest, UnchangedDataIsNotRewritten) {
  store_.initSqliteDataBase(folderStores());
  auto first = data(1, 300);
  ASSERT_TRUE(store_.setChartDataInDBWithData(first, kStock, 1, std::nullopt));
  // The BLOB length serves as a fingerprint. The second data has no sections, so storing it would
  // change the length.
  const auto size = scalar("SELECT length(chartData) FROM ChartData");
  // Same stamp, other content: answered YES, the stored row stays.
  auto other = JQChartData::chartDataWithStockID(kStock, 1, ChartDataEnvironment(parts_.sharedData()));
  other->setDataSectionUpdatedTime(300);
  EXPECT_TRUE(store_.setChartDataInDBWithData(other, kStock, 1, std::nullopt));
  EXPECT_EQ(scalar("SELECT length(chartData) FROM ChartData"), size);
  EXPECT_FALSE(store_.setChartDataInDBWithData(nullptr, kStock, 1, std::nullopt));
  EXPECT_FALSE(store_.setChartDataInDBWithArray({}));
}

TEST_F(CacheStoreTest, DamagedBlobIsDeletedAndReadsAsAbsent) {
  store_.initSqliteDataBase(folderStores());
  ASSERT_TRUE(store_.setChartDataInDBWithData(data(1, 400), kStock, 1, std::nullopt));
  // The edit below goes through a separate connection, so the store is closed around it and
  // reopened afterwards.
  store_.closeDatabase();
  sqlite3* db = nullptr;
  sqlite3_open(JQChartDataCacheStore::databasePath(3).c_str(), &db);
  sqlite3_exec(db, "UPDATE ChartData SET chartData = substr(chartData, 1, 100)", nullptr, nullptr, nullptr);
  sqlite3_close(db);
  store_.initSqliteDataBase(folderStores());
  // The cut leaves 100 bytes of the BLOB. The read itself must notice this, return null and delete
  // the row, as the count of 0 shows.
  EXPECT_EQ(store_.getChartDataInDBWithStockID(kStock, 1), nullptr);
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM ChartData"), 0);
}

TEST_F(CacheStoreTest, OpeningDeletesOldVersionsAndCleanupRespectsUse) {
  // The content is plain text and not a database, so the old files have to go by their path alone.
  for (int v : {1, 2}) std::ofstream(JQChartDataCacheStore::databasePath(v)) << "old";
  store_.initSqliteDataBase(folderStores());
  EXPECT_FALSE(std::filesystem::exists(JQChartDataCacheStore::databasePath(1)));
  EXPECT_FALSE(std::filesystem::exists(JQChartDataCacheStore::databasePath(2)));
  ASSERT_TRUE(std::filesystem::exists(JQChartDataCacheStore::databasePath(3)));
  ASSERT_TRUE(store_.setChartDataInDBWithArray({data(1, 1), data(1, 1)}));
  EXPECT_GT(JQChartDataCacheStore::localDataSize(), 0u);
  // With true the current file stays, unlike the call with false in the set-up, which removes it.
  JQChartDataCacheStore::cleanupLocalData(true);
  EXPECT_TRUE(std::filesystem::exists(JQChartDataCacheStore::databasePath(3)));
  EXPECT_FALSE(store_.cleanupSqliteDB());  // far below 24,000,000 bytes
}

TEST_F(CacheStoreTest, SizeCleanupDropsTheOldestRows) {
  struct Case {
    uintmax_t size;
    int rows;
    int64_t left;
  };
  // 24,000,000 bytes, 10 rows: offset 2, rows older than the third oldest go.
  // 30,000,000 bytes, 7 rows: offset 3.
  for (const Case c : {Case{24000000, 10, 8}, Case{30000000, 7, 4}, Case{23999999, 10, 10}}) {
    SCOPED_TRACE(c.size);
    JQChartDataCacheStore::cleanupLocalData(false);
    store_.initSqliteDataBase(folderStores());
    // Stamps rise with i, so row 1 is the oldest. With 10 rows and offset 2 the limit is stamp 3,
    // and rows 1 and 2 go, leaving 8. With 7 rows and offset 3 the limit is 4, and three rows go,
    // leaving 4.
    for (int i = 1; i <= c.rows; ++i) {
      // Rows are keyed by stock and chart type, so a separate stock per round is needed to get
      // separate rows.
      charttest::installStock(kStock + i);
      auto d = JQChartData::chartDataWithStockID(kStock + i, 2, ChartDataEnvironment(parts_.sharedData()));
      d->setDataSectionUpdatedTime(static_cast<uint32_t>(i));
      ASSERT_TRUE(store_.setChartDataInDBWithData(d, kStock + i, 2, std::nullopt));
    }
    // Closing first keeps the resize from happening under a live connection; the reopened store
    // then finds the new size.
    store_.closeDatabase();
    // Trailing bytes past the last page are ignored by SQLite: a sparse file
    // of the wanted size without writing it.
    std::filesystem::resize_file(JQChartDataCacheStore::databasePath(3), c.size);
    store_.initSqliteDataBase(folderStores());
    // The result says whether rows were dropped. One byte under the limit, as in the third case,
    // it must be false and all 10 rows stay.
    EXPECT_EQ(store_.cleanupSqliteDB(), c.left != c.rows);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM ChartData"), c.left);
    store_.closeDatabase();
  }
}

}  // namespace
