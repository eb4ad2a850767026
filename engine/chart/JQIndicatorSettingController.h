#pragma once

#include <functional>
#include <map>
#include <memory>

#include "engine/chart/JQIndicatorSetting.h"

struct sqlite3;

// Hands out one settings object per indicator type for the life of the
// engine, seeded from the table "KLineIndicatorSetting" of the application
// database or from the class's defaults. Main thread only.
class JQIndicatorSettingController {
 public:
  // Runs the body with the open database connection (nullptr when there is none).
  using DatabaseAccess = std::function<void(const std::function<void(sqlite3*)>&)>;

  // The indicator settings of the current engine (JQCurrentEngine.h).
  static JQIndicatorSettingController* shareInstance();

  // The settings stored through `access` (the engine's: its application
  // database).
  explicit JQIndicatorSettingController(DatabaseAccess access);

  // The cached object, else the stored one when it fits its formula, else the
  // defaults; nullptr for a type outside 1 to 12.
  std::shared_ptr<JQIndicatorSetting> getIndicatorSettingOfType(int type);
  // A new object with the defaults of the type; nullptr outside 1 to 12.
  static std::shared_ptr<JQIndicatorSetting> defaultSettingOfType(int type);
  // Writes one setting under its type; nothing for nullptr.
  void setIndicatorSettingInDBWithData(const std::shared_ptr<JQIndicatorSetting>& setting);
  // Writes every cached setting, then empties the cache.
  void saveAllSettingsToDisk();

  const std::map<unsigned, std::shared_ptr<JQIndicatorSetting>>& mtDicCachedSettings() const {
    return mtDicCachedSettings_;
  }

 private:
  void initSettingsFromLocalDataBase();
  std::shared_ptr<JQIndicatorSetting> storedSettingOfType(int type);

  DatabaseAccess access_;
  std::map<unsigned, std::shared_ptr<JQIndicatorSetting>> mtDicCachedSettings_;
};
