// Feeds arbitrary bytes to the IPO replies' reader as the HTTP client hands
// them over: the bounded JSON entry point, then the list and records readers
// with their checks of every issue and record, and what the screens read of
// the issues and records kept.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/Log.h"
#include "ui/ipo/JWIPOManager.h"
#include "ui/ipo/JWIPONetworkClient.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool quiet = [] {
    platform::log::setDefaultLevel(platform::log::kLevelError);
    return true;
  }();
  (void)quiet;
  const auto reply = JWIPONetworkClient::replyOfBody(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!reply) return 0;
  if (const auto stocks = JWIPOManager::stocksOfListReply(*reply)) {
    for (const auto& stock : *stocks) {
      (void)stock->subscribable();
      (void)stock->currency();
      for (const auto& [quantity, amount] : stock->priceListDic()) (void)(quantity.size() + amount);
    }
  }
  for (const auto& order : JWIPOManager::ordersOfRecordsReply(*reply)) {
    (void)order->orderState();
    (void)order->buyAmountStr();
    (void)order->buyCountStr();
  }
  return 0;
}
