#pragma once

// Figures the quote views compute the same way: a stock's change and percent
// taken from its two prices (the stock reports a new price before it brings
// its change and percent in step), the market value of a snapshot, and a
// price with 2 or 3 decimals. Any thread.

#include <cstdint>
#include <string>

class JQStock;

namespace quotefigures {

// Price minus previous close, wrapping in 32 bits like the wire values.
int changeOf(const JQStock& stock);
// The change in percent of the previous close; 0 without either price.
float percentOf(const JQStock& stock);

// `price` (thousandths) × `capital` (shares) / 1000, truncated, computed in
// floating point: a price below 1 must not make the value vanish, and the
// product does not fit 64 bits. Saturates at the largest 64-bit value.
uint64_t marketValue(uint32_t price, uint64_t capital);

// A price in thousandths with 3 decimals, 2 from 1,000 (above 999,999) up.
std::string priceText(uint32_t price);

}  // namespace quotefigures
