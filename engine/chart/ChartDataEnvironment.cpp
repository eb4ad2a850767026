#include "engine/chart/ChartDataEnvironment.h"

#include "engine/core/JQAppData.h"
#include "engine/core/JQCalendar.h"
#include "engine/core/JQStock.h"
#include "engine/core/JQUserData.h"
#include "platform/Clock.h"

#include <cmath>

namespace chartenv {

std::shared_ptr<JQStock> stockByID(uint64_t ID) {
  if (ID == 0) return nullptr;
  return JQAppData::shareInstance()->stockByID(ID);
}

const JQCalendar& calendarForStockID(uint64_t ID) {
  const auto stock = stockByID(ID);
  return JQCalendar::calendarWithMarketID(stock ? stock->marketID() : 0);
}

std::optional<uint32_t> serverTime() {
  const auto t = JQAppData::shareInstance()->serverTime();
  if (!t || !std::isfinite(*t) || *t < 0 || *t > 4294967295.0) return std::nullopt;
  return static_cast<uint32_t>(*t);
}

bool isQuoteServerDelay() {
  const auto user = JQAppData::shareInstance()->user();
  return user && user->isQuoteServerDelay();
}

std::optional<uint32_t> quoteNow() {
  auto now = serverTime();
  if (!now) return std::nullopt;
  if (isQuoteServerDelay()) return *now >= 900 ? *now - 900 : 0;
  return now;
}

uint32_t deviceTime() {
  const double t = platform::clock()->secondsSince1970();
  if (!(t > 0)) return 0;
  return t >= 4294967295.0 ? 0xFFFFFFFFu : static_cast<uint32_t>(t);
}

}  // namespace chartenv
