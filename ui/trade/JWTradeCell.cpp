/*
 * Shows one fill as a table row, for either market. The constructor makes the labels and fixes the
 * market in us_, layoutSubviews places them from the current width, and setTrade fills them, or
 * clears them for null. JWUTradeCell adds no drawing of its own: the flag it passes selects the
 * reuse identifier, the date handling and the quantity format.
 */
#include "ui/trade/JWTradeCell.h"

#include "engine/core/JQAdditions.h"
#include "engine/core/JQDateFormatter.h"
#include "engine/core/JQTrade.h"
#include "ui/kit/JWTableViewCell.h"
#include "ui/trade/JWOrderCell.h"
#include "ui/trade/JWOrderRows.h"
#include "ui/trade/JWOrdersMetrics.h"
#include "ui/uikit/Font.h"
#include "ui/uikit/Localization.h"

using namespace uikit;

JWTradeCell::JWTradeCell() : JWTradeCell(false) {}

JWTradeCell::JWTradeCell(bool us)
    : TableViewCell(us ? JWUTradeCell::kReuseIdentifier : kReuseIdentifier), us_(us) {
  row_ = jworders::buildRow(*this, true);
  View* content = contentView();
  dateLabel_ = jworders::rowLabel(content, 12, jworders::greyText(), TextAlignment::Right);
  timeLabel_ = jworders::rowLabel(content, 11, jworders::greyText(), TextAlignment::Right);
}

void JWTradeCell::layoutSubviews() {
  TableViewCell::layoutSubviews();
  const double w = bounds().width();
  // Date and time share the column from c4 to 6 points before the right edge; the time starts at
  // 24, where the date ends (4 plus 20).
  const double c4 = w * jworders::kColumn4;
  jworders::layoutRow(row_, w);
  dateLabel_->setFrame({c4, 4, w - c4 - 6, 20});
  timeLabel_->setFrame({c4, 24, w - c4 - 6, 16});
}

void JWTradeCell::setTrade(std::shared_ptr<JQTrade> trade) {
  // Compares pointers, so a fill changed in place is not redrawn by setting it again.
  if (trade == trade_) return;
  trade_ = std::move(trade);
  if (!trade_) {
    // A reused cell would otherwise keep the texts of its previous fill.
    for (Label* l : {row_.direction.get(), row_.directionNote.get(), row_.name.get(), row_.code.get(),
                     row_.quantity.get(), row_.quantityNote.get(), dateLabel_.get(), timeLabel_.get()})
      l->setText({});
    return;
  }
  const JQTrade& t = *trade_;
  row_.direction->setText(t.directionString());
  row_.direction->setTextColor(t.isSell() ? jworders::sellColor() : jworders::buyColor());
  // US fills carry no broker: nothing rather than a bare "经纪".
  row_.directionNote->setText(t.brokerID().empty() ? std::string() : localized("经纪") + t.brokerID());
  row_.name->setText(t.name());
  row_.code->setText(t.symbol());
  jworders::showRowDate(*dateLabel_, *timeLabel_, t.date(), us_);
  row_.quantity->setText(us_ ? JWOrderCell::quantityText(t.quantity()) : jwKMBString(t.quantity()));
  row_.quantityNote->setText(t.priceString());
}

JWUTradeCell::JWUTradeCell() : JWTradeCell(true) {}
