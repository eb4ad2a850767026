#pragma once

// A row of the quantity list: the quantity, the currency and the amount
// payable, drawn in bold 14 on the drawn row's fill (the highlight while
// touched). The amount is written from its integer thousandths, exact at any
// size. Main thread only.

#include <cstdint>
#include <optional>
#include <string>

#include "ui/kit/JWTableViewCell.h"

class JWIPOQuantListCell : public JWAnoleTableViewCellNoSeparator {
 public:
  static constexpr const char* kReuseIdentifier = "PriceListCell";

  JWIPOQuantListCell();

  const std::string& quant() const { return quant_; }
  void setQuant(const std::string& quant);
  uint64_t cost() const { return cost_; }
  void setCost(uint64_t cost);
  // Stored with ":  " after it; none (or JSON null) stores "HKD".
  const std::string& currency() const { return currency_; }
  void setCurrency(const std::optional<std::string>& currency);
  const std::string& costText() const { return costText_; }

  // Thousandths as "16,384.03": groups of three, up to three decimals, no
  // trailing zeros.
  static std::string costTextFromThousandths(uint64_t thousandths);

  void drawRect(uikit::GraphicsContext& context, const uikit::Rect& rect) override;

 private:
  std::string quant_;
  uint64_t cost_ = 0;
  std::string currency_ = "   ";
  std::string costText_ = "0";
};
