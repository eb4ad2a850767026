#include "engine/quote/JQSubscribeType.h"

const uint32_t chartTypeSubscribeMaskTable[10] = {
    0x100,       // 1 minute
    0x400,       // 2 day
    0x20000000,  // 3 week
    0x40000000,  // 4 month
    0,           // 5 year: no push
    0x200000,    // 6 M5
    0x400000,    // 7 M15
    0x800000,    // 8 M30
    0x1000000,   // 9 M60
    0x200,       // 10 M1
};

uint32_t subscribeTypeForKeyPath(std::string_view keyPath) {
  if (keyPath == "price") return kJQSubscribeMaskPrice;
  if (keyPath.starts_with("simple")) return kJQSubscribeMaskSimple;
  if (keyPath.starts_with("extremum")) return JQSubscribeTypeExtremum;
  if (keyPath == "tickers") return JQSubscribeTypeTicker;
  if (keyPath.starts_with("spriteData.")) return JQSubscribeTypeOrderQueue;
  if (keyPath.starts_with("issuerData.")) return JQSubscribeTypeBroker;
  constexpr std::string_view kChart = "subscribedChartDataDic.";
  if (keyPath.starts_with(kChart)) {
    // Leading digits only; the value saturates so a long run of digits
    // cannot overflow.
    unsigned n = 0;
    for (size_t i = kChart.size(); i < keyPath.size(); ++i) {
      const char c = keyPath[i];
      if (c < '0' || c > '9') break;
      n = n > 1000 ? n : n * 10 + static_cast<unsigned>(c - '0');
    }
    return (n >= 1 && n <= 10) ? chartTypeSubscribeMaskTable[n - 1] : 0;
  }
  if (keyPath == "warrants") return kJQSubscribeMaskWarrants;
  return 0;
}
