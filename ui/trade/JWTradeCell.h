#pragma once

// The rows of the trades (fills) list of the records: direction, broker,
// name and symbol, quantity, price, date and time. JWTradeCell shows a Hong
// Kong fill in Hong Kong time, JWUTradeCell a US fill in New York time.
// Main thread only.

#include <memory>
#include <string>

#include "ui/trade/JWOrderRows.h"
#include "ui/uikit/Label.h"
#include "ui/uikit/TableViewCell.h"

class JQTrade;

class JWTradeCell : public uikit::TableViewCell {
 public:
  static constexpr const char* kReuseIdentifier = "JWTradeCell";

  JWTradeCell();

  const std::shared_ptr<JQTrade>& trade() const { return trade_; }
  // Fills the labels when the fill differs from the one shown.
  void setTrade(std::shared_ptr<JQTrade> trade);

  uikit::Label* directionLabel() const { return row_.direction.get(); }
  uikit::Label* tickerLabel() const { return row_.directionNote.get(); }
  uikit::Label* nameLabel() const { return row_.name.get(); }
  uikit::Label* codeLabel() const { return row_.code.get(); }
  uikit::Label* quantLabel() const { return row_.quantity.get(); }
  uikit::Label* priceLabel() const { return row_.quantityNote.get(); }
  uikit::Label* dateLabel() const { return dateLabel_.get(); }
  uikit::Label* timeLabel() const { return timeLabel_.get(); }

  void layoutSubviews() override;

 protected:
  explicit JWTradeCell(bool us);

 private:
  bool us_;
  std::shared_ptr<JQTrade> trade_;
  // The name, code, direction over broker, quantity over price.
  jworders::RowLabels row_;
  std::shared_ptr<uikit::Label> dateLabel_, timeLabel_;
};

class JWUTradeCell : public JWTradeCell {
 public:
  static constexpr const char* kReuseIdentifier = "JWUTradeCell";
  JWUTradeCell();
};
