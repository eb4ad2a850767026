// Feeds arbitrary bytes to the three Hong Kong trade-record decoders, reading
// records one after another as a reply list would.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>

#include "engine/core/DataFolderStores.h"
#include "engine/core/JQAppData.h"
#include "engine/core/JQOrder.h"
#include "engine/core/JQTrade.h"
#include "engine/trade/JQTradeDecodeHelper.h"
#include "platform/Log.h"

namespace {

// The application data the decoders look codes up in, kept off the user's files.
JQAppData& appData() {
  static const auto data = [] {
    platform::log::setDefaultLevel(platform::log::kLevelError);
    if (!std::getenv("QUELMO_HOME")) {
      const auto home = std::filesystem::temp_directory_path() / "quelmo_fuzz_trade_records";
      std::filesystem::create_directories(home);
      setenv("QUELMO_HOME", home.c_str(), 1);
    }
    return JQAppData::create(DataFolderStores::create());
  }();
  return *data;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto& appdata = appData();
  if (size == 0 || size > 65536) return 0;
  // The first byte picks the record kind; the rest is the reply body.
  const uint8_t kind = data[0] % 3;
  util_byteios_net packer(data + 1, static_cast<uint32_t>(size - 1));
  for (int i = 0; i < 64 && packer.ok() && packer.remaining() > 0; ++i) {
    switch (kind) {
      case 0:
        if (auto order = JQTradeDecodeHelper::decodeOrder(packer, appdata)) (void)order->statusText();
        break;
      case 1:
        if (auto order = JQTradeDecodeHelper::decodeTriggerOrder(packer, appdata)) (void)order->triggerDesc();
        break;
      default:
        if (auto trade = JQTradeDecodeHelper::tradeDecode(packer, appdata)) (void)trade->sellQuantity();
        break;
    }
  }
  return 0;
}
