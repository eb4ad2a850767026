#pragma once

// The technical-indicator panes under the K-line candles: a horizontal grid
// every 23 points with value labels in the label column, one polyline per
// switched-on indicator line, and a header with the indicator's title, line
// names and the values under the cross-hair. One subclass per indicator type
// sets the titles and adds what its indicator needs: volume bars and units
// (VOL), bars from a zero line (MACD), a fixed 0 to 100 scale (KDJ), a zero
// line (EMV).
//
// Values come precomputed on the chart items; line colours, widths and
// on/off states from the shared indicator settings, read at every use. Each
// line is one path, the VOL and MACD bars two paths each, so drawing calls do
// not grow with the number of bars. Main thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/chart/JQIndicatorItem.h"
#include "ui/chart/JWQKlineGraphView.h"

class JQStock;
class JWQKlineIndicatorView;

// What a pane reads of the root view.
class JWQKlineIndicatorViewDataSource {
 public:
  virtual ~JWQKlineIndicatorViewDataSource() = default;
  virtual const JQChartItems& aryCachedVisibleItems() const = 0;
  virtual const std::vector<double>& aryItemCenterX() const = 0;
  virtual double itemDisplayWidth() const = 0;
  virtual double itemWidth() const = 0;
  // The close of the item just left of the visible ones; 0 without one.
  virtual uint32_t theLeftInvisibleItemPrice() const = 0;
  virtual std::shared_ptr<JQStock> stock() const = 0;
};

// What a pane tells the root view.
class JWQKlineIndicatorViewDelegate {
 public:
  virtual ~JWQKlineIndicatorViewDelegate() = default;
  virtual void indicatorViewDidChangedIndicatorLineState(JWQKlineIndicatorView& view, bool state, int32_t index) = 0;
  virtual void indicatorViewDidChangedUnit(JWQKlineIndicatorView& view, int32_t unit, int32_t index) = 0;
  virtual void indicatorViewDidChangedColor(JWQKlineIndicatorView& view) = 0;
  virtual void indicatorViewDidResetParameters(JWQKlineIndicatorView& view) = 0;
  virtual void indicatorViewDidClickedCloseButton(JWQKlineIndicatorView* view) = 0;
};

class JWQKlineIndicatorView : public JWQKlineGraphView {
 public:
  static constexpr double kGridGap = 23;
  static constexpr int kMaxDrawnGridLines = 1024;

  // The label side the root view chose, one setting for the whole family.
  static bool classIsPriceRectOnLeft();
  static void setClassIsPriceRectOnLeft(bool left);

  JWQKlineIndicatorView(const uikit::Rect& frame, bool hasHeader, int32_t type);
  ~JWQKlineIndicatorView() override = default;

  int32_t type() const { return type_; }
  // Not owned; the root view clears them before it goes.
  JWQKlineIndicatorViewDelegate* delegate() const { return delegate_; }
  void setDelegate(JWQKlineIndicatorViewDelegate* d) { delegate_ = d; }
  JWQKlineIndicatorViewDataSource* dataSource() const { return dataSource_; }
  void setDataSource(JWQKlineIndicatorViewDataSource* ds) { dataSource_ = ds; }
  std::shared_ptr<JWQChartIndicatorHeaderView> indicatorHeader() const;

  std::vector<double> drawingScale() const override { return {lowestValue_, highestValue_}; }
  double highestValue() const { return highestValue_; }
  double lowestValue() const { return lowestValue_; }
  void setValueRange(double lowest, double highest) {
    lowestValue_ = lowest;
    highestValue_ = highest;
  }
  // Value per point of the graph's height; nothing for a zero height.
  std::optional<double> valuePerPoint() const;

  // --- geometry (flipped space) ---
  virtual uikit::Rect graphRect() const;
  uikit::Rect valueLabelRect() const;

  void updateHighestLowestValue() override;
  double updateCrossInfoOfItemAtIndex(int32_t index, double y) override;
  virtual void updateHeaderStatusWithItemAtIndex(int32_t index);
  // The value at y (from the pane's top); kNoValue over the header or
  // outside the pane.
  virtual double leftValueAtYPosition(double y) const;

  void drawInContext(uikit::GraphicsContext& context) override;
  virtual void drawHorizontalLine(uikit::GraphicsContext& context);
  // Every switched-on line not in `ignored`.
  void drawIndicatorLine(uikit::GraphicsContext& context, const std::set<size_t>& ignored = {});

  // --- header texts ---
  virtual std::vector<std::string> aryHeaderTitle() const { return {}; }
  virtual std::optional<std::string> headerTitle1() const { return std::nullopt; }
  // The header's titles, line names, colours and states from the setting.
  virtual void updateHeaderLayout();

  // --- header callbacks ---
  // A line button switched: stored in the shared setting (every chart sees it).
  void chartHeaderViewDidChangedButtonStatus(JWQChartHeaderView& header, int32_t status, int32_t index);
  void chartHeaderViewDidClickedCloseBtn(JWQChartHeaderView& header);
  void chartHeaderViewDidClickedInfoBtn(JWQChartHeaderView&) override {}

  // A label of the value column (top-left space).
  struct ValueLabel {
    uikit::Rect rect;
    std::string text;
  };
  // The grid's lines (flipped y) and labels as the base draws them.
  std::vector<double> gridLineYs() const;
  virtual std::vector<ValueLabel> valueLabels() const;

 protected:
  void drawValueLabels(uikit::GraphicsContext& context, const std::vector<ValueLabel>& labels) const;
  // Grid lines across the graph at `ys`, then the value labels.
  void drawGridAndLabels(uikit::GraphicsContext& context, const std::vector<double>& ys);
  // Whether the pane reads an item's own value even without real data.
  virtual bool readsValuesWithoutRealData() const { return false; }
  size_t drawableCount() const;

 private:
  int32_t type_;
  JWQKlineIndicatorViewDelegate* delegate_ = nullptr;
  JWQKlineIndicatorViewDataSource* dataSource_ = nullptr;
  double highestValue_ = 0;
  double lowestValue_ = 0;
};

class JWQKlineIndicatorVOLView : public JWQKlineIndicatorView {
 public:
  JWQKlineIndicatorVOLView(const uikit::Rect& frame, bool hasHeader);

  // Without a header the pane keeps an 8-point band on top.
  uikit::Rect graphRect() const override;
  void updateHighestLowestValue() override;
  void updateHeaderStatusWithItemAtIndex(int32_t index) override;
  double leftValueAtYPosition(double y) const override;
  void drawHorizontalLine(uikit::GraphicsContext& context) override;
  std::vector<ValueLabel> valueLabels() const override;
  std::vector<std::string> aryHeaderTitle() const override;

  // The volume a point stands for, and the unit (1, 10,000, 100,000,000)
  // of one grid step's volume.
  double volumePerPoint() const;
  uint64_t volumeUnit() const;
  // The volume `points` of height stand for.
  uint64_t volumeAtHeight(double points) const;
  // The header's text of one average by the unit.
  static std::string headerValueText(double value, uint64_t unit);

  // Rectangles of the bars, rising and falling (flipped space).
  struct Bars {
    std::vector<uikit::Rect> rising, falling;
  };
  Bars volumeBars() const;
};

class JWQKlineIndicatorMACDView : public JWQKlineIndicatorView {
 public:
  JWQKlineIndicatorMACDView(const uikit::Rect& frame, bool hasHeader);

  void drawInContext(uikit::GraphicsContext& context) override;
  void drawHorizontalLine(uikit::GraphicsContext& context) override;
  void drawVerticalMACDBar(uikit::GraphicsContext& context);
  std::vector<ValueLabel> valueLabels() const override;
  std::optional<std::string> headerTitle1() const override;
  std::vector<std::string> aryHeaderTitle() const override;

  // The height of value 0; nothing without a usable scale.
  std::optional<double> zeroLineY() const;
  // The grid's heights, lowest first.
  std::vector<double> macdGridLineYs() const;

 protected:
  bool readsValuesWithoutRealData() const override { return true; }
};

class JWQKlineIndicatorKDJView : public JWQKlineIndicatorView {
 public:
  JWQKlineIndicatorKDJView(const uikit::Rect& frame, bool hasHeader);
  // Always 0 to 100.
  void updateHighestLowestValue() override;
  std::optional<std::string> headerTitle1() const override;
  std::vector<std::string> aryHeaderTitle() const override;
};

class JWQKlineIndicatorARBRView : public JWQKlineIndicatorView {
 public:
  JWQKlineIndicatorARBRView(const uikit::Rect& frame, bool hasHeader);
  std::optional<std::string> headerTitle1() const override;
  std::vector<std::string> aryHeaderTitle() const override;
};

class JWQKlineIndicatorCRView : public JWQKlineIndicatorView {
 public:
  JWQKlineIndicatorCRView(const uikit::Rect& frame, bool hasHeader);
  std::optional<std::string> headerTitle1() const override;
  std::vector<std::string> aryHeaderTitle() const override;
  void updateHeaderLayout() override;
};

class JWQKlineIndicatorDMAView : public JWQKlineIndicatorView {
 public:
  JWQKlineIndicatorDMAView(const uikit::Rect& frame, bool hasHeader);
  std::optional<std::string> headerTitle1() const override;
  std::vector<std::string> aryHeaderTitle() const override;
};

class JWQKlineIndicatorEMVView : public JWQKlineIndicatorView {
 public:
  JWQKlineIndicatorEMVView(const uikit::Rect& frame, bool hasHeader);
  // The base grid, then a line at value 0.
  void drawHorizontalLine(uikit::GraphicsContext& context) override;
  std::optional<std::string> headerTitle1() const override;
  std::vector<std::string> aryHeaderTitle() const override;
};

class JWQKlineIndicatorRSIView : public JWQKlineIndicatorView {
 public:
  JWQKlineIndicatorRSIView(const uikit::Rect& frame, bool hasHeader);
  std::vector<std::string> aryHeaderTitle() const override;
};
