/*
 * Reduces an order book to one number, the bid share of the volume at the best level of each side,
 * and paints a two-colour bar from it. A change on either observed side runs setSpriteData, which
 * works out the share; setValue stores it and asks for a redraw, and drawRect takes both
 * rectangles and both texts from it. The callbacks capture this, so the destructor goes through
 * setStock to drop them.
 */
#include "ui/quote/JWSpriteStrengthView.h"

#include <cstdio>

#include "engine/core/JQSprite.h"
#include "engine/core/JQStock.h"
#include "ui/quote/QuoteArtwork.h"
#include "ui/quote/QuoteStyle.h"
#include "ui/uikit/Image.h"

using namespace uikit;
namespace strengthstyle = quotestyle::strength;

namespace {
std::string percentText(float share) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.2f%%", share * 100.0);
  return buffer;
}

// An empty side or a null first level counts as zero volume, so one missing side gives the whole
// bar to the other.
uint64_t bestVolume(const JQHandicapData<JQSprite>::Array& levels) {
  return levels.empty() || !levels.front() ? 0 : levels.front()->volume();
}
}  // namespace

JWSpriteStrengthView::JWSpriteStrengthView(const Rect& frame) : View(frame) {
  quoteartwork::registerQuoteArtwork();
  setBackgroundColor(Color::clear());
}

JWSpriteStrengthView::~JWSpriteStrengthView() { setStock(nullptr); }

// 300 bid against 100 ask gives 0.75. With no volume on either side, the even split avoids
// dividing zero by zero.
float JWSpriteStrengthView::valueForVolumes(uint64_t bidVolume, uint64_t askVolume) {
  // In floating point: the two volumes may not add up within 64 bits.
  const double sum = static_cast<double>(bidVolume) + static_cast<double>(askVolume);
  return sum > 0 ? static_cast<float>(static_cast<double>(bidVolume) / sum) : 0.5f;
}

void JWSpriteStrengthView::setStock(std::shared_ptr<JQStock> stock) {
  if (stock != stock_) {
    observations_.clear();
    // Assigned before observing, because the callbacks dereference stock_.
    stock_ = std::move(stock);
    if (stock_) {
      for (const char* side : {JQHandicapData<JQSprite>::kAskArrayKey, JQHandicapData<JQSprite>::kBuyArrayKey}) {
        observations_.push_back(stock_->observe(platform::keyPath(JQStock::kSpriteDataKey, side),
                                                platform::ObservingOptions::Initial | platform::ObservingOptions::New,
                                                [this](const auto&) { setSpriteData(stock_->spriteData()); }));
      }
    }
  }
  // Outside the comparison above, so passing null resets the bar even when no stock was held.
  if (!stock_) {
    spriteData_.reset();
    setValue(0.5f);
  }
}

void JWSpriteStrengthView::setSpriteData(const std::shared_ptr<JQHandicapData<JQSprite>>& spriteData) {
  spriteData_ = spriteData;
  if (!spriteData) return setValue(0.5f);
  setValue(valueForVolumes(bestVolume(spriteData->buyArray()), bestVolume(spriteData->askArray())));
}

void JWSpriteStrengthView::setValue(float value) {
  value_ = value;
  setNeedsDisplay();
}

std::string JWSpriteStrengthView::bidText() const { return percentText(value_); }
std::string JWSpriteStrengthView::askText() const { return percentText(1 - value_); }

void JWSpriteStrengthView::drawRect(GraphicsContext& context, const Rect&) {
  const Rect b = bounds();
  // A 200-point bar at 0.75 gives the bid 150 points and the ask the remaining 50. The tile is
  // drawn over both fills and the texts come last.
  const double split = b.width() * value_;
  context.setFillColor(strengthstyle::kBid);
  context.fillRect({b.x(), b.y(), split, b.height()});
  context.setFillColor(strengthstyle::kAsk);
  context.fillRect({b.x() + split, b.y(), b.width() - split, b.height()});
  context.drawImage(Image::named(quoteartwork::kStrengthTile), b);
  TextStyle text;
  text.font = strengthstyle::kFont;
  text.color = strengthstyle::kText;
  context.drawText(bidText(), {strengthstyle::kBidTextX, strengthstyle::kTextY, b.width() / 2, b.height()}, text);
  context.drawText(askText(), {b.width() - strengthstyle::kAskTextInset, strengthstyle::kTextY, strengthstyle::kAskTextInset + 10, b.height()}, text);
}
