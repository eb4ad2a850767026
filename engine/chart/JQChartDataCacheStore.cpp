/*
 * Keeps encoded chart data in a SQLite table with one row per stock and stored chart type. Writing
 * compares update times first and encodes only when they differ; reading decodes the blob, checks
 * it against the key it was asked for, and deletes the row if it does not hold up. The same update
 * time decides which rows go when the file grows too large. The methods share one connection,
 * which initSqliteDataBase has to open before rows can be read or written.
 */
#include "engine/chart/JQChartDataCacheStore.h"

#include "engine/chart/JQChartDataType.h"
#include "engine/core/DataFolderStores.h"
#include "engine/core/JQStock.h"
#include "engine/core/NSPathEx.h"
#include "platform/Log.h"

#include <fmt/format.h>
#include <sqlite3.h>

#include <system_error>

namespace {

constexpr const char* kRead = "SELECT chartData FROM ChartData WHERE stockID = ? AND chartType = ?";
constexpr const char* kVersionCheck = "SELECT updatedTime FROM ChartData WHERE stockID = ? AND chartType = ?";
constexpr const char* kWrite =
    "INSERT OR REPLACE INTO ChartData (stockID, chartType, updatedTime, stockName, chartData) VALUES (?,?,?,?,?)";
constexpr const char* kDelete = "DELETE FROM ChartData WHERE stockID = ? AND chartType = ?";
constexpr const char* kCount = "SELECT COUNT(*) FROM ChartData";
// In SQLite "LIMIT a,b" skips a rows and returns b, so this gives the update time of the row that
// has exactly the bound number of older rows before it in the sort order.
constexpr const char* kCutTime = "SELECT updatedTime FROM ChartData ORDER BY updatedTime ASC LIMIT (?),1";
constexpr const char* kDeleteOlder = "DELETE FROM ChartData WHERE updatedTime < ?";

// Chart type 11 shares the row of type 1. Reads, writes and deletes all have to map the type this
// way, or they would miss each other's rows. Mapping twice changes nothing, so an already mapped
// type may be passed on.
int storedType(int chartType) { return chartType == 11 ? 1 : chartType; }

// Owns one prepared statement and finalizes it at the end of its scope. A missing connection or a
// failed prepare leaves it null; step() then reports SQLITE_ERROR, so callers need just one check.
// sqlite3_close refuses to close while a statement is open, so none may outlive the method that
// uses it.
class Statement {
 public:
  Statement(sqlite3* db, const char* sql) {
    if (db) sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr);
  }
  ~Statement() { sqlite3_finalize(stmt_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  explicit operator bool() const { return stmt_ != nullptr; }
  sqlite3_stmt* get() const { return stmt_; }
  void bind(int i, int64_t v) { sqlite3_bind_int64(stmt_, i, v); }
  // SQLITE_TRANSIENT makes SQLite take its own copy, so the string need not live until step().
  // Parameter numbers start at 1.
  void bind(int i, const std::string& s) { sqlite3_bind_text(stmt_, i, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT); }
  void bindBlob(int i, const std::vector<uint8_t>& b) {
    sqlite3_bind_blob(stmt_, i, b.data(), static_cast<int>(b.size()), SQLITE_TRANSIENT);
  }
  int step() { return stmt_ ? sqlite3_step(stmt_) : SQLITE_ERROR; }

 private:
  sqlite3_stmt* stmt_ = nullptr;
};

}  // namespace

JQChartDataCacheStore::~JQChartDataCacheStore() {
  if (database_) sqlite3_close(database_);
}

std::filesystem::path JQChartDataCacheStore::databasePath(int version) {
  return std::filesystem::path(NSPathEx::docPath()) / fmt::format("chart_data_table_{:02}.db", version);
}

// The code and message are those of the latest call on the connection, so this has to run right
// after the failure, before another statement is used.
void JQChartDataCacheStore::logError(const std::string& what) const {
  LOG_ERROR("{}  || {}",
            fmt::format("lastErrorCode:{}  lastErrorMessage:{}", database_ ? sqlite3_errcode(database_) : -1,
                        database_ ? sqlite3_errmsg(database_) : "closed"),
            what);
}

void JQChartDataCacheStore::initSqliteDataBase(DataFolderStores& stores) {
  const auto path = databasePath(kVersion);
  std::error_code ec;
  for (int version : {2, 1}) {
    const auto old = databasePath(version);
    if (std::filesystem::exists(old, ec)) {
      LOG_VERBOSE("删除旧版本的图表数据库文件 {}", old.string());
      std::filesystem::remove(old, ec);
    }
  }
  // Closing the earlier connection first lets this be called again without leaking it.
  if (database_) sqlite3_close(database_);
  database_ = nullptr;
  // From the seed, or made with its table, when there is none; a damaged
  // one is replaced by an empty one.
  if (stores.openDatabase(DataStore::kChartCache, path, &database_) != SQLITE_OK) {
    LOG_ERROR("Failed to open {}", path.string());
  }
}

// Does nothing below 24,000,000 bytes, aims at the oldest quarter of the rows below 30,000,000,
// and at the oldest half from there on. False means that nothing was deleted.
bool JQChartDataCacheStore::cleanupSqliteDB() {
  std::error_code ec;
  const auto size = std::filesystem::file_size(databasePath(kVersion), ec);
  if (ec || !database_) return false;
  double fraction = 0;
  if (size < 24000000) return false;
  fraction = size < 30000000 ? 0.25 : 0.5;
  LOG_WARN("sqlite database: fileSize {} MB userMaxSize {} MB", size / 1000000, 30);
  int64_t count = 0;
  {
    Statement s(database_, kCount);
    if (s.step() == SQLITE_ROW) count = sqlite3_column_int64(s.get(), 0);
    else logError(kCount);
  }
  // With 100 rows and a fraction of 0.25 the offset is 25, so the cut is the time of the 26th
  // oldest row. Only rows strictly older than it go, so fewer than 25 are removed when times tie.
  // An empty table yields no cut row and ends the cleanup.
  const auto offset = static_cast<int64_t>(fraction * static_cast<double>(count));
  int64_t cut = 0;
  {
    Statement s(database_, kCutTime);
    s.bind(1, offset);
    if (s.step() != SQLITE_ROW) return false;
    cut = sqlite3_column_int64(s.get(), 0);
  }
  LOG_WARN("remove {} row of ChartData record in database....", offset);
  Statement d(database_, kDeleteOlder);
  d.bind(1, static_cast<int32_t>(cut));
  if (d.step() != SQLITE_DONE) logError(fmt::format("{} {}", kDeleteOlder, cut));
  return true;
}

std::shared_ptr<JQChartData> JQChartDataCacheStore::getChartDataInDBWithStockID(uint64_t stockID, int chartType) {
  const int type = storedType(chartType);
  std::vector<uint8_t> blob;
  {
    Statement s(database_, kRead);
    s.bind(1, static_cast<int64_t>(stockID));
    s.bind(2, type);
    const int rc = s.step();
    if (rc != SQLITE_ROW) {
      // SQLITE_DONE just means that there is no such row, an ordinary miss that is not logged.
      if (rc != SQLITE_DONE) logError(fmt::format("{} {} {}", kRead, stockID, chartDataTypeName(type)));
      return nullptr;
    }
    const auto* bytes = static_cast<const uint8_t*>(sqlite3_column_blob(s.get(), 0));
    const int n = sqlite3_column_bytes(s.get(), 0);
    // The column's memory belongs to the statement and is gone once it is finalized, so the bytes
    // are copied out first. An empty blob stays empty, fails to decode and is deleted as damaged.
    if (bytes && n > 0) blob.assign(bytes, bytes + n);
  }
  JQChartData::registerChartCodingClasses();
  auto data = decodeChartBlob<JQChartData>(blob);
  // A record can decode well and still belong to another stock or type, so it is compared with the
  // key. Both types are mapped, since a type 11 request may find a record saved as type 1.
  if (!data || data->stockID() != stockID || storedType(data->type()) != type) {
    LOG_WARN("cached chart data of stock {} type {} is damaged: deleted", stockID, type);
    removeChartDataInDBWithStockID(stockID, type);
    return nullptr;
  }
  return data;
}

bool JQChartDataCacheStore::setChartDataInDBWithData(const std::shared_ptr<JQChartData>& data, uint64_t stockID,
                                                    int chartType, const std::optional<std::string>& stockName) {
  const int type = storedType(chartType);
  if (!data || type == 0 || stockID == 0) return false;
  const std::string name = stockName.value_or("null");
  {
    Statement s(database_, kVersionCheck);
    s.bind(1, static_cast<int64_t>(stockID));
    s.bind(2, type);
    const int rc = s.step();
    // An equal update time means the row is current, which saves encoding and writing the chart.
    // Changes that leave dataSectionUpdatedTime as it was are therefore not stored.
    if (rc == SQLITE_ROW && static_cast<uint32_t>(sqlite3_column_int64(s.get(), 0)) == data->dataSectionUpdatedTime()) {
      LOG_VERBOSE("【不用】更新图表数据 类型:{} 股票ID:{:<15} 股票名:{}", chartDataTypeName(type), stockID, name);
      return true;
    }
    if (rc != SQLITE_ROW && rc != SQLITE_DONE)
      logError(fmt::format("{} 类型:{} 股票ID:{:<15}", kVersionCheck, chartDataTypeName(type), stockID));
  }
  const auto blob = encodeChartBlob(*data);
  // Nothing has been written yet, so an older row for this key stays in place.
  if (!blob) {
    LOG_VERBOSE("【{}】更新图表数据 类型:{} 股票ID:{:<15} 股票名:{} ", "失败", chartDataTypeName(type), stockID, name);
    return false;
  }
  Statement w(database_, kWrite);
  w.bind(1, static_cast<int64_t>(stockID));
  w.bind(2, type);
  w.bind(3, static_cast<int64_t>(data->dataSectionUpdatedTime()));
  w.bind(4, name);
  w.bindBlob(5, *blob);
  const bool ok = w.step() == SQLITE_DONE;
  if (!ok) logError(kWrite);
  LOG_VERBOSE("【{}】更新图表数据 类型:{} 股票ID:{:<15} 股票名:{} ", ok ? "正常" : "失败", chartDataTypeName(type), stockID,
              name);
  return ok;
}

// One transaction around all writes spares a commit per row. A record that fails is logged and the
// rest go on, so true means that the array was not empty, not that each record was stored.
bool JQChartDataCacheStore::setChartDataInDBWithArray(const std::vector<std::shared_ptr<JQChartData>>& array) {
  if (array.empty()) return false;
  sqlite3_exec(database_, "BEGIN", nullptr, nullptr, nullptr);
  for (const auto& data : array) {
    if (!data) continue;
    std::optional<std::string> name;
    if (auto stock = data->environment().stockByID(data->stockID())) name = stock->name();
    setChartDataInDBWithData(data, data->stockID(), data->type(), name);
  }
  if (sqlite3_exec(database_, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) logError("COMMIT");
  return true;
}

bool JQChartDataCacheStore::removeChartDataInDBWithStockID(uint64_t stockID, int chartType) {
  Statement s(database_, kDelete);
  s.bind(1, static_cast<int64_t>(stockID));
  s.bind(2, storedType(chartType));
  // Deleting a row that does not exist also ends in SQLITE_DONE and counts as success.
  const bool ok = s.step() == SQLITE_DONE;
  if (!ok) logError(kDelete);
  return ok;
}

void JQChartDataCacheStore::closeDatabase() {
  if (!database_) return;
  LOG_VERBOSE("close chart data table database ...");
  // The handle is kept when closing fails, so that a later call can try again.
  if (sqlite3_close(database_) == SQLITE_OK)
    database_ = nullptr;
  else
    LOG_ERROR("failed to close chart data table database");
}

uint64_t JQChartDataCacheStore::localDataSize() {
  uint64_t total = 0;
  for (int version : {3, 2, 1}) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(databasePath(version), ec);
    // A file that does not exist sets ec and adds nothing to the sum.
    if (!ec) total += size;
  }
  return total;
}

void JQChartDataCacheStore::cleanupLocalData(bool inUse) {
  // The caller has to say whether the database is in use, as database_ is not looked at here. Call
  // closeDatabase first, so that no file is removed under an open connection.
  if (inUse) {
    LOG_WARN("不能在数据库使用过程中删除对应的文件！(JQChartDataController)");
    return;
  }
  for (int version : {3, 2, 1}) {
    std::error_code ec;
    const auto path = databasePath(version);
    if (std::filesystem::exists(path, ec)) {
      LOG_WARN("【清空本地行情数据】-- 【分时、K线图】 {}", path.string());
      std::filesystem::remove(path, ec);
    }
  }
}
