/*
 * Lays out a strip whose content is twice as high as its frame, and passes the stock it is given
 * on to that content.
 */
#include "ui/quote/JWMiniStockPriceScrollView.h"

using namespace uikit;

JWMiniStockPriceScrollView::JWMiniStockPriceScrollView(const Rect& frame) : ScrollView(frame) {
  const double w = frame.width(), h = frame.height();
  // A frame 44 high gets content 88 high, so each half fills the strip exactly.
  setContentSize({0, 2 * h});
  setBackgroundColor(Color::clear());
  setScrollEnabled(false);
  setClipsToBounds(true);
  setShowsVerticalScrollIndicator(false);
  setShowsHorizontalScrollIndicator(false);
  contentView_ = std::make_shared<JWMiniStockPriceView>(Rect{0, 0, w, 2 * h});
  addSubview(contentView_);
}

void JWMiniStockPriceScrollView::setStock(std::shared_ptr<JQStock> stock) {
  stock_ = std::move(stock);
  contentView_->setStock(stock_);
}
