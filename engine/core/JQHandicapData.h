#pragma once

// The two sides of an order book (JQSprite levels) or of a broker queue
// (JQIssuerBroker entries). Replaced whole on the stock, never changed after.

#include "platform/Object.h"

#include <memory>
#include <vector>

template <class Entry>
class JQHandicapData : public platform::Object {
 public:
  using Array = std::vector<std::shared_ptr<Entry>>;
  // The sides as key paths name them below the stock's holder key
  // (JQStock::kSpriteDataKey, JQStock::kIssuerDataKey).
  static constexpr const char* kBuyArrayKey = "buyArray";
  static constexpr const char* kAskArrayKey = "askArray";

  const Array& buyArray() const { return buyArray_; }
  void setBuyArray(Array v) { buyArray_ = std::move(v); }
  const Array& askArray() const { return askArray_; }
  void setAskArray(Array v) { askArray_ = std::move(v); }

 private:
  Array buyArray_;
  Array askArray_;
};
