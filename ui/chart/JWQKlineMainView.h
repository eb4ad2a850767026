#pragma once

// The candle pane of the K-line chart: the horizontal price grid, one candle
// per visible bar (or a close-price line when bars have no width), the
// overlay (MA, BOLL, EMA lines or SAR dots), the price labels, two zoom
// buttons in the lower right corner and, with a header, the overlay's legend.
//
// It owns the price scale: the range of the visible bars and the overlay,
// both ends rounded outwards onto the stock's tick grid, grid lines at whole
// ticks at least 23 points apart, and thousandths of price per point. The
// scale is computed when the bars, the overlay or the frame change; drawing
// only reads it. Bars are batched into four paths (rising and falling bodies
// and wicks), each overlay line into one path, SAR dots into three, so the
// number of drawing calls does not grow with the number of bars.
// Main thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/chart/JQIndicatorItem.h"
#include "ui/chart/JWQKlineGraphView.h"

class JQStock;
class JWQKlineMainView;
namespace uikit {
class Button;
}

// What the pane reads of the root view.
class JWQKlineMainViewDataSource {
 public:
  virtual ~JWQKlineMainViewDataSource() = default;
  virtual const JQChartItems& aryCachedVisibleItems() const = 0;
  // Item centres from the graph's left edge.
  virtual const std::vector<double>& aryItemCenterX() const = 0;
  virtual double itemDisplayWidth() const = 0;
  virtual double itemGap() const = 0;
  virtual double itemWidth() const = 0;
  virtual bool isStockRisingUp() const = 0;
  virtual int32_t mainViewIndicatorType() const = 0;
  virtual std::shared_ptr<JQStock> stock() const = 0;
  virtual bool showPriceLine() const = 0;
  virtual int32_t chartType() const = 0;
};

// What the pane tells the root view.
class JWQKlineMainViewDelegate {
 public:
  virtual ~JWQKlineMainViewDelegate() = default;
  virtual void klineMainViewDidChangedIndicatorLineState(JWQKlineMainView& view, bool state, int32_t index) = 0;
  virtual void klineMainViewDidChangedUnit(JWQKlineMainView& view, int32_t unit, int32_t index) = 0;
  virtual void klineMainViewDidChangedIndicatorColor(JWQKlineMainView& view) = 0;
  virtual void klineMainViewDidResetParameters(JWQKlineMainView& view) = 0;
  // 1 zooms in, −1 zooms out.
  virtual void klineMainViewDidClickZoomWithType(JWQKlineMainView& view, int32_t type) = 0;
};

class JWQKlineMainView : public JWQKlineGraphView {
 public:
  static constexpr double kMinGridGap = 23;
  static constexpr double kZoomButtonSize = 38;
  // Grid lines drawn at most (a view far taller than any screen).
  static constexpr int kMaxDrawnGridLines = 1024;

  JWQKlineMainView(const uikit::Rect& frame, bool hasHeader);
  ~JWQKlineMainView() override;

  // Not owned; the root view clears them before it goes.
  JWQKlineMainViewDataSource* dataSource() const { return dataSource_; }
  void setDataSource(JWQKlineMainViewDataSource* ds) { dataSource_ = ds; }
  JWQKlineMainViewDelegate* delegate() const { return delegate_; }
  void setDelegate(JWQKlineMainViewDelegate* d) { delegate_ = d; }

  // The overlay type and chart type of the data source (0 without one).
  int32_t indicatorType() const;
  int32_t chartType() const;
  bool showInfoMine() const { return showInfoMine_; }
  void setShowInfoMine(bool show) { showInfoMine_ = show; }
  // The pane draws no current-price line: always 0.
  uint32_t drawedCurrentPrice() const { return drawedCurrentPrice_; }

  // --- the price scale ---
  uint32_t originalHighestValue() const { return originalHighestValue_; }
  uint32_t originalLowestValue() const { return originalLowestValue_; }
  std::vector<double> drawingScale() const override;
  uint32_t highestValue() const { return highestValue_; }
  uint32_t lowestValue() const { return lowestValue_; }
  double priceToYRatio() const { return priceToYRatio_; }
  // Wider than the prices they count, so no sum of them wraps.
  int64_t horizontalLineGapCount() const { return horizontalLineGapCount_; }
  int64_t horizontalLineGapPrice() const { return horizontalLineGapPrice_; }
  int64_t horizontalLineFirstPrice() const { return horizontalLineFirstPrice_; }
  double horizontalLineGap() const { return horizontalLineGap_; }
  // For the root view: the range the scale is computed from.
  void setOriginalValues(uint32_t lowest, uint32_t highest) {
    originalLowestValue_ = lowest;
    originalHighestValue_ = highest;
  }

  // The range of the visible bars raised to the overlay's, then the scale.
  void updateHighestLowestValue() override;
  // The rounded ends, the grid and the ratio from the original range, the
  // stock's ticks and the graph's height.
  void updateDrawingParameters();
  // One axis end rounded outwards: +1 a top, −1 a bottom.
  static uint32_t adjustPrice(uint32_t price, const std::shared_ptr<JQStock>& stock, int direction);

  // --- geometry (flipped space) ---
  uikit::Rect chartRect() const;
  uikit::Rect graphRect() const;
  uikit::Rect priceLabelRect() const;
  // The height of a price (thousandths) as the overlays place it; nothing
  // without a usable scale.
  std::optional<double> yOfPrice(double price) const;

  void setFrame(const uikit::Rect& frame) override;
  void drawInContext(uikit::GraphicsContext& context) override;

  // --- header ---
  void updateHeaderLayout();
  std::optional<std::string> headerTitle1() const;
  std::vector<std::string> aryHeaderTitle() const;
  void updateHeaderStatusWithItemAtIndex(int32_t index);
  // The legend's text of one overlay value (thousandths rounding by size).
  static std::string legendValueText(double value);
  double updateCrossInfoOfItemAtIndex(int32_t index, double y) override;
  // The price (currency units) at y, measured from the pane's top.
  double leftValueAtYPosition(double y) const;

  // --- zoom buttons ---
  void zoomIn();
  void zoomOut();
  const std::shared_ptr<uikit::Button>& zoomInButton() const { return zoomInButton_; }
  const std::shared_ptr<uikit::Button>& zoomOutButton() const { return zoomOutButton_; }

  // The price labels' rectangles and texts, as drawn (top-left space).
  struct PriceLabel {
    uikit::Rect rect;
    std::string text;
  };
  std::vector<PriceLabel> priceLabels() const;

  // --- drawing steps ---
  void drawCandles(uikit::GraphicsContext& context, size_t count);
  void drawCloseLine(uikit::GraphicsContext& context, size_t count);
  void drawMainIndicatorInContext(uikit::GraphicsContext& context);
  void drawIndicatorInContext(uikit::GraphicsContext& context, int32_t type);
  void drawSARIndicatorInContext(uikit::GraphicsContext& context);

 private:
  void addZoomButtonWithinFrame(const uikit::Rect& frame);
  std::shared_ptr<JWQChartIndicatorHeaderView> indicatorHeader() const;
  // The visible bars the pane draws: the shorter of items and positions.
  size_t drawableCount() const;
  bool hasUsableRatio() const;

  JWQKlineMainViewDataSource* dataSource_ = nullptr;
  JWQKlineMainViewDelegate* delegate_ = nullptr;
  bool showInfoMine_ = false;
  uint32_t drawedCurrentPrice_ = 0;
  uint32_t originalHighestValue_ = 0;
  uint32_t originalLowestValue_ = 0;
  uint32_t highestValue_ = 0;
  uint32_t lowestValue_ = 0;
  double priceToYRatio_ = 0;
  int64_t horizontalLineGapCount_ = 0;
  int64_t horizontalLineGapPrice_ = 0;
  int64_t horizontalLineFirstPrice_ = 0;
  double horizontalLineGap_ = 0;
  std::shared_ptr<uikit::Button> zoomInButton_, zoomOutButton_;
};
