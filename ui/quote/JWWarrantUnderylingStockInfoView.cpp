/*
 * Draws one stock's name, price, change and percent on a single line and keeps them current.
 * setUnderylingStock moves the price observation from the old stock to the new one, and the
 * callbacks only mark the view for redrawing. drawRect then reads the figures afresh from the
 * stock, so no figure is cached here that could go stale. A touch goes to the weakly held delegate
 * first and then on to View.
 */
#include "ui/quote/JWWarrantUnderylingStockInfoView.h"

#include <cstdio>

#include "engine/core/JQAdditions.h"
#include "engine/core/JQSessionSettings.h"
#include "engine/core/JQStock.h"
#include "platform/NotificationCenter.h"
#include "ui/kit/JWPhoneTheme.h"
#include "ui/quote/QuoteFigures.h"
#include "ui/quote/QuoteStyle.h"

using namespace uikit;
namespace underlyingstyle = quotestyle::underlying;

JWWarrantUnderylingStockInfoView::JWWarrantUnderylingStockInfoView(const Rect& frame) : View(frame) {
  setBackgroundColor(underlyingstyle::kBackground);
  themeObservation_ = platform::NotificationCenter::defaultCenter().addObserver(
      kJQNotifyGreenIncreaseChange, nullptr, [this](const platform::Notification&) { setNeedsDisplay(); });
}

JWWarrantUnderylingStockInfoView::~JWWarrantUnderylingStockInfoView() {
  // Both callbacks capture this, so they are ended before the members go.
  themeObservation_.reset();
  observation_.reset();
}

void JWWarrantUnderylingStockInfoView::setUnderylingStock(std::shared_ptr<JQStock> stock) {
  if (stock == underylingStock_) return;
  // The old observation ends while its stock is still held; after the move the old stock may be
  // gone.
  observation_.reset();
  underylingStock_ = std::move(stock);
  if (underylingStock_) {
    observation_ = underylingStock_->observe(JQStock::kPriceKey,
                                             platform::ObservingOptions::Initial | platform::ObservingOptions::New,
                                             [this](const platform::ObservedChange&) { setNeedsDisplay(); });
  }
  // Also needed when the stock becomes null: no observation reports then, and the old text would
  // stay on screen.
  setNeedsDisplay();
}

std::array<JWWarrantUnderylingStockInfoView::Text, 3> JWWarrantUnderylingStockInfoView::numberTexts(
    const JQStock& stock) {
  // The change is an int in thousandths: -250 becomes "-0.250", and 0 becomes "+0.000" because the
  // format forces a sign. The percent is printed unscaled.
  const int change = quotefigures::changeOf(stock);
  const Color colour = JWPhoneTheme::colorForValue(static_cast<float>(change));
  char changeText[32], percentText[32];
  std::snprintf(changeText, sizeof changeText, "%+.3f", change / 1000.0);
  std::snprintf(percentText, sizeof percentText, "%+.2f%%", static_cast<double>(quotefigures::percentOf(stock)));
  return {Text{jwPriceDisplayString(stock.price()), colour}, Text{changeText, colour}, Text{percentText, colour}};
}

void JWWarrantUnderylingStockInfoView::drawRect(GraphicsContext& context, const Rect& rect) {
  context.setFillColor(underlyingstyle::kBackground);
  context.fillRect(rect);
  if (!underylingStock_) return;
  const double height = bounds().height() - underlyingstyle::kTextY;
  TextStyle name;
  name.font = underlyingstyle::kNameFont;
  name.color = underlyingstyle::kName;
  name.lineBreak = LineBreakMode::Clip;
  context.drawText(underylingStock_->name(), {underlyingstyle::kNameX, underlyingstyle::kTextY, underlyingstyle::kNameWidth, height}, name);

  const auto texts = numberTexts(*underylingStock_);
  TextStyle number;
  number.font = underlyingstyle::kNumberFont;
  number.color = texts[0].color;
  number.lineBreak = LineBreakMode::Clip;
  const double xs[] = {underlyingstyle::kPriceX, underlyingstyle::kChangeX, underlyingstyle::kPercentX};
  for (std::size_t i = 0; i < texts.size(); ++i) {
    // Each number may run up to where the next begins, the last up to the view's right edge. With
    // clipping, a long price is cut instead of covering the change.
    const double right = i + 1 < texts.size() ? xs[i + 1] : bounds().width();
    context.drawText(texts[i].text, {xs[i], underlyingstyle::kTextY, right - xs[i], height}, number);
  }
}

void JWWarrantUnderylingStockInfoView::touchesBegan(const TouchList& touches) {
  if (auto delegate = delegate_.lock()) delegate->underylingStockViewDidTouched(*this);
  View::touchesBegan(touches);
}
