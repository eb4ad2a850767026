// Feeds arbitrary bytes to the news list reader as the news server's answer,
// for both markets, then checks the list keeps to its caps.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/quote/JQStockInfo.h"
#include "engine/quote/JQStockInfoItem.h"
#include "platform/Log.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool quiet = [] {
    platform::log::setDefaultLevel(platform::log::kLevelError);
    return true;
  }();
  (void)quiet;
  const std::string_view body(reinterpret_cast<const char*>(data), size);
  for (const auto market : {JQStockMarketTypeHK, JQStockMarketTypeUS}) {
    const auto items = JQStockInfo::newsItemsOfBody(body, market);
    if (!items) continue;
    if (items->size() > JQStockInfo::kMostNewsItems) __builtin_trap();
    for (const auto& item : *items) {
      const auto* news = dynamic_cast<const JQStockInfoNewsItem*>(item.get());
      if (news && news->arySymbol().size() > JQStockInfo::kMostSymbols) __builtin_trap();
    }
  }
  return 0;
}
