#pragma once

// The application values the chart data reads: stocks, the server clock, the
// user's delayed-quote flag and the device clock.

#include <cstdint>
#include <memory>
#include <optional>

class JQStock;
class JQCalendar;

namespace chartenv {

std::shared_ptr<JQStock> stockByID(uint64_t ID);
// The calendar of the stock's market (Hong Kong when the stock is unknown).
const JQCalendar& calendarForStockID(uint64_t ID);
// The server time in whole seconds; nullopt until a server reply set it.
std::optional<uint32_t> serverTime();
bool isQuoteServerDelay();
// The server time less 900 s for delayed quotes; nullopt without a server time.
std::optional<uint32_t> quoteNow();
// Whole Unix seconds of the device (the platform clock).
uint32_t deviceTime();

}  // namespace chartenv
