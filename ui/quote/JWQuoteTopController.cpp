/*
 * Lays out a 320 by 110 block of labels above a key-figure grid and refills it from the stock it
 * holds. setStock and viewDidLoad may come in either order: setStock keeps the stock and starts
 * one observation for the price and one for the summary, and viewDidLoad fills the new labels from
 * a stock already held. Both refresh methods return at once while there are no labels or no stock,
 * which is what lets the two orders work.
 */
#include "ui/quote/JWQuoteTopController.h"

#include <cstdio>

#include "engine/core/JQAdditions.h"
#include "engine/core/JQStock.h"
#include "engine/core/JQStockSimple.h"
#include "ui/kit/JWPhoneTheme.h"
#include "ui/quote/JWStockSimpleView.h"
#include "ui/quote/QuoteStyle.h"
#include "ui/uikit/Localization.h"
#include "ui/quote/QuoteText.h"

using namespace uikit;

namespace {

using quotetext::printed;

// Text too wide for its frame shrinks to no less than 0.7 of its size, so the 18-point price can
// go down to 12.6 points.
std::shared_ptr<Label> makeLabel(const Rect& frame, const Font& font, const Color& color,
                                 TextAlignment alignment = TextAlignment::Left) {
  auto label = std::make_shared<Label>(frame);
  label->setBackgroundColor(Color::clear());
  label->setFont(font);
  label->setTextColor(color);
  label->setTextAlignment(alignment);
  label->setAdjustsFontSizeToFitWidth(true);
  label->setMinimumScaleFactor(0.7);
  return label;
}

}  // namespace

JWQuoteTopController::JWQuoteTopController() = default;

// Both observations end before any member is destroyed, because their callbacks use the labels and
// the stock through a raw this.
JWQuoteTopController::~JWQuoteTopController() {
  priceObservation_.reset();
  simpleObservation_.reset();
}

void JWQuoteTopController::loadView() { setView(std::make_shared<View>(Rect{0, 0, 320, 110})); }

void JWQuoteTopController::viewDidLoad() {
  View& root = *view();
  root.setBackgroundColor(quotestyle::kScreenBackground);
  const Font value = Font::fontWithName("Helvetica-Bold", 13);
  const Font caption = Font::systemFont(12);
  priceLabel_ = makeLabel({10, 4, 124, 28}, Font::fontWithName("Helvetica-Bold", 18), quotestyle::kNeutral);
  changeLabel_ = makeLabel({10, 32, 58, 18}, Font::fontWithName("Helvetica-Bold", 12), quotestyle::kNeutral);
  percentLabel_ = makeLabel({70, 32, 66, 18}, Font::fontWithName("Helvetica-Bold", 12), quotestyle::kNeutral);
  // Two columns of caption and value; a value shrinks to keep clear of the
  // next column's caption (an index's five-digit prices fill their place).
  locHighLabel_ = makeLabel({136, 8, 26, 18}, caption, quotestyle::kCaption);
  highLabel_ = makeLabel({162, 8, 62, 18}, value, quotestyle::kNeutral);
  locLowLabel_ = makeLabel({228, 8, 26, 18}, caption, quotestyle::kCaption);
  lowLabel_ = makeLabel({254, 8, 64, 18}, value, quotestyle::kNeutral);
  locOpenLabel_ = makeLabel({136, 30, 26, 18}, caption, quotestyle::kCaption);
  openPriceLabel_ = makeLabel({162, 30, 62, 18}, value, quotestyle::kNeutral);
  locCloseLabel_ = makeLabel({228, 30, 26, 18}, caption, quotestyle::kCaption);
  closePriceLabel_ = makeLabel({254, 30, 64, 18}, value, quotestyle::kNeutral);
  locHighLabel_->setText(localized("最高"));
  locLowLabel_->setText(localized("最低"));
  locOpenLabel_->setText(localized("今开"));
  locCloseLabel_->setText(localized("昨收"));
  for (const auto& label : {priceLabel_, changeLabel_, percentLabel_, locHighLabel_, highLabel_, locLowLabel_,
                            lowLabel_, locOpenLabel_, openPriceLabel_, locCloseLabel_, closePriceLabel_})
    root.addSubview(label);
  // The grid grows with the block (a bull or bear contract has a fourth row).
  simpleView_ = std::make_shared<JWStockSimpleView>(Rect{0, 56, 320, 54});
  simpleView_->setAutoresizingMask(AutoresizingFlexibleHeight);
  root.addSubview(simpleView_);
  // A stock set before the view loaded has notified already, and the guards dropped those calls
  // for want of labels. Without this pass the block would stay empty until the stock's next
  // change.
  if (stock_) {
    simpleView_->setStock(stock_);
    priceChanged();
    simpleChanged();
  }
}

void JWQuoteTopController::setStock(std::shared_ptr<JQStock> stock) {
  // Compares the pointers, not the codes: another object for the same code counts as a different
  // stock and is observed afresh.
  if (stock == stock_) return;
  // The old observations end while stock_ still holds the stock they watch, since the assignment
  // below may release its last reference.
  priceObservation_.reset();
  simpleObservation_.reset();
  stock_ = std::move(stock);
  if (simpleView_) simpleView_->setStock(stock_);
  if (!stock_) return;
  // Observing subscribes the stock's summary and snapshot.
  std::weak_ptr<ViewController> weak = weak_from_this();
  // Initial asks for a call with the current values as well, so a new stock shows without waiting
  // for its next change.
  const auto opts = platform::ObservingOptions::Initial | platform::ObservingOptions::New;
  // The controller owns the token and the token's callback refers back to the controller, so it is
  // captured weakly: a strong capture would keep the controller alive. The raw this is used only
  // after the lock shows that the controller still exists.
  priceObservation_ = stock_->observe(JQStock::kPriceKey, opts, [this, weak](const platform::ObservedChange&) {
    if (weak.lock()) priceChanged();
  });
  simpleObservation_ = stock_->observe(JQStock::kSimpleKey, opts, [this, weak](const platform::ObservedChange&) {
    if (weak.lock()) simpleChanged();
  });
}

void JWQuoteTopController::priceChanged() {
  if (!priceLabel_ || !stock_) return;
  // The change alone picks the colour for all three labels, so price, change and percent agree.
  // The change is held in thousandths: -50 prints as "-0.050". The percent carries a sign either
  // way, so 1.5 prints as "+1.50%", while a positive change has no plus.
  const Color color = JWPhoneTheme::colorForValue(static_cast<float>(stock_->change()));
  priceLabel_->setText(jwPriceDisplayString(stock_->price()));
  changeLabel_->setText(printed("%.3f", stock_->change() / 1000.0));
  percentLabel_->setText(printed("%+.2f%%", stock_->percent()));
  for (auto* label : {priceLabel_.get(), changeLabel_.get(), percentLabel_.get()}) label->setTextColor(color);
}

void JWQuoteTopController::simpleChanged() {
  if (!highLabel_ || !stock_) return;
  const auto& simple = stock_->simple();
  if (!simple) return;
  // High, low and open are coloured by their distance from the last close: a low of 9800 against a
  // close of 10000 gives -200 and takes the colour for a fall. The last close is the reference
  // itself and keeps its neutral colour.
  const double lastClose = stock_->lastClosePrice();
  const auto show = [&](Label& label, uint32_t price, bool coloured) {
    label.setText(jwPriceDisplayString(price));
    if (coloured) label.setTextColor(JWPhoneTheme::colorForValue(static_cast<float>(double(price) - lastClose)));
  };
  show(*highLabel_, simple->highestPrice(), true);
  show(*lowLabel_, simple->lowestPrice(), true);
  show(*openPriceLabel_, simple->openPrice(), true);
  show(*closePriceLabel_, simple->lastClosePrice(), false);
}
