#pragma once

// The common base of the minute chart and the K-line chart that the chart
// widget shows. It holds what both share and fixes the order of work:
// the stock (whose live price it observes) and the chart data; the visible
// range with its cached items and their x positions; the gestures (tap,
// long press for the cross-hair, pan, pinch); the cross-hair session with
// the shared overlay; the loading spinner; a cache of visible ranges per
// host kind and stock; and the background, vertical grid and time axis that
// every chart draws under its own contents.
//
// A subclass supplies the rectangles (flipped space: origin bottom left),
// the range handling, the scales, the cross-hair contents and its own
// drawing on top (calling the base's drawInContext first). It must override
// updateCrossInfoOfItemAtIndex, updateHighestLowestValue,
// didFetchSubscribeChartData and the two range-item calls; the rest has
// defaults. Main thread only.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/chart/JQIndicatorItem.h"
#include "platform/ObserverToken.h"
#include "ui/chart/JWQChartAbstractView.h"
#include "ui/chart/JWQChartTimeAxis.h"
#include "ui/uikit/GestureRecognizer.h"
#include "ui/uikit/Path.h"

class JQCalendar;
class JQChartData;
class JQChartDataSectionRangeItem;
class JQSnapshotItem;
class JQStock;
class JWActivityIndicatorView;
class JWQCrossInfoView;
class JWQCrossInfoWindow;

// Posted (object none) when a single tap on a chart ends; userInfo
// kChartViewType (the chart type) and "JQStock" (the stock, absent without).
inline constexpr const char* kNotifyChartViewTapped = "kNotifyChartViewTapped";
inline constexpr const char* kChartViewType = "kChartViewType";
inline constexpr const char* kChartViewStockKey = "JQStock";

// What a content view asks of its owner, the chart widget.
class JWQChartContentViewDelegate {
 public:
  virtual ~JWQChartContentViewDelegate() = default;
  // True when sections were queued: didFetchChartData follows later.
  virtual bool fetchChartDataIfNeeded() = 0;
  virtual bool fetchSnapshotDataIfNeeded() = 0;
  // The end of the market's latest minute session; 0 when it is not known.
  virtual uint32_t latestMinuteTimeForMarket(uint8_t) { return 0; }
  virtual void indicatorDidChangedState() {}
  virtual void snapshotViewDidChangedState() {}
};

class JWQChartContentView : public JWQChartAbstractView, public uikit::GestureRecognizerDelegate {
 public:
  // The item index that stands for no item.
  static constexpr int32_t kNoItem = 0x7FFFFFFF;
  // A host kind holds the ranges of at most this many stocks.
  static constexpr size_t kCachedStocksPerKind = 11;
  // Item positions beyond this many are not made (a degenerate item width).
  static constexpr int32_t kMaxItemPositions = 1 << 17;

  // Chart type → the range the view showed.
  using RangeItemsByType = std::map<int, std::shared_ptr<JQChartDataSectionRangeItem>>;

  JWQChartContentView(const uikit::Rect& frame, int crossLineInfoType);
  ~JWQChartContentView() override;

  // --- called by the widget ---
  // Not owned; the widget clears it before it goes.
  void setChartDelegate(JWQChartContentViewDelegate* delegate) { chartDelegate_ = delegate; }
  JWQChartContentViewDelegate* chartDelegate() const { return chartDelegate_; }
  std::shared_ptr<JQStock> stock() const { return stock_.lock(); }
  // Moves the price observation to the new stock (held weakly).
  virtual void setStock(const std::shared_ptr<JQStock>& stock);
  int type() const { return type_; }
  virtual void setType(int type);
  const std::shared_ptr<JQChartData>& chartData() const { return chartData_; }
  virtual void setChartData(const std::shared_ptr<JQChartData>& chartData);
  virtual void clearCurrentState();
  virtual void setShowCrossInfoWindow(bool show);
  virtual void setShowCrossInfoDetailWindow(bool show);
  virtual void setDrawGridLine(bool draw);
  virtual void setDisableCrossInfo(bool disable);
  virtual void setRestrictedCrossInfoRectInScreen(const uikit::Rect& rect) { restrictedCrossInfoRectInScreen_ = rect; }
  virtual void setShowPriceLine(bool show);
  virtual void setShowInfoMine(bool show) { showInfoMine_ = show; }
  virtual void setShouldTrackMouseAlwaysForCrossLine(bool track) { shouldTrackMouseAlwaysForCrossLine_ = track; }
  virtual void setCrossLineInfoType(int kind);
  virtual void endChartCrossInfoSession();
  virtual void saveChartDataSectionRangeItem() = 0;
  // Leaving the widget's tree: lets the stock go, ending its observation.
  virtual void willBeRemoveFromSuperView();
  virtual void zoomIn() {}
  virtual void zoomOut() {}
  virtual void didFetchChartData();
  virtual void didFetchSnapshotData() {}
  virtual void didFetchSubscribeChartData() = 0;
  virtual void clearCachedData();
  virtual void clearCachedDataRangeItem();
  const std::shared_ptr<JQChartDataSectionRangeItem>& dataRangeItem() const { return dataRangeItem_; }
  // The frame, then (for a host of kind 1) the end of a cross-hair session.
  virtual void setFrame(const uikit::Rect& frame);

  // --- geometry (flipped space); the base answers zero rectangles ---
  virtual uikit::Rect chartRect() const { return {}; }
  virtual uikit::Rect timelineRect() const { return {}; }
  virtual uikit::Rect graphRect() const { return {}; }
  virtual int blankRectCount() const { return 0; }
  virtual uikit::Rect blankRectAtIndex(int) const { return {}; }
  virtual uikit::Rect crossInfoDrawRect() const { return chartRect(); }
  // The graph, 12 points shorter at the top with the information row.
  virtual uikit::Rect crossInfoTrackRect() const;

  // --- state ---
  double itemWidth() const { return itemWidth_; }
  double itemDisplayWidth() const { return itemDisplayWidth_; }
  double itemGap() const { return itemGap_; }
  double graphMarginLeft() const { return graphMarginLeft_; }
  double graphMarginRight() const { return graphMarginRight_; }
  bool isPriceRectOnLeft() const { return isPriceRectOnLeft_; }
  const std::vector<double>& aryItemCenterX() const { return aryItemCenterX_; }
  const JQChartItems& aryCachedVisibleItems() const { return aryCachedVisibleItems_; }
  int cachedChartDataVersion() const { return cachedChartDataVersion_; }
  const std::shared_ptr<JQSnapshotItem>& cachedFirstVisibleItem() const { return cachedFirstVisibleItem_; }
  int crossLineInfoType() const { return crossLineInfoType_; }
  bool disableCrossInfo() const { return disableCrossInfo_; }
  bool showCrossInfoWindow() const { return showCrossInfoWindow_; }
  bool showCrossInfoDetailWindow() const { return showCrossInfoDetailWindow_; }
  uikit::Rect restrictedCrossInfoRectInScreen() const { return restrictedCrossInfoRectInScreen_; }
  bool shouldTrackMouseAlwaysForCrossLine() const { return shouldTrackMouseAlwaysForCrossLine_; }
  bool showPriceLine() const { return showPriceLine_; }
  uint32_t drawedCurrentPrice() const { return drawedCurrentPrice_; }
  bool drawGridLine() const { return drawGridLine_; }
  bool showInfoMine() const { return showInfoMine_; }
  bool isFetchingChartData() const { return isFetchingChartData_; }
  const std::shared_ptr<JWActivityIndicatorView>& fetchingProgressView() const { return fetchingProgressView_; }
  const std::shared_ptr<JWQCrossInfoView>& crossInfoView() const { return crossInfoView_; }
  const std::shared_ptr<JWQCrossInfoView>& crossInfoDetailView() const { return crossInfoDetailView_; }
  // Floating cross-hair windows of a host that uses them; the phone's hosts
  // leave both unset and the charts then skip what they would tell them.
  const std::shared_ptr<JWQCrossInfoWindow>& crossInfoWindow() const { return crossInfoWindow_; }
  void setCrossInfoWindow(std::shared_ptr<JWQCrossInfoWindow> window) { crossInfoWindow_ = std::move(window); }
  const std::shared_ptr<JWQCrossInfoWindow>& crossInfoDetailWindow() const { return crossInfoDetailWindow_; }
  void setCrossInfoDetailWindow(std::shared_ptr<JWQCrossInfoWindow> window) {
    crossInfoDetailWindow_ = std::move(window);
  }
  // A window that stops being the key window ends the cross-hair of a chart
  // inside it (a host registers this where its windows can lose the keys).
  void windowDidResignKey(const uikit::Window* window);
  int32_t crossInfoMatchedItemIndex() const { return crossInfoMatchedItemIndex_; }
  uikit::Point panGestureLastAppliedPoint() const { return panGestureLastAppliedPoint_; }
  const std::shared_ptr<uikit::GestureRecognizer>& longPressRecognizer() const { return longPressRecognizer_; }
  const std::shared_ptr<uikit::GestureRecognizer>& panRecognizer() const { return panRecognizer_; }
  const std::shared_ptr<uikit::GestureRecognizer>& pinchRecognizer() const { return pinchRecognizer_; }
  const std::shared_ptr<uikit::GestureRecognizer>& tapRecognizer() const { return tapRecognizer_; }
  // The market calendar of the stock (Hong Kong without one).
  const JQCalendar& calendar() const;

  // --- time axis: what the last layout made ---
  const std::vector<std::string>& timeLabel() const { return timeLabel_; }
  const std::vector<double>& timeXPosition() const { return timeXPosition_; }

  // --- for the subclasses ---
  // Keeps the visible items unless the data version, the range's size or
  // its first item changed; a rebuild rescans the highest and lowest values.
  void updateCachedVisibleItemsIfNeeded();
  // Item centres from the graph's left edge, one per item width that fits
  // (at least one per visible item).
  void updateDisplayXPosition();
  void updateStatusWhileFetchingChartData();
  void updateStatusWithChartDataDidFetched();
  // The visible item under a point of the view (top-left coordinates),
  // walking back to the nearest priced item; kNoItem when there is none.
  int32_t getMatchedItemIndexWithMouseMovePoint(uikit::Point point) const;
  // The ranges of one stock in one host kind; a lookup in a kind that holds
  // 11 stocks or more empties that kind first.
  RangeItemsByType& dicCachedChartDataRangeItemForViewType(int kind, uint64_t stockID);
  RangeItemsByType& dicCachedChartDataRangeItem();
  // Stocks with cached ranges in a host kind.
  size_t cachedRangeStockCount(int kind) const;
  void beginChartCrossInfoSessionWithType(int kind);
  void endChartCrossInfoSessionWithType(int kind);
  void resetCrossInfoParameters();
  // The frame without the cross-hair check.
  void setFrameOnly(const uikit::Rect& frame);
  // Asks the owner to fetch: the spinner while it does, else the data now.
  void fetchChartDataOrDisplay();

  // --- hooks for the subclasses ---
  virtual void updateCrossInfoOfItemAtIndex(int32_t index, double y) = 0;
  virtual void updateHighestLowestValue() = 0;
  virtual void loadChartDataSectionRangeItem() = 0;
  virtual bool shiftDataRangeWithDirection(int /*direction*/, int32_t /*itemCount*/) { return false; }
  virtual bool needToFetchSnapshotData() const { return false; }
  virtual void zoomSessionStartAtCenterPoint(uikit::Point) {}
  virtual void zoomSessionChangedWithScale(double) {}
  virtual void zoomSessionEnd() {}
  virtual void updateCurrentPriceLine() {}
  virtual void updateInfoMine() {}
  virtual void updateDrawingParameters() {}
  virtual void updateStatusWhileFetchingSnapshotData() {}

  // --- gestures ---
  void handleTapGesture(uikit::GestureRecognizer& recognizer);
  void handleLongPressGesture(uikit::GestureRecognizer& recognizer);
  void handlePanGesture(uikit::GestureRecognizer& recognizer);
  void handlePinchGesture(uikit::GestureRecognizer& recognizer);
  // Not attached to a recogniser of this view; a host may forward swipes.
  void handleSwipeGesture(unsigned direction, uikit::GestureRecognizer::State state);
  bool gestureRecognizerShouldReceiveTouch(uikit::GestureRecognizer&, const uikit::Touch& touch) override;
  bool gestureRecognizerShouldRecognizeSimultaneously(uikit::GestureRecognizer& a,
                                                      uikit::GestureRecognizer& b) override;
  // The desktop's wheel: turned, it zooms as a pinch at the pointer does
  // (away from the user spreads, towards pinches); sideways it pans as a drag
  // does, on charts that pan.
  bool wheelTurned(const uikit::WheelTurn& turn) override;

  // Background, blank areas, grid, time labels and frame (nothing without
  // visible items). Subclasses draw on top.
  void drawInContext(uikit::GraphicsContext& context) override;
  // Lays the time axis out again (lines, labels, positions).
  void updateVerticalLineDrawingParameters();

 protected:
  void setItemWidth(double w) { itemWidth_ = w; }
  void setItemDisplayWidth(double w) { itemDisplayWidth_ = w; }
  void setItemGap(double w) { itemGap_ = w; }
  void setGraphMarginLeft(double m) { graphMarginLeft_ = m; }
  void setGraphMarginRight(double m) { graphMarginRight_ = m; }
  void setIsPriceRectOnLeft(bool left) { isPriceRectOnLeft_ = left; }
  void setDataRangeItem(std::shared_ptr<JQChartDataSectionRangeItem> item) { dataRangeItem_ = std::move(item); }
  void setDrawedCurrentPrice(uint32_t price) { drawedCurrentPrice_ = price; }
  void drawTimeLabelInContext(uikit::GraphicsContext& context);
  // Whether the time axis was laid out for the graph and the visible items
  // as they are now.
  bool timeAxisLayoutIsCurrent() const;

 private:
  void priceDidChange();
  // One notch of the wheel as a pinch at `at`; whether the range changed.
  bool zoomOneNotch(uikit::Point at, bool in);

  std::weak_ptr<JQStock> stock_;
  platform::ObserverToken priceObservation_;
  std::shared_ptr<JQChartData> chartData_;
  int type_ = 0;
  std::shared_ptr<JQChartDataSectionRangeItem> dataRangeItem_;
  double itemWidth_ = 1;
  double itemDisplayWidth_ = 1;
  double itemGap_ = 0;
  double graphMarginLeft_ = 40;
  double graphMarginRight_ = 40;
  bool isPriceRectOnLeft_ = false;
  std::vector<double> aryItemCenterX_;
  JQChartItems aryCachedVisibleItems_;
  int cachedChartDataVersion_ = -1;
  std::shared_ptr<JQSnapshotItem> cachedFirstVisibleItem_;
  JWQChartContentViewDelegate* chartDelegate_ = nullptr;
  int crossLineInfoType_ = 0;
  bool disableCrossInfo_ = false;
  bool showCrossInfoWindow_ = true;
  bool showCrossInfoDetailWindow_ = false;
  uikit::Rect restrictedCrossInfoRectInScreen_;
  bool shouldTrackMouseAlwaysForCrossLine_ = false;
  bool showPriceLine_ = false;
  uint32_t drawedCurrentPrice_ = 0;
  bool drawGridLine_ = true;
  bool showInfoMine_ = false;
  bool isFetchingChartData_ = false;
  std::shared_ptr<JWActivityIndicatorView> fetchingProgressView_;
  std::shared_ptr<JWQCrossInfoView> crossInfoView_;
  std::shared_ptr<JWQCrossInfoView> crossInfoDetailView_;
  std::shared_ptr<JWQCrossInfoWindow> crossInfoWindow_;
  std::shared_ptr<JWQCrossInfoWindow> crossInfoDetailWindow_;
  int32_t crossInfoMatchedItemIndex_ = 0;
  std::shared_ptr<uikit::GestureRecognizer> longPressRecognizer_, panRecognizer_, pinchRecognizer_, tapRecognizer_;
  uikit::Point panGestureLastAppliedPoint_;
  unsigned oldSwipeDirection_ = 0;
  // What the wheel turned short of a notch or of an item, kept for the next turn.
  double wheelNotches_ = 0;
  double wheelDrag_ = 0;
  std::optional<std::map<int, std::map<uint64_t, RangeItemsByType>>> mtDicAllCachedRangeItem_;

  std::vector<std::string> timeLabel_;
  std::vector<double> timeXPosition_;
  uikit::Path verticalPath_;
  uikit::Rect drawedGraphRect_;
  size_t drawedCachedItemCount_ = 0;
  uint32_t drawedCachedFirstVisibleItemTime_ = 0;
  uint32_t drawedCachedLastVisibleItemTime_ = 0;
};
