#pragma once

#include <string>

// Chart type codes shared by the subscription table, the pushed chart items
// and the chart data. Carried as a plain int on the wire and in the cache.
enum JQChartDataType : int {
  JQChartDataTypeNone = 0,
  JQChartDataTypeMinute = 1,
  JQChartDataTypeKDay = 2,
  JQChartDataTypeKWeek = 3,
  JQChartDataTypeKMonth = 4,
  JQChartDataTypeKYear = 5,
  JQChartDataTypeM5 = 6,
  JQChartDataTypeM15 = 7,
  JQChartDataTypeM30 = 8,
  JQChartDataTypeM60 = 9,
  JQChartDataTypeM1 = 10,
  JQChartDataTypeMultiDay = 11,
};

// Minute (1) and MultiDay (11): their items are minute items.
bool isMinuteChartType(int chartType);

// M5, M15, M30, M60 and M1 (6 to 10).
bool isMinuteKLineChartType(int chartType);

// The type's name padded with blanks to 26 characters, for log lines.
std::string chartDataTypeName(int chartType);
