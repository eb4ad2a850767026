/*
 * Loads, caches and saves one settings object per indicator type. A request is answered from the
 * cache first, then from the database row if its content suits the formula, then from the class
 * defaults, and the result is cached so that callers share it. Edits made in place reach the
 * database only through an explicit save. All SQL runs inside the access_ callback, with each
 * statement finalised before the callback returns.
 */
#include "engine/chart/JQIndicatorSettingController.h"

#include <sqlite3.h>

#include <utility>

#include "engine/core/JQCurrentEngine.h"
#include "platform/Log.h"
#include "platform/KeyedArchive.h"

namespace {

// Used only as the value bound into DBInfo. The SQL strings spell the table name themselves, so a
// rename must change them as well.
constexpr const char* kTableName = "KLineIndicatorSetting";

// One prepared statement, finalised on every path.
class SettingsStatement {
 public:
  // A null connection or a failed prepare leaves stmt_ null, so callers test the object before
  // they bind or step.
  SettingsStatement(sqlite3* db, const char* sql) : db_(db) {
    if (db_ != nullptr && sqlite3_prepare_v2(db_, sql, -1, &stmt_, nullptr) != SQLITE_OK) {
      LOG_WARN("indicator settings: cannot prepare \"{}\": {}", sql, sqlite3_errmsg(db_));
      stmt_ = nullptr;
    }
  }
  // Finalising a null statement does nothing, so a failed prepare needs no special case.
  ~SettingsStatement() { sqlite3_finalize(stmt_); }
  // A copy would finalise the same statement twice.
  SettingsStatement(const SettingsStatement&) = delete;
  SettingsStatement& operator=(const SettingsStatement&) = delete;

  sqlite3_stmt* get() const { return stmt_; }
  explicit operator bool() const { return stmt_ != nullptr; }
  // SQLITE_ROW, SQLITE_DONE or an error code.
  int step() {
    const int rc = sqlite3_step(stmt_);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE)
      LOG_WARN("indicator settings: statement failed: {}", sqlite3_errmsg(db_));
    return rc;
  }

 private:
  sqlite3* db_;
  sqlite3_stmt* stmt_ = nullptr;
};

}  // namespace

JQIndicatorSettingController* JQIndicatorSettingController::shareInstance() {
  return JQCurrentEngine::indicatorSettings();
}

JQIndicatorSettingController::JQIndicatorSettingController(DatabaseAccess access) : access_(std::move(access)) {
  // Must come before any stored setting is read, since unarchiving looks up these factories.
  JQIndicatorSetting::registerArchiveClasses();
  initSettingsFromLocalDataBase();
}

// Prepares the table and its version row but loads no settings; rows are read one at a time, when
// a type is first requested.
void JQIndicatorSettingController::initSettingsFromLocalDataBase() {
  if (!access_) return;
  access_([](sqlite3* db) {
    if (db == nullptr) return;
    {
      SettingsStatement create(
          db, "CREATE TABLE IF NOT EXISTS KLineIndicatorSetting(indicatorType INTEGER PRIMARY KEY, setting BLOB)");
      if (create) create.step();
    }
    bool hasVersion = false;
    {
      // A query that cannot be prepared counts as no version, so the insert below is attempted
      // then too.
      SettingsStatement query(db, "SELECT version from DBInfo WHERE tableName='KLineIndicatorSetting'");
      if (query && query.step() == SQLITE_ROW) hasVersion = true;
    }
    if (!hasVersion) {
      SettingsStatement insert(db, "INSERT OR REPLACE INTO DBInfo(tableName, version) VALUES (?,?)");
      if (insert) {
        // SQLITE_STATIC makes SQLite keep the pointer without copying, which suits a constant that
        // outlives the statement.
        sqlite3_bind_text(insert.get(), 1, kTableName, -1, SQLITE_STATIC);
        sqlite3_bind_int(insert.get(), 2, 1);
        insert.step();
      }
    }
  });
}

// Each call makes a separate object that is not cached, so changing it leaves the shared one
// alone.
std::shared_ptr<JQIndicatorSetting> JQIndicatorSettingController::defaultSettingOfType(int type) {
  switch (type) {
    case JQIndicatorTypeVOL:
      return std::make_shared<JQIndicatorSettingVOL>();
    case JQIndicatorTypeMACD:
      return std::make_shared<JQIndicatorSettingMACD>();
    case JQIndicatorTypeKDJ:
      return std::make_shared<JQIndicatorSettingKDJ>();
    case JQIndicatorTypeARBR:
      return std::make_shared<JQIndicatorSettingARBR>();
    case JQIndicatorTypeCR:
      return std::make_shared<JQIndicatorSettingCR>();
    case JQIndicatorTypeDMA:
      return std::make_shared<JQIndicatorSettingDMA>();
    case JQIndicatorTypeEMV:
      return std::make_shared<JQIndicatorSettingEMV>();
    case JQIndicatorTypeRSI:
      return std::make_shared<JQIndicatorSettingRSI>();
    case JQIndicatorTypeMA:
      return std::make_shared<JQIndicatorSettingMA>();
    case JQIndicatorTypeBOLL:
      return std::make_shared<JQIndicatorSettingBOLL>();
    case JQIndicatorTypeEMA:
      return std::make_shared<JQIndicatorSettingEMA>();
    case JQIndicatorTypeSAR:
      return std::make_shared<JQIndicatorSettingSAR>();
    default:
      return nullptr;
  }
}

std::shared_ptr<JQIndicatorSetting> JQIndicatorSettingController::storedSettingOfType(int type) {
  std::shared_ptr<JQIndicatorSetting> stored;
  if (!access_) return stored;
  // The body writes to stored by reference and the result is read straight afterwards, so access_
  // must run it before returning.
  access_([&](sqlite3* db) {
    if (db == nullptr) return;
    SettingsStatement query(db, "SELECT setting from KLineIndicatorSetting WHERE indicatorType = ?");
    if (!query) return;
    sqlite3_bind_int(query.get(), 1, type);
    if (query.step() != SQLITE_ROW) return;
    // The blob belongs to the statement and is valid only until it is stepped again or finalised,
    // so it is decoded while query is alive. An empty blob comes back as null.
    const auto* bytes = static_cast<const uint8_t*>(sqlite3_column_blob(query.get(), 0));
    const int size = sqlite3_column_bytes(query.get(), 0);
    if (bytes == nullptr || size <= 0) return;
    stored = platform::KeyedArchive::unarchiveObject<JQIndicatorSetting>(
        std::span<const uint8_t>(bytes, static_cast<size_t>(size)));
  });
  if (!stored) return nullptr;
  // A stored period of 0 or a short array would make the formula read outside
  // its data or divide by zero: such a row counts as missing.
  if (stored->type() != type || !stored->fitsFormula()) {
    LOG_WARN("indicator settings: stored setting of type {} does not fit its formula, using the defaults", type);
    return nullptr;
  }
  return stored;
}

std::shared_ptr<JQIndicatorSetting> JQIndicatorSettingController::getIndicatorSettingOfType(int type) {
  // Checked before the cast to unsigned, and it also ensures that the default lookup below finds a
  // class, so null is never cached.
  if (type < JQIndicatorTypeVOL || type > JQIndicatorTypeSAR) return nullptr;
  const auto key = static_cast<unsigned>(type);
  if (auto it = mtDicCachedSettings_.find(key); it != mtDicCachedSettings_.end()) return it->second;
  auto setting = storedSettingOfType(type);
  if (!setting) setting = defaultSettingOfType(type);
  // Defaults are cached as well, so the next saveAllSettingsToDisk() writes them out like edited
  // settings.
  mtDicCachedSettings_[key] = setting;
  return setting;
}

void JQIndicatorSettingController::setIndicatorSettingInDBWithData(const std::shared_ptr<JQIndicatorSetting>& setting) {
  if (!setting || !access_) return;
  // Archived before access_ is entered, so the callback only has to write the finished bytes.
  const auto archive = platform::KeyedArchive::archivedDataWithRootObject(*setting);
  access_([&](sqlite3* db) {
    if (db == nullptr) return;
    SettingsStatement insert(db, "INSERT OR REPLACE INTO KLineIndicatorSetting (indicatorType, setting) VALUES (?,?)");
    if (!insert) return;
    sqlite3_bind_int(insert.get(), 1, setting->type());
    // SQLITE_TRANSIENT has SQLite take its own copy of the bytes.
    sqlite3_bind_blob(insert.get(), 2, archive.data(), static_cast<int>(archive.size()), SQLITE_TRANSIENT);
    insert.step();
  });
}

void JQIndicatorSettingController::saveAllSettingsToDisk() {
  for (const auto& [type, setting] : mtDicCachedSettings_) setIndicatorSettingInDBWithData(setting);
  // Objects handed out earlier stay alive with their holders, but the next request builds a new
  // one. Later edits to an old object are not saved by this method, so fetch it again.
  mtDicCachedSettings_.clear();
}
