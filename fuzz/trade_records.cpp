// Feeds arbitrary bytes to the three Hong Kong trade-record decoders, reading
// records one after another as a reply list would.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>

#include "engine/core/JQOrder.h"
#include "engine/core/JQTrade.h"
#include "engine/trade/JQTradeDecodeHelper.h"
#include "platform/Log.h"

namespace {

void setUp() {
  static const bool done = [] {
    platform::log::setDefaultLevel(platform::log::kLevelError);
    // The decoders look codes up in the application data; keep it off the user's files.
    if (!std::getenv("QUELMO_HOME")) {
      const auto home = std::filesystem::temp_directory_path() / "quelmo_fuzz_trade_records";
      std::filesystem::create_directories(home);
      setenv("QUELMO_HOME", home.c_str(), 1);
    }
    return true;
  }();
  (void)done;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  setUp();
  if (size == 0 || size > 65536) return 0;
  // The first byte picks the record kind; the rest is the reply body.
  const uint8_t kind = data[0] % 3;
  util_byteios_net packer(data + 1, static_cast<uint32_t>(size - 1));
  for (int i = 0; i < 64 && packer.ok() && packer.remaining() > 0; ++i) {
    switch (kind) {
      case 0:
        if (auto order = JQTradeDecodeHelper::decodeOrder(packer)) (void)order->statusText();
        break;
      case 1:
        if (auto order = JQTradeDecodeHelper::decodeTriggerOrder(packer)) (void)order->triggerDesc();
        break;
      default:
        if (auto trade = JQTradeDecodeHelper::tradeDecode(packer)) (void)trade->sellQuantity();
        break;
    }
  }
  return 0;
}
