#pragma once

// One execution (fill) of an order. Hong Kong executions come from the trade
// records, US ones from JSON; both are replaced whole, never edited, once in
// a sub-account. Dates are Unix seconds.

#include "engine/core/JQBaseModel.h"

#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <string>

class JQTrade : public JQBaseModel {
 public:
  bool isSell() const { return isSell_; }
  void setIsSell(bool v) { setValue(isSell_, v, "isSell"); }
  std::string directionString() const { return isSell_ ? "卖出" : "买入"; }
  const std::string& tradeID() const { return tradeID_; }
  void setTradeID(std::string v) { setValue(tradeID_, std::move(v), "tradeID"); }
  const std::string& orderID() const { return orderID_; }
  void setOrderID(std::string v) { setValue(orderID_, std::move(v), "orderID"); }
  const std::optional<double>& date() const { return date_; }
  void setDate(std::optional<double> v) { setValue(date_, v, "date"); }
  // The grouped quantity on the side of the execution, "" on the other.
  std::string sellQuantity() const;
  std::string buyQuantity() const;
  const std::string& brokerID() const { return brokerID_; }
  void setBrokerID(std::string v) { setValue(brokerID_, std::move(v), "brokerID"); }
  const std::string& brokerName() const { return brokerName_; }
  void setBrokerName(std::string v) { setValue(brokerName_, std::move(v), "brokerName"); }

  // Same tradeID text; the hash follows it.
  bool isEqual(const JQBaseModel& other) const;
  std::size_t hash() const { return std::hash<std::string>{}(tradeID_); }
  // By date; an undated execution counts as the oldest.
  int compareDateAsc(const JQTrade& other) const;
  int compareDateDesc(const JQTrade& other) const { return -compareDateAsc(other); }

 protected:
  std::shared_ptr<JQBaseModel> makeEmpty() const override { return std::make_shared<JQTrade>(); }
  void copyValuesInto(JQBaseModel& target) const override;
  // After the base keys: "Side" (2 is a sell), "OrderId", "OrderFillId",
  // "ExecQty", "ExecPrice", "CreateTime". A key of the wrong type is skipped.
  void readDictionary(const nlohmann::json& dictionary) override;

 private:
  bool isSell_ = false;
  std::string tradeID_;
  std::string orderID_;
  std::optional<double> date_;
  std::string brokerID_;
  std::string brokerName_;
};
