#pragma once

// The minute chart: one trading day (type 1) or several days (type 11), with
// the widget-facing calls, its pane header, its rectangles and the choice of
// the latest days. It draws the shared background, grid and time axis; the
// price and volume drawing, the scales, zoom, the history day and the
// cross-hair contents are not built yet: their area shows the background.
// Main thread only.

#include <cstdint>
#include <memory>

#include "ui/chart/JWQChartContentView.h"
#include "ui/chart/JWQChartHeaderView.h"

class JWQChartViewDelegate;

class JWQMinuteView : public JWQChartContentView, public JWQChartHeaderViewDelegate {
 public:
  static constexpr double kTimelineHeight = 14;
  static constexpr int kMaxDayCount = 8;

  JWQMinuteView(const uikit::Rect& frame, bool hasHeader, int crossLineInfoType);
  ~JWQMinuteView() override;

  const std::shared_ptr<JWQChartIndicatorHeaderView>& headerView() const { return headerView_; }
  bool hasPricePercentLabel() const { return hasPricePercentLabel_; }
  int currentDisplayDayCount() const { return currentDisplayDayCount_; }

  // --- called by the widget ---
  bool isHistoryMinute() const { return isHistoryMinute_; }
  virtual void setIsHistoryMinute(bool v) { isHistoryMinute_ = v; }
  uint32_t displayHistoryMinuteTime() const { return displayHistoryMinuteTime_; }
  virtual void setDisplayHistoryMinuteTime(uint32_t t) { displayHistoryMinuteTime_ = t; }
  JWQChartViewDelegate* minuteDelegate() const { return minuteDelegate_; }
  virtual void setMinuteDelegate(JWQChartViewDelegate* d) { minuteDelegate_ = d; }
  // The type changed within the minute family: new days, same registration.
  virtual void updateWithTypeChanged();
  virtual void updateWithDisplayHistoryMinuteTimeChanged();

  // --- JWQChartContentView ---
  void setType(int type) override;
  void setChartData(const std::shared_ptr<JQChartData>& chartData) override;
  void setFrame(const uikit::Rect& frame) override;
  void saveChartDataSectionRangeItem() override {}
  void loadChartDataSectionRangeItem() override;
  void didFetchSubscribeChartData() override;
  void updateCrossInfoOfItemAtIndex(int32_t, double) override {}
  void updateHighestLowestValue() override {}

  uikit::Rect chartRect() const override;
  uikit::Rect graphRect() const override;
  uikit::Rect timelineRect() const override;
  int blankRectCount() const override { return 3; }
  uikit::Rect blankRectAtIndex(int index) const override;
  uikit::Rect crossInfoDrawRect() const override;

 private:
  // The latest days of the chart data, as many as the day count allows.
  void updateDataRangeItemWithCurrentDisplayDayCount();
  void updateItemWidthWithCurrentItemCount();

  std::shared_ptr<JWQChartIndicatorHeaderView> headerView_;
  bool hasPricePercentLabel_ = true;
  bool isHistoryMinute_ = false;
  uint32_t displayHistoryMinuteTime_ = 0;
  JWQChartViewDelegate* minuteDelegate_ = nullptr;
  int currentDisplayDayCount_ = 1;
};
