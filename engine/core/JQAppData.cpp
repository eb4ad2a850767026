#include "engine/core/JQAppData.h"

#include <nlohmann/json.hpp>

#include "engine/core/DataFolderStores.h"
#include "engine/core/JQDeviceInfo.h"
#include "engine/core/JQIssuer.h"
#include "engine/core/JQStock.h"
#include "engine/core/JQSubscribeStock.h"
#include "engine/core/JQUserData.h"
#include "engine/core/JQUserDefaults.h"
#include "engine/core/NSPathEx.h"
#include "engine/core/StockSearchIndex.h"
#include "platform/Clock.h"
#include "platform/KeyedArchive.h"
#include "platform/Log.h"
#include "platform/MainQueue.h"

#include <fmt/format.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <unordered_set>

namespace {

constexpr int kSearchLimit = 30;
// The trade login replaces it with the server's prefix.
constexpr const char* kDefaultWebLinkPrefix = "http://127.0.0.1/user/extlogin?";
constexpr const char* kAppVersion = "2.0.9";
constexpr const char* kCreateWatchlist =
    "CREATE TABLE IF NOT EXISTS Watchlist(userID INTEGER, ID INTEGER,  sequence INTEGER, price INTEGER,"
    "          lastClosePrice INTEGER, PRIMARY KEY(userID,ID));";

std::mutex& resourceFolderMutex() {
  static std::mutex m;
  return m;
}
std::filesystem::path& resourceFolderSlot() {
  static std::filesystem::path folder;
  return folder;
}

// One prepared statement, finalized on every path.
class Statement {
 public:
  Statement(sqlite3* db, const char* sql) {
    if (db != nullptr && sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) != SQLITE_OK) {
      LOG_ERROR("cannot prepare \"{}\": {}", sql, sqlite3_errmsg(db));
      sqlite3_finalize(stmt_);
      stmt_ = nullptr;
    }
  }
  ~Statement() { sqlite3_finalize(stmt_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  explicit operator bool() const { return stmt_ != nullptr; }
  sqlite3_stmt* get() const { return stmt_; }
  void bind(int index, int64_t v) { sqlite3_bind_int64(stmt_, index, v); }
  void bind(int index, const std::string& v) {
    sqlite3_bind_text(stmt_, index, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
  }
  int step() { return stmt_ ? sqlite3_step(stmt_) : SQLITE_MISUSE; }

 private:
  sqlite3_stmt* stmt_ = nullptr;
};

std::string columnText(sqlite3_stmt* row, int column) {
  const auto* text = sqlite3_column_text(row, column);
  return text ? std::string(reinterpret_cast<const char*>(text), static_cast<size_t>(sqlite3_column_bytes(row, column)))
              : std::string();
}

int columnIndex(sqlite3_stmt* row, const char* name) {
  const int count = sqlite3_column_count(row);
  for (int i = 0; i < count; ++i) {
    const char* columnName = sqlite3_column_name(row, i);
    if (columnName != nullptr && std::string_view(columnName) == name) return i;
  }
  return -1;
}

// Length in bytes of a white-space or line-end character at the start of `s`
// (ASCII and the Unicode spaces a Chinese input method produces), else 0.
size_t spaceLength(std::string_view s) {
  if (s.empty()) return 0;
  const auto c = static_cast<unsigned char>(s[0]);
  if (c == ' ' || (c >= 0x09 && c <= 0x0D)) return 1;
  auto starts = [&](std::string_view p) { return s.substr(0, p.size()) == p; };
  static const std::string_view kWide[] = {"\u00A0", "\u0085", "\u1680", "\u2000", "\u2001", "\u2002", "\u2003",
                                           "\u2004", "\u2005", "\u2006", "\u2007", "\u2008", "\u2009", "\u200A",
                                           "\u2028", "\u2029", "\u202F", "\u205F", "\u3000"};
  for (std::string_view w : kWide) {
    if (starts(w)) return w.size();
  }
  return 0;
}

size_t trailingSpaceLength(std::string_view s) {
  for (size_t len = 1; len <= 3 && len <= s.size(); ++len) {
    const std::string_view tail = s.substr(s.size() - len);
    if (spaceLength(tail) == len) return len;
  }
  return 0;
}

std::string trimmed(std::string_view s) {
  for (size_t n; (n = spaceLength(s)) != 0;) s.remove_prefix(n);
  for (size_t n; (n = trailingSpaceLength(s)) != 0;) s.remove_suffix(n);
  return std::string(s);
}

// Digits only and shorter than 6 characters: a fragment of a code.
bool isCodeFragment(const std::string& pattern) {
  if (pattern.size() >= 6) return false;
  for (char c : pattern) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// A pattern that LIKE reads as text: no wildcard of its own, whole UTF-8
// characters. The index finds such patterns; others search without it.
bool isPlainText(std::string_view p) {
  for (size_t i = 0; i < p.size();) {
    const auto c = static_cast<unsigned char>(p[i]);
    if (c == '%' || c == '_' || c == 0) return false;
    const size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    if (n == 0 || i + n > p.size()) return false;
    for (size_t k = 1; k < n; ++k)
      if ((static_cast<unsigned char>(p[i + k]) & 0xC0) != 0x80) return false;
    i += n;
  }
  return !p.empty();
}

size_t characterCount(std::string_view p) {
  size_t n = 0;
  for (char c : p) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return n;
}

// LIKE's own folding: ASCII letters only, as lower() does.
std::string foldedForIndex(std::string_view p) {
  std::string out(p);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// Up to this many candidate rows (and an eighth of the table) the search
// reads them all and sorts them; beyond, matches are common enough that
// walking the codes in order reaches the thirtieth soon.
constexpr int64_t kSortedCandidates = 1000;

int64_t countRows(sqlite3* db) {
  sqlite3_stmt* st = nullptr;
  int64_t n = -1;
  if (sqlite3_prepare_v2(db, "SELECT count(*) FROM Stock", -1, &st, nullptr) == SQLITE_OK &&
      sqlite3_step(st) == SQLITE_ROW)
    n = sqlite3_column_int64(st, 0);
  sqlite3_finalize(st);
  return n;
}
// Row changes that wait for a batched sync of the search index.
constexpr int kSearchIndexBatch = 2000;

bool isObject(const nlohmann::json& value) { return value.is_object(); }
bool isArray(const nlohmann::json& value) { return value.is_array(); }

std::shared_ptr<const JQAppData::PlateIDs> plateIDsOf(std::optional<nlohmann::json> value) {
  if (!value) return nullptr;
  auto ids = std::make_shared<JQAppData::PlateIDs>();
  for (const auto& v : *value) {
    if (v.is_number_unsigned() || v.is_number_integer()) ids->push_back(v.get<uint64_t>());
  }
  return ids;
}

std::shared_ptr<const nlohmann::json> sharedObject(std::optional<nlohmann::json> value) {
  return value ? std::make_shared<const nlohmann::json>(std::move(*value)) : nullptr;
}

std::atomic<JQAppData*> gInstance{nullptr};

}  // namespace

// --- creation ---

JQAppData* JQAppData::shareInstance() {
  static std::once_flag once;
  std::call_once(once, [] {
    // Lives for the process; the exit hook closes its database.
    auto* instance = new JQAppData();
    gInstance.store(instance);
    instance->init();
    std::atexit([] {
      if (JQAppData* data = gInstance.load()) data->closeDatabase();
    });
  });
  return gInstance.load();
}

JQAppData* JQAppData::existingInstance() { return gInstance.load(); }

JQAppData::JQAppData() { webLinkPrefix_.store(std::make_shared<const std::string>(kDefaultWebLinkPrefix)); }

JQAppData::~JQAppData() {
  if (isDatabaseOpen()) closeDatabase();
}

void JQAppData::init() {
  auto [language, key] = languageForPreferredLanguages(preferredLanguages());
  appLanguage_.store(language);
  (void)key;

  // Per-user settings follow whoever is logged in.
  JQUserDefaults::setCurrentUserIDProvider([] {
    JQAppData* data = existingInstance();
    auto current = data ? data->user() : nullptr;
    return current ? current->userID() : uint64_t{0};
  });

  initDatabase();
  setMarketState(JQMarketStateNotOpen);
  setUsMarketState(JQMarketStateNotOpen);
  appVersionString_ = kAppVersion;
  clientVersion_.store(kClientVersion);
  const std::filesystem::path local = NSPathEx::docPath();

  // The clock's first tick runs now, on the creating thread.
  tickServerClock();
  clockTimer_ = platform::Timer::repeating(platform::mainQueue(), platform::Seconds(1.0), platform::Seconds(1.0), [this] { tickServerClock(); });

  // A missing or unreadable table loses its version, so the next connection
  // downloads it whole.
  auto& stores = DataFolderStores::shared();
  errorCodes_.store(sharedObject(stores.readDownloadedTable(DataStore::kErrorTexts, local / "errors.dat", isObject)));
  appProductEnv_.store(true);
  spreads_.store(sharedObject(stores.readDownloadedTable(DataStore::kSpreads, local / "spreads.dat", isObject)));
  hkPlateIDs_.store(
      plateIDsOf(stores.readDownloadedTable(DataStore::kHkPlates, local / "hk_plate_list_ids.dat", isArray)));
  usPlateIDs_.store(
      plateIDsOf(stores.readDownloadedTable(DataStore::kUsPlates, local / "us_plate_list_ids.dat", isArray)));
}

// --- resources and language ---

void JQAppData::setResourceFolder(std::filesystem::path folder) {
  std::lock_guard lock(resourceFolderMutex());
  resourceFolderSlot() = std::move(folder);
}

std::optional<std::filesystem::path> JQAppData::resourcePath(const std::string& name, const std::string& type) {
  const std::string file = name + "." + type;
  std::error_code ec;
  {
    std::lock_guard lock(resourceFolderMutex());
    if (!resourceFolderSlot().empty()) {
      auto path = resourceFolderSlot() / file;
      if (std::filesystem::is_regular_file(path, ec)) return path;
      return std::nullopt;
    }
  }
  if (const char* env = std::getenv("QUELMO_RESOURCES"); env != nullptr && *env != '\0') {
    auto path = std::filesystem::path(env) / file;
    if (std::filesystem::is_regular_file(path, ec)) return path;
    return std::nullopt;
  }
  // Next to the program, or in the build tree above it.
  auto folder = std::filesystem::read_symlink("/proc/self/exe", ec).parent_path();
  for (int level = 0; !ec && level < 6 && !folder.empty(); ++level) {
    auto path = folder / "resources" / file;
    std::error_code missing;
    if (std::filesystem::is_regular_file(path, missing)) return path;
    if (folder == folder.parent_path()) break;
    folder = folder.parent_path();
  }
  return std::nullopt;
}

std::vector<std::string> JQAppData::preferredLanguages() {
  // POSIX locales name the script by region: zh_CN and zh_SG write
  // Simplified, zh_TW, zh_HK and zh_MO Traditional.
  auto tagFor = [](std::string locale) -> std::string {
    locale = locale.substr(0, locale.find_first_of(".@"));
    if (locale == "zh_CN" || locale == "zh_SG" || locale == "zh_Hans" || locale.starts_with("zh-Hans")) return "zh-Hans";
    if (locale == "zh_TW" || locale == "zh_HK" || locale == "zh_MO" || locale == "zh_Hant" ||
        locale.starts_with("zh-Hant"))
      return "zh-Hant";
    for (char& c : locale) {
      if (c == '_') c = '-';
    }
    return locale;
  };
  std::vector<std::string> languages;
  if (const char* list = std::getenv("LANGUAGE"); list != nullptr && *list != '\0') {
    std::string_view rest(list);
    while (!rest.empty()) {
      const size_t colon = rest.find(':');
      const std::string_view entry = rest.substr(0, colon);
      if (!entry.empty()) languages.push_back(tagFor(std::string(entry)));
      if (colon == std::string_view::npos) break;
      rest.remove_prefix(colon + 1);
    }
  }
  for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    if (const char* value = std::getenv(var); value != nullptr && *value != '\0') {
      languages.push_back(tagFor(value));
      break;
    }
  }
  return languages;
}

std::pair<JQAppLanguage, std::string> JQAppData::languageForPreferredLanguages(
    const std::vector<std::string>& languages) {
  for (const std::string& language : languages) {
    if (language == "zh-Hans") return {JQAppLanguageSimplifiedChinese, "zh"};
    if (language == "zh-Hant") return {JQAppLanguageTraditionalChinese, "hk"};
  }
  return {JQAppLanguageSimplifiedChinese, "zh"};
}

std::optional<std::string> JQAppData::marketStateText(JQMarketState state, bool us) {
  static const char* const kHongKong[] = {"未开盘", "竞价中", "等待开盘", "早盘", "午间休市", "午盘", "已收盘", "休市"};
  static const char* const kUS[] = {"未开盘", "竞价中", "等待开盘", "交易中", "午间休市", "交易中", "已收盘", "休市"};
  if (state >= 8) return std::nullopt;
  return std::string(us ? kUS[state] : kHongKong[state]);
}

std::string JQAppData::trialLeftTimeText(double secondsLeft) {
  if (!(secondsLeft > 0)) return "0分0秒";
  const double minutes = std::floor(secondsLeft / 60.0);
  const auto seconds = static_cast<int>(secondsLeft - 60.0 * minutes);
  return fmt::format("{}分{:02}秒", static_cast<int64_t>(minutes), seconds);
}

// --- database ---

void JQAppData::initDatabase() {
  const std::filesystem::path local = NSPathEx::docPath();
  const std::filesystem::path file = local / fmt::format("appdatav{}.db", kDatabaseVersion);
  std::error_code ec;
  for (int older = kDatabaseVersion - 1; older >= 1; --older) {
    std::filesystem::remove(local / fmt::format("appdatav{}.db", older), ec);
  }

  std::unique_lock lock(dbMutex_);
  if (db_ != nullptr) return;
  sqlite3* db = nullptr;
  // Installed from the seed when missing, checked, and mended when damaged;
  // serialized per connection: every queue shares this one.
  if (DataFolderStores::shared().openDatabase(DataStore::kApplicationDatabase, file, &db) != SQLITE_OK) {
    LOG_ERROR("Could not open app database at path:{}", file.string());
    return;
  }
  db_ = db;
  sqlite3_busy_timeout(db_, 2000);
  // The whole stock table fits in the page cache, so a search keystroke
  // scans memory, not the file.
  sqlite3_exec(db_, "PRAGMA cache_size=-16384;", nullptr, nullptr, nullptr);
  // Write-ahead log with synchronous=NORMAL: a commit appends to the log
  // without waiting for the disk (the log is flushed at checkpoints), so the
  // stock-list refresh, one transaction per page, pays no flush per page.
  // The durability trade-off: after a power cut or an operating-system crash
  // (not a crash of this program) the transactions committed last before it
  // may be missing, each as a whole and latest first; the file is never
  // corrupted. Missing stock-list pages come back with the next refresh,
  // since the sequence is stored after them; a missing watch-list or
  // indicator-setting save leaves the one before it.
  sqlite3_exec(db_, "PRAGMA journal_mode=WAL;", nullptr, nullptr, nullptr);
  sqlite3_exec(db_, "PRAGMA synchronous=NORMAL;", nullptr, nullptr, nullptr);
  // A row replaced by INSERT OR REPLACE runs the delete triggers, so the
  // search index learns of the text it had.
  sqlite3_exec(db_, "PRAGMA recursive_triggers=ON;", nullptr, nullptr, nullptr);
  // Read before the first save creates it, so it exists from the start.
  if (sqlite3_exec(db_, kCreateWatchlist, nullptr, nullptr, nullptr) != SQLITE_OK) {
    LOG_ERROR("cannot create the watch-list table: {}", sqlite3_errmsg(db_));
  }
  {
    Statement query(db_, "SELECT version from DBInfo WHERE tableName='StockSequence'");
    if (query && query.step() == SQLITE_ROW) {
      stocklistSequence_.store(static_cast<uint32_t>(sqlite3_column_int64(query.get(), 0)));
    }
  }
  prepareSearchIndex();
}

// The seed comes with the search index; a database made before it gets one
// built once here. Rows changed by another program since are indexed now.
void JQAppData::prepareSearchIndex() {
  const bool existed = stock_search_index::exists(db_);
  const bool ready = sqlite3_exec(db_, "BEGIN;", nullptr, nullptr, nullptr) == SQLITE_OK &&
                     sqlite3_exec(db_, stock_search_index::kCreate, nullptr, nullptr, nullptr) == SQLITE_OK &&
                     (existed ? stock_search_index::sync(db_) : stock_search_index::rebuild(db_)) &&
                     sqlite3_exec(db_, "COMMIT;", nullptr, nullptr, nullptr) == SQLITE_OK;
  if (!ready) {
    LOG_WARN("the stock search works without its index: {}", sqlite3_errmsg(db_));
    sqlite3_exec(db_, "ROLLBACK;", nullptr, nullptr, nullptr);
  }
  stockRows_.store(countRows(db_));
  searchIndexReady_.store(ready);
}

bool JQAppData::searchIndexInStep() {
  std::shared_lock lock(dbMutex_);
  return db_ != nullptr && searchIndexReady_.load() && stock_search_index::pending(db_, 1) == 0;
}

void JQAppData::syncSearchIndex(sqlite3* db, bool batched) {
  if (!searchIndexReady_.load()) return;
  // Each sync writes a segment of the index that later merges; a few large
  // ones cost far less than many small ones.
  if (batched && stock_search_index::pending(db, kSearchIndexBatch) < kSearchIndexBatch) return;
  if (!stock_search_index::sync(db)) LOG_WARN("the stock search index is behind: {}", sqlite3_errmsg(db));
  stockRows_.store(countRows(db));
}

void JQAppData::closeDatabase() {
  std::unique_lock lock(dbMutex_);
  if (db_ == nullptr) return;
  if (sqlite3_close(db_) != SQLITE_OK) {
    LOG_ERROR("failed to close main sqlite database.");
    return;
  }
  db_ = nullptr;
}

bool JQAppData::isDatabaseOpen() const {
  std::shared_lock lock(dbMutex_);
  return db_ != nullptr;
}

void JQAppData::withDatabase(const std::function<void(sqlite3* db)>& body) {
  std::shared_lock lock(dbMutex_);
  body(db_);
}

bool JQAppData::performTransaction(const std::function<bool(sqlite3* db)>& body, int* failure) {
  std::lock_guard transaction(transactionMutex_);
  std::shared_lock lock(dbMutex_);
  if (db_ == nullptr) return false;
  char* error = nullptr;
  if (sqlite3_exec(db_, "BEGIN;", nullptr, nullptr, &error) != SQLITE_OK) {
    LOG_ERROR("cannot begin a transaction: {}", error ? error : "");
    sqlite3_free(error);
    if (failure) *failure = sqlite3_extended_errcode(db_);
    return false;
  }
  bool ok = body(db_);
  if (ok && sqlite3_exec(db_, "COMMIT;", nullptr, nullptr, &error) != SQLITE_OK) {
    LOG_ERROR("cannot commit: {}", error ? error : "");
    sqlite3_free(error);
    error = nullptr;
    ok = false;
  }
  if (!ok && failure) *failure = sqlite3_extended_errcode(db_);
  if (!ok) sqlite3_exec(db_, "ROLLBACK;", nullptr, nullptr, nullptr);
  return ok;
}

// --- stock cache ---

std::shared_ptr<JQStock> JQAppData::cacheStock(const std::shared_ptr<JQStock>& stock, bool force) {
  if (!stock) return nullptr;
  std::lock_guard lock(cacheMutex_);
  auto [it, inserted] = idStocks_.try_emplace(stock->ID(), stock);
  const std::shared_ptr<JQStock>& cached = it->second;
  if (!cached->code().empty()) {
    auto [codeIt, codeInserted] = codeStocks_.try_emplace(cached->code(), cached);
    if (!codeInserted && force && codeIt->second->ID() != cached->ID()) codeIt->second = cached;
  }
  (void)inserted;
  return cached;
}

std::shared_ptr<JQStock> JQAppData::cachedStock(uint64_t ID) {
  std::lock_guard lock(cacheMutex_);
  auto it = idStocks_.find(ID);
  return it == idStocks_.end() ? nullptr : it->second;
}

std::shared_ptr<JQStock> JQAppData::stockByID(uint64_t ID) {
  if (auto cached = cachedStock(ID)) return cached;
  std::shared_ptr<JQStock> stock;
  {
    std::shared_lock lock(dbMutex_);
    Statement query(db_, "SELECT * FROM Stock WHERE ID=?;");
    if (!query) return nullptr;
    query.bind(1, static_cast<int64_t>(ID));
    if (query.step() == SQLITE_ROW) stock = stockByResultSet(query.get());
  }
  return stock ? cacheStock(stock, true) : nullptr;
}

std::shared_ptr<JQStock> JQAppData::stockByCode(const std::string& code) {
  {
    std::lock_guard lock(cacheMutex_);
    if (auto it = codeStocks_.find(code); it != codeStocks_.end()) return it->second;
  }
  std::shared_ptr<JQStock> stock;
  {
    std::shared_lock lock(dbMutex_);
    Statement query(db_, "SELECT * FROM Stock WHERE code=?;");
    if (!query) return nullptr;
    query.bind(1, code);
    if (query.step() == SQLITE_ROW) stock = stockByResultSet(query.get());
  }
  return stock ? cacheStock(stock, true) : nullptr;
}

std::shared_ptr<JQStock> JQAppData::stockByResultSet(sqlite3_stmt* row) {
  auto stock = std::make_shared<JQSubscribeStock>();
  auto integer = [row](const char* name) -> int64_t {
    const int i = columnIndex(row, name);
    return i < 0 ? 0 : sqlite3_column_int64(row, i);
  };
  auto text = [row](const char* name) -> std::string {
    const int i = columnIndex(row, name);
    return i < 0 ? std::string() : columnText(row, i);
  };
  stock->setID(static_cast<uint64_t>(integer("ID")));
  stock->setCode(text("code"));
  stock->setMarketID(static_cast<uint8_t>(integer("marketID") & 0xFF));
  stock->setListingTime(static_cast<uint32_t>(integer("listingTime")));
  stock->setStockType(static_cast<int>(integer("stockType")));
  stock->setEnglishName(text("en"));
  stock->setSimplifiedName(text("zh"));
  stock->setTraditionalName(text("hk"));
  stock->setKeyword(text("keyword"));
  stock->setUnit(static_cast<uint32_t>(integer("unit")));
  stock->setSpreadKey(static_cast<uint16_t>(integer("spreadKey") & 0xFFFF));
  stock->setUnderlineID(static_cast<uint64_t>(integer("underlineID")));
  stock->setWarrantType(static_cast<int>(integer("warrantType")));
  stock->setUpdatedTime(static_cast<uint32_t>(integer("updatedTime")));
  return stock;
}

// --- search ---

void JQAppData::stocksFromStatement(sqlite3_stmt* statement, Stocks* into, bool skipDuplicates) {
  std::unordered_set<uint64_t> seen;
  if (skipDuplicates) {
    for (const auto& s : *into) seen.insert(s->ID());
  }
  const int idColumn = columnIndex(statement, "ID");
  for (int guard = 0; guard <= kSearchLimit && sqlite3_step(statement) == SQLITE_ROW; ++guard) {
    const auto ID = static_cast<uint64_t>(sqlite3_column_int64(statement, idColumn));
    if (skipDuplicates && seen.count(ID) != 0) continue;
    auto stock = cachedStock(ID);
    if (!stock) stock = stockByResultSet(statement);
    into->push_back(std::move(stock));
  }
}

std::optional<JQAppData::Stocks> JQAppData::matchedStockWithPattern(const std::string& rawPattern,
                                                                     const std::optional<StockFilter>& filter) {
  const std::string pattern = trimmed(rawPattern);
  if (pattern.empty()) return std::nullopt;
  const bool codeFragment = isCodeFragment(pattern);

  // Only fixed fragments become SQL text; every value is bound in order.
  std::string base = "SELECT * FROM Stock WHERE ";
  if (appProductEnv()) base += " debug=0 AND ";
  std::vector<int64_t> filterValues;
  if (filter) {
    if (filter->stockTypeBelow) {
      base += "stockType < ? AND ";
      filterValues.push_back(*filter->stockTypeBelow);
    }
    if (filter->stockTypeNotEqual) {
      base += "stockType != ? AND ";
      filterValues.push_back(*filter->stockTypeNotEqual);
    }
    if (filter->marketType) {
      base += "marketType = ? AND ";
      filterValues.push_back(*filter->marketType);
    }
  }

  Stocks result;
  std::shared_lock lock(dbMutex_);
  if (db_ == nullptr) return result;
  auto bindFilters = [&](Statement& query, int& index) {
    for (int64_t v : filterValues) query.bind(index++, v);
  };
  auto run = [&](const std::string& condition, const std::string& boundPattern, bool skipDuplicates) {
    Statement query(db_, (base + condition).c_str());
    if (!query) return;
    int index = 1;
    bindFilters(query, index);
    query.bind(index++, boundPattern);
    query.bind(index, kSearchLimit);
    stocksFromStatement(query.get(), &result, skipDuplicates);
  };

  // The rows whose `column` contains the pattern, in code order, as
  // "<column> LIKE '%pattern%'" finds them. The index names the candidate
  // rows: a pattern of three characters or more by the trigrams it is made
  // of, a shorter one by the trigrams it begins. Few candidates are read and
  // sorted; many mean the walk in code order meets thirty matches early.
  const bool useIndex = searchIndexReady_.load() && isPlainText(pattern) && stock_search_index::pending(db_, 1) == 0;
  const std::string folded = foldedForIndex(pattern);
  const bool byTrigrams = characterCount(folded) >= 3;
  std::string candidates;
  auto bindCandidates = [&](Statement& query, int& index, const char* column) {
    if (byTrigrams) {
      std::string phrase;
      for (char c : folded) phrase += c == '"' ? std::string("\"\"") : std::string(1, c);
      query.bind(index++, std::string(column) + " : \"" + phrase + "\"");
    } else {
      std::string next = folded;
      next.back() = static_cast<char>(static_cast<unsigned char>(next.back()) + 1);
      query.bind(index++, folded);
      query.bind(index++, next);
      query.bind(index++, std::string(column));
    }
  };
  if (useIndex) {
    candidates = byTrigrams ? "SELECT rowid FROM StockSearch WHERE StockSearch MATCH ?"
                            : "SELECT doc FROM StockSearchTerms WHERE term >= ? AND term < ? AND col = ?";
  }
  auto runIndexed = [&](const char* column, const std::string& walkCondition, bool skipDuplicates) {
    if (!useIndex) return false;
    Statement count(db_, ("SELECT count(*) FROM (" + candidates + " LIMIT ?);").c_str());
    if (!count) return false;
    int index = 1;
    bindCandidates(count, index, column);
    const int64_t rows = stockRows_.load();
    const int64_t sorted = rows < 0 ? kSortedCandidates : std::clamp<int64_t>(rows / 8, kSearchLimit, kSortedCandidates);
    count.bind(index, sorted + 1);
    if (count.step() != SQLITE_ROW) return false;
    const int64_t found = sqlite3_column_int64(count.get(), 0);
    const std::string boundPattern = "%" + pattern + "%";
    if (found > sorted) {
      run(walkCondition, boundPattern, skipDuplicates);
      return true;
    }
    Statement query(db_, (base + "ID IN (" + candidates + ") AND " + column + " LIKE ? ORDER BY +code LIMIT ?;").c_str());
    if (!query) return false;
    index = 1;
    bindFilters(query, index);
    bindCandidates(query, index, column);
    query.bind(index++, boundPattern);
    query.bind(index, kSearchLimit);
    stocksFromStatement(query.get(), &result, skipDuplicates);
    return true;
  };

  if (codeFragment) {
    if (!runIndexed("code", " code LIKE ? ORDER BY code LIMIT ?;", false))
      run(" code LIKE ? ORDER BY code LIMIT ?;", "%" + pattern + "%", false);
    return result;
  }
  run("code LIKE ? ORDER BY code LIMIT ?;", pattern + "%", false);
  if (result.size() < static_cast<size_t>(kSearchLimit)) {
    // The walk in code order stops at the thirtieth match; without the
    // index, "+code" keeps the planner off the code index, since a match
    // anywhere in a keyword is a full scan either way and one pass beats a
    // walk with a table lookup per row. The order is the same.
    if (!runIndexed("keyword", "keyword LIKE ? ORDER BY code LIMIT ?;", true))
      run("keyword LIKE ? ORDER BY +code LIMIT ?;", "%" + pattern + "%", true);
  }
  return result;
}

// --- watch list and sequences ---

JQAppData::Stocks JQAppData::watchStocksForUserID(uint64_t userID) {
  Stocks stocks;
  std::vector<std::shared_ptr<JQStock>> built;
  {
    std::shared_lock lock(dbMutex_);
    Statement query(db_,
                    "SELECT Stock.*,Watchlist.price,Watchlist.lastClosePrice FROM Watchlist LEFT JOIN Stock ON "
                    "Watchlist.ID = Stock.ID WHERE Watchlist.userID=? ORDER BY sequence;");
    if (!query) return stocks;
    query.bind(1, static_cast<int64_t>(userID));
    const int idColumn = columnIndex(query.get(), "ID");
    const int count = sqlite3_column_count(query.get());
    while (query.step() == SQLITE_ROW) {
      // A watched ID the stock table no longer has cannot be shown.
      if (sqlite3_column_type(query.get(), idColumn) == SQLITE_NULL) continue;
      const auto ID = static_cast<uint64_t>(sqlite3_column_int64(query.get(), idColumn));
      if (auto cached = cachedStock(ID)) {
        stocks.push_back(std::move(cached));
        continue;
      }
      auto stock = stockByResultSet(query.get());
      // The two Watchlist columns come last, after the Stock columns.
      stock->setPrice(static_cast<uint32_t>(sqlite3_column_int64(query.get(), count - 2)));
      stock->setLastClosePrice(static_cast<uint32_t>(sqlite3_column_int64(query.get(), count - 1)));
      stocks.push_back(cacheStock(stock, true));
    }
  }
  return stocks;
}

bool JQAppData::saveWatchList(uint64_t userID, const std::vector<WatchlistRow>& rows) {
  int failure = SQLITE_OK;
  const bool ok = performTransaction(
      [&](sqlite3* db) {
        if (sqlite3_exec(db, kCreateWatchlist, nullptr, nullptr, nullptr) != SQLITE_OK) {
          LOG_ERROR("saveWatchStocks: {}", sqlite3_errmsg(db));
          return false;
        }
        Statement remove(db, "DELETE FROM Watchlist WHERE userID=?;");
        Statement insert(db,
                         "INSERT OR REPLACE INTO Watchlist(userID, ID, sequence, price, lastClosePrice) "
                         "VALUES (?,?,?,?,?);");
        if (!remove || !insert) return false;
        remove.bind(1, static_cast<int64_t>(userID));
        if (remove.step() != SQLITE_DONE) {
          LOG_ERROR("saveWatchStocks: {}", sqlite3_errmsg(db));
          return false;
        }
        for (size_t i = 0; i < rows.size(); ++i) {
          sqlite3_reset(insert.get());
          insert.bind(1, static_cast<int64_t>(userID));
          insert.bind(2, static_cast<int64_t>(rows[i].ID));
          insert.bind(3, static_cast<int64_t>(i));
          insert.bind(4, int64_t{rows[i].price});
          insert.bind(5, int64_t{rows[i].lastClosePrice});
          if (insert.step() != SQLITE_DONE) {
            LOG_ERROR("saveWatchStocks: {}", sqlite3_errmsg(db));
            return false;
          }
        }
        return true;
      },
      &failure);
  if (!ok) LOG_ERROR("saveWatchStocks: the watch list of user {} was not stored", userID);
  DataFolderStores::shared().noteWatchListWrite(ok ? SQLITE_OK : failure);
  return ok;
}

std::vector<uint64_t> JQAppData::watchListIDsForUserID(uint64_t userID) {
  std::vector<uint64_t> ids;
  std::shared_lock lock(dbMutex_);
  Statement query(db_, "SELECT ID FROM Watchlist WHERE userID=? ORDER BY sequence;");
  if (!query) return ids;
  query.bind(1, static_cast<int64_t>(userID));
  std::unordered_set<uint64_t> seen;
  while (query.step() == SQLITE_ROW) {
    const auto ID = static_cast<uint64_t>(sqlite3_column_int64(query.get(), 0));
    if (seen.insert(ID).second) ids.push_back(ID);
  }
  return ids;
}

void JQAppData::setStocklistSequence(uint32_t sequence) {
  std::lock_guard transaction(transactionMutex_);
  {
    std::shared_lock lock(dbMutex_);
    if (sequence != stocklistSequence_.load()) {
      stocklistSequence_.store(sequence);
      Statement update(db_, "INSERT OR REPLACE INTO DBInfo(tableName, version) VALUES (?,?)");
      if (update) {
        update.bind(1, std::string("StockSequence"));
        update.bind(2, static_cast<int64_t>(sequence));
        if (update.step() != SQLITE_DONE) LOG_ERROR("cannot store the stock-list sequence: {}", sqlite3_errmsg(db_));
      }
    }
  }
  if (sequence == 0) {
    performTransaction([&](sqlite3* db) {
      Statement clear(db, "DELETE FROM Stock");
      if (clear && clear.step() != SQLITE_DONE) {
        LOG_ERROR("cannot empty the stock table: {}", sqlite3_errmsg(db));
        return false;
      }
      // The index of an empty table: emptied at once, not row by row.
      if (searchIndexReady_.load() && !stock_search_index::rebuild(db))
        LOG_WARN("the stock search index is behind: {}", sqlite3_errmsg(db));
      stockRows_.store(0);
      return true;
    });
  }
}

void JQAppData::setAppProductEnv(bool production) {
  appProductEnv_.store(production);
  if (!production) insertTestRows();
}

void JQAppData::insertTestRows() {
  auto path = resourcePath("degbuStocklist", "plist");
  if (!path) {
    LOG_WARN("the test-row resource \"degbuStocklist.plist\" is missing");
    return;
  }
  auto stocks = platform::KeyedArchive::unarchiveObjectsWithFile<JQStock>(*path);
  if (!stocks) {
    LOG_ERROR("cannot read the test rows");
    return;
  }
  const bool ok = performTransaction([&](sqlite3* db) {
    Statement insert(db,
                     "INSERT OR REPLACE INTO Stock(ID, code, marketID, marketType, listingTime, stockType, en, zh, hk, "
                     "keyword, unit, spreadKey, underlineID, warrantType, updatedTime, debug) "
                     "VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,1);");
    if (!insert) return false;
    for (const auto& stock : *stocks) {
      stock->setSpreadKey(1);
      sqlite3_reset(insert.get());
      insert.bind(1, static_cast<int64_t>(stock->ID()));
      insert.bind(2, stock->code());
      insert.bind(3, stock->marketID());
      insert.bind(4, static_cast<int64_t>(stock->stockMarketType()));
      insert.bind(5, stock->listingTime());
      insert.bind(6, stock->stockType());
      insert.bind(7, stock->englishName());
      insert.bind(8, stock->simplifiedName());
      insert.bind(9, stock->traditionalName());
      insert.bind(10, stock->keyword());
      insert.bind(11, stock->unit());
      insert.bind(12, stock->spreadKey());
      insert.bind(13, static_cast<int64_t>(stock->underlineID()));
      insert.bind(14, stock->warrantType());
      insert.bind(15, stock->updatedTime());
      if (insert.step() != SQLITE_DONE) {
        LOG_ERROR("cannot insert test row {}: {}", stock->code(), sqlite3_errmsg(db));
        return false;
      }
    }
    syncSearchIndex(db);
    return true;
  });
  if (!ok) LOG_ERROR("the test rows were not inserted");
}

// --- server clock ---

std::optional<double> JQAppData::serverTime() const {
  std::lock_guard lock(timeMutex_);
  return serverTime_;
}

void JQAppData::setServerTime(std::optional<double> unixSeconds) {
  {
    std::lock_guard lock(timeMutex_);
    serverBase_ = unixSeconds;
    serverBaseMono_ = platform::clock()->monotonicNow();
    if (serverTime_ == unixSeconds) return;
    serverTime_ = unixSeconds;
  }
  willChangeValueForKey(kServerTimeKey);
  didChangeValueForKey(kServerTimeKey);
}

void JQAppData::tickServerClock() {
  bool changed = false;
  {
    std::lock_guard lock(timeMutex_);
    if (serverBase_) {
      // Elapsed monotonic time since the last server value, so late ticks
      // never make the clock drift.
      const std::chrono::duration<double> elapsed = platform::clock()->monotonicNow() - serverBaseMono_;
      serverTime_ = *serverBase_ + elapsed.count();
      changed = true;
    }
  }
  if (changed) {
    willChangeValueForKey(kServerTimeKey);
    didChangeValueForKey(kServerTimeKey);
  }
  updateTrialLeftTime();
}

void JQAppData::updateTrialLeftTime() {
  auto current = user();
  if (!current || current->quoteState() != 10) return;
  const auto now = serverTime();
  const auto end = current->quoteEndDate();
  const double left = (now && end) ? *end - *now : 0.0;
  current->setQuoteTrailLeftTime(trialLeftTimeText(left));
}

// --- market states ---

void JQAppData::onMain(std::function<void()> task) {
  auto main = platform::mainQueue();
  if (main->isCurrent()) {
    task();
  } else {
    main->async(std::move(task));
  }
}

void JQAppData::announceOnMain(std::string key) {
  onMain([this, key = std::move(key)] {
    willChangeValueForKey(key);
    didChangeValueForKey(key);
  });
}

void JQAppData::setMarketState(JQMarketState state) {
  if (state > JQMarketStateHoliday) LOG_WARN("market state {} is not a known state; no text", uint32_t{state});
  marketState_.store(state);
  onMain([this, state] { applyMarketStateText(false, state); });
}

void JQAppData::setUsMarketState(JQMarketState state) {
  if (state > JQMarketStateHoliday) LOG_WARN("US market state {} is not a known state; no text", uint32_t{state});
  usMarketState_.store(state);
  onMain([this, state] { applyMarketStateText(true, state); });
}

void JQAppData::applyMarketStateText(bool us, JQMarketState state) {
  auto text = marketStateText(state, us);
  auto& current = us ? usMarketStateString_ : marketStateString_;
  // A missing text counts as a change, whatever it is compared with.
  if (text && current && *text == *current) return;
  const char* key = us ? kUSMarketStateStringKey : kMarketStateStringKey;
  willChangeValueForKey(key);
  current = std::move(text);
  if (current) {
    didChangeValueForKey(key, platform::Value(*current));
  } else {
    didChangeValueForKey(key);
  }
}

// --- error texts and holders ---

std::string JQAppData::errorMessageForCode(int code) const {
  const auto codes = errorCodes();
  if (codes && codes->is_object()) {
    auto entry = codes->find(std::to_string(code));
    if (entry != codes->end() && entry->is_object()) {
      auto text = entry->find(appLanguageKey());
      if (text != entry->end() && text->is_string()) return text->get<std::string>();
    }
  }
  return fmt::format("未知错误{}", code);
}

void JQAppData::setSpreads(std::shared_ptr<const nlohmann::json> spreads) {
  spreads_.store(std::move(spreads));
  announceOnMain("spreads");
}

std::shared_ptr<const JQAppData::Issuers> JQAppData::issuers() const {
  auto set = issuerSet_.load();
  return set ? std::shared_ptr<const Issuers>(set, &set->issuers) : nullptr;
}

std::shared_ptr<const JQAppData::IdIssuers> JQAppData::idIssuers() const {
  auto set = issuerSet_.load();
  return set ? std::shared_ptr<const IdIssuers>(set, &set->idIssuers) : nullptr;
}

void JQAppData::setIssuers(Issuers issuers, IdIssuers idIssuers) {
  issuerSet_.store(std::make_shared<const IssuerSet>(IssuerSet{std::move(issuers), std::move(idIssuers)}));
  announceOnMain("issuers");
}

void JQAppData::setHkPlateIDs(std::shared_ptr<const PlateIDs> ids) {
  hkPlateIDs_.store(std::move(ids));
  announceOnMain("hkPlateIDs");
}

void JQAppData::setUsPlateIDs(std::shared_ptr<const PlateIDs> ids) {
  usPlateIDs_.store(std::move(ids));
  announceOnMain("usPlateIDs");
}

void JQAppData::setUser(std::shared_ptr<JQUserData> user) {
  if (user_.load() == user) return;
  willChangeValueForKey(kUserKey);
  user_.store(std::move(user));
  didChangeValueForKey(kUserKey);
}

bool JQAppData::keyHoldsObservable(std::string_view key) const { return key == kUserKey; }

std::shared_ptr<platform::Observable> JQAppData::observableForKey(std::string_view key) const {
  if (key == kUserKey) return user_.load();
  return nullptr;
}

std::optional<platform::Value> JQAppData::valueForKey(std::string_view key) const {
  using platform::toValue;
  if (key == kUserKey) return toValue(user_.load());
  if (key == kServerTimeKey) return toValue(serverTime());
  if (key == "marketState") return toValue(marketState());
  if (key == "usMarketState") return toValue(usMarketState());
  if (key == kMarketStateStringKey) return toValue(marketStateString_);
  if (key == kUSMarketStateStringKey) return toValue(usMarketStateString_);
  return std::nullopt;
}

std::string JQAppData::appMac() const {
  auto mac = appMac_.load();
  return mac ? *mac : std::string();
}

void JQAppData::setAppMac(std::string mac) { appMac_.store(std::make_shared<const std::string>(std::move(mac))); }
