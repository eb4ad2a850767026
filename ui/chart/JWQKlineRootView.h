#pragma once

// The K-line chart (day, week, month, year and the intraday K-lines), with
// the widget-facing calls: the overlay and pane choice, the overview strip
// switch, its rectangles, and the visible range kept per chart type and
// stock in the range cache. It draws the shared background, grid and time
// axis; the candles, the panes, the overview strip, zoom and pan and the
// cross-hair contents are not built yet: their area shows the background.
// Main thread only.

#include <vector>

#include "ui/chart/JWQChartContentView.h"

class JWQKlineRootView : public JWQChartContentView {
 public:
  static constexpr double kTimelineHeight = 14;
  static constexpr size_t kMaxIndicatorPanes = 3;

  JWQKlineRootView(const uikit::Rect& frame, bool hasSnapshotView, bool hasIndicatorBar, int crossLineInfoType);

  bool hasIndicatorBar() const { return hasIndicatorBar_; }
  // 0 none, or an overlay type 9 to 12.
  int mainViewIndicator() const { return mainViewIndicator_; }
  // Other types are ignored.
  virtual void setMainViewIndicator(int type);
  // The pane types, top to bottom.
  const std::vector<int>& aryIndependentIndicator() const { return aryIndependentIndicator_; }
  // Every current pane off, then each listed type toggled in order.
  virtual void setAryIndependentIndicator(const std::vector<int>& types);
  // A pane type on or off (a fourth pane drops the topmost), an overlay
  // type on or off.
  virtual void toggleIndicatorType(int type);
  // The overview strip is not built: never on.
  virtual bool isSnapshotViewOn() const { return false; }
  virtual void toggleSnapshotView() {}

  // --- JWQChartContentView ---
  void setChartData(const std::shared_ptr<JQChartData>& chartData) override;
  void saveChartDataSectionRangeItem() override;
  void loadChartDataSectionRangeItem() override;
  void didFetchSubscribeChartData() override;
  void updateCrossInfoOfItemAtIndex(int32_t, double) override {}
  void updateHighestLowestValue() override {}
  bool needToFetchSnapshotData() const override { return false; }

  // The panes are not built: the view paints their area itself.
  void drawInContext(uikit::GraphicsContext& context) override;

  uikit::Rect chartRect() const override;
  uikit::Rect graphRect() const override;
  uikit::Rect timelineRect() const override;
  uikit::Rect crossInfoDrawRect() const override;

 private:
  bool hasIndicatorBar_ = false;
  int mainViewIndicator_ = 0;
  std::vector<int> aryIndependentIndicator_;
};
