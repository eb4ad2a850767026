#pragma once

// The caller's context of a sorted-list request (6203). It comes back as the
// object of the list's notification, so a screen knows its own answer; its
// market type, when it has one, chooses the market-wide list.

#include "platform/Object.h"

#include <cstdint>
#include <optional>

class JQSortedListContext : public platform::Object {
 public:
  JQSortedListContext() = default;
  explicit JQSortedListContext(std::optional<int> marketType) : marketType_(marketType) {}

  // 1 the US list; 0 or any other value the Hong Kong list; none: Hong Kong.
  std::optional<int> marketType() const { return marketType_; }
  void setMarketType(std::optional<int> v) { marketType_ = v; }

  // The list type of a request without a stock.
  static uint8_t listTypeForContext(const platform::Object* context);

 private:
  std::optional<int> marketType_;
};
