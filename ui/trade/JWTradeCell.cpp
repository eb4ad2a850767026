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
  jworders::RowLabels row = jworders::buildRow(*this, true);
  nameLabel_ = row.name;
  codeLabel_ = row.code;
  directionLabel_ = row.direction;
  tickerLabel_ = row.directionNote;
  quantLabel_ = row.quantity;
  priceLabel_ = row.quantityNote;
  View* content = contentView();
  dateLabel_ = jworders::rowLabel(content, 12, jworders::greyText(), TextAlignment::Right);
  timeLabel_ = jworders::rowLabel(content, 11, jworders::greyText(), TextAlignment::Right);
}

void JWTradeCell::layoutSubviews() {
  TableViewCell::layoutSubviews();
  const double w = bounds().width();
  const double c2 = w * jworders::kColumn2, c3 = w * jworders::kColumn3, c4 = w * jworders::kColumn4;
  nameLabel_->setFrame({6, 4, c2 - 8, 20});
  codeLabel_->setFrame({6, 24, c2 - 8, 16});
  directionLabel_->setFrame({c2, 4, c3 - c2, 20});
  tickerLabel_->setFrame({c2 - 4, 24, c3 - c2 + 8, 16});
  quantLabel_->setFrame({c3, 4, c4 - c3 - 8, 20});
  priceLabel_->setFrame({c3, 24, c4 - c3 - 8, 16});
  dateLabel_->setFrame({c4, 4, w - c4 - 6, 20});
  timeLabel_->setFrame({c4, 24, w - c4 - 6, 16});
}

void JWTradeCell::setTrade(std::shared_ptr<JQTrade> trade) {
  if (trade == trade_) return;
  trade_ = std::move(trade);
  if (!trade_) {
    for (Label* l : {directionLabel_.get(), tickerLabel_.get(), nameLabel_.get(), codeLabel_.get(), quantLabel_.get(),
                     priceLabel_.get(), dateLabel_.get(), timeLabel_.get()})
      l->setText({});
    return;
  }
  const JQTrade& t = *trade_;
  directionLabel_->setText(t.directionString());
  directionLabel_->setTextColor(t.isSell() ? jworders::sellColor() : jworders::buyColor());
  // US fills carry no broker: nothing rather than a bare "经纪".
  tickerLabel_->setText(t.brokerID().empty() ? std::string() : localized("经纪") + t.brokerID());
  nameLabel_->setText(t.name());
  codeLabel_->setText(t.symbol());
  if (t.date()) {
    const auto when = static_cast<int64_t>(*t.date());
    dateLabel_->setText(jworders::rowDateFormatter(us_, false).stringFromDate(when));
    timeLabel_->setText(jworders::rowDateFormatter(us_, true).stringFromDate(when));
  } else {
    dateLabel_->setText("-");
    timeLabel_->setText("-");
  }
  quantLabel_->setText(us_ ? JWOrderCell::quantityText(t.quantity()) : jwKMBString(t.quantity()));
  priceLabel_->setText(t.priceString());
}

JWUTradeCell::JWUTradeCell() : JWTradeCell(true) {}
