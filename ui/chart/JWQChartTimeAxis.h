#pragma once

// Where the vertical grid lines of a chart go and what the time axis under
// them reads, by chart family: intraday K-lines mark new days and half
// hours, day, week and month K-lines mark years and months, minute charts
// mark the first day, later days and the half hours of the last day. Labels
// are thinned by fixed distances rather than measured. A plain function of
// the visible items.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ui/uikit/Geometry.h"

class JQCalendar;

struct JWQChartTimeAxisLine {
  // In the flipped space, whole points.
  double x = 0;
  // Empty: a line without text.
  std::string label;
  friend bool operator==(const JWQChartTimeAxisLine&, const JWQChartTimeAxisLine&) = default;
};

class JWQChartTimeAxis {
 public:
  // The lines over `graphRect` for items of the given times whose centres lie
  // `itemCenterX` from the graph's left edge. `leftItemTime` is the item just
  // before the visible ones (none when it is 0 or missing); `boundsMaxX` the
  // right edge of the view. Nothing without items, with fewer centres than
  // items, or for a chart type without an axis (year K-lines).
  static std::vector<JWQChartTimeAxisLine> layout(int chartType, const std::vector<uint32_t>& itemTimes,
                                                  const std::vector<double>& itemCenterX,
                                                  const uikit::Rect& graphRect, double boundsMaxX,
                                                  std::optional<uint32_t> leftItemTime, const JQCalendar& calendar);
};
