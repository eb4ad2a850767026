// The spread tables of the short data connection: 6502 and "spreads.dat".

#include "engine/core/JQCommands.h"
#include "engine/core/NSPathEx.h"
#include "engine/core/JQShortHandler.h"
#include "platform/KeyedArchive.h"
#include "platform/Log.h"
#include "platform/UserDefaults.h"

#include <nlohmann/json.hpp>

#include <filesystem>

namespace {
// price (u32) and step (u16).
constexpr uint32_t kBandBytes = 6;
}  // namespace

// Sends the sequence of the last complete reply; getSpreadsDecode() moves it on.
void JQShortHandler::getSpreads() {
  const auto sequence =
      static_cast<uint32_t>(platform::UserDefaults::standardUserDefaults().integerForKey(kJQSpreadsClientSequence));
  writeCommand(
      JQShortDataCommandSpreads, false, platform::Value(), [sequence](util_byteios_net& w) { w.write_be(sequence); },
      nullptr);
}

// Ends the task on every reply that finds it current. Only result 0 with a fully read body
// replaces the tables and the sequence; otherwise both stay as they were.
void JQShortHandler::getSpreadsDecode(jw_packer& packer) {
  if (!currentTaskOfType(JQShortHandlerTaskTypeSpreads)) return;
  auto& r = packer.reader();
  uint8_t result = 0xFF;
  r.read_be(result);
  if (r.ok() && result == 0) {
    uint32_t sequence = 0;
    uint8_t tableCount = 0;
    r.read_be(sequence).read_be(tableCount);
    nlohmann::json tables = nlohmann::json::object();
    for (uint32_t t = 0; t < tableCount && r.ok(); ++t) {
      uint16_t key = 0;
      uint32_t ignored = 0;
      uint16_t bandCount = 0;
      r.read_be(key).read_be(ignored).read_be(bandCount);
      // The bands are counted against the remaining bytes before they are read: 100 bands need 600
      // bytes.
      if (!r.ok() || static_cast<uint64_t>(bandCount) * kBandBytes > r.remaining()) {
        // Skipping one byte more than remains puts the reader into its failed state, which the
        // check after the loop relies on to refuse the whole reply.
        r.skip(r.remaining() + 1);  // cut short: nothing of it is kept
        break;
      }
      nlohmann::json bands = nlohmann::json::array();
      for (uint16_t b = 0; b < bandCount; ++b) {
        uint32_t price = 0;
        uint16_t diff = 0;
        r.read_be(price).read_be(diff);
        bands.push_back({{"price", price}, {"diff", diff}});
      }
      // JSON object keys are strings, so key 12 becomes "12"; a key sent twice keeps its last
      // table.
      tables[std::to_string(key)] = std::move(bands);
    }
    // Stored only when the whole reply was read.
    if (r.ok()) {
      // The data object gets its own constant copy, while `tables` stays here for the archive.
      auto shared = std::make_shared<const nlohmann::json>(tables);
      appData()->setSpreads(shared);
      const auto file = std::filesystem::path(NSPathEx::docPath()) / "spreads.dat";
      if (!platform::KeyedArchive::archiveRootValue(tables, file, disk())) LOG_ERROR("cannot write {}", file.string());
      auto& defaults = platform::UserDefaults::standardUserDefaults();
      defaults.setInteger(sequence, kJQSpreadsClientSequence);
      defaults.synchronize();
    } else {
      LOG_ERROR("[{}] 6502 reply cut short; the stored spread tables stay", name());
    }
  } else if (r.ok() && result == 2) {
    LOG_ERROR("getSpreadsDecode Fail");
  }
  finishCurrentTask();
}
