#pragma once

// The price notices a user keeps on one stock: one value per notice type,
// and whether they repeat or apply once. Made by the decoders and then only
// read, so it is shared across queues without a lock.

#include "platform/Object.h"

#include <cstdint>
#include <map>

class JQPriceNotice : public platform::Object {
 public:
  bool repeat() const { return repeat_; }
  void setRepeat(bool v) { repeat_ = v; }
  // Notice type -> value.
  const std::map<uint8_t, uint32_t>& notices() const { return notices_; }
  void setNotices(std::map<uint8_t, uint32_t> v) { notices_ = std::move(v); }

 private:
  bool repeat_ = false;
  std::map<uint8_t, uint32_t> notices_;
};
