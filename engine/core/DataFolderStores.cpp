#include "engine/core/DataFolderStores.h"

#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <utility>

#include "engine/core/AppDatabaseSchema.h"
#include "engine/core/IssuerConfigFile.h"
#include "engine/core/JQAccount.h"
#include "engine/core/JQShortHandler.h"
#include "engine/core/NSPathEx.h"
#include "engine/core/PrivateDatabase.h"
#include "engine/core/StockSearchIndex.h"
#include "platform/AtomicFile.h"
#include "platform/CborSalvage.h"
#include "platform/DamagedFiles.h"
#include "platform/DataFolderLock.h"
#include "platform/KeyedArchive.h"
#include "platform/Log.h"
#include "platform/MainQueue.h"
#include "platform/NotificationCenter.h"
#include "platform/Paths.h"
#include "platform/PrivateFiles.h"
#include "platform/Resources.h"
#include "platform/UserDefaults.h"

#include <fmt/format.h>

namespace {

namespace fs = std::filesystem;

constexpr const char* const kDatabaseCompanions[] = {"-wal", "-shm", "-journal"};
// A wal-index in use is whole blocks of this size; anything shorter is left
// over from a process that could not grow it (a full disk).
constexpr off_t kWalIndexBlock = 32768;

// Columns of a table that the code reads and writes.
struct TableColumns {
  const char* table;
  const char* columns;
  const char* create;  // makes it on a new file, for the tables that are copied over
};

struct DatabaseSpec {
  DataStore store;
  const char* seed;    // application resource ("<seed>.db"), or nullptr
  const char* schema;  // gives a new file its tables when there is no seed
  std::vector<TableColumns> required;
  // Present or not; when present, with these columns.
  std::vector<TableColumns> optional;
  // The user's own rows, copied from a damaged file into the new one.
  std::vector<TableColumns> usersRows;
  // Files up to this size get SQLite's quick_check; larger ones a lighter
  // look (0: always quick_check), so a large cache costs little at start.
  off_t quickCheckUpTo;
  // An index made from the other tables (the stock search's): checked on
  // its own, since quick_check does not read inside it, and made again from
  // its tables when damaged.
  const char* derivedTable = nullptr;
  const char* derivedCheck = nullptr;
  bool (*rebuildDerived)(sqlite3* db) = nullptr;
};

constexpr const char* kWatchlistCreate =
    "CREATE TABLE IF NOT EXISTS Watchlist(userID INTEGER, ID INTEGER,  sequence INTEGER, price INTEGER,"
    "          lastClosePrice INTEGER, PRIMARY KEY(userID,ID));";
constexpr const char* kIndicatorSettingCreate =
    "CREATE TABLE IF NOT EXISTS KLineIndicatorSetting(indicatorType INTEGER PRIMARY KEY, setting BLOB)";

const DatabaseSpec& databaseSpec(DataStore store) {
  // Without the seed the stock list starts empty at sequence 0, and the
  // stock-list refresh fetches all of it.
  static const std::string kApplicationSchema = std::string(app_database::kCreate) + stock_search_index::kCreate;
  static const DatabaseSpec kApplication{
      DataStore::kApplicationDatabase,
      "appdata",
      kApplicationSchema.c_str(),
      {{"Stock",
        "ID, code, marketID, marketType, listingTime, stockType, en, zh, hk, keyword, unit, spreadKey, underlineID, "
        "warrantType, plateIDs, updatedTime, debug",
        nullptr},
       {"DBInfo", "tableName, version", nullptr}},
      {{"Watchlist", "userID, ID, sequence, price, lastClosePrice", nullptr},
       {"KLineIndicatorSetting", "indicatorType, setting", nullptr}},
      {{"Watchlist", "userID, ID, sequence, price, lastClosePrice", kWatchlistCreate},
       {"KLineIndicatorSetting", "indicatorType, setting", kIndicatorSettingCreate}},
      0,
      "StockSearch",
      "INSERT INTO StockSearch(StockSearch) VALUES ('integrity-check')",
      &stock_search_index::rebuild};
  static const DatabaseSpec kChart{
      DataStore::kChartCache,
      "chart_data_table",
      "CREATE TABLE IF NOT EXISTS ChartData (stockID INTEGER, chartType INTEGER, updatedTime INTEGER, "
      "stockName TEXT, chartData BLOB, UNIQUE(stockID, chartType))",
      {{"ChartData", "stockID, chartType, updatedTime, stockName, chartData", nullptr}},
      {},
      {},
      16 << 20};
  static const DatabaseSpec kTimes{
      DataStore::kTradingTimes,
      "market_time_table",
      "CREATE TABLE IF NOT EXISTS tradeTimeTable (marketID INTEGER NOT NULL, chartType INTEGER NOT NULL,"
      " tradeTimeTable BLOB, UNIQUE(marketID, chartType))",
      {{"tradeTimeTable", "marketID, chartType, tradeTimeTable", nullptr}},
      {},
      {},
      0};
  switch (store) {
    case DataStore::kChartCache: return kChart;
    case DataStore::kTradingTimes: return kTimes;
    default: return kApplication;
  }
}

bool lstatMissing(const fs::path& file) {
  struct stat st {};
  return ::lstat(file.c_str(), &st) != 0 && errno == ENOENT;
}

// An SQLite result that says the disk or the system is in the way, not that
// the file is damaged: such a file is never moved aside.
bool isTrouble(int rc) {
  switch (rc & 0xFF) {
    case SQLITE_IOERR:
    case SQLITE_FULL:
    case SQLITE_CANTOPEN:
    case SQLITE_READONLY:
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
    case SQLITE_NOMEM:
    case SQLITE_PERM: return true;
    default: return false;
  }
}

struct Check {
  bool sound = true;
  bool trouble = false;
  std::string why;
};

bool tableExists(sqlite3* db, const char* table) {
  sqlite3_stmt* st = nullptr;
  bool found = false;
  if (sqlite3_prepare_v2(db, "SELECT 1 FROM sqlite_master WHERE type='table' AND name=? COLLATE NOCASE", -1, &st,
                         nullptr) == SQLITE_OK) {
    sqlite3_bind_text(st, 1, table, -1, SQLITE_STATIC);
    found = sqlite3_step(st) == SQLITE_ROW;
  }
  sqlite3_finalize(st);
  return found;
}

// Runs `sql` to its end; a row of quick_check other than "ok" is damage.
Check runCheck(sqlite3* db, const std::string& sql, bool quickCheck) {
  Check check;
  sqlite3_stmt* st = nullptr;
  int rc = sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr);
  if (rc == SQLITE_OK) {
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
      if (!quickCheck) continue;
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
      if (text == nullptr || std::string_view(text) != "ok") {
        check.sound = false;
        check.why = text ? text : "quick_check gave no answer";
        break;
      }
    }
    if (rc == SQLITE_DONE) rc = SQLITE_OK;
  }
  if (check.sound && rc != SQLITE_OK && rc != SQLITE_ROW) {
    check.sound = false;
    check.trouble = isTrouble(sqlite3_extended_errcode(db));
    check.why = sqlite3_errmsg(db);
  }
  sqlite3_finalize(st);
  return check;
}

Check checkContent(sqlite3* db, const DatabaseSpec& spec, off_t size) {
  const bool thorough = spec.quickCheckUpTo == 0 || size <= spec.quickCheckUpTo;
  if (thorough) {
    if (Check c = runCheck(db, "PRAGMA quick_check", true); !c.sound) return c;
  }
  for (const auto& t : spec.required) {
    // A whole pass over the first table reads every page of its tree.
    const std::string sql = !thorough && &t == &spec.required.front()
                                ? fmt::format("SELECT count(*) FROM {}", t.table)
                                : fmt::format("SELECT {} FROM {} LIMIT 0", t.columns, t.table);
    if (Check c = runCheck(db, sql, false); !c.sound) return c;
    if (!thorough) {
      if (Check c = runCheck(db, fmt::format("SELECT {} FROM {} LIMIT 0", t.columns, t.table), false); !c.sound)
        return c;
    }
  }
  for (const auto& t : spec.optional) {
    if (!tableExists(db, t.table)) continue;
    if (Check c = runCheck(db, fmt::format("SELECT {} FROM {} LIMIT 0", t.columns, t.table), false); !c.sound) return c;
  }
  return {};
}

struct Opened {
  sqlite3* db = nullptr;
  int rc = SQLITE_OK;
  // Empty when the file is sound (or only the disk is in the way).
  std::string damage;
  // A derived index was damaged and has been made again.
  std::string repaired;
};

// The derived index of a sound file: made again from its tables when it does
// not pass its own check. Why it was made again, or `damage` when it could
// not be.
std::string checkDerived(const DatabaseSpec& spec, sqlite3* db, std::string* damage) {
  if (spec.derivedTable == nullptr || !tableExists(db, spec.derivedTable)) return {};
  const Check check = runCheck(db, spec.derivedCheck, false);
  if (check.sound || check.trouble) return {};
  const bool rebuilt = sqlite3_exec(db, "BEGIN;", nullptr, nullptr, nullptr) == SQLITE_OK && spec.rebuildDerived(db) &&
                       sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr) == SQLITE_OK;
  if (!rebuilt) {
    sqlite3_exec(db, "ROLLBACK;", nullptr, nullptr, nullptr);
    *damage = check.why;
    return {};
  }
  return fmt::format("{} made again ({})", spec.derivedTable, check.why);
}

Opened openChecked(const DatabaseSpec& spec, const fs::path& file) {
  Opened out;
  struct stat st {};
  if (::stat(file.c_str(), &st) != 0) {
    out.rc = SQLITE_CANTOPEN;
    // Missing is not damaged; a link that leads nowhere readable is.
    if (errno != ENOENT || !lstatMissing(file)) out.damage = std::strerror(errno);
    return out;
  }
  if (!S_ISREG(st.st_mode)) {
    out.rc = SQLITE_CANTOPEN;
    out.damage = "not a file";
    return out;
  }
  const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX;
  for (bool exclusive : {false, true}) {
    sqlite3* db = nullptr;
    out.rc = openPrivateDatabase(file, flags, &db);
    if (out.rc != SQLITE_OK) {
      out.damage = db ? sqlite3_errmsg(db) : "cannot open";
      if (isTrouble(out.rc) && out.rc != SQLITE_CANTOPEN) out.damage.clear();
      sqlite3_close(db);
      return out;
    }
    sqlite3_busy_timeout(db, 2000);
    // Without room for the shared memory of its write-ahead log a database
    // still reads in exclusive locking mode, which keeps that memory in the
    // process; the folder lock makes this process its only user.
    if (exclusive) sqlite3_exec(db, "PRAGMA locking_mode=EXCLUSIVE;", nullptr, nullptr, nullptr);
    Check check = checkContent(db, spec, st.st_size);
    if (check.sound) {
      std::string damage;
      out.repaired = checkDerived(spec, db, &damage);
      if (!damage.empty()) check = {false, false, damage};
    }
    if (check.sound || (check.trouble && exclusive)) {
      if (!check.sound) LOG_ERROR("{} is in trouble ({}); kept as it is", file.string(), check.why);
      if (exclusive && check.sound) LOG_WARN("{} opened without shared memory (disk full?)", file.string());
      out.db = db;
      return out;
    }
    sqlite3_close(db);
    if (!check.trouble) {
      out.rc = SQLITE_CORRUPT;
      out.damage = check.why;
      return out;
    }
  }
  return out;
}

enum class Installed { kNothing, kSeed, kEmpty };

// The seed copied in whole, or the schema made, never half a file.
Installed installFresh(const DatabaseSpec& spec, const fs::path& file) {
  std::error_code ec;
  fs::path temp = file;
  temp += ".installing";
  fs::remove(temp, ec);
  if (spec.seed != nullptr) {
    if (const auto seed = platform::resourcePath(spec.seed, "db")) {
      std::string error;
      if (platform::copyPrivateFile(*seed, temp, &error)) {
        fs::rename(temp, file, ec);
        if (!ec) return Installed::kSeed;
        error = ec.message();
      }
      fs::remove(temp, ec);
      LOG_WARN("cannot install the seed {}: {}", seed->string(), error);
    } else {
      LOG_WARN("the seed \"{}.db\" is missing", spec.seed);
    }
  }
  if (spec.schema == nullptr) return Installed::kNothing;
  sqlite3* db = nullptr;
  bool made = openPrivateDatabase(temp, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, &db) == SQLITE_OK &&
              sqlite3_exec(db, spec.schema, nullptr, nullptr, nullptr) == SQLITE_OK;
  if (!made) LOG_WARN("cannot make {}: {}", file.string(), db ? sqlite3_errmsg(db) : "no memory");
  sqlite3_close(db);
  if (made) {
    fs::rename(temp, file, ec);
    made = !ec;
  }
  if (!made) fs::remove(temp, ec);
  return made ? Installed::kEmpty : Installed::kNothing;
}

// When not even the seed can be copied (a full disk), the program reads the
// seed where it lies, unchanged: searches and lookups work, writes fail.
sqlite3* openSeedInPlace(const DatabaseSpec& spec) {
  if (spec.seed == nullptr) return nullptr;
  const auto seed = platform::resourcePath(spec.seed, "db");
  if (!seed) return nullptr;
  std::string uri = "file:";
  for (char c : seed->string()) {
    if (c == '%' || c == '?' || c == '#')
      uri += fmt::format("%{:02X}", static_cast<unsigned char>(c));
    else
      uri += c;
  }
  uri += "?immutable=1";
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(uri.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_FULLMUTEX, nullptr) !=
      SQLITE_OK) {
    sqlite3_close(db);
    return nullptr;
  }
  LOG_ERROR("reading the seed {} in place: nothing will be stored", seed->string());
  return db;
}

// The columns a table has in `db`, each with whether it is part of the key;
// none when the table cannot be read.
std::vector<std::pair<std::string, bool>> tableInfo(sqlite3* db, const char* table) {
  std::vector<std::pair<std::string, bool>> columns;
  sqlite3_stmt* info = nullptr;
  if (sqlite3_prepare_v2(db, fmt::format("PRAGMA table_info({})", table).c_str(), -1, &info, nullptr) == SQLITE_OK) {
    while (sqlite3_step(info) == SQLITE_ROW) {
      const auto* name = sqlite3_column_text(info, 1);
      if (name) columns.emplace_back(reinterpret_cast<const char*>(name), sqlite3_column_int(info, 5) > 0);
    }
  }
  sqlite3_finalize(info);
  return columns;
}

// Of the columns the code copies, those the damaged copy has too, joined for
// SQL; empty when it lacks one of the new table's key columns (its rows could
// not be told apart).
std::string sharedColumns(const TableColumns& t, sqlite3* from, sqlite3* into) {
  const auto theirs = tableInfo(from, t.table);
  const auto ours = tableInfo(into, t.table);
  auto has = [](const auto& columns, std::string_view name) {
    return std::any_of(columns.begin(), columns.end(), [&](const auto& c) { return c.first == name; });
  };
  for (const auto& [name, key] : ours)
    if (key && !has(theirs, name)) return {};
  std::string shared;
  std::string_view rest = t.columns;
  while (!rest.empty()) {
    const size_t comma = rest.find(',');
    std::string_view name = rest.substr(0, comma);
    rest = comma == std::string_view::npos ? std::string_view{} : rest.substr(comma + 1);
    while (!name.empty() && name.front() == ' ') name.remove_prefix(1);
    while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
    if (!name.empty() && has(theirs, name)) {
      if (!shared.empty()) shared += ", ";
      shared += name;
    }
  }
  return shared;
}

// Copies the user's rows that still read from the damaged copy; a damaged
// page ends a table's copy with the rows read before it.
size_t copyUsersRows(const DatabaseSpec& spec, const fs::path& aside, sqlite3* into) {
  if (spec.usersRows.empty() || into == nullptr) return 0;
  // Reading a copy in write-ahead mode makes its "-wal" and "-shm" when it
  // has none; those go again after the read, leaving the copy as it was.
  std::vector<fs::path> made;
  for (const char* suffix : {"-wal", "-shm"}) {
    fs::path companion = aside;
    companion += suffix;
    if (lstatMissing(companion)) made.push_back(companion);
  }
  auto tidy = [&] {
    std::error_code ec;
    for (const auto& companion : made) fs::remove(companion, ec);
  };
  sqlite3* from = nullptr;
  if (sqlite3_open_v2(aside.c_str(), &from, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    sqlite3_close(from);
    tidy();
    return 0;
  }
  size_t copied = 0;
  sqlite3_exec(into, "BEGIN;", nullptr, nullptr, nullptr);
  for (const auto& t : spec.usersRows) {
    if (sqlite3_exec(into, t.create, nullptr, nullptr, nullptr) != SQLITE_OK) continue;
    // A copy from an older program may lack a column: the columns both
    // files have are copied, as long as they hold the row's key.
    const std::string shared = sharedColumns(t, from, into);
    if (shared.empty()) continue;
    sqlite3_stmt* read = nullptr;
    if (sqlite3_prepare_v2(from, fmt::format("SELECT {} FROM {}", shared, t.table).c_str(), -1, &read, nullptr) !=
        SQLITE_OK) {
      sqlite3_finalize(read);
      continue;
    }
    const int columns = sqlite3_column_count(read);
    std::string marks;
    for (int i = 0; i < columns; ++i) marks += i ? ",?" : "?";
    sqlite3_stmt* write = nullptr;
    if (sqlite3_prepare_v2(into,
                           fmt::format("INSERT OR REPLACE INTO {}({}) VALUES ({})", t.table, shared, marks).c_str(), -1,
                           &write, nullptr) == SQLITE_OK) {
      while (sqlite3_step(read) == SQLITE_ROW) {
        for (int i = 0; i < columns; ++i) sqlite3_bind_value(write, i + 1, sqlite3_column_value(read, i));
        if (sqlite3_step(write) == SQLITE_DONE) ++copied;
        sqlite3_reset(write);
        sqlite3_clear_bindings(write);
      }
    }
    sqlite3_finalize(write);
    sqlite3_finalize(read);
  }
  if (sqlite3_exec(into, "COMMIT;", nullptr, nullptr, nullptr) != SQLITE_OK) {
    sqlite3_exec(into, "ROLLBACK;", nullptr, nullptr, nullptr);
    copied = 0;
  }
  sqlite3_close(from);
  tidy();
  return copied;
}

// A cache's damaged file goes; what is not a file is kept aside (it was not
// ours to delete).
void removeDamagedCache(const fs::path& file) {
  struct stat st {};
  std::error_code ec;
  if (::lstat(file.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) {
    platform::moveDamagedAside(file, kDatabaseCompanions);
    return;
  }
  fs::remove(file, ec);
  for (const char* suffix : kDatabaseCompanions) {
    fs::path companion = file;
    companion += suffix;
    fs::remove(companion, ec);
  }
}

// A wal-index too short to be one is removed before the database opens, so
// a full disk's leftover is cleaned once space returns. Only while this
// process holds the data folder: no other process can have the file open.
void removeStraySharedMemory(const fs::path& file) {
  if (!platform::DataFolderLock::isHeld(platform::dataRoot())) return;
  fs::path shm = file;
  shm += "-shm";
  struct stat st {};
  if (::lstat(shm.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size >= kWalIndexBlock) return;
  if (::unlink(shm.c_str()) == 0) LOG_INFO("removed the leftover {} ({} bytes)", shm.string(), st.st_size);
}

const char* versionKeyOf(DataStore store) {
  switch (store) {
    case DataStore::kErrorTexts: return "JQErrorCodeVersion";
    case DataStore::kSpreads: return kJQSpreadsClientSequence;
    case DataStore::kHkPlates: return "kJQPlateListClientSequenceOfMarket1";
    case DataStore::kUsPlates: return "kJQPlateListClientSequenceOfMarket2";
    default: return nullptr;
  }
}

// A damaged downloaded file goes; a folder in its place is kept aside.
void removeDamagedFile(const fs::path& file) {
  struct stat st {};
  std::error_code ec;
  if (::lstat(file.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    platform::moveDamagedAside(file);
    return;
  }
  fs::remove(file, ec);
}

}  // namespace

std::shared_ptr<DataFolderStores> DataFolderStores::create(std::shared_ptr<const platform::Disk> disk) {
  std::shared_ptr<DataFolderStores> stores(new DataFolderStores(std::move(disk)));
  stores->watchWrites();
  return stores;
}

DataFolderStores::DataFolderStores(std::shared_ptr<const platform::Disk> disk)
    : disk_(disk ? std::move(disk) : platform::Disk::system()) {
  const auto& report = platform::UserDefaults::openStandardUserDefaults(disk_).loadReport();
  if (report.state == platform::UserDefaults::LoadReport::State::kDamaged) {
    notice({DataStore::kSettings, report.keptEntries ? StoreNotice::What::kPartlyKept : StoreNotice::What::kReset});
    mended(DataStore::kSettings, fmt::format("{}; {} entries kept", report.error, report.keptEntries));
  }
}

DataFolderStores::~DataFolderStores() = default;

// Held weakly: a write finishing on another thread as the stores go reports
// to nobody.
void DataFolderStores::watchWrites() {
  std::weak_ptr<DataFolderStores> weak = weak_from_this();
  platform::setWriteObserver([weak, settings = platform::UserDefaults::standardUserDefaults().file(),
                              accounts = JQAccount::accountsFile()](const fs::path& path, int errorNumber) {
    auto self = weak.lock();
    if (!self) return;
    if (path == settings) {
      self->noteWrite(DataStore::kSettings, errorNumber);
    } else if (path == accounts) {
      self->noteWrite(DataStore::kAccounts, errorNumber);
    }
  });
}

StoreKind DataFolderStores::kindOf(DataStore store) {
  switch (store) {
    case DataStore::kSettings:
    case DataStore::kAccounts:
    case DataStore::kApplicationDatabase:
    case DataStore::kWatchList: return StoreKind::kUsersOwn;
    case DataStore::kChartCache:
    case DataStore::kTradingTimes: return StoreKind::kCache;
    default: return StoreKind::kDownloaded;
  }
}

const char* DataFolderStores::nameOf(DataStore store) {
  switch (store) {
    case DataStore::kSettings: return "UserDefaults.cbor";
    case DataStore::kAccounts: return "accounts.dat";
    case DataStore::kApplicationDatabase: return "appdatav4.db";
    case DataStore::kWatchList: return "watch list";
    case DataStore::kChartCache: return "chart_data_table_03.db";
    case DataStore::kTradingTimes: return "market_time_table_03.db";
    case DataStore::kErrorTexts: return "errors.dat";
    case DataStore::kSpreads: return "spreads.dat";
    case DataStore::kIssuers: return "configFile_1.dat";
    case DataStore::kHkPlates: return "hk_plate_list_ids.dat";
    case DataStore::kUsPlates: return "us_plate_list_ids.dat";
  }
  return "?";
}

// ---- databases

int DataFolderStores::openDatabase(DataStore store, const fs::path& file, sqlite3** db) {
  *db = nullptr;
  const DatabaseSpec& spec = databaseSpec(store);
  removeStraySharedMemory(file);
  const bool usersOwn = kindOf(store) == StoreKind::kUsersOwn;
  // What the user is told of a store of theirs that started without its
  // seed, or that could not be opened at all.
  auto tell = [&](Installed installed, sqlite3* opened) {
    if (!usersOwn) return;
    if (opened == nullptr) {
      notice({store, StoreNotice::What::kUnavailable});
    } else if (installed == Installed::kEmpty && spec.seed != nullptr) {
      notice({store, StoreNotice::What::kNoSeed});
    }
  };
  Installed installed = Installed::kNothing;
  if (lstatMissing(file)) installed = installFresh(spec, file);
  Opened opened = openChecked(spec, file);
  if (!opened.repaired.empty()) {
    LOG_WARN("{}: {}", file.string(), opened.repaired);
    mended(store, opened.repaired);
  }
  if (opened.damage.empty()) {
    if (opened.db == nullptr && lstatMissing(file)) opened.db = openSeedInPlace(spec);
    tell(installed, opened.db);
    *db = opened.db;
    return opened.db ? SQLITE_OK : opened.rc;
  }

  const std::string damage = opened.damage;
  std::optional<fs::path> aside;
  if (usersOwn) {
    std::string error;
    aside = platform::moveDamagedAside(file, kDatabaseCompanions, &error);
    if (!aside) {
      // Nothing is thrown away that cannot be kept: the file stays as it is.
      LOG_ERROR("{} is damaged ({}) and cannot be moved aside: {}", file.string(), damage, error);
      return opened.rc;
    }
  } else {
    removeDamagedCache(file);
  }
  installed = installFresh(spec, file);
  opened = openChecked(spec, file);
  if (!opened.damage.empty()) LOG_ERROR("{} is still damaged after a new start: {}", file.string(), opened.damage);
  if (opened.db == nullptr && lstatMissing(file)) opened.db = openSeedInPlace(spec);
  if (aside) {
    const size_t rows = copyUsersRows(spec, *aside, opened.db);
    LOG_ERROR("{} was damaged ({}): kept as {}, started again from the seed with {} of the user's rows", file.string(),
              damage, aside->string(), rows);
    mended(store, fmt::format("{}; {} rows kept", damage, rows));
    // Rebuilt only when there is a store to show for it.
    if (opened.db != nullptr) notice({store, StoreNotice::What::kRebuilt});
    tell(installed, opened.db);
  } else {
    LOG_WARN("{} was damaged ({}): replaced by an empty one", file.string(), damage);
    mended(store, damage);
  }
  *db = opened.db;
  return opened.db ? SQLITE_OK : opened.rc;
}

// ---- downloaded tables

std::optional<nlohmann::json> DataFolderStores::readDownloadedTable(
    DataStore store, const fs::path& file, const std::function<bool(const nlohmann::json&)>& fits) {
  auto& defaults = platform::UserDefaults::standardUserDefaults();
  const char* key = versionKeyOf(store);
  auto dropKey = [&] {
    if (key == nullptr || !defaults.objectForKey(key)) return;
    defaults.removeObjectForKey(key);
    defaults.synchronize();
  };
  if (lstatMissing(file)) {
    // Without the file the version held means nothing.
    dropKey();
    return std::nullopt;
  }
  auto value = platform::KeyedArchive::unarchiveValueWithFile(file);
  if (value && fits(*value)) return value;
  removeDamagedFile(file);
  dropKey();
  LOG_WARN("{} does not read: removed, downloaded whole at the next connection", file.string());
  mended(store, "unreadable");
  return std::nullopt;
}

bool DataFolderStores::dropUnreadableIssuerFile() {
  const int fileID = 1;
  const fs::path file = IssuerConfigFile::storedFilePath(fileID);
  if (lstatMissing(file) || IssuerConfigFile::readStoredFile(fileID)) return false;
  removeDamagedFile(file);
  auto& defaults = platform::UserDefaults::standardUserDefaults();
  defaults.removeObjectForKey(IssuerConfigFile::stampKey(fileID));
  defaults.synchronize();
  LOG_WARN("{} does not read: removed with its stamp", file.string());
  mended(DataStore::kIssuers, "unreadable");
  return true;
}

// ---- the remembered accounts

bool DataFolderStores::writeAccounts(const std::vector<std::shared_ptr<JQAccount>>& accounts, const fs::path& file) {
  std::string error;
  if (platform::writeFileAtomically(file, platform::KeyedArchive::archivedDataWithRootObjects(accounts), &error,
                                    *disk_))
    return true;
  LOG_ERROR("cannot write the remembered accounts: {}", error);
  return false;
}

std::optional<std::vector<std::shared_ptr<JQAccount>>> DataFolderStores::readAccounts() {
  const fs::path file = JQAccount::accountsFile();
  if (lstatMissing(file)) return std::nullopt;
  std::string error;
  auto bytes = platform::readWholeFile(file, platform::KeyedArchive::kMaxFileBytes, &error);
  if (bytes) {
    if (auto accounts = platform::KeyedArchive::unarchiveObjects<JQAccount>(*bytes)) return accounts;
    error = "not an archive of accounts";
  }
  std::vector<std::shared_ptr<JQAccount>> kept;
  if (bytes) {
    const auto items = platform::salvageCborItems(*bytes, [](const nlohmann::json& item) {
      if (!item.is_object() || !item.contains("$keys")) return false;
      const auto name = item.find("$class");
      return name != item.end() && name->is_string() && *name == "JQAccount";
    });
    for (const auto& item : items) {
      auto account = std::dynamic_pointer_cast<JQAccount>(platform::KeyedUnarchiver::objectFromNode(item));
      if (!account) continue;
      bool seen = false;
      for (const auto& k : kept) seen = seen || k->isEqual(*account);
      if (!seen) kept.push_back(std::move(account));
    }
  }
  std::string moveError;
  const auto aside = platform::moveDamagedAside(file, {}, &moveError);
  if (!aside) {
    LOG_ERROR("{} is damaged ({}) and cannot be moved aside: {}", file.string(), error, moveError);
    return kept;
  }
  if (!kept.empty()) writeAccounts(kept, file);
  LOG_ERROR("{} was damaged ({}): kept as {}, {} accounts still read", file.string(), error, aside->string(),
            kept.size());
  mended(DataStore::kAccounts, fmt::format("{}; {} accounts kept", error, kept.size()));
  notice({DataStore::kAccounts, kept.empty() ? StoreNotice::What::kReset : StoreNotice::What::kPartlyKept});
  return kept;
}

std::optional<std::vector<std::shared_ptr<JQAccount>>> DataFolderStores::accounts() {
  {
    std::lock_guard lock(accountsMutex_);
    if (unsavedAccounts_) return unsavedAccounts_;
  }
  return readAccounts();
}

bool DataFolderStores::saveAccounts(const std::vector<std::shared_ptr<JQAccount>>& accounts) {
  // The archive is written atomically, so a reader never sees half a list.
  const bool ok = writeAccounts(accounts, JQAccount::accountsFile());
  // A list that could not be written (a full disk) is the list until one is.
  std::lock_guard lock(accountsMutex_);
  unsavedAccounts_ = ok ? std::nullopt : std::optional<std::vector<std::shared_ptr<JQAccount>>>(accounts);
  return ok;
}

std::shared_ptr<JQAccount> DataFolderStores::currentAccount() const {
  std::lock_guard lock(accountsMutex_);
  return currentAccount_;
}

void DataFolderStores::setCurrentAccount(std::shared_ptr<JQAccount> account) {
  std::lock_guard lock(accountsMutex_);
  currentAccount_ = std::move(account);
}

// ---- writes

void DataFolderStores::noteWrite(DataStore store, int errorNumber) {
  bool tell = false;
  {
    std::lock_guard lock(mutex_);
    if (errorNumber == 0) {
      if (failing_.erase(store) != 0) LOG_INFO("{} is written again", nameOf(store));
      return;
    }
    tell = failing_.empty();
    if (!failing_.insert(store).second) return;
  }
  LOG_ERROR("{} not written: {}; the program goes on with what it holds", nameOf(store), std::strerror(errorNumber));
  if (tell) {
    const bool full = errorNumber == ENOSPC || errorNumber == EDQUOT;
    notice({store, full ? StoreNotice::What::kNotSavedFull : StoreNotice::What::kNotSaved});
  }
}

void DataFolderStores::noteWatchListWrite(int sqliteCode) {
  const int primary = sqliteCode & 0xFF;
  noteWrite(DataStore::kWatchList, primary == SQLITE_OK ? 0 : primary == SQLITE_FULL ? ENOSPC : EIO);
}

bool DataFolderStores::writeFailing(DataStore store) const {
  std::lock_guard lock(mutex_);
  return failing_.count(store) != 0;
}

// ---- notices

void DataFolderStores::notice(StoreNotice notice) {
  {
    std::lock_guard lock(mutex_);
    notices_.push_back(notice);
  }
  platform::mainQueue()->async(
      [] { platform::NotificationCenter::defaultCenter().post(kJQNotifyDataStoreNotice, nullptr); });
}

void DataFolderStores::mended(DataStore store, const std::string& what) {
  std::lock_guard lock(mutex_);
  mends_.push_back(fmt::format("{}: {}", nameOf(store), what));
}

std::vector<StoreNotice> DataFolderStores::takeNotices() {
  std::lock_guard lock(mutex_);
  return std::exchange(notices_, {});
}

bool DataFolderStores::hasNotices() const {
  std::lock_guard lock(mutex_);
  return !notices_.empty();
}

std::vector<std::string> DataFolderStores::mends() const {
  std::lock_guard lock(mutex_);
  return mends_;
}
