#pragma once

// The indicator settings of one test case, over the case's application data
// (tests/support/CaseData.h), current beside it while they live.

#include <functional>

#include "engine/chart/JQIndicatorSettingController.h"
#include "engine/core/JQAppData.h"
#include "engine/core/JQCurrentEngine.h"

namespace charttest {

class CaseIndicatorSettings {
 public:
  explicit CaseIndicatorSettings(JQAppData& data)
      : settings_([&data](const std::function<void(sqlite3*)>& body) { data.withDatabase(body); }),
        current_(JQCurrentEngineParts{nullptr, &data, nullptr, nullptr, &settings_, JQCurrentEngine::stores()}) {}

  JQIndicatorSettingController& settings() { return settings_; }

 private:
  JQIndicatorSettingController settings_;
  JQCurrentEngine::Scope current_;
};

}  // namespace charttest
