#pragma once

#include <cstdint>

#include <date/tz.h>

// Market wall-clock times as Unix seconds, straight from the zone database,
// so expectations do not come from the code under test.
namespace charttest {

inline uint32_t zoneTime(const char* zone, int y, unsigned mo, unsigned d, unsigned h = 0, unsigned mi = 0,
                         unsigned s = 0) {
  const auto local = date::local_days{date::year{y} / mo / d} + std::chrono::hours{h} +
                     std::chrono::minutes{mi} + std::chrono::seconds{s};
  return static_cast<uint32_t>(
      date::locate_zone(zone)->to_sys(local, date::choose::earliest).time_since_epoch().count());
}

inline uint32_t hk(int y, unsigned mo, unsigned d, unsigned h = 0, unsigned mi = 0, unsigned s = 0) {
  return zoneTime("Asia/Hong_Kong", y, mo, d, h, mi, s);
}

inline uint32_t ny(int y, unsigned mo, unsigned d, unsigned h = 0, unsigned mi = 0, unsigned s = 0) {
  return zoneTime("America/New_York", y, mo, d, h, mi, s);
}

constexpr uint8_t kHongKongMarket = 1;
constexpr uint8_t kUSMarket = 10;

}  // namespace charttest
