/*
 * Shows one index's price, change and percent, driven by observation of the stock's price.
 * setStock subscribes, and each notice runs priceChanged, which formats the figures through
 * textsForStock and gives the three number labels one shared colour. The name label is created and
 * styled here, but its text is left to the owner.
 */
#include "ui/quote/JWMiniIndexView.h"

#include <cstdio>

#include "engine/core/JQSessionSettings.h"
#include "engine/core/JQStock.h"
#include "platform/NotificationCenter.h"
#include "ui/kit/JWPhoneTheme.h"
#include "ui/quote/QuoteFigures.h"
#include "ui/quote/QuoteStyle.h"
#include "ui/quote/QuoteText.h"

using namespace uikit;
namespace indexpanellinestyle = quotestyle::indexpanel::line;

namespace {

using quotetext::printed;

std::shared_ptr<Label> lineLabel(const Rect& frame, const Font& font) {
  auto label = std::make_shared<Label>(frame);
  label->setBackgroundColor(Color::clear());
  label->setFont(font);
  label->setTextAlignment(TextAlignment::Left);
  // Index levels run to five digits before the point: shrink rather than clip.
  label->setAdjustsFontSizeToFitWidth(true);
  label->setMinimumScaleFactor(0.6);
  return label;
}

}  // namespace

JWMiniIndexView::JWMiniIndexView(const Rect& frame) : View(frame) {
  setBackgroundColor(Color::clear());
  setupSubviews();
  themeObservation_ = platform::NotificationCenter::defaultCenter().addObserver(
      kJQNotifyGreenIncreaseChange, nullptr, [this](const platform::Notification&) { setNeedsDisplay(); });
}

// Both observers capture a bare this, so they must end before the view does. setStock(nullptr)
// drops the price observer while the labels it clears still exist.
JWMiniIndexView::~JWMiniIndexView() {
  themeObservation_.reset();
  setStock(nullptr);
}

void JWMiniIndexView::setupSubviews() {
  nameLabel_ = lineLabel(indexpanellinestyle::kName, indexpanellinestyle::kNameFont);
  nameLabel_->setTextColor(indexpanellinestyle::kNameColor);
  priceLabel_ = lineLabel(indexpanellinestyle::kPrice, indexpanellinestyle::kNumberFont);
  changeLabel_ = lineLabel(indexpanellinestyle::kChange, indexpanellinestyle::kNumberFont);
  changeLabel_->setLineBreakMode(LineBreakMode::WordWrap);
  percentLabel_ = lineLabel(indexpanellinestyle::kPercent, indexpanellinestyle::kNumberFont);
  percentLabel_->setLineBreakMode(LineBreakMode::WordWrap);
  for (const auto& label : {nameLabel_, priceLabel_, changeLabel_, percentLabel_}) addSubview(label);
}

void JWMiniIndexView::setStock(std::shared_ptr<JQStock> stock) {
  // The old observation ends before stock_ changes, so no notice from the previous index is
  // handled against the new one.
  observation_.reset();
  stock_ = std::move(stock);
  if (!stock_) {
    // Numbers of the index shown before must not stand under another name.
    for (Label* label : {priceLabel_.get(), changeLabel_.get(), percentLabel_.get()}) label->setText({});
    return;
  }
  // stock_ must already be set: the Initial option reports the current price at once, and
  // priceChanged reads stock_.
  observation_ =
      stock_->observe(JQStock::kPriceKey, platform::ObservingOptions::Initial | platform::ObservingOptions::New,
                      [this](const platform::ObservedChange&) { priceChanged(); });
}

// Works because setStock has no same-stock shortcut; the argument is a copy, so resetting the
// member is harmless. With no stock it just clears the numbers.
void JWMiniIndexView::loginSuccessed() { setStock(stock_); }

// Price and change are held in thousandths: 21345670 prints as 21345.67 and a change of -120500 as
// -120.50. A zero change prints as +0.00.
JWMiniIndexView::Texts JWMiniIndexView::textsForStock(const JQStock& stock) {
  return {printed("%.2f", stock.price() / 1000.0), printed("%+.2f", quotefigures::changeOf(stock) / 1000.0),
          printed("%+.2f%%", quotefigures::percentOf(stock))};
}

void JWMiniIndexView::priceChanged() {
  if (!stock_) return;
  const Texts texts = textsForStock(*stock_);
  // The colour follows the unrounded change: 4 thousandths print as +0.00, yet the theme is still
  // given 4.
  const Color colour = JWPhoneTheme::colorForValue(static_cast<float>(quotefigures::changeOf(*stock_)));
  priceLabel_->setText(texts.price);
  changeLabel_->setText(texts.change);
  percentLabel_->setText(texts.percent);
  for (Label* label : {priceLabel_.get(), changeLabel_.get(), percentLabel_.get()}) label->setTextColor(colour);
}
