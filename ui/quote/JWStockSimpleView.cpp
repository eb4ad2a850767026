/*
 * Turns a stock into a grid of labelled figures. setStock works out the kind of security, takes
 * the cell list for that kind and starts observing; a change report only asks for a redraw.
 * Drawing then calls valueAtIndex for each cell, which picks the reading and its format by
 * comparing the cell's key path, so figures are read at drawing time and not stored. A key path
 * added to cellsForKind therefore needs its own branch in valueAtIndex, or the cell shows its
 * label alone.
 */
#include "ui/quote/JWStockSimpleView.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "engine/core/JQAdditions.h"
#include "engine/core/JQAppData.h"
#include "engine/core/JQDateFormatter.h"
#include "engine/core/JQStock.h"
#include "engine/core/JQStockSimple.h"
#include "engine/core/JQWarrantSimple.h"
#include "ui/kit/JWPhoneTheme.h"
#include "ui/quote/QuoteFigures.h"
#include "ui/quote/QuoteStyle.h"
#include "ui/uikit/Localization.h"
#include "ui/quote/QuoteText.h"

using namespace uikit;
namespace gridstyle = quotestyle::grid;
using platform::ObservingOptions;
using quotefigures::marketValue;
using quotefigures::priceText;

namespace {

// Not a path to a stored figure: valueAtIndex matches it as a marker and computes the value from
// two stocks.
constexpr const char* kPremiumKey = "gaoshui";
constexpr const char* kHengSengCode = "800000";

using quotetext::printed;

const JQDateFormatter& maturityFormatter() {
  static const JQHKTDateFormatter* formatter = [] {
    auto* f = new JQHKTDateFormatter;  // made once, for the process
    f->setDateFormat("yyyy.MM.dd");
    return f;
  }();
  return *formatter;
}

}  // namespace

JWStockSimpleView::JWStockSimpleView(const Rect& frame) : View(frame) {
  setBackgroundColor(gridstyle::kBackground);
  // Matches what kindOfStock returns for null. setStock(nullptr) on a new view returns early, so
  // the cells have to be in place already.
  contents_ = cellsForKind(Kind::Stock);
}

// The redraw callbacks capture this, so both observations end before the view's members go.
JWStockSimpleView::~JWStockSimpleView() {
  indexObservation_.reset();
  simpleObservation_.reset();
}

// Within type 5, warrant types 1 and 2 are Warrant and any other value is BullBear. A type 6 stock
// whose code matches neither test falls through to Stock, as do null and the remaining types.
JWStockSimpleView::Kind JWStockSimpleView::kindOfStock(const JQStock* stock) {
  if (!stock) return Kind::Stock;
  if (stock->stockType() == 5) {
    const int warrant = stock->warrantType();
    return warrant == 1 || warrant == 2 ? Kind::Warrant : Kind::BullBear;
  }
  if (stock->stockType() == 6) {
    if (stock->code() == kHengSengCode) return Kind::HengSengIndex;
    // Searching backwards from position 0 can match only at the start, so "999010" passes and
    // "199900" does not.
    if (stock->code().rfind("999", 0) == 0) return Kind::IndexFutures;
  }
  return Kind::Stock;
}

// The order of a list is the order on screen, filled row by row in threes: entries 0, 3 and 6 form
// the left column. Moving an entry moves its cell.
std::vector<JWStockSimpleCell> JWStockSimpleView::cellsForKind(Kind kind) {
  auto cell = [](std::string keyPath, const char* label) {
    return JWStockSimpleCell{std::move(keyPath), localized(label)};
  };
  // A figure of the stock's snapshot.
  auto figure = [&cell](const char* key, const char* label) {
    // valueAtIndex builds the same joined path and compares whole strings, so the prefix has to be
    // the same in both places.
    return cell(platform::keyPath(JQStock::kSimpleKey, key), label);
  };
  using S = JQStockSimple;
  using W = JQWarrantSimple;
  switch (kind) {
    case Kind::Stock:
      return {figure(S::kVolumeKey, "成交量:"),       figure(S::kAmplitudeKey, "振   幅:"),
              figure(S::kPeRatioKey, "市盈率:"),      figure(S::kTurnoverKey, "成交额:"),
              figure(S::kVolumeRateKey, "量   比:"),  cell("unit", "每   手:"),
              figure(S::kTurnoverRateKey, "换手率:"), figure(S::kBuySellRatioKey, "委   比:"),
              figure(S::kCapitalKey, "市   值:")};
    case Kind::Warrant:
      return {figure(S::kVolumeKey, "成交量:"),
              figure(W::kMaturityDateKey, "到期日:"),
              figure(W::kStreetRatioKey, "街货量:"),
              figure(S::kTurnoverKey, "成交额:"),
              figure(W::kPremiumKey, "溢   价:"),
              cell("unit", "每   手:"),
              figure(W::kPriceStrikeKey, "行权价:"),
              figure(W::kStrikeCostKey, "打和点:"),
              figure(W::kImpliedVolatilityKey, "引伸波幅:")};
    // Ten cells, so the last one, at index 9, starts a fourth row.
    case Kind::BullBear:
      // The eighth cell shows the conversion ratio, which the contracts are
      // quoted with, rather than the strike price a second time.
      return {figure(S::kVolumeKey, "成交量:"),      figure(W::kMaturityDateKey, "到期日:"),
              figure(W::kStreetRatioKey, "街货量:"), figure(S::kTurnoverKey, "成交额:"),
              figure(W::kPremiumKey, "溢   价:"),    cell("unit", "每   手:"),
              figure(W::kPriceStrikeKey, "行权价:"), figure(W::kConversionRatioKey, "换股比率:"),
              figure(W::kStrikeCostKey, "打和点:"),  figure(W::kPriceRecoveryKey, "回收价:")};
    case Kind::HengSengIndex:
      return {figure(S::kVolumeKey, "成交量:"),   figure(S::kAmplitudeKey, "振   幅:"), cell("raiseCount", "上   涨:"),
              figure(S::kTurnoverKey, "成交额:"), cell("parityCount", "平   盘:"),      cell("fallCount", "下   跌:")};
    case Kind::IndexFutures:
      return {figure(S::kVolumeKey, "成交量:"), figure(S::kTurnoverKey, "成交额:"),
              figure(S::kAmplitudeKey, "振   幅:"), cell(kPremiumKey, "高   水:")};
  }
  return {};
}

// Index 7 lands in the second column of the third row: 7 % 3 is 1 and 7 / 3 is 2. The division is
// done on integers before the cast; casting first would give fractional rows.
Point JWStockSimpleView::pointForIndex(std::size_t index) {
  return {gridstyle::kLeft + gridstyle::kColumnStep * static_cast<double>(index % 3),
          gridstyle::kRowStep * static_cast<double>(index / 3)};
}

void JWStockSimpleView::setStock(std::shared_ptr<JQStock> stock) {
  if (stock == stock_) return;
  indexObservation_.reset();
  hengzhiStock_.reset();
  const Kind kind = kindOfStock(stock.get());
  contents_ = cellsForKind(kind);
  // The change itself is ignored, because drawing reads the current values again. Both
  // observations share this callback.
  const auto redraw = [this](const platform::ObservedChange&) { setNeedsDisplay(); };
  if (kind == Kind::IndexFutures) {
    // The lookup may find nothing; the premium cell then shows its label only. When found, the
    // index is observed by price, the one figure premiumOfFutures reads from it.
    hengzhiStock_ = JQAppData::shareInstance()->stockByCode(kHengSengCode);
    if (hengzhiStock_) {
      indexObservation_ =
          hengzhiStock_->observe(JQStock::kPriceKey, ObservingOptions::Initial | ObservingOptions::New, redraw);
    }
  }
  // The old observation ends before stock_ lets go of the stock it belongs to.
  simpleObservation_.reset();
  stock_ = std::move(stock);
  if (stock_)
    simpleObservation_ =
        stock_->observe(JQStock::kSimpleKey, ObservingOptions::Initial | ObservingOptions::New, redraw);
  // A null stock has no observer to report, yet the cells may have changed and the old figures
  // must go.
  setNeedsDisplay();
}

JWStockSimpleView::CellValue JWStockSimpleView::valueAtIndex(std::size_t index) const {
  CellValue out;
  // An index past the last cell gives an empty label and no text.
  if (index >= contents_.size()) return out;
  const std::string& key = contents_[index].keyPath;
  out.label = contents_[index].label;
  out.color = gridstyle::kValue;

  const JQStockSimple* simple = stock_ ? stock_->simple().get() : nullptr;
  // Null when there is no stock, no snapshot, or a snapshot that is not a warrant's, so one test
  // in the branches below covers all three.
  const auto* warrant = dynamic_cast<const JQWarrantSimple*>(simple);
  const float kNone = 0;
  const auto is = [&key](const char* figure) { return key == platform::keyPath(JQStock::kSimpleKey, figure); };
  // Figures computed from the value read an absent one as zero; figures
  // formatted by the value itself show nothing without one.
  if (is(JQStockSimple::kVolumeKey)) {
    if (simple) out.text = jwChineseString(simple->volume());
  } else if (is(JQStockSimple::kTurnoverKey)) {
    out.text = jwChineseString((simple ? simple->turnover() : 0) / 1000);
  } else if (is(JQStockSimple::kCapitalKey)) {
    out.text = jwChineseString(simple ? marketValue(simple->currentPrice(), simple->capital()) : 0);
  } else if (is(JQStockSimple::kAmplitudeKey)) {
    // Printed as it stands, unlike the ratios below, which are divided by 1000 first.
    out.text = printed("%.3f%%", simple ? simple->amplitude() : kNone);
  } else if (is(JQStockSimple::kTurnoverRateKey)) {
    // Dividing by 1000.0 keeps the fraction: a reading of 1234 prints as 1.23%.
    out.text = printed("%.2f%%", (simple ? simple->turnoverRate() : 0) / 1000.0);
  } else if (is(JQStockSimple::kBuySellRatioKey)) {
    out.text = printed("%.2f%%", (simple ? simple->buySellRatio() : 0) / 1000.0);
  } else if (is(JQStockSimple::kPeRatioKey)) {
    if (simple) out.text = priceText(simple->peRatio());
  } else if (is(JQStockSimple::kVolumeRateKey)) {
    if (simple) out.text = priceText(simple->volumeRate());
  } else if (is(JQWarrantSimple::kStreetRatioKey)) {
    out.text = printed("%.3f%%", (warrant ? warrant->streetRatio() : kNone) / 1000.0);
  } else if (is(JQWarrantSimple::kPremiumKey)) {
    out.text = printed("%.3f%%", (warrant ? warrant->premium() : 0) / 1000.0);
  } else if (is(JQWarrantSimple::kImpliedVolatilityKey)) {
    out.text = printed("%.3f", (warrant ? warrant->impliedVolatility() : 0) / 1000.0);
  } else if (is(JQWarrantSimple::kConversionRatioKey)) {
    out.text = printed("%.3f", (warrant ? warrant->conversionRatio() : 0) / 1000.0);
  } else if (is(JQWarrantSimple::kPriceStrikeKey) || is(JQWarrantSimple::kStrikeCostKey) ||
             is(JQWarrantSimple::kPriceRecoveryKey)) {
    // A warrant snapshot can only have come from stock_, so stock_ is not null where its previous
    // close is read.
    if (warrant) {
      const uint32_t price = is(JQWarrantSimple::kPriceStrikeKey)  ? warrant->priceStrike()
                             : is(JQWarrantSimple::kStrikeCostKey) ? warrant->strikeCost()
                                                                   : warrant->priceRecovery();
      out.text = priceText(price);
      // Against the shown security's own previous close.
      const double change = static_cast<double>(price) - static_cast<double>(stock_->lastClosePrice());
      // The price is unsigned, so the difference is taken in double to go below zero: 9000 against
      // a close of 9500 gives -500.
      out.color = JWPhoneTheme::colorForValue(static_cast<float>(change));
    }
  } else if (is(JQWarrantSimple::kMaturityDateKey)) {
    // Set even when no date is known, so the font choice depends on the cell and not on its
    // content.
    out.dateFont = true;
    if (warrant && warrant->maturityDate()) {
      // Rounding down before the cast also moves negative values to the earlier whole number: -0.5
      // becomes -1, where a plain cast would give 0.
      out.text = maturityFormatter().stringFromDate(static_cast<int64_t>(std::floor(*warrant->maturityDate())));
    }
  } else if (key == "unit") {
    // This figure and the three counts below are read from the stock itself, so they need no
    // snapshot.
    if (stock_) out.text = std::to_string(stock_->unit()) + localized("股");
  } else if (key == "raiseCount") {
    if (stock_) out.text = std::to_string(stock_->raiseCount());
  } else if (key == "parityCount") {
    if (stock_) out.text = std::to_string(stock_->parityCount());
  } else if (key == "fallCount") {
    if (stock_) out.text = std::to_string(stock_->fallCount());
  } else if (key == kPremiumKey) {
    // Replaces the whole cell, label included, because the label depends on the sign of the
    // difference.
    if (stock_) out = premiumOfFutures(*stock_, hengzhiStock_.get());
  }
  return out;
}

JWStockSimpleView::CellValue JWStockSimpleView::premiumOfFutures(const JQStock& futures, const JQStock* index) {
  CellValue out{localized("高   水:"), std::nullopt, gridstyle::kValue, false};
  // Without the index in the stock table the difference would be taken
  // against 0 and show the contract's own price: the label alone instead.
  if (!index) return out;
  // Widened to signed 64 bits before subtracting, so futures below the index give a negative
  // number.
  const int64_t d = static_cast<int64_t>(futures.price()) - static_cast<int64_t>(index->price());
  // The text carries no sign; the label and the colour show it. Prices of 20150600 and 20200000
  // differ by -49400, which prints as 49 under the second label. A difference smaller than 1000
  // prints as 0.
  out.text = std::to_string(std::llabs(d) / 1000);
  if (d < 0) out.label = localized("低   水:");
  out.color = JWPhoneTheme::colorForValue(static_cast<float>(d));
  return out;
}

void JWStockSimpleView::drawRect(GraphicsContext& context, const Rect& rect) {
  context.setFillColor(gridstyle::kBackground);
  context.fillRect(rect);
  for (std::size_t i = 0; i < contents_.size(); ++i) drawKeyPathAtIndex(context, i, pointForIndex(i));
}

void JWStockSimpleView::drawKeyPathAtIndex(GraphicsContext& context, std::size_t index, Point point) {
  const CellValue value = valueAtIndex(index);
  TextStyle label;
  label.font = gridstyle::kLabelFont;
  label.color = gridstyle::kLabel;
  // Measured from the value's label, not the one in contents_, since premiumOfFutures may have
  // swapped it.
  const double labelWidth = gridstyle::kLabelFont.sizeOfText(value.label).width;
  context.drawText(value.label, {point.x, point.y, labelWidth + gridstyle::kLabelGap, gridstyle::kRowStep}, label);
  if (!value.text) return;
  const ValuePlacement place = valuePlacement(value, point);
  TextStyle text;
  text.font = place.font;
  text.color = value.color;
  context.drawText(*value.text, place.rect, text);
}

JWStockSimpleView::ValuePlacement JWStockSimpleView::valuePlacement(const CellValue& value, Point point) const {
  const double labelWidth = gridstyle::kLabelFont.sizeOfText(value.label).width;
  // Values in a column line up at the fixed offset unless a wider label pushes its own value
  // further right.
  const double x = point.x + std::max(gridstyle::kValueOffset, labelWidth + gridstyle::kLabelGap);
  // The right limit is the next column's start or the view's edge, whichever comes first, less a
  // gap. If the label leaves no room, the width below becomes 0 rather than negative.
  const double right = std::min(point.x + gridstyle::kColumnStep, bounds().width()) - gridstyle::kValueGap;
  ValuePlacement place{{x, point.y, std::max(0.0, right - x), gridstyle::kRowStep},
                       value.dateFont ? gridstyle::kDateFont : gridstyle::kValueFont};
  if (!value.text) return place;
  // A large turnover or market value would run into the next column's label.
  const double smallest = place.font.pointSize * gridstyle::kValueMinimumScale;
  // Shrinks in quarter-point steps and clamps the last one, which also ends the loop: a 12-point
  // font with a scale of 0.7 goes from 8.5 to 8.4, not 8.25. Text still too wide then stays at
  // that size.
  while (place.font.pointSize > smallest && place.font.sizeOfText(*value.text).width > place.rect.width())
    place.font = place.font.withSize(std::max(smallest, place.font.pointSize - 0.25));
  return place;
}
