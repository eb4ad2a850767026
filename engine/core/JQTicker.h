#pragma once

// One trade tick.

#include "platform/Object.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>

// A price's change from a base price, held within int (both come off the
// wire as u32).
inline int priceChange(uint32_t price, uint32_t base) {
  const int64_t change = static_cast<int64_t>(price) - static_cast<int64_t>(base);
  return static_cast<int>(std::clamp<int64_t>(change, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

class JQTicker : public platform::Object {
 public:
  std::shared_ptr<JQTicker> copy() const { return std::make_shared<JQTicker>(*this); }

  uint64_t key() const { return key_; }
  void setKey(uint64_t v) { key_ = v; }
  uint32_t time() const { return time_; }
  void setTime(uint32_t v) { time_ = v; }
  uint32_t price() const { return price_; }
  void setPrice(uint32_t v) { price_ = v; }
  uint32_t volume() const { return volume_; }
  void setVolume(uint32_t v) { volume_ = v; }
  uint8_t type() const { return type_; }
  void setType(uint8_t v) { type_ = v; }
  int8_t flag() const { return flag_; }
  void setFlag(int8_t v) { flag_ = v; }
  int change() const { return change_; }
  void setChange(int v) { change_ = v; }

  // "HH:mm" in Hong Kong time.
  std::string timeString() const;
  // The trade type as one character.
  std::string typeString() const;

 private:
  uint64_t key_ = 0;
  uint32_t time_ = 0;
  uint32_t price_ = 0;
  uint32_t volume_ = 0;
  uint8_t type_ = 0;
  int8_t flag_ = 0;
  int change_ = 0;
};
