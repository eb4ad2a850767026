#pragma once

// What a chart view's proxy object answers for the chart-data side. The
// chart-data controller keeps registered views; the fetching controllers
// read their visible range and chart type and tell them about new data.
// Main thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class JQChartDataSectionRangeItem;
class JQStock;

class JQChartDataViewProtocol {
 public:
  virtual ~JQChartDataViewProtocol() = default;

  // The view's window on its chart data; nullptr while it shows nothing.
  virtual std::shared_ptr<JQChartDataSectionRangeItem> dataSectionRangeItem() const = 0;
  virtual std::shared_ptr<JQStock> stock() const = 0;
  virtual uint64_t stockID() const = 0;
  virtual int chartType() const = 0;
  virtual bool displaySnapshot() const = 0;
  virtual bool isHistoryMinute() const = 0;
  virtual void didFetchChartData() = 0;
  virtual void didReceiveSubscribedChartData() = 0;
  virtual void unloadChartData() = 0;
  virtual void clearCachedDataRangeItem() = 0;
  virtual void reloadChartDataWithStockID(uint64_t stockID, int chartType) = 0;
  virtual std::string description() const = 0;
  virtual void didFetchSnapshotData() {}
};

using JQChartDataViews = std::vector<std::shared_ptr<JQChartDataViewProtocol>>;
