#pragma once

// The trade-ticks grid: the stock's ticks in columns of five, the newest
// column at the left edge and older ones to its right, scrolling sideways. It
// returns to the newest column on each new tick unless the user has moved it,
// and snaps to whole columns when a flick ends. Observing the ticks is the
// stock's tick subscription. Main thread only.

#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

#include "platform/ObserverToken.h"
#include "ui/uikit/ScrollView.h"

class JQStock;
class JQTicker;

class JWTickerView : public uikit::ScrollView, private uikit::ScrollViewDelegate {
 public:
  using Column = std::vector<std::shared_ptr<JQTicker>>;

  explicit JWTickerView(const uikit::Rect& frame = {});
  ~JWTickerView() override;

  // Only a different stock changes anything; none ends the observation.
  void setStock(std::shared_ptr<JQStock> stock);
  const std::shared_ptr<JQStock>& stock() const { return stock_; }

  // Groups the ticks into columns, sizes the content and, unless the user
  // moved the grid, returns to the newest column.
  void reloadData();
  double getColumnWidth() const { return bounds().width() / 2; }
  double getRowHeight() const { return bounds().height() / 5; }
  // Snaps to a whole column after a flick.
  void adjustScrollView();

  const std::vector<Column>& verticalTickerses() const { return verticalTickerses_; }
  bool moved() const { return moved_; }
  bool shouldAnimated() const { return shouldAnimated_; }
  // Where the column at `index` (0 the oldest) lies in the content.
  double columnX(std::size_t index) const;
  // The column a flick ending at `offsetX` snaps to; none left of the start.
  static std::optional<std::size_t> snapColumn(double offsetX, double columnWidth, std::size_t columns);

  void drawRect(uikit::GraphicsContext& context, const uikit::Rect& rect) override;

 private:
  void scrollViewDidScroll(uikit::ScrollView&) override;
  void scrollViewDidEndScrollingAnimation(uikit::ScrollView&) override;
  void scrollViewDidEndDecelerating(uikit::ScrollView&) override;
  void ticksChanged(bool initial);
  void drawTick(uikit::GraphicsContext& context, const JQTicker& tick, const uikit::Rect& cell, double windowLeft,
                double windowRight);

  std::shared_ptr<JQStock> stock_;
  std::vector<Column> verticalTickerses_;
  bool moved_ = false;
  bool shouldAnimated_ = false;
  // The number of ticks at the last report: what the report's old value held.
  std::size_t ticksBefore_ = 0;
  platform::ObserverToken observation_;
};
