#pragma once

// The order tickets' quote pages: the mini quote panel (a minute chart on the
// left; price, change, percent and eight key figures of the day on the right)
// and the compact order book (strength bar over the order book). The Hong
// Kong ticket shows JWMiniQuoteView, the US ticket JWUMiniQuoteView; the two
// are the same panel. Observing the stock's price and snapshot is their
// subscription. Main thread only.

#include <array>
#include <memory>
#include <optional>
#include <string>

#include "platform/ObserverToken.h"
#include "ui/uikit/Color.h"
#include "ui/uikit/View.h"

class JQStock;
class JWQChartDataControlling;
class JWQChartView;
class JWSpriteDelegate;
class JWSpriteStrengthView;
class JWSpriteView;

class JWMiniQuoteView : public uikit::View {
 public:
  static constexpr int kRows = 8;
  struct Row {
    std::string keyPath;
    const char* caption;
  };
  // Key path of the stock and caption of each figure row, in display order.
  static const std::array<Row, kRows>& contents();

  explicit JWMiniQuoteView(const uikit::Rect& frame = {});
  ~JWMiniQuoteView() override;

  // The same stock again changes nothing; none ends the observations and the chart's data.
  void setStock(std::shared_ptr<JQStock> stock);
  const std::shared_ptr<JQStock>& stock() const { return stock_; }
  JWQChartView* chartView() const { return chartView_.get(); }
  // The chart takes its data from this controller.
  void setChartDataController(std::shared_ptr<JWQChartDataControlling> controller);

  uikit::Rect rightRect() const { return rightRect_; }
  uikit::Rect priceRect() const { return priceRect_; }
  uikit::Rect simpleLocRect() const { return simpleLocRect_; }
  uikit::Rect simpleRect() const { return simpleRect_; }
  double rowHeight() const { return rowHeight_; }

  struct Text {
    std::string text;
    uikit::Color color;
  };
  // What a figure row shows for a stock: nothing for an unknown key path,
  // nor for the price, volume and ratio rows before the snapshot came.
  static std::optional<Text> valueForKeyPath(const JQStock* stock, const std::string& keyPath);
  // The price block: price, change and percent, in the change colour.
  static std::array<Text, 3> priceTexts(const JQStock* stock);

  void drawRect(uikit::GraphicsContext& context, const uikit::Rect& rect) override;
  void drawValueStringForKeyPath(uikit::GraphicsContext& context, const std::string& keyPath, uikit::Point point);

 private:
  void setUp();

  std::shared_ptr<JQStock> stock_;
  std::shared_ptr<JWQChartView> chartView_;
  uikit::Rect rightRect_, priceRect_, simpleLocRect_, simpleRect_;
  double rowHeight_ = 0;
  platform::ObserverToken priceObservation_, simpleObservation_;
};

// The US ticket's panel.
class JWUMiniQuoteView : public JWMiniQuoteView {
 public:
  using JWMiniQuoteView::JWMiniQuoteView;
};

// The Hong Kong ticket's compact order book: the bid/ask strength bar over
// the order book, with the ticket's delegate and click-refresh choice passed
// through.
class JWSubSpriteView : public uikit::View {
 public:
  explicit JWSubSpriteView(const uikit::Rect& frame = {});

  const std::shared_ptr<JQStock>& stock() const { return stock_; }
  // The order book goes back to live data with a new stock: set the
  // click-refresh choice after this.
  void setStock(std::shared_ptr<JQStock> stock);
  std::shared_ptr<JWSpriteDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<JWSpriteDelegate> delegate);
  void setShouldUseClickRefreshPrice(bool use);

  JWSpriteStrengthView* spriteStrengthView() const { return spriteStrengthView_.get(); }
  JWSpriteView* spriteView() const { return spriteView_.get(); }

 private:
  std::shared_ptr<JQStock> stock_;
  std::weak_ptr<JWSpriteDelegate> delegate_;
  std::shared_ptr<JWSpriteStrengthView> spriteStrengthView_;
  std::shared_ptr<JWSpriteView> spriteView_;
};
