#pragma once

// The one place that opens the stores of the data folder and knows what
// each holds:
//
//   the user's own      settings (UserDefaults.cbor), the remembered accounts
//                       (accounts.dat), the watch-list copy and indicator
//                       settings in the application database: what still
//                       reads is kept, the damaged file is kept aside, and
//                       the user is told once;
//   caches              the chart cache and the trading-time store: checked
//                       when they open, a damaged one replaced by an empty
//                       one, logged once;
//   downloaded tables   error texts, spread tables, issuer file, plate lists:
//                       an unreadable one is dropped with its version key,
//                       so the next connection downloads it whole.
//
// The application database mixes both: its stock table comes from the
// servers, its watch-list copy and indicator settings are the user's. A
// damaged one is moved aside, started again from the seed with the user's
// rows that still read copied over (the stock list and the watch list come
// back from the servers as at a first start), and the user is told.
//
// A write of the user's own data that fails (a full disk) is told once, and
// the program goes on with what it holds in memory.
//
// Notices for the user wait here until the screens take them; each one is
// announced with kJQNotifyDataStoreNotice on the main queue. Safe from any
// thread.

#include <sqlite3.h>

#include <nlohmann/json_fwd.hpp>

#include "platform/Resources.h"

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

class JQAccount;

namespace platform {
class Disk;
}

// Posted on the main queue when a notice for the user is waiting
// (DataFolderStores::takeNotices).
inline constexpr const char* kJQNotifyDataStoreNotice = "kJQNotifyDataStoreNotice";

enum class DataStore {
  kSettings,             // "UserDefaults.cbor" in the data root
  kAccounts,             // "Local/accounts.dat"
  kApplicationDatabase,  // "Local/appdatav4.db"
  kWatchList,            // the user's watch-list rows of the application database
  kChartCache,           // "Local/chart_data_table_03.db"
  kTradingTimes,         // "Local/market_time_table_03.db"
  kErrorTexts,           // "Local/errors.dat"
  kSpreads,              // "Local/spreads.dat"
  kIssuers,              // "Local/configFile_1.dat"
  kHkPlates,             // "Local/hk_plate_list_ids.dat"
  kUsPlates,             // "Local/us_plate_list_ids.dat"
};

enum class StoreKind { kUsersOwn, kCache, kDownloaded };

struct StoreNotice {
  enum class What {
    kReset,         // damaged; nothing of it could be kept
    kPartlyKept,    // damaged; what still read was kept
    kRebuilt,       // the application database started again from the seed
    kNotSaved,      // a write failed
    kNotSavedFull,  // a write failed for want of disk space
    kNoSeed,        // started empty without its seed; filled from the server
    kUnavailable,   // could not be opened or made at all
  };
  DataStore store;
  What what;
  bool operator==(const StoreNotice&) const = default;
};

class DataFolderStores : public std::enable_shared_from_this<DataFolderStores> {
 public:
  // The stores of the engine that makes them, whose files are written
  // through `disk` (the system's when null) and whose seeds are read from
  // `resources`: opens the settings of the data root, picks up what their
  // loading found and watches the writes of the user's own files while it
  // lives (one watcher for the process: the newest).
  static std::shared_ptr<DataFolderStores> create(std::shared_ptr<const platform::Disk> disk = nullptr,
                                                  platform::Resources resources = {});
  ~DataFolderStores();
  DataFolderStores(const DataFolderStores&) = delete;
  DataFolderStores& operator=(const DataFolderStores&) = delete;

  static StoreKind kindOf(DataStore store);
  static const char* nameOf(DataStore store);

  // --- databases ---
  // Checks `file` (a sound SQLite file with the tables the code reads) and
  // mends it as its kind says, installs the seed or the schema when there is
  // no file, and opens it. SQLITE_OK with `*db` open, else the open's code
  // (`*db` then null). On a disk too full for SQLite's shared memory the
  // database is opened in exclusive locking mode, which needs none.
  int openDatabase(DataStore store, const std::filesystem::path& file, sqlite3** db);

  // --- downloaded tables ---
  // The archived value of a downloaded table; nullopt when the file is
  // missing or does not hold a value `fits` takes, in which case a damaged
  // file is removed and the table's version key dropped, so the next
  // connection downloads it whole.
  std::optional<nlohmann::json> readDownloadedTable(DataStore store, const std::filesystem::path& file,
                                                    const std::function<bool(const nlohmann::json&)>& fits);
  // The stored issuer file: when it is there but does not read, it is
  // removed with its stamp (the seed or the next download replaces it).
  // True when it was removed.
  bool dropUnreadableIssuerFile();

  // --- the remembered accounts ---
  // The accounts in "accounts.dat"; nullopt when there is none. A damaged
  // file is kept aside, the accounts that still read are written back and
  // returned, and the user is told.
  std::optional<std::vector<std::shared_ptr<JQAccount>>> readAccounts();
  // The remembered accounts, newest first: a list that could not be written
  // (saveAccounts), else the file's (readAccounts).
  std::optional<std::vector<std::shared_ptr<JQAccount>>> accounts();
  // Replaces "accounts.dat"; returns when the file is written. A list that
  // could not be written is the one accounts() gives until a write succeeds.
  bool saveAccounts(const std::vector<std::shared_ptr<JQAccount>>& accounts);
  // The account of the current session; none at start.
  std::shared_ptr<JQAccount> currentAccount() const;
  void setCurrentAccount(std::shared_ptr<JQAccount> account);

  // --- writes of the user's own data ---
  // The disk the stores' files are written to.
  const platform::Disk& disk() const { return *disk_; }
  // Where the seeds (and the engine's other shipped files) are read.
  const platform::Resources& resources() const { return resources_; }
  // A write of `store` ended: 0, or the errno that failed it. The first
  // failure while none is outstanding is told to the user; a store's next
  // good write clears its failure.
  void noteWrite(DataStore store, int errorNumber);
  // The watch-list rows were saved (SQLITE_OK) or not (the failing code).
  void noteWatchListWrite(int sqliteCode);
  bool writeFailing(DataStore store) const;

  // --- notices ---
  std::vector<StoreNotice> takeNotices();
  bool hasNotices() const;

  // Every mend made since the stores were made, as "<store>: <what>".
  std::vector<std::string> mends() const;

 private:
  DataFolderStores(std::shared_ptr<const platform::Disk> disk, platform::Resources resources);
  void watchWrites();
  // Writes the archive of `accounts` to `file` whole, through the stores' disk.
  bool writeAccounts(const std::vector<std::shared_ptr<JQAccount>>& accounts, const std::filesystem::path& file);
  void notice(StoreNotice notice);
  void mended(DataStore store, const std::string& what);

  const std::shared_ptr<const platform::Disk> disk_;
  const platform::Resources resources_;
  mutable std::mutex mutex_;
  std::vector<StoreNotice> notices_;
  std::set<DataStore> failing_;
  std::vector<std::string> mends_;
  // The remembered accounts' own lock: a save reports its write under mutex_.
  mutable std::mutex accountsMutex_;
  std::optional<std::vector<std::shared_ptr<JQAccount>>> unsavedAccounts_;
  std::shared_ptr<JQAccount> currentAccount_;
};
