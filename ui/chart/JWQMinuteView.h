#pragma once

// The minute chart: one trading day (type 1) or up to eight days (type 11),
// oldest on the left, one item per minute. The upper three quarters of the
// graph hold the price line, the average line and a gradient fill under the
// price, over a grid whose centre line is the previous close; the lower
// quarter holds the volume bars in the rise and fall colours. Prices label
// the left side and percentages of the previous close the right side (not
// on narrow charts). Pushed minutes grow the line; a price change at the
// newest minute flashes a dot there for one second. A pinch or the zoom
// calls show between one and eight days.
//
// Scales and grid are computed when the layout, the data or the range
// changes (updateDrawingParameters) and reused by every drawing pass; the
// pass recomputes only the line points and bars. Geometry, scales, labels
// and the plot are readable without pixels. Main thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Timer.h"
#include "ui/chart/JWQChartContentView.h"
#include "ui/chart/JWQChartHeaderView.h"
#include "ui/chart/JWQMinutePlot.h"
#include "ui/chart/JWQMinuteScale.h"

class JWQChartViewDelegate;

class JWQMinuteView : public JWQChartContentView, public JWQChartHeaderViewDelegate {
 public:
  static constexpr double kTimelineHeight = 14;
  static constexpr int kMaxDayCount = 8;
  static constexpr int kGridGap = JWQMinuteScale::kGridGap;
  // How long the price-changed dot shows.
  static constexpr double kPriceDotSeconds = 1.0;
  // Beside a changed minute's centre, what its change may move (line,
  // fill edge, dot), in points.
  static constexpr double kColumnMargin = 6;
  // The fallback previous close is trusted this long.
  static constexpr double kLastCloseCacheSeconds = 20.0;

  // Label columns of labelRectOfType.
  enum LabelType { kPriceLabels = 1, kPercentLabels = 2, kVolumeLabels = 3 };

  // One axis label, in the view's top-left space.
  struct AxisLabel {
    std::string text;
    uikit::Rect rect;
    uikit::Color color;
    uikit::TextAlignment alignment = uikit::TextAlignment::Left;
  };

  JWQMinuteView(const uikit::Rect& frame, bool hasHeader, int crossLineInfoType);
  ~JWQMinuteView() override;

  const std::shared_ptr<JWQChartIndicatorHeaderView>& headerView() const { return headerView_; }
  bool hasPricePercentLabel() const { return hasPricePercentLabel_; }
  int currentDisplayDayCount() const { return currentDisplayDayCount_; }
  // The section of the history day; kNoItem when it lies before the data.
  int32_t currentDisplayCDSIndex() const { return currentDisplayCDSIndex_; }
  int chartType() const { return type(); }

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

  // --- days shown ---
  // Shows n days (at most the days of the data, at least one); true when
  // the chart changed and was laid out again from the data it has.
  bool zoomWithDayCount(int dayCount);
  // One day fewer (direction 1 or more), one more (below 0), or the same.
  bool updateWithZoom(int direction);
  double appliedScaleFactor() const { return appliedScaleFactor_; }

  // --- JWQChartContentView ---
  void setType(int type) override;
  void setChartData(const std::shared_ptr<JQChartData>& chartData) override;
  void setFrame(const uikit::Rect& frame) override;
  // Every new chart data starts at the latest days: nothing is saved.
  void saveChartDataSectionRangeItem() override {}
  void loadChartDataSectionRangeItem() override;
  void didFetchSubscribeChartData() override;
  void updateCrossInfoOfItemAtIndex(int32_t index, double y) override;
  void updateHighestLowestValue() override;
  void updateDrawingParameters() override;
  void updateCurrentPriceLine() override { setNeedsDisplay(true); }
  // The range always ends at the latest days: a pan moves nothing.
  bool shiftDataRangeWithDirection(int, int32_t) override { return false; }
  void zoomIn() override;
  void zoomOut() override;
  void zoomSessionStartAtCenterPoint(uikit::Point) override { appliedScaleFactor_ = 1; }
  void zoomSessionChangedWithScale(double scale) override;
  void zoomSessionEnd() override { appliedScaleFactor_ = 1; }

  // --- JWQChartHeaderViewDelegate ---
  void chartHeaderViewDidClickedBtnZoom(JWQChartHeaderView& header, int direction) override;

  // --- geometry (flipped space) ---
  uikit::Rect chartRect() const override;
  uikit::Rect graphRect() const override;
  uikit::Rect timelineRect() const override;
  int blankRectCount() const override { return 3; }
  uikit::Rect blankRectAtIndex(int index) const override;
  uikit::Rect crossInfoDrawRect() const override;
  // The price area (upper three quarters of the graph) and the volume area.
  uikit::Rect minuteRect() const;
  uikit::Rect volumeRect() const;
  // A label column beside the price or volume area; zero without margin.
  uikit::Rect labelRectOfType(int type) const;
  uikit::Rect minutePriceRect() const { return labelRectOfType(kPriceLabels); }
  uikit::Rect minutePricePercentRect() const { return labelRectOfType(kPercentLabels); }
  uikit::Rect volumeLabelRect() const { return labelRectOfType(kVolumeLabels); }
  uikit::Rect infoMineRect() const;

  // --- scales and grid (updateDrawingParameters) ---
  uint32_t itemHighestPrice() const { return itemHighestPrice_; }
  uint32_t itemLowestPrice() const { return itemLowestPrice_; }
  uint64_t highestVolume() const { return highestVolume_; }
  uint64_t lowestVolume() const { return lowestVolume_; }
  const uikit::Path& horizontalLinePath() const { return horizontalLinePath_; }
  const uikit::Path& minuteCenterLinePath() const { return minuteCenterLinePath_; }
  const uikit::Path& minuteVolumeSplitLinePath() const { return minuteVolumeSplitLinePath_; }
  const std::optional<uikit::Path>& horizontalLineMarks() const { return horizontalLineMarks_; }
  double minuteHorizontalLineMinY() const { return grid_.priceBaseY; }
  double volumeHorizontalLineMinY() const { return grid_.volumeBaseY; }
  int gridHorizontalLineGap() const { return kGridGap; }
  int minuteHorizontalLineGapCount() const { return grid_.priceGapCount; }
  int volumeHorizontalLineGapCount() const { return grid_.volumeGapCount; }
  uikit::Rect drawMinuteRect() const { return drawMinuteRect_; }
  uikit::Rect drawVolumeRect() const { return drawVolumeRect_; }
  uint32_t lowestPrice() const { return price_.lowestPrice; }
  uint32_t centerPrice() const { return price_.centerPrice; }
  uint32_t highestPrice() const { return price_.highestPrice; }
  double lowestPriceY() const { return price_.lowestPriceY; }
  double centerPriceY() const { return price_.centerPriceY; }
  double price2YRatio() const { return price_.price2YRatio; }
  double volume2YRatio() const { return volume2YRatio_; }
  double lowestVolumeY() const { return lowestVolumeY_; }
  double priceStep() const { return price_.priceStep; }
  double pricePercentStep() const { return price_.pricePercentStep; }

  // The previous close of the middle line and of every percentage: the
  // stock's, the data's, the items' around the range, else a price of the
  // range remembered for 20 seconds per stock.
  uint32_t lastClosePrice() const;
  // Stores the remembered fallback for the stock shown, dated now.
  void setLastClosePrice(uint32_t price);
  uint64_t stockIDOfLastClosePrice() const { return stockIDOfLastClosePrice_; }

  // --- drawing and live state ---
  uint32_t drawedNewestItemTime() const { return drawedNewestItemTime_; }
  bool isCrossInfoOnLatestItem() const { return isCrossInfoOnLatestItem_; }
  uint32_t currentCrossInfoItemTime() const { return currentCrossInfoItemTime_; }
  bool showPriceChangedDot() const { return showPriceChangedDot_; }
  uikit::Point priceChangedDotPoint() const { return priceChangedDotPoint_; }
  const std::optional<uikit::Color>& priceChangedDotColor() const { return priceChangedDotColor_; }
  double priceChangedDotWidth() const { return priceChangedDotWidth_; }
  bool isPriceChangedDotPending() const { return priceChangedUpdateTimer_.isActive(); }

  // Shows the dot at `point` (flipped space) for `seconds`; arming it again
  // replaces the pending hide, so each dot shows for its own interval.
  void startAnimatePriceChangedOnPoint(uikit::Point point, const uikit::Color& color, double seconds);
  void stopAnimatePriceChangedSelector();
  // A push whose price leaves the visible range or whose volume tops it.
  bool shouldUpdateYAxisWithNewPrice(uint32_t price, uint64_t volume) const;

  // The axis labels of the current scales.
  std::vector<AxisLabel> axisLabels() const;
  // What the next drawing pass plots; nothing before the data is loaded.
  std::optional<JWQMinutePlot> currentPlot() const;

  void drawInContext(uikit::GraphicsContext& context) override;
  // The axis labels of the phone's layout, drawn by every pass.
  void drawPriceLabelOniOS(uikit::GraphicsContext& context) const;
  // The other layout's labels: the phone's are drawPriceLabelOniOS's, so
  // this draws nothing.
  void drawPriceLabelOnMac(uikit::GraphicsContext& context) const;

 private:
  // The latest days of the chart data (or the history day and the days
  // before it), as many as the day count allows.
  void updateDataRangeItemWithCurrentDisplayDayCount();
  void updateItemWidthWithCurrentItemCount();
  uikit::Rect graphRectInView() const;
  // Bars, lines, fill and the price-changed dot.
  void drawPlot(uikit::GraphicsContext& context, const JWQMinutePlot& plot) const;
  // The graph's full height between the centres of two visible items, a
  // little wider (view coordinates): what a change of those items redraws.
  uikit::Rect graphColumnsInView(size_t first, size_t last) const;
  // Where the price-changed dot is drawn (view coordinates).
  uikit::Rect priceDotRectInView() const;
  bool rememberedCloseIsFreshFor(uint64_t stockID) const;
  void forgetRememberedClose() const;
  uint32_t rememberClose(uint32_t price, uint64_t stockID) const;

  std::shared_ptr<JWQChartIndicatorHeaderView> headerView_;
  bool hasPricePercentLabel_ = true;
  bool isHistoryMinute_ = false;
  uint32_t displayHistoryMinuteTime_ = 0;
  JWQChartViewDelegate* minuteDelegate_ = nullptr;
  int currentDisplayDayCount_ = 1;
  int32_t currentDisplayCDSIndex_ = kNoItem;
  double appliedScaleFactor_ = 1;

  uint32_t itemHighestPrice_ = 0;
  uint32_t itemLowestPrice_ = 0;
  uint64_t highestVolume_ = 0;
  uint64_t lowestVolume_ = 0;
  uikit::Path horizontalLinePath_;
  uikit::Path minuteCenterLinePath_;
  uikit::Path minuteVolumeSplitLinePath_;
  std::optional<uikit::Path> horizontalLineMarks_;
  JWQMinuteScale::Grid grid_;
  JWQMinuteScale::Price price_;
  uikit::Rect drawMinuteRect_;
  uikit::Rect drawVolumeRect_;
  double volume2YRatio_ = 0;
  double lowestVolumeY_ = 0;

  // The remembered fallback previous close (the getter may forget it).
  mutable uint32_t rememberedClose_ = 0;
  mutable std::optional<double> lastClosePriceUpdateDate_;
  mutable uint64_t stockIDOfLastClosePrice_ = 0;

  // The averages of the visible items when the drawing was last brought up
  // to date: a push that recomputes the day's averages from an earlier
  // minute moves the line there too.
  std::vector<uint32_t> visibleAverages_;
  uint32_t drawedNewestItemTime_ = 0;
  bool isCrossInfoOnLatestItem_ = false;
  uint32_t currentCrossInfoItemTime_ = 0;
  bool showPriceChangedDot_ = false;
  uikit::Point priceChangedDotPoint_;
  std::optional<uikit::Color> priceChangedDotColor_;
  double priceChangedDotWidth_ = 7;
  platform::Timer priceChangedUpdateTimer_;
};
