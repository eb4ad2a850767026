#pragma once

// Holdings: JQPosition is the holding of one stock in a sub-account (US ones
// from JSON); JQHPosition a Hong Kong holding that values itself from its
// stock's live price. Money is five-zero fixed point, rates are fractions.
//
// Threads: positions are built on the trade queue and handed to the main
// queue; from then on they are read and changed there. JQHPosition links to
// its stock on the main queue only, so every revaluation runs there too.

#include "engine/core/JQBaseModel.h"
#include "platform/ObserverToken.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <string>

// Posted on the default centre by a revalued Hong Kong position; the object
// is the position as `const JQPosition*`. No userInfo.
inline constexpr const char* kJQNotifyProfitChanged = "kJQNotifyProfitChanged";

class JQPosition : public JQBaseModel {
 public:
  // The observed keys, beside JQBaseModel's.
  static constexpr const char* kCostPriceKey = "costPrice";
  static constexpr const char* kProfitKey = "profit";
  static constexpr const char* kQuantityTradeableKey = "quantityTradeable";

  JQFiveZero costPrice() const { return costPrice_; }
  void setCostPrice(JQFiveZero v) { setValue(costPrice_, v, kCostPriceKey); }
  int64_t profit() const { return profit_; }
  void setProfit(int64_t v) { setValue(profit_, v, kProfitKey); }
  int64_t todayProfit() const { return todayProfit_; }
  void setTodayProfit(int64_t v) { setValue(todayProfit_, v, "todayProfit"); }
  int64_t todayBuyValue() const { return todayBuyValue_; }
  void setTodayBuyValue(int64_t v) { setValue(todayBuyValue_, v, "todayBuyValue"); }
  int64_t todaySellValue() const { return todaySellValue_; }
  void setTodaySellValue(int64_t v) { setValue(todaySellValue_, v, "todaySellValue"); }
  double profitRate() const { return profitRate_; }
  void setProfitRate(double v) { setValue(profitRate_, v, "profitRate"); }
  int64_t quantityTradeable() const { return quantityTradeable_; }
  void setQuantityTradeable(int64_t v) { setValue(quantityTradeable_, v, kQuantityTradeableKey); }
  int64_t todayBuyQuantity() const { return todayBuyQuantity_; }
  void setTodayBuyQuantity(int64_t v) { setValue(todayBuyQuantity_, v, "todayBuyQuantity"); }
  int64_t todaySellQuantity() const { return todaySellQuantity_; }
  void setTodaySellQuantity(int64_t v) { setValue(todaySellQuantity_, v, "todaySellQuantity"); }
  int64_t value() const { return value_; }
  void setValue(int64_t v) { Observable::setValue(value_, v, "value"); }

  int64_t todayValue() const;
  // "quantity@average price" of today's buying and selling.
  std::string todayBuy() const;
  std::string todaySell() const;

  // Positions are the same holding when their symbols are; the hash follows
  // the symbol too, so equal positions always hash alike.
  bool isEqual(const JQBaseModel& other) const;
  std::size_t hash() const { return std::hash<std::string>{}(symbol()); }
  // By symbol, ascending.
  int compare(const JQPosition& other) const;

 protected:
  using Observable::setValue;
  std::shared_ptr<JQBaseModel> makeEmpty() const override { return std::make_shared<JQPosition>(); }
  void copyValuesInto(JQBaseModel& target) const override;
  // After the base keys: "Qty", "Power", "CostPrice", "StockNominal",
  // "Profit", "ProfitRatio", "TodayBuyVol", "TodayBuyTurnover",
  // "TodaySellVol", "TodaySellTurnover", "TodayProfit"; value = price x quantity.
  void readDictionary(const nlohmann::json& dictionary) override;

 private:
  JQFiveZero costPrice_;
  int64_t profit_ = 0;
  int64_t todayProfit_ = 0;
  int64_t todayBuyValue_ = 0;
  int64_t todaySellValue_ = 0;
  double profitRate_ = 0;
  int64_t quantityTradeable_ = 0;
  int64_t todayBuyQuantity_ = 0;
  int64_t todaySellQuantity_ = 0;
  int64_t value_ = 0;
};

class JQHPosition : public JQPosition, public std::enable_shared_from_this<JQHPosition> {
 public:
  JQHPosition();
  ~JQHPosition() override;

  int64_t totalCost() const { return totalCost_; }
  void setTotalCost(int64_t v) { Observable::setValue(totalCost_, v, "totalCost"); }
  int64_t totalSales() const { return totalSales_; }
  void setTotalSales(int64_t v) { Observable::setValue(totalSales_, v, "totalSales"); }
  int64_t lastDayValue() const { return lastDayValue_; }
  void setLastDayValue(int64_t v) { Observable::setValue(lastDayValue_, v, "lastDayValue"); }
  double marginRatio() const { return marginRatio_; }
  void setMarginRatio(double v) { Observable::setValue(marginRatio_, v, "marginRatio"); }
  bool simulation() const { return simulation_; }
  void setSimulation(bool v) { Observable::setValue(simulation_, v, "simulation"); }

  // Main queue only: observing the stock's price subscribes its live quote,
  // and the first delivery revalues the position at once. Called elsewhere it
  // logs and moves itself to the main queue (the position must be shared).
  // Another stock object ends the old observation; the same one changes nothing.
  void setStock(std::shared_ptr<JQStock> stock);
  // Value, today's profit, cost price, rate and profit from the current
  // figures, then kJQNotifyProfitChanged.
  void recaculateValue();

 protected:
  std::shared_ptr<JQBaseModel> makeEmpty() const override { return std::make_shared<JQHPosition>(); }
  void copyValuesInto(JQBaseModel& target) const override;

 private:
  void stockPriceChanged();

  int64_t totalCost_ = 0;
  int64_t totalSales_ = 0;
  int64_t lastDayValue_ = 0;
  double marginRatio_ = 0;
  bool simulation_ = false;
  // The observation of the current stock's price.
  platform::ObserverToken priceToken_;
};
