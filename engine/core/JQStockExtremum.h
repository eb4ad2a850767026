/*
 * Keeps four price extremes as plain unsigned values. No setter compares a high with its low, and
 * each figure reads 0 until it is set, so a 0 cannot be told from a missing price.
 */
#pragma once

// History and 52-week extremes of a stock, prices in thousandths.

#include "platform/Object.h"

#include <cstdint>

class JQStockExtremum : public platform::Object {
 public:
  uint32_t historyHigh() const { return historyHigh_; }
  void setHistoryHigh(uint32_t v) { historyHigh_ = v; }
  uint32_t historyLow() const { return historyLow_; }
  void setHistoryLow(uint32_t v) { historyLow_ = v; }
  uint32_t yearHigh() const { return yearHigh_; }
  void setYearHigh(uint32_t v) { yearHigh_ = v; }
  uint32_t yearLow() const { return yearLow_; }
  void setYearLow(uint32_t v) { yearLow_ = v; }

 private:
  uint32_t historyHigh_ = 0;
  uint32_t historyLow_ = 0;
  uint32_t yearHigh_ = 0;
  uint32_t yearLow_ = 0;
};
