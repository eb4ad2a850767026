#pragma once

// One 6151 fetch in flight: a section's minute or K-line data, or a chart
// data's snapshot. It is made on the main thread with copies of what the
// quote queue needs (placeholder times and types, times, last close), then
// belongs to the quote queue until its reply notification, after which the
// main thread reads its results and applies them to the shared objects.

#include "engine/chart/JQIndicatorItem.h"
#include "platform/Object.h"

#include <cstdint>
#include <memory>
#include <vector>

class JQChartDataSection;
class JQChartData;

class JQChartFetchRequest : public platform::Object {
 public:
  struct Placeholder {
    uint32_t time = 0;
    int itemType = 0;
  };

  // The section's request with its dataSetType, nextBeginTime and
  // retryFetchCount as prepared by the caller (main thread).
  static std::shared_ptr<JQChartFetchRequest> forSection(const std::shared_ptr<JQChartDataSection>& section,
                                                         bool specialIndexCode);
  // The chart data's snapshot request (main thread).
  static std::shared_ptr<JQChartFetchRequest> forSnapshot(const std::shared_ptr<JQChartData>& chartData);

  // Identity of the shared object the request is for; never touched off the
  // main thread.
  std::shared_ptr<JQChartDataSection> section;
  std::shared_ptr<JQChartData> chartData;

  // Copied at creation.
  int dataSetType = 0;
  uint64_t stockID = 0;
  int chartType = 0;
  uint32_t beginTime = 0;
  uint32_t endTime = 0;
  bool specialIndexCode = false;
  std::vector<Placeholder> placeholders;

  // Fetch state (quote queue).
  uint32_t nextBeginTime = 0;
  int retryFetchCount = 0;
  int pageCount = 0;
  uint32_t lastClosePrice = 0;
  JQChartItems fetchedItems;

  // Results, read on the main thread after the notification.
  bool normalized = false;
  bool isRetryCountOut = false;
  bool hasChartData = false;
  uint32_t dataUpdatedTime = 0;
  JQChartItems normalizedItems;
  JQChartItems snapshotItems;

  // Main thread: the section's fetch fields take the request's results (the
  // items wait in aryNormalizedItems for the fetching controller).
  void applyToSection(JQChartDataSection& target) const;
};
