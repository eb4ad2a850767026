// The stores of the data folder against the damages a file meets (empty,
// half, 64 random bytes in the middle, a folder in its place, a path that
// cannot be opened): each store opens sound afterwards, what was the user's
// own is kept or salvaged with a notice, a cache is replaced without one, a
// downloaded table loses its version so it is fetched whole, and a second
// start finds nothing left to mend. Then a full disk: a failed write is told
// once and loses nothing already stored, and a database still reads without
// room for its shared memory.

#include "engine/core/DataFolderStores.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <tuple>

#include "engine/core/IssuerConfigFile.h"
#include "engine/core/JQAppData.h"
#include "engine/core/JQIssuer.h"
#include "engine/core/JQShortHandler.h"
#include "engine/core/JQStock.h"
#include "engine/core/NSPathEx.h"
#include "platform/CborCodec.h"
#include "platform/DamagedFiles.h"
#include "platform/DataFolderLock.h"
#include "platform/KeyedArchive.h"
#include "platform/Paths.h"
#include "platform/PumpedMainQueue.h"
#include "platform/UserDefaults.h"
#include "tests/support/CaseData.h"
#include "tests/support/FaultyDiskVfs.h"
#include "tests/support/StoreDamage.h"
#include "tests/support/TestHome.h"

namespace {

namespace fs = std::filesystem;
using testsupport::Damage;
using What = StoreNotice::What;

fs::path local(const char* name) { return fs::path(NSPathEx::docPath()) / name; }

// Removes a store's file, its companions and the copies kept aside.
void clear(const fs::path& file) {
  std::error_code ec;
  for (const auto& copy : platform::damagedCopies(file)) fs::remove_all(copy, ec);
  fs::remove_all(file, ec);
  for (const char* suffix : {"-wal", "-shm", "-journal"}) fs::remove_all(file.string() + suffix, ec);
  for (const auto& entry : fs::directory_iterator(file.parent_path()))
    if (entry.path().filename().string().rfind(file.filename().string() + ".damaged-", 0) == 0)
      fs::remove_all(entry.path(), ec);
}

void execSql(sqlite3* db, const std::string& sql) {
  char* error = nullptr;
  ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << sql << ": " << (error ? error : "");
}

std::vector<std::vector<std::string>> rows(sqlite3* db, const std::string& sql) {
  std::vector<std::vector<std::string>> out;
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK) {
    while (sqlite3_step(st) == SQLITE_ROW) {
      std::vector<std::string> row;
      for (int i = 0; i < sqlite3_column_count(st); ++i) {
        const auto* text = sqlite3_column_text(st, i);
        row.emplace_back(text ? reinterpret_cast<const char*>(text) : "");
      }
      out.push_back(std::move(row));
    }
  }
  sqlite3_finalize(st);
  return out;
}

bool quickCheckOk(sqlite3* db) { return rows(db, "PRAGMA quick_check") == decltype(rows(db, "")){{"ok"}}; }

sqlite3* open(DataFolderStores& stores, DataStore store, const fs::path& file) {
  sqlite3* db = nullptr;
  EXPECT_EQ(stores.openDatabase(store, file, &db), SQLITE_OK);
  return db;
}

// What a store holds before the damage: the seed or a new file, with rows.
void fill(DataFolderStores& stores, DataStore store, const fs::path& file) {
  sqlite3* db = open(stores, store, file);
  ASSERT_NE(db, nullptr);
  // The test's own writes need no flush to the disk.
  execSql(db, "PRAGMA synchronous=OFF");
  execSql(db, "BEGIN");
  if (store == DataStore::kApplicationDatabase) {
    // As the program keeps it: the user's watch list and indicator
    // settings, and a write-ahead log.
    execSql(db,
            "CREATE TABLE IF NOT EXISTS Watchlist(userID INTEGER, ID INTEGER,  sequence INTEGER, price INTEGER, "
            "lastClosePrice INTEGER, PRIMARY KEY(userID,ID))");
    execSql(db,
            "INSERT INTO Watchlist SELECT 880001, ID, rowid, 380000, 377000 FROM Stock WHERE code IN "
            "('00700','00005','00939','01299','AAPL')");
    execSql(db, "CREATE TABLE IF NOT EXISTS KLineIndicatorSetting(indicatorType INTEGER PRIMARY KEY, setting BLOB)");
    execSql(db, "INSERT INTO KLineIndicatorSetting VALUES (2, x'0102030405')");
    execSql(db, "COMMIT");
    execSql(db, "PRAGMA journal_mode=WAL");
  } else {
    const bool chart = store == DataStore::kChartCache;
    for (int i = 0; i < 40; ++i) {
      execSql(db, chart ? "INSERT INTO ChartData VALUES (" + std::to_string(i) + ", 2, 100, 'x', randomblob(1500))"
                        : "INSERT INTO tradeTimeTable VALUES (" + std::to_string(i) + ", 2, randomblob(1500))");
    }
    execSql(db, "COMMIT");
  }
  sqlite3_close(db);
}

const char* tableOf(DataStore store) {
  switch (store) {
    case DataStore::kChartCache: return "ChartData";
    case DataStore::kTradingTimes: return "tradeTimeTable";
    default: return "Stock";
  }
}

// The stores of the case's data root, made when a test first asks, after
// what it prepares before the program would start.
class DataFolderStoresTest : public ::testing::Test {
 protected:
  DataFolderStores& folderStores() {
    if (!stores_) stores_ = DataFolderStores::create();
    return *stores_;
  }

 private:
  std::shared_ptr<DataFolderStores> stores_;
};

TEST_F(DataFolderStoresTest, DatabasesOpenSoundAfterEveryDamage) {
  auto& stores = folderStores();
  const std::tuple<DataStore, const char*> databases[] = {{DataStore::kApplicationDatabase, "appdatav4.db"},
                                                          {DataStore::kChartCache, "chart_data_table_03.db"},
                                                          {DataStore::kTradingTimes, "market_time_table_03.db"}};
  for (const auto& [store, name] : databases) {
    const bool usersOwn = store == DataStore::kApplicationDatabase;
    const fs::path file = local(name);
    for (const auto damage : testsupport::allDamages()) {
      SCOPED_TRACE(std::string(name) + ", " + testsupport::damageName(damage));
      clear(file);
      fill(stores, store, file);
      sqlite3* before = open(stores, store, file);
      const auto watchBefore = rows(before, "SELECT userID, ID, sequence FROM Watchlist ORDER BY ID");
      sqlite3_close(before);
      testsupport::damageFile(file, damage);
      stores.takeNotices();
      const size_t mends = stores.mends().size();

      sqlite3* db = open(stores, store, file);
      ASSERT_NE(db, nullptr);
      EXPECT_TRUE(quickCheckOk(db));
      const bool mended = stores.mends().size() == mends + 1;
      // Every damage shows, but random bytes over a cached picture's own
      // bytes: the chart coder refuses those when it reads them. In the
      // search index, where quick_check does not look, they are found by the
      // index's own check and the index is made again in place.
      if (damage != Damage::kRandomMiddle || usersOwn) {
        EXPECT_TRUE(mended);
      }
      if (usersOwn) {
        const bool reseeded = !platform::damagedCopies(file).empty();
        if (damage != Damage::kRandomMiddle) {
          EXPECT_TRUE(reseeded);
        }
        // The stock list is the seed's at once and its search index sound;
        // the user's rows that still read are kept.
        EXPECT_EQ(rows(db, "SELECT code FROM Stock WHERE code = '00700'").size(), 1u);
        execSql(db, "INSERT INTO StockSearch(StockSearch) VALUES ('integrity-check')");
        const auto watch = rows(db, "SELECT userID, ID, sequence FROM Watchlist ORDER BY ID");
        for (const auto& row : watch)
          EXPECT_NE(std::find(watchBefore.begin(), watchBefore.end(), row), watchBefore.end());
        if (!reseeded) {
          EXPECT_EQ(watch, watchBefore);
        }
        EXPECT_EQ(platform::damagedCopies(file).size(), reseeded ? 1u : 0u);
        // The copy is kept as it was, without companions the salvage's read made.
        if (reseeded) {
          EXPECT_FALSE(fs::exists(platform::damagedCopies(file).front().string() + "-shm"));
        }
        const std::vector<StoreNotice> told =
            reseeded ? std::vector<StoreNotice>{{store, What::kRebuilt}} : std::vector<StoreNotice>{};
        EXPECT_EQ(stores.takeNotices(), told);
      } else {
        // A cache starts empty, with its table, silently; only a folder is kept aside.
        execSql(db,
                std::string("INSERT OR REPLACE INTO ") + tableOf(store) +
                    (store == DataStore::kChartCache ? " VALUES (7, 2, 100, 'x', x'00')" : " VALUES (7, 2, x'00')"));
        if (mended) {
          EXPECT_EQ(rows(db, std::string("SELECT * FROM ") + tableOf(store)).size(), 1u);
        }
        EXPECT_EQ(platform::damagedCopies(file).size(), damage == Damage::kFolder ? 1u : 0u);
        EXPECT_TRUE(stores.takeNotices().empty());
      }
      sqlite3_close(db);

      // The next start finds nothing left to mend.
      sqlite3* again = open(stores, store, file);
      EXPECT_NE(again, nullptr);
      sqlite3_close(again);
      EXPECT_EQ(stores.mends().size(), mends + (mended ? 1 : 0));
      EXPECT_TRUE(stores.takeNotices().empty());
    }
  }
}

// Garbage in the stock search's index, where quick_check does not read: the
// index is made again from the stock table, in place, and nothing else of
// the file changes (no copy aside, nothing for the user).
TEST_F(DataFolderStoresTest, ADamagedSearchIndexIsMadeAgainInPlace) {
  auto& stores = folderStores();
  const fs::path file = local("appdatav4.db");
  clear(file);
  fill(stores, DataStore::kApplicationDatabase, file);
  {
    sqlite3* db = open(stores, DataStore::kApplicationDatabase, file);
    execSql(db, "UPDATE StockSearch_data SET block = randomblob(length(block)) WHERE id > 10");
    ASSERT_TRUE(quickCheckOk(db));
    sqlite3_close(db);
  }
  stores.takeNotices();
  const size_t mends = stores.mends().size();
  sqlite3* db = open(stores, DataStore::kApplicationDatabase, file);
  ASSERT_NE(db, nullptr);
  EXPECT_EQ(stores.mends().size(), mends + 1);
  execSql(db, "INSERT INTO StockSearch(StockSearch) VALUES ('integrity-check')");
  EXPECT_EQ(rows(db, "SELECT count(*) FROM Watchlist"), decltype(rows(db, "")){{"5"}});
  sqlite3_close(db);
  EXPECT_TRUE(platform::damagedCopies(file).empty());
  EXPECT_TRUE(stores.takeNotices().empty());
}

TEST_F(DataFolderStoresTest, DownloadedTablesThatDoNotReadLoseTheirVersion) {
  auto& defaults = platform::UserDefaults::standardUserDefaults();
  auto& stores = folderStores();
  const auto isObject = [](const nlohmann::json& v) { return v.is_object(); };
  nlohmann::json tables = nlohmann::json::object();
  for (int key = 1; key <= 6; ++key)
    for (int band = 0; band < 12; ++band)
      tables[std::to_string(key)].push_back({{"price", 250 * (band + 1)}, {"diff", 5}});
  const fs::path spreads = local("spreads.dat");

  // Sound: read as it is, its version kept.
  ASSERT_TRUE(platform::KeyedArchive::archiveRootValue(tables, spreads, *platform::Disk::system()));
  defaults.setInteger(5, kJQSpreadsClientSequence);
  EXPECT_EQ(stores.readDownloadedTable(DataStore::kSpreads, spreads, isObject), tables);
  EXPECT_EQ(defaults.integerForKey(kJQSpreadsClientSequence), 5);

  for (const auto damage : testsupport::allDamages()) {
    SCOPED_TRACE(testsupport::damageName(damage));
    clear(spreads);
    ASSERT_TRUE(platform::KeyedArchive::archiveRootValue(tables, spreads, *platform::Disk::system()));
    defaults.setInteger(5, kJQSpreadsClientSequence);
    testsupport::damageFile(spreads, damage);
    const size_t mends = stores.mends().size();
    EXPECT_FALSE(stores.readDownloadedTable(DataStore::kSpreads, spreads, isObject));
    // The next connection sends sequence 0 and gets every table.
    EXPECT_FALSE(defaults.objectForKey(kJQSpreadsClientSequence));
    EXPECT_FALSE(fs::exists(fs::symlink_status(spreads)));
    EXPECT_EQ(platform::damagedCopies(spreads).size(), damage == Damage::kFolder ? 1u : 0u);
    EXPECT_EQ(stores.mends().size(), mends + 1);
    EXPECT_FALSE(stores.readDownloadedTable(DataStore::kSpreads, spreads, isObject));
    EXPECT_EQ(stores.mends().size(), mends + 1);
  }
  EXPECT_TRUE(stores.takeNotices().empty());  // nothing of the user's was lost

  // The issuer file: a damaged one goes with its stamp, and the seed takes its place.
  const fs::path issuers = IssuerConfigFile::storedFilePath(1);
  for (const auto damage : testsupport::allDamages()) {
    SCOPED_TRACE(std::string("configFile_1.dat, ") + testsupport::damageName(damage));
    clear(issuers);
    JQAppData::Issuers list;
    for (int i = 0; i < 20; ++i) {
      auto issuer = std::make_shared<JQIssuer>();
      issuer->setID(i);
      issuer->setEnFullName("Issuer " + std::to_string(i));
      issuer->setBrokers({1000 + i, 2000 + i});
      list.push_back(issuer);
    }
    ASSERT_TRUE(IssuerConfigFile::writeStoredFile(1, list, *platform::Disk::system()));
    defaults.setString("0123456789abcdef0123456789abcdef", IssuerConfigFile::stampKey(1));
    testsupport::damageFile(issuers, damage);
    EXPECT_TRUE(stores.dropUnreadableIssuerFile());
    EXPECT_FALSE(defaults.objectForKey(IssuerConfigFile::stampKey(1)));
    IssuerConfigFile::installSeedIfNeeded();
    EXPECT_TRUE(IssuerConfigFile::readStoredFile(1));
    EXPECT_FALSE(stores.dropUnreadableIssuerFile());
  }
}

TEST_F(DataFolderStoresTest, DamagedSettingsAreToldOnceWithWhatWasKept) {
  // Before anything reads the settings: the program's first act.
  const fs::path file = platform::dataRoot() / "UserDefaults.cbor";
  nlohmann::json settings = {{"kGuideHadShowForOBVersion_2_8_209", 1}, {"kJWFirmOrder", false}};
  for (int i = 0; i < 30; ++i) settings["880001." + std::to_string(40001 + i)] = "00700";
  auto bytes = platform::encodeCbor(settings);
  bytes.resize(bytes.size() / 2);
  std::ofstream(file, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  auto& stores = folderStores();
  EXPECT_EQ(stores.takeNotices(), (std::vector<StoreNotice>{{DataStore::kSettings, What::kPartlyKept}}));
  // Keys are stored in order: the first half of them is still there.
  EXPECT_EQ(platform::UserDefaults::standardUserDefaults().stringForKey("880001.40001"), "00700");
  EXPECT_EQ(platform::damagedCopies(file).size(), 1u);
  EXPECT_EQ(platform::UserDefaults(file).loadReport().state, platform::UserDefaults::LoadReport::State::kRead);
}

// A file an older program wrote: its watch list lacks a column the code
// reads, so the file is set aside and the seed put in; the rows still come
// back with the columns both files have, unless the old table lacks part of
// the row's key. The indicator settings are copied either way.
TEST_F(DataFolderStoresTest, AnOlderWatchListKeepsTheColumnsBothFilesHave) {
  auto& stores = folderStores();
  const fs::path file = local("appdatav4.db");
  const struct {
    const char* oldColumns;
    const char* oldRows;  // userID 880001, three stocks
    std::vector<std::vector<std::string>> kept;
  } cases[] = {
      {"userID INTEGER, ID INTEGER, sequence INTEGER, price INTEGER, PRIMARY KEY(userID,ID)",
       "(880001, 11, 0, 380000), (880001, 12, 1, 4150), (880001, 13, 2, 19050)",
       {{"880001", "11", "0", "380000", ""}, {"880001", "12", "1", "4150", ""}, {"880001", "13", "2", "19050", ""}}},
      {"userID INTEGER, ID INTEGER, lastClosePrice INTEGER",
       "(880001, 11, 377000), (880001, 12, 4100), (880001, 13, 19000)",
       {{"880001", "11", "", "", "377000"}, {"880001", "12", "", "", "4100"}, {"880001", "13", "", "", "19000"}}},
      {"userID INTEGER, sequence INTEGER, price INTEGER",
       "(880001, 0, 380000), (880001, 1, 4150), (880001, 2, 19050)",
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.oldColumns);
    clear(file);
    sqlite3* db = open(stores, DataStore::kApplicationDatabase, file);
    ASSERT_NE(db, nullptr);
    execSql(db, "DROP TABLE IF EXISTS Watchlist");
    execSql(db, "DROP TABLE IF EXISTS KLineIndicatorSetting");
    execSql(db, std::string("CREATE TABLE Watchlist(") + c.oldColumns + ")");
    execSql(db, std::string("INSERT INTO Watchlist VALUES ") + c.oldRows);
    execSql(db, "CREATE TABLE KLineIndicatorSetting(indicatorType INTEGER PRIMARY KEY, setting BLOB)");
    execSql(db, "INSERT INTO KLineIndicatorSetting VALUES (2, x'0102030405')");
    sqlite3_close(db);
    stores.takeNotices();

    db = open(stores, DataStore::kApplicationDatabase, file);
    ASSERT_NE(db, nullptr);
    EXPECT_EQ(platform::damagedCopies(file).size(), 1u);
    EXPECT_EQ(rows(db, "SELECT userID, ID, sequence, price, lastClosePrice FROM Watchlist ORDER BY ID"), c.kept);
    EXPECT_EQ(rows(db, "SELECT indicatorType, hex(setting) FROM KLineIndicatorSetting"),
              (std::vector<std::vector<std::string>>{{"2", "0102030405"}}));
    sqlite3_close(db);
  }
  clear(file);
}

// Resources without the application database's seed, while it lives.
struct NoSeed {
  NoSeed() {
    const auto seed = JQAppData::resourcePath("appdata", "db");
    const auto folder = testsupport::freshFolder("resources-without-seed");
    if (seed)
      for (const auto& entry : fs::directory_iterator(seed->parent_path()))
        if (entry.is_regular_file() && entry.path().filename() != "appdata.db")
          fs::copy_file(entry.path(), folder / entry.path().filename());
    JQAppData::setResourceFolder(folder);
  }
  ~NoSeed() { JQAppData::setResourceFolder({}); }
};

// Without the seed the store starts empty with the seed's tables at sequence
// 0, so the stock-list refresh fetches the whole list, and the user is told;
// a damaged file is still set aside with the user's rows kept, and told as
// rebuilt only because there is a store to show for it. With no room for
// even the empty store, the user is told it could not be opened, never that
// it was rebuilt.
TEST_F(DataFolderStoresTest, WithoutTheSeedTheStoreStartsEmptyAndTheUserIsTold) {
  const fs::path file = local("appdatav4.db");
  auto& stores = folderStores();
  clear(file);
  fill(stores, DataStore::kApplicationDatabase, file);  // with the seed, as a user's file is
  {
    // An older program's file: set aside, its watch list still reads.
    sqlite3* old = open(stores, DataStore::kApplicationDatabase, file);
    ASSERT_NE(old, nullptr);
    execSql(old, "ALTER TABLE Watchlist DROP COLUMN lastClosePrice");
    sqlite3_close(old);
  }
  stores.takeNotices();
  NoSeed noSeed;
  ASSERT_FALSE(JQAppData::resourcePath("appdata", "db"));

  sqlite3* db = open(stores, DataStore::kApplicationDatabase, file);
  ASSERT_NE(db, nullptr);
  EXPECT_EQ(platform::damagedCopies(file).size(), 1u);
  EXPECT_EQ(rows(db, "SELECT count(*) FROM Stock"), (std::vector<std::vector<std::string>>{{"0"}}));
  EXPECT_TRUE(rows(db, "SELECT version FROM DBInfo WHERE tableName='StockSequence'").empty());
  // The refresh writes rows as it would into the seed's table, and the search finds them.
  execSql(db, "INSERT INTO Stock(ID, code, marketID, keyword) VALUES (7, '00700', 1, 'tengxun')");
  execSql(db, "INSERT INTO StockSearch(StockSearch) VALUES ('integrity-check')");
  EXPECT_EQ(rows(db, "SELECT count(*) FROM Watchlist WHERE userID=880001"),
            (std::vector<std::vector<std::string>>{{"5"}}));
  sqlite3_close(db);
  EXPECT_EQ(stores.takeNotices(), (std::vector<StoreNotice>{{DataStore::kApplicationDatabase, What::kRebuilt},
                                                            {DataStore::kApplicationDatabase, What::kNoSeed}}));

  // A first start without the seed.
  clear(file);
  db = open(stores, DataStore::kApplicationDatabase, file);
  ASSERT_NE(db, nullptr);
  sqlite3_close(db);
  EXPECT_EQ(stores.takeNotices(), (std::vector<StoreNotice>{{DataStore::kApplicationDatabase, What::kNoSeed}}));
  // The next start has its store and nothing to tell.
  db = open(stores, DataStore::kApplicationDatabase, file);
  sqlite3_close(db);
  EXPECT_TRUE(stores.takeNotices().empty());

  // No room for the empty store either (a folder where it would be made).
  clear(file);
  fs::create_directories(file.string() + ".installing/in-the-way");
  sqlite3* none = nullptr;
  EXPECT_NE(stores.openDatabase(DataStore::kApplicationDatabase, file, &none), SQLITE_OK);
  EXPECT_EQ(none, nullptr);
  EXPECT_EQ(stores.takeNotices(), (std::vector<StoreNotice>{{DataStore::kApplicationDatabase, What::kUnavailable}}));
  fs::remove_all(file.string() + ".installing");
  clear(file);
}

// Not even the seed can be copied in (a full disk at the first start; here a
// folder where the copy would go): the seed is read where it lies, so the
// stock search works; nothing is stored.
TEST_F(DataFolderStoresTest, WithoutRoomForTheSeedTheSeedIsReadWhereItLies) {
  const fs::path file = local("appdatav4.db");
  clear(file);
  fs::create_directories(file.string() + ".installing/in-the-way");
  sqlite3* db = open(folderStores(), DataStore::kApplicationDatabase, file);
  ASSERT_NE(db, nullptr);
  EXPECT_EQ(rows(db, "SELECT code FROM Stock WHERE code = '00700'").size(), 1u);
  EXPECT_NE(sqlite3_exec(db, "DELETE FROM Stock", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);
  EXPECT_FALSE(fs::exists(file));
}

// One main queue for the tests that start the application data.
struct PumpedMain {
  PumpedMain() : queue(platform::PumpedMainQueue::create()) { previous = platform::setMainQueue(queue); }
  ~PumpedMain() { platform::setMainQueue(previous); }
  std::shared_ptr<platform::PumpedMainQueue> queue;
  std::shared_ptr<platform::MainQueue> previous;
};

// The program's start on a half application database: the application data
// opens a database that finds 00700 at once.
TEST_F(DataFolderStoresTest, TheProgramStartsOnAHalfApplicationDatabase) {
  PumpedMain main;
  const fs::path file = local("appdatav4.db");
  fill(folderStores(), DataStore::kApplicationDatabase, file);
  testsupport::damageFile(file, Damage::kHalf);
  testengine::DataParts parts;
  JQAppData* data = &parts.data();
  ASSERT_TRUE(data->isDatabaseOpen());
  const auto found = data->matchedStockWithPattern("00700");
  ASSERT_TRUE(found && !found->empty());
  EXPECT_EQ(found->front()->code(), "00700");
  EXPECT_GT(data->stocklistSequence(), 0u);  // the seed's, so the next refresh is incremental
  EXPECT_EQ(parts.stores().takeNotices(),
            (std::vector<StoreNotice>{{DataStore::kApplicationDatabase, What::kRebuilt}}));
  EXPECT_TRUE(data->saveWatchList(880001, {{found->front()->ID(), 380000, 377000}}));
  EXPECT_EQ(data->watchListIDsForUserID(880001), std::vector<uint64_t>{found->front()->ID()});
}

// A full disk under the watch-list copy: the save fails, the user is told
// once, the rows stored before stay, and the next save after space returns
// clears it. Installed before the application data opens, so its connection
// uses it.
TEST_F(DataFolderStoresTest, AFullDiskUnderTheWatchListIsToldOnceAndLosesNothing) {
  PumpedMain main;
  testsupport::FaultyDiskVfs disk;
  disk.setPathPart("appdatav4.db");
  testengine::DataParts parts;
  JQAppData* data = &parts.data();
  auto& stores = parts.stores();
  const auto a = data->stockByCode("00700");
  const auto b = data->stockByCode("00005");
  ASSERT_TRUE(a && b);
  ASSERT_TRUE(data->saveWatchList(880001, {{a->ID(), 1, 1}}));
  stores.takeNotices();

  disk.setDiskFull(true);
  EXPECT_FALSE(data->saveWatchList(880001, {{b->ID(), 1, 1}, {a->ID(), 1, 1}}));
  EXPECT_FALSE(data->saveWatchList(880001, {{b->ID(), 1, 1}}));
  EXPECT_EQ(stores.takeNotices(), (std::vector<StoreNotice>{{DataStore::kWatchList, What::kNotSavedFull}}));
  // Still readable, and what was stored is there.
  EXPECT_EQ(data->watchListIDsForUserID(880001), std::vector<uint64_t>{a->ID()});
  EXPECT_TRUE(data->matchedStockWithPattern("00700").value_or(JQAppData::Stocks{}).size() > 0);

  disk.setDiskFull(false);
  EXPECT_TRUE(data->saveWatchList(880001, {{b->ID(), 1, 1}}));
  EXPECT_FALSE(stores.writeFailing(DataStore::kWatchList));
  EXPECT_EQ(data->watchListIDsForUserID(880001), std::vector<uint64_t>{b->ID()});
  data->closeDatabase();
}

// Without room for the shared memory of its write-ahead log a database still
// reads (in exclusive locking mode), is not taken for damaged, and the
// leftover "-shm" of a process that could not grow it is removed.
TEST_F(DataFolderStoresTest, ADatabaseStillReadsWithoutRoomForItsSharedMemory) {
  ASSERT_EQ(platform::DataFolderLock::acquire(platform::dataRoot()).result, platform::DataFolderLock::Result::kHeld);
  testsupport::FaultyDiskVfs disk;
  const fs::path file = local("market_time_table_03.db");
  disk.setPathPart(file.filename().string());
  auto& stores = folderStores();
  {
    sqlite3* db = open(stores, DataStore::kTradingTimes, file);
    execSql(db, "PRAGMA journal_mode=WAL");
    execSql(db, "INSERT INTO tradeTimeTable VALUES (1, 2, x'00')");
    sqlite3_close(db);
  }
  const fs::path shm = file.string() + "-shm";
  std::ofstream(shm) << "abc";
  disk.setSharedMemoryRefused(true);
  const size_t mends = stores.mends().size();
  sqlite3* db = open(stores, DataStore::kTradingTimes, file);
  ASSERT_NE(db, nullptr);
  EXPECT_EQ(rows(db, "SELECT marketID FROM tradeTimeTable"), decltype(rows(db, "")){{"1"}});
  EXPECT_EQ(stores.mends().size(), mends);
  EXPECT_TRUE(platform::damagedCopies(file).empty());
  EXPECT_FALSE(fs::exists(shm));
  sqlite3_close(db);

  // Space again: opened as usual, with its shared memory.
  disk.setSharedMemoryRefused(false);
  db = open(stores, DataStore::kTradingTimes, file);
  EXPECT_EQ(rows(db, "SELECT count(*) FROM tradeTimeTable"), decltype(rows(db, "")){{"1"}});
  EXPECT_GE(fs::file_size(shm), 32768u);
  sqlite3_close(db);
}

}  // namespace
