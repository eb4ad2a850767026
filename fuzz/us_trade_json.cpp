// Feeds arbitrary bytes to the US trade manager as reply bodies: a 32-bit
// length and the JSON text, read through the bounded JSON entry point by
// each decoder in turn. Nobody is logged in, so nothing reaches an account;
// the replies' results, lists and fields are read all the same.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>

#include "engine/core/DataFolderStores.h"
#include "engine/core/JQAppData.h"
#include "engine/trade/JQUPageLoad.h"
#include "engine/trade/JQUTradeMananger.h"
#include "engine/wire/jw_packer.h"
#include "platform/Log.h"
#include "platform/Value.h"

namespace {

std::shared_ptr<JQUTradeMananger> usManager() {
  static const auto manager = [] {
    platform::log::setDefaultLevel(platform::log::kLevelError);
    if (!std::getenv("QUELMO_HOME")) {
      const auto home = std::filesystem::temp_directory_path() / "quelmo_fuzz_us_trade_json";
      std::filesystem::create_directories(home);
      setenv("QUELMO_HOME", home.c_str(), 1);
    }
    return std::make_shared<JQUTradeMananger>(JQAppData::create(DataFolderStores::create()),
                                              [] { return std::shared_ptr<JQBaseHandler>(); });
  }();
  return manager;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > (1u << 20)) return 0;
  auto manager = usManager();
  // The first byte picks the decoder; the rest is the body.
  const uint8_t kind = data[0] % 10;
  jw_packer packer;
  packer.reader() = util_byteios_net(data + 1, static_cast<uint32_t>(size - 1));
  // A page reply comes with the load it belongs to.
  auto page = [](JQUPageLoad::Kind k) { return platform::Value(std::make_shared<JQUPageLoad>(k)); };
  const platform::Value none;
  switch (kind) {
    case 0: manager->switchUserDecode(packer); break;
    case 1: manager->basicInfoRequestDecode(packer); break;
    case 2: manager->cashInfoRequestDecode(packer); break;
    case 3: manager->statisticsRequestDecode(packer); break;
    case 4: manager->positionsRequestDecode(packer, page(JQUPageLoad::Kind::kPositions)); break;
    case 5: manager->tradesRequestDecode(packer, page(JQUPageLoad::Kind::kTrades)); break;
    case 6: manager->ordersRequestDecode(packer, page(JQUPageLoad::Kind::kOrders)); break;
    case 7: manager->orderMakeDecode(packer); break;
    case 8: manager->historyDatesRequestDecode(packer, none); break;
    default: manager->historyRequestDecode(packer, none); break;
  }
  return 0;
}
