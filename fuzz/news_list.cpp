// Feeds arbitrary bytes to the news list reader as the news server's answer,
// for both markets, then reads every field a row of the list shows.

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
    std::size_t shown = 0;
    for (const auto& item : *items) {
      shown += item->title().size() + static_cast<std::size_t>(item->time() % 7) + item->infoID() % 3;
      const auto* news = dynamic_cast<const JQStockInfoNewsItem*>(item.get());
      if (news && news->arySymbol().size() > JQStockInfo::kMostSymbols) __builtin_trap();
    }
    (void)shown;
  }
  return 0;
}
