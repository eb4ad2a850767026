// Feeds arbitrary bytes to the quote push decoder as the body of one 6202
// frame, for stocks that have every holder, then applies the changes it
// produced, as the main queue would.

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>

#include "engine/core/JQHandicapData.h"
#include "engine/core/JQIssuerBroker.h"
#include "engine/core/JQSprite.h"
#include "engine/core/JQSubscribeStock.h"
#include "engine/quote/QuotePushDecoder.h"
#include "platform/Log.h"

namespace {

std::map<uint64_t, std::shared_ptr<JQStock>>& stocks() {
  static auto* all = [] {
    platform::log::setDefaultLevel(0);  // a dropped cell per input only slows the run
    auto* m = new std::map<uint64_t, std::shared_ptr<JQStock>>();
    const char* codes[] = {"00700", "800000", "00005"};
    for (uint64_t id = 1; id <= 3; ++id) {
      auto s = std::make_shared<JQSubscribeStock>();
      s->setID(id);
      s->setCode(codes[id - 1]);
      s->setSpriteData(std::make_shared<JQHandicapData<JQSprite>>());
      s->setIssuerData(std::make_shared<JQHandicapData<JQIssuerBroker>>());
      (*m)[id] = s;
    }
    return m;
  }();
  return *all;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  auto& known = stocks();
  // Fresh tick lists each run, so appended ticks do not pile up.
  for (auto& [id, s] : known) s->setTickers(JQStock::Tickers{});
  util_byteios_net reader(data, static_cast<uint32_t>(size));
  auto result = QuotePushDecoder::decode(
      reader,
      [&known](uint64_t id) -> std::shared_ptr<JQStock> {
        auto it = known.find(id);
        return it == known.end() ? nullptr : it->second;
      },
      nullptr, nullptr);
  QuotePushDecoder::apply(result.changes);
  return 0;
}
