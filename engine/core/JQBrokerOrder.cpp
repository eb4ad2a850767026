/*
 * Formats, matches and sorts the entries of a broker's list; the count shows only in the text and
 * plays no part in isEqual or compare.
 */
#include "engine/core/JQBrokerOrder.h"

#include "engine/core/JQStock.h"

#include <fmt/format.h>

#include <cstdlib>

std::string JQBrokerOrder::description() const {
  if (!stock_) return fmt::format("{:+d}", static_cast<int>(rankPos_));
  if (count_ >= 2) return fmt::format("{}x{}", stock_->code(), static_cast<int>(count_));
  return stock_->code();
}

bool JQBrokerOrder::isEqual(const JQBrokerOrder& other) const {
  return rankPos_ == other.rankPos_ && stock_ == other.stock_;
}

int JQBrokerOrder::compare(const JQBrokerOrder& other) const {
  // Levels -2 and +2 tie here, so compare can return 0 where isEqual is false.
  const int a = std::abs(static_cast<int>(rankPos_));
  const int b = std::abs(static_cast<int>(other.rankPos_));
  if (a != b) return a < b ? -1 : 1;
  const uint64_t idA = stock_ ? stock_->ID() : 0;
  const uint64_t idB = other.stock_ ? other.stock_->ID() : 0;
  if (idA == idB) return 0;
  return idA < idB ? -1 : 1;
}
