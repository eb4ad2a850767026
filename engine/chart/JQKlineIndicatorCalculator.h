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

// Picks the formula by indicator type, hands it the setting its caller
// reads (the caller's indicator settings, for that type) and tidies its
// result. Main thread, like the settings.
class JQKlineIndicatorCalculator {
 public:
  // One entry per item, or nullopt (unknown type, no setting, no result).
  static std::optional<JQIndicatorItems> calculateWithItems(const JQChartItems& items, int type,
                                                            const JQIndicatorSetting* setting, const void* context);
  // False for an unknown type or without a setting.
  static bool getHighestValue(double& highest, double& lowest, const JQChartItems& items, int type,
                              const JQIndicatorSetting* setting);
  // nullptr outside 1 to 12.
  static const JQIndicatorItemClass* itemClassOfIndicatorType(int type);
};
