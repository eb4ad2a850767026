/*
 * Validates a formula's input and parameters and separates real items from placeholders.
 * acceptsInput has to succeed before splitItems runs, because the split dereferences each item
 * without a null check.
 */
#include "engine/chart/IndicatorFormula.h"

#include "platform/Log.h"

namespace indicator_formula {

bool acceptsInput(const JQChartItems& items, const JQIndicatorSetting* setting, int type) {
  if (setting == nullptr || setting->type() != type || items.empty()) return false;
  for (const auto& item : items) {
    if (!item) {
      LOG_ERROR("indicator {}: input holds a null item, nothing calculated", type);
      return false;
    }
  }
  return true;
}

bool periodsAtLeast(const JQIndicatorSetting& setting, size_t count, int minimum) {
  const auto& unit = setting.aryUnit();
  if (unit.size() < count) {
    LOG_WARN("indicator {}: {} parameters where {} are read, nothing calculated", setting.type(), unit.size(), count);
    return false;
  }
  for (size_t i = 0; i < count; ++i) {
    if (unit[i] < minimum) {
      LOG_WARN("indicator {}: parameter {} is {}, below {}, nothing calculated", setting.type(), i, unit[i], minimum);
      return false;
    }
  }
  return true;
}

// For real, placeholder, real the result is two pointers and the index list {1}, which tells
// ResultBuilder where to insert a marker entry. The pointers do not own their items, so the input
// must outlive the split.
Split splitItems(const JQChartItems& items) {
  Split split;
  split.real.reserve(items.size());
  for (size_t i = 0; i < items.size(); ++i) {
    if (items[i]->hasRealData())
      split.real.push_back(items[i].get());
    else
      split.placeholders.push_back(i);
  }
  return split;
}

}  // namespace indicator_formula
