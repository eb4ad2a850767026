/*
 * Draws one row of the quantity list as three texts straight into the context, without label
 * subviews. The setters keep the texts ready and ask for a redraw; drawRect only places them. The
 * amount is turned into text once, in setCost, by integer arithmetic.
 */
#include "ui/ipo/JWIPOQuantListCell.h"

#include "engine/core/JQAdditions.h"
#include "ui/ipo/JWIPOMetrics.h"
#include "ui/kit/JWPhoneTheme.h"
#include "ui/uikit/Localization.h"

using namespace uikit;

namespace {

struct Look {
  Font font = Font::boldSystemFont(14);
  Color text = jwipo::lightText();
  Color cost;
};

// Taken once, when the first row is made.
const Look& look() {
  // The theme is read only here, so a later change of theme leaves the amount's colour as it was.
  static const Look l = [] {
    Look made;
    made.cost = JWPhoneTheme::currentTheme()->increaseColor();
    return made;
  }();
  return l;
}

}  // namespace

JWIPOQuantListCell::JWIPOQuantListCell() : JWAnoleTableViewCellNoSeparator(kReuseIdentifier) {
  look();
  setSelectionStyle(TableViewCellSelectionStyle::None);
  setBackgroundColor(Color::clear());
  setEnableShowHighlighted(true);
}

std::string JWIPOQuantListCell::costTextFromThousandths(uint64_t thousandths) {
  std::string text = jwString(thousandths / 1000);
  uint64_t fraction = thousandths % 1000;
  if (fraction == 0) return text;
  // Adding 1000 keeps the leading zeros: for 16384030 the fraction 30 becomes "1030", then "030",
  // and the loop below leaves "03". The loop ends because a fraction of 0 has already returned.
  std::string digits = std::to_string(fraction + 1000).substr(1);
  while (digits.back() == '0') digits.pop_back();
  return text + "." + digits;
}

void JWIPOQuantListCell::setQuant(const std::string& quant) {
  if (quant == quant_) return;
  quant_ = quant;
  setNeedsDisplay();
}

void JWIPOQuantListCell::setCost(uint64_t cost) {
  cost_ = cost;
  costText_ = costTextFromThousandths(cost);
  setNeedsDisplay();
}

void JWIPOQuantListCell::setCurrency(const std::optional<std::string>& currency) {
  const std::string stored = (currency ? *currency : localized("HKD")) + ":  ";
  // Compared with the suffix on, as currency_ holds it.
  if (stored == currency_) return;
  currency_ = stored;
  setNeedsDisplay();
}

void JWIPOQuantListCell::drawRect(GraphicsContext& context, const Rect& rect) {
  // The base class draws first so that the texts lie over its fill.
  JWAnoleTableViewCellNoSeparator::drawRect(context, rect);
  const Look& l = look();
  const Rect b = bounds();
  const double height = l.font.lineHeight();
  TextStyle style;
  style.font = l.font;
  style.color = l.text;
  // Each of the first two texts may run as far as the next column's start; the amount takes what
  // is left, never less than 0.
  context.drawText(quant_, {jwipo::kQuantPoint.x, jwipo::kQuantPoint.y, jwipo::kCurrencyPoint.x - jwipo::kQuantPoint.x, height},
                   style);
  context.drawText(currency_, {jwipo::kCurrencyPoint.x, jwipo::kCurrencyPoint.y, jwipo::kCostPoint.x - jwipo::kCurrencyPoint.x, height},
                   style);
  style.color = l.cost;
  context.drawText(costText_, {jwipo::kCostPoint.x, jwipo::kCostPoint.y, std::max(0.0, b.width() - jwipo::kCostPoint.x), height},
                   style);
}
