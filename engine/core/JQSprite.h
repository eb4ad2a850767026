/*
 * Holds side, position, price, volume, count and change of a level as plain values. Setters store
 * without telling anyone, so whoever shows a level has to learn of changes by other means.
 */
#pragma once

// One order-book level.

#include "platform/Object.h"

#include <cstdint>
#include <memory>
#include <string>

class JQSprite : public platform::Object {
 public:
  // Copies all fields into a separate object, so later changes to either one do not show in the
  // other.
  std::shared_ptr<JQSprite> copy() const { return std::make_shared<JQSprite>(*this); }

  uint64_t stockID() const { return stockID_; }
  void setStockID(uint64_t v) { stockID_ = v; }
  bool isAsk() const { return isAsk_; }
  void setIsAsk(bool v) { isAsk_ = v; }
  uint8_t index() const { return index_; }
  void setIndex(uint8_t v) { index_ = v; }
  uint32_t price() const { return price_; }
  void setPrice(uint32_t v) { price_ = v; }
  uint64_t volume() const { return volume_; }
  void setVolume(uint64_t v) { volume_ = v; }
  uint16_t count() const { return count_; }
  void setCount(uint16_t v) { count_ = v; }
  int change() const { return change_; }
  void setChange(int v) { change_ = v; }

  // "卖" for the ask side, "买" for the bid side.
  std::string directionString() const { return isAsk_ ? "卖" : "买"; }

 private:
  uint64_t stockID_ = 0;
  bool isAsk_ = false;
  uint8_t index_ = 0;
  uint32_t price_ = 0;
  uint64_t volume_ = 0;
  uint16_t count_ = 0;
  int change_ = 0;
};
