// The stock-list refresh of the short data connection: 6021, 6082, 6083.

#include "engine/core/JQCommands.h"
#include "engine/core/JQDecodeHelper.h"
#include "engine/core/JQStock.h"
#include "engine/wire/BoundedInflate.h"
#include "engine/core/JQShortHandler.h"
#include "platform/Log.h"
#include "platform/UserDefaults.h"

#include <sqlite3.h>

#include <algorithm>

namespace {

// Bounds each inflated block by its own compressed length: 1,000 bytes may become at most 10,000.
constexpr uint32_t kStockListInflationRatio = 10;
// One 6082 record: the u64 ID and the u32 sequence of its last change.
constexpr uint32_t kIdRecordBytes = 12;
// The smallest 6083 record: the ignored u16, the ID and the error byte.
constexpr uint32_t kMinDetailRecordBytes = 11;

// One decoded 6083 record, with fields that match columns of the Stock table. The columns
// updatedTime and debug are missing because they come from the refresh, not from the record.
struct StockRow {
  uint64_t ID = 0;
  std::string code;
  uint8_t marketID = 0;
  uint32_t marketType = 0;
  uint32_t listingTime = 0;
  uint8_t stockType = 0;
  std::string en, zh, hk, keyword;
  uint32_t unit = 0;
  uint16_t spreadKey = 0;
  uint64_t underlineID = 0;
  uint8_t warrantType = 0;
  std::string plateIDs;
};

// Owns a prepared statement and finalizes it on every way out. It tests false when the database is
// null or the SQL does not prepare, so it must be tested before use; finalizing a null statement
// does nothing.
class StockListStatement {
 public:
  StockListStatement(sqlite3* db, const char* sql) {
    if (db != nullptr) sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr);
  }
  ~StockListStatement() { sqlite3_finalize(stmt_); }
  StockListStatement(const StockListStatement&) = delete;
  StockListStatement& operator=(const StockListStatement&) = delete;
  sqlite3_stmt* get() const { return stmt_; }
  explicit operator bool() const { return stmt_ != nullptr; }

 private:
  sqlite3_stmt* stmt_ = nullptr;
};

// An unreadable string comes back empty and looks like a genuine empty one, so the caller has to
// check the reader afterwards.
std::string str8(util_byteios_net& r) { return JQDecodeHelper::decodeString(r).value_or(std::string()); }

// Tells the caller where to read on: plain means the reply's own reader, inflated means the new
// one, and broken means that nothing can be used.
enum class BlockOutcome { plain, inflated, broken };

// After the compressed flag: a flag of 1 puts a zlib block in place of the
// rest, whose inflated bytes `body` then reads.
BlockOutcome openBody(util_byteios_net& r, uint8_t compressed, std::vector<uint8_t>& inflated,
                      util_byteios_net& body) {
  // Any flag other than 1 counts as plain, and the reader then stands right after the flag.
  if (compressed != 1) return BlockOutcome::plain;
  uint32_t length = 0;
  if (!r.read_be(length).ok() || length == 0 || length > r.remaining()) return BlockOutcome::broken;
  const uint8_t* start = r.data() + r.read_position();
  auto out = compression::inflateBounded(start, length, static_cast<size_t>(length) * kStockListInflationRatio);
  r.skip(length);
  if (!out || out->size() > UINT32_MAX) return BlockOutcome::broken;
  inflated = std::move(*out);
  // `body` reads straight from the storage of `inflated`, so the caller must keep that vector
  // alive and unchanged for as long as it reads.
  body = util_byteios_net(inflated.data(), static_cast<uint32_t>(inflated.size()));
  return BlockOutcome::inflated;
}

// One 6083 record into `row`; false when the body ends inside it. `row`
// stays unset (ID 0 aside) for a record whose error byte is not 0.
bool readDetailRecord(util_byteios_net& r, StockRow& row, uint8_t& error) {
  uint16_t ignored16 = 0;
  row = StockRow{};
  error = 0;
  if (!r.read_be(ignored16).read_be(row.ID).read_be(error).ok()) return false;
  // A refused record ends after 2 + 8 + 1 = 11 bytes, so the next record follows at once and
  // nothing more may be read here.
  if (error != 0) return true;
  r.read_be(row.stockType);
  row.code = str8(r);
  row.en = str8(r);
  row.hk = str8(r);
  (void)str8(r);
  // The string before this one is read and dropped only to reach the right position.
  row.zh = str8(r);
  uint8_t ignored8 = 0;
  r.read_be(ignored8).read_be(row.unit).read_be(row.spreadKey).read_be(row.listingTime).read_be(row.marketID);
  const std::string keywordText = str8(r);
  uint64_t underlying = 0;
  uint8_t warrantType = 0;
  // Type 5 carries 9 more bytes and type 3 carries 4. They must be consumed here even where
  // unused, or the plate count would be read from the wrong place.
  if (row.stockType == 5) r.read_be(underlying).read_be(warrantType);
  if (row.stockType == 3) {
    uint32_t ignored32 = 0;
    r.read_be(ignored32);
  }
  std::vector<uint64_t> plates;
  const uint8_t t = row.stockType;
  if (t == 1 || t == 3 || t == 4 || t == 5 || t == 6) {
    uint16_t plateCount = 0;
    // The count is checked before the vector grows: 3 plates need 24 bytes in the body.
    if (!r.read_be(plateCount).ok() || static_cast<uint64_t>(plateCount) * 8 > r.remaining()) return false;
    plates.resize(plateCount);
    for (auto& plate : plates) r.read_be(plate);
  }
  // This one check covers the fields read without a check of their own, before anything is derived
  // from them.
  if (!r.ok()) return false;

  row.marketType = JQStock::stockMarketTypeForMarketID(row.marketID);
  // The three texts are joined by "#": zh "A", hk "B" and keyword "c" give "A#B#c".
  row.keyword = row.zh + "#" + row.hk + "#" + keywordText;
  // A warrant keeps its underlying stock; plates only name the sectors. For
  // the other types the first plate stands in the underlying column.
  row.underlineID = row.stockType == 5 ? underlying : 0;
  row.warrantType = row.stockType == 5 ? warrantType : 0;
  // Each plate ID ends with a comma, the last one too: plates 7 and 9 give "7,9,", and for a type
  // other than 5 underlineID becomes 7.
  for (uint64_t plate : plates) {
    if (row.plateIDs.empty()) {
      if (row.stockType != 5) row.underlineID = plate;
    } else {
      row.plateIDs += ",";
    }
    row.plateIDs += std::to_string(plate);
  }
  if (!row.plateIDs.empty()) row.plateIDs += ",";
  return true;
}

}  // namespace

// ---- 6021

void JQShortHandler::getAllSequence() {
  const uint32_t local = appData()->stocklistSequence();
  writeCommand(
      JQShortDataCommandAllSequence, false, platform::Value(),
      [local](util_byteios_net& w) { w.write_be(uint32_t{1}).write_be(uint16_t{1}).write_be(local); }, nullptr);
}

// Takes the first accepted entry of type 1, stores its sequence in the user defaults and goes on
// to getStockIDs(), which reads it back from there. Entries after it are not looked at.
void JQShortHandler::getAllSequenceDecode(jw_packer& packer) {
  if (!currentTaskOfType(JQShortHandlerTaskTypeStockList)) return;
  auto& r = packer.reader();
  uint32_t count = 0;
  r.read_be(count);
  // Each entry takes at least 3 bytes; the loop ends with the body.
  for (uint32_t i = 0; i < count && r.ok(); ++i) {
    uint8_t result = 1;
    uint16_t type = 0;
    r.read_be(result).read_be(type);
    // An entry with an error has no sequence field: it takes 3 bytes, an accepted one 7. Reading a
    // sequence here would put all later entries out of step.
    if (!r.ok() || result != 0) continue;
    uint32_t sequence = 0;
    if (!r.read_be(sequence).ok()) break;
    // The sequence has been consumed by now, so the reader already stands at the next entry.
    if (type != 1) continue;
    auto& defaults = platform::UserDefaults::standardUserDefaults();
    defaults.setInteger(sequence, kStockListServerSequenceKey);
    defaults.synchronize();
    getStockIDs();
    return;
  }
  LOG_WARN("[{}] 6021 reply without a stock-list sequence", name());
}

// ---- 6082

void JQShortHandler::getStockIDs() {
  const uint32_t local = appData()->stocklistSequence();
  const auto server =
      static_cast<uint32_t>(platform::UserDefaults::standardUserDefaults().integerForKey(kStockListServerSequenceKey));
  // Equal sequences mean there is nothing to fetch. Any difference asks for the list, even when
  // the server's number is the lower one.
  if (local == server) {
    finishCurrentTask();
    return;
  }
  // Held fixed for the whole refresh. Rows are stamped with this number and the final delete
  // compares against it, so a newer value written to the user defaults meanwhile must not get in
  // between.
  fetchStockSequence_ = server;
  writeCommand(
      JQShortDataCommandStockIDs, false, platform::Value(), [local](util_byteios_net& w) { w.write_be(local); },
      nullptr);
}

// Ends the task with the local sequence untouched, so the next refresh asks from the same point.
// Clearing the IDs also makes getStocksDetailDecode() ignore a detail reply.
void JQShortHandler::stockListEndWithoutChanges(const char* why) {
  LOG_ERROR("[{}] stock-list refresh ended without changes: {}", name(), why);
  fetchingSecurityIDs_.clear();
  finishCurrentTask();
}

void JQShortHandler::getStockIDsDecode(jw_packer& packer) {
  if (!currentTaskOfType(JQShortHandlerTaskTypeStockList)) return;
  auto& r = packer.reader();
  uint8_t result = 1;
  if (!r.read_be(result).ok() || result != 0) {
    LOG_WARN("[{}] 6082 result {}", name(), result);
    return;
  }
  uint8_t compressed = 0;
  if (!r.read_be(compressed).ok()) return;
  std::vector<uint8_t> inflated;
  util_byteios_net inflatedReader;
  const auto outcome = openBody(r, compressed, inflated, inflatedReader);
  if (outcome == BlockOutcome::broken) return stockListEndWithoutChanges("6082 block does not inflate");
  util_byteios_net& in = outcome == BlockOutcome::inflated ? inflatedReader : r;

  uint32_t count = 0;
  if (!in.read_be(count).ok()) return stockListEndWithoutChanges("6082 reply without a count");
  // Every record must be there before anything is written: a cut list
  // would otherwise delete every row it failed to confirm.
  if (static_cast<uint64_t>(count) * kIdRecordBytes > in.remaining())
    return stockListEndWithoutChanges("6082 reply ends before its records");

  const uint32_t local = appData()->stocklistSequence();
  std::vector<uint64_t> fetch;
  const uint32_t confirmedAt = fetchStockSequence_;
  // Splits the list in one transaction: rows unchanged since the local sequence are stamped as
  // confirmed, the others are collected for 6083. With local 100 and server 120, a stock changed
  // at 90 gets updatedTime 120, and one changed at 110 is fetched.
  const bool committed = appData()->performTransaction([&](sqlite3* db) {
    StockListStatement update(db, "UPDATE Stock SET updatedTime = ? WHERE ID = ?;");
    if (!update) return false;
    for (uint32_t i = 0; i < count; ++i) {
      uint64_t ID = 0;
      uint32_t changed = 0;
      in.read_be(ID).read_be(changed);
      if (changed > local) {
        fetch.push_back(ID);
        continue;
      }
      // SQLite takes new bindings only after a stepped statement has been reset.
      sqlite3_reset(update.get());
      sqlite3_bind_int64(update.get(), 1, confirmedAt);
      sqlite3_bind_int64(update.get(), 2, static_cast<sqlite3_int64>(ID));
      // An update that matches no row also ends with SQLITE_DONE, so only a database error stops
      // the loop.
      if (sqlite3_step(update.get()) != SQLITE_DONE) return false;
    }
    return in.ok();
  });
  if (!committed) return stockListEndWithoutChanges("6082 rows could not be confirmed");
  LOG_INFO("getStockIDsDecode stocks count {} New {}", count, fetch.size());

  // With nothing to fetch, the refresh ends here. Rows whose stamp is still below this sequence
  // were not in the server's list and are deleted; rows with a debug value other than 0 stay.
  if (fetch.empty()) {
    appData()->performTransaction([&](sqlite3* db) {
      StockListStatement remove(db, "DELETE FROM Stock WHERE debug=0 AND updatedTime < ?");
      if (!remove) return false;
      sqlite3_bind_int64(remove.get(), 1, fetchStockSequence_);
      if (sqlite3_step(remove.get()) != SQLITE_DONE) return false;
      appData()->syncSearchIndex(db);
      return true;
    });
    appData()->setStocklistSequence(fetchStockSequence_);
    finishCurrentTask();
    return;
  }
  // The list and its counters start over together; getStocksDetail() then walks the list page by
  // page.
  fetchingSecurityIDs_ = std::move(fetch);
  fetchingIndex_ = 0;
  savedRows_ = 0;
  pageAttempts_ = 0;
  getStocksDetail();
}

// ---- 6083

void JQShortHandler::getStocksDetail() {
  // Each page sent counts as progress, so a long list is not mistaken for a task that stands
  // still.
  if (currentTask_) currentTask_->setCheckCount(0);
  const uint32_t total = static_cast<uint32_t>(fetchingSecurityIDs_.size());
  // The inner minimum keeps the unsigned subtraction from wrapping when the index is at or past
  // the end. 450 IDs go out as pages of 200, 200 and 50, after which n is 0.
  const uint32_t n = std::min(kMaxIdsPerPage, total - std::min(fetchingIndex_, total));
  if (n == 0) {
    // Never an empty page.
    finishStockList(true);
    return;
  }
  // The index moves on when a page is sent, not when it is answered, so its start is kept for
  // retryStocksDetailPage() to go back to.
  pageStart_ = fetchingIndex_;
  ++pageAttempts_;
  std::vector<uint64_t> page(fetchingSecurityIDs_.begin() + fetchingIndex_,
                             fetchingSecurityIDs_.begin() + fetchingIndex_ + n);
  fetchingIndex_ += n;
  writeCommand(
      JQShortDataCommandStocksDetail, false, platform::Value(),
      [page = std::move(page)](util_byteios_net& w) {
        w.write_be(static_cast<uint32_t>(page.size()));
        for (uint64_t ID : page) w.write_be(ID);
      },
      nullptr);
}

// pageAttempts_ counts sends, the first one included: failures after sends 1 and 2 send the page
// again, and a failure after send 3 gives up. Pages written earlier stay in the table, but the
// refresh counts as incomplete.
void JQShortHandler::retryStocksDetailPage(const char* why) {
  if (pageAttempts_ < kMaxPageAttempts) {
    LOG_WARN("[{}] 6083 page from {} sent again ({}): {}", name(), pageStart_, pageAttempts_, why);
    fetchingIndex_ = pageStart_;
    getStocksDetail();
    return;
  }
  LOG_ERROR("[{}] 6083 page from {} failed {} times ({}); the stock list keeps its sequence", name(), pageStart_,
            pageAttempts_, why);
  finishStockList(false);
}

void JQShortHandler::getStocksDetailDecode(jw_packer& packer) {
  // An empty ID list means that no page is awaited, as after a refresh that has ended.
  if (!currentTaskOfType(JQShortHandlerTaskTypeStockList) || fetchingSecurityIDs_.empty()) return;
  auto& r = packer.reader();
  uint8_t result = 1;
  if (!r.read_be(result).ok() || result != 0) return retryStocksDetailPage("error reply");
  uint8_t compressed = 0;
  if (!r.read_be(compressed).ok()) return retryStocksDetailPage("no compressed flag");
  std::vector<uint8_t> inflated;
  util_byteios_net inflatedReader;
  const auto outcome = openBody(r, compressed, inflated, inflatedReader);
  if (outcome == BlockOutcome::broken) return retryStocksDetailPage("block does not inflate");
  util_byteios_net& in = outcome == BlockOutcome::inflated ? inflatedReader : r;

  uint32_t count = 0;
  if (!in.read_be(count).ok()) return retryStocksDetailPage("no count");
  // This also bounds the reserve below: 2,200 bytes can announce at most 200 records.
  if (static_cast<uint64_t>(count) * kMinDetailRecordBytes > in.remaining())
    return retryStocksDetailPage("reply ends before its records");
  // The page is written only when every record was read in full.
  std::vector<StockRow> rows;
  rows.reserve(count);
  for (uint32_t i = 0; i < count; ++i) {
    StockRow row;
    uint8_t error = 0;
    if (!readDetailRecord(in, row, error)) return retryStocksDetailPage("record cut short");
    // A refused stock is skipped and does not cause a retry. An existing row keeps its old stamp,
    // so the delete in finishStockList() removes it if that stamp is below the fetched sequence.
    if (error != 0) {
      LOG_WARN("getStocksDetailDecode stock_id {:<16} security_err={}", static_cast<int64_t>(row.ID), error);
      continue;
    }
    rows.push_back(std::move(row));
  }

  uint32_t saved = 0;
  std::string dbError;
  const uint32_t updatedTime = fetchStockSequence_;
  appData()->performTransaction([&](sqlite3* db) {
    // The sixteen placeholders follow the column order, and the bind numbers below must follow
    // both. debug is fixed at 0, which puts these rows within reach of the delete at the end of a
    // refresh.
    StockListStatement insert(
        db,
        "INSERT OR REPLACE INTO Stock(ID, code, marketID, marketType, listingTime, stockType, en, zh, "
        "hk, keyword, unit, spreadKey, underlineID, warrantType, plateIDs, updatedTime, debug) "
        "VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,0);");
    if (!insert) {
      dbError = sqlite3_errmsg(db);
      return false;
    }
    sqlite3_stmt* st = insert.get();
    for (const auto& row : rows) {
      sqlite3_reset(st);
      // The unsigned ID is stored as SQLite's signed integer; the 6082 update casts it the same
      // way, so both address the same row.
      sqlite3_bind_int64(st, 1, static_cast<sqlite3_int64>(row.ID));
      // SQLITE_TRANSIENT makes SQLite take its own copy of the text.
      sqlite3_bind_text(st, 2, row.code.data(), static_cast<int>(row.code.size()), SQLITE_TRANSIENT);
      sqlite3_bind_int(st, 3, row.marketID);
      sqlite3_bind_int64(st, 4, row.marketType);
      sqlite3_bind_int64(st, 5, row.listingTime);
      sqlite3_bind_int(st, 6, row.stockType);
      sqlite3_bind_text(st, 7, row.en.data(), static_cast<int>(row.en.size()), SQLITE_TRANSIENT);
      sqlite3_bind_text(st, 8, row.zh.data(), static_cast<int>(row.zh.size()), SQLITE_TRANSIENT);
      sqlite3_bind_text(st, 9, row.hk.data(), static_cast<int>(row.hk.size()), SQLITE_TRANSIENT);
      sqlite3_bind_text(st, 10, row.keyword.data(), static_cast<int>(row.keyword.size()), SQLITE_TRANSIENT);
      sqlite3_bind_int64(st, 11, row.unit);
      sqlite3_bind_int(st, 12, row.spreadKey);
      sqlite3_bind_int64(st, 13, static_cast<sqlite3_int64>(row.underlineID));
      sqlite3_bind_int(st, 14, row.warrantType);
      sqlite3_bind_text(st, 15, row.plateIDs.data(), static_cast<int>(row.plateIDs.size()), SQLITE_TRANSIENT);
      sqlite3_bind_int64(st, 16, updatedTime);
      if (sqlite3_step(st) == SQLITE_DONE)
        ++saved;
      else
        dbError = sqlite3_errmsg(db);
    }
    appData()->syncSearchIndex(db, true);
    return true;
  });
  if (!dbError.empty() || saved != rows.size()) {
    LOG_ERROR("Save Stock Error: {} stock count={} saveCount={}", dbError, count, saved);
  }
  savedRows_ += saved;
  // The page has been handled, so the next one gets its full number of sends.
  pageAttempts_ = 0;

  if (fetchingIndex_ < fetchingSecurityIDs_.size()) {
    getStocksDetail();
    return;
  }
  finishStockList(true);
}

// Closes the refresh. When complete, it deletes the rows that were neither confirmed nor written
// under this sequence, then moves the local sequence forward. Otherwise it deletes nothing and
// keeps the old sequence: the missing pages were never fetched, so their rows still carry old
// stamps and would be lost, and the next refresh has to ask for them again.
void JQShortHandler::finishStockList(bool complete) {
  if (complete) {
    appData()->performTransaction([&](sqlite3* db) {
      StockListStatement remove(db, "DELETE FROM Stock WHERE debug=0 AND updatedTime < ?");
      if (!remove) return false;
      sqlite3_bind_int64(remove.get(), 1, fetchStockSequence_);
      if (sqlite3_step(remove.get()) != SQLITE_DONE) return false;
      appData()->syncSearchIndex(db);
      return true;
    });
    appData()->setStocklistSequence(fetchStockSequence_);
  } else {
    // The pages written before the failure.
    appData()->performTransaction([this](sqlite3* db) {
      appData()->syncSearchIndex(db);
      return true;
    });
  }
  fetchingSecurityIDs_.clear();
  fetchingSecurityIDs_.shrink_to_fit();
  fetchingIndex_ = 0;
  // Remembered here because the counter is cleared before the task ends, while the notification is
  // decided only after that.
  const bool wrote = savedRows_ > 0;
  savedRows_ = 0;
  finishCurrentTask();
  // The pages written may have replaced stock rows: observers re-link.
  if (wrote) postNotificationNameInGCDMainQueue(kJQNotifyStockListUpdated, nullptr, {});
}
