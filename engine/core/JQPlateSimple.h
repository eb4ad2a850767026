/*
 * Plain holder of a plate's figures, whose setters neither check nor announce a change. The leader
 * is kept as an ID only and leaderStock resolves it on demand, so a plate keeps no stock alive and
 * a changed ID takes effect at the next lookup.
 */
#pragma once

// Sector statistics of a plate.

#include "platform/Object.h"

#include <cstdint>
#include <memory>

class JQAppStore;
class JQStock;

class JQPlateSimple : public platform::Object {
 public:
  uint64_t leaderStockID() const { return leaderStockID_; }
  void setLeaderStockID(uint64_t v) { leaderStockID_ = v; }
  uint16_t stockCount() const { return stockCount_; }
  void setStockCount(uint16_t v) { stockCount_ = v; }
  int averageChange() const { return averageChange_; }
  void setAverageChange(int v) { averageChange_ = v; }
  uint32_t averagePE() const { return averagePE_; }
  void setAveragePE(uint32_t v) { averagePE_ = v; }
  uint32_t rsi14() const { return rsi14_; }
  void setRsi14(uint32_t v) { rsi14_ = v; }
  int leaderPercent() const { return leaderPercent_; }
  void setLeaderPercent(int v) { leaderPercent_ = v; }

  // The leading stock, looked up in `store`.
  std::shared_ptr<JQStock> leaderStock(JQAppStore& store) const;

 private:
  // Zero until set; leaderStock passes it to the store as it is.
  uint64_t leaderStockID_ = 0;
  uint16_t stockCount_ = 0;
  int averageChange_ = 0;
  uint32_t averagePE_ = 0;
  uint32_t rsi14_ = 0;
  int leaderPercent_ = 0;
};
