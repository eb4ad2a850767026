/*
 * Shows a stock's symbol above its price, change and percent, and keeps those figures current.
 * setStock writes the symbol and starts an observation of the price; its handler runs
 * refreshDataForStockInfo, which has textsForStock format the figures and writes them to the lower
 * labels in one colour. The handler holds a bare pointer to the view, so the observation must end
 * before the view does.
 */
#include "ui/quote/JWMiniStockPriceView.h"

#include <cstdio>

#include "engine/core/JQStock.h"
#include "ui/kit/JWPhoneTheme.h"
#include "ui/quote/QuoteFigures.h"
#include "ui/quote/QuoteStyle.h"
#include "ui/quote/QuoteText.h"

using namespace uikit;
namespace titlestyle = quotestyle::title;

namespace {

// Long figures shrink to the minimum scale first; what still does not fit loses its middle.
std::shared_ptr<Label> priceRowLabel(const Rect& frame, TextAlignment alignment) {
  auto label = std::make_shared<Label>(frame);
  label->setFont(titlestyle::kPriceFont);
  label->setTextColor(quotestyle::kCodeText);
  label->setTextAlignment(alignment);
  label->setBackgroundColor(Color::clear());
  label->setLineBreakMode(LineBreakMode::TruncateMiddle);
  label->setAdjustsFontSizeToFitWidth(true);
  label->setMinimumScaleFactor(titlestyle::kMinimumScale);
  return label;
}

using quotetext::printed;

}  // namespace

JWMiniStockPriceView::JWMiniStockPriceView(const Rect& frame) : View(frame) {
  setBackgroundColor(Color::clear());
  const double W = frame.width(), H = frame.height();
  // Ends 3 points above the middle: with H at 88 the symbol is 41 high and the price row starts at
  // 44.
  codeLabel_ = std::make_shared<Label>(Rect{0, 0, W, H / 2 - 3});
  codeLabel_->setFont(titlestyle::kCodeFont);
  codeLabel_->setTextColor(quotestyle::kCodeText);
  codeLabel_->setTextAlignment(TextAlignment::Center);
  codeLabel_->setBackgroundColor(Color::clear());
  const double columnWidth = W * titlestyle::kColumnShare;
  priceLabel_ = priceRowLabel({0, H / 2, columnWidth, H / 2}, TextAlignment::Left);
  // The share serves as offset too, so this column starts where the price column ends.
  changeLabel_ = priceRowLabel({W * titlestyle::kColumnShare, H / 2, columnWidth, H / 2}, TextAlignment::Center);
  percentLabel_ = priceRowLabel({W * titlestyle::kThirdColumnAt, H / 2, columnWidth, H / 2}, TextAlignment::Right);
  for (const auto& label : {codeLabel_, priceLabel_, changeLabel_, percentLabel_}) addSubview(label);
}

// Goes through setStock so that the observation, whose handler captures this, ends while the
// labels still exist.
JWMiniStockPriceView::~JWMiniStockPriceView() { setStock(nullptr); }

void JWMiniStockPriceView::setStock(std::shared_ptr<JQStock> stock) {
  if (stock == stock_) return;
  // The old observation ends before the stock it watches is let go.
  observation_.reset();
  stock_ = std::move(stock);
  // Without a stock the labels keep their last texts.
  if (!stock_) return;
  codeLabel_->setText(stock_->symbol());
  observation_ =
      stock_->observe(JQStock::kPriceKey, platform::ObservingOptions::Initial | platform::ObservingOptions::New,
                      [this](const platform::ObservedChange&) { refreshDataForStockInfo(); });
}

// The stock reports its price before it brings its change and percent in
// step, so both are taken from the two prices here, as the stock takes them.
int JWMiniStockPriceView::changeOf(const JQStock& stock) { return quotefigures::changeOf(stock); }

float JWMiniStockPriceView::percentOf(const JQStock& stock) { return quotefigures::percentOf(stock); }

JWMiniStockPriceView::Texts JWMiniStockPriceView::textsForStock(const JQStock& stock) {
  const bool index = stock.stockType() == 6;
  // Prices are held in thousandths: 12345 reads "12.345", or "12" for an index. A change of 300
  // reads "+0.300" or "+0.3", and a change of 0 still carries its plus sign. The percent is not
  // scaled: 1.5 reads "+1.50%".
  return {printed(index ? "%.0f" : "%.3f", stock.price() / 1000.0),
          printed(index ? "%+.1f" : "%+.3f", changeOf(stock) / 1000.0), printed("%+.2f%%", percentOf(stock))};
}

void JWMiniStockPriceView::refreshDataForStockInfo() {
  if (!stock_) return;
  const Texts texts = textsForStock(*stock_);
  // The price takes its colour from the change too, not from its own value.
  const Color colour = JWPhoneTheme::colorForValue(static_cast<float>(changeOf(*stock_)));
  priceLabel_->setText(texts.price);
  changeLabel_->setText(texts.change);
  percentLabel_->setText(texts.percent);
  for (Label* label : {priceLabel_.get(), changeLabel_.get(), percentLabel_.get()}) label->setTextColor(colour);
}
