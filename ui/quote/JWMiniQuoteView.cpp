/*
 * Paints a stock's price block and eight figure rows beside a minute chart, which is a subview.
 * setUp fixes the layout once, and setStock observes price and snapshot, each notice doing no more
 * than invalidate the view. drawRect then reads the stock afresh through priceTexts and
 * valueForKeyPath, so no figure is cached and none can go stale between paints. JWSubSpriteView,
 * at the end, draws nothing itself and hands its stock, delegate and click choice to its child
 * views.
 */
#include "ui/quote/JWMiniQuoteView.h"

#include <algorithm>
#include <cstdio>

#include "engine/core/JQAdditions.h"
#include "engine/core/JQStock.h"
#include "engine/core/JQStockSimple.h"
#include "ui/chart/JWQChartView.h"
#include "ui/kit/JWPhoneTheme.h"
#include "ui/quote/JWSpriteStrengthView.h"
#include "ui/quote/JWSpriteView.h"
#include "ui/quote/QuoteFigures.h"
#include "ui/quote/QuoteStyle.h"
#include "ui/uikit/Localization.h"

using namespace uikit;
using platform::ObservingOptions;
namespace miniquotestyle = quotestyle::miniquote;

namespace {

uikit::Color colourOf(int64_t difference) { return JWPhoneTheme::colorForValue(static_cast<float>(difference)); }

// The figures' fonts, no taller than their rows allow: the ticket's page
// gives each of the eight rows about ten points, less than an 11-point
// Chinese line needs, and neighbouring lines would run into each other.
constexpr double kFigureFontToRow = 0.85;
// A 10-point row caps the font at 8.5, while a 20-point row leaves an 11-point font as it is. The
// floor of 1 matters for an empty frame, whose row height comes out negative. A font is never
// enlarged.
Font figureFont(const Font& font, double rowHeight) {
  return font.withSize(std::min(font.pointSize, std::max(1.0, rowHeight * kFigureFontToRow)));
}

}  // namespace

// Built once, on first use. The key paths are the same strings valueForKeyPath compares against,
// so a new row needs a branch there as well as a larger kRows.
const std::array<JWMiniQuoteView::Row, JWMiniQuoteView::kRows>& JWMiniQuoteView::contents() {
  const auto figure = [](const char* key) { return platform::keyPath(JQStock::kSimpleKey, key); };
  static const std::array<Row, kRows> rows = {{{figure(JQStockSimple::kHighestPriceKey), "最   高:"},
                                               {figure(JQStockSimple::kLowestPriceKey), "最   低:"},
                                               {figure(JQStockSimple::kOpenPriceKey), "今   开:"},
                                               {figure(JQStockSimple::kLastClosePriceKey), "昨   收:"},
                                               {figure(JQStockSimple::kVolumeKey), "成交量:"},
                                               {figure(JQStockSimple::kTurnoverKey), "成交额:"},
                                               {figure(JQStockSimple::kPeRatioKey), "市盈率:"},
                                               {figure(JQStockSimple::kCapitalKey), "市   值:"}}};
  return rows;
}

JWMiniQuoteView::JWMiniQuoteView(const Rect& frame) : View(frame) { setUp(); }

JWMiniQuoteView::~JWMiniQuoteView() {
  // The observers capture a bare this and must go before the members they lead to; the chart is
  // then told to let go of its stock.
  priceObservation_.reset();
  simpleObservation_.reset();
  if (chartView_) chartView_->updateViewWithStock(nullptr, 1, nullptr);
}

void JWMiniQuoteView::setUp() {
  // Taken from the constructor's frame only: the chart's frame, the rectangles and the row height
  // do not follow a later resize.
  const double W = bounds().width(), H = bounds().height();
  chartView_ = std::make_shared<JWQChartView>(Rect{2, 5, W - miniquotestyle::kColumnWidth, H - 10});
  chartView_->setDefaultViewParametersForiOSVertical();
  chartView_->updateViewWithStock(nullptr, 1, nullptr);
  addSubview(chartView_);
  rightRect_ = {W - miniquotestyle::kColumnWidth, 5, miniquotestyle::kColumnWidth, H - 10};
  priceRect_ = {W - miniquotestyle::kColumnWidth, 5, miniquotestyle::kColumnWidth, miniquotestyle::kPriceBlockHeight};
  simpleLocRect_ = {W - miniquotestyle::kColumnWidth, 45, 46, H - 55};
  simpleRect_ = {W - miniquotestyle::kValueInset, 45, 54, H - 55};
  // One eighth of the space left after 45 points above and 10 below: a height of 135 gives 80 / 8
  // = 10 points a row.
  rowHeight_ = 2 * (H - 55) / 16;
  setBackgroundColor(miniquotestyle::kBackground);
  setNeedsDisplay();
}

void JWMiniQuoteView::setChartDataController(std::shared_ptr<JWQChartDataControlling> controller) {
  // Null is ignored, so the chart keeps the data controller it has.
  if (controller) chartView_->setChartDataController(std::move(controller));
}

void JWMiniQuoteView::setStock(std::shared_ptr<JQStock> stock) {
  if (stock == stock_) return;
  // Both old observations end before the stock is replaced, so the previous stock can no longer
  // trigger repaints.
  priceObservation_.reset();
  simpleObservation_.reset();
  stock_ = std::move(stock);
  if (stock_) {
    // The platform paints only what was invalidated; here, all of it.
    priceObservation_ = stock_->observe(JQStock::kPriceKey, ObservingOptions::Initial | ObservingOptions::New,
                                        [this](const platform::ObservedChange&) { setNeedsDisplay(); });
    simpleObservation_ = stock_->observe(JQStock::kSimpleKey, ObservingOptions::Initial | ObservingOptions::New,
                                         [this](const platform::ObservedChange&) { setNeedsDisplay(); });
  }
  chartView_->updateViewWithStock(stock_, 1, nullptr);
  setNeedsDisplay();
}

// Turnover and market value show a zero when there is no stock or snapshot; the other rows show
// nothing. That is why those two are tested ahead of the null check. Past it, stock is known to be
// set, because simple came from it.
std::optional<JWMiniQuoteView::Text> JWMiniQuoteView::valueForKeyPath(const JQStock* stock,
                                                                      const std::string& keyPath) {
  const JQStockSimple* simple = stock ? stock->simple().get() : nullptr;
  const Text zero{jwChineseString(uint64_t{0}), miniquotestyle::kText};
  const auto is = [&keyPath](const char* figure) { return keyPath == platform::keyPath(JQStock::kSimpleKey, figure); };
  if (is(JQStockSimple::kTurnoverKey)) {
    // Held in thousandths of the currency.
    return simple ? Text{jwChineseString(simple->turnover() / 1000), miniquotestyle::kText} : zero;
  }
  if (is(JQStockSimple::kCapitalKey)) {
    return simple ? Text{jwChineseString(quotefigures::marketValue(simple->currentPrice(), simple->capital())),
                         miniquotestyle::kText}
                  : zero;
  }
  if (!simple) return std::nullopt;
  if (is(JQStockSimple::kVolumeKey)) return Text{jwChineseString(simple->volume()), miniquotestyle::kText};
  if (is(JQStockSimple::kPeRatioKey)) return Text{quotefigures::priceText(simple->peRatio()), miniquotestyle::kText};
  uint32_t price = 0;
  if (is(JQStockSimple::kHighestPriceKey)) {
    price = simple->highestPrice();
  } else if (is(JQStockSimple::kLowestPriceKey)) {
    price = simple->lowestPrice();
  } else if (is(JQStockSimple::kOpenPriceKey)) {
    price = simple->openPrice();
  } else if (is(JQStockSimple::kLastClosePriceKey)) {
    price = simple->lastClosePrice();
  } else {
    return std::nullopt;
  }
  // Coloured against the stock's own last close. The prices are unsigned, so they are widened
  // first: 9800 against 10000 gives -200, where 32-bit unsigned subtraction would wrap to
  // 4294967096 and colour a fall as a rise.
  return Text{quotefigures::priceText(price), colourOf(int64_t{price} - int64_t{stock->lastClosePrice()})};
}

// Without a stock all three texts are built from zeros, so the block is never blank and the
// percent reads +0.00%.
std::array<JWMiniQuoteView::Text, 3> JWMiniQuoteView::priceTexts(const JQStock* stock) {
  const int change = stock ? quotefigures::changeOf(*stock) : 0;
  const float percent = stock ? quotefigures::percentOf(*stock) : 0.0f;
  const Color colour = colourOf(change);
  char buffer[32];
  // Bounded by the buffer's size: an extreme percent is cut short rather than written past the
  // end.
  std::snprintf(buffer, sizeof buffer, "%+.2f%%", static_cast<double>(percent));
  return {Text{jwPriceDisplayString(stock ? stock->price() : 0u), colour},
          Text{jwSignedString(change / 1000.0), colour}, Text{buffer, colour}};
}

void JWMiniQuoteView::drawRect(GraphicsContext& context, const Rect& rect) {
  context.setFillColor(miniquotestyle::kBackground);
  // Clears just the area asked for, although the text below is drawn in full each time.
  context.fillRect(rect);
  const double W = bounds().width();
  TextStyle caption;
  caption.font = figureFont(miniquotestyle::kCaptionFont, rowHeight_);
  caption.color = miniquotestyle::kText;
  for (int i = 0; i < kRows; ++i) {
    const auto& row = contents()[static_cast<std::size_t>(i)];
    context.drawText(localized(row.caption),
                     {W - miniquotestyle::kCaptionInset, 45 + i * rowHeight_, miniquotestyle::kCaptionInset - miniquotestyle::kValueInset, rowHeight_},
                     caption);
    // The value starts one point above its caption and its box is one point taller, so both end on
    // the same line.
    drawValueStringForKeyPath(context, row.keyPath, {W - miniquotestyle::kValueInset, 44 + i * rowHeight_});
  }
  const auto texts = priceTexts(stock_.get());
  TextStyle price;
  price.font = miniquotestyle::kPriceFont;
  price.color = texts[0].color;
  context.drawText(texts[0].text, {W - miniquotestyle::kCaptionInset, 5, miniquotestyle::kCaptionInset, 20}, price);
  // Copied from the price style, so change and percent carry the same colour and differ only in
  // font.
  TextStyle change = price;
  change.font = miniquotestyle::kChangeFont;
  context.drawText(texts[1].text, {W - miniquotestyle::kCaptionInset, miniquotestyle::kChangeY, miniquotestyle::kCaptionInset - miniquotestyle::kPercentInset, 18},
                   change);
  context.drawText(texts[2].text, {W - miniquotestyle::kPercentInset, miniquotestyle::kChangeY, miniquotestyle::kPercentInset, 18}, change);
}

void JWMiniQuoteView::drawValueStringForKeyPath(GraphicsContext& context, const std::string& keyPath, Point point) {
  const auto value = valueForKeyPath(stock_.get(), keyPath);
  // The caption is already drawn by now, so a missing figure leaves its row labelled but empty.
  if (!value) return;
  TextStyle text;
  text.font = figureFont(miniquotestyle::kValueFont, rowHeight_);
  text.color = value->color;
  context.drawText(value->text, {point.x, point.y, miniquotestyle::kValueInset - 2, rowHeight_ + 1}, text);
}

// ---- the compact order book

JWSubSpriteView::JWSubSpriteView(const Rect& frame) : View(frame) {
  // Both children use fixed frames from the style constants, whatever frame this view is given.
  spriteStrengthView_ = std::make_shared<JWSpriteStrengthView>(quotestyle::subsprite::kStrength);
  spriteView_ = std::make_shared<JWSpriteView>(quotestyle::subsprite::kSprite);
  addSubview(spriteStrengthView_);
  addSubview(spriteView_);
}

void JWSubSpriteView::setStock(std::shared_ptr<JQStock> stock) {
  stock_ = std::move(stock);
  // Both children get the stock even when it is the same one again; null is passed on too.
  spriteStrengthView_->setStock(stock_);
  spriteView_->updateSpriteViewWithStock(stock_, 0);
}

void JWSubSpriteView::setDelegate(std::weak_ptr<JWSpriteDelegate> delegate) {
  // Kept for the getter as well as passed on. Both references are weak, so the view does not keep
  // the ticket alive.
  delegate_ = delegate;
  spriteView_->setDelegate(std::move(delegate));
}

// The choice is not stored here, so setStock has nothing from which to reapply it.
void JWSubSpriteView::setShouldUseClickRefreshPrice(bool use) { spriteView_->setShouldUseClickRefreshPrice(use); }
