#pragma once

// What the development broker's short-data server serves: the securities
// with the sequence at which each last changed, the stock-list sequence, the
// spread tables and the issuers. Loaded from the universe file that also
// makes the client's seed database, or made up in any size for tests.

#include "devbroker/IssuerConfigDocument.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace devbroker {

struct ShortDataSecurity {
  uint64_t ID = 0;
  uint8_t stockType = 1;
  std::string code, en, hk, zh, keyword;
  uint32_t unit = 0;
  uint16_t spreadKey = 0;
  uint32_t listingTime = 0;
  uint8_t marketID = 1;
  uint64_t underlying = 0;  // warrants
  uint8_t warrantType = 0;  // warrants
  std::vector<uint64_t> plates;
  uint32_t changeSequence = 0;
};

struct ShortDataSpreadTable {
  uint16_t key = 0;
  // (price, step), prices ascending: the step holds up to and including the
  // price, from the band before; the last band's step holds above it too.
  std::vector<std::pair<uint32_t, uint16_t>> bands;
};

struct ShortDataUniverse {
  uint32_t sequence = 1;
  std::vector<ShortDataSecurity> securities;
  std::vector<IssuerEntry> issuers;
  // 2 since the bands are upper bounds: a client that kept the older tables
  // asks with 1 and gets these.
  uint32_t spreadSequence = 2;
  std::vector<ShortDataSpreadTable> spreads;

  // The "stocks" of the universe file (not its test rows), each changed at
  // its "updatedTime"; nothing when the file cannot be read.
  static std::optional<ShortDataUniverse> loadFile(const std::filesystem::path& file, std::string* error = nullptr);
  // "resources/universe.json" found as the broker finds its data files
  // (BrokerDataFiles.h).
  static std::optional<std::filesystem::path> findDefaultFile();
  // `count` securities of every kind (stocks with plates, warrants, ETFs,
  // indices, US stocks), all changed at `sequence`.
  static ShortDataUniverse synthetic(size_t count, uint32_t sequence = 1);
  // Hong Kong stocks (1), bonds (2), other Hong Kong (3), US stocks (4).
  static std::vector<ShortDataSpreadTable> defaultSpreadTables();
};

}  // namespace devbroker
