#pragma once

// The K-line chart (day, week, month, year and the intraday K-lines). It
// stacks its panes: the candle pane on top with its overlay, up to three
// indicator panes below it, optionally the overview strip along the bottom,
// and a 14-point time axis above the strip. It answers the panes' questions,
// takes their events, chooses and recomputes indicators, and fills the
// cross-hair's value boxes and detail record.
//
// The other half of the class decides what is visible: item widths and their
// zoom steps (buttons, pinch, fit), panning by whole items, the range kept
// per chart type and stock in the base's range cache, the intraday reserve
// (a quarter of the chart left empty for the rest of a trading session),
// fetched and pushed data, and the throttle on recomputing indicators for
// pushed data. Main thread only.

#include <cstdint>
#include <memory>
#include <vector>

#include "ui/chart/JWQChartContentView.h"
#include "ui/chart/JWQKlineGraphView.h"
#include "ui/chart/JWQKlineIndicatorView.h"
#include "ui/chart/JWQKlineMainView.h"

class JWQKlineSnapshotView;

class JWQKlineRootView : public JWQChartContentView,
                         public JWQKlineMainViewDataSource,
                         public JWQKlineMainViewDelegate,
                         public JWQKlineGraphViewDelegate,
                         public JWQKlineIndicatorViewDataSource,
                         public JWQKlineIndicatorViewDelegate {
 public:
  static constexpr double kTimelineHeight = 14;
  static constexpr size_t kMaxIndicatorPanes = 3;
  // Pushed data does not move a range the user moved this recently.
  static constexpr uint32_t kUserRangeHoldSeconds = 90;
  // Beside the neighbours of a pushed bar, what its change may reach (a
  // line's width, a SAR dot, the smoothing), in points.
  static constexpr double kColumnMargin = 4;

  JWQKlineRootView(const uikit::Rect& frame, bool hasSnapshotView, bool hasIndicatorBar, int crossLineInfoType);
  ~JWQKlineRootView() override;

  // 1 to 12: the eight pane types, then the four overlays; one list for all.
  static const std::vector<int>& aryAllIndicatorType();

  // --- panes ---
  bool hasIndicatorBar() const { return hasIndicatorBar_; }
  const std::shared_ptr<JWQKlineMainView>& klineMainView() const { return klineMainView_; }
  const std::shared_ptr<JWQKlineSnapshotView>& snapshotView() const { return snapshotView_; }
  const std::vector<std::shared_ptr<JWQKlineIndicatorView>>& aryTechAnalyseIndicatorView() const {
    return aryTechAnalyseIndicatorView_;
  }
  double heightUnitOfMainView() const { return heightUnitOfMainView_; }
  double heightUnitOfSnapshotView() const { return heightUnitOfSnapshotView_; }
  const std::vector<double>& aryHeightUnitOfIndicatorView() const { return aryHeightUnitOfIndicatorView_; }
  // The first pane of a type, or nullptr.
  std::shared_ptr<JWQKlineIndicatorView> indicatorViewOfType(int type) const;
  // A new pane of a pane type (1 to 8) wired to this view; nullptr otherwise.
  std::shared_ptr<JWQKlineIndicatorView> newIndicatorViewWithType(int type);
  // Stacks the panes over the height (also after every change of the set).
  void repositionVisualContents();

  // --- indicators (called by the widget) ---
  // 0 none, or an overlay type 9 to 12.
  int mainViewIndicator() const { return mainViewIndicator_; }
  // Other types are ignored.
  virtual void setMainViewIndicator(int type);
  // The pane types, top to bottom.
  std::vector<int> aryIndependentIndicator() const;
  // Every current pane off, then each listed type toggled in order.
  virtual void setAryIndependentIndicator(const std::vector<int>& types);
  // The pane types, then the overlay when there is one.
  std::vector<int> arySelectedIndicatorType() const;
  // A pane type on or off (a fourth pane drops the topmost), an overlay
  // type on or off.
  virtual void toggleIndicatorType(int type);
  virtual bool isSnapshotViewOn() const;
  virtual void toggleSnapshotView();

  // --- cross-hair ---
  bool isCrossInfoOnLatestItem() const { return isCrossInfoOnLatestItem_; }
  uint32_t currentCrossInfoItemTime() const { return currentCrossInfoItemTime_; }

  // --- visible range, zoom and live updates ---
  uint32_t lastTimeAdjustDataRange() const { return lastTimeAdjustDataRange_; }
  int32_t zoomCenterIndexItemIndex() const { return zoomCenterIndexItemIndex_; }
  double appliedScaleFactor() const { return appliedScaleFactor_; }
  double zoomCenterIndexPercent() const { return zoomCenterIndexPercent_; }
  double klineItemMinWidth() const { return klineItemMinWidth_; }
  double klineItemMaxWidth() const { return klineItemMaxWidth_; }
  bool isFirstTimeFetchedChartData() const { return isFirstTimeFetchedChartData_; }
  // The item widths directly (a saved range restores them too).
  void setItemGeometry(double displayWidth, double gap, double pitch);
  // How many items of the current pitch fit the graph.
  int32_t fittingItemCount() const;

  // 0 zoom out, 1 zoom in, 2 fit the range's count; true when anything changed.
  bool updateItemWidthWithType(int type);
  void updateDataRangeItemBaseOnStart(bool baseOnStart);
  void updateDataRangeItemForKlineMinuteTypeWithRangeItem(const std::shared_ptr<JQChartDataSectionRangeItem>& range);
  // After a range change: fetch what it needs, or show it.
  void updateDisplayWithDataRangeUpdated();
  void updateIndicatorIfNeeded();
  bool updateIndicatorWithType(int type, bool forceUpdate);
  bool shouldUpdateIndicatorForType(int type, uint32_t newItemTime) const;
  void clickZoomInButtton(JWQKlineGraphView& sender) override;
  void clickZoomOutButtton(JWQKlineGraphView& sender) override;

  // --- JWQChartContentView ---
  void setChartData(const std::shared_ptr<JQChartData>& chartData) override;
  void saveChartDataSectionRangeItem() override;
  void loadChartDataSectionRangeItem() override;
  void didFetchChartData() override;
  void didFetchSnapshotData() override;
  void didFetchSubscribeChartData() override;
  void clearCurrentState() override;
  void setFrame(const uikit::Rect& frame) override;
  void setShowInfoMine(bool show) override;
  void updateInfoMine() override;
  void zoomIn() override;
  void zoomOut() override;
  bool shiftDataRangeWithDirection(int direction, int32_t itemCount) override;
  void zoomSessionStartAtCenterPoint(uikit::Point point) override;
  void zoomSessionChangedWithScale(double scale) override;
  void zoomSessionEnd() override;
  void updateCrossInfoOfItemAtIndex(int32_t index, double y) override;
  void updateHighestLowestValue() override;
  void updateCurrentPriceLine() override;
  void updateDrawingParameters() override {}
  bool needToFetchSnapshotData() const override { return snapshotView_ != nullptr; }
  // The main pane's (it draws no current-price line).
  uint32_t drawedCurrentPrice() const;

  void drawInContext(uikit::GraphicsContext& context) override;

  uikit::Rect chartRect() const override;
  uikit::Rect graphRect() const override;
  uikit::Rect timelineRect() const override;
  uikit::Rect crossInfoDrawRect() const override;

  // --- what the panes read (both data sources) ---
  const JQChartItems& aryCachedVisibleItems() const override { return JWQChartContentView::aryCachedVisibleItems(); }
  const std::vector<double>& aryItemCenterX() const override { return JWQChartContentView::aryItemCenterX(); }
  double itemDisplayWidth() const override { return JWQChartContentView::itemDisplayWidth(); }
  double itemGap() const override { return JWQChartContentView::itemGap(); }
  double itemWidth() const override { return JWQChartContentView::itemWidth(); }
  std::shared_ptr<JQStock> stock() const override { return JWQChartContentView::stock(); }
  bool showPriceLine() const override { return JWQChartContentView::showPriceLine(); }
  bool isStockRisingUp() const override;
  int32_t mainViewIndicatorType() const override { return mainViewIndicator_; }
  int32_t chartType() const override { return type(); }
  uint32_t theLeftInvisibleItemPrice() const override;

  // --- pane events ---
  void klineMainViewDidChangedIndicatorLineState(JWQKlineMainView& view, bool state, int32_t index) override;
  void klineMainViewDidChangedUnit(JWQKlineMainView& view, int32_t unit, int32_t index) override;
  void klineMainViewDidChangedIndicatorColor(JWQKlineMainView&) override {}
  void klineMainViewDidResetParameters(JWQKlineMainView& view) override;
  void klineMainViewDidClickZoomWithType(JWQKlineMainView& view, int32_t type) override;
  void visibleTimeRangeDidChanged(JWQKlineGraphView& view) override;
  int32_t miniDisplayItemCount(JWQKlineGraphView& view) override;
  int32_t maxDisplayItemCount(JWQKlineGraphView& view) override;
  void indicatorViewDidChangedIndicatorLineState(JWQKlineIndicatorView& view, bool state, int32_t index) override;
  void indicatorViewDidChangedUnit(JWQKlineIndicatorView& view, int32_t unit, int32_t index) override;
  void indicatorViewDidChangedColor(JWQKlineIndicatorView&) override {}
  void indicatorViewDidResetParameters(JWQKlineIndicatorView& view) override;
  void indicatorViewDidClickedCloseButton(JWQKlineIndicatorView* view) override;

 private:
  // Server time in whole seconds, the device's without one.
  static uint32_t now();
  // Places an invalid range: the intraday placement on the first fetch of
  // an intraday type, else by its newest item.
  void repairDataRange();
  void redrawPanes();
  // What places the bars, the scales and the time axis on the screen: a pan
  // that changes only where the bars are moves the picture instead.
  struct Placement {
    int64_t start = -1;
    size_t count = 0;
    size_t positions = 0;
    double pitch = 0, display = 0, gap = 0;
    uikit::Rect bounds, graph;
    int overlay = 0;
    std::vector<const void*> panes;
    std::vector<std::vector<double>> scales;
    bool timeAxisCurrent = false;
    std::vector<double> timeLines;
  };
  Placement placement() const;
  // After a pan from `before`: the panes' picture moves along with the bars
  // and only what that cannot show is redrawn; false (nothing asked) when
  // more than the bars' places changed.
  bool redrawPanned(const Placement& before);
  void wirePane(JWQKlineGraphView& pane);
  // The pane's full height over visible item `index` and its neighbours
  // (the pane's bounds coordinates).
  uikit::Rect itemColumnsInPane(const JWQKlineGraphView& pane, size_t index) const;

  bool hasIndicatorBar_ = false;
  int mainViewIndicator_ = 0;
  std::shared_ptr<JWQKlineMainView> klineMainView_;
  std::shared_ptr<JWQKlineSnapshotView> snapshotView_;
  std::vector<std::shared_ptr<JWQKlineIndicatorView>> aryTechAnalyseIndicatorView_;
  double heightUnitOfMainView_ = 2.5;
  double heightUnitOfSnapshotView_ = 0;
  std::vector<double> aryHeightUnitOfIndicatorView_;
  bool isCrossInfoOnLatestItem_ = false;
  uint32_t currentCrossInfoItemTime_ = 0;

  uint32_t lastTimeAdjustDataRange_ = 0;
  int32_t zoomCenterIndexItemIndex_ = kNoItem;
  double appliedScaleFactor_ = 1;
  double scaleOneItemWidth_ = 0;
  double zoomCenterIndexPercent_ = 0;
  double klineItemMinWidth_ = 1;
  double klineItemMaxWidth_ = 21;
  bool isFirstTimeFetchedChartData_ = false;
};
