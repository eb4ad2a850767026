/*
 * Sorts chart type codes into the minute and minute K-line families and names a code for logs; the
 * parameters are plain ints, so codes outside the enum are accepted too.
 */
#include "engine/chart/JQChartDataType.h"

#include <array>

bool isMinuteChartType(int chartType) {
  return chartType == JQChartDataTypeMinute || chartType == JQChartDataTypeMultiDay;
}

// Relies on these types being numbered consecutively, 6 to 10.
bool isMinuteKLineChartType(int chartType) {
  return chartType >= JQChartDataTypeM5 && chartType <= JQChartDataTypeM1;
}

std::string chartDataTypeName(int chartType) {
  // Indexed by the code itself, so the entries must keep the order of the enum values.
  static constexpr std::array<const char*, 12> kNames = {
      "JQChartDataTypeNone", "JQChartDataTypeMinute", "JQChartDataTypeKDay",
      "JQChartDataTypeKWeek", "JQChartDataTypeKMonth", "JQChartDataTypeKYear",
      "JQChartDataTypeM5",   "JQChartDataTypeM15",    "JQChartDataTypeM30",
      "JQChartDataTypeM60",  "JQChartDataTypeM1",     "JQChartDataTypeMultiDay",
  };
  std::string name = (chartType >= 0 && chartType < static_cast<int>(kNames.size()))
                         ? kNames[static_cast<size_t>(chartType)]
                         : "JQChartDataTypeUnknown";
  if (name.size() < 26) name.append(26 - name.size(), ' ');
  return name;
}
