/*
 * Holds one order book row as ready texts and colours and paints them in drawRect. setIsAsk gives
 * the row its side and rank; setSprite then compares each new level with the one held, formats the
 * texts and picks the flashes. setSprite and touchesBegan set shouldUpdate_ before calling redraw,
 * which starts the clear timer; the timer calls refreshViewAfterAnimatedBackgroundColor to put the
 * plain backgrounds back. setShouldDisplayAllData belongs before setSprite, which applies the
 * mode.
 */
#include "ui/quote/JWSpriteItem.h"

#include <cstdio>

#include "engine/core/JQAdditions.h"
#include "engine/core/JQAppData.h"
#include "engine/core/JQSprite.h"
#include "engine/core/JQStock.h"
#include "engine/core/JQUserData.h"
#include "platform/MainQueue.h"
#include "ui/kit/JWPhoneTheme.h"
#include "ui/quote/JWSpriteDelegate.h"
#include "ui/quote/QuoteStyle.h"
#include "ui/uikit/Localization.h"

using namespace uikit;
namespace spritestyle = quotestyle::sprite;

namespace {

// No user at all counts as having no right to the depth.
bool userMaySeeFuturesDepth() {
  const auto user = JQAppData::shareInstance()->user();
  return user && user->futureFlag() != 0;
}

// Flash of a change in the user's convention: a rise in the rise colour.
Color flashFor(bool increase) {
  // With redIncrease off the sense turns round: a rise gives the green flash and a fall the red
  // one.
  const bool red = JWPhoneTheme::currentTheme()->redIncrease() ? increase : !increase;
  return red ? spritestyle::kRedFlash : spritestyle::kGreenFlash;
}

}  // namespace

JWSpriteItem::JWSpriteItem(const Rect& frame) : View(frame) {
  setBackgroundColor(Color::clear());
  getWidthsWithStyle(0);
}

// The clear timer goes with the row: nothing runs on a row that has gone.
JWSpriteItem::~JWSpriteItem() { clearTimer_.cancel(); }

int JWSpriteItem::priceDecimalsForPrice(uint32_t price) {
  // Aims at five digits in all, counting the whole part of a price in thousandths. 68500 has the
  // whole part 68, two digits, and gets 3 decimals; 388200 has three digits and gets 2; 25000000
  // has five and gets 0. Six digits give -1, which falls back to 3.
  const int digits = std::snprintf(nullptr, 0, "%i", static_cast<int>(price / 1000));
  const int d = 5 - digits;
  return d >= 3 || d < 0 ? 3 : d;
}

bool JWSpriteItem::isFuturesCode(const std::string& code) {
  return code == "999000" || code == "999001" || code == "800000";
}

std::string JWSpriteItem::priceFormat() const { return "%." + std::to_string(priceDecimals_) + "f"; }

void JWSpriteItem::setIsAsk(bool isAsk, bool isFirstItem, unsigned flag) {
  isAsk_ = isAsk;
  isFirstItem_ = isFirstItem;
  flag_ = flag;
  // The rank counts from 0, so flag 0 is titled 1. The finished title, number included, is the key
  // for the translation.
  title_ = localized(std::string(isAsk ? "卖" : "买") + std::to_string(flag + 1));
  if (isAsk) {
    rowBackground_ = isFirstItem ? spritestyle::kAskFirstBackground : spritestyle::kAskBackground;
  } else {
    rowBackground_ = isFirstItem ? spritestyle::kBidFirstBackground : spritestyle::kBidBackground;
  }
  titleColor_ = isFirstItem ? spritestyle::kFirstTitle : spritestyle::kTitle;
  titleFont_ = isFirstItem ? spritestyle::kFirstTitleFont : spritestyle::kBoldFont;
  priceColor_ = quotestyle::kNeutral;
  titleBackground_.reset();
  priceBackground_.reset();
  volumeBackground_ = rowBackground_;
  countBackground_ = rowBackground_;
  priceText_ = volumeText_ = countText_ = "-";
  redraw();
}

void JWSpriteItem::setShouldDisplayAllData(bool display) {
  // setSprite compares the old and new modes so that an unchanged level is formatted again after a
  // switch. A second call with the same value makes the two equal, so apply a level between calls.
  oldShouldDisplayAllData_ = shouldDisplayAllData_;
  shouldDisplayAllData_ = display;
}

void JWSpriteItem::setSprite(std::shared_ptr<JQSprite> sprite) {
  // A level of zeros stands in for a missing one on either side, which spares the comparisons
  // below any null checks.
  static const JQSprite kZero;
  const JQSprite& p = sprite_ ? *sprite_ : kZero;
  const JQSprite& n = sprite ? *sprite : kZero;
  // Equal figures in an unchanged mode leave the row alone, so a running flash keeps its clear
  // time. A fresh row given a level of zeros also stops here and keeps its "-" texts.
  if (p.price() == n.price() && p.count() == n.count() && p.volume() == n.volume() &&
      shouldDisplayAllData_ == oldShouldDisplayAllData_) {
    return;
  }
  const bool sameStock = p.stockID() == n.stockID();
  // The decimals stay fixed while the stock is the same, so the format does not jump: a price
  // going from 99.950 to 100.050 keeps three.
  if (!sameStock) priceDecimals_ = priceDecimalsForPrice(n.price());

  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.*f", priceDecimals_, n.price() / 1000.0);
  priceText_ = buffer;
  priceColor_ = JWPhoneTheme::colorForValue(static_cast<float>(n.change()));
  volumeBackground_ = rowBackground_;
  countBackground_ = rowBackground_;

  const bool futures = stock_ && isFuturesCode(stock_->code());
  if (shouldDisplayAllData_) {
    // Flashes compare figures of one stock only; against another stock's level the difference
    // would mean nothing.
    if (sameStock) {
      if (n.volume() != p.volume()) volumeBackground_ = flashFor(n.volume() > p.volume());
      if (n.count() != p.count()) countBackground_ = flashFor(n.count() > p.count());
    }
    // For the futures codes the first level shows to everyone; deeper ones show "-" unless the
    // user's flag is set.
    if (flag_ > 0 && futures && !userMaySeeFuturesDepth()) {
      priceText_ = volumeText_ = countText_ = "-";
    } else {
      volumeText_ = jwKMBString(n.volume());
      countText_ = std::to_string(static_cast<int>(n.count()));
    }
  } else {
    // Delayed quotes: the best prices only, and none of the futures.
    volumeText_ = countText_ = "-";
    if (flag_ > 0 || futures) priceText_ = "-";
  }

  // Set for every applied level, flash or not, so a touch highlight on the title or price is also
  // given a new clear time.
  shouldUpdate_ = true;
  // The old level is replaced only now, because p refers to it in all the comparisons above.
  sprite_ = std::move(sprite);
  redraw();
}

void JWSpriteItem::refreshViewAfterAnimatedBackgroundColor() {
  if (!shouldUpdate_) return;
  titleBackground_.reset();
  priceBackground_.reset();
  volumeBackground_ = rowBackground_;
  countBackground_ = rowBackground_;
  // Must be false before redraw, which then cancels the timer; left true, it would arm another
  // clear each time one ran.
  shouldUpdate_ = false;
  redraw();
}

void JWSpriteItem::getWidthsWithStyle(int /*style*/) {
  // The cells are the areas that drawRect fills and touches are tested against; the text boxes
  // only place the volume and count texts. Both depend on the row's size, so each layout computes
  // them again.
  const double w = bounds().width(), h = bounds().height();
  titleCell_ = spritestyle::titleCell(h);
  priceCell_ = spritestyle::priceCell(h);
  volumeCell_ = spritestyle::volumeCell(h);
  volumeTextBox_ = spritestyle::volumeTextBox(h);
  countCell_ = spritestyle::countCell(w, h);
  countTextBox_ = spritestyle::countTextBox(h);
}

void JWSpriteItem::layoutSubviews() { getWidthsWithStyle(0); }

// Each redraw that shows a flash or highlight re-arms the one clear timer, so
// a burst of changes leaves a single clear pending, 1.0 s after the last.
void JWSpriteItem::redraw() {
  ++redrawCount_;
  setNeedsDisplay();
  // Nothing is left to clear, so a timer still pending from an earlier flash is dropped.
  if (!shouldUpdate_) {
    clearTimer_.cancel();
    return;
  }
  clearTimer_ = platform::Timer::oneShot(platform::mainQueue(), platform::Seconds(spritestyle::kClearDelay),
                                         [this] { refreshViewAfterAnimatedBackgroundColor(); });
}

void JWSpriteItem::drawRect(GraphicsContext& context, const Rect&) {
  const Rect b = bounds();
  // The fills go from back to front, and a later one covers an earlier one. The title highlight
  // spans the whole row, not just its cell.
  context.setFillColor(rowBackground_);
  context.fillRect(b);
  if (titleBackground_) {
    context.setFillColor(*titleBackground_);
    context.fillRect(b);
  }
  if (priceBackground_) {
    context.setFillColor(*priceBackground_);
    context.fillRect(priceCell_);
  }
  // These two are painted every time, in the row's colour when nothing flashes, so they cover the
  // title highlight. That is why a touch on the title sets them as well.
  context.setFillColor(volumeBackground_);
  context.fillRect(volumeCell_);
  context.setFillColor(countBackground_);
  context.fillRect(countCell_);

  // One style serves all the texts and each setting lasts until it is changed, so the order of the
  // calls matters: left has to be set again after the volume's right alignment.
  TextStyle text;
  text.font = titleFont_;
  text.color = titleColor_;
  context.drawText(title_, {spritestyle::kTitleX, spritestyle::kTextY, spritestyle::kPriceX - spritestyle::kTitleX, b.height()}, text);

  text.font = spritestyle::kBoldFont;
  text.color = priceColor_;
  // A row narrower than the price's start gives a width of 0, not a negative one.
  context.drawText(priceText_, {spritestyle::kPriceX, spritestyle::kTextY, std::max(0.0, b.width() - spritestyle::kPriceX), b.height()},
                   text);

  text.font = spritestyle::kFont;
  text.color = spritestyle::kVolume;
  text.alignment = TextAlignment::Right;
  context.drawText(volumeText_, volumeTextBox_, text);

  text.alignment = TextAlignment::Left;
  context.drawText("(", {spritestyle::kOpenParenX, spritestyle::kTextY, 6, b.height()}, text);
  context.drawText(")", {spritestyle::kCloseParenX, spritestyle::kTextY, 6, b.height()}, text);
  text.alignment = TextAlignment::Center;
  context.drawText(countText_, countTextBox_, text);
}

void JWSpriteItem::touchesBegan(const TouchList& touches) {
  if (touches.empty()) return;
  // Only the first touch counts. The title cell is tested before the price cell, so it wins where
  // the two overlap.
  const Point at = touches.front()->locationInView(this);
  int selection = kSelectionOther;
  if (titleCell_.contains(at)) {
    selection = kSelectionTitle;
    titleBackground_ = priceBackground_ = spritestyle::kTouchHighlight;
    volumeBackground_ = countBackground_ = spritestyle::kTouchHighlight;
  } else if (priceCell_.contains(at)) {
    selection = kSelectionPrice;
    priceBackground_ = spritestyle::kTouchHighlight;
  } else {
    volumeBackground_ = countBackground_ = spritestyle::kTouchHighlight;
  }
  shouldUpdate_ = true;
  redraw();
  // Called last, when the highlight is set and its clear is armed. The lock keeps the delegate
  // alive during the call; if it has gone, the touch only highlights.
  if (auto delegate = delegate_.lock()) delegate->spriteViewSelectIten(*this, selection);
}
