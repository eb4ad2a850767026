/*
 * Keeps text records in a single SQLite table, one for each pair of kind and user ID. open()
 * prepares the folder, drops the old files when a fresh start is asked for, checks the database
 * and sets a damaged one aside; the store then owns the connection and closes it when destroyed.
 * Reads and writes share that connection under mutex_, one call at a time. SQLite failures are not
 * thrown: reads come back empty, and save() and erase() return false.
 */
#include "devbroker/BrokerStateStore.h"

#include "platform/Log.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <chrono>
#include <system_error>

namespace devbroker {

namespace {

// The primary key allows one row for a kind and user, which is what lets save() replace a record
// instead of adding a second.
constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS broker_state (kind TEXT NOT NULL, user_id INTEGER NOT NULL, record TEXT NOT NULL,"
    " PRIMARY KEY (kind, user_id))";

bool exec(sqlite3* db, const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

// The file opened and its table checked; nullptr when it is not a state file.
sqlite3* openChecked(const std::filesystem::path& file, std::string* why) {
  sqlite3* db = nullptr;
  const int rc =
      sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, nullptr);
  if (rc != SQLITE_OK) {
    // SQLite usually hands back a connection even when opening fails, and it must still be closed.
    // Only when there is none does the text come from the bare result code.
    if (why) *why = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    sqlite3_close(db);
    return nullptr;
  }
  sqlite3_busy_timeout(db, 2000);
  sqlite3_stmt* check = nullptr;
  // Opening alone proves little, since SQLite reads the file only when a statement needs it.
  // Creating the table brings out a file that is no database, and quick_check then looks for
  // damage inside; it answers with the single row "ok" when it finds none.
  bool ok = exec(db, kSchema) && sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &check, nullptr) == SQLITE_OK &&
            sqlite3_step(check) == SQLITE_ROW;
  if (ok) {
    const auto* verdict = reinterpret_cast<const char*>(sqlite3_column_text(check, 0));
    ok = verdict && std::string(verdict) == "ok";
  }
  sqlite3_finalize(check);
  if (!ok) {
    if (why) *why = sqlite3_errmsg(db);
    sqlite3_close(db);
    return nullptr;
  }
  return db;
}

}  // namespace

std::unique_ptr<BrokerStateStore> BrokerStateStore::open(const std::filesystem::path& file, bool fresh,
                                                         std::string* note, std::string* error) {
  std::error_code ec;
  if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
  if (fresh) {
    // The side files go too: a journal left behind could be applied to the new database of the
    // same name.
    for (const char* suffix : {"", "-journal", "-wal", "-shm"}) std::filesystem::remove(file.string() + suffix, ec);
  }
  // The mask holds for the whole process, so it is put back once both attempts to open are over.
  const mode_t previous = ::umask(077);  // the file is the user's own: 0600
  std::string why;
  sqlite3* db = openChecked(file, &why);
  if (!db && std::filesystem::exists(file, ec)) {
    // Keep the damaged file for a look, and start again beside it.
    const auto aside = file.string() + ".damaged";
    // An earlier ".damaged" file is replaced. If the rename fails, nothing is opened in its place
    // and open() reports the first error.
    std::filesystem::rename(file, aside, ec);
    if (note && !ec)
      *note = "the state file " + file.string() + " could not be read (" + why + "); kept as " + aside +
              ", starting from the fixtures";
    if (!ec) db = openChecked(file, &why);
  }
  ::umask(previous);
  if (!db) {
    if (error) *error = "cannot open the state file " + file.string() + ": " + why;
    return nullptr;
  }
  return std::unique_ptr<BrokerStateStore>(new BrokerStateStore(file, db));
}

BrokerStateStore::~BrokerStateStore() { sqlite3_close(db_); }

std::map<uint64_t, std::string> BrokerStateStore::records(std::string_view kind) const {
  std::map<uint64_t, std::string> out;
  std::lock_guard lock(mutex_);
  sqlite3_stmt* s = nullptr;
  if (sqlite3_prepare_v2(db_, "SELECT user_id, record FROM broker_state WHERE kind = ?", -1, &s, nullptr) != SQLITE_OK)
    return out;
  // The view need not end in a zero byte, so its length is passed along; SQLITE_TRANSIENT makes
  // SQLite take its own copy.
  sqlite3_bind_text(s, 1, kind.data(), static_cast<int>(kind.size()), SQLITE_TRANSIENT);
  while (sqlite3_step(s) == SQLITE_ROW) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s, 1));
    // SQLite integers are signed, so IDs from 2^63 up are stored as negative numbers; casting back
    // here restores them.
    out[static_cast<uint64_t>(sqlite3_column_int64(s, 0))] = text ? text : "";
  }
  sqlite3_finalize(s);
  return out;
}

// nullopt stands for a missing record and for a failed query alike.
std::optional<std::string> BrokerStateStore::record(std::string_view kind, uint64_t userID) const {
  std::lock_guard lock(mutex_);
  sqlite3_stmt* s = nullptr;
  if (sqlite3_prepare_v2(db_, "SELECT record FROM broker_state WHERE kind = ? AND user_id = ?", -1, &s, nullptr) !=
      SQLITE_OK)
    return std::nullopt;
  sqlite3_bind_text(s, 1, kind.data(), static_cast<int>(kind.size()), SQLITE_TRANSIENT);
  sqlite3_bind_int64(s, 2, static_cast<sqlite3_int64>(userID));
  std::optional<std::string> out;
  if (sqlite3_step(s) == SQLITE_ROW) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
    out = text ? text : "";
  }
  sqlite3_finalize(s);
  return out;
}

bool BrokerStateStore::save(std::string_view kind, uint64_t userID, const std::string& text) {
  std::lock_guard lock(mutex_);
  sqlite3_stmt* s = nullptr;
  bool ok = sqlite3_prepare_v2(db_, "INSERT OR REPLACE INTO broker_state (kind, user_id, record) VALUES (?, ?, ?)", -1,
                               &s, nullptr) == SQLITE_OK;
  if (ok) {
    sqlite3_bind_text(s, 1, kind.data(), static_cast<int>(kind.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int64(s, 2, static_cast<sqlite3_int64>(userID));
    sqlite3_bind_text(s, 3, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    ok = sqlite3_step(s) == SQLITE_DONE;
  }
  // The message belongs to the connection's latest call, so it is read before the statement is
  // finalised and while the lock keeps other calls out.
  if (!ok) LOG_ERROR("devbroker: cannot save the {} record of user {}: {}", kind, userID, sqlite3_errmsg(db_));
  sqlite3_finalize(s);
  return ok;
}

bool BrokerStateStore::erase(std::string_view kind, uint64_t userID) {
  std::lock_guard lock(mutex_);
  sqlite3_stmt* s = nullptr;
  bool ok =
      sqlite3_prepare_v2(db_, "DELETE FROM broker_state WHERE kind = ? AND user_id = ?", -1, &s, nullptr) == SQLITE_OK;
  if (ok) {
    sqlite3_bind_text(s, 1, kind.data(), static_cast<int>(kind.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int64(s, 2, static_cast<sqlite3_int64>(userID));
    // Deleting a record that doesn't exist also ends in SQLITE_DONE, so true means that it is
    // gone, not that it was there.
    ok = sqlite3_step(s) == SQLITE_DONE;
  }
  sqlite3_finalize(s);
  return ok;
}

}  // namespace devbroker
