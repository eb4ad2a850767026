/*
 * Fills an execution from US JSON, and compares, orders and copies executions. Values go in
 * through the setters, both when read and when copied. Identity rests on the trade ID alone, order
 * on the date alone.
 */
#include "engine/core/JQTrade.h"

#include <nlohmann/json.hpp>

#include "engine/core/JQAdditions.h"
#include "engine/core/JQModelValues.h"

#include <limits>

void JQTrade::readDictionary(const nlohmann::json& dictionary) {
  // An empty optional never equals 2, so without a readable Side this sets a buy, whereas the keys
  // below leave their field as it was.
  setIsSell(jqmodel::int64Value(dictionary, "Side") == 2);
  if (auto v = jqmodel::textValue(dictionary, "OrderId")) setOrderID(*v);
  if (auto v = jqmodel::textValue(dictionary, "OrderFillId")) setTradeID(*v);
  if (auto v = jqmodel::int64Value(dictionary, "ExecQty")) setQuantity(*v);
  if (auto v = jqmodel::int64Value(dictionary, "ExecPrice")) setPrice(JQFiveZero(*v));  // five-zero already
  if (auto v = jqmodel::doubleValue(dictionary, "CreateTime")) setDate(*v);
}

std::string JQTrade::sellQuantity() const { return isSell_ ? jwString(quantity()) : std::string(); }
std::string JQTrade::buyQuantity() const { return isSell_ ? std::string() : jwString(quantity()); }

// Another model class is never equal; two executions whose IDs are both still empty are.
bool JQTrade::isEqual(const JQBaseModel& other) const {
  const auto* trade = dynamic_cast<const JQTrade*>(&other);
  return trade && trade->tradeID_ == tradeID_;
}

// Minus infinity stands in for a missing date: undated against 100 gives -1, and two undated ones
// give 0.
int JQTrade::compareDateAsc(const JQTrade& other) const {
  const double x = date_.value_or(-std::numeric_limits<double>::infinity());
  const double y = other.date_.value_or(-std::numeric_limits<double>::infinity());
  return x < y ? -1 : (y < x ? 1 : 0);
}

void JQTrade::copyValuesInto(JQBaseModel& target) const {
  JQBaseModel::copyValuesInto(target);
  auto* trade = dynamic_cast<JQTrade*>(&target);
  // A target of another class has received the base values by now and gets nothing more.
  if (!trade) return;
  trade->setIsSell(isSell_);
  trade->setTradeID(tradeID_);
  trade->setOrderID(orderID_);
  trade->setDate(date_);
  trade->setBrokerID(brokerID_);
  trade->setBrokerName(brokerName_);
}
