#pragma once

// The values of the order confirmation's rows, as plain text.

#include <cstdint>
#include <string>

#include "engine/core/JQPriceUnits.h"

namespace jworderconfirm {

// A name of 16 characters or more becomes its first 14 characters and
// "..."; counted in characters, never in bytes.
std::string nameText(const std::string& name);
// The quantity in whole shares.
std::string quantityText(std::int64_t quantity);
// quantity × price (five implied decimals) with 0 to 5 decimals and no
// grouping; exact also where the product does not fit in 64 bits.
std::string totalText(std::int64_t quantity, std::int64_t price);
inline std::string totalText(std::int64_t quantity, JQFiveZero price) { return totalText(quantity, price.count()); }

}  // namespace jworderconfirm
