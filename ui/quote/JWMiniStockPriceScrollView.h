#pragma once

// The quote screen's navigation-bar title strip: a scroll view one half of
// its content high, showing the code row or the price row. Its owner moves
// it between the two as its table scrolls; the user cannot. Main thread only.

#include <memory>

#include "ui/quote/JWMiniStockPriceView.h"
#include "ui/uikit/ScrollView.h"

class JQStock;

class JWMiniStockPriceScrollView : public uikit::ScrollView {
 public:
  explicit JWMiniStockPriceScrollView(const uikit::Rect& frame = {});

  // Keeps the stock and hands it to the content every time.
  void setStock(std::shared_ptr<JQStock> stock);
  const std::shared_ptr<JQStock>& stock() const { return stock_; }
  JWMiniStockPriceView* contentView() const { return contentView_.get(); }

 private:
  std::shared_ptr<JQStock> stock_;
  std::shared_ptr<JWMiniStockPriceView> contentView_;
};
