#pragma once

// One entry of a broker's order list: a stock the broker queues in, or a
// level marker (no stock) that carries its signed level.

#include "platform/Object.h"

#include <cstdint>
#include <memory>
#include <string>

class JQStock;

class JQBrokerOrder : public platform::Object {
 public:
  std::shared_ptr<JQBrokerOrder> copy() const { return std::make_shared<JQBrokerOrder>(*this); }

  int8_t rankPos() const { return rankPos_; }
  void setRankPos(int8_t v) { rankPos_ = v; }
  const std::shared_ptr<JQStock>& stock() const { return stock_; }
  void setStock(std::shared_ptr<JQStock> v) { stock_ = std::move(v); }
  uint8_t count() const { return count_; }
  void setCount(uint8_t v) { count_ = v; }

  // "00700x3" for an entry with two or more orders, the code alone otherwise;
  // "+1" / "-2" for a marker.
  std::string description() const;
  // Same level and the same stock object.
  bool isEqual(const JQBrokerOrder& other) const;
  // By |rankPos|, then by stock ID ascending: -1, 0 or 1.
  int compare(const JQBrokerOrder& other) const;

 private:
  int8_t rankPos_ = 0;
  std::shared_ptr<JQStock> stock_;
  uint8_t count_ = 0;
};
