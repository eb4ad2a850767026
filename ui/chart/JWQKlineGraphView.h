#pragma once

// The common base of the K-line chart's panes (main pane, indicator panes,
// overview strip): the value-label column beside the graph, an optional
// 14-point header strip on top, and the pane's delegate. Drawing is the
// subclasses'; a redraw whose dirty area lies inside the header is skipped.
// Main thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ui/chart/JWQChartAbstractView.h"
#include "ui/chart/JWQChartHeaderView.h"

class JWQKlineGraphView;

// What a pane tells the K-line root view; the root view implements them all.
class JWQKlineGraphViewDelegate {
 public:
  virtual ~JWQKlineGraphViewDelegate() = default;
  virtual void visibleTimeRangeDidChanged(JWQKlineGraphView& view) = 0;
  // Optional: the defaults do nothing or answer 0.
  virtual void clickZoomInButtton(JWQKlineGraphView&) {}
  virtual void clickZoomOutButtton(JWQKlineGraphView&) {}
  virtual void clickInfoButton(JWQKlineGraphView&) {}
  virtual int32_t miniDisplayItemCount(JWQKlineGraphView&) { return 0; }
  virtual int32_t maxDisplayItemCount(JWQKlineGraphView&) { return 0; }
};

class JWQKlineGraphView : public JWQChartAbstractView, public JWQChartHeaderViewDelegate {
 public:
  // The answer for "no value at this height": the largest finite float.
  static constexpr double kNoValue = 3.4028234663852886e38;

  // Margins 40 and 40; with a header, a plain header strip with an info button.
  JWQKlineGraphView(const uikit::Rect& frame, bool hasHeader);
  ~JWQKlineGraphView() override;

  double graphMarginLeft() const { return graphMarginLeft_; }
  void setGraphMarginLeft(double m) { graphMarginLeft_ = m; }
  double graphMarginRight() const { return graphMarginRight_; }
  void setGraphMarginRight(double m) { graphMarginRight_ = m; }
  bool isPriceRectOnLeft() const { return isPriceRectOnLeft_; }
  void setIsPriceRectOnLeft(bool left) { isPriceRectOnLeft_ = left; }
  const std::shared_ptr<JWQChartHeaderView>& headerView() const { return headerView_; }
  // Not owned; the root view clears it before it goes.
  JWQKlineGraphViewDelegate* graphDelegate() const { return graphDelegate_; }
  void setGraphDelegate(JWQKlineGraphViewDelegate* d) { graphDelegate_ = d; }

  // The frame, then the header at the top of the new bounds.
  virtual void setFrame(const uikit::Rect& frame);
  // Skips a redraw that lies entirely inside the header.
  bool shouldDrawWithDirtyRect(const uikit::Rect& dirty) override;

  // The value at height y for item `index`; kNoValue in the base.
  virtual double updateCrossInfoOfItemAtIndex(int32_t index, double y);
  // The value texts at a point of the pane, for hosts that track the
  // pointer without a cross-hair; the panes offer none (the cross-hair asks
  // updateCrossInfoOfItemAtIndex instead).
  virtual std::optional<std::string> matchedLeftValueAtPoint(uikit::Point point) const;
  virtual std::optional<std::string> matchedRightValueAtPoint(uikit::Point point) const;
  // The value range of the visible items; every pane has its own.
  virtual void updateHighestLowestValue() = 0;
  // What places the pane's drawing and labels (its scale and grid): two
  // equal answers draw an unchanged item the same.
  virtual std::vector<double> drawingScale() const { return {}; }

  // --- JWQChartHeaderViewDelegate ---
  // −1 zooms out, 1 zooms in.
  void chartHeaderViewDidClickedBtnZoom(JWQChartHeaderView& header, int direction) override;
  void chartHeaderViewDidClickedInfoBtn(JWQChartHeaderView& header) override;

 protected:
  // The plain view initialiser only: no header, default margins.
  struct PlainView {};
  JWQKlineGraphView(const uikit::Rect& frame, PlainView);
  void setHeaderView(std::shared_ptr<JWQChartHeaderView> header);
  // The header's height, 0 without one.
  double headerHeight() const;

 private:
  double graphMarginLeft_ = 40;
  double graphMarginRight_ = 40;
  bool isPriceRectOnLeft_ = false;
  std::shared_ptr<JWQChartHeaderView> headerView_;
  JWQKlineGraphViewDelegate* graphDelegate_ = nullptr;
};
