#pragma once

#include <optional>

#include "engine/chart/JQIndicatorItem.h"

// The formula class of one indicator type.
struct JQIndicatorItemClass {
  using Calculate = std::optional<JQIndicatorItems> (*)(const JQChartItems& items, const JQIndicatorSetting* setting,
                                                        const void* context);
  const char* className;
  Calculate calculateWithItems;
};

// Picks the formula by indicator type, hands it the shared settings and tidies
// its result. Main thread, like the settings it reads.
class JQKlineIndicatorCalculator {
 public:
  // One entry per item, or nullopt (unknown type, no result).
  static std::optional<JQIndicatorItems> calculateWithItems(const JQChartItems& items, int type, const void* context);
  static bool getHighestValue(double& highest, double& lowest, const JQChartItems& items, int type);
  // nullptr outside 1 to 12.
  static const JQIndicatorItemClass* itemClassOfIndicatorType(int type);
};
