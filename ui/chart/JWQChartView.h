#pragma once

// The chart widget that screens place. A host makes it, applies one of the
// phone presets, adds it to its tree and calls updateViewWithStock whenever
// its stock or chart type changes (nothing detaches it). The widget shows the
// minute chart for types 1 and 11 and the K-line chart for every other type,
// keeps both once made, registers its proxy with the chart-data controller,
// hands the content view on screen the shared chart data and passes the
// controller's callbacks on to it.
//
// The controller is reached through JWQChartDataControlling (the
// process-wide one unless a host sets another); content views come from a
// factory, which a host may replace. Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/chart/JWQChartAbstractView.h"
#include "ui/chart/JWQChartContentView.h"

class JQCalendar;
class JQChartData;
class JQChartDataSectionRangeItem;
class JQStock;
class JWQChartDataControlling;
class JWQChartViewProtocolItem;
class JWQKlineRootView;
class JWQMinuteView;

// Handed to the minute chart; the hosts of this application set none.
class JWQChartViewDelegate {
 public:
  virtual ~JWQChartViewDelegate() = default;
};

class JWQChartView : public JWQChartAbstractView, public JWQChartContentViewDelegate {
 public:
  static constexpr double kToolBarHeight = 26;

  struct ContentViewFactory {
    // (frame, has header, host kind)
    std::function<std::shared_ptr<JWQMinuteView>(const uikit::Rect&, bool, int)> makeMinuteView;
    // (frame, has overview strip, has pane headers, host kind)
    std::function<std::shared_ptr<JWQKlineRootView>(const uikit::Rect&, bool, bool, int)> makeKlineRootView;
  };
  // The minute and K-line charts of ui/chart.
  static ContentViewFactory defaultContentViewFactory();

  explicit JWQChartView(const uikit::Rect& frame = {});
  ~JWQChartView() override;

  void setChartDataController(std::shared_ptr<JWQChartDataControlling> controller);
  const std::shared_ptr<JWQChartDataControlling>& chartDataController() const { return chartDataController_; }
  // Applies to content views made afterwards.
  void setContentViewFactory(ContentViewFactory factory) { contentViewFactory_ = std::move(factory); }

  // --- presets ---
  void setDefaultViewParametersForiOSVertical();
  void setDefaultViewParametersForiOSHorizontal();
  void setDefaultViewParametersForMiniQuoteView();
  void setDefaultViewParametersForMultipleView();
  void setDefaultViewParametersForStockInfoView();
  void setDefaultViewParametersForStockDetailView();

  // The one entry point: shows `stock` in `chartType` (0: the current type,
  // 1 when there is none). A null stock detaches the widget.
  void updateViewWithStock(const std::shared_ptr<JQStock>& stock, int chartType, const void* context = nullptr);

  // --- properties ---
  int type() const { return type_; }
  const std::shared_ptr<JQStock>& stock() const { return stock_; }
  const JQCalendar& calendar() const;
  bool hasToolBarView() const { return hasToolBarView_; }
  void setHasToolBarView(bool v) { hasToolBarView_ = v; }
  const std::shared_ptr<uikit::View>& toolBarView() const { return toolBarView_; }
  void setToolBarView(std::shared_ptr<uikit::View> v) { toolBarView_ = std::move(v); }
  bool hasIndicatorBar() const { return hasIndicatorBar_; }
  void setHasIndicatorBar(bool v) { hasIndicatorBar_ = v; }
  bool hasSnapshotLayer() const { return hasSnapshotLayer_; }
  void setHasSnapshotLayer(bool v) { hasSnapshotLayer_ = v; }
  int crossLineInfoType() const { return crossLineInfoType_; }
  void setCrossLineInfoType(int v);
  bool showCrossInfo() const { return showCrossInfo_; }
  void setShowCrossInfo(bool v);
  bool showCrossDetailInfo() const { return showCrossDetailInfo_; }
  void setShowCrossDetailInfo(bool v);
  bool disableCrossInfo() const { return disableCrossInfo_; }
  void setDisableCrossInfo(bool v);
  uikit::Rect restrictedCrossInfoRectInScreen() const { return restrictedCrossInfoRectInScreen_; }
  void setRestrictedCrossInfoRectInScreen(const uikit::Rect& r);
  bool shouldTrackMouseAlwaysForCrossLine() const { return shouldTrackMouseAlwaysForCrossLine_; }
  void setShouldTrackMouseAlwaysForCrossLine(bool v);
  bool showInfoMine() const { return showInfoMine_; }
  void setShowInfoMine(bool v);
  bool showPriceLine() const { return showPriceLine_; }
  void setShowPriceLine(bool v);
  bool drawGridLine() const { return drawGridLine_; }
  void setDrawGridLine(bool v);
  // The K-line chart's overlay once it exists, else the stored one.
  int mainViewIndicatorType() const;
  void setMainViewIndicatorType(int type);
  // The K-line chart's panes while it is on screen, else the stored list.
  std::vector<int> aryIndependentIndicatorType() const;
  void setAryIndependentIndicatorType(const std::vector<int>& types);
  bool isHistoryMinute() const { return isHistoryMinute_; }
  void setIsHistoryMinute(bool v);
  uint32_t displayHistoryMinuteTime() const { return displayHistoryMinuteTime_; }
  void setDisplayHistoryMinuteTime(uint32_t t);
  // Not owned; handed to the minute chart.
  JWQChartViewDelegate* delegate() const { return delegate_; }
  void setDelegate(JWQChartViewDelegate* d) { delegate_ = d; }
  const std::shared_ptr<JWQChartContentView>& chartContentView() const { return chartContentView_; }
  const std::shared_ptr<JWQMinuteView>& cachedMinuteView() const { return cachedMinuteView_; }
  const std::shared_ptr<JWQKlineRootView>& cachedKlineRootView() const { return cachedKlineRootView_; }
  int oldMinuteTypeOfSwitching() const { return oldMinuteTypeOfSwitching_; }
  int oldKlineTypeOfSwitching() const { return oldKlineTypeOfSwitching_; }
  const std::shared_ptr<JWQChartViewProtocolItem>& chartDataProtocolItem() const { return chartDataProtocolItem_; }
  bool isSnapshotViewOn() const { return false; }

  // --- geometry ---
  // Moves the content view to chartContentRect as well.
  void setFrame(const uikit::Rect& frame);
  void layoutSubviews() override;
  // The bounds less the tool bar's height.
  uikit::Rect chartContentRect() const;
  uikit::Rect defaultToolBarRect() const;

  // --- forwarded to the content view on screen ---
  void endChartCrossInfoSession();
  void zoomIn();
  void zoomOut();
  void clearCachedData();

  // --- tool-bar actions (for hosts with a tool bar) ---
  void didClickedBtnOfChartType(int type);
  void didClickedBtnCrossLineWithState(int state);
  void didClickedBtnInfoMineWithState(int state);
  void didClickedBtnPriceLineWithState(int state);
  void didClickedBtnZoomIn() { zoomIn(); }
  void didClickedBtnZoomOut() { zoomOut(); }
  void switchBetweenMinuteAndKline();
  void switchBetweenKlineTimePeriod();
  // A tool bar's request for a new chart type: the type changes only
  // through updateViewWithStock, so this changes nothing.
  void setNewChartType(int type);
  // Day → week → month → 1 min → 5 → 15 → 30 → 60 min → day; others stay.
  static int nextKlineTypeOfType(int type);

  // The neighbouring day of a day K-line chart: the previous (direction
  // below 1) or next entry of the chart's day at `time`; `time` itself when
  // there is none or the chart is not a day K-line.
  uint32_t shiftKDayTimeWithDirection(int direction, uint32_t time) const;

  // --- what the chart-data controller asks, through the proxy ---
  std::shared_ptr<JQChartDataSectionRangeItem> dataSectionRangeItem() const;
  uint64_t stockID() const;
  int chartType() const { return type_; }
  bool displaySnapshot() const { return hasSnapshotLayer_; }
  void didFetchChartData();
  void didFetchSnapshotData();
  void didReceiveSubscribedChartData();
  void unloadChartData();
  void clearCachedDataRangeItem();
  void reloadChartDataWithStockID(uint64_t stockID, int chartType);
  std::string description() const;

  // --- JWQChartContentViewDelegate ---
  bool fetchChartDataIfNeeded() override;
  bool fetchSnapshotDataIfNeeded() override;
  uint32_t latestMinuteTimeForMarket(uint8_t marketID) override;

 private:
  void placeContentView();

  int type_ = 0;
  std::shared_ptr<JQStock> stock_;
  bool hasToolBarView_ = false;
  std::shared_ptr<uikit::View> toolBarView_;
  bool hasIndicatorBar_ = true;
  bool hasSnapshotLayer_ = true;
  int crossLineInfoType_ = 0;
  bool showCrossInfo_ = true;
  bool showCrossDetailInfo_ = true;
  bool disableCrossInfo_ = false;
  uikit::Rect restrictedCrossInfoRectInScreen_;
  bool shouldTrackMouseAlwaysForCrossLine_ = false;
  bool showInfoMine_ = false;
  bool showPriceLine_ = false;
  bool drawGridLine_ = false;
  int mainViewIndicatorType_ = 9;
  std::vector<int> aryIndependentIndicatorType_{1};
  bool isHistoryMinute_ = false;
  uint32_t displayHistoryMinuteTime_ = 0;
  JWQChartViewDelegate* delegate_ = nullptr;
  std::shared_ptr<JWQChartContentView> chartContentView_;
  std::shared_ptr<JWQMinuteView> cachedMinuteView_;
  std::shared_ptr<JWQKlineRootView> cachedKlineRootView_;
  int oldMinuteTypeOfSwitching_ = 0;
  int oldKlineTypeOfSwitching_ = 0;
  std::shared_ptr<JWQChartViewProtocolItem> chartDataProtocolItem_;
  std::shared_ptr<JWQChartDataControlling> chartDataController_;
  ContentViewFactory contentViewFactory_;
};
