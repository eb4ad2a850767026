/*
 * Draws one table row for a broker entry, its description on the left and its issuer's short name
 * on the right. setIssuerID stores the entry and requests a redraw, and drawRect paints both texts
 * itself.
 */
#include "ui/quote/JWIssuerCell.h"

#include "engine/core/JQIssuer.h"
#include "engine/core/JQIssuerBroker.h"
#include "ui/quote/QuoteStyle.h"

using namespace uikit;
namespace detailsstyle = quotestyle::details;

JWIssuerCell::JWIssuerCell(std::string reuseIdentifier) : TableViewCell(std::move(reuseIdentifier)) {
  setBackgroundColor(Color::clear());
  setSelectionStyle(TableViewCellSelectionStyle::None);
}

// Entries are compared by pointer, so giving the same object again requests no redraw.
void JWIssuerCell::setIssuerID(std::shared_ptr<JQIssuerBroker> entry) {
  if (entry == issuerID_) return;
  issuerID_ = std::move(entry);
  setNeedsDisplay();
}

std::string JWIssuerCell::entryText() const { return issuerID_ ? issuerID_->description() : std::string(); }

// Empty when there is no entry or the entry has no issuer.
std::string JWIssuerCell::issuerName() const {
  const auto issuer = issuerID_ ? issuerID_->issuer() : nullptr;
  return issuer ? issuer->shortName() : std::string();
}

void JWIssuerCell::drawRect(GraphicsContext& context, const Rect&) {
  TextStyle text;
  text.font = detailsstyle::kBrokerFont;
  text.color = detailsstyle::kBrokerText;
  // Height left under the top offset, shared by both columns.
  const double h = bounds().height() - detailsstyle::kBrokerTextY;
  context.drawText(entryText(), {detailsstyle::kBrokerTextX, detailsstyle::kBrokerTextY, detailsstyle::kBrokerNameX - detailsstyle::kBrokerTextX, h},
                   text);
  context.drawText(issuerName(),
                   {detailsstyle::kBrokerNameX, detailsstyle::kBrokerTextY, bounds().width() - detailsstyle::kBrokerNameX, h}, text);
}
