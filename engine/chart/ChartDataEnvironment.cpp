/*
 * Answers questions about stocks, server time and quote delay by locking the weakly held
 * application data anew on each call, with a fallback result once it is gone. quoteNow combines
 * serverTime with the delay flag; deviceTime needs no data.
 */
#include "engine/chart/ChartDataEnvironment.h"

#include "engine/core/JQAppData.h"
#include "engine/core/JQCalendar.h"
#include "engine/core/JQStock.h"
#include "engine/core/JQUserData.h"
#include "platform/Clock.h"

#include <cmath>

std::shared_ptr<JQStock> ChartDataEnvironment::stockByID(uint64_t ID) const {
  if (ID == 0) return nullptr;
  const auto data = data_.lock();
  return data ? data->stockByID(ID) : nullptr;
}

const JQCalendar& ChartDataEnvironment::calendarForStockID(uint64_t ID) const {
  const auto stock = stockByID(ID);
  return JQCalendar::calendarWithMarketID(stock ? stock->marketID() : 0);
}

std::optional<uint32_t> ChartDataEnvironment::serverTime() const {
  const auto data = data_.lock();
  const auto t = data ? data->serverTime() : std::nullopt;
  // Checked before the cast, because converting a double outside the range of uint32_t is
  // undefined.
  if (!t || !std::isfinite(*t) || *t < 0 || *t > 4294967295.0) return std::nullopt;
  return static_cast<uint32_t>(*t);
}

bool ChartDataEnvironment::isQuoteServerDelay() const {
  const auto data = data_.lock();
  const auto user = data ? data->user() : nullptr;
  return user && user->isQuoteServerDelay();
}

std::optional<uint32_t> ChartDataEnvironment::quoteNow() const {
  auto now = serverTime();
  if (!now) return std::nullopt;
  // Stops at 0 instead of wrapping around: 1000 gives 100, 600 gives 0.
  if (isQuoteServerDelay()) return *now >= 900 ? *now - 900 : 0;
  return now;
}

uint32_t ChartDataEnvironment::deviceTime() {
  const double t = platform::clock()->secondsSince1970();
  // Written as a negation so that NaN also ends up here.
  if (!(t > 0)) return 0;
  return t >= 4294967295.0 ? 0xFFFFFFFFu : static_cast<uint32_t>(t);
}
