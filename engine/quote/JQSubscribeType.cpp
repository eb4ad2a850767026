#include "engine/quote/JQSubscribeType.h"

#include "engine/core/JQStock.h"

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

namespace {
// A path inside the holder `key` ("spriteData.askArray" inside "spriteData").
bool isPathBelow(std::string_view keyPath, std::string_view key) {
  return keyPath.size() > key.size() && keyPath.starts_with(key) && keyPath[key.size()] == '.';
}
}  // namespace

uint32_t subscribeTypeForKeyPath(std::string_view keyPath) {
  if (keyPath == JQStock::kPriceKey) return kJQSubscribeMaskPrice;
  if (keyPath.starts_with(JQStock::kSimpleKey)) return kJQSubscribeMaskSimple;
  if (keyPath.starts_with(JQStock::kExtremumKey)) return JQSubscribeTypeExtremum;
  if (keyPath == JQStock::kTickersKey) return JQSubscribeTypeTicker;
  if (isPathBelow(keyPath, JQStock::kSpriteDataKey)) return JQSubscribeTypeOrderQueue;
  if (isPathBelow(keyPath, JQStock::kIssuerDataKey)) return JQSubscribeTypeBroker;
  constexpr std::string_view kChart = JQStock::kSubscribedChartDataDicKey;
  if (isPathBelow(keyPath, kChart)) {
    // Leading digits only; the value saturates so a long run of digits
    // cannot overflow.
    unsigned n = 0;
    for (size_t i = kChart.size() + 1; i < keyPath.size(); ++i) {
      const char c = keyPath[i];
      if (c < '0' || c > '9') break;
      n = n > 1000 ? n : n * 10 + static_cast<unsigned>(c - '0');
    }
    return (n >= 1 && n <= 10) ? chartTypeSubscribeMaskTable[n - 1] : 0;
  }
  if (keyPath == "warrants") return kJQSubscribeMaskWarrants;
  return 0;
}
