#pragma once

#include "engine/core/JQBaseHandler.h"  // kJQResponseData

// Names and userInfo keys of the chart-data replies. Posted on the main
// queue with object nil.

// A section's minute or K-line fetch completed (userInfo kJQResponseData:
// the JQChartDataSection; kJQResponseChartFetch: the finished request).
inline constexpr const char* kJQNotifyChartData = "kJQNotifyChartData";
// A chart data's snapshot fetch completed (kJQResponseData: the JQChartData;
// kJQResponseChartFetch: the finished request).
inline constexpr const char* kJQNotifySnapshotData = "kJQNotifySnapshotData";

// The request object whose results the main thread applies to the section
// or chart data: the quote queue never writes the shared objects.
inline constexpr const char* kJQResponseChartFetch = "kJQResponseChartFetch";
